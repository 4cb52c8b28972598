// The task list read a page at a time against the whole read: the same rows
// at the same levels in the same order, and the same counters, for pages of
// several sizes, both directions of the due date's order and several task
// tabs, folders and filters, over tasks with sub-tasks (parents missing,
// named in cycles or by the task itself), every status text, overdue and
// done tasks, equal due dates and NULL columns.
#include "sections/tasks/list/task_list_pages.h"

#include "data/front/velm_db_query.h"
#include "sections/tasks/list/task_list_test_support.h"
#include "sections/tasks/list/task_table_test_support.h"
#include "sections/tasks/list/task_tree.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include <random>

namespace {

// Builds a table of 320 varied tasks and reads it in two ways that must agree. whole() reads,
// builds and sorts the complete tree, while paged() walks TTaskListPages to its end, opening every
// task marked as having children. Both turn their rows into indented text lines, so one comparison
// covers content, level and order. Further tests check that the data is varied enough and that a
// row deleted between keys and page is skipped.
class TaskListPages : public TaskTableTest {
protected:
    void SetUp() override
    {
        TaskTableTest::SetUp();
        // The fixed seed gives the same tasks on every run. The order of the random() calls is
        // part of the data: adding or moving one changes all that follows.
        std::mt19937 random(246);
        const char* statuses[] = {"Not Started",        "In Progress",           "Completed", "Waiting on someone",
                                  "Waiting for something", "Deferred",           "not started", ""};
        // The last three values are at or below 1, which the filter takes as no due date. With
        // nine values for 320 tasks many dates are equal, so the tie-breaks by parent and id are
        // put to work.
        const TDateTime dates[] = {TestDay(2026, 12, 1, 9),  TestDay(2026, 12, 15, 17), TestDay(2026, 12, 16, 8),
                                   TestDay(2026, 12, 17),    TestDay(2027, 1, 4, 10),   TestDay(2025, 6, 30),
                                   0.5,                      0,                         -3};
        const int kTasks = 320;
        for (int i = 0; i < kTasks; ++i) {
            // Columns left out stay NULL.
            QStringList columns{QStringLiteral("FolderId"), QStringLiteral("Subject")};
            QStringList values{QString::number(1 + int(random() % 3)), QStringLiteral(":Subject")};
            // 0 to 7 pick a text from the array, and 8 leaves the column out. The due date below
            // does the same with 9, and Done with 2.
            const size_t status = random() % 9;
            if (status < 8) {
                columns << QStringLiteral("Status");
                values << QStringLiteral(":Status");
            }
            const size_t due = random() % 10;
            if (due < 9) {
                columns << QStringLiteral("DueDate");
                values << QStringLiteral(":DueDate");
            }
            const size_t done = random() % 3;
            if (done < 2) {
                columns << QStringLiteral("Done");
                values << (done ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
            }
            TVelmDBQuery insert(db_.get());
            // The statement names only the columns chosen above, so the parameters bound below
            // must follow the same conditions.
            insert.GetSQL()->SetText(("INSERT INTO TaskEvents (" + columns.join(QStringLiteral(", ")) + ") VALUES (" +
                                      values.join(QStringLiteral(", ")) + ")")
                                         .toStdString());
            insert.ParamByName("Subject").SetAsWideString(QStringLiteral("Task %1").arg(i).toStdU16String());
            if (status < 8)
                insert.ParamByName("Status").SetAsWideString(QString::fromUtf8(statuses[status]).toStdU16String());
            if (due < 9)
                insert.ParamByName("DueDate").SetAsDateTime(dates[due]);
            insert.ExecSQL();
        }
        std::vector<int> ids;
        {
            // The ids are read back instead of assumed, and the parents below are chosen from them
            // by position.
            TVelmDBQuery query(db_.get());
            query.GetSQL()->SetText("SELECT id FROM TaskEvents ORDER BY id");
            query.Open();
            for (query.First(); !query.GetEof(); query.Next())
                ids.push_back(query.GetAsInteger("id"));
        }
        ASSERT_EQ(ids.size(), size_t(kTasks));
        // Half the tasks get a parent: an earlier or later task, one that
        // does not exist, the task itself, or a cycle of three; one in five
        // parent ids stays NULL.
        for (size_t i = 0; i < ids.size(); ++i) {
            // Kinds 0 to 3 take any task and 4 an id beyond the last one. Kinds 5 and 6 apply only
            // at some positions and otherwise fall through to the kind < 8 branch, which leaves
            // NULL, as 7 does. Kinds 8 and 9 match no branch and store 0, a parent id that is not
            // NULL.
            const size_t kind = random() % 10;
            int parent = 0;
            if (kind < 4)
                parent = ids[random() % ids.size()];
            else if (kind == 4)
                parent = ids.back() + 1000;
            else if (kind == 5 && i % 7 == 0)
                parent = ids[i];
            else if (kind == 6 && i + 2 < ids.size() && i % 11 == 0)
                parent = ids[i + 2];
            else if (kind < 8)
                continue;
            TVelmDBQuery update(db_.get());
            update.GetSQL()->SetText("UPDATE TaskEvents SET ParentID = :Parent WHERE id = :Id");
            update.ParamByName("Parent").SetAsInteger(parent);
            update.ParamByName("Id").SetAsInteger(ids[i]);
            update.ExecSQL();
        }
        // A cycle of three whose members have children of their own.
        const int a = ids[30], b = ids[31], c = ids[32];
        // This runs after the random parents and overwrites them, so the cycle is there whatever
        // the numbers gave. The fourth pair hangs ids[40] below a, one of its members.
        for (auto [id, parent] : {std::pair{a, c}, std::pair{b, a}, std::pair{c, b}, std::pair{ids[40], a}}) {
            TVelmDBQuery update(db_.get());
            update.GetSQL()->SetText("UPDATE TaskEvents SET ParentID = :Parent WHERE id = :Id");
            update.ParamByName("Parent").SetAsInteger(parent);
            update.ParamByName("Id").SetAsInteger(id);
            update.ExecSQL();
        }
    }

    // Two spaces a level make a task at the wrong depth show up as a different line. Six decimals
    // of a day are about 0.09 seconds, fine enough to tell the due times apart.
    static QString line(const TTaskNodeData& Row, int Depth)
    {
        return QStringLiteral("%1%2 parent=%3 %4 status=%5 due=%6 done=%7 folder=%8")
            .arg(QString(Depth * 2, QLatin1Char(' ')))
            .arg(Row.Id)
            .arg(Row.ParentId)
            .arg(Row.Subject, Row.Status)
            .arg(Row.DueDate, 0, 'f', 6)
            .arg(Row.Done ? 1 : 0)
            .arg(Row.FolderId);
    }
    // A parent comes before its children and these before its next sibling, the same order
    // readBelow gives.
    static void flatten(const std::vector<std::unique_ptr<TTaskRow>>& Level, int Depth, QStringList& Lines)
    {
        for (const auto& row : Level) {
            Lines << line(row->Data, Depth);
            flatten(row->Children, Depth + 1, Lines);
        }
    }

    // Tab picks the statement's rows, and options() also copies it into the filter, so a Tab set
    // in Filter has no effect.
    struct TCase {
        const char* Name;
        bool Top;
        int Tab;
        std::vector<int> Folders;
        TTaskFilter Filter;
    };

    // The whole read as the window builds it: read, tree, sort.
    QStringList whole(const TCase& Case, bool Ascending, TTaskCounters& Counters)
    {
        TVelmDBQuery query(db_.get());
        const TTaskListRead read = ReadTaskList(query, BuildTaskListStatement(Case.Top, Case.Tab, Case.Folders),
                                                options(Case));
        Counters = read.Counters;
        TTaskTextContext context;
        context.Today = TestToday();
        TTaskTree tree;
        // The -1 here and in Sort asks for the hierarchy instead of a grouping column, the only
        // form that can be read in pages.
        tree.Build(read.Rows, -1, context);
        tree.Sort(tcDueDate, Ascending, -1, context);
        QStringList lines;
        flatten(tree.TopLevel(), 0, lines);
        return lines;
    }

    void readBelow(TTaskListPages& Pages, const TTaskPage& Page, int Depth, QStringList& Lines)
    {
        for (size_t i = 0; i < Page.Rows.size(); ++i) {
            Lines << line(Page.Rows[i], Depth);
            // Children are asked for once for each marked row, which suits the store of ReadAll,
            // where a row is gone after it is placed. No task is deleted during this walk, so a
            // marked row must give at least one child.
            if (Page.Unread[i]) {
                const TTaskPage children = Pages.ReadChildren(Page.Rows[i].Id);
                EXPECT_FALSE(children.Rows.empty()) << Page.Rows[i].Id;
                readBelow(Pages, children, Depth + 1, Lines);
            }
        }
    }

    // PageRows must be above 0: with 0 the cursor would never move and the loop below would not
    // end.
    QStringList paged(const TCase& Case, bool Ascending, int PageRows, bool ReadAllFirst, TTaskCounters& Counters)
    {
        TTaskListPages pages(*db_, Case.Top, Case.Tab, Case.Folders, options(Case), Ascending);
        pages.Open();
        Counters = pages.Counters();
        // It has to follow Open, because only rows whose ids are in the key index are kept.
        if (ReadAllFirst)
            pages.ReadAll();
        QStringList lines;
        while (!pages.AtEnd()) {
            const TTaskPage page = pages.ReadTop(PageRows);
            // The last page may hold fewer rows, so this is an upper limit and not an exact count.
            EXPECT_LE(page.Rows.size(), size_t(PageRows));
            readBelow(pages, page, 0, lines);
        }
        return lines;
    }

    static TTaskListReadOptions options(const TCase& Case)
    {
        TTaskListReadOptions options;
        options.Filter = Case.Filter;
        options.Filter.Tab = Case.Tab;
        options.Today = TestToday();
        return options;
    }
};

// IncludeOverdue stays on, so overdue tasks come in even with an unchecked status or a date
// outside the month. The whole read and the pages must agree on that exception too.
TTaskFilter narrowFilter()
{
    TTaskFilter filter;
    filter.Statuses[1] = false;
    filter.Statuses[4] = false;
    filter.Due = tdThisMonth;
    filter.IncludeNoDueDate = false;
    return filter;
}

// With overdue tasks off, the week's bounds alone decide on the dated tasks. Tasks without a due
// date are still included, by the default.
TTaskFilter weekWithoutOverdue()
{
    TTaskFilter filter;
    filter.Due = tdThisWeek;
    filter.IncludeOverdue = false;
    return filter;
}

TEST_F(TaskListPages, PagesReadToTheEndEqualTheWholeReadAndItsCounters)
{
    const std::vector<TCase> cases = {
        {"every task", true, ttAllTasks, {}, {}},
        {"open", true, ttOpen, {}, {}},
        {"completed", true, ttCompleted, {}, {}},
        {"closed", true, ttClosed, {}, {}},
        {"two folders, this month, some statuses", false, ttAllTasks, {1, 3}, narrowFilter()},
        {"one folder, this week, no overdue", false, ttOpen, {2}, weekWithoutOverdue()},
    };
    for (const TCase& c : cases)
        for (bool ascending : {false, true}) {
            TTaskCounters expectedCounters;
            const QStringList expected = whole(c, ascending, expectedCounters);
            // Two empty lists would be equal and prove nothing.
            ASSERT_FALSE(expected.isEmpty()) << c.Name;
            // One row a page puts a page break after every top-level task, while 1000 exceeds the
            // 320 tasks and takes the top level at once. The total stays below kRowsByIdBeforeAll,
            // so the rows come from the full pass only when readAll is true.
            for (int rows : {1, 7, 50, 1000})
                for (bool readAll : {false, true}) {
                    SCOPED_TRACE(testing::Message() << c.Name << (ascending ? " ascending" : " descending")
                                                    << ", pages of " << rows << (readAll ? ", all read first" : ""));
                    TTaskCounters counters;
                    const QStringList got = paged(c, ascending, rows, readAll, counters);
                    // Joined into one string, the lists are compared as text and a failure shows
                    // the lines that differ.
                    EXPECT_EQ(got.join(QLatin1Char('\n')).toStdString(),
                              expected.join(QLatin1Char('\n')).toStdString());
                    EXPECT_EQ(counters.Items, expectedCounters.Items);
                    EXPECT_EQ(counters.Statuses, expectedCounters.Statuses);
                    EXPECT_EQ(counters.Overdue, expectedCounters.Overdue);
                }
        }
}

TEST_F(TaskListPages, TheDataHoldsWhatTheCasesAreAbout)
{
    // The comparison above means something only when the rows hold levels,
    // ties, overdue tasks and each status.
    TTaskCounters counters;
    const QStringList lines = whole({"every task", true, ttAllTasks, {}, {}}, false, counters);
    // Tasks of an unknown status text are left out unless overdue.
    EXPECT_GT(counters.Items, 250);
    // Fewer than all 320 shows that the filter leaves some out even with its default settings.
    EXPECT_LT(counters.Items, 320);
    EXPECT_GT(counters.Overdue, 20);
    for (int count : counters.Statuses)
        EXPECT_GT(count, 10);
    // Four leading spaces stand for depth 2, so these are at least children of children.
    EXPECT_GT(lines.filter(QRegularExpression(QStringLiteral("^    "))).size(), 5);  // depth 2 and more
}

TEST_F(TaskListPages, ATaskDeletedAfterTheKeysIsLeftOut)
{
    const TCase all{"every task", true, ttAllTasks, {}, {}};
    TTaskListPages pages(*db_, true, ttAllTasks, {}, options(all), false);
    pages.Open();
    const TTaskPage first = pages.ReadTop(3);
    ASSERT_EQ(first.Rows.size(), 3u);
    // The second list must read its keys before the deletion below; opened after it, the task
    // would be missing from the keys and the case would not arise.
    TTaskListPages again(*db_, true, ttAllTasks, {}, options(all), false);
    again.Open();
    TVelmDBQuery erase(db_.get());
    erase.GetSQL()->SetText("DELETE FROM TaskEvents WHERE id = :Id");
    // The middle row is the one deleted, so the checks see that its neighbours on both sides keep
    // their order.
    erase.ParamByName("Id").SetAsInteger(first.Rows[1].Id);
    erase.ExecSQL();
    const TTaskPage page = again.ReadTop(3);
    // Three keys were taken and one row is gone: the page comes back with two rows and is not
    // filled up with the fourth task.
    ASSERT_EQ(page.Rows.size(), 2u);
    EXPECT_EQ(page.Rows[0].Id, first.Rows[0].Id);
    EXPECT_EQ(page.Rows[1].Id, first.Rows[2].Id);
}

}  // namespace
