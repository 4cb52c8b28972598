// The tasks window's commands beyond progress: the colour, style and date
// kinds as one table with the columns read back; the due-date palette on
// tasks due 3 and 10 May and one without a date; the Flag drop-down with 45
// markers and its assignment to three tasks; locating a task from the top
// folder; the print, export and import commands, a CSV file written by
// Python's csv module imported and the exported list read back by it; and
// the drop-down as a screenshot.
#include "app/datamodule/list_export.h"
#include "sections/tasks/window/tasks_form_test_support.h"

#include "app/navigator/item_roles.h"
#include "data/front/velm_db_query.h"
#include "app/users/permissions.h"
#include "base/datetime/datetime_format.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "testing/support/python_reference.h"
#include "testing/support/modal_answer.h"
#include "sections/tasks/list/task_changes.h"
#include "sections/tasks/list/task_rows.h"
#include "sections/tasks/window/task_date_palette.h"
#include "sections/tasks/window/task_flag_menu.h"
#include "sections/tasks/window/task_list_model.h"
#include "app/csv/csv_import_form.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QWidgetAction>

namespace {

// Records the text of each message dialog shown through the presenter and answers it with the same
// button, Yes unless told otherwise, so a test can both get past a dialog and compare the wording.
// The callback holds this object's address, so the object must stay where it was built.
struct Messages {
    explicit Messages(int Answer = mrYesSlot)
        : presenter([this, Answer](TteDynaMess& Dialog) {
              texts << Dialog.MessageLabel->text();
              return Answer;
          })
    {
    }
    // Declared before the presenter because members are built in order and destroyed in reverse:
    // the list must exist for as long as the callback can append to it.
    QStringList texts;
    TScopedDynaMessPresenter presenter;
};

// Replaces the selection with the given tasks. The tasks must be rows of the list as it stands, so
// the folder has to be shown first.
void selectTasks(TTasksForm& Window, const std::vector<int>& Ids)
{
    QTreeView* list = Window.vstTasksList;
    list->selectionModel()->clearSelection();
    // Select without Clear adds each row to those already taken, and the current index moves
    // along. The last id in the list therefore ends up as the focused task, which matters to
    // commands that start from the focused one.
    for (int id : Ids)
        list->selectionModel()->setCurrentIndex(Window.ListModel()->IndexOf(Window.FindTaskNode(id)),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

class TaskCommandsTest : public TasksWindowTest {
protected:
    // Writes columns of a stored task directly through the table, without going through the
    // window. Set runs between Edit and Post, so it should just assign values and leave posting to
    // this method.
    void setColumns(int Id, const std::function<void(TVelmDBTable&)>& Set)
    {
        TVelmDBTable& tasks = row(Id);
        tasks.Edit();
        Set(tasks);
        tasks.Post();
    }
    // Adds a flag marker and returns its id. The id is read after Post, once the new row has been
    // written. With ShowOnHomePage at 0 the menu caption is the bare name, with no suffix to allow
    // for.
    int marker(const QString& Name, int Position)
    {
        TVelmDBTable& flags = *module_->FlagMarkers;
        flags.Append();
        flags.SetAsWideString("Name", Name);
        flags.SetAsInteger("Position", Position);
        flags.SetAsInteger("ShowOnHomePage", 0);
        flags.SetAsInteger("ImageIndex", -1);
        flags.Post();
        return int(flags.GetLastAutoIncValue("id"));
    }
};

// Each case gets a task of its own with known starting columns, runs one command on it and
// compares all five columns as one string, so a command that also touches a neighbouring column
// fails as well.
TEST_F(TaskCommandsTest, ColourStyleAndDateKindsWriteTheirColumn)
{
    const int work = folder(topFolder(), "Work");
    // The 8:00 part tells the two kinds of date command apart: a shift from the task's own date
    // keeps the fraction of the day, while a date counted from today comes out without it.
    const TDateTime mayFifth = EncodeDate(2026, 5, 5) + EncodeTime(8, 0, 0, 0);
    struct Case {
        const char* what;
        int kind;
        // Days to move by, handed to ChangeSelectedTasks beside the kind; the style and colour
        // cases pass 0.
        int days;
        int colorAnswer;  // -1: the colour dialog is cancelled
        // The FontStyle letters the task holds before the command, such as BS for a bold,
        // struck-through task.
        const char* styleBefore;
        // The columns read back: FontStyle|BackColor|FontColor|StartDate|DueDate.
        std::function<QString(TDateTime Today)> expected;
    };
    // Joins the columns into one comparable string. Dates are numbers counted in days, so four
    // decimals resolve about nine seconds: 8:00 shows as a fraction of .3333 and a lost time as
    // .0000.
    auto columns = [](const QString& Style, int Back, int Font, TDateTime Start, TDateTime Due) {
        return QStringLiteral("%1|%2|%3|%4|%5").arg(Style).arg(Back).arg(Font).arg(Start, 0, 'f', 4).arg(Due, 0, 'f', 4);
    };
    // The letters keep a fixed order and do not repeat: italic on BS gives BIS, not BSI, and bold
    // on B stays B. Resetting colours writes kTaskAutomaticColor to both columns instead of the 0
    // they started with. The due date stays 0 in all but the last case, because the tasks are
    // created without one.
    const Case cases[] = {
        {"bold on a bold task changes nothing", tckBold, 0, 0, "B",
         [&](TDateTime) { return columns("B", 0, 0, mayFifth, 0); }},
        {"bold on a plain task", tckBold, 0, 0, "", [&](TDateTime) { return columns("B", 0, 0, mayFifth, 0); }},
        {"italic is added between", tckItalic, 0, 0, "BS", [&](TDateTime) { return columns("BIS", 0, 0, mayFifth, 0); }},
        {"strike-through", tckStrikeOut, 0, 0, "I", [&](TDateTime) { return columns("IS", 0, 0, mayFifth, 0); }},
        {"reset style empties the letters", tckResetStyle, 0, 0, "BUIS",
         [&](TDateTime) { return columns("", 0, 0, mayFifth, 0); }},
        {"reset colours", tckResetColors, 0, 0, "",
         [&](TDateTime) { return columns("", kTaskAutomaticColor, kTaskAutomaticColor, mayFifth, 0); }},
        {"background colour chosen", tckBackColor, 0, 0x00FF00, "",
         [&](TDateTime) { return columns("", 0x00FF00, 0, mayFifth, 0); }},
        {"text colour chosen", tckTextColor, 0, 0x0000C0, "",
         [&](TDateTime) { return columns("", 0, 0x0000C0, mayFifth, 0); }},
        {"a cancelled colour dialog changes nothing", tckBackColor, 0, -1, "",
         [&](TDateTime) { return columns("", 0, 0, mayFifth, 0); }},
        {"start palette keeps the time", tckStartFromPalette, 3, 0, "",
         [&](TDateTime) { return columns("", 0, 0, mayFifth + 3, 0); }},
        {"Today+28 Days under the start date", tckStartFromToday, 28, 0, "",
         [&](TDateTime Today) { return columns("", 0, 0, Today + 28, 0); }},
        {"Tomorrow under the due date", tckDueFromToday, 1, 0, "",
         [&](TDateTime Today) { return columns("", 0, 0, mayFifth, Today + 1); }},
    };
    // Collects the colour the dialog was handed each time it was opened. Three cases open it, one
    // of them cancelled, so three entries are expected at the end.
    std::vector<QString> presets;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int id = task(work, c.what);
        // The columns are set before the window shows the folder, so the list loads the row in its
        // starting state.
        setColumns(id, [&](TVelmDBTable& Tasks) {
            Tasks.SetAsWideString("FontStyle", QString::fromLatin1(c.styleBefore));
            Tasks.SetAsDateTime("StartDate", mayFifth);
            // BackColor goes in as a float and FontColor as an integer; the read-back below uses
            // the matching getters and narrows the float through int64_t.
            Tasks.SetAsFloat("BackColor", 0);
            Tasks.SetAsInteger("FontColor", 0);
        });
        // Stands in for the colour dialog. Returning false means cancelled and leaves the colour
        // untouched, which must lead to no write at all; returning true hands back the colour of
        // the case.
        module_->RunColorDialog = [&](int32_t& Color) {
            presets.push_back(QString::number(Color));
            if (c.colorAnswer < 0)
                return false;
            Color = c.colorAnswer;
            return true;
        };
        TTasksForm* window = open();
        show(work);
        selectTasks(*window, {id});
        window->ChangeSelectedTasks(c.kind, c.days);
        TVelmDBTable& stored = row(id);
        const QString read = columns(stored.GetAsWideString("FontStyle"), int(int64_t(stored.GetAsFloat("BackColor"))),
                                     stored.GetAsInteger("FontColor"), stored.GetAsDateTime("StartDate"),
                                     stored.GetAsDateTime("DueDate"));
        // today_ is passed in here because the table's expectations are functions of the day, so
        // the cases counted from today need no fixed date.
        EXPECT_EQ(read, c.expected(today_));
        // The row shows what was written without a reload.
        TTaskRow* shown = window->FindTaskNode(id);
        // The list keeps its own copy of the row's data, so the stored columns being right does
        // not prove that the list was updated too.
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->Data.FontStyle, stored.GetAsWideString("FontStyle"));
        EXPECT_EQ(shown->Data.StartDate, stored.GetAsDateTime("StartDate"));
    }
    // The colour dialogs started from the task's stored colours.
    EXPECT_EQ(presets, (std::vector<QString>{"0", "0", "0"}));

    // Without "Edit Tasks" nothing is written.
    const int locked = task(work, "locked");
    // Right 29 is the one the details pane also asks for before it lets comments be edited. The
    // command is then called directly, so the refusal has to come from the method and not from a
    // disabled menu item.
    users::RefusePermission(module_->CurrentUser.Permissions, 29);
    TTasksForm* window = open();
    show(work);
    selectTasks(*window, {locked});
    window->ChangeSelectedTasks(tckBold);
    EXPECT_EQ(row(locked).GetAsWideString("FontStyle"), QString());
}

// One click has to move three tasks by the same distance, not to the same date: 3 May becomes 10
// May, 10 May becomes 17 May, and a task without a date is counted from today.
TEST_F(TaskCommandsTest, TheDuePalettesSevenDayCellMovesEachTaskFromItsOwnDate)
{
    const int work = folder(topFolder(), "Work");
    // The time of 14:30 has to survive the move, while the palette's base date is compared without
    // it.
    const int third = task(work, "due third", "Not Started", EncodeDate(2026, 5, 3) + EncodeTime(14, 30, 0, 0));
    const int tenth = task(work, "due tenth", "Not Started", EncodeDate(2026, 5, 10));
    const int none = task(work, "no due date");
    TTasksForm* window = open();
    show(work);
    // The task due on 3 May comes last so that it is the focused one and supplies the palette's
    // base date.
    selectTasks(*window, {tenth, none, third});
    // The palette counts from the focused task's due date.
    window->SchedulePopup(true);
    EXPECT_EQ(window->TBXToolPalette1->BaseDate(), EncodeDate(2026, 5, 3));
    // The label beside the palette carries the same base date in its Tag property, so the two have
    // to agree.
    EXPECT_EQ(window->labAdjustDueDate->property("Tag").toDouble(), EncodeDate(2026, 5, 3));
    // Cell numbers are day offsets: cell 7 on a base of 3 May names 10 May, written in the long
    // date format.
    EXPECT_EQ(window->TBXToolPalette1->CellHint(7), QString::fromStdString(FormatDateTime("dddddd", EncodeDate(2026, 5, 10))));
    // A click on the cell in row 0, column 6 (+7).
    const QPoint cell(1 + 6 * TTaskDatePalette::kCellWidth + 5, 1 + 5);
    EXPECT_EQ(window->TBXToolPalette1->CellAt(cell), 7);
    QTest::mouseClick(window->TBXToolPalette1, Qt::LeftButton, {}, cell);
    // 3 May 14:30 plus seven days, with the time of day kept.
    EXPECT_EQ(row(third).GetAsDateTime("DueDate"), EncodeDate(2026, 5, 10) + EncodeTime(14, 30, 0, 0));
    EXPECT_EQ(row(tenth).GetAsDateTime("DueDate"), EncodeDate(2026, 5, 17));
    // With no due date to count from, the shift starts today and not at the focused task's 3 May,
    // which would have given 10 May.
    EXPECT_EQ(row(none).GetAsDateTime("DueDate"), today_ + 7);
    EXPECT_EQ(window->FindTaskNode(none)->Data.DueDate, today_ + 7);

    // A task without a start date: the palette counts from today, whose
    // cell is never among the 28 days after it.
    window->SchedulePopup(false);
    EXPECT_EQ(window->TBXToolPalette2->BaseDate(), today_);
    EXPECT_FALSE(window->TBXToolPalette2->IsTodayCell(1));
    // With a base three days back, today is three days after it, so cell 3 has to be marked as
    // today.
    window->TBXToolPalette2->SetDates(today_ - 3, today_);
    EXPECT_TRUE(window->TBXToolPalette2->IsTodayCell(3));
    // The four items under the palette carry 0, 1, 7 and 28 days.
    QStringList items;
    // Separators and entries without data are passed over, which leaves the items that carry a
    // number of days.
    for (QAction* action : window->SpTBXSubmenuItem25->actions())
        if (!action->isSeparator() && action->data().isValid())
            items << action->text() + QLatin1Char('=') + action->data().toString();
    EXPECT_EQ(items, QStringList({"Today=0", "Tomorrow=1", "Today+7 Days=7", "Today+28 Days=28"}));
}

// In a Qt menu a single ampersand marks the shortcut letter, so one that belongs to the name has
// to be doubled to be drawn: R&D becomes R&&D.
TEST(TaskFlagMenu, CaptionsDoubleAmpersandsShowTheHomePageAndTallPicturesTakeTwoLines)
{
    TTaskFlagEntry flag;
    flag.Name = QStringLiteral("R&D");
    EXPECT_EQ(TaskFlagCaption(flag), QStringLiteral("R&&D"));
    flag.OnHomePage = true;
    flag.ImageHeight = 16;
    EXPECT_EQ(TaskFlagCaption(flag), QStringLiteral("R&&D [On Home Page]"));
    // A 16 pixel picture leaves the caption on one line. At 32 pixels a second line holding one
    // blank is added after the home page suffix.
    flag.ImageHeight = 32;
    EXPECT_EQ(TaskFlagCaption(flag), QStringLiteral("R&&D [On Home Page]\r\n "));
}

// The flags of a menu level, its "More..." submenu and the labels.
struct FlagLevel {
    int flags = 0;
    // Stays null on the last level, where the flags end without a further submenu.
    QMenu* more = nullptr;
    QStringList labels;
};
// Sorts the actions of one level by what they carry. The submenu is tested first, then valid data,
// which marks a flag, and what is left counts as a label if it is a widget action. Separators and
// plain commands such as Cancel match none of these and are not counted.
FlagLevel flagLevel(QMenu* Menu)
{
    FlagLevel level;
    for (QAction* action : Menu->actions()) {
        if (action->menu() && action->text() == QLatin1String("More..."))
            level.more = action->menu();
        else if (action->data().isValid())
            ++level.flags;
        else if (qobject_cast<QWidgetAction*>(action))
            level.labels << action->text();
    }
    return level;
}

// The 45 flags split into 19, 19 and 7 over three nested levels. The test then follows one choice
// from the menu into the table, the list and the remembered tag.
TEST_F(TaskCommandsTest, FortyFiveFlagsComeNineteenALevelAndOneGoesOnThreeTasks)
{
    const int work = folder(topFolder(), "Work");
    std::vector<int> flags;
    // The number doubles as the position, so index n - 1 of the vector is the flag named with n,
    // and the ampersand in each name exercises the doubling inside a real menu.
    for (int n = 1; n <= 45; ++n)
        flags.push_back(marker(QStringLiteral("Flag & %1").arg(n), n));
    const int a = task(work, "a"), b = task(work, "b"), c = task(work, "c"), d = task(work, "d");
    TTasksForm* window = open();
    show(work);
    // Index 20 is the 21st flag. The first level ends with the 19th, so this one falls on the
    // second level, and the default action is looked for there.
    window->FlagMarkerTag = flags[20];
    window->tbiFlagMarkerPopup();
    const FlagLevel top = flagLevel(window->tbcFlagMenu);
    EXPECT_EQ(top.flags, 19);
    EXPECT_EQ(top.labels, QStringList({"Flags Assigned", "Available Flags"}));
    ASSERT_NE(top.more, nullptr);
    const FlagLevel second = flagLevel(top.more);
    EXPECT_EQ(second.flags, 19);
    ASSERT_NE(second.more, nullptr);
    const FlagLevel third = flagLevel(second.more);
    EXPECT_EQ(third.flags, 7);
    EXPECT_EQ(third.more, nullptr);
    // The flag assigned last is the bold default of its level, its "&" doubled.
    ASSERT_NE(top.more->defaultAction(), nullptr);
    EXPECT_EQ(top.more->defaultAction()->text(), QStringLiteral("Flag && 21"));
    // The heading is the very first action and is drawn by a widget of its own, so its font is
    // read from that widget.
    auto* label = qobject_cast<QWidgetAction*>(window->tbcFlagMenu->actions().at(0));
    ASSERT_NE(label, nullptr);
    const QFont labelFont = label->defaultWidget()->font();
    EXPECT_TRUE(labelFont.bold() && labelFont.underline());
    // Gathers all that is neither a flag nor a submenu, with a dash for each separator, so the
    // fixed entries can be compared in order however many flags there are.
    QStringList captions;
    for (QAction* action : window->tbcFlagMenu->actions())
        if (!action->data().isValid() && !action->menu())
            captions << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(captions.mid(0, 6), QStringList({"Flags Assigned", "Clear All Assigned Flags", "-", "Available Flags",
                                               "Edit Flag Markers", "-"}));
    EXPECT_EQ(captions.back(), QStringLiteral("Cancel"));

    // Selected after the menu was built: the assignment has to use the selection at the moment of
    // the choice, not at the moment the menu opened.
    selectTasks(*window, {a, b, c});
    // A choice from the menu assigns it.
    QAction* sixth = nullptr;
    // An action without data reads as 0 here, so headings, separators and commands do not match
    // the id sought.
    for (QAction* action : window->tbcFlagMenu->actions())
        if (action->data().toInt() == flags[5])
            sixth = action;
    ASSERT_NE(sixth, nullptr);
    sixth->trigger();
    for (int id : {a, b, c})
        EXPECT_EQ(row(id).GetAsInteger("flag1"), flags[5]) << id;
    // The fourth task was not selected and shows that the assignment stops at the selection.
    EXPECT_EQ(row(d).GetAsInteger("flag1"), 0);
    // The chosen flag becomes the remembered one, and the list's own copy of a changed row follows
    // the table.
    EXPECT_EQ(window->FlagMarkerTag, flags[5]);
    EXPECT_EQ(window->FindTaskNode(b)->Data.FlagId, flags[5]);
    // Zero takes the flag off the tasks. It is not remembered as the last choice: the tag still
    // names the sixth flag afterwards.
    window->AssignFlagToSelectedTasks(0);
    for (int id : {a, b, c})
        EXPECT_EQ(row(id).GetAsInteger("flag1"), 0) << id;
    EXPECT_EQ(window->FlagMarkerTag, flags[5]);

    // Without "Edit Tasks" both groups stay empty.
    users::RefusePermission(module_->CurrentUser.Permissions, 29);
    // The menu is built again on each popup, so a right lost in the meantime takes effect here;
    // one separator and Cancel are left.
    window->tbiFlagMarkerPopup();
    QStringList left;
    for (QAction* action : window->tbcFlagMenu->actions())
        left << (action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(left, QStringList({"-", "Cancel"}));
}

// Locating makes sense where tasks of several folders are listed together: from the top folder it
// has to move the navigator to the task's own folder and put the focus on the task there.
TEST_F(TaskCommandsTest, LocateFromTheTopFolderSelectsTheFolderAndTheTask)
{
    const int top = topFolder();
    const int home = folder(top, "Home");
    const int work = folder(top, "Work");
    const int call = task(work, "call the bank");
    task(home, "paint");
    TTasksForm* window = open();
    show(home);
    // Called by hand so that the actions reflect the folder just shown before their state is read.
    window->UpdateTaskActions();
    EXPECT_FALSE(window->actLocateTask->isVisible());
    show(top);
    selectTasks(*window, {call});
    window->UpdateTaskActions();
    ASSERT_TRUE(window->actLocateTask->isEnabled());
    EXPECT_EQ(window->actLocateTask->shortcut(), QKeySequence(QStringLiteral("Ctrl+G")));
    window->actLocateTask->trigger();
    // Lets pending events run before the navigator and the list are read.
    QApplication::processEvents();
    EXPECT_EQ(window->vstTasksTree->FocusedNode()->Data()->Id, work);
    EXPECT_EQ(window->vstTasksList->currentIndex().data(kItemIdRole).toInt(), call);

    // Deleted meanwhile: said so, the navigator stays.
    show(top);
    selectTasks(*window, {call});
    // Deletes the row behind the window's back. The list still shows the task, so the command
    // starts from an id that is no longer in the table.
    ASSERT_TRUE(module_->TaskEvents->LocateAndDelete("id", TVariant::FromInteger(call)));
    Messages messages;
    // Called as a method, so the check does not depend on whether the action is still enabled.
    window->actLocateTaskExecute();
    EXPECT_EQ(messages.texts,
              QStringList{"Unable to locate this Task record because it no longer exists in the database."});
    EXPECT_EQ(window->vstTasksTree->FocusedNode()->Data()->Id, top);
}

// Hooks take the place of the printing and export services, so the test sees which list and which
// mode they were asked for without a printer or a file.
TEST_F(TaskCommandsTest, PrintExportAndImportGoToTheirServicesOrSaySo)
{
    const int work = folder(topFolder(), "Work");
    task(work, "a");
    TTasksForm* window = open();
    show(work);
    window->UpdateTaskActions();
    EXPECT_TRUE(window->actPrintListofTasks->isVisible());
    EXPECT_TRUE(window->actExportListofTasks->isVisible());
    QStringList calls;
    module_->PrintTreeListHook = [&](QAbstractItemView* List, int Mode) {
        // The comparison prints as 1 when the service was given the task list itself. Mode 0 is
        // the preview and mode 1 the printout.
        calls << QStringLiteral("print %1 %2").arg(List == window->vstTasksList).arg(Mode);
    };
    module_->ExportTreeListToCSVHook = [&](QAbstractItemView* List, int Kind) {
        calls << QStringLiteral("export %1 %2").arg(List == window->vstTasksList).arg(Kind);
    };
    // The kind passed to the export is the save dialog's filter index, which is why the expected
    // call ends in 2.
    module_->sd.FilterIndex = 2;
    window->actPrintPreviewTaskList->trigger();
    window->actPrintListofTasks->trigger();
    window->actExportListofTasks->trigger();
    EXPECT_EQ(calls, QStringList({"print 1 0", "print 1 1", "export 1 2"}));
    // The file gets the values without the blank the list pads them with.
    QAbstractItemModel* list = window->vstTasksList->model();
    const QModelIndex first = list->index(0, 0);
    // Makes sure that at least one value in the row really ends in a blank. Without that the loop
    // below would pass even if nothing were trimmed.
    bool padded = false;
    for (int column = 0; column < list->columnCount(); ++column)
        padded = padded || list->data(first.siblingAtColumn(column)).toString().endsWith(QLatin1Char(' '));
    EXPECT_TRUE(padded);
    for (const QString& value : ListExportRow(*list, first))
        EXPECT_FALSE(value.endsWith(QLatin1Char(' '))) << value.toStdString();

    // The file import cancelled in its open dialog changes nothing; Outlook
    // is said to be missing.
    Messages messages;
    // A presenter that returns false acts as a user who cancels. The previous one is kept and put
    // back afterwards, because the presenter is shared and not owned by the window.
    const TFileDialogPresenter previous = SetFileDialogPresenter([](TFileDialog&) { return false; });
    // The file import comes first and is cancelled, the other two items start the Outlook
    // commands. Two messages in total therefore also show that the cancelled import said nothing.
    window->SpTBXItem71->trigger();
    window->SpTBXItem72->trigger();
    window->SpTBXItem125->trigger();
    SetFileDialogPresenter(previous);
    EXPECT_EQ(messages.texts, QStringList({"Outlook is not available on this system.",
                                           "Outlook is not available on this system."}));

    // Without the rights the commands are hidden and do nothing.
    for (int permission : {13, 14, 19})
        users::RefusePermission(module_->CurrentUser.Permissions, permission);
    window->UpdateTaskActions();
    EXPECT_FALSE(window->actPrintListofTasks->isVisible());
    EXPECT_FALSE(window->actExportListofTasks->isVisible());
    calls.clear();
    messages.texts.clear();
    // The methods are called past their hidden actions, so each has to check the right itself.
    // Neither a service call nor a message may result.
    window->PrintTaskList(1);
    window->ExportTaskList();
    window->ImportTasksFromFile();
    window->RunOutlookWizard(21);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(messages.texts.isEmpty());
}

// Runs Script with /usr/bin/python3 and Arguments; its standard output.
std::string runPython(const QString& Folder, const char* Script, const std::vector<std::string>& Arguments)
{
    // The script goes to the same name on each call and replaces the one before it.
    const QString path = Folder + QStringLiteral("/script.py");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Script);
    file.close();
    // The script's path comes first, so the first entry of Arguments is sys.argv[1] in the script.
    std::vector<std::string> command = {"/usr/bin/python3", path.toStdString()};
    command.insert(command.end(), Arguments.begin(), Arguments.end());
    const ProgramResult result = RunProgram(command);
    // A non-fatal check, because the fatal kind needs a function that returns void. A failing
    // script still hands back its output, and that output is printed with the failure.
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

// Drives the whole import: Python writes the file, the presenter picks it, the import window is
// filled in while it is modal, and the rows are then read from both the table and the list. It
// runs once with commas and once with tabs.
TEST_F(TaskCommandsTest, ACsvFileFromPythonImportsIntoTheCurrentFolderAndTheListShowsIt)
{
    // Quoted separators, quotes and a line break, a subject outside the
    // 8-bit code page, and a row one field short.
    const char* writer =
        "import csv, sys\n"
        "rows = [['Subject', 'Due', 'Notes', 'Billing'],\n"
        "        ['Write report, part 2', '5/10/2026', 'She said \"soon\"\\nthen left', 'Acme'],\n"
        "        ['\u0391\u03bd\u03b1\u03c6\u03bf\u03c1\u03ac \u62a5\u544a', '', 'Greek and Chinese', 'Z'],\n"
        "        ['Short row', '5/3/2026', 'no billing']]\n"
        "with open(sys.argv[1], 'w', newline='', encoding='utf-8') as f:\n"
        "    csv.writer(f, delimiter=sys.argv[2]).writerows(rows)\n";
    const QStringList expectedFields = {"Subject",    "StartDate",       "DueDate",         "CompletedDate",
                                        "LastActivityDate", "ReviewDate", "TickleDate",     "WorkTime",
                                        "TimeSpent",  "MileageRequired", "MileageOccurred", "Billing",
                                        "Companies",  "Individuals",     "Notes"};
    struct Case {
        const char* folder;
        int filterIndex;
        const char* delimiter;
    };
    // The filter index picks the separator, 1 for commas and 2 for tabs. Both filters use the .csv
    // extension, so the name of the file cannot decide it.
    const Case cases[] = {{"Comma", 1, ","}, {"Tab", 2, "\t"}};
    // Fetches the presenter in force before the loop, because each case installs one that refers
    // to its own local variables. The old one is put back once both cases are done.
    const TFileDialogPresenter previous = SetFileDialogPresenter({});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const int target = folder(topFolder(), c.folder);
        // A task that exists before the import; the query below leaves it out by its subject, so
        // the count covers the imported rows alone.
        task(target, "already here");
        const QString path = dir_.path() + QStringLiteral("/%1.csv").arg(QString::fromLatin1(c.folder));
        runPython(dir_.path(), writer, {path.toStdString(), c.delimiter});
        TTasksForm* window = open();
        show(target);
        // A recognisable old folder, expected first as the place where the dialog starts and then
        // replaced by the folder of the chosen file.
        module_->Options.LastImportTextPath = QStringLiteral("/nowhere/before");
        QStringList asked;
        SetFileDialogPresenter([&](TFileDialog& Dialog) {
            asked << Dialog.Title << Dialog.Filter << Dialog.InitialDir;
            EXPECT_TRUE(Dialog.FileMustExist);
            Dialog.FileName = path;
            Dialog.FilterIndex = c.filterIndex;
            return true;
        });
        QStringList offered;
        QString separator;
        // Has to be set up before the command is triggered, since the trigger does not return
        // until the modal import window has closed.
        const ModalAnswer answer = AnswerModal<TImportCSVForm>([&](TImportCSVForm* form) {
            // The file's columns may arrive after the window opens, so events are processed until
            // they are there, for at most 100 rounds so that a failed load cannot hang the test.
            for (int spin = 0; spin < 100 && form->Columns().empty(); ++spin)
                QApplication::processEvents();
            for (const TDBFieldsMap& field : form->Fields())
                offered << field.FieldName + QLatin1Char('=') + field.Caption;
            separator = form->Separator;
            // File columns by position against table fields. The second column is headed Due while
            // its field is DueDate, so the assignment is made through the menu and does not rely
            // on equal names.
            const std::pair<int, const char*> map[] = {{0, "Subject"}, {1, "DueDate"}, {2, "Notes"}, {3, "Billing"}};
            for (const auto& [column, field] : map) {
                // The field menu belongs to the column that was clicked, so the column is set
                // before the entry is triggered.
                form->ClickedColumn = column;
                QAction* entry = form->FieldMenuEntry(form->FieldIndexOf(QString::fromLatin1(field)));
                ASSERT_NE(entry, nullptr) << field;
                entry->trigger();
            }
            form->btnOK->click();
        });
        Messages messages;
        // The import runs to its end inside this call; what follows looks at the results.
        window->SpTBXItem71->trigger();
        EXPECT_TRUE(answer.Answered()) << "the import window never opened";
        EXPECT_EQ(asked, QStringList({"Velm Zentavo  - Import Tasks from File",
                                      "Comma Separated Values files(*.csv)|*.csv|Tab Delimited Values files "
                                      "(*.csv)|*.csv",
                                      "/nowhere/before"}));
        EXPECT_EQ(module_->Options.LastImportTextPath, dir_.path());
        EXPECT_EQ(module_->od.InitialDir, dir_.path());
        QStringList fieldNames;
        // Each entry reads name=caption, so the part before the equals sign is the field's name.
        // The order is compared as well as the set.
        for (const QString& field : offered)
            fieldNames << field.section(QLatin1Char('='), 0, 0);
        EXPECT_EQ(fieldNames, expectedFields);
        // Each field captioned with its own name.
        for (const QString& field : offered)
            EXPECT_EQ(field.section(QLatin1Char('='), 0, 0), field.section(QLatin1Char('='), 1)) << field.toStdString();
        EXPECT_EQ(separator, c.filterIndex == 2 ? QStringLiteral("\t") : QStringLiteral(","));

        // A plain copy of the columns under test, so the checks can run after the query has been
        // closed.
        struct Stored {
            int id;
            QString subject, notes, billing, status, priority;
            TDateTime due;
            int fontSize;
        };
        std::vector<Stored> stored;
        TVelmDBQuery query(module_->Zentv.get());
        // Ordering by id gives the rows in the order they were added, so stored[0] is the first
        // data row of the file.
        query.GetSQL()->SetText("SELECT * FROM TaskEvents WHERE FolderId = " + std::to_string(target) +
                                " AND Subject <> 'already here' ORDER BY id;");
        query.Open();
        for (query.First(); !query.GetEof(); query.Next())
            stored.push_back({query.GetAsInteger("id"), query.GetAsWideString("Subject"), query.GetWideMemo("Notes"),
                              query.GetAsWideString("Billing"), query.GetAsWideString("Status"),
                              query.GetAsWideString("Priority"), query.GetAsDateTime("DueDate"),
                              query.GetAsInteger("FontSize")});
        query.Close();
        // The file has four lines of records. The heading line must not become a task, which
        // leaves three.
        ASSERT_EQ(stored.size(), 3u);
        EXPECT_EQ(stored[0].subject, QStringLiteral("Write report, part 2"));
        // The doubled quotes of the file are single again and the line break inside the quoted
        // field did not end the record.
        EXPECT_EQ(stored[0].notes, QStringLiteral("She said \"soon\"\nthen left"));
        EXPECT_EQ(stored[0].billing, QStringLiteral("Acme"));
        // 5/10/2026 is read with the month first, so it is 10 May and not 5 October.
        EXPECT_EQ(stored[0].due, EncodeDate(2026, 5, 10));
        EXPECT_EQ(stored[1].subject, QString::fromUtf8("Αναφορά 报告"));
        // An empty date field is stored as 0, the value for no date.
        EXPECT_EQ(stored[1].due, 0);
        EXPECT_EQ(stored[2].subject, QStringLiteral("Short row"));
        EXPECT_EQ(stored[2].due, EncodeDate(2026, 5, 3));
        // The third row ends before its billing field. It is still imported, with that column left
        // empty.
        EXPECT_EQ(stored[2].billing, QString());
        // Status, priority and font size are not in the file, so these are the values a new task
        // receives on import.
        for (const Stored& row : stored) {
            EXPECT_EQ(row.status, QStringLiteral("Not Started"));
            EXPECT_EQ(row.priority, QStringLiteral("Normal"));
            EXPECT_EQ(row.fontSize, 8);
            // The list was reloaded and shows the new task.
            TTaskRow* shown = window->FindTaskNode(row.id);
            ASSERT_NE(shown, nullptr) << row.subject.toStdString();
            EXPECT_EQ(shown->Data.Subject, row.subject);
        }
    }
    SetFileDialogPresenter(previous);
}

// Python's csv module judges the exported file twice: its rows must equal what the list shows, and
// writing them again with all values quoted must give the same text, which fixes the quoting and
// the line ends.
TEST_F(TaskCommandsTest, TheExportedListReadsBackWithPythonsCsvModuleEveryValueQuoted)
{
    const int work = folder(topFolder(), "Work");
    // A subject with both quotes and a comma, the two characters that break a file written without
    // proper quoting.
    task(work, "Say \"hi\", Bob", "In Progress", EncodeDate(2026, 5, 3), false, 0, 40);
    task(work, "Plain");
    TTasksForm* window = open();
    show(work);
    const QString path = dir_.path() + QStringLiteral("/tasks list.csv");
    QString title;
    const TFileDialogPresenter previous = SetFileDialogPresenter([&](TFileDialog& Dialog) {
        title = Dialog.Title;
        Dialog.FileName = path;
        return true;
    });
    module_->sd.FilterIndex = 1;
    window->actExportListofTasks->trigger();
    SetFileDialogPresenter(previous);
    EXPECT_EQ(title, QStringLiteral("Velm Zentavo  - Export List as..."));
    // The rows as Python reads them, and whether writing them back with every
    // value quoted gives the file's own bytes.
    const char* reader =
        "import csv, io, json, sys\n"
        "raw = open(sys.argv[1], 'rb').read()\n"
        "rows = list(csv.reader(io.StringIO(raw.decode('utf-8-sig'), newline='')))\n"
        "out = io.StringIO()\n"
        "csv.writer(out, quoting=csv.QUOTE_ALL, lineterminator='\\r\\n').writerows(rows)\n"
        "same = out.getvalue().encode('utf-8') == raw.decode('utf-8-sig').encode('utf-8')\n"
        "print(json.dumps({'same': same, 'rows': rows}))\n";
    // The script decodes with utf-8-sig on both sides of its comparison, so a byte order mark at
    // the start of the file makes no difference to the result.
    const QJsonObject read =
        QJsonDocument::fromJson(QByteArray::fromStdString(runPython(dir_.path(), reader, {path.toStdString()})))
            .object();
    EXPECT_TRUE(read.value(QStringLiteral("same")).toBool());
    const QJsonArray rows = read.value(QStringLiteral("rows")).toArray();
    const QAbstractItemModel& model = *window->vstTasksList->model();
    // One line more than the list has rows, for the headings.
    ASSERT_EQ(rows.size(), 1 + model.rowCount());
    QStringList header;
    for (int column = 0; column < model.columnCount(); ++column) {
        const QString caption = model.headerData(column, Qt::Horizontal).toString();
        // A column without a caption is exported under its tooltip, so the expected heading falls
        // back in the same way.
        header << (caption.isEmpty() ? model.headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString() : caption);
    }
    QStringList readHeader;
    for (const QJsonValue& field : rows.at(0).toArray())
        readHeader << field.toString();
    EXPECT_EQ(readHeader, header);
    EXPECT_TRUE(header.contains(QStringLiteral("Subject")));
    bool sawQuoted = false;
    for (int row = 0; row < model.rowCount(); ++row) {
        const QJsonArray fields = rows.at(row + 1).toArray();
        ASSERT_EQ(fields.size(), model.columnCount());
        // Each value as the list shows it, without the blank the list pads it with.
        for (int column = 0; column < model.columnCount(); ++column) {
            QString shown = model.index(row, column).data().toString();
            // Takes off a single blank, the padding, so a value that had a blank of its own would
            // keep it.
            if (shown.endsWith(QLatin1Char(' ')))
                shown.chop(1);
            EXPECT_EQ(fields.at(column).toString(), shown) << row << "," << column;
        }
        for (const QJsonValue& field : fields)
            sawQuoted = sawQuoted || field.toString() == QStringLiteral("Say \"hi\", Bob");
    }
    // Guards against a list that never showed the difficult subject, in which case the comparisons
    // above would prove little.
    EXPECT_TRUE(sawQuoted);
}

TEST_F(TaskCommandsTest, FlagMenuScreenshot)
{
    const int work = folder(topFolder(), "Work");
    // Positions run from 0 in the order of the names, and the menu is expected to list them in
    // that order.
    int position = 0;
    for (const char* name : {"Follow up", "Waiting", "Someday", "Call back"})
        marker(QString::fromLatin1(name), position++);
    task(work, "a");
    TTasksForm* window = open();
    show(work);
    window->tbiFlagMarkerPopup();
    // popup returns at once, unlike exec, so the test can go on while the menu is open; the events
    // are then processed so that it is laid out before it is grabbed.
    window->tbcFlagMenu->popup(window->mapToGlobal(QPoint(100, 100)));
    QApplication::processEvents();
    QStringList shown;
    for (QAction* action : window->tbcFlagMenu->actions())
        if (action->data().isValid())
            shown << action->text();
    EXPECT_EQ(shown, QStringList({"Follow up", "Waiting", "Someday", "Call back"}));
    // A relative path, so the picture lands below the directory the test is run from.
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(window->tbcFlagMenu->grab().toImage().save(QStringLiteral("screenshots/tasks-flag-menu.png")));
    window->tbcFlagMenu->close();
}

}  // namespace
