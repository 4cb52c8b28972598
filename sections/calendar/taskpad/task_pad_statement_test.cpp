// The task pad's statement on the local engine: every date kind and option
// of a filter lists the expected tasks of one resource (the MariaDB run of
// the same table is task_pad_mysql_tests.cpp), the statement and its values
// as the class prints them, the ranges of the kinds and the caption of a
// filter's name.
#include "sections/calendar/taskpad/task_pad_cases.h"

#include "sections/tasks/list/task_table_test_support.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace taskpad_cases;

// Starts each test from the base fixture's tables filled with the sample tasks, which the expected
// lines are written against.
class TaskPadStatementTest : public TaskTableTest {
protected:
    // The base set-up has to come first, because the samples are added through its tasks_.
    void SetUp() override
    {
        TaskTableTest::SetUp();
        AddSampleTasks(*tasks_);
    }
};

TEST_F(TaskPadStatementTest, EveryDateKindAndOptionListsItsTasks)
{
    // The statements go to the test's log, one per case.
    for (const TStatementCase& c : StatementCases()) {
        // Fresh options for each case, so that what one case sets cannot leak into the next.
        TTaskPadQueryOptions options = BaseOptions();
        c.Set(options);
        std::cout << "-- " << c.Name << "\n" << BuildTaskPadStatement(options).Describe().toStdString() << "\n";
    }
    const QStringList listed = RunStatementCases(*db_);
    const QStringList expected = ExpectedStatementLines();
    // Stops the test on a different count, because the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(listed.size(), expected.size());
    for (qsizetype i = 0; i < listed.size(); ++i)
        EXPECT_EQ(listed[i].toStdString(), expected[i].toStdString());
}

// Pins the exact text, spaces included, and the order of the parameters. ResourceID and its value
// appear once in the list although the SQL names it twice, and the unset date 1.0 prints as
// 1899-12-31.
TEST(TaskPadStatement, TheDefaultFilterWithOverdueTasksAsPrinted)
{
    TTaskPadQueryOptions options = BaseOptions();
    options.Filter = TTaskFilterFile::DefaultFilter();
    options.IncludeOverdue = true;
    EXPECT_EQ(BuildTaskPadStatement(options).Describe().toStdString(),
              "SELECT * FROM TaskEvents WHERE ( (ResourceID= :ResourceID )  AND (DueDate>= :sow ) and (DueDate<= :eow ) "
              "AND (Done = FALSE)  )  OR ( (ResourceID= :ResourceID ) AND (DueDate> :anydate) AND (DueDate< :sot) "
              "AND (Done = FALSE) ) ;\n"
              "ResourceID=R1\n"
              "sow=2026-02-09 00:00:00.000\n"
              "eow=2026-02-15 23:59:59.999\n"
              "anydate=1899-12-31 00:00:00.000\n"
              "sot=2026-02-10 00:00:00.000");
}

// Sets an odd resource and every numeric option together, then looks for quote marks and comment
// dashes, which would show a value had been pasted into the SQL. The filter's numbers appear as
// digits, while the pad's folder appears only as a parameter name.
TEST(TaskPadStatement, NoValueOfTheFilterIsWrittenAsText)
{
    TTaskPadQueryOptions options = BaseOptions();
    options.ResourceID = OddResource();
    options.IncludeOverdue = true;
    options.Filter.GenericType = 3;
    options.Filter.GenericCategory = 4;
    options.Filter.FolderId = 7;
    // Differs from the filter's folder 7 on purpose: both conditions must be in the statement,
    // neither replacing the other.
    options.Folder = 9;
    const TTaskPadStatement statement = BuildTaskPadStatement(options);
    EXPECT_FALSE(statement.Sql.contains(QLatin1Char('"')));
    EXPECT_FALSE(statement.Sql.contains(QLatin1Char('\'')));
    EXPECT_FALSE(statement.Sql.contains(QLatin1String("--")));
    EXPECT_TRUE(statement.Sql.contains(QLatin1String("(GenericType = 3)")));
    EXPECT_TRUE(statement.Sql.contains(QLatin1String("(GenericCategory = 4)")));
    EXPECT_TRUE(statement.Sql.contains(QLatin1String("(FolderId=7)")));
    EXPECT_TRUE(statement.Sql.contains(QLatin1String("(FolderId = :PadFolder)")));
}

TEST(TaskPadStatement, TheRangesOfTheDateKinds)
{
    // HasSelection stays false, which the check of kind 1 further down relies on.
    TTaskPadDays days;
    days.Today = taskpad_cases::Today();  // a Tuesday
    days.FirstShown = Day(1, 26);
    days.LastShown = Day(3, 8);
    struct TCase {
        int Kind;
        const char *Start, *End;
        TDateTime First, Last;
    };
    // Today is 10 February 2026, in a month of 28 days, so the longer ranges also cross month
    // ends: kind 11 ends 21 days on, at 3 March, and kind 17 begins 21 days back, at 20 January.
    const TCase cases[] = {
        {2, "sor", "eor", Day(1, 26), Day(3, 8)},      {3, "som", "eom", Day(2, 1), Day(2, 28)},
        {4, "sow", "eow", Day(2, 9), Day(2, 15)},      {5, "sot", "eot", Day(2, 10), Day(2, 10)},
        {6, "soc6", "eoc6", Day(2, 9), Day(2, 10)},    {7, "soc7", "eoc7", Day(2, 10), Day(2, 11)},
        {8, "soc8", "eoc8", Day(2, 9), Day(2, 11)},    {9, "soc9", "eoc9", Day(2, 10), Day(2, 17)},
        {10, "soc10", "eoc10", Day(2, 10), Day(2, 24)}, {11, "soc11", "eoc11", Day(2, 10), Day(3, 3)},
        {12, "soc12", "eoc12", Day(2, 9), Day(2, 17)},  {13, "soc13", "eoc13", Day(2, 9), Day(2, 24)},
        {14, "soc14", "eoc14", Day(2, 9), Day(3, 3)},   {15, "soc15", "eoc15", Day(2, 3), Day(2, 17)},
        {16, "soc16", "eoc16", Day(1, 27), Day(2, 24)}, {17, "soc17", "eoc17", Day(1, 20), Day(3, 3)},
    };
    for (const TCase& c : cases) {
        TTaskPadRange range;
        ASSERT_TRUE(TaskPadDateRange(c.Kind, days, range)) << c.Kind;
        EXPECT_EQ(range.StartName.toStdString(), c.Start);
        EXPECT_EQ(range.EndName.toStdString(), c.End);
        EXPECT_DOUBLE_EQ(range.Start, c.First) << c.Kind;
        // The end is 23:59:59.999 of the last day.
        EXPECT_NEAR(range.End, c.Last + 1, 0.0000001) << c.Kind;
        EXPECT_LT(range.End, c.Last + 1) << c.Kind;
    }
    TTaskPadRange range;
    ASSERT_TRUE(TaskPadDateRange(1, days, range));
    EXPECT_EQ(range.Start, 1.0);
    EXPECT_EQ(range.End, 1.0);
    // The nearest kinds outside 1 to 17 on either side.
    EXPECT_FALSE(TaskPadDateRange(0, days, range));
    EXPECT_FALSE(TaskPadDateRange(18, days, range));
}

TEST(TaskPadStatement, AFiltersNameOnTheButton)
{
    EXPECT_EQ(TaskPadFilterCaption(QString()), QStringLiteral("Filtered"));
    // Twenty characters, the longest name shown whole; the next line has one more.
    EXPECT_EQ(TaskPadFilterCaption(QStringLiteral("12345678901234567890")), QStringLiteral("12345678901234567890"));
    EXPECT_EQ(TaskPadFilterCaption(QStringLiteral("123456789012345678901")), QStringLiteral("12345678901234567890..."));
}

}  // namespace
