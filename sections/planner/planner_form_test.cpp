// The planner window on a local file: the root made once, a folder and a
// planner with its look from the defaults, events added by dragging across
// days, moved and stretched, the stored edge cases shown as the rules say,
// the period views and their commands, the legend's type, deleting events,
// folders and planners (a planner's events go with it), the rights, and
// section "Planner" read back by Python and restored by a second window.
#include "sections/planner/planner_test_support.h"

#include "app/users/permissions.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/splitter.h"
#include "foundation/folders/folders.h"
#include "sections/planner/planner_legend.h"

#include <QAction>
#include <QProcess>

namespace {

using PlannerWindow = PlannerWindowTest;

TEST_F(PlannerWindow, TheRootIsMadeOnceAndAPlannerTakesTheDefaults)
{
    open();
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM Folders WHERE FolderType = 500"), 1);
    // The second opening must find the root made by the first one and add no other.
    open();
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM Folders WHERE FolderType = 500"), 1);
    TNavNode* root = window_->vstPlannersTree->Model()->FirstRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Data()->Name, QStringLiteral("Year Planners"));
    EXPECT_EQ(window_->windowTitle(), QStringLiteral("Velm Zentavo  - Planner"));

    const int planner = makePlanner();
    ASSERT_GT(planner, 0);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM Folders WHERE FolderType = 501 AND Name = 'Projects'"), 1);
    TVelmDBTable& properties = *module_->PlannerProperties;
    // The field readings below come from the table's current row, so the planner's row has to be
    // located first.
    ASSERT_TRUE(properties.Locate("PlannerId", TVariant::FromInteger(planner)));
    EXPECT_EQ(properties.GetAsInteger("PlannerYear"), 2026);
    // View 6 is the full year, which is why the grid must show 12 months further down.
    EXPECT_EQ(properties.GetAsInteger("PlannerView"), 6);
    EXPECT_EQ(properties.GetAsWideString("et01Name"), QStringLiteral("Marketing"));
    EXPECT_EQ(properties.GetAsWideString("et06Name"), QStringLiteral("Trade Show"));
    EXPECT_EQ(properties.GetAsInteger("et06BackColor"), 16768959);
    EXPECT_EQ(properties.GetAsWideString("et15Name"), QStringLiteral("Unused 5"));
    // The window shows it.
    EXPECT_TRUE(window_->PlannerShown());
    EXPECT_EQ(module_->DatabaseState.CurrentPlannerID, planner);
    EXPECT_EQ(window_->PlannerGrid->Year(), 2026);
    EXPECT_EQ(window_->PlannerGrid->MonthCount(), 12);
    // The columns count the types from 1 and the control's array from 0, so et06Name is found at
    // EventTypes[5].
    EXPECT_EQ(window_->PlannerGrid->EventTypes[5].Name, QStringLiteral("Trade Show"));
    EXPECT_EQ(module_->DatabaseState.LastPlannerFolderId, planner);
}

TEST_F(PlannerWindow, ADragAcrossDaysAddsAnEventThatMovesAndStretches)
{
    open();
    const int planner = makePlanner();
    int shown = 0;
    TDateTime start = 0, end = 0;
    // The presenter takes the place of the user at the dialog: it notes the days offered, fills in
    // the fields and presses the button. It writes to this test's local variables by reference, so
    // they have to be declared before it and outlive the drags.
    TPlannerEventForm::SetPresenter([&](TPlannerEventForm& Form) {
        ++shown;
        start = Form.StartDay();
        end = Form.EndDay();
        Form.SetDescription(QStringLiteral("Trade Show"));
        Form.SetEventType(5);
        Form.TeButton1Click();
    });
    // One day cell opens nothing.
    dragOver(EncodeDate(2026, 3, 2), EncodeDate(2026, 3, 2));
    // The counter tells a dialog that never opened from one that opened and was dismissed.
    EXPECT_EQ(shown, 0);
    dragOver(EncodeDate(2026, 3, 2), EncodeDate(2026, 3, 6));
    ASSERT_EQ(shown, 1);
    EXPECT_EQ(start, EncodeDate(2026, 3, 2));
    // Ends are exclusive: a drag from 2 to 6 March covers five days, and the end is the 7th.
    EXPECT_EQ(end, EncodeDate(2026, 3, 7));
    // A newly added event becomes the current one, which is how the test learns its id.
    const int id = module_->DatabaseState.CurrentPlannerEventDBId;
    ASSERT_GT(id, 0);
    TVelmDBTable& row = event(id);
    EXPECT_EQ(row.GetAsInteger("PlannerId"), planner);
    EXPECT_EQ(row.GetAsWideString("Description"), QStringLiteral("Trade Show"));
    EXPECT_EQ(row.GetAsDateTime("StartDate"), EncodeDate(2026, 3, 2));
    EXPECT_EQ(row.GetAsDateTime("EndDate"), EncodeDate(2026, 3, 7));
    EXPECT_EQ(row.GetAsWideString("EventCategory"), QStringLiteral("None"));
    EXPECT_EQ(row.GetAsInteger("EventTypeIndex"), 5);
    EXPECT_EQ(row.GetAsInteger("ImageIndex"), -1);
    EXPECT_FALSE(row.GetAsBoolean("Confidential"));

    TYearPlannerItem* item = itemOf(id);
    ASSERT_NE(item, nullptr);
    // Moving shifts both ends by the same seven days: 2 to 9 March and 7 to 14 March, so the
    // length of five days is kept.
    ASSERT_TRUE(window_->PlannerGrid->MoveItem(item, 7));
    EXPECT_EQ(event(id).GetAsDateTime("StartDate"), EncodeDate(2026, 3, 9));
    EXPECT_EQ(event(id).GetAsDateTime("EndDate"), EncodeDate(2026, 3, 14));
    // With false it is the end that moves: 14 March becomes the 16th and the start stays on the
    // 9th.
    ASSERT_TRUE(window_->PlannerGrid->StretchItem(item, false, 2));
    EXPECT_EQ(event(id).GetAsDateTime("StartDate"), EncodeDate(2026, 3, 9));
    EXPECT_EQ(event(id).GetAsDateTime("EndDate"), EncodeDate(2026, 3, 16));

    // Opened again, the event is where it was left.
    select(module_->GetFolderIdByType(500));
    // Going to the root and back makes the window load the planner again, so the checks below see
    // what was stored and not the item left on the control. The item is looked up anew for the
    // same reason.
    select(planner);
    item = itemOf(id);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->Start, EncodeDate(2026, 3, 9));
    EXPECT_EQ(item->End, EncodeDate(2026, 3, 16));
    EXPECT_EQ(item->Type, 5);
}

TEST_F(PlannerWindow, StoredEdgeCasesShowAsTheRulesSay)
{
    open();
    const int planner = makePlanner();
    const TDateTime day = EncodeDate(2026, 4, 14);
    // Start and end are the same day, which with an exclusive end would be an event of no length.
    const int oneDay = addEvent(planner, QStringLiteral("Same day"), day, day, 2);
    // The control's types run from 0, and et15 is number 14, so a stored 15 lies just past it; the
    // -1 in the next row lies below the range.
    const int fifteen = addEvent(planner, QStringLiteral("Type 15"), day + 7, day + 9, 15);
    const int negative = addEvent(planner, QStringLiteral("Type -1"), day + 20, day + 21, -1);
    // Type 3 (et04) stored with equal colours, as a row with empty columns has.
    TVelmDBTable& properties = *module_->PlannerProperties;
    // Edit works on the current row, so the planner's row is located before the colours are
    // changed.
    ASSERT_TRUE(properties.Locate("PlannerId", TVariant::FromInteger(planner)));
    properties.Edit();
    properties.SetAsInteger("et04BackColor", 0);
    properties.SetAsInteger("et04FontColor", 0);
    properties.Post();
    select(module_->GetFolderIdByType(500));
    // The rows were written behind the window's back; choosing the planner again makes it read
    // them.
    select(planner);

    struct TCase {
        int Id;
        TDateTime Start, End;
        int Type;
    };
    // The same-day event is widened to one day, 14 to 15 April, while the other two keep their
    // dates. Types 15 and -1 are both shown as type 0, and the valid type 2 is kept.
    const TCase cases[] = {{oneDay, day, day + 1, 2}, {fifteen, day + 7, day + 9, 0}, {negative, day + 20, day + 21, 0}};
    for (const TCase& c : cases) {
        const TYearPlannerItem* item = itemOf(c.Id);
        ASSERT_NE(item, nullptr) << c.Id;
        EXPECT_EQ(item->Start, c.Start) << c.Id;
        EXPECT_EQ(item->End, c.End) << c.Id;
        EXPECT_EQ(item->Type, c.Type) << c.Id;
        EXPECT_EQ(item->Link, QStringLiteral("zentv"));
    }
    // Equal colours would make the caption unreadable, so the background gives way to the window
    // colour and the font colour stays as stored.
    EXPECT_EQ(window_->PlannerGrid->EventTypes[3].BackColor, clWindow);
    EXPECT_EQ(window_->PlannerGrid->EventTypes[3].FontColor, 0u);

    // An item typed on the control becomes a row with the legend's type.
    window_->SetLegendType(7);
    // The span's end is already exclusive here, unlike the last day of a drag: 4 June goes in and
    // 4 June is stored.
    window_->PlannerGrid->SelectSpan(EncodeDate(2026, 6, 1), EncodeDate(2026, 6, 4));
    TYearPlannerItem* typed = window_->PlannerGrid->TypeNewItem(QStringLiteral("Typed \u00fcber"));
    ASSERT_NE(typed, nullptr);
    // The item's Tag carries the id of its row, so a value above 0 shows that the row was written.
    ASSERT_GT(typed->Tag, 0);
    EXPECT_EQ(typed->Type, 7);
    EXPECT_EQ(module_->DatabaseState.CurrentPlannerEventDBId, typed->Tag);
    TVelmDBTable& row = event(typed->Tag);
    EXPECT_EQ(row.GetAsWideString("Description"), QStringLiteral("Typed \u00fcber"));
    EXPECT_EQ(row.GetAsInteger("EventTypeIndex"), 7);
    EXPECT_EQ(row.GetAsDateTime("EndDate"), EncodeDate(2026, 6, 4));
    EXPECT_EQ(row.GetAsInteger("ImageIndex"), -1);

    // Deleting an event removes its row only.
    module_->Options.ConfirmDeleteItem = false;
    // DeleteEvent works on the selected item. With the confirmation switched off above it, no
    // question comes up in between.
    window_->PlannerGrid->SelectItem(itemOf(fifteen));
    window_->DeleteEvent();
    EXPECT_EQ(itemOf(fifteen), nullptr);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM PlannerRecs WHERE id = " + std::to_string(fifteen)), 0);
    // Three events were added and one typed; with one of the four deleted, three are left.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM PlannerRecs WHERE PlannerId = " + std::to_string(planner)), 3);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM PlannerProperties WHERE PlannerId = " + std::to_string(planner)), 1);

    // Without its properties row a planner opens empty, and its look is not saved.
    ASSERT_TRUE(properties.LocateAndDelete("PlannerId", TVariant::FromInteger(planner)));
    select(module_->GetFolderIdByType(500));
    select(planner);
    // The events' rows are still in PlannerRecs, yet none is loaded when the properties row is
    // gone.
    EXPECT_EQ(window_->SPPlannerSource1.Count(), 0);
    // Choosing a view normally stores it in the properties row. With no such row the choice must
    // not create one.
    window_->ChooseLayout(0);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM PlannerProperties WHERE PlannerId = " + std::to_string(planner)), 0);
}

TEST_F(PlannerWindow, ThePeriodCommandsStepTheirViewsAndStoreThem)
{
    open();
    const int planner = makePlanner();
    struct TCase {
        int View;
        bool Previous, Next;
        int AfterPrevious, AfterNext;
    };
    // The views form groups: quarters 0 to 3, halves 4 and 5, the full year 6 and months 7 to 18.
    // Stepping stays within a group, so January does not step back from 7 to the full year at 6,
    // and the full year steps nowhere.
    const TCase cases[] = {
        {3, true, false, 2, 3},   // 4th Qtr
        {0, false, true, 0, 1},   // 1st Qtr
        {7, false, true, 7, 8},   // January
        {18, true, false, 17, 18},
        {4, false, true, 4, 5},   // 1st Half
        {5, true, false, 4, 5},   // 2nd Half
        {6, false, false, 6, 6},  // Full Year
    };
    for (const TCase& c : cases) {
        window_->LayoutActions[size_t(c.View)]->trigger();
        ASSERT_EQ(window_->PlannerGrid->View(), c.View);
        // The action's Tag counts from 1 while the views count from 0.
        EXPECT_EQ(window_->LayoutActions[size_t(c.View)]->property("Tag").toInt(), c.View + 1);
        // The enabled states are worked out by this call, so it has to come after the view was
        // changed and before they are read.
        window_->UpdatePlannerActions();
        EXPECT_EQ(window_->actPreviousPeriodView->isEnabled(), c.Previous) << c.View;
        EXPECT_EQ(window_->actNextPeriodView->isEnabled(), c.Next) << c.View;
        // Called directly and not through its action, so the command must stop at the edge of its
        // group by itself even where the action is disabled.
        window_->PreviousPeriod();
        EXPECT_EQ(window_->PlannerGrid->View(), c.AfterPrevious) << c.View;
        // The step back may have left the view, so it is chosen again first. From the 4th quarter,
        // view 3 went to 2; without this line NextPeriod would start from 2 and end at 3 for the
        // wrong reason.
        window_->LayoutActions[size_t(c.View)]->trigger();
        window_->NextPeriod();
        EXPECT_EQ(window_->PlannerGrid->View(), c.AfterNext) << c.View;
    }
    // The 3rd quarter shows July to September, and the view is stored.
    window_->LayoutActions[3]->trigger();
    window_->PreviousPeriod();
    // View 2 is the third quarter: two quarters of three months come before it, so it starts with
    // month 7.
    EXPECT_EQ(window_->PlannerGrid->FirstMonth(), 7);
    EXPECT_EQ(window_->PlannerGrid->MonthCount(), 3);
    ASSERT_TRUE(module_->PlannerProperties->Locate("PlannerId", TVariant::FromInteger(planner)));
    EXPECT_EQ(module_->PlannerProperties->GetAsInteger("PlannerView"), 2);
    // The year strip steps the year, which is stored too.
    QTest::mouseClick(window_->PlannerGrid, Qt::LeftButton, {}, QPoint(35, 5));
    // The row is located again before each reading, so the check does not rely on where the click
    // left the table's cursor.
    ASSERT_TRUE(module_->PlannerProperties->Locate("PlannerId", TVariant::FromInteger(planner)));
    EXPECT_EQ(module_->PlannerProperties->GetAsInteger("PlannerYear"), 2027);
    // Two clicks at the left end of the strip go back two years, from 2027 past 2026 to 2025.
    QTest::mouseClick(window_->PlannerGrid, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(window_->PlannerGrid, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_TRUE(module_->PlannerProperties->Locate("PlannerId", TVariant::FromInteger(planner)));
    EXPECT_EQ(module_->PlannerProperties->GetAsInteger("PlannerYear"), 2025);
}

TEST_F(PlannerWindow, ALegendCellMakesItsTypeTheNextEventsAndEditKeepsTheCategory)
{
    open();
    makePlanner();
    TPlannerLegend* legend = window_->pb;
    // The cell is worked out from the legend's present size, so the click hits type 4 whatever
    // width and height the window gave it.
    const QRect cell = PlannerLegendCell(legend->width(), legend->height(), 4);
    QTest::mouseClick(legend, Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(window_->LegendType(), 4);
    // No type has the number -1, so the later check for 4 also proves that the dialog was shown.
    int presetType = -1;
    TPlannerEventForm::SetPresenter([&](TPlannerEventForm& Form) {
        presetType = Form.EventType();
        Form.SetDescription(QStringLiteral("Work week"));
        // In a menu caption a doubled ampersand stands for a single visible one. The caption is
        // stored with both, so it can be set on the menu item again as it is.
        Form.SetCategoryCaption(QStringLiteral("R&&D"));
        Form.TeButton1Click();
    });
    dragOver(EncodeDate(2026, 5, 4), EncodeDate(2026, 5, 8));
    EXPECT_EQ(presetType, 4);
    const int id = module_->DatabaseState.CurrentPlannerEventDBId;
    EXPECT_EQ(event(id).GetAsInteger("EventTypeIndex"), 4);
    EXPECT_EQ(event(id).GetAsWideString("EventCategory"), QStringLiteral("R&&D"));

    // Editing: the dialog shows the stored values; OK writes them back.
    window_->PlannerGrid->SelectItem(itemOf(id));
    // Filled inside the presenter before the button is pressed, so it holds what the dialog showed
    // on opening.
    QString category;
    // Replaces the presenter that added the event. The category is only read here and never set,
    // so the stored one has to come through the edit unchanged.
    TPlannerEventForm::SetPresenter([&](TPlannerEventForm& Form) {
        category = Form.smiCategory->text();
        EXPECT_EQ(Form.Description(), QStringLiteral("Work week"));
        Form.SetDescription(QStringLiteral("Work weeks"));
        Form.SetDays(EncodeDate(2026, 5, 4), EncodeDate(2026, 5, 16));
        Form.TeButton1Click();
    });
    // Calls the handler itself, without a mouse event; it edits the item selected above.
    window_->PlannerGridDblClick();
    EXPECT_EQ(category, QStringLiteral("R&&D"));
    EXPECT_EQ(event(id).GetAsWideString("Description"), QStringLiteral("Work weeks"));
    // The end set in the dialog is stored as given, and the item on the control must follow the
    // row without the planner being opened again.
    EXPECT_EQ(event(id).GetAsDateTime("EndDate"), EncodeDate(2026, 5, 16));
    EXPECT_EQ(itemOf(id)->End, EncodeDate(2026, 5, 16));
    EXPECT_EQ(itemOf(id)->Caption, QStringLiteral("Work weeks"));
}

TEST_F(PlannerWindow, DeletingAsksUnlessSwitchedOffAndAPlannerTakesItsEvents)
{
    open();
    const int planner = makePlanner();
    const int first = addEvent(planner, QStringLiteral("One"), EncodeDate(2026, 1, 5), EncodeDate(2026, 1, 6));
    addEvent(planner, QStringLiteral("Two"), EncodeDate(2026, 1, 7), EncodeDate(2026, 1, 8));
    addEvent(planner, QStringLiteral("Three"), EncodeDate(2026, 1, 9), EncodeDate(2026, 1, 10));
    select(module_->GetFolderIdByType(500));
    // The events were added to the table directly, so the planner is opened again to load them
    // before their items can be selected.
    select(planner);
    ASSERT_EQ(window_->SPPlannerSource1.Count(), 3);
    {
        // Asked, and "&Cancel" keeps the event.
        TMessageLog log(mrNoSlot);
        // The log above answers the question with Cancel and collects the texts shown. Each case
        // has its own block, so its log starts empty and the count of one message refers to that
        // case alone.
        window_->PlannerGrid->SelectItem(itemOf(first));
        window_->DeleteEvent();
        ASSERT_EQ(log.Texts.size(), 1);
        EXPECT_TRUE(log.Texts[0].startsWith(QStringLiteral("Are you sure you want to delete this event?")));
        EXPECT_NE(itemOf(first), nullptr);
    }
    {
        // The folder holding the planner is refused with the "Folder" message.
        TMessageLog log;
        const int folder = module_->GetFolderIdByType(501);
        // DeleteFocusedNode takes whichever node has the focus, so the folder is chosen first.
        select(folder);
        EXPECT_FALSE(window_->DeleteFocusedNode());
        ASSERT_EQ(log.Texts.size(), 1);
        EXPECT_EQ(log.Texts[0], QStringLiteral("Any Folder that contains sub-items cannot be deleted. You must first "
                                               "delete the sub-items before attempting to delete this Folder."));
    }
    {
        // Made without an answer of its own, the log lets the deletion go ahead here.
        TMessageLog log;
        select(planner);
        ASSERT_TRUE(window_->DeleteFocusedNode());
        ASSERT_EQ(log.Texts.size(), 1);
        EXPECT_TRUE(log.Texts[0].contains(QStringLiteral("delete this Planner? Once deleted")));
    }
    const std::string id = std::to_string(planner);
    // The planner spreads over three tables, its node, its look and its events, and none of them
    // may keep a row.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM Folders WHERE id = " + id), 0);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM PlannerProperties WHERE PlannerId = " + id), 0);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM PlannerRecs WHERE PlannerId = " + id), 0);
    EXPECT_EQ(window_->SPPlannerSource1.Count(), 0);
}

TEST_F(PlannerWindow, AFailedPlannerDeleteRemovesNothing)
{
    open();
    const int planner = makePlanner();
    addEvent(planner, QStringLiteral("Kept"), EncodeDate(2026, 1, 5), EncodeDate(2026, 1, 6));
    module_->Options.ConfirmDeleteItem = false;
    int statements = 0;
    // The hook lets a write through by returning true. Only ExecSQL is counted: the first two
    // statements pass, the third makes the counter 3 and is refused, as are those after it. The
    // failure thus comes halfway through the deletion, when earlier statements have to be undone.
    module_->Zentv->WriteFailureHook = [&statements](const std::string& Operation) {
        return Operation != "ExecSQL" || ++statements < 3;
    };
    TMessageLog log;
    select(planner);
    EXPECT_FALSE(window_->DeleteFocusedNode());
    // Taken off before the checks, since it refers to a local counter and would go on refusing
    // statements.
    module_->Zentv->WriteFailureHook = nullptr;
    ASSERT_EQ(log.Texts.size(), 1);
    EXPECT_TRUE(log.Texts[0].startsWith(QStringLiteral("The planner could not be deleted.")));
    const std::string id = std::to_string(planner);
    // One row in each table shows that the statements which had succeeded were rolled back as
    // well.
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM Folders WHERE id = " + id), 1);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM PlannerProperties WHERE PlannerId = " + id), 1);
    EXPECT_EQ(count("SELECT COUNT(*) AS n FROM PlannerRecs WHERE PlannerId = " + id), 1);
    // The navigator must agree with the database: the node is still there and keeps the focus.
    EXPECT_NE(window_->vstPlannersTree->FocusedNode(), nullptr);
    EXPECT_EQ(window_->vstPlannersTree->FocusedNode()->Data()->Id, planner);
}

TEST_F(PlannerWindow, RightsDecideWhatIsOfferedAndWhatTheControlAllows)
{
    // The permissions are refused before the window opens, so it is built and filled under the
    // reduced rights.
    users::RefusePermission(module_->CurrentUser.Permissions, 46);
    users::RefusePermission(module_->CurrentUser.Permissions, 47);
    open();
    select(module_->GetFolderIdByType(500));
    window_->UpdateNavigatorActions();
    EXPECT_FALSE(window_->actNavAddNewPlanner->isVisible());
    // Hiding the command is not enough: the method behind it must refuse as well when called
    // directly. Subfolders can still be added.
    EXPECT_EQ(window_->AddNavigatorNode(TPlannerAdd::Planner, QStringLiteral("No")), nullptr);
    EXPECT_TRUE(window_->actNavAddSubFolder->isEnabled());
    window_->UpdatePlannerActions();
    EXPECT_FALSE(window_->actAddEvent->isVisible());
    EXPECT_TRUE(window_->PlannerGrid->ReadOnly());
}

TEST_F(PlannerWindow, SectionPlannerIsWrittenInFullAndRestored)
{
    open();
    makePlanner();
    window_->SplitterPlannerDet->SetShrunken(false);
    // The size is set by hand and OnMoved called after it, as the end of a drag on the splitter
    // would do, so that 150 becomes the height to remember.
    window_->PanelPlannerDet->resize(window_->PanelPlannerDet->width(), 150);
    window_->SplitterPlannerDet->OnMoved();
    window_->ToggleLegend();
    window_->SaveSettings();
    // Python's configparser reads the file independently of the program's own settings code.
    // Setting optionxform to str keeps the case of the keys, which would otherwise be lowered, and
    // without interpolation a percent sign in a value is left alone.
    const auto readBack = [] {
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral("-c"),
                      QStringLiteral("import configparser,sys\n"
                                     "c=configparser.ConfigParser(interpolation=None)\n"
                                     "c.optionxform=str\n"
                                     "c.read(sys.argv[1],encoding='utf-8')\n"
                                     "p=c['Planner']\n"
                                     "print(','.join(p.keys()))\n"
                                     "print(p['PanelLegend.visible'],p['SplitterPlannerDet.shrunken'],"
                                     "p.get('PanelPlannerDet.height'))\n"),
                      MainSettingsFile()});
        // An ASSERT returns from its function without a value, so it cannot be used in a lambda
        // that returns the lines. A failed run is caught by the size check after each call.
        EXPECT_TRUE(python.waitForFinished(30000));
        return QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'));
    };
    QStringList lines = readBack();
    // Two printed lines split into three parts, the last one empty. Output cut short by an error
    // would have fewer, and the test stops before it indexes past the end.
    ASSERT_GE(lines.size(), 2);
    const QString expected = QStringLiteral(
        "Maximized,Top,Left,Width,Height,"
        "PanelSectionHeader.visible,StatusBar.visible,RecordTabs.index,OverlayAppointments,OverlayAppOrigColor,"
        "OverlayAppColor,OverlayTasks,OverlayTaskOrigColor,OverlayTaskColor,PanelLegend.visible,"
        "PlannerGrid.ItemGradient,PlannerGrid.MonthGradient,PlannerGrid.DaysGradient,PlannerGrid.ShowDayDates,"
        "PlannerGrid.EventShadows,PanelPlannerDet.height,SplitterPlannerDet.shrunken,PanelPlannerLeft.width,"
        "SplitterPlanner.shrunken,"
        "mmfolder.PageMarginLeft,mmfolder.PageMarginRight,mmfolder.PageMarginTop,mmfolder.PageMarginBottom,"
        "mmfolder.CellSpacingH,mmfolder.CellSpacingV,mmfolder.DefaultCell_Width,"
        "vstPlannerEventLinks.ListViewColWid.0,vstPlannerEventLinks.ListViewColPos.0,"
        "vstPlannerEventLinks.ListViewColVis.0,vstPlannerEventLinks.ListViewColWid.1,"
        "vstPlannerEventLinks.ListViewColPos.1,vstPlannerEventLinks.ListViewColVis.1,"
        "vstPlannerEventLinks.ListViewColWid.2,vstPlannerEventLinks.ListViewColPos.2,"
        "vstPlannerEventLinks.ListViewColVis.2,vstPlannerEventLinks.Header.SortColumn,"
        "vstPlannerEventLinks.Header.SortDirection");
    // The parser keeps the order of the file, so this compares the order of the keys as well as
    // their names, and a key added to the section has to be added here in its place.
    EXPECT_EQ(lines[0], expected);
    // In order: the legend hidden by the toggle, the details pane not collapsed, and its height.
    EXPECT_EQ(lines[1], QStringLiteral("0 0 150"));

    // Collapsed: the height stays as it was stored.
    window_->SplitterPlannerDet->SetShrunken(true);
    // Collapsing changes only the flag. Storing the collapsed pane's own height would lose the 150
    // it has to open at again.
    window_->SplitterPlannerDet->OnMoved();
    window_->SaveSettings();
    lines = readBack();
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[1], QStringLiteral("0 1 150"));

    // A second window: collapsed, opening again at the remembered height.
    delete window_;
    // Cleared so that the fixture is not left holding a deleted window until open() makes the next
    // one.
    window_ = nullptr;
    open();
    EXPECT_TRUE(window_->SplitterPlannerDet->Shrunken());
    // Asks whether the legend would show if Panel25 did, so the answer does not depend on the
    // window being on screen.
    EXPECT_FALSE(window_->PanelLegend->isVisibleTo(window_->Panel25));
    // The remembered height is held by the splitter while the pane is collapsed and is applied to
    // the pane only when it opens, as the last lines check.
    EXPECT_EQ(window_->SplitterPlannerDet->RestoreSize(), 150);
    window_->SplitterPlannerDet->SetShrunken(false);
    window_->SplitterPlannerDet->OnMoved();
    EXPECT_EQ(window_->PanelPlannerDet->height(), 150);
}

}  // namespace
