// The report tree of a settings file and the overview's block texts.
#include "tools/reports/report_tree.h"

#include "tools/reports/report_fields.h"
#include "tools/reports/report_test_support.h"

namespace {

// Tests the report tree, the rights and the overview text without a window. The tree tests write a
// settings file, load its report list through TReportSettings and hand that list to
// BuildReportTree, then look at captions, numbers and images. The rights and overview tests need
// no file: they work on a permission function and on a definition filled in by hand.
std::vector<TReportListEntry> listed(const TReportSettings& Settings) { return Settings.LoadReportSettings(); }

// Lists the direct children only, in tree order, so comparing the list checks the sorting as well.
QStringList captions(const TReportTreeNode& Node)
{
    QStringList list;
    for (const TReportTreeNode& child : Node.Children)
        list << child.Caption;
    return list;
}

TEST(ReportTree, TheRootNamedAfterTheFileHoldsTheGroupsAndTheirReportsSortedIgnoringCase)
{
    TReportFolder folder;
    // Report 3 is marked as deleted but keeps its number, so the numbers of the listed reports
    // have a gap.
    folder.Write("[ReportsConfig]\r\nNumOfReports=4\r\n"
                 "[ReportsDefs_1]\r\nReportName=zeta tasks\r\nReportTable=Tasks\r\n"
                 "[ReportsDefs_2]\r\nReportName=Alpha tasks\r\nReportTable=Tasks\r\n"
                 "[ReportsDefs_3]\r\nReportName=Gone\r\nReportTable=Tasks\r\nState=Deleted\r\n"
                 "[ReportsDefs_4]\r\nReportName=People\r\nReportTable=Contacts\r\n");
    const TReportSettings settings(folder.File(), folder.Data());
    // The empty third argument stands for no permission test, so all ten groups are expected,
    // including the eight without a report.
    const TReportTreeNode tree = BuildReportTree(folder.File(), listed(settings), {});
    EXPECT_EQ(tree.Number, kReportTreeRoot);
    EXPECT_EQ(tree.Caption, "ReportSettings");
    EXPECT_EQ(tree.Image, 12);
    EXPECT_EQ(captions(tree), (QStringList{"Appointments", "Contacts", "Finance", "Journals", "Mailer", "Planner",
                                           "Resources", "Tasks", "Vuzezu Notes", "Zire Bookmarks"}));
    const TReportTreeNode* tasks = FindReportTreeNode(tree, -rpkTasks);
    // Stops the test here on a null pointer, which the following lines would dereference.
    ASSERT_NE(tasks, nullptr);
    EXPECT_EQ(tasks->Image, 17);
    EXPECT_EQ(captions(*tasks), (QStringList{"Alpha tasks", "zeta tasks"}));
    // The number is that of the section, [ReportsDefs_2], and not the position: sorting moves a
    // node but leaves its number.
    EXPECT_EQ(tasks->Children.front().Number, 2);
    EXPECT_EQ(tasks->Children.front().Image, 39);
    // The deleted report must not be found at any level.
    EXPECT_EQ(FindReportTreeNode(tree, 3), nullptr);
}

// A kind whose section the user may not open has no group, nor its reports.
TEST(ReportTree, AGroupShowsExactlyWithItsSectionRight)
{
    TReportFolder folder;
    folder.Write("[ReportsConfig]\r\nNumOfReports=2\r\n"
                 "[ReportsDefs_1]\r\nReportName=Due\r\nReportTable=Tasks\r\n"
                 "[ReportsDefs_2]\r\nReportName=Money\r\nReportTable=Finance\r\n");
    const TReportSettings settings(folder.File(), folder.Data());
    // In these cases 2 opens Contacts, 3 Tasks and 103 Finance. The third case expects a Contacts
    // group although the file has no such report, and the last expects no group at all.
    const struct {
        std::vector<int> Granted;
        QStringList Groups;
    } cases[] = {
        {{3}, {"Tasks"}},
        {{103}, {"Finance"}},
        {{3, 103, 2}, {"Contacts", "Finance", "Tasks"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        const auto maySee = [&c](int Permission) {
            return std::find(c.Granted.begin(), c.Granted.end(), Permission) != c.Granted.end();
        };
        // The same test goes to the loading and to the tree, so both leave out the same kinds.
        const TReportTreeNode tree = BuildReportTree(folder.File(), settings.LoadReportSettings(maySee), maySee);
        EXPECT_EQ(captions(tree), c.Groups);
    }
}

TEST(ReportTree, TheRightsComeFromTheirPermissions)
{
    const struct {
        int Permission;
        // A pointer to member lets one loop read a different right for each permission.
        bool TReportRights::*Right;
    } cases[] = {
        {52, &TReportRights::Create}, {53, &TReportRights::Change}, {54, &TReportRights::Delete},
        {19, &TReportRights::Print},  {14, &TReportRights::Export},
    };
    for (const auto& c : cases) {
        const TReportRights rights = TReportRights::From([&c](int P) { return P == c.Permission; });
        EXPECT_TRUE(rights.*c.Right) << c.Permission;
        // None of these permissions alone may switch on Run, which needs 10 and 20 together.
        EXPECT_FALSE(rights.Run);
    }
    EXPECT_TRUE(TReportRights::From([](int P) { return P == 10 || P == 20; }).Run);
    // Permission 20 without 10 is not enough.
    EXPECT_FALSE(TReportRights::From([](int P) { return P == 20; }).Run);
}

TEST(ReportOverview, AReportThatNeverRanShowsItsTitleAndDescriptionOnly)
{
    TReportDefinition definition;
    definition.ReportTitle = QStringLiteral("Due soon");
    definition.ReportDescription = QStringLiteral("Tasks due this week");
    EXPECT_EQ(ReportOverviewText(definition), "Due soon\r\nTasks due this week\r\n");
    definition.ReportTitle.clear();
    EXPECT_EQ(ReportOverviewText(definition), "Tasks due this week\r\n");

    // The definition is used again with its title cleared, so the text must now start with the
    // description.
    definition.LastRun = EncodeDate(2026, 12, 16) + EncodeTime(9, 30, 0, 0);
    definition.NumOfItems = 7;
    definition.TimeTaken = 2;
    const QString text = ReportOverviewText(definition);
    // Only the start and the end are compared, because the date between them depends on the
    // locale.
    EXPECT_TRUE(text.startsWith("Tasks due this week\r\n\r\nLast run on: ")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("\r\nNum of reported items: 7\r\nTime taken: 2 second(s)\r\n")) << text.toStdString();
}

}  // namespace
