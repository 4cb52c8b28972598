// The driver's commands on the calendar's task pad (the Tasks tab is shown
// first; an argument holding blanks goes in double quotes):
//   taskpad list              "TASKPAD rows=<n> filter=<the Show Tasks caption>",
//                             then "TASK <the visible columns' texts, " | " between>" per row
//   taskpad filter NAME       the "Show Tasks" menu's filter item NAME chosen:
//                             "FILTER <name> number=<n>"
//   taskpad all               "All Tasks": "FILTER All Tasks"
//   taskpad overdue on|off    "Always Include Overdue Tasks": "OVERDUE on|off"
//   taskpad highlight on|off  "Highlight Overdue Tasks In Red": "HIGHLIGHT on|off enabled=<0|1>"
//   taskpad mark closed|open SUBJECT  the row selected, then the command:
//                             "MARKED <subject> <mode> <status> <percent>"
//   taskpad delete|edit|locate|balloon SUBJECT  the row selected, then "Delete
//                             Task", "Edit Task", "Locate Task in Folders", or the
//                             mouse over it: "DELETED|KEPT <subject>", "EDITED <subject>
//                             editors=<n>", "LOCATED <subject> section=<code> item=<id the list focuses>",
//                             "BALLOON <title>" and the text's lines
//   taskpad drop SUBJECT DATE HH:MM  the row dragged onto the day view of DATE
//                             at HH:MM; the appointment editor that opens prints
//                             "EDITOR <subject> <start> <finish>" and saves, then
//                             "DROPPED <subject>" (or "NOT DROPPED <subject>")
//   taskfilter new|rename TEXT|delete|set KEY VALUE  "Edit or Create New
//                             Filters..." with the dialog on the pad's filter:
//                             a new filter, the focused one renamed or deleted, or
//                             one of its values changed (KEY a file key such as
//                             DueDate, StatusClosed, Priority, GenericType; VALUE a
//                             number, on/off, or a kind's or type's name), then OK:
//                             "TASKFILTER <what> number=<n> name=<name> <button>=<caption>"
#include "program/drive/drive.h"
#include "program/drive/drive_words.h"

#include "app/datamodule/dm.h"
#include "app/navigator/item_roles.h"
#include "app/sections/item_editor.h"
#include "app/sections/section_window.h"
#include "base/datetime/datetime_format.h"
#include "foundation/utils/date_texts.h"
#include "platform/scheduler/scheduler_control.h"
#include "sections/calendar/taskpad/task_filter_file.h"
#include "sections/calendar/window/calendar_event_editor.h"
#include "sections/calendar/window/calendar_form.h"
#include "sections/calendar/window/calendar_task_pad.h"
#include "sections/calendar/window/filter_tasks_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeView>

namespace {

// Carries out two script commands against the open calendar window by driving the pad's own model,
// actions and dialog, then printing what the pad reports afterwards. Both commands split their
// argument into words and get the pad here, which fails the run and returns null when the calendar
// or its pad is missing. Row commands first make the row with the given subject current and
// refresh the actions, and only then trigger one. Dropping a row and editing a filter install a
// static callback that works on the window while it opens; it refers to the command's locals, so
// it is cleared before the command returns.
TCalendarTaskPad* taskPadShown(TDriveContext& Context)
{
    if (!CalendarForm || !CalendarForm->TaskPadPanel) {
        Context.Fail(QStringLiteral("taskpad: the calendar window is not open"));
        return nullptr;
    }
    // The handler is called only when another tab is up, so consecutive commands do not repeat the
    // switch.
    if (CalendarForm->RecordTabsTag != 3)
        CalendarForm->RecordTabsChange(3);
    // Pending events are handled even when the tab was already shown, so what the previous command
    // or the switch left queued is settled before the caller reads the pad.
    QApplication::processEvents();
    return CalendarForm->TaskPadPanel;
}

// Selects the row of Subject; False (and the run failed) when none.
bool taskPadSelectRow(TDriveContext& Context, TCalendarTaskPad& Pad, const QString& Subject)
{
    // The match is exact and case-sensitive, and the first one wins: of two tasks with the same
    // subject, the upper row is the one selected.
    for (int row = 0; row < Pad.Model->rowCount(); ++row)
        if (Pad.Model->At(row)->Subject == Subject) {
            Pad.vstTaskPad->setCurrentIndex(Pad.Model->index(row, 0));
            // The callers test isEnabled() before they trigger an action, so the actions have to
            // be brought up to date for the new row first.
            Pad.UpdateTaskPadActions();
            return true;
        }
    Context.Fail(QStringLiteral("taskpad: no row ") + Subject);
    return false;
}

// In this format "nn" stands for minutes, since "mm" is the month, and the quoted T is copied as
// it is. Seconds are dropped: two in the afternoon of 12 February 2026 prints as 2026-02-12T14:00.
QString taskPadMoment(TDateTime Value) { return QString::fromStdString(FormatDateTime("yyyy-mm-dd\"T\"hh:nn", Value)); }

// Joins the editor's two fields into one TDateTime: whole days since 30 December 1899 plus the
// time as a fraction of a day. 1 January 1900 at 12:00 gives 2 + 0.5 = 2.5. The divisor is a
// floating-point number, as an integer division would cut the time to 0.
TDateTime taskPadEditorMoment(const QDateEdit* Date, const QTimeEdit* Time)
{
    return Date->date().toJulianDay() - QDate(1899, 12, 30).toJulianDay() + Time->time().msecsSinceStartOfDay() / 86400000.0;
}

// The count comes from the same list that is printed, so it agrees with the number of TASK lines
// that follow. The filter is the menu's title, which may be a shortened form of the filter's name.
void taskPadListRows(TDriveContext& Context, TCalendarTaskPad& Pad)
{
    const QStringList rows = Pad.ListedRows();
    Context.Print(QStringLiteral("TASKPAD rows=%1 filter=%2").arg(rows.size()).arg(Pad.ShowTasksMenu->title()));
    for (const QString& row : rows)
        Context.Print(QStringLiteral("TASK ") + row);
}

// Plays the drag by sending the scheduler the events a real one would cause. The steps depend on
// each other: the day is shown first, then the view is scrolled, then the drop point is worked out
// from the resulting scroll position, and the editor's callback is in place before the drop.
void taskPadDropRow(TDriveContext& Context, TCalendarTaskPad& Pad, const QStringList& Words)
{
    // The command word itself is the first of the four, so this asks for three arguments.
    if (Words.size() < 4)
        return Context.Fail(QStringLiteral("taskpad drop needs SUBJECT DATE HH:MM"));
    // Text that does not fit the format gives an invalid date or time. Both are checked before a
    // row is selected, so a bad argument leaves the pad's selection as it was.
    const QDate date = QDate::fromString(Words[2], QStringLiteral("yyyy-MM-dd"));
    const QTime time = QTime::fromString(Words[3], QStringLiteral("HH:mm"));
    if (!date.isValid() || !time.isValid())
        return Context.Fail(QStringLiteral("taskpad drop needs DATE as YYYY-MM-DD and HH:MM"));
    if (!taskPadSelectRow(Context, Pad, Words[1]))
        return;
    // The id is what the drag carries. It is read while the row just selected is current, before
    // any further events are handled.
    const int id = Pad.Model->At(Pad.vstTaskPad->currentIndex().row())->Id;
    TSchedulerControl& scheduler = *CalendarForm->cxScheduler1;
    // With a single day shown, the wanted date is column 0, which the drop point below relies on.
    scheduler.ShowDays(EncodeDate(date.year(), date.month(), date.day()), 1);
    QApplication::processEvents();
    const TDayViewLayout& layout = scheduler.DayLayout();
    // TimeToY takes a fraction of a day: 14:00 is 50400000 / 86400000, about 0.583. The three
    // extra pixels put the point inside the time slot and not on the line where it begins. The
    // result counts from the top of the whole day, not of the visible part.
    const int contentY = layout.TimeToY(time.msecsSinceStartOfDay() / 86400000.0) + 3;
    // Leaves about 100 pixels above the target. A contentY of 703 asks for scroll position 603;
    // one of 43 would give -57 and is held at 0.
    scheduler.verticalScrollBar()->setValue(std::max(0, contentY - 100));
    // The scroll position is read back because the bar limits it to its own range, so near the end
    // of the day it can be less than was asked for. The column's middle keeps the point away from
    // its edges.
    const QPoint at(layout.ColumnLeft(0) + layout.ColumnWidth() / 2, contentY - scheduler.verticalScrollBar()->value());
    bool opened = false;
    // Called while the drop is being handled, once the editor exists. It also records that an
    // editor opened at all, which decides the last line printed.
    TCalendarEventEditor::SetPresenter([&](TCalendarEventEditor& Editor) {
        opened = true;
        // Printed before saving, so the line shows the subject and times the drop itself filled
        // in.
        Context.Print(QStringLiteral("EDITOR %1 %2 %3")
                          .arg(DriveShownWord(Editor.teSubject->text()), taskPadMoment(taskPadEditorMoment(Editor.deStart, Editor.teStart)),
                               taskPadMoment(taskPadEditorMoment(Editor.deEnd, Editor.teEnd))));
        Editor.Save();
    });
    // The data can live on the stack because sendEvent returns only after the event has been
    // handled. Its content is the task's id as decimal text.
    QMimeData mime;
    mime.setData(QLatin1String(kTaskPadMimeType), QByteArray::number(id));
    // The drag enters the view (which makes it the drop's target), then drops.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(scheduler.viewport(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(scheduler.viewport(), &drop);
    // The callback holds references to this function's locals, so it must not stay installed after
    // the return.
    TCalendarEventEditor::SetPresenter({});
    Context.Print(QStringLiteral("%1 %2").arg(opened ? QStringLiteral("DROPPED") : QStringLiteral("NOT DROPPED"),
                                              DriveShownWord(Words[1])));
}

// Each known command triggers its action only when that is enabled, and prints its line either
// way. A disabled action therefore shows in the printed result and does not fail the run.
void taskPadRowCommand(TDriveContext& Context, TCalendarTaskPad& Pad, const QString& What, const QString& Subject)
{
    if (!taskPadSelectRow(Context, Pad, Subject))
        return;
    if (What == QLatin1String("delete")) {
        if (Pad.actDeleteTask->isEnabled())
            Pad.actDeleteTask->trigger();
        // The model is searched again after the action, so a refused confirmation or a disabled
        // action prints KEPT. Another task with the same subject that is still listed prints KEPT
        // as well.
        bool listed = false;
        for (const TTaskPadItem& item : Pad.Model->Rows())
            listed = listed || item.Subject == Subject;
        Context.Print(QStringLiteral("%1 %2").arg(listed ? QStringLiteral("KEPT") : QStringLiteral("DELETED"),
                                                  DriveShownWord(Subject)));
    } else if (What == QLatin1String("edit")) {
        if (Pad.actEditTask->isEnabled())
            Pad.actEditTask->trigger();
        // The editor's opening may leave events behind; they are handled before the editors are
        // counted. The count covers the open editors of that form, so editing one task twice shows
        // whether its editor was used again.
        QApplication::processEvents();
        Context.Print(QStringLiteral("EDITED %1 editors=%2")
                          .arg(DriveShownWord(Subject))
                          .arg(ItemEditorsOf(QStringLiteral("TTaskEditorForm")).size()));
    } else if (What == QLatin1String("locate")) {
        if (Pad.actLocateTask->isEnabled())
            Pad.actLocateTask->trigger();
        QApplication::processEvents();
        // Where the link led: the section shown and the item its list focuses.
        const int section = dm ? dm->CurrentSection() : -1;
        // Stays 0 when there is no section window, when the window has no list, or when the list
        // has no current item, since an invalid index yields an empty value that converts to 0.
        int item = 0;
        if (TSectionWindow* window = dm ? AsSectionWindow(dm->SectionWindow(section)) : nullptr)
            if (QAbstractItemView* list = window->ItemList())
                item = list->currentIndex().data(kItemIdRole).toInt();
        Context.Print(QStringLiteral("LOCATED %1 section=%2 item=%3").arg(DriveShownWord(Subject)).arg(section).arg(item));
    } else if (What == QLatin1String("balloon")) {
        if (dm)
            dm->BalloonItemKey.clear();
        const QRect row = Pad.vstTaskPad->visualRect(Pad.vstTaskPad->currentIndex());
        // The balloon is asked for at the middle of the selected row, with no mouse event
        // involved. The title and text are then read from what the pad keeps of its last balloon.
        Pad.ShowRowBalloon(row.center());
        Context.Print(QStringLiteral("BALLOON ") + Pad.LastBalloonTitle);
        // The text's lines are separated by CR LF. Splitting keeps empty parts, so a blank line in
        // the balloon still prints as a line of two blanks.
        for (const QString& line : Pad.LastBalloonText.split(QStringLiteral("\r\n")))
            Context.Print(QStringLiteral("  ") + line);
    } else {
        // Reached only after the subject was found, so an unknown command with an unknown subject
        // reports the missing row instead.
        Context.Fail(QStringLiteral("taskpad: unknown command ") + What);
    }
}

}  // namespace

// Finds the pad before looking at the words, so a closed calendar is reported first. A missing
// word reads as an empty string, which matches no command and ends in the failure at the bottom.
ZT_DRIVE_COMMAND(taskpad)
{
    const QStringList words = DriveQuotedWords(Argument);
    TCalendarTaskPad* pad = taskPadShown(Context);
    if (!pad)
        return;
    const QString what = words.value(0);
    // Brings a checkable action to the wanted state. Triggering flips it, so that happens only
    // when the state differs, and "on" given twice stays on. An empty result means the word was
    // neither on nor off and the run has already failed; the callers test for that, not for the
    // value, so "off" passes their test too.
    auto onOff = [&](QAction* Action) -> std::optional<bool> {
        if (words.value(1) != QLatin1String("on") && words.value(1) != QLatin1String("off")) {
            Context.Fail(QStringLiteral("taskpad ") + what + QStringLiteral(" needs on or off"));
            return std::nullopt;
        }
        const bool on = words.value(1) == QLatin1String("on");
        pad->UpdateTaskPadActions();
        if (Action->isEnabled() && Action->isChecked() != on)
            Action->trigger();
        return on;
    };
    if (what == QLatin1String("list")) {
        taskPadListRows(Context, *pad);
    } else if (what == QLatin1String("filter")) {
        // The menu is built anew so that it offers the filters as they stand now, including one
        // just made or renamed. Entries without data are not taken for filters, even if their text
        // matches.
        pad->BuildShowTasksMenu();
        for (QAction* action : pad->ShowTasksMenu->actions())
            if (action->data().isValid() && action->text() == words.value(1)) {
                action->trigger();
                return Context.Print(QStringLiteral("FILTER %1 number=%2").arg(words.value(1)).arg(pad->FSelectedFilter));
            }
        Context.Fail(QStringLiteral("taskpad filter: the menu offers no filter ") + words.value(1));
    } else if (what == QLatin1String("all")) {
        pad->actShowAllTasks->trigger();
        Context.Print(QStringLiteral("FILTER All Tasks"));
    } else if (what == QLatin1String("overdue")) {
        // Prints the state the action really has, not the one asked for, so a disabled action
        // shows its unchanged state.
        if (const auto on = onOff(pad->actIncludeOverdueTasks))
            Context.Print(QStringLiteral("OVERDUE %1").arg(pad->actIncludeOverdueTasks->isChecked() ? "on" : "off"));
    } else if (what == QLatin1String("highlight")) {
        if (onOff(pad->actHighlightOverdueTasks)) {
            // Refreshed once more because the enabled state is part of the output.
            pad->UpdateTaskPadActions();
            Context.Print(QStringLiteral("HIGHLIGHT %1 enabled=%2")
                              .arg(pad->actHighlightOverdueTasks->isChecked() ? "on" : "off")
                              .arg(pad->actHighlightOverdueTasks->isEnabled() ? 1 : 0));
        }
    } else if (what == QLatin1String("mark")) {
        const QString how = words.value(1);
        // The mode and the number of words are checked before a row is selected, so a malformed
        // command changes nothing in the pad.
        if ((how != QLatin1String("closed") && how != QLatin1String("open")) || words.size() < 3)
            return Context.Fail(QStringLiteral("taskpad mark needs closed|open SUBJECT"));
        if (!taskPadSelectRow(Context, *pad, words[2]))
            return;
        QAction* action = how == QLatin1String("closed") ? pad->actMarkTaskAsDone : pad->actMarkTaskAsNotDone;
        if (action->isEnabled())
            action->trigger();
        // The row is looked up after the action, so the texts show the new state. Column 0 gives
        // the mode and column 9 the percentage: closing an open task prints Closed, its status and
        // 100%.
        const QModelIndex current = pad->vstTaskPad->currentIndex();
        TTaskPadItem* item = pad->Model->At(current.row());
        Context.Print(QStringLiteral("MARKED %1 %2 %3 %4")
                          .arg(DriveShownWord(words[2]), TaskPadCellText(*item, 0, pad->Model->Context()),
                               DriveShownWord(item->Status), TaskPadCellText(*item, 9, pad->Model->Context())));
    } else if (what == QLatin1String("drop")) {
        taskPadDropRow(Context, *pad, words);
    } else if (words.size() >= 2) {
        // Any other word followed by a subject goes to the row commands, which turn away the ones
        // they do not know.
        taskPadRowCommand(Context, *pad, what, words[1]);
    } else {
        Context.Fail(QStringLiteral("taskpad: unknown command ") + what);
    }
}

namespace {

// A value of the dialog changed as its controls change it; False for an
// unknown key or value.
bool taskPadSetFilterValue(TFilterTasks& Dialog, const QString& Key, const QString& Value)
{
    // The position in this list is the number SetDateKind takes, so the order matters. The
    // taskfilter command repeats the same order to find the button of a date.
    static const char* const dates[] = {"DueDate", "StartDate", "CompletedDate", "ReviewDate",
                                        "CustomDate", "LastActivityDate", "ReminderDate"};
    static const char* const statuses[] = {"StatusOpen", "StatusClosed", "StatusCompleted", "StatusInProgress",
                                           "StatusWaitingSomething", "StatusWaitingSomeone", "StatusDeferred",
                                           "StatusNotStarted"};
    // Tells a number from a name: for text that is not a number the value is 0, so the flag must
    // be looked at before the value is used.
    bool number = false;
    const int value = Value.toInt(&number);
    for (int i = 0; i < 7; ++i)
        if (Key == QLatin1String(dates[i])) {
            // A number is taken as the kind itself, a name is searched among kinds 0 to 17. So 3
            // selects kind 3, 18 is refused, and a name that matches none leaves -1 and is refused
            // too.
            int kind = number ? value : -1;
            for (int k = 0; k <= 17 && kind < 0; ++k)
                if (DateFilterName(k) == Value)
                    kind = k;
            if (kind < 0 || kind > 17)
                return false;
            Dialog.SetDateKind(i, kind);
            return true;
        }
    for (int i = 0; i < 8; ++i)
        if (Key == QLatin1String(statuses[i])) {
            Dialog.SetStatus(i, Value == QLatin1String("on") || Value == QLatin1String("1"));
            return true;
        }
    // Turns a number, "Any" or a type's name into an id. "Any" gives 0, a name is compared with
    // ids 1 to 999 in turn, and -1 means that none matched; the callers leave the dialog alone in
    // that case.
    auto typeId = [&](TVelmDBTable* Table) {
        if (number || Value == QLatin1String("Any"))
            return number ? value : 0;
        for (int id = 1; id < 1000; ++id) {
            QString name;
            dm->GetTypeName(Table, id, name, false);
            if (name == Value)
                return id;
        }
        return -1;
    };
    if (Key == QLatin1String("Priority") && number) {
        Dialog.SetPriority(value);
        return value >= 0 && value <= 4;
    }
    // The data module is tested before its table is used for the lookup. Without it, the key ends
    // in the final False like an unknown one.
    if (Key == QLatin1String("GenericType") && dm) {
        const int id = typeId(dm->TaskTypes.get());
        if (id >= 0)
            Dialog.SetGenericType(id);
        return id >= 0;
    }
    if (Key == QLatin1String("GenericCategory") && dm) {
        const int id = typeId(dm->TaskCategories.get());
        if (id >= 0)
            Dialog.SetGenericCategory(id);
        return id >= 0;
    }
    // Folders are accepted by number only; a folder's name ends in the final False.
    if (Key == QLatin1String("FolderId") && number) {
        Dialog.SetFolder(value);
        return true;
    }
    return false;
}

}  // namespace

// The work happens inside the callback, which runs while the pad's action has the dialog open. The
// callback notes whether the step succeeded and presses OK only then; the lines after the action
// report the outcome.
ZT_DRIVE_COMMAND(taskfilter)
{
    const QStringList words = DriveQuotedWords(Argument);
    TCalendarTaskPad* pad = taskPadShown(Context);
    if (!pad)
        return;
    const QString what = words.value(0);
    QString shown;
    bool done = false;
    TCalendarTaskPad::FilterDialogPresenter = [&](TFilterTasks& Dialog) {
        Dialog.show();
        QApplication::processEvents();
        if (what == QLatin1String("new")) {
            // With no filter focused, the new one goes into the resource's group.
            if (!Dialog.FocusedNode() || Dialog.FocusedNode()->Section != 1)
                Dialog.FocusNode(1000, Dialog.ResourceID);
            // The focus may just have moved to another node, so the action is refreshed before its
            // enabled state is read.
            Dialog.UpdateFilterActions();
            done = Dialog.actAddFilter->isEnabled();
            if (done)
                Dialog.actAddFilterExecute();
        } else if (what == QLatin1String("rename") && words.size() >= 2) {
            // The remaining words are joined with single blanks, so a name of several words needs
            // no quotes here.
            done = Dialog.RenameFocused(words.mid(1).join(QLatin1Char(' ')));
        } else if (what == QLatin1String("delete")) {
            Dialog.UpdateFilterActions();
            done = Dialog.actDeleteFilter->isEnabled();
            if (done)
                Dialog.actDeleteFilterExecute();
        } else if (what == QLatin1String("set") && words.size() >= 3) {
            done = taskPadSetFilterValue(Dialog, words[1], words.mid(2).join(QLatin1Char(' ')));
            // Picks the button whose caption shows the value just set. Keys without such a button,
            // the statuses, leave the text empty and add nothing to the output.
            if (words[1].startsWith(QLatin1String("Generic")) || words[1] == QLatin1String("Priority") ||
                words[1] == QLatin1String("FolderId")) {
                QToolButton* button = words[1] == QLatin1String("GenericType")       ? Dialog.cbGenericType
                                      : words[1] == QLatin1String("GenericCategory") ? Dialog.cbGenericCategory
                                      : words[1] == QLatin1String("Priority")        ? Dialog.cbPriority
                                                                                     : Dialog.cbFolder;
                shown = words[1] + QLatin1Char('=') + DriveShownWord(button->text());
            } else {
                // A key that is not a date gives -1. Otherwise the position serves as the index
                // into the dialog's date buttons, so this order has to stay that of the list in
                // taskPadSetFilterValue.
                const int date = QStringList{"DueDate", "StartDate", "CompletedDate", "ReviewDate", "CustomDate",
                                             "LastActivityDate", "ReminderDate"}
                                     .indexOf(words[1]);
                if (date >= 0)
                    shown = words[1] + QLatin1Char('=') + DriveShownWord(Dialog.DateButtons[size_t(date)]->text());
            }
        }
        // A step that failed leaves the dialog without OK being pressed.
        if (!done)
            return false;
        Dialog.TeButton1Click();
        return true;
    };
    // If the action is disabled the dialog does not open and the callback does not run. The flag
    // then stays false and the command fails below.
    pad->UpdateTaskPadActions();
    if (pad->actShowTasks->isEnabled())
        pad->actShowTasksExecute();
    // Cleared before anything can return, because the callback refers to this function's locals.
    TCalendarTaskPad::FilterDialogPresenter = {};
    if (!done)
        return Context.Fail(QStringLiteral("taskfilter: ") + Argument + QStringLiteral(" could not be done"));
    QString name;
    // The name is read from the filter file after the dialog has closed, so it is the stored one.
    // Without a current resource or a chosen filter it stays empty.
    if (dm && !dm->DatabaseState.CurrentResourceID.isEmpty() && pad->FSelectedFilter > 0)
        name = TTaskFilterFile().FilterName(pad->FSelectedFilter, dm->DatabaseState.CurrentResourceID);
    // The last two texts go in through one arg() call, which replaces both at once, so a filter
    // name containing something like %4 is not taken for a placeholder.
    Context.Print(QStringLiteral("TASKFILTER %1 number=%2 name=%3%4")
                      .arg(what)
                      .arg(pad->FSelectedFilter)
                      .arg(DriveShownWord(name), shown.isEmpty() ? QString() : QLatin1Char(' ') + shown));
}
