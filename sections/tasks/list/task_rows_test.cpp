// The task list's reads and writes on a database file: the statement's
// conditions run on the engine, the filters and counters over the rows read,
// the quick todo's columns and the writes of one column each.
#include "sections/tasks/list/task_rows.h"

#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/base/test_support.h"
#include "engine/components/session.h"
#include "sections/tasks/list/task_list_test_support.h"
#include "sections/tasks/list/task_table_test_support.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <memory>

namespace {

// Every test gets a fresh database file from TaskTableTest, so the expected counts are exact. Rows
// are made with add() through AppendQuickTodo and read back with subjects() through ReadTaskList,
// which leaves the whole result in read_ for checks on the counters.
class TaskRows : public TaskTableTest {
protected:
    int add(int Folder, const char* Subject, const char* Status, bool Done, TDateTime Due = 0, int Parent = 0)
    {
        TQuickTodo todo;
        todo.FolderId = Folder;
        todo.ParentId = Parent;
        todo.Subject = QString::fromUtf8(Subject);
        todo.Today = TestToday();
        // A TDateTime counts in days, so half a day added is noon.
        todo.Now = TestToday() + 0.5;
        const int id = AppendQuickTodo(*tasks_, todo);
        // The Edit below changes the row the table stands on, so the new one is located first.
        // EXPECT is used because a gtest ASSERT cannot stand in a function that returns a value.
        EXPECT_TRUE(tasks_->Locate("id", TVariant::FromInteger(id)));
        tasks_->Edit();
        tasks_->SetAsWideString("Status", QString::fromUtf8(Status));
        tasks_->SetAsBoolean("Done", Done);
        tasks_->SetAsDateTime("DueDate", Due);
        tasks_->Post();
        return id;
    }
    // Returns the subjects of the rows that passed both the statement and the filter.
    QStringList subjects(bool Top, int Tab, const std::vector<int>& Folders, TTaskFilter Filter = {})
    {
        TVelmDBQuery query(db_.get());
        TTaskListReadOptions options;
        options.Filter = Filter;
        // Overwrites whatever Tab the given filter has, so the statement and the filter are always
        // asked for the same tab.
        options.Filter.Tab = Tab;
        options.Today = TestToday();
        read_ = ReadTaskList(query, BuildTaskListStatement(Top, Tab, Folders), options);
        QStringList list;
        for (const TTaskNodeData& row : read_.Rows)
            list << row.Subject;
        // Sorted by text, so the expectations do not depend on the ParentID and id order of the
        // statement.
        list.sort();
        return list;
    }

    // The result of the latest subjects() call; the next call replaces it, so counters must be
    // checked right after the read they belong to.
    TTaskListRead read_;
};

// Compares the text alone and needs no database. The column list is spelled out again here, so a
// change to kRowColumns has to be made in both places.
TEST(TaskListStatement, IdsAsNumbersAndTheStatusBound)
{
    // The columns a list row reads, not every column of the table.
    const std::string kListed =
        "SELECT id, ParentID, FolderId, GenericType, GenericCategory, ResourceID, EventID, Subject, Status, Priority, "
        "StartDate, DueDate, PercentComplete, ReminderDate, flag1, CompletedDate, LastActivityDate, ReviewDate, "
        "TickleDate, WorkTime, TimeSpent, BackColor, FontColor, FontStyle, FontSize, Done, Attachments "
        "FROM TaskEvents ";
    // The top folder with tab 0 has no condition at all, so not even the word WHERE may appear.
    EXPECT_EQ(BuildTaskListStatement(true, 0, {}).Sql, kListed + "ORDER BY ParentID, id ;");
    EXPECT_EQ(BuildTaskListStatement(true, 1, {}).Sql,
              kListed + "WHERE ((Done = FALSE) or (Done is NULL)) ORDER BY ParentID, id ;");
    const TTaskListStatement completed = BuildTaskListStatement(false, 2, {7});
    EXPECT_EQ(completed.Sql, kListed + "WHERE (FolderId=7) AND (Status = :Status) ORDER BY ParentID, id ;");
    EXPECT_TRUE(completed.BindsStatus);
    EXPECT_EQ(BuildTaskListStatement(false, 3, {7, 8, 9}).Sql,
              kListed + "WHERE (FolderId IN (7,8,9)) AND (Done = TRUE) ORDER BY ParentID, id ;");
    // 1500 ids are cut to 1000, which leaves 999 commas. All of them are 4, which also shows that
    // equal ids are not merged.
    std::vector<int> many(1500, 4);
    const std::string sql = BuildTaskListStatement(false, 0, many).Sql;
    const size_t in = sql.find("IN (");
    const std::string list = sql.substr(in, sql.find(')', in) - in);
    EXPECT_EQ(std::count(list.begin(), list.end(), ','), 999);
    // An empty folder list must match no task; it becomes a test for folder 0 and does not drop
    // the condition, which would read every task.
    EXPECT_NE(BuildTaskListStatement(false, 0, {}).Sql.find("(FolderId=0)"), std::string::npos);
}

// Status and Done are set independently: "completed open" has the status but is not done, so it
// shows on tabs 1 and 2, while "closed" is done with another status and shows on tab 3 only.
TEST_F(TaskRows, TheTabsConditionsRunOnTheEngine)
{
    add(7, "open", "In Progress", false);
    add(7, "closed", "Deferred", true);
    add(7, "completed open", "Completed", false);
    add(8, "elsewhere", "Completed", true);
    EXPECT_EQ(subjects(false, 0, {7}), QStringList({"closed", "completed open", "open"}));
    EXPECT_EQ(subjects(false, 1, {7}), QStringList({"completed open", "open"}));
    EXPECT_EQ(subjects(false, 2, {7}), QStringList({"completed open"}));
    EXPECT_EQ(subjects(false, 3, {7, 8}), QStringList({"closed", "elsewhere"}));
    EXPECT_EQ(subjects(true, 2, {}), QStringList({"completed open", "elsewhere"}));
    // This read also refills read_ with all four rows, which the two counter checks below rely on.
    EXPECT_EQ(subjects(true, 0, {}).size(), 4);
    EXPECT_EQ(read_.Counters.Items, 4);
    // The two are "completed open" and "elsewhere": the status is counted whether or not the task
    // is done.
    EXPECT_EQ(read_.Counters.Statuses[2], 2);
}

// Today is Wednesday 16 December 2026. The first task was due the day before, in the same week;
// the second is due on 4 January, outside it; the third has no due date. Only the first passes the
// week filter.
TEST_F(TaskRows, FiltersAndCountersOverTheRowsRead)
{
    add(7, "overdue", "In Progress", false, TestDay(2026, 12, 15, 10, 0));
    add(7, "next month", "Not Started", false, TestDay(2027, 1, 4));
    add(7, "waiting", "Waiting", false);
    TTaskFilter week;
    week.Due = tdThisWeek;
    EXPECT_EQ(subjects(false, 0, {7}, week), QStringList({"overdue"}));
    EXPECT_EQ(read_.Counters.Overdue, 1);
    // No task here has the status "Completed", so the statement itself returns no row and the
    // filter has nothing to test.
    EXPECT_EQ(subjects(false, 2, {7}, week), QStringList());
}

TEST_F(TaskRows, AQuickTodoWritesEveryColumnOfItsRow)
{
    TQuickTodo todo;
    todo.FolderId = 7;
    todo.ParentId = 3;
    todo.Subject = QStringLiteral("Call the plumber");
    todo.ResourceId = QStringLiteral("Administrator");
    todo.EventId = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");
    todo.Today = TestToday();
    // A quarter of a day is 06:00, so CreatedOn differs from the two dates and a mix-up of Now and
    // Today would show.
    todo.Now = TestToday() + 0.25;
    const int id = AppendQuickTodo(*tasks_, todo);
    ASSERT_GT(id, 0);
    // An ASSERT, since the checks below would otherwise read whatever row the table happened to
    // stand on.
    ASSERT_TRUE(tasks_->Locate("id", TVariant::FromInteger(id)));
    EXPECT_EQ(tasks_->GetAsInteger("FolderId"), 7);
    EXPECT_EQ(tasks_->GetAsInteger("ParentID"), 3);
    EXPECT_EQ(tasks_->GetAsWideString("Subject"), todo.Subject);
    EXPECT_EQ(tasks_->GetAsWideString("ResourceID"), QStringLiteral("Administrator"));
    EXPECT_EQ(tasks_->GetAsWideString("EventID"), todo.EventId);
    EXPECT_EQ(tasks_->GetAsDateTime("StartDate"), TestToday());
    EXPECT_EQ(tasks_->GetAsDateTime("DueDate"), TestToday());
    EXPECT_EQ(tasks_->GetAsDateTime("CreatedOn"), todo.Now);
    EXPECT_EQ(tasks_->GetAsWideString("Status"), QStringLiteral("Not Started"));
    EXPECT_EQ(tasks_->GetAsWideString("Priority"), QStringLiteral("Normal"));
    EXPECT_EQ(tasks_->GetAsInteger("EventKind"), 1);
    EXPECT_FALSE(tasks_->GetAsBoolean("Done"));
    EXPECT_EQ(tasks_->GetAsFloat("PercentComplete"), 0);
}

// Runs three writes on one row and then checks the columns they set together with DueDate and
// Priority, which none of them may touch.
TEST_F(TaskRows, WritesChangeOnlyTheirColumns)
{
    const int id = add(7, "Paint", "In Progress", false, TestDay(2026, 12, 20));
    ASSERT_TRUE(WriteTaskSubject(*tasks_, id, QStringLiteral("Paint the fence")));
    ASSERT_TRUE(WriteTaskParent(*tasks_, id, 42));
    TTaskProgress progress;
    ASSERT_TRUE(WriteTaskProgress(*tasks_, id, 100, true, TestToday(), progress));
    EXPECT_TRUE(progress.Done);
    // Located again so that the values are read from the stored row and not from what the last
    // write left behind.
    ASSERT_TRUE(tasks_->Locate("id", TVariant::FromInteger(id)));
    EXPECT_EQ(tasks_->GetAsWideString("Subject"), QStringLiteral("Paint the fence"));
    EXPECT_EQ(tasks_->GetAsInteger("ParentID"), 42);
    EXPECT_EQ(tasks_->GetAsWideString("Status"), QStringLiteral("Completed"));
    EXPECT_EQ(tasks_->GetAsDateTime("CompletedDate"), TestToday());
    EXPECT_EQ(tasks_->GetAsDateTime("DueDate"), TestDay(2026, 12, 20));
    EXPECT_EQ(tasks_->GetAsWideString("Priority"), QStringLiteral("Normal"));
    // The table holds a single row, so id + 100 names none and both writes must answer False.
    EXPECT_FALSE(WriteTaskSubject(*tasks_, id + 100, QStringLiteral("gone")));
    EXPECT_FALSE(WriteTaskProgress(*tasks_, id + 100, 1, true, TestToday(), progress));
}

}  // namespace
