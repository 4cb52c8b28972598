// The planner window on a MariaDB server (mariadb_test_server.h) in
// ANSI_QUOTES mode beside a local file: a folder and a planner made in the
// tree, the planner's properties row, events added through the dialog,
// moved, stretched and deleted, the view stored, a planner deleted with its
// events, and a delete refused half-way on the server leaving every row.
// Both engines must give the same transcript.
#include "app/datamodule/dm_mysql_test_main.h"
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "engine/components/session.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "platform/yearplanner/yearplanner.h"
#include "sections/planner/planner_data.h"
#include "sections/planner/planner_event_form.h"
#include "sections/planner/planner_form.h"
#include "sections/planner/planner_overlay_scenario.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Drives a real planner window through a fixed run of user steps and records what the database
// holds after them as lines of text. RunOnBothEngines runs the same function on the local engine
// and on the server, and each transcript is then compared with one expected list. The steps depend
// on each other: the folder holds the planner, the planner holds the events, and the later counts
// assume the earlier moves and deletes. Dialogs are answered by presenters, so no step waits for a
// user.
int countRows(Tdm& Module, const std::string& Sql)
{
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText(Sql);
    query.Open();
    query.First();
    // Sql must name its count n. A count yields a row even when it is 0, so -1 marks a result
    // without any row and cannot pass for "nothing left".
    return query.GetEof() ? -1 : query.GetAsInteger("n");
}

QString dayText(TDateTime Day)
{
    const DateParts parts = DecodeDate(Day);
    return QString::asprintf("%04d-%02d-%02d", parts.year, parts.month, parts.day);
}

using namespace planner_overlay_scenario;

QStringList runScenario(Tdm& Module)
{
    QStringList transcript;
    // Answers every message with yes, so the confirmations asked for by ConfirmDeleteItem let the
    // deletes go on.
    TScopedDynaMessPresenter answers([](TteDynaMess&) { return int(mrYesSlot); });
    Module.Options.ConfirmDeleteItem = true;
    TPlannerForm* window = OpenPlannerWindow(Module);
    const auto select = [&](int Id) { SelectPlannerNode(Module, *window, Id); };
    transcript << QStringLiteral("tops %1").arg(countRows(Module, "SELECT COUNT(*) AS n FROM Folders WHERE FolderType = 500"));
    select(Module.GetFolderIdByType(500));
    TNavNode* folder = window->AddNavigatorNode(TPlannerAdd::SubFolder, QStringLiteral("Projects"));
    select(folder->Data()->Id);
    TNavNode* plannerNode = window->AddNavigatorNode(TPlannerAdd::Planner, QStringLiteral("2026"));
    const int planner = plannerNode->Data()->Id;
    select(planner);
    const std::string id = std::to_string(planner);
    TVelmDBTable& properties = *Module.PlannerProperties;
    properties.Locate("PlannerId", TVariant::FromInteger(planner));
    // The last value is a comparison, printed as 1 when the row names the new folder: the ids
    // themselves may differ between the engines and would spoil the common transcript.
    transcript << QStringLiteral("look %1 %2 %3 %4")
                      .arg(properties.GetAsInteger("PlannerYear"))
                      .arg(properties.GetAsInteger("PlannerView"))
                      .arg(properties.GetAsWideString("et06Name"))
                      .arg(properties.GetAsInteger("FolderId") == folder->Data()->Id);

    // Three events through the dialog, as a drag across their days opens it.
    const char* const names[] = {"Trade Show", "Visit", "Fair"};
    // Counts the dialogs shown, so that each takes the next name. The presenter holds it by
    // reference, and is therefore removed once the three events exist.
    int next = 0;
    TPlannerEventForm::SetPresenter([&](TPlannerEventForm& Form) {
        Form.SetDescription(QString::fromLatin1(names[next++]));
        Form.SetEventType(5);
        Form.TeButton1Click();
    });
    std::vector<int> events;
    for (int n = 0; n < 3; ++n) {
        // Spans of six days, a week apart: 2 to 7 March, 9 to 14 March and 16 to 21 March.
        window->PlannerGrid->SelectSpan(EncodeDate(2026, 3, 2 + 7 * n), EncodeDate(2026, 3, 7 + 7 * n));
        window->AddEvent();
        // Each id is taken right after its event is added, because the next AddEvent replaces the
        // current one.
        events.push_back(Module.DatabaseState.CurrentPlannerEventDBId);
    }
    TPlannerEventForm::SetPresenter(nullptr);
    // An item's Tag carries the id of its event, which ties the planner's items to the rows.
    TYearPlannerItem* item = nullptr;
    for (int i = 0; i < window->SPPlannerSource1.Count(); ++i)
        if (window->SPPlannerSource1.Item(i)->Tag == events[0])
            item = window->SPPlannerSource1.Item(i);
    // The first event goes from 2-7 March to 9-14 March; stretching its end by 2 then gives 9-16
    // March, the dates the transcript expects.
    window->PlannerGrid->MoveItem(item, 7);
    window->PlannerGrid->StretchItem(item, false, 2);
    TVelmDBTable& records = *Module.PlannerRecs;
    records.Locate("id", TVariant::FromInteger(events[0]));
    transcript << QStringLiteral("event %1 %2 %3 %4 %5 %6")
                      .arg(records.GetAsWideString("Description"), dayText(records.GetAsDateTime("StartDate")),
                           dayText(records.GetAsDateTime("EndDate")), records.GetAsWideString("EventCategory"))
                      .arg(records.GetAsInteger("ImageIndex"))
                      .arg(records.GetAsBoolean("Confidential"));
    window->LayoutActions[3]->trigger();
    window->PreviousPeriod();
    // The table is put back on the planner's row before the stored view is read. It was 6 for the
    // new planner and must be 2 now.
    properties.Locate("PlannerId", TVariant::FromInteger(planner));
    transcript << QStringLiteral("view %1").arg(properties.GetAsInteger("PlannerView"));

    // One event deleted through the command.
    for (int i = 0; i < window->SPPlannerSource1.Count(); ++i)
        if (window->SPPlannerSource1.Item(i)->Tag == events[2])
            window->PlannerGrid->SelectItem(window->SPPlannerSource1.Item(i));
    window->DeleteEvent();
    transcript << QStringLiteral("events %1").arg(countRows(Module, "SELECT COUNT(*) AS n FROM PlannerRecs WHERE PlannerId = " + id));

    // A delete refused at its third statement keeps every row.
    select(planner);
    // Counts the "ExecSQL" operations alone, as || stops before the increment for any other. The
    // first two give true, the third and later ones false. The hook refers to this local, so it
    // must be cleared before the function returns.
    int statements = 0;
    Module.Zentv->WriteFailureHook = [&statements](const std::string& Operation) {
        return Operation != "ExecSQL" || ++statements < 3;
    };
    // Negated, so 1 in the transcript means the delete failed. The counts after it must be 1
    // folder row, 1 properties row and the 2 events left.
    const bool refused = !window->DeleteFocusedNode();
    Module.Zentv->WriteFailureHook = nullptr;
    transcript << QStringLiteral("refused %1 rows %2 %3 %4")
                      .arg(refused)
                      .arg(countRows(Module, "SELECT COUNT(*) AS n FROM Folders WHERE id = " + id))
                      .arg(countRows(Module, "SELECT COUNT(*) AS n FROM PlannerProperties WHERE PlannerId = " + id))
                      .arg(countRows(Module, "SELECT COUNT(*) AS n FROM PlannerRecs WHERE PlannerId = " + id));
    // DeleteFocusedNode works on the focused node, so the planner is selected again before the
    // second try, which runs without the hook and must leave 0 rows in all three tables.
    select(planner);
    const bool deleted = window->DeleteFocusedNode();
    transcript << QStringLiteral("deleted %1 rows %2 %3 %4")
                      .arg(deleted)
                      .arg(countRows(Module, "SELECT COUNT(*) AS n FROM Folders WHERE id = " + id))
                      .arg(countRows(Module, "SELECT COUNT(*) AS n FROM PlannerProperties WHERE PlannerId = " + id))
                      .arg(countRows(Module, "SELECT COUNT(*) AS n FROM PlannerRecs WHERE PlannerId = " + id));
    // The module's entry is cleared first, so that it does not point to a freed window.
    Module.SectionWindows[7] = nullptr;
    delete window;
    return transcript;
}

TEST(PlannerWindowMySQL, PlannersAndEventsMatchTheLocalEngine)
{
    REQUIRE_MARIADB_SERVER();
    // Noon on 10 February 2026, as half a day is 0.5. A fixed clock keeps the transcript
    // independent of the day the test runs.
    SetTestClock(EncodeDate(2026, 2, 10) + 0.5);
    QStringList local, server;
    // A fatal failure inside the call only leaves that function; the macro ends the test as well,
    // before half-filled lists are compared.
    ASSERT_NO_FATAL_FAILURE(RunOnBothEngines(runScenario, local, server, true));
    ClearTestClock();
    const QStringList expected = {
        QStringLiteral("tops 1"),
        QStringLiteral("look 2026 6 Trade Show 1"),
        QStringLiteral("event Trade Show 2026-03-09 2026-03-16 None -1 0"),
        QStringLiteral("view 2"),
        QStringLiteral("events 2"),
        QStringLiteral("refused 1 rows 1 1 2"),
        QStringLiteral("deleted 1 rows 0 0 0"),
    };
    // Each engine is held against the fixed list, not just against the other, so a mistake common
    // to both also fails.
    EXPECT_EQ(local, expected);
    EXPECT_EQ(server, expected);
}

// The task statement takes the year's bounds as bound date-time values, so
// the server answers it as the local engine does, ANSI_QUOTES or not.
TEST(PlannerWindowMySQL, OverlaysMatchTheLocalEngine)
{
    REQUIRE_MARIADB_SERVER();
    SetTestClock(EncodeDate(2026, 2, 10) + 0.5);
    QStringList local, server;
    ASSERT_NO_FATAL_FAILURE(RunOnBothEngines(planner_overlay_scenario::Run, local, server, true));
    ClearTestClock();
    EXPECT_EQ(local, planner_overlay_scenario::Expected());
    EXPECT_EQ(server, planner_overlay_scenario::Expected());
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }
