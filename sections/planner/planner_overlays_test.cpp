// The planner's overlays of tasks and appointments and its category
// filter: the edge cases on the local engine (the same path the MariaDB
// test walks), the windows that show a moved task, the overlay colours,
// what selecting an overlay item enables, and the filter across planners.
#include "sections/planner/planner_overlay_scenario.h"
#include "sections/planner/planner_test_support.h"

#include "app/sections/section_window.h"
#include "app/sections/task_pad_host.h"
#include "app/users/permissions.h"
#include "sections/planner/planner_overlays.h"
#include "sections/tasks/list/task_tree.h"
#include "sections/tasks/window/tasks_form.h"

#include <QDir>
#include <QMenu>

namespace {

using PlannerOverlays = PlannerWindowTest;

// A calendar window that only keeps what its task pad was told.
class FakeCalendar : public TBaseSubForm, public TSectionWindow, public TTaskPadHost {
public:
    // The tests store this object in module_->SectionWindows under the same number, 1, which is
    // where the data module looks for the calendar.
    int SectionCode() const override { return 1; }
    void UpdateLook() override {}
    void FillTaskPad() override {}
    QAbstractItemView* TaskPad() override { return nullptr; }
    void UpdateTaskPadItem(int TaskId, const QString& Subject, double StartDate, double DueDate) override
    {
        // The id fills %1 first, then the three strings go in with a single arg call, so a percent
        // sign in a subject is not taken for a place marker. A moved task reads like "5 Report
        // 2026-03-05 09:30 2026-03-07 15:00".
        Told << QStringLiteral("%1 %2 %3 %4")
                    .arg(TaskId)
                    .arg(Subject, planner_overlay_scenario::dayTime(StartDate),
                         planner_overlay_scenario::dayTime(DueDate));
    }
    // Keeps only the last date asked for; 0 means that no move has arrived.
    void MoveSchedulerToDate(double Date) override { MovedTo = Date; }
    QStringList Told;
    double MovedTo = 0;
};

// The captions of the items the window now holds, own events and overlays alike, as the filter has
// left them.
QStringList captions(const TPlannerForm& Window)
{
    QStringList shown;
    for (int i = 0; i < Window.SPPlannerSource1.Count(); ++i)
        shown << Window.SPPlannerSource1.Item(i)->Caption;
    // Sorted so that the expected lists do not depend on the order in which the source was filled.
    shown.sort();
    return shown;
}

// Flattens the category menu into texts that can be compared in one go.
QStringList filterEntries(const TPlannerForm& Window)
{
    QStringList entries;
    // A separator becomes "-", so its place in the menu is checked along with the entries.
    for (QAction* action : Window.smCatFilter->actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return entries;
}

TEST_F(PlannerOverlays, TasksAndAppointmentsFollowTheRulesOfTheYearAndTheUser)
{
    // Run works on the fixture's data module and its result is compared whole, so a changed rule
    // has to be changed in the scenario's Expected, not here.
    EXPECT_EQ(planner_overlay_scenario::Run(*module_), planner_overlay_scenario::Expected());
}

// Follows one task through a move in the planner to three places: the calendar's task pad, the
// open tasks window and the task table.
TEST_F(PlannerOverlays, AMovedTaskReachesTheTaskPadAndTheTasksListWithItsTimes)
{
    const int tasksTop = module_->AddFolder(0, 300, QString(), 0, 0, 17, QStringLiteral("Tasks"));
    const int id = planner_overlay_scenario::addTask(*module_, QStringLiteral("Report"),
                                                     EncodeDateTime({2026, 3, 2}, {9, 30, 0, 0}),
                                                     EncodeDateTime({2026, 3, 4}, {15, 0, 0, 0}), QString());
    // Edit works on the current record, so the cursor has to be on the new task before its folder
    // is changed.
    module_->TaskEvents->Locate("id", TVariant::FromInteger(id));
    module_->TaskEvents->Edit();
    // The folder has to be known before the overlay is built: it becomes the first number in the
    // item's link, and the tasks window lists the task under it.
    module_->TaskEvents->SetAsInteger("FolderId", tasksTop);
    module_->TaskEvents->Post();
    FakeCalendar calendar;
    module_->SectionWindows[1] = &calendar;
    auto* tasks = new TTasksForm;
    // Closing must not delete the window, because the test deletes it itself at the end.
    tasks->setAttribute(Qt::WA_DeleteOnClose, false);
    module_->SectionWindows[3] = tasks;
    module_->SetUpSectionTree(3, tasks);
    tasks->show();
    QApplication::processEvents();
    // The list shows the tasks of the selected folder, so the folder is selected and the events
    // are processed before the row is looked for.
    module_->SelectNodeById(tasks->vstTasksTree, tasksTop);
    QApplication::processEvents();
    // Without this row the later check of the list would prove nothing about the move.
    ASSERT_NE(tasks->FindTaskNode(id), nullptr);

    open();
    makePlanner();
    window_->actOverlayTasks->trigger();
    // An overlay item carries the record id of its task as Tag, which is how itemOf finds it.
    TYearPlannerItem* item = itemOf(id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Link, QStringLiteral("task://%1/%2").arg(tasksTop).arg(id));
    // Three days are added to both ends and the times of day stay: 2 March 09:30 becomes 5 March
    // 09:30, and 4 March 15:00 becomes 7 March 15:00.
    ASSERT_TRUE(window_->PlannerGrid->MoveItem(item, 3));
    // Comparing the whole list also proves that the calendar was told once and not again for each
    // end.
    EXPECT_EQ(calendar.Told, QStringList{QStringLiteral("%1 Report 2026-03-05 09:30 2026-03-07 15:00").arg(id)});
    // The row is looked up afresh, since the update may have replaced the node found before the
    // move.
    const TTaskRow* row = tasks->FindTaskNode(id);
    ASSERT_NE(row, nullptr);
    // The tolerance is in days: 1e-6 is less than a tenth of a second, enough to absorb rounding
    // in the stored floating-point time.
    EXPECT_NEAR(row->Data.StartDate, EncodeDateTime({2026, 3, 5}, {9, 30, 0, 0}), 1e-6);
    EXPECT_NEAR(row->Data.DueDate, EncodeDateTime({2026, 3, 7}, {15, 0, 0, 0}), 1e-6);

    // Stretching the due end two days moves only the due date.
    ASSERT_TRUE(window_->PlannerGrid->StretchItem(itemOf(id), false, 2));
    // Put the cursor back on the task, so that the fields read next come from its record. The
    // start must still be 5 March, while the due date goes from 7 to 9 March.
    module_->TaskEvents->Locate("id", TVariant::FromInteger(id));
    EXPECT_NEAR(module_->TaskEvents->GetAsDateTime("StartDate"), EncodeDateTime({2026, 3, 5}, {9, 30, 0, 0}), 1e-6);
    EXPECT_NEAR(module_->TaskEvents->GetAsDateTime("DueDate"), EncodeDateTime({2026, 3, 9}, {15, 0, 0, 0}), 1e-6);
    // The data module outlives both windows, so its slots are emptied before the tasks window is
    // deleted and the local calendar goes out of scope.
    module_->SectionWindows[1] = nullptr;
    module_->SectionWindows[3] = nullptr;
    delete tasks;
}

// Runs the colour command twice, once cancelled and once accepted, by replacing the data module's
// colour dialog with a function that returns false or true.
TEST_F(PlannerOverlays, ACustomColourIsKeptOnlyAfterOK)
{
    planner_overlay_scenario::addTask(*module_, QStringLiteral("Colourful"), EncodeDate(2026, 3, 2),
                                      EncodeDate(2026, 3, 3), QString(), 255);
    open();
    makePlanner();
    window_->actOverlayTasks->trigger();
    TYearPlannerItem* item = nullptr;
    for (int i = 0; i < window_->SPPlannerSource1.Count(); ++i)
        if (window_->SPPlannerSource1.Item(i)->Caption == QLatin1String("Colourful"))
            item = window_->SPPlannerSource1.Item(i);
    ASSERT_NE(item, nullptr);
    // An overlay item's Type holds a colour value. With original colours on, it is the task's own
    // 255.
    EXPECT_EQ(item->Type, 255);

    // Starts at -1, so a dialog that never ran cannot be mistaken for one that was offered a
    // colour.
    int offered = -1;
    module_->RunColorDialog = [&offered](int32_t& Colour) {
        offered = Colour;
        return false;
    };
    window_->actOverlayTaskColor->trigger();
    // The dialog opens with the current custom colour, which is still the default of
    // OverlayTaskColor in the window settings.
    EXPECT_EQ(offered, 16777215);
    // Triggering a checkable action may already have changed its mark, so the two marks are
    // checked after the cancel as well: original colours must be in force again.
    EXPECT_TRUE(window_->actOverlayTaskOrigColor->isChecked());
    EXPECT_FALSE(window_->actOverlayTaskColor->isChecked());
    // The same object is still found at index 0, which a refill with new items would not give.
    EXPECT_EQ(window_->SPPlannerSource1.IndexOf(item), 0) << "a cancelled choice rebuilds nothing";

    // An accepted dialog hands its choice back through the reference, and only the true result
    // makes the window keep it.
    module_->RunColorDialog = [](int32_t& Colour) {
        Colour = 12345;
        return true;
    };
    window_->actOverlayTaskColor->trigger();
    EXPECT_EQ(window_->OverlayTaskColor, 12345);
    EXPECT_FALSE(window_->actOverlayTaskOrigColor->isChecked());
    EXPECT_TRUE(window_->actOverlayTaskColor->isChecked());
    // From here the items are fetched by index, because the accepted colour rebuilds them and the
    // earlier pointer must not be used any more.
    ASSERT_EQ(window_->SPPlannerSource1.Count(), 1);
    EXPECT_EQ(window_->SPPlannerSource1.Item(0)->Type, 12345);
    // Going back to original colours changes what is drawn but does not forget the custom colour:
    // the reopened window below still has 12345.
    window_->actOverlayTaskOrigColor->trigger();
    EXPECT_EQ(window_->SPPlannerSource1.Item(0)->Type, 255);
    module_->RunColorDialog = nullptr;

    // The switches and the custom colour are window settings; the all-day
    // switch is not.
    window_->actOverlayAppAllDayOnly->trigger();
    // Closing writes the settings. The object itself lives on until open() deletes it and makes a
    // new window, which reads them back.
    window_->close();
    open();
    EXPECT_TRUE(window_->actOverlayTasks->isChecked());
    EXPECT_TRUE(window_->actOverlayTaskOrigColor->isChecked());
    EXPECT_EQ(window_->OverlayTaskColor, 12345);
    EXPECT_FALSE(window_->actOverlayAppAllDayOnly->isChecked());
}

// Selects an own event first and a task second, so that the change of the current event and of the
// actions is seen and not just their initial state.
TEST_F(PlannerOverlays, SelectingATaskItemLeavesNoCurrentEventAndOffersGoToItem)
{
    const int taskId = planner_overlay_scenario::addTask(*module_, QStringLiteral("Call"), EncodeDate(2026, 3, 9),
                                                         EncodeDate(2026, 3, 9), QString());
    open();
    const int planner = makePlanner();
    // This goes straight into the table while the planner is already shown; the overlay command
    // that follows refills the source, and only then can itemOf find the event.
    const int eventId = addEvent(planner, QStringLiteral("Fair"), EncodeDate(2026, 3, 2), EncodeDate(2026, 3, 4));
    window_->actOverlayTasks->trigger();
    window_->PlannerGrid->SelectItem(itemOf(eventId));
    EXPECT_EQ(module_->DatabaseState.CurrentPlannerEventDBId, eventId);
    EXPECT_TRUE(window_->actEditEvent->isEnabled());
    EXPECT_FALSE(window_->actGoToItem->isEnabled());

    // Looked up by caption, since event ids and task ids come from different tables and the same
    // number as Tag could belong to either.
    TYearPlannerItem* task = planner_overlay_scenario::itemCaptioned(*window_, QStringLiteral("Call"));
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->Tag, taskId);
    window_->PlannerGrid->SelectItem(task);
    // An overlay item is no planner event, so -1 stands for "none" and editing and deleting are
    // off with it.
    EXPECT_EQ(module_->DatabaseState.CurrentPlannerEventDBId, -1);
    EXPECT_FALSE(window_->actEditEvent->isEnabled());
    EXPECT_FALSE(window_->actDeleteEvent->isEnabled());
    EXPECT_TRUE(window_->actGoToItem->isEnabled());

    // The permission numbers agree with the slots these tests use in SectionWindows: 3 for tasks,
    // 1 for the calendar.
    users::RefusePermission(module_->CurrentUser.Permissions, 3);
    users::RefusePermission(module_->CurrentUser.Permissions, 1);
    // The permissions were changed directly in the user's data, so the actions are worked out
    // again here. The task item is still selected, yet going to it is now refused.
    window_->UpdatePlannerActions();
    EXPECT_FALSE(window_->actGoToItem->isEnabled());
    EXPECT_FALSE(window_->actOverlayTasks->isEnabled());
    EXPECT_FALSE(window_->actGoToCalendarDate->isEnabled());
}

TEST_F(PlannerOverlays, GoToDateInCalendarMovesTheCalendarToTheSpansFirstDay)
{
    FakeCalendar calendar;
    module_->SectionWindows[1] = &calendar;
    open();
    makePlanner();
    // The span runs from 11 to 14 May; only its first day may reach the calendar.
    window_->PlannerGrid->SelectSpan(EncodeDate(2026, 5, 11), EncodeDate(2026, 5, 14));
    window_->actGoToCalendarDate->trigger();
    // Both values are whole days, so an exact comparison is enough.
    EXPECT_EQ(calendar.MovedTo, EncodeDate(2026, 5, 11));
    // The calendar is a local object, so its slot is emptied before it goes out of scope.
    module_->SectionWindows[1] = nullptr;
}

TEST_F(PlannerOverlays, TheCategoryFilterHidesOtherCategoriesAndFollowsToTheNextPlanner)
{
    open();
    // The four events cover the cases of the filter: two spellings that differ only in case,
    // another category, and one left at the helper's default "None".
    const int first = makePlanner();
    addEvent(first, QStringLiteral("Flight"), EncodeDate(2026, 3, 2), EncodeDate(2026, 3, 4), 7, QStringLiteral("Travel"));
    addEvent(first, QStringLiteral("Launch"), EncodeDate(2026, 4, 2), EncodeDate(2026, 4, 4), 0, QStringLiteral("Sales"));
    addEvent(first, QStringLiteral("Loose"), EncodeDate(2026, 5, 2), EncodeDate(2026, 5, 4));
    addEvent(first, QStringLiteral("Train"), EncodeDate(2026, 6, 2), EncodeDate(2026, 6, 4), 7, QStringLiteral("travel"));
    // The events were added behind the shown planner, so its node is activated again to load them.
    module_->ActivateNavigatorNode(window_->vstPlannersTree, window_->vstPlannersTree->FocusedNode());
    EXPECT_EQ(captions(*window_), (QStringList{"Flight", "Launch", "Loose", "Train"}));
    // "Travel" and "travel" are expected to share one entry, in the spelling met first, although
    // the filter itself tells them apart.
    const QStringList menu{"All Items", "-", "Travel", "Sales", "None", "-", "Planner Event Categories", "-", "Cancel"};
    const QStringList entries = filterEntries(*window_);
    // The categories editor is the data module's command; without it the
    // menu has the rest.
    EXPECT_EQ(entries.mid(0, 5), menu.mid(0, 5));
    EXPECT_EQ(entries.last(), QStringLiteral("Cancel"));

    window_->ChooseCategoryFilter(QStringLiteral("Travel"));
    EXPECT_EQ(captions(*window_), QStringList{"Flight"}) << "the filter compares exactly";
    EXPECT_EQ(window_->smCatFilter->title(), QStringLiteral("Travel"));
    EXPECT_EQ(filterEntries(*window_).mid(0, 5), menu.mid(0, 5)) << "every category stays listed";
    // "None" is a filter like the others and leaves the events without a category; "All Items" is
    // the entry that switches the filter off.
    window_->ChooseCategoryFilter(QStringLiteral("None"));
    EXPECT_EQ(captions(*window_), QStringList{"Loose"});

    // Another planner is filtered the same way.
    window_->ChooseCategoryFilter(QStringLiteral("Travel"));
    // The new planner is made under the selected node, so the selection goes back to the top
    // folder first.
    select(module_->GetFolderIdByType(500));
    TNavNode* second = window_->AddNavigatorNode(TPlannerAdd::Planner, QStringLiteral("Other"));
    ASSERT_NE(second, nullptr);
    addEvent(second->Data()->Id, QStringLiteral("Fair"), EncodeDate(2026, 3, 2), EncodeDate(2026, 3, 4));
    addEvent(second->Data()->Id, QStringLiteral("Cruise"), EncodeDate(2026, 7, 2), EncodeDate(2026, 7, 4), 7,
             QStringLiteral("Travel"));
    select(second->Data()->Id);
    // Loads the second planner with its two events. The filter chosen before is still "Travel", so
    // "Fair" has to stay hidden.
    module_->ActivateNavigatorNode(window_->vstPlannersTree, window_->vstPlannersTree->FocusedNode());
    EXPECT_EQ(window_->vstPlannersTree->FocusedNode()->Data()->Id, second->Data()->Id);
    EXPECT_EQ(captions(*window_), QStringList{"Cruise"});
    EXPECT_EQ(window_->smCatFilter->title(), QStringLiteral("Travel"));
    // Switching the filter off brings back "Fair", which shows that it was hidden and not missing.
    window_->ChooseCategoryFilter(QStringLiteral("All Items"));
    EXPECT_EQ(captions(*window_), (QStringList{"Cruise", "Fair"}));
}

// These rules are plain functions, so the test needs neither the fixture nor a database.
TEST(PlannerOverlayRules, LinksAndColours)
{
    // The added 0.25 is six in the morning; the link keeps only the day, written day-month-year,
    // followed by the folder and the appointment's id.
    EXPECT_EQ(AppointmentOverlayLink(EncodeDate(2026, 3, 4) + 0.25, 17, QStringLiteral("u1")),
              QStringLiteral("calendar://04-03-2026@17^u1"));
    EXPECT_EQ(TaskOverlayLink(12, 345), QStringLiteral("task://12/345"));
    // With original colours on, a colour of 0 becomes 16777215 and other values pass through
    // unchanged. With them off, the custom 65535 replaces even a task's own 255.
    const struct {
        int Colour;
        bool Original;
        int Expected;
    } cases[] = {{0, true, 16777215}, {255, true, 255}, {536870911, true, 536870911}, {255, false, 65535}};
    for (const auto& c : cases)
        EXPECT_EQ(PlannerOverlayType(c.Colour, {c.Original, 65535}), c.Expected) << c.Colour;
}

}  // namespace

namespace {

// A year of the planner's own events with the user's tasks and
// appointments laid over it, each bar in its own colour.
TEST_F(PlannerOverlays, TheOverlaysPicture)
{
    using namespace planner_overlay_scenario;
    // Appointments live in a storage of their own, which has to be installed in the data module
    // before any can be added.
    TSchedulerStorage& storage = InstallCalendarData(*module_).Storage();
    addTask(*module_, QStringLiteral("Quarterly report"), EncodeDate(2026, 3, 23), EncodeDate(2026, 3, 27), QString(),
            RGBColor(255, 160, 160));
    addTask(*module_, QStringLiteral("Tax return"), EncodeDate(2026, 5, 11), EncodeDate(2026, 5, 15), QString(),
            RGBColor(255, 120, 200));
    addTask(*module_, QStringLiteral("Inventory"), EncodeDate(2026, 9, 14), EncodeDate(2026, 9, 18), QString(),
            RGBColor(120, 220, 255));
    addAppointment(storage, QStringLiteral("Conference"), EncodeDate(2026, 4, 20), EncodeDate(2026, 4, 24), true,
                   QString(), RGBColor(120, 255, 120));
    addAppointment(storage, QStringLiteral("Dentist"), EncodeDateTime({2026, 6, 16}, {10, 0, 0, 0}),
                   EncodeDateTime({2026, 6, 16}, {11, 0, 0, 0}), false, QString(), RGBColor(255, 230, 0));
    addAppointment(storage, QStringLiteral("Board meeting"), EncodeDate(2026, 10, 5), EncodeDate(2026, 10, 7), true,
                   QString(), RGBColor(200, 160, 255));
    // Tasks and appointments are in place before the window opens; the planner's own events follow
    // once there is a planner to hold them.
    open();
    window_->resize(1280, 800);
    const int planner = makePlanner();
    addEvent(planner, QStringLiteral("Trade Show"), EncodeDate(2026, 2, 2), EncodeDate(2026, 2, 7), 5);
    addEvent(planner, QStringLiteral("Campaign"), EncodeDate(2026, 1, 12), EncodeDate(2026, 1, 24), 0);
    addEvent(planner, QStringLiteral("Summer vacation"), EncodeDate(2026, 7, 6), EncodeDate(2026, 7, 25), 9);
    addEvent(planner, QStringLiteral("Sales trip"), EncodeDate(2026, 11, 9), EncodeDate(2026, 11, 14), 7);
    // Both overlay commands come after the last addEvent, so the refill they cause picks up the
    // own events too.
    window_->actOverlayTasks->trigger();
    window_->actOverlayAppointments->trigger();
    QApplication::processEvents();
    // Three tasks, three appointments and four own events.
    ASSERT_EQ(window_->SPPlannerSource1.Count(), 10);
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    ASSERT_TRUE(window_->grab().toImage().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/planner-overlays.png")));
    // The grid is grabbed by itself, because the bars' rectangles are in its coordinates and not
    // in the window's.
    const QImage grid = window_->PlannerGrid->grab().toImage();
    for (int i = 0; i < window_->SPPlannerSource1.Count(); ++i) {
        const TYearPlannerItem* item = window_->SPPlannerSource1.Item(i);
        QColor back, font;
        window_->PlannerGrid->ItemColors(*item, back, font);
        // An item can be drawn as several bars. Only its first one is sampled, and an item with no
        // bar at all fails the check after the loop.
        bool found = false;
        for (const TYearPlannerBar& bar : window_->PlannerGrid->Layout().Bars())
            if (bar.Item == i && !found) {
                found = true;
                // The point lies inside the bar near its right end, four pixels in from the edge
                // and two below the top.
                EXPECT_EQ(grid.pixelColor(bar.Rect.right() - 4, bar.Rect.top() + 2), back) << item->Caption.toStdString();
            }
        EXPECT_TRUE(found) << item->Caption.toStdString();
    }
}

}  // namespace
