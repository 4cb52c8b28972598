// The popup menu of the calendar's card view (see calendar_form.h): the
// read-only card offers its text to the clipboard, its selection or all of
// it, as the other read-only panes do.
#include "sections/calendar/window/calendar_form.h"

#include <QAction>
#include <QMenu>
#include <QTextBrowser>

void TCalendarForm::makeDetailsMenu()
{
    pmAppDetails = new QMenu(this);
    pmAppDetails->setObjectName(QStringLiteral("pmAppDetails"));
    rveAppDet->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(rveAppDet, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        BuildDetailsMenu();
        pmAppDetails->popup(rveAppDet->viewport()->mapToGlobal(At));
    });
}

void TCalendarForm::BuildDetailsMenu()
{
    QMenu* menu = pmAppDetails;
    menu->clear();
    QAction* copy = menu->addAction(QStringLiteral("&Copy"));
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(rveAppDet->textCursor().hasSelection());
    connect(copy, &QAction::triggered, rveAppDet, &QTextBrowser::copy);
    menu->addSeparator();
    QAction* all = menu->addAction(QStringLiteral("Select &All"));
    all->setEnabled(!rveAppDet->document()->isEmpty());
    connect(all, &QAction::triggered, rveAppDet, &QTextBrowser::selectAll);
    QAction* allCopy = menu->addAction(QStringLiteral("Select All and Cop&y"));
    allCopy->setEnabled(!rveAppDet->document()->isEmpty());
    connect(allCopy, &QAction::triggered, this, [this] {
        rveAppDet->selectAll();
        rveAppDet->copy();
    });
}
