// The mail window's marks, moves, folder commands, flags and colours
// offscreen: the counts table through the window's own commands for users of
// mail groups 0, 2 and 12 with the navigator's nodes compared after every
// step, the progress window of emptying, the marks in the top folder, the
// walk to the next unread message, duplicates, dragging rows onto a folder,
// the folder commands as a table of cases, flag markers and colours with
// the screenshot of the list.
#include "sections/mail/window/mail_window_test_support.h"

#include "app/navigator/choose_item_folder_form.h"
#include "app/navigator/navigator_drag.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/progress_forms.h"
#include "sections/mail/engine/mail_counts_test_support.h"
#include "sections/mail/engine/mail_folders.h"
#include "sections/mail/window/mail_list_model.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTreeView>
#include <QWidgetAction>

using namespace mailtest;
using namespace mailcounts;

namespace {

// Answers every message dialog with Answer and keeps their texts.
struct TDialogs {
    // The lambda captures this, so the object has to stay where it was built for as long as the
    // presenter is installed. With no argument every question is answered yes.
    explicit TDialogs(int Answer = mrYesSlot)
        : presenter([this, Answer](TteDynaMess& Dialog) {
              texts << Dialog.MessageLabel->text();
              return Answer;
          })
    {
    }
    // Declared before the presenter, so it is built first and destroyed last; a dialog answered at
    // any time in the presenter's life finds a live list.
    QStringList texts;
    TScopedDynaMessPresenter presenter;
};

// Counts the progress windows shown while it lives.
class TProgressWatch : public QObject {
public:
    // A filter on the application object sees the events of the other objects too, so a progress
    // window that a command creates internally is noticed without a pointer to it.
    TProgressWatch() { qApp->installEventFilter(this); }
    ~TProgressWatch() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject* Object, QEvent* Event) override
    {
        // The cast picks out the progress form among all the widgets that get a Show event.
        // Showing the same form twice would count twice.
        if (Event->type() == QEvent::Show && dynamic_cast<TDBProgressForm*>(Object))
            ++shown;
        // False lets the event travel on; true would swallow it and change the behaviour under
        // test.
        return false;
    }
};

// Makes exactly the given messages the selection, the first of them current. The assertion inside
// returns from this helper alone, so after an unlisted id the calling test goes on with the rows
// selected so far.
void selectIds(TMailsForm& Window, const std::vector<int>& Ids)
{
    QItemSelectionModel* selection = Window.vstMailsList->selectionModel();
    selection->clearSelection();
    bool first = true;
    for (int id : Ids) {
        // The row is looked up anew for each id because it depends on the folder shown and on the
        // sort order.
        const int row = Window.ListModel()->RowOfId(id);
        ASSERT_GE(row, 0) << "message " << id << " is not listed";
        const QModelIndex index = Window.ListModel()->index(row, mail::mcSubject);
        // The first row replaces the selection and becomes the current index, which the walking
        // commands start from. Later rows are added with Select alone, which leaves the current
        // index in place.
        if (first)
            selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        else
            selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        first = false;
    }
    QApplication::processEvents();
}

// The list of the focused folder loaded again (after the engine's calls
// changed what it shows behind its back).
void reload(Tdm& Module, TMailsForm& Window)
{
    // Activates the node that already has the focus, so the folder stays the same while its
    // contents are read again. Without a focused node nothing is loaded.
    if (TNavNode* node = Window.vstMailsTree->FocusedNode())
        Module.ActivateNavigatorNode(Window.vstMailsTree, node);
    QApplication::processEvents();
}

// Runs a command as a user could: the enabled state is worked out for the present selection first,
// then the action must be enabled. QAction::trigger does nothing on a disabled action, so without
// the check a command that never ran could pass unnoticed.
void trigger(TMailsForm& Window, QAction* Action)
{
    Window.UpdateMailActions();
    ASSERT_TRUE(Action->isEnabled()) << Action->objectName().toStdString();
    Action->trigger();
    QApplication::processEvents();
}

// Carries out the steps of the counts table with the window's commands. Each step on messages
// shows the folder and selects the rows first, since the commands work on the selection; Check
// then compares the navigator with the database.
class WindowRunner : public TCountRunner {
public:
    WindowRunner(Tdm& Module, TMailsForm& Window) : FModule(Module), FWindow(Window) {}
    void Show(int FolderId)
    {
        FModule.SelectNodeById(FWindow.vstMailsTree, FolderId);
        QApplication::processEvents();
    }
    void Mark(mail::TMarkKind Kind, const std::vector<int>& Ids, int FolderId) override
    {
        Show(FolderId);
        selectIds(FWindow, Ids);
        // Indexed by the number of the mark kind, so the four actions must stand in the order of
        // mail::TMarkKind. A kind added to the enumeration needs an entry here, or the index runs
        // past the end.
        QAction* actions[] = {FWindow.actMarkSelectedAsRead, FWindow.actMarkSelectedAsUnRead,
                              FWindow.actMarkSelectedAsReplied, FWindow.actMarkSelectedAsNotReplied};
        trigger(FWindow, actions[int(Kind)]);
    }
    void Move(const std::vector<int>& Ids, int From, int To) override
    {
        Show(From);
        selectIds(FWindow, Ids);
        // Calls the window's move directly with the target, because the menu command would first
        // ask for a folder through the chooser dialog.
        FWindow.MoveSelectedMessages(To, false);
    }
    void MoveToSpam(const std::vector<int>& Ids, int FolderId) override
    {
        Show(FolderId);
        selectIds(FWindow, Ids);
        trigger(FWindow, FWindow.actMoveToSpam);
    }
    void Delete(const std::vector<int>& Ids, int FolderId) override
    {
        Show(FolderId);
        selectIds(FWindow, Ids);
        trigger(FWindow, FWindow.actDeletMail);
    }
    void Empty(int FolderId) override
    {
        // The folder is not shown first: its id merely chooses between the two commands, and any
        // id other than the spam folder's means the Deleted folder.
        const bool spam = FolderId == mail::SpecialMailFolderId(FModule, mail::kMailSpam);
        trigger(FWindow, spam ? FWindow.actEmptySpamFolder : FWindow.actEmptyDeletedFolder);
    }
    void Check(const TCountWorld& World, const char* What) override
    {
        for (TFolderRole role : kAllRoles) {
            const int folder = World.Folder(role);
            TNavNode* node = FModule.FindLoadedNodeById(FWindow.vstMailsTree, folder);
            // A node that the tree has not loaded carries no counts to compare, so its folder is
            // passed over rather than failed.
            if (!node || !node->Data())
                continue;
            // The node's numbers are put into the same structure the engine returns, so one text
            // function formats both sides and a failure shows them alike. The read counts are
            // compared for every mail group, not just for the current user's.
            mail::TFolderCounts shown;
            shown.Items = node->Data()->NumOfItems;
            for (int group = 0; group < mail::kMailGroupCount; ++group)
                shown.Read[size_t(group)] = node->Data()->NumOfReadUser[size_t(group)];
            EXPECT_EQ(CountsText(shown), CountsText(mail::StoredFolderCounts(FModule, folder)))
                << What << ", node of folder " << folder;
            const QString text = FWindow.vstMailsTree->IndexOf(node).data(kStaticTextRole).toString();
            // A minus sign would mean a count that fell below zero. The check looks at the whole
            // node text, so the names of the folders in the table must contain no hyphen.
            EXPECT_FALSE(text.contains(QLatin1Char('-'))) << What << ": " << text.toStdString();
            // Of the three groups the table runs with, 12 alone is above 9; for that user the node
            // text must not mention unread messages.
            if (FModule.CurrentUser.EmailGroup > 9) {
                EXPECT_FALSE(text.contains(QStringLiteral("unread"))) << What << ": " << text.toStdString();
            }
        }
    }

private:
    // Both are references, so the module and the window must outlive the runner.
    Tdm& FModule;
    TMailsForm& FWindow;
};

}  // namespace

TEST_F(MailWindowTest, TheCountsTableThroughTheWindowForEachMailGroup)
{
    for (int group : {0, 2, 12}) {
        SCOPED_TRACE("mail group " + std::to_string(group));
        // The framework has already called SetUp before the body starts, so each pass tears down
        // first and builds a new fixture. The last pass is torn down by the framework, which keeps
        // the calls paired, and no group inherits the counts of the one before.
        TearDown();
        window_ = nullptr;
        SetUp();
        // Set before the world is made and the window opened, so that both work for a user of this
        // group from the start.
        module_->CurrentUser.EmailGroup = group;
        const TCountWorld world = MakeCountWorld(*module_);
        TMailsForm* window = open();
        // The runner passes over nodes that are not loaded; expanding the Deleted folder lets
        // sub-folders below it take part in the comparison.
        if (TNavNode* deleted = module_->FindNodeById(window->vstMailsTree, world.Folder(TFolderRole::Deleted)))
            window->vstMailsTree->SetExpanded(deleted, true);
        TDialogs dialogs;
        WindowRunner runner(*module_, *window);
        RunCountTable(runner, world, ModuleSource(*module_));
        // The whole table raises five dialogs, each answered yes. One more or one fewer means that
        // a command began to ask or ceased to.
        EXPECT_EQ(dialogs.texts.size(), 5) << dialogs.texts.join(QStringLiteral(" / ")).toStdString();
    }
}

TEST_F(MailWindowTest, EmptyingShowsTheProgressAbove20AndTheNodeShowsNoCount)
{
    slice().EnsureDefaultMailFolders();
    const int deleted = mail::SpecialMailFolderId(*module_, mail::kMailDeleted);
    const int old = module_->AddFolder(deleted, 1301, QString(), 2, 0, -1, QStringLiteral("Old"));
    TMailsForm* window = open();
    TDialogs dialogs;
    // The two sides of the limit: 20 messages are removed without a progress window, 21 with one.
    // The second pass works on the folder that the first one emptied.
    for (const int count : {20, 21}) {
        SCOPED_TRACE(count);
        for (int n = 0; n < count; ++n) {
            // n % 10 repeats the ten message texts, yet each store must succeed as a message of
            // its own; the list count below confirms that repeats are not merged.
            mail::TStored stored;
            ASSERT_TRUE(mail::StoreReceivedMessage(*module_, stored, deleted, -1, false, 0,
                                                   MimeMessage::parse(CountMessage(n % 10), MimeMode::Raw), 0, {}));
        }
        // One more message goes into the sub-folder in each pass and must survive the emptying,
        // which is why the totals below are 1 after the first pass and 2 after the second.
        mail::TStored kept;
        ASSERT_TRUE(mail::StoreReceivedMessage(*module_, kept, old, -1, false, 0,
                                               MimeMessage::parse(CountMessage(1), MimeMode::Raw), 0, {}));
        show(deleted);
        // The messages were stored through the engine while the window was open, so the list is
        // loaded again before it is counted.
        reload(*module_, *window);
        EXPECT_EQ(window->ListModel()->Count(), count);
        // The id not looked up yet: the command finds the folder itself.
        module_->SetSpecialFolderId(mail::kMailDeleted, 0);
        // Created anew in each pass, so its count starts at zero and covers this one command.
        TProgressWatch watch;
        trigger(*window, window->actEmptyDeletedFolder);
        EXPECT_EQ(watch.shown, count > 20 ? 1 : 0);
        // The command must have found the folder by itself and stored its id again in place of the
        // zero.
        EXPECT_EQ(module_->SpecialFolderId(mail::kMailDeleted), deleted);
        EXPECT_EQ(window->ListModel()->Count(), 0);
        EXPECT_EQ(staticText(deleted), QString()) << "no count shown";
        // The join counts messages that have both a list row and a body. The plain count of bodies
        // below must give the same number, otherwise bodies without a list row were left behind.
        TVelmDBQuery left(module_->Zentv.get());
        left.GetSQL()->SetText("SELECT COUNT(*) AS n FROM EmailBody b, EmailList l WHERE b.id = l.BodyId");
        left.Open();
        EXPECT_EQ(left.GetAsInteger("n"), count == 20 ? 1 : 2) << "the sub-folder's messages stay";
        TVelmDBQuery bodies(module_->Zentv.get());
        bodies.GetSQL()->SetText("SELECT COUNT(*) AS n FROM EmailBody");
        bodies.Open();
        EXPECT_EQ(bodies.GetAsInteger("n"), count == 20 ? 1 : 2) << "no body of a removed message is left";
    }
    // value(0) yields an empty string when no dialog appeared, so a missing question fails the
    // comparison instead of reading outside the list.
    EXPECT_EQ(dialogs.texts.value(0),
              QStringLiteral("Are you sure you want to remove all messages from the root of the Deleted Folder?\r\n"
                             "WARNING: This may take a long time."));
}

TEST_F(MailWindowTest, MarkAllInTheTopFolderCountsInEachMessagesOwnFolderAndNextUnreadWalks)
{
    const std::vector<int> ids = storeSamples();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    TVelmDBQuery general(module_->Zentv.get());
    general.GetSQL()->SetText("SELECT id FROM Folders WHERE FolderType = 1301");
    general.Open();
    const int user = general.GetAsInteger("id");
    // Two of the six samples move to the user folder, so the Inbox keeps ids[0] to ids[3]. This
    // split is what lets the later checks tell the folders' own counts apart.
    mail::MoveMessages(*module_, {ids[4], ids[5]}, user);
    const int root = module_->GetFolderIdByType(mail::kMailTopFolder);
    TMailsForm* window = open();

    // The walk: read rows are passed over, the last unread one ends it.
    show(inbox);
    std::vector<mail::TMessageMarks> marks{{ids[1], 0, 0, false}, {ids[2], 0, 0, false}};
    mail::MarkMessages(*module_, marks, mail::TMarkKind::Read, 0);
    reload(*module_, *window);
    window->SortBy(mail::mcSent, true);
    // The walk starts at ids[0]. With ids[1] and ids[2] read, the next unread message is ids[3],
    // and the two further steps find nothing beyond it and stay there.
    selectIds(*window, {ids[0]});
    QStringList walk;
    for (int n = 0; n < 3; ++n) {
        trigger(*window, window->actGoToNextUnread);
        walk << QString::number(window->ListModel()->RowAt(window->vstMailsList->currentIndex())->Id);
    }
    EXPECT_EQ(walk, (QStringList{QString::number(ids[3]), QString::number(ids[3]), QString::number(ids[3])}));
    // Going back passes over the same two read rows and stops at ids[0], which also shows that
    // being the current row did not mark it as read.
    trigger(*window, window->actGoToPreviousUnread);
    EXPECT_EQ(window->ListModel()->RowAt(window->vstMailsList->currentIndex())->Id, ids[0]);

    show(root);
    // The top folder lists the messages of the folders below it: four from the Inbox and two from
    // the user folder.
    EXPECT_EQ(window->ListModel()->Count(), 6);
    trigger(*window, window->actMarkAllAsRead);
    EXPECT_EQ(mail::StoredFolderCounts(*module_, inbox).Read[0], 4);
    EXPECT_EQ(mail::StoredFolderCounts(*module_, user).Read[0], 2);
    // The top folder holds no message itself, so its own stored count stays at zero although the
    // command was given there.
    EXPECT_EQ(mail::StoredFolderCounts(*module_, root).Read[0], 0);
    EXPECT_EQ(window->labTotalFolderUnRead->text(), QStringLiteral("Unread: 0"));
    // With nothing left unread the node text is the bare total; the unread part is dropped instead
    // of showing a zero.
    EXPECT_EQ(staticText(inbox), QStringLiteral("(4)"));
    // No explicit update of the actions comes in between, so the command and its events must have
    // refreshed this state themselves.
    EXPECT_FALSE(window->actGoToNextUnread->isEnabled());
    // Marking them read again changes nothing.
    trigger(*window, window->actMarkAllAsRead);
    EXPECT_EQ(mail::StoredFolderCounts(*module_, inbox).Read[0], 4);
}

TEST_F(MailWindowTest, HighlightDuplicatesSelectsTheLaterCopies)
{
    slice().EnsureDefaultMailFolders();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    std::vector<int> ids;
    const QByteArray copy = CountMessage(1);
    QByteArray longer = copy;
    // Differs from the copy in the body text alone, so a comparison by subject or other headers
    // would wrongly select it.
    longer.replace("Body 1", "Body 1 and more");
    // The first, third and fifth messages are equal byte for byte; the second has the longer body
    // and the fourth is another message.
    for (const QByteArray& bytes : {copy, longer, copy, CountMessage(2), copy}) {
        mail::TStored stored;
        ASSERT_TRUE(mail::StoreReceivedMessage(*module_, stored, inbox, -1, false, 0,
                                               MimeMessage::parse(bytes, MimeMode::Raw), 0, {}));
        ids.push_back(stored.ListId);
    }
    TMailsForm* window = open();
    show(inbox);
    // The equal copies tie under this order, so which of them comes first is not assumed but read
    // from the model's rows below.
    window->SortBy(mail::mcSubject, true);
    // The first copy in the list's order stays unselected.
    std::vector<int> copies;
    for (const mail::TMailNodeData& row : window->ListModel()->Rows())
        if (row.Id == ids[0] || row.Id == ids[2] || row.Id == ids[4])
            copies.push_back(row.Id);
    ASSERT_EQ(copies.size(), 3u);
    trigger(*window, window->actHighlightDuplicates);
    std::vector<int> selected = window->SelectedMessageIds();
    std::vector<int> later{copies[1], copies[2]};
    // Both lists are sorted because the test is about which messages are selected, not in which
    // order they are returned.
    std::sort(selected.begin(), selected.end());
    std::sort(later.begin(), later.end());
    EXPECT_EQ(selected, later);
}

TEST_F(MailWindowTest, DraggingTwoRowsOntoAUserFolderMovesThemWithTheirCounts)
{
    const std::vector<int> ids = storeSamples();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    // One message of the first pair is read beforehand, so the move has to carry a read count
    // along as well as a total.
    std::vector<mail::TMessageMarks> marks{{ids[0], 0, 0, false}};
    mail::MarkMessages(*module_, marks, mail::TMarkKind::Read, 0);
    TVelmDBQuery general(module_->Zentv.get());
    general.GetSQL()->SetText("SELECT id FROM Folders WHERE FolderType = 1301");
    general.Open();
    const int user = general.GetAsInteger("id");
    TMailsForm* window = open();
    for (const bool focusTarget : {false, true}) {
        SCOPED_TRACE(focusTarget);
        // With the option off the window stays on the source folder after the drop; with it on it
        // goes to the target. Each pass drags a different pair.
        module_->Options.FocuseDestinationFolderAfterDD = focusTarget;
        show(inbox);
        const std::vector<int> dragged = focusTarget ? std::vector<int>{ids[2], ids[3]} : std::vector<int>{ids[0], ids[1]};
        selectIds(*window, dragged);
        TNavDragItems items;
        items.Source = TNavDragSource::MailList;
        items.Ids = dragged;
        // The drop handler is called directly with the items a drag would carry, so no mouse
        // movement is simulated. The dragged ids match the selection made above.
        module_->vstPlannersTreeDragDrop(window->vstMailsTree, items, TNavDropMode::On,
                                         module_->FindNodeById(window->vstMailsTree, user));
        QApplication::processEvents();
        const int shown = focusTarget ? user : inbox;
        EXPECT_EQ(module_->DatabaseState.LastMailFolderId, shown);
        // Four in both passes, but for different reasons: first the Inbox is shown with 6 - 2
        // rows, then the user folder with 2 + 2.
        EXPECT_EQ(window->ListModel()->Count(), focusTarget ? 4 : 4);
    }
    EXPECT_EQ(mail::StoredFolderCounts(*module_, user).Items, 4);
    // The one read message came with the first pair, hence 4 items with 3 unread in the target,
    // and 2 items, both unread, in the Inbox.
    EXPECT_EQ(mail::StoredFolderCounts(*module_, user).Read[0], 1);
    EXPECT_EQ(mail::StoredFolderCounts(*module_, inbox).Items, 2);
    EXPECT_EQ(mail::StoredFolderCounts(*module_, inbox).Read[0], 0);
    EXPECT_EQ(staticText(user), QStringLiteral("(4, 3 unread)"));
    EXPECT_EQ(staticText(inbox), QStringLiteral("(2, 2 unread)"));
}

TEST_F(MailWindowTest, TheFolderCommandsAsATableOfCases)
{
    slice().EnsureDefaultMailFolders();
    TMailsForm* window = open();
    TNavigatorTree* tree = window->vstMailsTree;
    auto node = [&](int Id) { return module_->FindNodeById(tree, Id); };
    // Focusing alone is not enough for the checks below: the actions' enabled state is recomputed
    // for the new node before it is read.
    auto focus = [&](int Id) {
        module_->SelectNodeById(tree, Id);
        QApplication::processEvents();
        window->UpdateMailActions();
    };
    const int general = [&] {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText("SELECT id FROM Folders WHERE FolderType = 1301");
        query.Open();
        return query.GetAsInteger("id");
    }();
    // Rename and Delete are offered on user folders only.
    const struct {
        int type;
        bool offered;
    } kinds[] = {{1300, false}, {1310, false}, {1320, false}, {1330, false}, {1340, false},
                 {1350, false}, {1360, false}, {1370, false}, {1301, true}};
    for (const auto& k : kinds) {
        const int id = k.type == 1301 ? general : module_->GetFolderIdByType(k.type);
        focus(id);
        EXPECT_EQ(window->actNavRename->isEnabled(), k.offered) << k.type;
        EXPECT_EQ(window->actNavDelete->isEnabled(), k.offered) << k.type;
    }

    // New sub-folders of a folder with one child: "New Folder 2", "New Folder 3".
    const int projects = module_->AddFolder(general, 1301, QString(), 2, 0, -1, QStringLiteral("Projects"));
    tree->SetExpanded(node(general), true);
    for (int n = 0; n < 2; ++n) {
        focus(general);
        trigger(*window, window->actNavAddSubFolder);
        // The command may leave the new node's name open for editing. Closing the editor keeps the
        // proposed name and frees the tree for the next round.
        if (QWidget* editor = tree->NodeEditor())
            editor->close();
        QApplication::processEvents();
    }
    // The children of General as "name=order", in their order.
    auto children = [&] {
        std::vector<std::pair<int, QString>> rows;
        TVelmDBQuery query(module_->Zentv.get());
        // The query gives no order, so the rows are sorted afterwards by the order column, then by
        // name. As "order" is an SQL keyword, reading it from SELECT * avoids writing it in the
        // statement.
        query.GetSQL()->SetText("SELECT * FROM Folders WHERE ParentId = :Parent");
        query.ParamByName("Parent").SetAsInteger(general);
        query.Open();
        for (; !query.GetEof(); query.Next())
            rows.emplace_back(query.GetAsInteger("order"), query.GetAsWideString("Name"));
        std::sort(rows.begin(), rows.end());
        QStringList texts;
        for (const auto& [order, name] : rows)
            texts << name + QLatin1Char('=') + QString::number(order);
        return texts;
    };
    EXPECT_EQ(children(), (QStringList{"Projects=1", "New Folder 2=2", "New Folder 3=3"}));

    // Move Up on the first sibling and Move Down on the last are disabled;
    // a move renumbers the order column.
    focus(projects);
    EXPECT_FALSE(window->actNavMoveUp->isEnabled());
    EXPECT_TRUE(window->actNavMoveDown->isEnabled());
    // Each step swaps Projects with the sibling below it, from place 1 to 2 and then to 3, while
    // the other two move up by one.
    trigger(*window, window->actNavMoveDown);
    trigger(*window, window->actNavMoveDown);
    // The helper refreshes the actions before a command, not after it, so the new position at the
    // end needs an update of its own.
    window->UpdateMailActions();
    EXPECT_FALSE(window->actNavMoveDown->isEnabled());
    EXPECT_TRUE(window->actNavMoveUp->isEnabled());
    EXPECT_EQ(children(), (QStringList{"New Folder 2=1", "New Folder 3=2", "Projects=3"}));

    // A folder with sub-folders is refused with the text.
    {
        // The braces end this presenter's life before the next case installs one with another
        // answer, and each case counts its own texts.
        TDialogs dialogs;
        focus(general);
        trigger(*window, window->actNavDelete);
        // Exactly one text, the refusal: although the answer would be yes, no question about
        // deleting may follow.
        EXPECT_EQ(dialogs.texts, QStringList{mail::MailFolderHasChildrenText(1301)});
        EXPECT_TRUE(node(general));
    }
    // A folder of one message: the singular question; "Do Not Delete" keeps it.
    mail::TStored stored;
    ASSERT_TRUE(mail::StoreReceivedMessage(*module_, stored, projects, -1, false, 0,
                                           MimeMessage::parse(CountMessage(1), MimeMode::Raw), 0, {}));
    {
        TDialogs dialogs(mrNoSlot);
        focus(projects);
        trigger(*window, window->actNavDelete);
        ASSERT_EQ(dialogs.texts.size(), 1);
        EXPECT_TRUE(dialogs.texts[0].startsWith(QStringLiteral("Projects (Contains 1 record)")));
        EXPECT_TRUE(node(projects));
        // The answer no must leave both the node and the message in the folder.
        EXPECT_EQ(module_->CountFolderItems(QStringLiteral("EmailList"), projects), 1);
    }
    {
        TDialogs dialogs;
        focus(projects);
        trigger(*window, window->actNavDelete);
        EXPECT_EQ(module_->FindLoadedNodeById(tree, projects), nullptr);
        TVelmDBQuery left(module_->Zentv.get());
        left.GetSQL()->SetText("SELECT COUNT(*) AS n FROM Folders WHERE id = :Id");
        left.ParamByName("Id").SetAsInteger(projects);
        left.Open();
        EXPECT_EQ(left.GetAsInteger("n"), 0);
        // Deleting the folder removes its message for good: the bytes can no longer be read by the
        // list id, and the body row is gone as well.
        EXPECT_TRUE(mail::StoredMessageBytes(*module_, stored.ListId).isEmpty());
        TVelmDBQuery bodies(module_->Zentv.get());
        bodies.GetSQL()->SetText("SELECT COUNT(*) AS n FROM EmailBody WHERE id = :Id");
        bodies.ParamByName("Id").SetAsInteger(stored.BodyId);
        bodies.Open();
        EXPECT_EQ(bodies.GetAsInteger("n"), 0);
    }
}

TEST_F(MailWindowTest, FlagsAndColoursOfTheListWithTheScreenshot)
{
    const std::vector<int> ids = storeSamples();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    const int projects = module_->AddFolder(module_->GetFolderIdByType(mail::kMailTopFolder), 1301, QString(), 1, 0,
                                            -1, QStringLiteral("Projects"));
    module_->AddFolder(projects, 1301, QString(), 2, 0, -1, QStringLiteral("Invoices"));
    TMailsForm* window = open();
    if (TNavNode* node = module_->FindNodeById(window->vstMailsTree, projects))
        window->vstMailsTree->SetExpanded(node, true);
    show(inbox);
    window->SortBy(mail::mcSent, true);

    // A flag marker typed into the menu's edit item: a new row with its
    // icon, given to the selection.
    selectIds(*window, {ids[0], ids[1]});
    window->FillFlagMenu();
    QLineEdit* edit = window->FlagMenu()->findChild<QLineEdit*>(QStringLiteral("bfmAddNewFlagMarker"));
    ASSERT_TRUE(edit);
    edit->setText(QStringLiteral("Urgent & Red"));
    // The signal is emitted directly, so the edit needs neither an open menu nor the keyboard
    // focus.
    emit edit->returnPressed();
    QApplication::processEvents();
    TVelmDBQuery marker(module_->Zentv.get());
    marker.GetSQL()->SetText("SELECT id, customicon FROM FlagMarkers WHERE Name = :Name");
    // The table holds the name with a single "&"; the doubling belongs to the menu caption, where
    // Qt takes a lone "&" as the mark of a shortcut letter.
    marker.ParamByName("Name").SetAsWideString(u"Urgent & Red");
    marker.Open();
    ASSERT_FALSE(marker.GetEof());
    const int flag = marker.GetAsInteger("id");
    EXPECT_FALSE(marker.GetAsString("customicon").empty());
    for (int id : {ids[0], ids[1]})
        EXPECT_EQ(window->ListModel()->RowAt(window->ListModel()->RowOfId(id))->FlagId, flag);
    EXPECT_EQ(window->FlagButtonTag(), flag);
    // The menu names the marker, "&" doubled, and clears with its first item.
    window->FillFlagMenu();
    QStringList captions;
    for (QAction* item : window->FlagMenu()->actions())
        captions << item->text();
    EXPECT_TRUE(captions.contains(QStringLiteral("Urgent && Red")));
    EXPECT_TRUE(captions.contains(QStringLiteral("Clear Item's Flag Markers")));
    // One of the two flagged rows is cleared, so the other shows that the command keeps to the
    // selection.
    selectIds(*window, {ids[1]});
    for (QAction* item : window->FlagMenu()->actions())
        if (item->text() == QStringLiteral("Clear Item's Flag Markers"))
            item->trigger();
    TMailListModel& model = *window->ListModel();
    const int cleared = model.RowOfId(ids[1]);
    EXPECT_EQ(model.RowAt(cleared)->FlagId, 0);
    // Without a flag the model returns an invalid value, so no icon is drawn, rather than an empty
    // picture.
    EXPECT_FALSE(model.data(model.index(cleared, mail::mcFlag), Qt::DecorationRole).isValid());
    EXPECT_TRUE(model.data(model.index(model.RowOfId(ids[0]), mail::mcFlag), Qt::DecorationRole).isValid());
    EXPECT_EQ(model.data(model.index(model.RowOfId(ids[0]), mail::mcFlag), Qt::ToolTipRole).toString().trimmed(),
              QStringLiteral("Urgent & Red"));

    // "Change Mail Color..." writes SpamIndex and paints the rows.
    const int32_t green = 0x0080FF80;  // BGR
    // Stands in for the colour dialog: it writes the choice through the reference, and true means
    // accepted. In BGR order the value has red 80, green FF and blue 80, the colour expected from
    // the pixel below.
    module_->RunColorDialog = [green](int32_t& Colour) {
        Colour = green;
        return true;
    };
    selectIds(*window, {ids[2], ids[3]});
    trigger(*window, window->actChangeColorOfMail);
    TVelmDBQuery coloured(module_->Zentv.get());
    coloured.GetSQL()->SetText("SELECT COUNT(*) AS n FROM EmailList WHERE SpamIndex = :Colour");
    coloured.ParamByName("Colour").SetAsInteger(green);
    coloured.Open();
    EXPECT_EQ(coloured.GetAsInteger("n"), 2);
    // The selection moves to a row that is not probed, because the highlight would otherwise cover
    // the colours being measured.
    selectIds(*window, {ids[5]});
    window->vstMailsList->setFocus();
    QApplication::processEvents();
    const QImage shot = window->grab().toImage();
    // Grabbed apart from the whole window because visualRect gives viewport coordinates, which
    // would be offset in the window's picture.
    const QImage list = window->vstMailsList->viewport()->grab().toImage();
    const QRect row = window->vstMailsList->visualRect(model.index(model.RowOfId(ids[2]), mail::mcSubject));
    // Three pixels in from the right edge of the subject cell, at mid height, to hit the
    // background rather than the text.
    const QColor probe = list.pixelColor(row.right() - 3, row.center().y());
    EXPECT_EQ(probe, QColor(0x80, 0xFF, 0x80)) << probe.name().toStdString();
    const QRect plain = window->vstMailsList->visualRect(model.index(model.RowOfId(ids[4]), mail::mcSubject));
    EXPECT_NE(list.pixelColor(plain.right() - 3, plain.center().y()), QColor(0x80, 0xFF, 0x80));
    // Builds "flag name/colour" for every row, so one list shows both properties at once: the
    // flagged row has colour 0, and the two coloured rows have an empty flag name.
    QStringList flagNames;
    for (const mail::TMailNodeData& data : model.Rows())
        flagNames << model.data(model.index(model.RowOfId(data.Id), mail::mcFlag), Qt::ToolTipRole).toString().trimmed() +
                         QLatin1Char('/') + QString::number(data.Colour);
    EXPECT_EQ(flagNames.count(QStringLiteral("Urgent & Red/0")), 1) << flagNames.join(' ').toStdString();
    EXPECT_EQ(flagNames.count(QStringLiteral("/%1").arg(green)), 2) << flagNames.join(' ').toStdString();
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    // The picture of the whole window was taken before the probes, and is written here for
    // viewing; a failed save fails the test.
    ASSERT_TRUE(shot.save(folder + QStringLiteral("/mail-flags-colours.png")));
}

TEST_F(MailWindowTest, MoveToTheChosenFolderTheFlagColumnsMenuAndThePanelToggles)
{
    const std::vector<int> ids = storeSamples();
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    const int projects = module_->AddFolder(module_->GetFolderIdByType(mail::kMailTopFolder), 1301, QString(), 1, 0,
                                            -1, QStringLiteral("Projects"));
    TMailsForm* window = open();
    show(inbox);

    // "Move to..." asks the folder chooser over the mail folders.
    int chooserTop = 0;
    // Replaces the running of the chooser. The cast holds because the move command passes this
    // kind of form. The answer is recorded by reference, so a dialog that was never run leaves 0.
    module_->RunChooseFolderDialog = [projects, &chooserTop](QDialog& Dialog) {
        auto& form = static_cast<TChooseItemFolderForm&>(Dialog);
        form.show();
        QApplication::processEvents();
        TNavNode* target =
            WalkNavigatorNodes(*form.vst, true, [projects](TNavNode* Node) { return Node->Data()->Id == projects; });
        chooserTop = target ? 1 : 0;
        // Rejecting when the folder is not offered ends the command without a move, and the checks
        // below then report it.
        if (!target)
            return int(QDialog::Rejected);
        form.vst->FocusAndSelect(target);
        form.accept();
        return form.result();
    };
    selectIds(*window, {ids[0], ids[1]});
    trigger(*window, window->actMovMails);
    EXPECT_EQ(chooserTop, 1);
    EXPECT_EQ(mail::StoredFolderCounts(*module_, projects).Items, 2);
    // The window stays on the source folder after the move, so its list shows 6 - 2 = 4 rows.
    EXPECT_EQ(module_->DatabaseState.LastMailFolderId, inbox);
    EXPECT_EQ(window->ListModel()->Count(), 4);

    // A release on the flag column pops the Flag menu up at the mouse.
    QMenu* popped = nullptr;
    // Catches the menu instead of opening it, so the test can compare the pointer and nothing
    // waits for a user.
    module_->PopupFlagMenu = [&popped](QMenu* Menu, const QPoint&) { popped = Menu; };
    const QRect cell = window->vstMailsList->visualRect(window->ListModel()->index(0, mail::mcFlag));
    // Item views receive the mouse through their viewport, and the cell's rectangle is in its
    // coordinates.
    QTest::mouseClick(window->vstMailsList->viewport(), Qt::LeftButton, {}, cell.center());
    QApplication::processEvents();
    EXPECT_EQ(popped, window->FlagMenu());
    // Cleared so that the click on the subject is judged by itself and not by the menu caught
    // before.
    popped = nullptr;
    const QRect subject = window->vstMailsList->visualRect(window->ListModel()->index(0, mail::mcSubject));
    QTest::mouseClick(window->vstMailsList->viewport(), Qt::LeftButton, {}, subject.center());
    QApplication::processEvents();
    EXPECT_EQ(popped, nullptr);

    // The panel toggles fold the navigator and the preview away and back.
    for (QAction* toggle : {window->actShowNavigatorTree, window->actShowRecordCard}) {
        // The checked state is refreshed before each reading, so it is compared with what the
        // window shows and not just with the action's own flip.
        window->UpdateMailActions();
        EXPECT_TRUE(toggle->isChecked()) << toggle->objectName().toStdString();
        toggle->trigger();
        window->UpdateMailActions();
        EXPECT_FALSE(toggle->isChecked()) << toggle->objectName().toStdString();
        toggle->trigger();
        window->UpdateMailActions();
        EXPECT_TRUE(toggle->isChecked()) << toggle->objectName().toStdString();
    }
    // After folding away and back the navigator must have real width again, not merely a checked
    // action.
    EXPECT_GT(window->PanelMailsNav->width(), 0);
}
