// The driver's commands on the calendar's detail pane:
//   calendar select SUBJECT   the event clicked (its day shown first):
//                             "SELECTED <subject> kind=<n> id=<n> tab=<first caption> links=<links caption>"
//   calendar select-resource ID  the resource's column clicked with no event
//                             selected: "RESOURCE <id> record=<n> tab=<first caption>"
//   calendar tab details|comments|links|tasks  that tab shown: "TAB <index> <caption>"
//   calendar card             the HTML the details view got last, line by line
//   calendar comments TEXT    TEXT typed at the end of the comments editor, then
//                             "Save": "COMMENTS saved|not saved kind=<n> id=<n>"
//                             (not saved: the text is kept, the editor modified)
#include "program/drive/drive_calendar_details.h"

#include "app/datamodule/dm.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "program/drive/drive.h"
#include "program/drive/drive_typing.h"
#include "platform/scheduler/scheduler_control.h"
#include "platform/scheduler/scheduler_event.h"
#include "sections/calendar/window/calendar_form.h"
#include "sections/notes/editor/note_edit_form.h"

#include <QAction>
#include <QApplication>
#include <QTest>

namespace {

QString tabCaption(int Index) { return CalendarForm->RecordTabs->TabItems()->Items(Index)->Caption(); }

void selectEvent(TDriveContext& Context, const QString& Subject)
{
    TSchedulerStorage* storage = dm ? dm->SchedulerDBStorage() : nullptr;
    TSchedulerEvent* event = nullptr;
    for (int i = 0; storage && i < storage->EventCount() && !event; ++i)
        if (storage->Event(i)->Caption() == Subject)
            event = storage->Event(i);
    if (!event)
        return Context.Fail(QStringLiteral("calendar select: no event ") + Subject);
    const int kind = event->ItemKind(), id = event->ItemId();
    CalendarForm->cxScheduler1->GoToDate(event->Start());
    CalendarForm->cxScheduler1->SelectEvent(event);
    QApplication::processEvents();
    Context.Print(QStringLiteral("SELECTED \"%1\" kind=%2 id=%3 tab=%4 links=%5")
                      .arg(Subject)
                      .arg(kind)
                      .arg(id)
                      .arg(tabCaption(0), tabCaption(2)));
}

void typeComments(TDriveContext& Context, const QString& Text)
{
    TNoteEditForm* editor = CalendarForm->FCommentsEditor;
    if (!editor || editor->rve->isReadOnly())
        return Context.Fail(QStringLiteral("calendar comments: the comments cannot be edited"));
    editor->rve->setFocus(Qt::OtherFocusReason);
    DriveTypeText(editor->rve, Text);
    QApplication::processEvents();
    const int kind = CalendarForm->FCommentsItemKind, id = CalendarForm->FCommentsItemId;
    CalendarForm->actSaveCommentsUpdate();
    if (CalendarForm->actSaveComments->isEnabled())
        CalendarForm->actSaveComments->trigger();
    Context.Print(QStringLiteral("COMMENTS %1 kind=%2 id=%3")
                      .arg(editor->IsModified() ? QStringLiteral("not saved") : QStringLiteral("saved"))
                      .arg(kind)
                      .arg(id));
}

}  // namespace

bool DriveCalendarDetails(TDriveContext& Context, const QStringList& Words)
{
    const QString what = Words.value(0);
    if (what == QLatin1String("select")) {
        if (Words.size() < 2)
            Context.Fail(QStringLiteral("calendar select needs SUBJECT"));
        else
            selectEvent(Context, Words[1]);
    } else if (what == QLatin1String("select-resource")) {
        if (Words.size() < 2)
            return Context.Fail(QStringLiteral("calendar select-resource needs ID")), true;
        CalendarForm->ClearEventSelection();
        CalendarForm->cxScheduler1->SetSelectedResourceID(Words[1]);
        CalendarForm->cxScheduler1SelectionChanged();
        Context.Print(QStringLiteral("RESOURCE %1 record=%2 tab=%3").arg(Words[1]).arg(CalendarForm->FResourceId).arg(tabCaption(0)));
    } else if (what == QLatin1String("tab")) {
        const QStringList tabs = {QStringLiteral("details"), QStringLiteral("comments"), QStringLiteral("links"),
                                  QStringLiteral("tasks")};
        const int tab = tabs.indexOf(Words.value(1));
        if (tab < 0)
            return Context.Fail(QStringLiteral("calendar tab needs details|comments|links|tasks")), true;
        CalendarForm->RecordTabsChange(tab);
        Context.Print(QStringLiteral("TAB %1 %2").arg(tab).arg(tabCaption(tab)));
    } else if (what == QLatin1String("card")) {
        for (const QString& line : CalendarForm->LastCardHtml.split(QLatin1Char('\n')))
            Context.Print(line);
    } else if (what == QLatin1String("comments")) {
        if (Words.size() < 2)
            Context.Fail(QStringLiteral("calendar comments needs TEXT"));
        else
            typeComments(Context, Words.mid(1).join(QLatin1Char(' ')));
    } else {
        return false;
    }
    return true;
}
