// The tasks window's long list read a page at a time: the first page, the
// pages read on as asked, a task's children read when it is opened (and at
// once with "Always Expand Groups"), the rows and counters of the whole read
// when every page is read, and the work on every row that reads the rest
// first.
#include "sections/tasks/window/tasks_form_test_support.h"

#include "data/front/velm_db_query.h"
#include "sections/tasks/list/task_columns.h"
#include "sections/tasks/list/task_rows.h"
#include "sections/tasks/list/task_tree.h"
#include "sections/tasks/window/task_list_model.h"

#include <QAction>
#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <QTreeView>

#include <cmath>
#include <functional>

namespace {

class TasksWindowPages : public TasksWindowTest {
protected:
    void SetUp() override
    {
        TasksWindowTest::SetUp();
        top_ = topFolder();
        const int home = folder(top_, "Home");
        // 60 tasks over nine due dates (ties), a third of them sub-tasks of
        // an earlier one, some done, some overdue.
        std::vector<int> ids;
        const char* statuses[] = {"Not Started", "In Progress", "Completed", "Deferred"};
        for (int i = 0; i < 60; ++i) {
            const int parent = i % 3 == 2 ? ids[size_t(i * 5 / 7)] : 0;
            const TDateTime due = i % 9 == 0 ? 0 : today_ + (i % 9) - 4;
            ids.push_back(task(home, QStringLiteral("Task %1").arg(i).toUtf8().constData(), statuses[i % 4], due,
                               i % 5 == 0, parent));
        }
    }

    // The rows as the whole read gives them: read, tree, sort on the due
    // date descending; one line a row, indented by level.
    QStringList wholeRead(TTaskCounters& Counters)
    {
        TVelmDBQuery query(module_->Zentv.get());
        TTaskListReadOptions options;
        options.Filter = window_->CurrentFilter();
        options.Today = window_->ListToday();
        const TTaskListRead read = ReadTaskList(query, BuildTaskListStatement(true, 0, {}), options);
        Counters = read.Counters;
        TTaskTextContext context;
        context.Today = std::floor(window_->ListToday());
        TTaskTree tree;
        tree.Build(read.Rows, -1, context);
        tree.Sort(tcDueDate, false, -1, context);
        return lines(tree);
    }
    static QStringList lines(const TTaskTree& Tree)
    {
        QStringList list;
        std::function<void(const std::vector<std::unique_ptr<TTaskRow>>&, int)> walk =
            [&](const std::vector<std::unique_ptr<TTaskRow>>& Level, int Depth) {
                for (const auto& row : Level) {
                    list << QString(Depth * 2, QLatin1Char(' ')) + row->Data.Subject;
                    walk(row->Children, Depth + 1);
                }
            };
        walk(Tree.TopLevel(), 0);
        return list;
    }
    int rowsRead() const
    {
        int read = 0;
        window_->ListModel()->Tree().Walk([&read](TTaskRow*) {
            ++read;
            return false;
        });
        return read;
    }
    // A new window on the top folder, read in pages of First, then Next.
    TTasksForm* openPaged(bool ExpandAll, int First = 4, int Next = 5)
    {
        TTasksForm* window = open();
        window->smiExpandAllTasks->setChecked(ExpandAll);
        window->SetPageRows(First, Next);
        window->SortBy(tcDueDate, false);  // the order the pages keep
        show(top_);
        window->RefreshTaskList();
        QApplication::processEvents();
        return window;
    }

    int top_ = 0;
};

TEST_F(TasksWindowPages, PagesReadOnAsAskedAndChildrenWhenOpenedGiveTheWholeRead)
{
    TTasksForm* window = openPaged(false);
    TTaskCounters counters;
    const QStringList expected = wholeRead(counters);
    ASSERT_EQ(expected.size(), 60);
    // The counters come from every row at once.
    EXPECT_EQ(window->Counters().Items, counters.Items);
    EXPECT_EQ(window->Counters().Statuses, counters.Statuses);
    EXPECT_EQ(window->Counters().Overdue, counters.Overdue);
    EXPECT_GT(counters.Overdue, 0);
    EXPECT_FALSE(window->ListReadWhole());
    TTaskListModel* model = window->ListModel();
    EXPECT_LT(rowsRead(), 40);
    // A row with unread children shows its expander; opening it reads them.
    QModelIndex parent;
    for (int r = 0; r < model->rowCount() && !parent.isValid(); ++r)
        if (model->RowAt(model->index(r, 0))->ChildrenUnread)
            parent = model->index(r, 0);
    ASSERT_TRUE(parent.isValid());
    EXPECT_TRUE(model->hasChildren(parent));
    EXPECT_EQ(model->rowCount(parent), 0);
    window->vstTasksList->expand(parent);
    QApplication::processEvents();
    EXPECT_FALSE(model->RowAt(parent)->ChildrenUnread);
    EXPECT_GT(model->rowCount(parent), 0);
    // Every page and every level read gives the whole read's tree.
    while (model->canFetchMore({}))
        model->fetchMore({});
    std::function<void(const QModelIndex&)> openAll = [&](const QModelIndex& Parent) {
        if (model->canFetchMore(Parent))
            model->fetchMore(Parent);
        for (int r = 0; r < model->rowCount(Parent); ++r)
            openAll(model->index(r, 0, Parent));
    };
    openAll({});
    EXPECT_EQ(lines(model->Tree()).join(QLatin1Char('\n')).toStdString(),
              expected.join(QLatin1Char('\n')).toStdString());
}

TEST_F(TasksWindowPages, AlwaysExpandGroupsReadsTheChildrenOfEachPageRead)
{
    TTasksForm* window = openPaged(true);
    TTaskCounters counters;
    const QStringList expected = wholeRead(counters);
    EXPECT_FALSE(window->ListReadWhole());
    TTaskListModel* model = window->ListModel();
    int shown = 0;
    window->ListModel()->Tree().Walk([&](TTaskRow* Row) {
        EXPECT_FALSE(Row->ChildrenUnread) << Row->Data.Subject.toStdString();
        if (!Row->Children.empty()) {
            EXPECT_TRUE(window->vstTasksList->isExpanded(model->IndexOf(Row))) << Row->Data.Subject.toStdString();
        }
        ++shown;
        return false;
    });
    EXPECT_LT(shown, 60);
    // What is read is the start of the whole read.
    const QStringList read = lines(model->Tree());
    EXPECT_EQ(read.join(QLatin1Char('\n')).toStdString(),
              expected.mid(0, read.size()).join(QLatin1Char('\n')).toStdString());
}

TEST_F(TasksWindowPages, WorkOnEveryRowReadsTheRestFirst)
{
    struct TCase {
        const char* Name;
        std::function<void(TTasksForm&)> Work;
    };
    const std::vector<TCase> cases = {
        {"select all", [](TTasksForm& Window) { Window.vstTasksList->selectAll(); }},
        {"End",
         [](TTasksForm& Window) {
             Window.vstTasksList->setFocus();
             QTest::keyClick(Window.vstTasksList, Qt::Key_End);
         }},
        {"sort on the subject", [](TTasksForm& Window) { Window.SortBy(tcSubject, true); }},
        {"expand all", [](TTasksForm& Window) { Window.tbiExpandAllTasks->trigger(); }},
        {"quick search",
         [](TTasksForm& Window) {
             Window.cbTaskGridFieldsSearchTerm->setText(QStringLiteral("Task 59"));
             Window.QuickSearch(false);
         }},
        {"locate the last task",
         [this](TTasksForm& Window) {
             TVelmDBQuery query(module_->Zentv.get());
             query.GetSQL()->SetText("SELECT MAX(id) AS LastId FROM TaskEvents");
             query.Open();
             EXPECT_TRUE(module_->LocateTaskNode(Window.vstTasksList, query.GetAsInteger("LastId")).isValid());
         }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TTasksForm* window = openPaged(false);
        ASSERT_FALSE(window->ListReadWhole());
        c.Work(*window);
        QApplication::processEvents();
        if (std::string(c.Name) != "locate the last task") {
            EXPECT_TRUE(window->ListReadWhole());
            EXPECT_EQ(rowsRead(), 60);
        } else {
            EXPECT_GT(rowsRead(), 4);
        }
    }
}

}  // namespace
