// The scheduler's own pop-up menu: a right click on an event selects it (a
// right click on a cell selects the cell) and shows the commands on
// appointments, on a task or contact event, the moves through the calendar
// and the search, each with the rule it follows on the toolbars.
#include "sections/calendar/window/calendar_form.h"

#include "platform/scheduler/scheduler_control.h"

#include <QAction>
#include <QMenu>

void TCalendarForm::makeDayViewMenu()
{
    pmDayView = new QMenu(this);
    pmDayView->setObjectName(QStringLiteral("pmDayView"));
    pmDayView->addActions({AddNewAppointment, actAddAllDayAppointment, EditSelectedAppointment,
                           DeleteSelectedAppointment, actEditRecurrence});
    pmDayView->addSeparator();
    pmDayView->addActions({actCutAppointment, actCopyAppointment, actPasteAppointment});
    pmDayView->addSeparator();
    pmDayView->addActions({actOpenTaskItem, actGoToTaskItem, actLinkTask, actEditContact});
    pmDayView->addMenu(FlagMenu);
    pmDayView->addSeparator();
    pmDayView->addActions({actGoToToday, actPreviousDay, actNextDay, actGoToOtherDate});
    pmDayView->addSeparator();
    pmDayView->addActions({actFindFirst, actFindNext, actFullRefresh});
    pmDayView->addSeparator();
    pmDayView->addAction(QStringLiteral("Cancel"));

    cxScheduler1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(cxScheduler1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& At) { PopupDayViewMenu(At); });
}

void TCalendarForm::PopupDayViewMenu(const QPoint& ViewportPoint)
{
    UpdateCalendarActions();
    pmDayView->popup(cxScheduler1->viewport()->mapToGlobal(ViewportPoint));
}
