// The tasks window on a data module with a database: the top folder made
// once, the list loaded for a folder with its counters and the folder's own
// count, quick todos typed in place, the folder commands with their
// questions, dragging rows onto rows, editing subjects, the change kinds,
// grouping, the settings of section "Tasks" and the screenshots.
#include "sections/tasks/window/tasks_form_test_support.h"

#include "app/navigator/item_roles.h"
#include "app/navigator/navigator_drag.h"
#include "app/users/permissions.h"
#include "foundation/controls/splitter.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "sections/tasks/list/task_columns.h"
#include "sections/tasks/list/task_tree.h"
#include "sections/tasks/window/task_list_delegate.h"
#include "sections/tasks/window/task_list_model.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <memory>

namespace {

// Every message dialog's text, answered with Answer.
struct DialogLog {
    explicit DialogLog(int Answer = mrYesSlot)
        : presenter([this, Answer](TteDynaMess& Dialog) {
              texts << Dialog.MessageLabel->text();
              return Answer;
          })
    {
    }
    // texts stands before presenter on purpose: members are built in order and destroyed in
    // reverse, so the list exists for as long as the presenter's lambda can append to it. The
    // lambda also holds this, so a log must stay where it was built and must not be copied or
    // moved.
    QStringList texts;
    TScopedDynaMessPresenter presenter;
};

// Flattens the list into one string per row, in the order the tree is walked, so a test can
// compare order and nesting in one go. The indent is two spaces per ancestor: a task whose parent
// itself has a parent comes out with four leading spaces.
QStringList subjects(TTasksForm& Window)
{
    QStringList list;
    Window.ListModel()->Tree().Walk([&list](TTaskRow* Row) {
        int depth = 0;
        for (TTaskRow* up = Row->Parent; up; up = up->Parent)
            ++depth;
        // A group row by its status (its other fields are its first task's).
        list << QString(depth * 2, QLatin1Char(' ')) +
                    (Row->Data.IsGroup() ? QLatin1Char('[') + Row->Data.Status + QLatin1Char(']') : Row->Data.Subject);
        // Walk stops at the first row for which the callback returns true and hands that row back;
        // returning false here makes it visit the whole tree.
        return false;
    });
    return list;
}

// Types into the in-place editor that a command has just opened. The editor is found only through
// the keyboard focus, so the command must run directly before this call. The ASSERT leaves this
// helper alone, not the calling test, which goes on and fails at its own checks.
void typeSubject(const QString& Text)
{
    QApplication::processEvents();
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(editor, nullptr);
    // Selecting everything first makes the typed text replace the old subject instead of being
    // added to it; Return then commits the edit.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, Text);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    QApplication::processEvents();
}

// Selects exactly the given rows, whatever was selected before. The tasks must be in the list at
// the time of the call, since each id is looked up among the loaded rows.
void selectRows(TTasksForm& Window, const std::vector<int>& Ids)
{
    QTreeView* list = Window.vstTasksList;
    list->selectionModel()->clearSelection();
    for (int id : Ids) {
        const QModelIndex index = Window.ListModel()->IndexOf(Window.FindTaskNode(id));
        // Select without a clear flag adds to the selection, so the rows of earlier passes stay
        // selected. The current index moves with each pass and ends on the last id of the list,
        // which matters to commands that work from the current row.
        list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
}

TEST_F(TasksWindowTest, TheTopFolderIsMadeOnceAndTheListShowsAFolderWithItsCounts)
{
    TTasksForm* window = open();
    const int top = topFolder();
    ASSERT_GT(top, 0);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Velm Zentavo  - Tasks"));
    TNavNode* root = window->vstTasksTree->Model()->FirstRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->Data()->FolderType, 300);
    EXPECT_EQ(root->Data()->Name, QStringLiteral("Tasks"));
    // A second window on the same database must find the existing top folder again: the id read
    // before this call is compared with the one read after it.
    open();
    EXPECT_EQ(module_->CountFolderItems(QStringLiteral("TaskEvents"), 0), 0);
    int topRows = 0;
    for (bool found = module_->Folders->Locate("FolderType", TVariant::FromInteger(300)); found;
         found = false)
        ++topRows;
    EXPECT_EQ(topRows, 1);
    EXPECT_EQ(top, topFolder());

    const int home = folder(top, "Home");
    // Five tasks, of which the first tab is to show four: "Waiting" is dropped by the status
    // filter, while the closed task and the one with a blank status still count. Only the first is
    // both open and past its due date, which gives the one overdue task.
    task(home, "overdue", "In Progress", today_ - 3);
    task(home, "closed", "Completed", today_ + 2, true);
    task(home, "waiting", "Waiting");
    task(home, "blank status", "");
    task(home, "deferred", "Deferred", today_ + 40);
    window = open();
    show(home);
    EXPECT_EQ(window->Counters().Items, 4);  // "Waiting" is no checked status
    EXPECT_EQ(window->Counters().Overdue, 1);
    EXPECT_EQ(window->labTotalFolderItems->text(), QStringLiteral("Items: 4"));
    EXPECT_EQ(window->labTotalOverdue->text(), QStringLiteral("Overdue: 1"));
    EXPECT_TRUE(window->labTotalOverdue->font().bold());
    // Every count names its status; every caption fits its column.
    EXPECT_EQ(window->labStatusCounts[1]->text(), QStringLiteral("In Progress: 1"));
    {
        QHeaderView* header = window->vstTasksList->header();
        // Measured with the header's own font, since the captions are drawn with it. Hidden
        // columns and those without a caption have nothing to fit and are skipped.
        const QFontMetrics metrics(header->font());
        for (int column = 0; column < header->count(); ++column) {
            const QString caption = header->model()->headerData(column, Qt::Horizontal).toString();
            if (header->isSectionHidden(column) || caption.isEmpty())
                continue;
            EXPECT_LE(metrics.horizontalAdvance(caption), header->sectionSize(column)) << caption.toStdString();
        }
    }
    // Each panel toggle is one button of the window: the status bar's three
    // and the record tabs toolbar's "Toggle Details In Full".
    for (QAction* toggle : {window->actTogglePanel_Nav, window->actTogglePanel_Details, window->actTogglePanel_Both,
                            window->actTogglePanel_DetailsFull}) {
        int buttons = 0;
        // findChildren searches the whole widget tree, so toolbars nested in panels are counted
        // too. A sum of 0 means the toggle was lost, 2 that it was put on two bars.
        for (QToolBar* bar : window->findChildren<QToolBar*>())
            buttons += int(bar->actions().count(toggle));
        EXPECT_EQ(buttons, 1) << toggle->text().toStdString();
    }

    // The closed tab lists one task; the navigator keeps the folder's own
    // five rows as its count, in the record and in Folders.
    window->TaskTabs->SetTabIndex(3);
    QApplication::processEvents();
    EXPECT_EQ(subjects(*window).join("|").toStdString(), QStringList({"closed"}).join("|").toStdString());
    EXPECT_FALSE(window->smfStatus[0]->isEnabled());
    // The folder's count ignores both the tab and the status filter: the list shows one task here
    // and the first tab showed four, but the folder holds five.
    EXPECT_EQ(window->vstTasksTree->FocusedNode()->Data()->NumOfItems, 5);
    ASSERT_TRUE(module_->Folders->Locate("id", TVariant::FromInteger(home)));
    EXPECT_EQ(module_->Folders->GetAsInteger("NumOfItems"), 5);
    EXPECT_TRUE(window->tbLogo()->findChild<QLabel*>(QStringLiteral("Image1"))->toolTip().startsWith(
        QStringLiteral("Retrieved items in ")));

    // Without "Access Items in Tasks Root" the top folder lists nothing.
    window->TaskTabs->SetTabIndex(0);
    show(top);
    // The top folder also lists the tasks of the folder below it, under the same status filter, so
    // the four tasks of "Home" appear here although none is filed in the top folder itself.
    EXPECT_EQ(window->Counters().Items, 4);
    users::RefusePermission(module_->CurrentUser.Permissions, 93);
    // Refusing the permission does not by itself change what is listed. Going to "Home" and back
    // makes the top folder a newly chosen one, so its list is built with the permission gone.
    show(home);
    show(top);
    EXPECT_EQ(window->Counters().Items, 0);
    EXPECT_EQ(window->ListModel()->rowCount(), 0);
}

TEST_F(TasksWindowTest, ATaskLinkSelectsItsFolderAndItsRow)
{
    TTasksForm* window = open();
    const int home = folder(topFolder(), "Home");
    const int other = folder(topFolder(), "Other");
    task(home, "first");
    const int parent = task(home, "parent");
    const int child = task(home, "child", "Not Started", 0, false, parent);
    task(other, "elsewhere");
    // The folders and tasks were written to the tables behind the first window's back, so a window
    // is opened again before they are looked for in its tree.
    window = open();
    // Starts in the wrong folder, so that the link has to change the folder as well as the row.
    // The folder id comes first in the link and the task id second.
    show(other);
    module_->OpenLink(QStringLiteral("task://%1/%2").arg(home).arg(child), false, TLinkSource::Program);
    QApplication::processEvents();
    EXPECT_EQ(window->vstTasksTree->FocusedNode()->Data()->Id, home);
    // The target is a sub-task, so the link has to reach a nested row and not only the top level
    // of the list.
    EXPECT_EQ(window->vstTasksList->currentIndex().data(kItemIdRole).toInt(), child);
}

TEST_F(TasksWindowTest, QuickTodosAreTypedInPlaceAndSubTodosTakeTheClipboard)
{
    const int errands = folder(topFolder(), "Errands");
    TTasksForm* window = open();
    show(errands);
    window->UpdateTaskActions();
    ASSERT_TRUE(window->actAddTodo->isEnabled());
    window->actAddTodo->trigger();
    typeSubject(QStringLiteral("Buy milk"));
    // The module's current task id is how the test learns the id of the record that the edit has
    // just created; it is read before another command can move it on.
    const int milk = module_->DatabaseState.CurrentTaskID;
    ASSERT_GT(milk, 0);
    EXPECT_EQ(row(milk).GetAsWideString("Subject"), QStringLiteral("Buy milk"));
    EXPECT_EQ(row(milk).GetAsInteger("FolderId"), errands);
    EXPECT_EQ(row(milk).GetAsDateTime("StartDate"), today_);
    EXPECT_EQ(row(milk).GetAsDateTime("DueDate"), today_);
    EXPECT_EQ(row(milk).GetAsWideString("ResourceID"), QStringLiteral("Administrator"));
    EXPECT_EQ(row(milk).GetAsWideString("EventID").size(), 36);
    // Strictly later than today_, so the creation stamp must carry a time of day; a bare date
    // would be equal and fail.
    EXPECT_GT(row(milk).GetAsDateTime("CreatedOn"), today_);

    // Has to be on the clipboard before the command runs, because the new row takes its subject
    // from there. Hence only Return is pressed below, with no typing.
    QApplication::clipboard()->setText(QStringLiteral("Oat milk"));
    ASSERT_TRUE(window->SelectTask(milk));
    window->UpdateTaskActions();
    ASSERT_TRUE(window->actAddSubTodo->isEnabled());
    window->actAddSubTodo->trigger();
    QApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    const int oat = module_->DatabaseState.CurrentTaskID;
    EXPECT_EQ(row(oat).GetAsInteger("ParentID"), milk);
    EXPECT_EQ(row(oat).GetAsWideString("Subject"), QStringLiteral("Oat milk"));
    EXPECT_EQ(subjects(*window).join("|").toStdString(), QStringList({"Buy milk", "  Oat milk"}).join("|").toStdString());

    // Without "Add Tasks" the command is gone.
    users::RefusePermission(module_->CurrentUser.Permissions, 28);
    // The enabled and visible states are brought up to date by this call, so a changed permission
    // shows on the action only afterwards.
    window->UpdateTaskActions();
    EXPECT_FALSE(window->actAddTodo->isEnabled());
    EXPECT_FALSE(window->actAddTodo->isVisible());
}

TEST_F(TasksWindowTest, DeletingAFolderAsksInItsNumberAndTakesItsTasksAlong)
{
    const int empty = folder(topFolder(), "Empty", 1);
    const int one = folder(topFolder(), "One", 2);
    const int twelve = folder(topFolder(), "Twelve", 3);
    const int parent = folder(topFolder(), "Parent", 4);
    folder(parent, "Child");
    task(one, "only");
    for (int i = 0; i < 12; ++i)
        task(twelve, "many");
    TTasksForm* window = open();

    // One case for each wording of the question: an empty folder, a single record and several.
    // Title, count and sentence are compared as one text, including the CR LF line ends.
    struct Case {
        int Folder;
        const char* Question;
    } cases[] = {
        {empty, "Empty\r\n\r\nAre you sure you want to delete this folder? Once deleted, you will not be able to "
                "retrieve it."},
        {one, "One (Contains 1 record)\r\n\r\nAre you sure you want to delete this folder and the 1 record residing "
              "in this folder? Once deleted, you will not be able to retrieve the data."},
        {twelve, "Twelve (Contains 12 records)\r\n\r\nAre you sure you want to delete this folder and all 12 records "
                 "residing in this folder? Once deleted, you will not be able to retrieve the data."},
    };
    for (const Case& c : cases) {
        // Made anew in each pass, so the size of 1 below counts this folder's question alone. It
        // answers No, and the twelve tasks are counted after the loop to show that a refusal
        // deletes nothing.
        DialogLog log(mrNoSlot);
        show(c.Folder);
        window->UpdateTaskActions();
        ASSERT_TRUE(window->actNavDelete->isEnabled());
        window->actNavDelete->trigger();
        ASSERT_EQ(log.texts.size(), 1);
        EXPECT_EQ(log.texts[0].toStdString(), std::string(c.Question));
    }
    EXPECT_EQ(module_->CountFolderItems(QStringLiteral("TaskEvents"), twelve), 12);
    {
        DialogLog log(mrYesSlot);
        show(twelve);
        window->actNavDelete->trigger();
        EXPECT_EQ(log.texts.size(), 1);
    }
    EXPECT_EQ(module_->CountFolderItems(QStringLiteral("TaskEvents"), twelve), 0);
    EXPECT_FALSE(module_->Folders->Locate("id", TVariant::FromInteger(twelve)));
    // The node above (One) is focused afterwards.
    EXPECT_EQ(window->vstTasksTree->FocusedNode()->Data()->Id, one);

    module_->Options.ConfirmDeleteItem = false;
    {
        DialogLog log;
        // No folder is shown first: the focus is still on "One", where the previous delete left
        // it, so this trigger deletes "One" and its task. With confirmation switched off, the
        // tasks go along without a question.
        window->actNavDelete->trigger();
        EXPECT_TRUE(log.texts.isEmpty());
    }
    EXPECT_FALSE(module_->Folders->Locate("id", TVariant::FromInteger(one)));
    EXPECT_EQ(module_->CountFolderItems(QStringLiteral("TaskEvents"), one), 0);

    // The top node and a folder with loaded children cannot be deleted; one
    // whose children are not loaded is refused with the sub-items message.
    show(topFolder());
    window->UpdateTaskActions();
    EXPECT_FALSE(window->actNavDelete->isEnabled());
    show(parent);
    TNavNode* node = window->vstTasksTree->FocusedNode();
    // As before the folder was ever opened: its child not read yet.
    window->vstTasksTree->Model()->ResetNode(node);
    // Guards the setup: with the children unread, the tree cannot tell that the folder has any, so
    // the command stays enabled and the delete itself has to find the child and refuse. If the
    // node were still loaded, the command would be disabled and that path never reached.
    ASSERT_FALSE(node->ChildrenLoaded());
    window->UpdateTaskActions();
    ASSERT_TRUE(window->actNavDelete->isEnabled());
    DialogLog refused;
    window->actNavDelete->trigger();
    ASSERT_EQ(refused.texts.size(), 1);
    EXPECT_EQ(refused.texts[0], QStringLiteral("Any Folder that contains sub-items cannot be deleted. You must first "
                                               "delete the sub-items before attempting to delete this Folder."));
    EXPECT_TRUE(module_->Folders->Locate("id", TVariant::FromInteger(parent)));
    // After the refusal the folder is treated like any other with children: the command is now
    // disabled, so the message is not met a second time.
    window->UpdateTaskActions();
    EXPECT_FALSE(window->actNavDelete->isEnabled());
}

TEST_F(TasksWindowTest, AFailedFolderDeleteSaysSoAndKeepsFolderAndTasks)
{
    const int folderId = folder(topFolder(), "Errands", 1);
    for (int i = 0; i < 3; ++i)
        task(folderId, "errand");
    TTasksForm* window = open();
    show(folderId);
    window->UpdateTaskActions();
    ASSERT_TRUE(window->actNavDelete->isEnabled());
    {
        // The second write of the delete fails: the user hears of it and
        // nothing is gone.
        DialogLog log(mrYesSlot);
        int writes = 0;
        // The hook answers true to let a write through. It yields true, false, true and so on, so
        // only the second write fails. The first one has succeeded by then, and keeping the folder
        // with all three tasks means that it has to be undone.
        module_->Zentv->WriteFailureHook = [&](const std::string&) { return ++writes != 2; };
        window->actNavDelete->trigger();
        // Must be cleared before the block ends, because the lambda refers to the local counter.
        // It also lets the second attempt below write normally.
        module_->Zentv->WriteFailureHook = nullptr;
        // Two dialogs in order: the usual question, then the failure message. The wording of the
        // second is left open; it just must not be empty.
        ASSERT_EQ(log.texts.size(), 2) << log.texts.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(log.texts[0].startsWith(QStringLiteral("Errands (Contains 3 records)")));
        EXPECT_FALSE(log.texts[1].isEmpty());
    }
    EXPECT_TRUE(module_->Folders->Locate("id", TVariant::FromInteger(folderId)));
    EXPECT_EQ(module_->CountFolderItems(QStringLiteral("TaskEvents"), folderId), 3);
    ASSERT_NE(window->vstTasksTree->FocusedNode(), nullptr);
    EXPECT_EQ(window->vstTasksTree->FocusedNode()->Data()->Id, folderId);
    {
        DialogLog log(mrYesSlot);
        // The same delete again with writes working: one question, no error, and folder and tasks
        // are gone. This shows that the failed attempt left nothing half done that would block a
        // retry.
        window->actNavDelete->trigger();
        EXPECT_EQ(log.texts.size(), 1);
    }
    EXPECT_FALSE(module_->Folders->Locate("id", TVariant::FromInteger(folderId)));
    EXPECT_EQ(module_->CountFolderItems(QStringLiteral("TaskEvents"), folderId), 0);
}

TEST_F(TasksWindowTest, MoveUpRenumbersTheLevel)
{
    const int a = folder(topFolder(), "A", 1), b = folder(topFolder(), "B", 2), c = folder(topFolder(), "C", 3);
    TTasksForm* window = open();
    show(c);
    window->UpdateTaskActions();
    ASSERT_TRUE(window->actNavMoveUp->isEnabled());
    window->actNavMoveUp->trigger();
    // Locate moves the table to the folder's record and the next line reads from that position, so
    // the two belong together. EXPECT is used because ASSERT needs a function returning void.
    auto order = [this](int Id) {
        EXPECT_TRUE(module_->Folders->Locate("id", TVariant::FromInteger(Id)));
        return module_->Folders->GetAsInteger("order");
    };
    // A, B, C had 1, 2, 3. Moving C up one place puts it between A and B, and the level is
    // numbered through again: A 1, C 2, B 3. A folder that is already first cannot move up.
    EXPECT_EQ(order(a), 1);
    EXPECT_EQ(order(c), 2);
    EXPECT_EQ(order(b), 3);
    show(a);
    window->UpdateTaskActions();
    EXPECT_FALSE(window->actNavMoveUp->isEnabled());
}

TEST_F(TasksWindowTest, RowsDroppedOnARowBecomeItsChildrenUnlessItLiesBelowThem)
{
    const int home = folder(topFolder(), "Home");
    const int one = task(home, "one"), two = task(home, "two"), three = task(home, "three");
    const int under = task(home, "under one", "Not Started", 0, false, one);
    TTasksForm* window = open();
    show(home);
    // A fixed sort order is needed, because the expected lists below depend on the order of rows
    // within each level.
    window->SortBy(tcSubject, true);
    selectRows(*window, {one, two});
    TTaskListModel* model = window->ListModel();
    // Onto a row below a dragged one: nothing moves, nothing is written.
    std::unique_ptr<QMimeData> refused(model->mimeData(window->vstTasksList->selectionModel()->selectedRows(0)));
    // Row and column -1 mean a drop onto the target row itself, not between rows. "under one" is a
    // child of "one", so the move would make "one" its own descendant. The whole drop is refused:
    // "two", which could have moved alone, stays at the top level too.
    model->dropMimeData(refused.get(), Qt::MoveAction, -1, -1, model->IndexOf(window->FindTaskNode(under)));
    EXPECT_EQ(row(one).GetAsInteger("ParentID"), 0);
    EXPECT_EQ(subjects(*window).join("|").toStdString(), QStringList({"one", "  under one", "three", "two"}).join("|").toStdString());

    selectRows(*window, {one, two});
    std::unique_ptr<QMimeData> data(model->mimeData(window->vstTasksList->selectionModel()->selectedRows(0)));
    model->dropMimeData(data.get(), Qt::MoveAction, -1, -1, model->IndexOf(window->FindTaskNode(three)));
    EXPECT_EQ(row(one).GetAsInteger("ParentID"), three);
    EXPECT_EQ(row(two).GetAsInteger("ParentID"), three);
    // "under one" was not dragged and keeps "one" as its parent, so it travels along and is now
    // two levels deep. The two dragged rows are sorted among themselves below "three".
    EXPECT_EQ(subjects(*window).join("|").toStdString(), QStringList({"three", "  one", "    under one", "  two"}).join("|").toStdString());
    // The loaded row must carry the new parent as well as the record, as the list goes on working
    // from the loaded rows.
    EXPECT_EQ(window->FindTaskNode(one)->Data.ParentId, three);
}

TEST_F(TasksWindowTest, ASubjectEditedInPlaceWritesOnlySubjectAndSortsAgain)
{
    const int home = folder(topFolder(), "Home");
    const int apple = task(home, "apple", "In Progress", today_ + 1, false, 0, 40);
    task(home, "banana");
    task(home, "cherry");
    TVelmDBTable& appleRow = row(apple);
    appleRow.Edit();
    // A recognisable old stamp: if the subject edit also touched the modification time, it could
    // not still read 12345.5 afterwards.
    appleRow.SetAsDateTime("LastModificationTime", 12345.5);
    appleRow.Post();
    TTasksForm* window = open();
    show(home);
    window->SortBy(tcSubject, true);
    EXPECT_EQ(subjects(*window).join("|").toStdString(), QStringList({"apple", "banana", "cherry"}).join("|").toStdString());
    ASSERT_TRUE(window->SelectTask(apple));
    window->UpdateTaskActions();
    window->actEditSubject->trigger();
    typeSubject(QStringLiteral("zucchini"));
    EXPECT_EQ(subjects(*window).join("|").toStdString(), QStringList({"banana", "cherry", "zucchini"}).join("|").toStdString());
    EXPECT_EQ(row(apple).GetAsWideString("Subject"), QStringLiteral("zucchini"));
    EXPECT_EQ(row(apple).GetAsDateTime("LastModificationTime"), 12345.5);
    EXPECT_EQ(row(apple).GetAsFloat("PercentComplete"), 40);
    EXPECT_EQ(row(apple).GetAsWideString("Status"), QStringLiteral("In Progress"));

    // Without "Edit Tasks" no editor opens.
    users::RefusePermission(module_->CurrentUser.Permissions, 29);
    // The right is looked up when the model is asked for the cell's flags, so the refusal works at
    // once on a list that is already loaded.
    EXPECT_FALSE(window->ListModel()->flags(window->ListModel()->IndexOf(window->FindTaskNode(apple), tcSubject)) &
                 Qt::ItemIsEditable);
}

TEST_F(TasksWindowTest, ChangeKindsWriteTheirColumnsAndTheRowsWithoutReloading)
{
    const int home = folder(topFolder(), "Home");
    const int zero = task(home, "zero", "Not Started", today_ + 5, false, 0, 0);
    const int forty = task(home, "forty", "Completed", today_ + 5, true, 0, 40);
    TVelmDBTable& fortyRow = row(forty);
    fortyRow.Edit();
    fortyRow.SetAsDateTime("CompletedDate", today_ - 2);
    fortyRow.Post();
    TTasksForm* window = open();
    show(home);
    selectRows(*window, {zero, forty});
    window->TBXSubmenuItem38->actions()[2]->trigger();  // "In Progress"
    // "In Progress" lifts an untouched task from 0 to 25 percent but keeps progress already made,
    // so 40 stays 40. For the completed task it also takes back the closing: Done is cleared and
    // the completion date is emptied to 0.
    EXPECT_EQ(row(zero).GetAsFloat("PercentComplete"), 25);
    EXPECT_EQ(row(forty).GetAsFloat("PercentComplete"), 40);
    EXPECT_EQ(row(forty).GetAsDateTime("CompletedDate"), 0);
    EXPECT_FALSE(row(forty).GetAsBoolean("Done"));
    EXPECT_EQ(window->FindTaskNode(forty)->Data.Status, QStringLiteral("In Progress"));

    module_->Options.TaskAutoClosedOnComplete = false;
    selectRows(*window, {zero});
    window->TBXSubmenuItem38->actions()[0]->trigger();  // "Completed 100%"
    // With automatic closing off, completing a task sets its status and completion date but leaves
    // it open, so status and Done have to be treated as two separate facts.
    EXPECT_FALSE(row(zero).GetAsBoolean("Done"));
    EXPECT_EQ(row(zero).GetAsWideString("Status"), QStringLiteral("Completed"));
    EXPECT_EQ(row(zero).GetAsDateTime("CompletedDate"), today_);
    selectRows(*window, {forty});
    window->UpdateTaskActions();
    window->actMarkAsClosed->trigger();
    EXPECT_TRUE(row(forty).GetAsBoolean("Done"));
    // Closing by hand sets only Done: the status stays "In Progress", and reopening brings the
    // task back with its 40 percent intact.
    EXPECT_EQ(row(forty).GetAsWideString("Status"), QStringLiteral("In Progress"));
    window->actMarkAsOpen->trigger();
    EXPECT_FALSE(row(forty).GetAsBoolean("Done"));
    EXPECT_EQ(row(forty).GetAsFloat("PercentComplete"), 40);
    // Still listed, the list not reloaded.
    EXPECT_EQ(subjects(*window).size(), 2);
}

TEST_F(TasksWindowTest, DeletingTasksAsksAndLeavesSubTasksAtTheTopLevel)
{
    const int home = folder(topFolder(), "Home");
    const int parent = task(home, "parent");
    task(home, "child", "Not Started", 0, false, parent);
    const int other = task(home, "other");
    // Links of the doomed task from either end go with it; others stay.
    ASSERT_TRUE(module_->AddLinkRecord(4000, parent, other, 4000));
    ASSERT_TRUE(module_->AddLinkRecord(1000, 9, parent, 4000));
    ASSERT_TRUE(module_->AddLinkRecord(4000, other, 9, 1000));
    TTasksForm* window = open();
    show(home);
    ASSERT_TRUE(window->SelectTask(parent));
    DialogLog log;
    window->UpdateTaskActions();
    window->actTaskDelete->trigger();
    ASSERT_EQ(log.texts.size(), 1);
    EXPECT_EQ(log.texts[0], QStringLiteral("Are you sure you want to delete the selected tasks?"));
    EXPECT_FALSE(module_->TaskEvents->Locate("id", TVariant::FromInteger(parent)));
    EXPECT_EQ(module_->CountLinks(parent, 4000), 0);
    // The surviving task had two links, one with the deleted task and one with item 9. Only the
    // second may remain.
    EXPECT_EQ(module_->CountLinks(other, 4000), 1);
    QStringList listed = subjects(*window);
    // The test sets no sort order, so the names are sorted before comparing. "child" has no
    // leading spaces, which shows that it now stands at the top level rather than vanishing with
    // its parent.
    listed.sort();
    EXPECT_EQ(listed, QStringList({"child", "other"}));
}

TEST_F(TasksWindowTest, GroupingByAColumnMakesGroupRowsWithCounts)
{
    const int home = folder(topFolder(), "Home");
    task(home, "b1", "Not Started");
    task(home, "c1", "Deferred");
    task(home, "b2", "Not Started");
    TTasksForm* window = open();
    show(home);
    window->GroupByItemClick(tcStatus);
    window->SortBy(tcSubject, false);
    EXPECT_EQ(window->vstTasksList->header()->logicalIndex(0), int(tcStatus));
    // The descending order applies to the tasks inside a group, b2 before b1, while the groups
    // themselves still run from "Deferred" to "Not Started".
    EXPECT_EQ(subjects(*window).join("|").toStdString(), QStringList({"[Deferred]", "  c1", "[Not Started]", "  b2", "  b1"}).join("|").toStdString());
    TTaskListModel* model = window->ListModel();
    const QModelIndex group = model->index(1, tcStatus);
    // A group's caption ends in a space, and FindGroupNode below is given its text with that space
    // too.
    EXPECT_EQ(group.data(Qt::DisplayRole).toString(), QStringLiteral("Not Started "));
    EXPECT_EQ(group.data(kTaskGroupCountRole).toString(), QStringLiteral("2 items"));
    // A group row carries the data of its first task but must not offer that task's id; otherwise
    // code that collects ids by this role would take the group for a task.
    EXPECT_FALSE(group.data(kItemIdRole).isValid());
    // Task rows leave the grouped column blank, since the group row above already names the value.
    EXPECT_EQ(model->index(0, tcStatus, group).data(Qt::DisplayRole).toString(), QString());
    EXPECT_EQ(window->FindGroupNode(tcStatus, QStringLiteral("Deferred "))->Children.size(), 1u);
    window->tbiCollapseAllTasks->trigger();
    EXPECT_FALSE(window->vstTasksList->isExpanded(group));
    EXPECT_FALSE(window->smiExpandAllTasks->isChecked());
    // -1 ends the grouping, and the subject column moves back to the first visual position, where
    // the tree is drawn.
    window->GroupByItemClick(-1);
    EXPECT_EQ(window->vstTasksList->header()->logicalIndex(0), int(tcSubject));
}

// The value of Key in section Section of the settings file.
QString setting(const QString& Section, const QString& Key)
{
    // Reads through a registry object of its own, so it sees what was written to the file and not
    // what a window holds. A missing section or key gives an empty string.
    TvelmRegistry registry(MainSettingsFile());
    return registry.OpenKey(Section, false) && registry.ValueExists(Key) ? registry.ReadString(Key) : QString();
}

TEST_F(TasksWindowTest, TheSettingsOfSectionTasksComeBackInTheNextWindow)
{
    TTasksForm* window = open();
    // No grouping stored: the hierarchy with Subject as the tree column.
    EXPECT_EQ(window->GroupByColumn(), -1);
    EXPECT_EQ(window->vstTasksList->header()->logicalIndex(0), int(tcSubject));
    EXPECT_EQ(window->SortColumn(), int(tcDueDate));
    EXPECT_FALSE(window->SortAscending());
    window->GroupByItemClick(tcPriority);
    window->SortBy(tcSubject, true);
    window->smfStatus[1]->setChecked(false);
    window->tbiDue[tdThisWeek]->setChecked(true);
    window->tbiHighlightOverdueTasks->setChecked(true);
    window->TaskTabs->SetTabIndex(1);
    window->vstTasksList->header()->resizeSection(tcDueDuration, 140);
    window->SplitterTasksDet->SetShrunken(false);
    window->SaveSettings();
    // Collapsed afterwards: the stored height stays the last one written.
    const QString height = setting(QStringLiteral("Tasks"), QStringLiteral("PanelTasksDet.height"));
    ASSERT_FALSE(height.isEmpty());
    window->SplitterTasksDet->SetShrunken(true);
    // The second save runs with the details panel collapsed. If it wrote the current height, the
    // next window would have no useful height to open the panel to, so only the shrunken flag may
    // change.
    window->SaveSettings();
    EXPECT_EQ(setting(QStringLiteral("Tasks"), QStringLiteral("PanelTasksDet.height")), height);
    EXPECT_EQ(setting(QStringLiteral("Tasks"), QStringLiteral("SplitterTasksDet.shrunken")), QStringLiteral("1"));
    // The column is stored as its number, so this pins tcPriority to 10. Renumbering the columns
    // would make existing settings group by a different one.
    EXPECT_EQ(setting(QStringLiteral("Tasks"), QStringLiteral("taskgroupbycolumn")), QStringLiteral("10"));

    TTasksForm* again = open();
    EXPECT_EQ(again->GroupByColumn(), int(tcPriority));
    EXPECT_EQ(again->vstTasksList->header()->logicalIndex(0), int(tcPriority));
    EXPECT_EQ(again->SortColumn(), int(tcSubject));
    EXPECT_TRUE(again->SortAscending());
    EXPECT_FALSE(again->smfStatus[1]->isChecked());
    EXPECT_TRUE(again->tbiDue[tdThisWeek]->isChecked());
    // The due filters exclude one another: restoring "this week" must also release "all".
    EXPECT_FALSE(again->tbiDue[tdAll]->isChecked());
    EXPECT_TRUE(again->tbiHighlightOverdueTasks->isChecked());
    EXPECT_EQ(again->TaskTabs->TabIndex(), 1);
    EXPECT_EQ(again->vstTasksList->header()->sectionSize(tcDueDuration), 140);
    EXPECT_TRUE(again->SplitterTasksDet->Shrunken());
    // The height can be compared only once the panel is open again, as it came back collapsed.
    again->SplitterTasksDet->SetShrunken(false);
    EXPECT_EQ(QString::number(again->PanelTasksDet->height()), height);
}

TEST(TaskListDelegate, ProgressBarColoursAndFloor)
{
    EXPECT_EQ(TaskProgressBarColor(95), 0xC0DCC0u);
    EXPECT_EQ(TaskProgressBarColor(50), 0xF0CAA6u);
    EXPECT_EQ(TaskProgressBarColor(25), 0xF0FBFFu);
    EXPECT_EQ(TaskProgressBarWidth(5, 100), 0);  // 5 - 4 pixels: under the floor
    // Half of 100 pixels is 50, less the same 4 pixels, which leaves 46.
    EXPECT_EQ(TaskProgressBarWidth(50, 100), 46);
}

TEST_F(TasksWindowTest, Screenshots)
{
    const int home = folder(topFolder(), "Home", 1);
    const int work = folder(topFolder(), "Work", 2);
    folder(topFolder(), "Garden", 3);
    // statuses and percents run in parallel and are both indexed by i % 6, so they must keep the
    // same length and order.
    const char* statuses[] = {"Not Started", "In Progress", "Completed", "Waiting on someone",
                              "Waiting for something", "Deferred"};
    const double percents[] = {0, 30, 100, 60, 10, 95};
    int parent = 0;
    for (int i = 0; i < 20; ++i) {
        // The numbers are padded to two digits so that sorting by text gives the numeric order.
        // Due dates run from two days ago to four days ahead, and Done is set just where the
        // status is "Completed". The text from qPrintable lives only until this statement ends.
        const int id = task(work, qPrintable(QStringLiteral("Task %1").arg(i + 1, 2, 10, QLatin1Char('0'))),
                            statuses[i % 6], today_ + (i % 7) - 2, i % 6 == 2, i % 5 == 4 ? parent : 0, percents[i % 6]);
        // Remembered after the task is made, so a parent never becomes its own child. For i = 4,
        // "Task 05" goes below "Task 01"; for i = 9, "Task 10" goes below "Task 06".
        if (i % 5 == 0)
            parent = id;
        if (i % 4 == 1) {
            TVelmDBTable& styled = row(id);
            styled.Edit();
            styled.SetAsFloat("BackColor", double(0xE0F0FF));
            styled.SetAsInteger("FontColor", 0x800000);
            styled.SetAsWideString("FontStyle", QStringLiteral("B"));
            styled.Post();
        }
    }
    Q_UNUSED(home);
    TTasksForm* window = open();
    window->tbiHighlightOverdueTasks->trigger();
    show(work);
    window->SortBy(tcSubject, true);
    QApplication::processEvents();
    const QString folderPath = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    QDir().mkpath(folderPath);
    const QImage shot = window->grab().toImage();
    ASSERT_TRUE(shot.save(folderPath + "/tasks-window.png"));
    EXPECT_EQ(window->Counters().Items, 20);
    // The overdue rows are red.
    TTaskRow* overdue = window->ListModel()->Tree().Walk(
        [this](TTaskRow* Row) { return !Row->Data.Done && Row->Data.DueDate < today_ && Row->Data.DueDate > 1; });
    // The search skips due dates of 1 or less, which stand for tasks without one. "Task 01"
    // qualifies: it is open and was due two days ago.
    ASSERT_NE(overdue, nullptr);
    EXPECT_EQ(window->ListModel()->IndexOf(overdue).data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));

    window->GroupByItemClick(tcStatus);
    QApplication::processEvents();
    ASSERT_TRUE(window->grab().toImage().save(folderPath + "/tasks-grouped.png"));
    // rowCount without a parent counts the top level only, and that is one group for each of the
    // six statuses.
    EXPECT_EQ(window->ListModel()->rowCount(), 6);
}

}  // namespace

namespace {

// The list's drag as the navigator takes it: onto another folder the tasks
// move with both counts and leave the list.
TEST_F(TasksWindowTest, RowsDraggedOntoANavigatorFolderMoveThere)
{
    const int home = folder(topFolder(), "Home", 1);
    const int work = folder(topFolder(), "Work", 2);
    const int a = task(home, "a"), b = task(home, "b"), c = task(home, "c");
    TTasksForm* window = open();
    show(home);
    selectRows(*window, {a, b});
    // What the list's drag carries for the navigator.
    TNavDragItems items;
    items.Source = TNavDragSource::TasksList;
    // Built by hand from the list's selection in place of a real mouse drag; the drop handler gets
    // the source, the ids and the target node directly.
    items.Ids = SelectedItemIds(*window->vstTasksList);
    ASSERT_EQ(items.Ids.size(), 2u);
    const int homeCount = window->vstTasksTree->FocusedNode()->Data()->NumOfItems;
    EXPECT_EQ(homeCount, 3);
    module_->vstPlannersTreeDragDrop(window->vstTasksTree, items, TNavDropMode::On,
                                     module_->FindNodeById(window->vstTasksTree, work));
    QApplication::processEvents();
    EXPECT_EQ(row(a).GetAsInteger("FolderId"), work);
    EXPECT_EQ(row(b).GetAsInteger("FolderId"), work);
    auto stored = [this](int Id) {
        EXPECT_TRUE(module_->Folders->Locate("id", TVariant::FromInteger(Id)));
        return module_->Folders->GetAsInteger("NumOfItems");
    };
    // The stored counts follow the move: two tasks arrive in "Work", and "Home" drops from three
    // to one.
    EXPECT_EQ(stored(work), 2);
    EXPECT_EQ(stored(home), 1);
    EXPECT_EQ(window->FindTaskNode(a), nullptr);
    EXPECT_EQ(window->FindTaskNode(b), nullptr);
    EXPECT_NE(window->FindTaskNode(c), nullptr);
}

}  // namespace

namespace {

TEST_F(TasksWindowTest, RowsApartInTheListDropTogether)
{
    const int home = folder(topFolder(), "Home");
    const int undated = task(home, "undated", "");
    const int late = task(home, "late", "Waiting for something", today_ - 1);
    const int target = task(home, "target", "Deferred", today_ + 25);
    task(home, "between", "Deferred", today_ + 3);
    TTasksForm* window = open();
    show(home);
    selectRows(*window, {undated, late});
    std::unique_ptr<QMimeData> data(
        window->ListModel()->mimeData(window->vstTasksList->selectionModel()->selectedRows(0)));
    // The ids travel as text separated by single spaces, so two parts mean that both selected rows
    // made it into the drag.
    EXPECT_EQ(data->data(QString::fromLatin1(kTaskIdsMimeType)).split(' ').size(), 2);
    window->ListModel()->dropMimeData(data.get(), Qt::MoveAction, -1, -1,
                                      window->ListModel()->IndexOf(window->FindTaskNode(target)));
    EXPECT_EQ(row(undated).GetAsInteger("ParentID"), target);
    EXPECT_EQ(row(late).GetAsInteger("ParentID"), target);
}

}  // namespace

namespace {

TEST_F(TasksWindowTest, PanelTogglesFollowTheirRules)
{
    TTasksForm* window = open();
    TVelmSplitter* nav = window->SplitterTasks;
    TVelmSplitter* det = window->SplitterTasksDet;
    window->actTogglePanel_Nav->trigger();
    EXPECT_TRUE(nav->Shrunken());
    // Only one collapsed: "both" changes nothing.
    window->actTogglePanel_Both->trigger();
    EXPECT_TRUE(nav->Shrunken());
    EXPECT_FALSE(det->Shrunken());
    window->actTogglePanel_Nav->trigger();
    EXPECT_FALSE(nav->Shrunken());
    // With both panels open, "both" collapses them, and with both collapsed it opens them again.
    // Only the mixed state, tested above, is left alone.
    window->actTogglePanel_Both->trigger();
    EXPECT_TRUE(nav->Shrunken());
    EXPECT_TRUE(det->Shrunken());
    window->UpdateTaskActions();
    // Details cannot fill the window while their own panel is collapsed, so that command is off
    // until the panel is opened again.
    EXPECT_FALSE(window->actTogglePanel_DetailsFull->isEnabled());
    window->actTogglePanel_Both->trigger();
    EXPECT_FALSE(nav->Shrunken());
    EXPECT_FALSE(det->Shrunken());
    EXPECT_GE(window->PanelTasksNav->width(), 50);

    // Details in full hides the list and the navigator, and back.
    window->UpdateTaskActions();
    ASSERT_TRUE(window->actTogglePanel_DetailsFull->isEnabled());
    window->actTogglePanel_DetailsFull->trigger();
    // isVisibleTo asks whether the panel would show if the window did, so the check does not
    // depend on the window being on screen.
    EXPECT_FALSE(window->Panel12->isVisibleTo(window));
    EXPECT_FALSE(window->PanelTasksNav->isVisibleTo(window));
    EXPECT_EQ(window->PanelTasksDet->height(), window->Panel10->height());
    window->actTogglePanel_DetailsFull->trigger();
    EXPECT_TRUE(window->Panel12->isVisibleTo(window));
    EXPECT_TRUE(window->PanelTasksNav->isVisibleTo(window));
    EXPECT_EQ(window->PanelTasksDet->height(), 221);
    // The list was hidden and could not hold the focus, so leaving the full view has to give it
    // back for the keyboard to work there again.
    EXPECT_EQ(QApplication::focusWidget(), window->vstTasksList);
    // The tab strip takes the filter bar's width less 302, at least 160.
    EXPECT_EQ(window->PanelTaskTabs->width(), std::max(160, window->tbTaskFilter->width() - 302));
}

}  // namespace
