// The calendar's task pad in the window: a resource's tasks under its
// filter with their progress bars and red overdue rows (a screenshot), the
// "Show Tasks" menu and its filters, marking, deleting and editing from the
// pad, a task dropped on the day view, and the filter dialog.
#include "sections/calendar/window/calendar_window_test_support.h"

#include "app/sections/item_editor.h"
#include "foundation/controls/palette.h"
#include "sections/calendar/taskpad/task_filter_file.h"
#include "sections/calendar/window/calendar_task_pad.h"
#include "sections/calendar/window/filter_tasks_form.h"
#include "sections/tasks/editor/task_editor_form.h"
#include "sections/tasks/window/task_list_delegate.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QImage>
#include <QMap>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

namespace {

// Drives the pad inside a real calendar window: tests write rows to TaskEvents, show the Tasks tab
// for a resource, run the pad's own commands and read the outcome back from the model, the table,
// the settings files or the painted pixels. Order matters, because the pad is filled when its tab
// shows: tasks, filters and ticks are mostly set up first, and later changes made directly in the
// table stay unseen until something refills the list. Dates are written around 10 February 2026,
// which the window must take as today for the expected rows and colours to hold.
class TaskPadWindow : public CalendarWindow {
protected:
    // The two resources are inserted by plain SQL, so the scheduler learns of them only through
    // LoadSchedulerResources afterwards. The second one exists to show that another resource's
    // tasks stay out of the list.
    void SetUp() override
    {
        CalendarWindow::SetUp();
        Exec("INSERT INTO Resources (Caption, ResourceID, Visible) VALUES ('Ann Lee', 'R-ANN', TRUE);"
             "INSERT INTO Resources (Caption, ResourceID, Visible) VALUES ('Bob Ray', 'R-BOB', TRUE);");
        data_->LoadSchedulerResources();
        pad_ = form_->TaskPadPanel;
        ASSERT_NE(pad_, nullptr);
    }
    // A task of Resource due Due (0: none) at Percent.
    int AddTask(const QString& Subject, TDateTime Due, double Percent = 0, const char* Status = "Not Started",
                bool Done = false, const char* Resource = "R-ANN", const char* Priority = "Normal")
    {
        // A date of 0 stands for no date, so a task made here has no start or completion date, and
        // FolderId 0 puts it in no numbered folder. The subject doubles as EventID, which keeps
        // the ids apart as long as a test uses different subjects.
        TVelmDBTable& tasks = *module_->TaskEvents;
        tasks.Append();
        tasks.SetAsInteger("FolderId", 0);
        tasks.SetAsWideString("EventID", Subject);
        tasks.SetAsWideString("ResourceID", QString::fromLatin1(Resource));
        tasks.SetAsWideString("Subject", Subject);
        tasks.SetAsDateTime("DueDate", Due);
        tasks.SetAsDateTime("StartDate", 0);
        tasks.SetAsDateTime("CompletedDate", 0);
        tasks.SetAsBoolean("Done", Done);
        tasks.SetAsWideString("Status", QString::fromLatin1(Status));
        tasks.SetAsWideString("Priority", QString::fromLatin1(Priority));
        tasks.SetAsFloat("PercentComplete", Percent);
        tasks.SetAsInteger("flag1", 0);
        tasks.Post();
        // The id comes from the insert itself, so it can be asked for only after Post.
        return int(tasks.GetLastAutoIncValue("id"));
    }
    void ShowPadOf(const QString& Resource)
    {
        // The resource has to be current before the tab changes, since that change fills the pad
        // for whichever resource it finds. Index 3 is the fourth tab, counted from 0.
        module_->DatabaseState.CurrentResourceID = Resource;
        form_->RecordTabsChange(3);
        QApplication::processEvents();
    }
    QStringList Subjects()
    {
        // Taken from the model's rows and sorted here, so expectations list subjects
        // alphabetically and don't depend on the pad's own sort column.
        QStringList subjects;
        for (const TTaskPadItem& item : pad_->Model->Rows())
            subjects << item.Subject;
        subjects.sort();
        return subjects;
    }

    // Belongs to form_, so it dangles once a test deletes the window and must then be pointed at
    // the new window's panel.
    TCalendarTaskPad* pad_ = nullptr;
};

// Covers the list from the fill to the pixels: which rows are read, when highlighting may be
// chosen, the text colours the model hands out, and what the view really draws.
TEST_F(TaskPadWindow, TheWeeksTasksWithTheirBarsAndOverdueRowsInRed)
{
    const TDateTime today = CalAt(2026, 2, 10);
    const double percents[] = {0, 10, 20, 25, 30, 40, 50, 60, 70, 80, 90, 95, 100, 45, 15};
    // The due day cycles through five offsets from today, -3 to +1, at noon. Fifteen tasks
    // therefore give three per day: nine before today, three today, three tomorrow. Task 12 (i =
    // 11) falls on 11 % 5 - 3 = -2 and is the only one at 95 %, which the bar check below relies
    // on.
    for (int i = 0; i < 15; ++i)
        AddTask(QStringLiteral("Task %1").arg(i + 1, 2, 10, QLatin1Char('0')), today + (i % 5) - 3 + 0.5, percents[i],
                i % 3 ? "In Progress" : "Not Started");
    // Must not be counted: the pad lists one resource, so the total stays at 15.
    AddTask(QStringLiteral("Bob's task"), today, 0, "Not Started", false, "R-BOB");
    pad_->actShowAllTasks->setChecked(true);
    pad_->actIncludeOverdueTasks->setChecked(true);
    ShowPadOf(QStringLiteral("R-ANN"));
    // On failure the message shows the statement the last fill ran, which tells a wrong filter
    // from missing rows.
    ASSERT_EQ(pad_->Model->rowCount(), 15) << pad_->LastStatement.Describe().toStdString();
    // Highlighting needs the overdue option ticked and "All Tasks" not.
    pad_->UpdateTaskPadActions();
    EXPECT_FALSE(pad_->actHighlightOverdueTasks->isEnabled());
    pad_->actShowAllTasks->setChecked(false);
    pad_->UpdateTaskPadActions();
    EXPECT_TRUE(pad_->actHighlightOverdueTasks->isEnabled());
    // Only the overdue tick differs from the enabled case just above, so this shows that unticking
    // \"All Tasks\" is not enough by itself.
    pad_->actIncludeOverdueTasks->setChecked(false);
    pad_->UpdateTaskPadActions();
    EXPECT_FALSE(pad_->actHighlightOverdueTasks->isEnabled());
    pad_->actShowAllTasks->setChecked(true);
    pad_->actIncludeOverdueTasks->setChecked(true);
    // The command was last left disabled, but a tick can still be set from code. The explicit fill
    // then applies all three ticks together, and the rows must be coloured even though \"All
    // Tasks\" is ticked.
    pad_->actHighlightOverdueTasks->setChecked(true);
    pad_->FillTaskPad();
    ASSERT_EQ(pad_->Model->rowCount(), 15);
    // A wide window and a narrow subject column bring the percentage column into view; its pixels
    // can be read from the grabbed image only if it is painted there.
    form_->resize(1400, 800);
    pad_->vstTaskPad->header()->resizeSection(tcSubject, 90);
    QApplication::processEvents();

    // The overdue rows' text is red, today's navy, the others the window text.
    int red = 0, navy = 0;
    // Asks the model for its foreground role, so a wrong colour rule shows up here, apart from any
    // fault in the drawing that the pixel count below would catch.
    for (int row = 0; row < pad_->Model->rowCount(); ++row) {
        const QColor colour = pad_->Model->index(row, tcSubject).data(Qt::ForegroundRole).value<QColor>();
        red += colour == QColor(Qt::red);
        navy += colour == QColor(0, 0, 128);
    }
    EXPECT_EQ(red, 9);   // three days of three tasks before today
    EXPECT_EQ(navy, 3);  // the three due today
    const QImage shot = form_->grab().toImage();
    ASSERT_TRUE(shot.save(screenshotPath("calendar-taskpad")));
    const QImage list = pad_->vstTaskPad->viewport()->grab().toImage();
    int redPixels = 0;
    for (int y = 0; y < list.height(); ++y)
        for (int x = 0; x < list.width(); ++x) {
            // The limits accept nearly pure red only. Smoothed letter edges blend with the
            // background and mostly fall outside them, so the count needs just 100 pixels from
            // nine subjects.
            const QColor c = list.pixelColor(x, y);
            redPixels += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    EXPECT_GT(redPixels, 100) << "the overdue subjects are drawn in red";
    // Column 9 of a row at 95 % holds the green bar.
    const QModelIndex high = [&] {
        // The pad sorts its rows, so the insertion order says nothing about the position and the
        // row is searched by value. Comparing the percentage exactly works because 95 has an exact
        // floating-point form.
        for (int row = 0; row < pad_->Model->rowCount(); ++row)
            if (pad_->Model->At(row)->PercentComplete == 95)
                return pad_->Model->index(row, tcPercentage);
        return QModelIndex();
    }();
    ASSERT_TRUE(high.isValid());
    // visualRect answers in viewport coordinates, the same ones the grabbed viewport image uses,
    // so the cell can be sampled without converting.
    const QRect cell = pad_->vstTaskPad->visualRect(high);
    ASSERT_GT(cell.width(), 20);
    // Six pixels in from the left is past the bar's inset and outline, and three above the bottom
    // edge is near the foot of the gradient, where the bar shows its full colour.
    const QColor bar = list.pixelColor(cell.left() + 6, cell.bottom() - 3);
    EXPECT_EQ(bar, QColor(0xC0, 0xDC, 0xC0)) << bar.name().toStdString();
}

// Checks the bar's width sum and its painting without a window, on plain images, so a change in
// the insets or the colours fails here with exact pixel positions.
TEST(TaskPadBars, APercentageDrawsItsBarInItsColour)
{
    // 30 % of a 60-pixel cell: 18 pixels less the insets, 14, in cream.
    EXPECT_EQ(TaskProgressBarWidth(30, 60), 14);
    // The same sum would leave 9 - 4 = 5 pixels here, yet the width is 0: a bar that would come
    // out this small is dropped altogether.
    EXPECT_EQ(TaskProgressBarWidth(30, 30), 0);
    QImage image(60, 18, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the image's pixels are read.
        QPainter painter(&image);
        PaintTaskProgressBar(painter, QRect(0, 0, 60, 18), 30);
    }
    // The bar's outline stands on x = 2 and x = 15 (drawn smooth, so half a
    // pixel either side); nothing beyond.
    for (int x = 0; x < 60; ++x)
        if (x < 1 || x > 16) {
            EXPECT_EQ(image.pixelColor(x, 9), QColor(Qt::white)) << x;
        }
    // The bar starts after a 2-pixel inset and is 14 wide, so its last column is 2 + 14 - 1 = 15.
    EXPECT_NE(image.pixelColor(2, 9), QColor(Qt::white));
    EXPECT_NE(image.pixelColor(15, 9), QColor(Qt::white));
    // Inside: clCream ($F0FBFF) at the foot of the gradient.
    const QColor foot = image.pixelColor(8, 13);
    // The constant is in blue-green-red order: $F0 is blue 240, $FB green 251 and $FF red 255.
    // Green and blue get some tolerance because the sample may lie just short of the gradient's
    // end.
    EXPECT_EQ(foot.red(), 255);
    EXPECT_NEAR(foot.green(), 251, 2);
    EXPECT_NEAR(foot.blue(), 240, 4);
    // The painting has to agree with the width of 0 above: not even an outline may appear in the
    // narrow cell.
    QImage narrow(30, 18, QImage::Format_RGB32);
    narrow.fill(Qt::white);
    {
        QPainter painter(&narrow);
        PaintTaskProgressBar(painter, QRect(0, 0, 30, 18), 30);
    }
    for (int x = 0; x < 30; ++x)
        EXPECT_EQ(narrow.pixelColor(x, 9), QColor(Qt::white));
}

// Three due dates separate the filters: 12 February lies in this week and this month, 20 March in
// neither, and 5 January can be listed only through the overdue option.
TEST_F(TaskPadWindow, TheFiltersOfTheCurrentResourceInTheShowTasksMenu)
{
    AddTask(QStringLiteral("Due this week"), CalAt(2026, 2, 12));
    AddTask(QStringLiteral("Due next month"), CalAt(2026, 3, 20));
    AddTask(QStringLiteral("Long overdue"), CalAt(2026, 1, 5));
    {
        // EnsureDefaultFilter comes first so that the default takes number 1 and the added filter
        // number 2, the number chosen from the menu later. Filter 1 is then selected explicitly,
        // so the first fill runs the default and the later switch to 2 is visible in the file.
        TTaskFilterFile file;
        file.EnsureDefaultFilter(QStringLiteral("R-ANN"));
        const int month = file.AddFilter(QStringLiteral("R-ANN"));
        TTaskFilterProps filter = file.ReadFilter(month, QStringLiteral("R-ANN"));
        filter.Name = QStringLiteral("Overdue and this month");
        filter.DueDate = 3;
        file.WriteFilter(month, QStringLiteral("R-ANN"), filter);
        file.SetSelectedFilter(QStringLiteral("R-ANN"), 1);
    }
    ShowPadOf(QStringLiteral("R-ANN"));
    EXPECT_EQ(Subjects(), QStringList{"Due this week"});
    // The caption keeps the first 20 characters of the filter's name and adds three dots; the menu
    // items below still carry the full name.
    EXPECT_EQ(pad_->ShowTasksMenu->title(), QStringLiteral("All Open Tasks Due T..."));
    // The menu is rebuilt at each opening, so the test builds it by hand instead of popping it up.
    // Filter items are recognised by the data they carry, which the fixed commands lack; a star
    // marks the ticked one.
    pad_->BuildShowTasksMenu();
    QStringList items;
    for (QAction* action : pad_->ShowTasksMenu->actions())
        if (action->data().isValid())
            items << QStringLiteral("%1%2").arg(action->isChecked() ? "*" : "", action->text());
    EXPECT_EQ(items, (QStringList{"*All Open Tasks Due This Week", "Overdue and this month"}));
    // Choosing the second: the overdue task with it once the option is ticked.
    pad_->actIncludeOverdueTasks->setChecked(true);
    // Choosing a filter refills the pad at once: 12 February comes from the month, 5 January from
    // the overdue option, and 20 March stays out.
    pad_->SelectFilter(2);
    EXPECT_EQ(Subjects(), (QStringList{"Due this week", "Long overdue"}));
    // The choice must reach the file immediately, because every fill reads the filter from there
    // and would otherwise fall back to the old one.
    EXPECT_EQ(PythonIniSection(TTaskFilterFile::DefaultFileName(), QStringLiteral("R-ANN")).value("SelectedFilter"),
              QStringLiteral("2"));
    EXPECT_EQ(pad_->ShowTasksMenu->title(), QStringLiteral("Overdue and this mon..."));

    // No current resource but one selected in the scheduler: its tasks under
    // its filter, and no filter items in the menu.
    form_->cxScheduler1->SetSelectedResourceID(QStringLiteral("R-ANN"));
    module_->DatabaseState.CurrentResourceID.clear();
    pad_->FillTaskPad();
    EXPECT_EQ(Subjects(), (QStringList{"Due this week", "Long overdue"}));
    pad_->BuildShowTasksMenu();
    for (QAction* action : pad_->ShowTasksMenu->actions())
        EXPECT_FALSE(action->data().isValid()) << action->text().toStdString();
    // Neither: nothing listed.
    form_->cxScheduler1->SetSelectedResourceID(QString());
    pad_->FillTaskPad();
    EXPECT_EQ(pad_->Model->rowCount(), 0);
}

// Closing and reopening are deliberately not mirror images: closing also sets the status and the
// percentage, while reopening touches Done alone.
TEST_F(TaskPadWindow, MarkingClosedKeepsTheCompletionDateAndOpenChangesOnlyDone)
{
    const int id = AddTask(QStringLiteral("Report"), CalAt(2026, 2, 11), 40, "In Progress");
    TVelmDBTable& tasks = *module_->TaskEvents;
    ASSERT_TRUE(tasks.Locate("id", TVariant::FromInteger(id)));
    tasks.Edit();
    // Day 46000 is 9 December 2025, well before the test's today, so a completion date overwritten
    // at closing could not go unnoticed.
    tasks.SetAsDateTime("CompletedDate", 46000);
    tasks.Post();
    module_->Options.TaskAutoClosedOnComplete = true;
    pad_->actShowAllTasks->setChecked(true);
    ShowPadOf(QStringLiteral("R-ANN"));
    ASSERT_EQ(pad_->Model->rowCount(), 1);
    // Making the row current also selects it, and marking works on the selected rows.
    pad_->vstTaskPad->setCurrentIndex(pad_->Model->index(0, 0));
    pad_->UpdateTaskPadActions();
    ASSERT_TRUE(pad_->actMarkTaskAsDone->isEnabled());
    pad_->actMarkTaskAsDone->trigger();
    auto row = Query("SELECT Done, Status, PercentComplete, CompletedDate FROM TaskEvents WHERE id = " + std::to_string(id));
    EXPECT_TRUE(row->GetAsBoolean("Done"));
    EXPECT_EQ(row->GetAsWideString("Status"), QStringLiteral("Completed"));
    EXPECT_EQ(row->GetAsFloat("PercentComplete"), 100);
    EXPECT_EQ(row->GetAsDateTime("CompletedDate"), 46000);
    // The listed row is checked as well as the table, since the pad must show the new state
    // without the test asking for a refill.
    EXPECT_EQ(pad_->Model->At(0)->Status, QStringLiteral("Completed"));
    EXPECT_TRUE(pad_->Model->At(0)->Done);
    pad_->actMarkTaskAsNotDone->trigger();
    row = Query("SELECT Done, Status, PercentComplete, CompletedDate FROM TaskEvents WHERE id = " + std::to_string(id));
    EXPECT_FALSE(row->GetAsBoolean("Done"));
    // Status and percentage keep the values from closing, not the earlier \"In Progress\" and 40.
    // Column 0 nevertheless reads \"Open\", so its text follows Done and not the status.
    EXPECT_EQ(row->GetAsWideString("Status"), QStringLiteral("Completed"));
    EXPECT_EQ(row->GetAsFloat("PercentComplete"), 100);
    EXPECT_EQ(pad_->Model->index(0, 0).data().toString(), QStringLiteral("Open"));
}

TEST_F(TaskPadWindow, DeleteAsksThenTheTaskLeavesThePadAndTheTable)
{
    const int id = AddTask(QStringLiteral("Old chore"), CalAt(2026, 2, 11));
    AddTask(QStringLiteral("Keep me"), CalAt(2026, 2, 11));
    pad_->actShowAllTasks->setChecked(true);
    ShowPadOf(QStringLiteral("R-ANN"));
    ASSERT_TRUE(pad_->FocusTask(id));
    pad_->UpdateTaskPadActions();
    ASSERT_TRUE(pad_->actDeleteTask->isEnabled());
    // The question appears only with this option on; the fixture answers it and records its text
    // in dialogs_.
    module_->Options.ConfirmDeleteItem = true;
    pad_->actDeleteTask->trigger();
    EXPECT_TRUE(dialogs_.contains(QStringLiteral("Are you sure you want to delete the selected tasks?")));
    EXPECT_EQ(Subjects(), QStringList{"Keep me"});
    EXPECT_EQ(Query("SELECT COUNT(*) AS N FROM TaskEvents WHERE id = " + std::to_string(id))->GetAsInteger("N"), 0);
    // The remembered task is reset with the deletion, so that no later command works on an id that
    // is gone, although another row is still listed.
    EXPECT_EQ(pad_->FTaskPadTaskId, -1);
}

TEST_F(TaskPadWindow, EditOpensTheTaskEditorAndASecondEditRaisesIt)
{
    RegisterTaskEditor();
    // The editor registration outlives a single test. A destructor undoes it even when a failing
    // ASSERT leaves the function early.
    struct TUnregister {
        ~TUnregister() { RegisterItemEditor(QStringLiteral("TTaskEditorForm"), {}); }
    } unregister;
    const int id = AddTask(QStringLiteral("Call the bank"), CalAt(2026, 2, 11));
    pad_->actShowAllTasks->setChecked(true);
    ShowPadOf(QStringLiteral("R-ANN"));
    ASSERT_TRUE(pad_->FocusTask(id));
    EXPECT_EQ(pad_->FTaskPadTaskId, id);
    pad_->actEditTask->trigger();
    // The second trigger has to find the editor already open for this task; a count of 2 below
    // would mean two windows editing one record.
    pad_->actEditTask->trigger();
    const QList<QWidget*> editors = ItemEditorsOf(QStringLiteral("TTaskEditorForm"));
    EXPECT_EQ(editors.size(), 1);
    qDeleteAll(editors);
}

TEST_F(TaskPadWindow, EditingATaskGoneMeanwhileSaysSo)
{
    RegisterTaskEditor();
    struct TUnregister {
        ~TUnregister() { RegisterItemEditor(QStringLiteral("TTaskEditorForm"), {}); }
    } unregister;
    const int id = AddTask(QStringLiteral("Vanishing"), CalAt(2026, 2, 11));
    pad_->actShowAllTasks->setChecked(true);
    ShowPadOf(QStringLiteral("R-ANN"));
    ASSERT_TRUE(pad_->FocusTask(id));
    // Deleted behind the pad's back, so the row is still listed and focused. Both commands must
    // therefore look in the table before acting, and each has its own message.
    Exec("DELETE FROM TaskEvents WHERE id = " + std::to_string(id));
    pad_->actEditTask->trigger();
    EXPECT_TRUE(dialogs_.contains(QStringLiteral("Unable to edit this Task record because it no longer exists in the database.")))
        << dialogs_.join('\n').toStdString();
    pad_->actLocateTask->trigger();
    EXPECT_TRUE(dialogs_.contains(QStringLiteral("Unable to locate this Task record because it no longer exists in the database.")));
}

// Follows a drop from screen point to saved appointment: the point picks the time, the task
// supplies the subject, and the editor opens filled in before anything is stored.
TEST_F(TaskPadWindow, ATaskDroppedOnTheDayViewBooksTimeForIt)
{
    const int id = AddTask(QStringLiteral("Write the offer"), CalAt(2026, 2, 12));
    pad_->actShowAllTasks->setChecked(true);
    ShowPadOf(QStringLiteral("R-ANN"));
    TSchedulerControl& scheduler = control();
    scheduler.ShowDays(CalAt(2026, 2, 12), 1);
    QApplication::processEvents();
    const TDayViewLayout& layout = scheduler.DayLayout();
    // Times are fractions of a day, so 14.0 / 24 is two in the afternoon. The extra 3 pixels move
    // the point off the slot's upper border and into the slot.
    const int contentY = layout.TimeToY(14.0 / 24) + 3;
    scheduler.verticalScrollBar()->setValue(std::max(0, contentY - 100));
    // The scroll bar limits the value it was given, so the offset is read back from it instead of
    // being assumed to be contentY - 100.
    const QPoint at(layout.ColumnLeft(0) + layout.ColumnWidth() / 2, contentY - scheduler.verticalScrollBar()->value());
    QString subject;
    TDateTime start = 0, finish = 0;
    // Stands in for the user at the editor: it notes what the drop filled in, then saves. It
    // captures locals by reference, which is why the presenter is cleared again before they go out
    // of scope.
    TCalendarEventEditor::SetPresenter([&](TCalendarEventEditor& editor) {
        subject = editor.teSubject->text();
        // Rebuilds the day number the program uses: whole days since 30 December 1899 plus the
        // share of the day. 14:00 is 50,400,000 of 86,400,000 ms, or about 0.5833.
        start = editor.deStart->date().toJulianDay() - QDate(1899, 12, 30).toJulianDay() +
                editor.teStart->time().msecsSinceStartOfDay() / 86400000.0;
        finish = editor.deEnd->date().toJulianDay() - QDate(1899, 12, 30).toJulianDay() +
                 editor.teEnd->time().msecsSinceStartOfDay() / 86400000.0;
        editor.Save();
    });
    // Confirms the computed point before the drop, so a layout change fails here and not as a
    // wrong appointment. The hit gives the slot's start, 14:00 exactly, despite the 3 extra
    // pixels.
    const THitInfo hit = scheduler.HitTest(at);
    ASSERT_NE(hit.Part, THitPart::None) << at.x() << "," << at.y();
    EXPECT_NEAR(hit.Time, CalAt(2026, 2, 12, 14), 1e-6);
    QMimeData mime;
    mime.setData(QLatin1String(kTaskPadMimeType), QByteArray::number(id));
    // The drag enters the view (which makes it the drop's target), then drops.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(scheduler.viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(scheduler.viewport(), &drop);
    TCalendarEventEditor::SetPresenter({});
    EXPECT_EQ(subject, QStringLiteral("Write the offer"));
    EXPECT_NEAR(start, CalAt(2026, 2, 12, 14), 1e-6);
    // A dropped task gets half an hour from the slot it landed on.
    EXPECT_NEAR(finish, CalAt(2026, 2, 12, 14, 30), 1e-6);
    EXPECT_EQ(Query("SELECT COUNT(*) AS N FROM DayViewEvents WHERE Subject = 'Write the offer'")->GetAsInteger("N"), 1);
    // A task gone meanwhile makes nothing.
    Exec("DELETE FROM TaskEvents WHERE id = " + std::to_string(id));
    EXPECT_FALSE(pad_->DropTaskOnScheduler(id, at));
}

TEST_F(TaskPadWindow, AFolderOfTheRecentListNarrowsThePadAndTheHistoryClearsAfterAsking)
{
    const int inFolder = AddTask(QStringLiteral("In the folder"), CalAt(2026, 2, 11));
    AddTask(QStringLiteral("Elsewhere"), CalAt(2026, 2, 11));
    Exec("UPDATE TaskEvents SET FolderId = 7 WHERE id = " + std::to_string(inFolder));
    pad_->actShowAllTasks->setChecked(true);
    ShowPadOf(QStringLiteral("R-ANN"));
    ASSERT_EQ(pad_->Model->rowCount(), 2);
    // Each entry is a folder number, one backslash (doubled in the source) and a name. The second
    // has no valid number, yet the menu must still list it by its name.
    pad_->FoldersMRU = {QStringLiteral("7\\Errands"), QStringLiteral("x\\Broken")};
    pad_->BuildFolderMenu();
    QStringList items;
    for (QAction* action : pad_->FolderMenu->actions())
        if (!action->isSeparator())
            items << action->text();
    EXPECT_EQ(items, (QStringList{"Choose and Select a Task Folder...", "All Folders", "Errands", "Broken",
                                  "Clear History of Folders"}));
    // Choosing an entry sets the folder and refills: only the task moved to folder 7 remains. The
    // value -1 further down lifts the limit, so tasks of folders 0 and 7 both return.
    pad_->TaskPadFoldersMRUClick(QStringLiteral("7\\Errands"));
    EXPECT_EQ(pad_->FTaskPadFolder, 7);
    EXPECT_EQ(Subjects(), QStringList{"In the folder"});
    // An entry whose number is not one means all folders.
    pad_->TaskPadFoldersMRUClick(QStringLiteral("x\\Broken"));
    EXPECT_EQ(pad_->FTaskPadFolder, -1);
    EXPECT_EQ(pad_->Model->rowCount(), 2);
    module_->Options.ConfirmDeleteItem = true;
    pad_->ClearFolderHistory();
    EXPECT_TRUE(dialogs_.contains(QStringLiteral("Are you sure you want to clear the history of folders?")));
    EXPECT_TRUE(pad_->FoldersMRU.isEmpty());
}

// Makes one change of each kind the pad remembers, saves, checks the stored keys, then builds a
// second window that can know them only from the settings.
TEST_F(TaskPadWindow, ThePadsTicksAndColumnsComeBackWithTheWindow)
{
    pad_->actIncludeOverdueTasks->setChecked(true);
    pad_->actHighlightOverdueTasks->setChecked(true);
    pad_->actShowTaskBalloon->trigger();  // off
    pad_->vstTaskPad->header()->resizeSection(tcSubject, 210);
    pad_->vstTaskPad->setColumnHidden(tcPriority, true);
    // Emits the header's click signal, so the sort column changes the same way as for a mouse
    // click.
    pad_->vstTaskPad->header()->sectionClicked(tcDueDate);
    pad_->FoldersMRU = {QStringLiteral("7\\Errands")};
    form_->SaveSettings();
    const QMap<QString, QString> saved = PythonIniSection(MainSettingsFile(), QStringLiteral("Calendar"));
    EXPECT_EQ(saved.value("tbiIncludeOverdueTasks.checked"), QStringLiteral("1"));
    EXPECT_EQ(saved.value("ShowTaskBalloon"), QStringLiteral("0"));
    // The keys carry column numbers: 5 is the subject, 10 the priority, and the sort column is
    // stored as 6, the due date. Renumbering the columns would apply users' saved widths and
    // visibility to the wrong ones.
    EXPECT_EQ(saved.value("TaskPad.ListViewColWid.5"), QStringLiteral("210"));
    EXPECT_EQ(saved.value("TaskPad.ListViewColVis.10"), QStringLiteral("0"));
    EXPECT_EQ(saved.value("TaskPad.Header.SortColumn"), QStringLiteral("6"));
    EXPECT_EQ(saved.value("TaskPadFoldersMRU.0"), QStringLiteral("7\\Errands"));
    // The old window goes first, taking the panel behind pad_ with it; form_ is reassigned so the
    // fixture keeps working with a live window.
    delete form_;
    form_ = new TCalendarForm;
    form_->show();
    TCalendarTaskPad* again = form_->TaskPadPanel;
    EXPECT_TRUE(again->actIncludeOverdueTasks->isChecked());
    EXPECT_TRUE(again->actHighlightOverdueTasks->isChecked());
    EXPECT_FALSE(again->actShowAllTasks->isChecked());
    EXPECT_FALSE(again->actShowTaskBalloon->isChecked());
    EXPECT_EQ(again->vstTaskPad->header()->sectionSize(tcSubject), 210);
    EXPECT_TRUE(again->vstTaskPad->isColumnHidden(tcPriority));
    EXPECT_EQ(again->vstTaskPad->header()->sortIndicatorSection(), tcDueDate);
    EXPECT_EQ(again->FoldersMRU, QStringList{"7\\Errands"});
    pad_ = again;
}

// Works through the dialog's methods and reads the file after each stage, because edits are stored
// as they are made and do not wait for the closing button.
TEST_F(TaskPadWindow, TheFilterDialogMakesRenamesAndDeletesFilters)
{
    const QString r = QStringLiteral("R-ANN");
    module_->DatabaseState.CurrentResourceID = r;
    TFilterTasks dialog(form_);
    // These fields are the dialog's input and must be set before FormShow, which builds the tree
    // and the focus from them.
    dialog.ResourceID = r;
    dialog.AllResources = false;
    dialog.SelectedFilter = 1;
    dialog.FormShow();
    // First opening: the default filter, written and focused.
    const TFilterTreeItem* focused = dialog.FocusedNode();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->Number, 1);
    EXPECT_EQ(focused->Caption, QStringLiteral("All Open Tasks Due This Week"));
    const QString file = TTaskFilterFile::DefaultFileName();
    EXPECT_EQ(PythonIniSection(file, r).value("NumOfFilters"), QStringLiteral("1"));
    EXPECT_EQ(dialog.DateButtons[0]->text(), QStringLiteral("Within This Week"));
    EXPECT_TRUE(dialog.StatusBoxes[0]->isChecked());
    EXPECT_FALSE(dialog.StatusBoxes[1]->isChecked());

    dialog.actAddFilterExecute();
    EXPECT_EQ(dialog.FocusedNode()->Number, 2);
    EXPECT_EQ(dialog.FocusedNode()->Caption, QStringLiteral("New Filter"));
    // A name of blanks alone is refused and the old caption stays, so a filter cannot end up
    // nameless in the menu.
    EXPECT_FALSE(dialog.RenameFocused(QStringLiteral("   ")));
    EXPECT_EQ(dialog.FocusedNode()->Caption, QStringLiteral("New Filter"));
    ASSERT_TRUE(dialog.RenameFocused(QStringLiteral("Overdue and this month")));
    dialog.SetDateKind(0, 3);
    dialog.SetStatus(1, true);
    dialog.SetPriority(4);
    dialog.SetGenericType(0);
    // Each filter has its own section, named from its number and resource. Date index 0 arrives as
    // DueDate and status index 1 as StatusClosed.
    const QMap<QString, QString> written = PythonIniSection(file, QStringLiteral("Props-2-R-ANN"));
    EXPECT_EQ(written.value("Name"), QStringLiteral("Overdue and this month"));
    EXPECT_EQ(written.value("DueDate"), QStringLiteral("3"));
    EXPECT_EQ(written.value("StatusClosed"), QStringLiteral("1"));
    EXPECT_EQ(written.value("Priority"), QStringLiteral("4"));
    EXPECT_EQ(written.value("GenericType"), QStringLiteral("0"));
    EXPECT_EQ(dialog.cbGenericType->text(), QStringLiteral("Any"));
    EXPECT_EQ(written.value("Section"), QStringLiteral("1"));
    dialog.resize(700, 480);
    dialog.show();
    QApplication::processEvents();
    const QImage shot = dialog.grab().toImage();
    ASSERT_TRUE(shot.save(screenshotPath("task-filter-dialog")));
    // The renamed filter shows in the tree.
    const QList<QTreeWidgetItem*> named = dialog.vstResources->findItems(QStringLiteral("Overdue and this month"),
                                                                         Qt::MatchRecursive);
    ASSERT_EQ(named.size(), 1);
    const QRect row = dialog.vstResources->visualItemRect(named[0]);
    ASSERT_FALSE(row.isEmpty());
    const QImage tree = dialog.vstResources->viewport()->grab().toImage();
    int ink = 0;
    // Counts dark pixels along the row's middle line, stopping at the image's edge because a row
    // can be wider than the viewport.
    for (int x = row.left(); x < std::min(row.right(), tree.width()); ++x)
        ink += tree.pixelColor(x, row.center().y()).lightness() < 128;
    EXPECT_GT(ink, 10) << "the filter's name is drawn";

    // Deleting filter 2 and making another: number 3, and 2 is never listed.
    dialog.actDeleteFilterExecute();
    EXPECT_EQ(dialog.FocusedNode()->Number, 1);
    // Numbers are not reused: with 1 left after deleting 2, the next is still 3, so a stored
    // reference to 2 cannot quietly come to mean a different filter.
    dialog.actAddFilterExecute();
    EXPECT_EQ(dialog.FocusedNode()->Number, 3);
    EXPECT_FALSE(dialog.FocusNode(2, r));
    dialog.TeButton1Click();
    EXPECT_EQ(dialog.SelectedFilter, 3);

    // A priority outside 0 .. 4 in the file leaves the button's caption.
    {
        // Filter 1 gets priority 4 so that the button shows a known caption, \"Urgent\", before
        // the focus moves to filter 3. Its 9 has no caption, so \"Urgent\" at the end is left over
        // from filter 1 and says nothing about filter 3.
        TTaskFilterFile edit;
        TTaskFilterProps urgent = edit.ReadFilter(1, r);
        urgent.Priority = 4;
        edit.WriteFilter(1, r, urgent);
        TTaskFilterProps odd = edit.ReadFilter(3, r);
        odd.Priority = 9;
        edit.WriteFilter(3, r, odd);
    }
    TFilterTasks again(form_);
    again.ResourceID = r;
    again.AllResources = false;
    again.SelectedFilter = 1;
    again.FormShow();
    EXPECT_EQ(again.cbPriority->text(), QStringLiteral("Urgent"));
    ASSERT_TRUE(again.FocusNode(3, r));
    EXPECT_EQ(again.cbPriority->text(), QStringLiteral("Urgent"));
}
}  // namespace
