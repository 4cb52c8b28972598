// What a user does to the folders of a section's tree beyond selecting them,
// on a local database: renaming in place (blanks, line breaks, an IMAP
// account's EmailAccounts row), the edit rights of every section, folders
// dragged onto and beside other folders (rows read back with ztsql after the
// tree was rebuilt), tasks, contacts and planner events dropped on folders,
// the Delete key of each tree, the "Flag Markers" menu and its balloon, and
// a folder's own icon.
#include "app/datamodule/dm.h"
#include "app/datamodule/dm_navigator_test_support.h"
#include "app/folders/nav_node_data.h"

#include "data/front/velm_db_query.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/program_resources.h"
#include "foundation/dialogs/balloon.h"
#include "foundation/dialogs/dyna_mess.h"
#include "testing/support/python_reference.h"
#include "foundation/winutils/icon_library_choice.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <QWidgetAction>

namespace {

// Feeds the data module's tree handlers drags, edits, keys and mouse moves, by direct call or
// through Qt events, and then compares what the database holds with what the tree's nodes show. A
// test adds its folder rows first, builds the section's tree from them with Tree, finds its nodes
// by id with Loaded, and acts. Value and Text read single results back while the module is open.
// Ztsql reads the tables after Close, from which point the tests leave module and tree alone.
class TdmNavigatorEdit : public TdmNavigator {
protected:
    // The tree of a section window of Code, started afresh.
    TNavigatorTree& Tree(int Code, int TopType)
    {
        // The tree belongs to the section's window, so only a reference goes round. Code picks the
        // window and TopType the kind of top folder, which has to match the one the test passed to
        // Top: Tree(3, 300) goes with Top(300).
        TNavigatorTree& tree = *Window(Code).NavigatorTree();
        tree.SetImageLists(module->ImageListFolders, module->ImageListFlagMarkers);
        // Builds the nodes from the database, so rows and columns a test needs have to be written
        // before this call. Nodes found earlier must be looked up again with Loaded afterwards.
        module->InitFolderTreeRoot(&tree, TopType);
        return tree;
    }
    TNavNode* Loaded(TNavigatorTree& Tree, int Id) { return module->FindNodeById(&Tree, Id); }
    // Reads the first column of the first row as a number. A query that finds no row gives -999,
    // which no count, id or flag expected here can equal, so a missing row is not mistaken for a
    // 0.
    int Value(const std::string& Sql)
    {
        TVelmDBQuery query(module->Zentv.get());
        query.GetSQL()->SetText(Sql);
        query.Open();
        const int value = query.GetEof() ? -999 : query.GetAsInteger(query.GetFieldName(0));
        query.Close();
        return value;
    }
    QString Text(const std::string& Sql)
    {
        TVelmDBQuery query(module->Zentv.get());
        query.GetSQL()->SetText(Sql);
        query.Open();
        const QString value = query.GetEof() ? QStringLiteral("<none>") : query.GetAsWideString(query.GetFieldName(0));
        query.Close();
        return value;
    }
    // For statements that return no rows. They go straight to the table, so counts, caches and
    // nodes the module already holds do not follow; tests update or reload those themselves.
    void Exec(const std::string& Sql)
    {
        TVelmDBQuery query(module->Zentv.get());
        query.GetSQL()->SetText(Sql);
        query.ExecSQL();
    }
    // Table has to be the table Sql inserts into. The new id is taken as the highest one, which
    // holds as long as ids grow and nothing else inserts between the two statements.
    int Insert(const std::string& Sql, const char* Table)
    {
        Exec(Sql);
        return Value(std::string("SELECT MAX(id) FROM ") + Table);
    }
    // Drags Items at Mode of Target as the tree's handlers see it; whether
    // it was accepted (and then dropped).
    bool Drop(TNavigatorTree& Tree, const TNavDragItems& Items, TNavNode* Target, TNavDropMode Mode)
    {
        // Starts out refused, so a handler that never touches the flag counts as a refusal and the
        // drop handler is not run. The result is the drag-over's verdict only; whether rows moved
        // has to be read from the database.
        bool accept = false;
        module->vstPlannersTreeDragOver(&Tree, Items, Mode, Target, accept);
        if (accept)
            module->vstPlannersTreeDragDrop(&Tree, Items, Mode, Target);
        return accept;
    }
    TNavDragItems FromTree(TNavigatorTree& Tree)
    {
        // The items carry no folder id. The folder being dragged is the one made current and
        // selected in the tree, so a test calls Focus before it drops these.
        TNavDragItems items;
        items.Source = TNavDragSource::Tree;
        items.TreeId = NavTreeId(&Tree);
        return items;
    }
    static TNavDragItems FromList(TNavDragSource Source, std::vector<int> Ids)
    {
        // An empty Ids means a list with nothing selected. TreeId keeps its default, since the
        // rows come from a list and not from a tree.
        TNavDragItems items;
        items.Source = Source;
        items.Ids = std::move(Ids);
        return items;
    }
    void Focus(TNavigatorTree& Tree, TNavNode* Node)
    {
        // ClearAndSelect makes the node both the current and the only selected row, so a selection
        // left by an earlier step cannot be dragged along.
        Tree.selectionModel()->setCurrentIndex(Tree.IndexOf(Node), QItemSelectionModel::ClearAndSelect);
    }
};

// One folder goes through the whole table, so each name stays in place for the next row. The blank
// entries have to come first, while "Old" is still there to show that they changed nothing. A CR
// LF pair leaves one space ("Two Lines"), whereas a lone LF leaves none ("SplitWord").
TEST_F(TdmNavigatorEdit, StoresANewNameOnOneLineAndIgnoresBlanks)
{
    const int top = Top(300);
    const int folder = Add(top, 301, "Old");
    TNavigatorTree& tree = Tree(3, 300);
    TNavNode* node = Loaded(tree, folder);
    ASSERT_NE(node, nullptr);
    struct {
        const char* Typed;
        const char* Stored;
    } cases[] = {
        {"   ", "Old"},
        {"\t \r\n", "Old"},
        {"Two\r\nLines", "Two Lines"},
        {"  Trimmed\t", "Trimmed"},
        {"Split\nWord", "SplitWord"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        module->vstPlannersTreeNewText(&tree, node, QString::fromLatin1(c.Typed));
        EXPECT_EQ(Text("SELECT Name FROM Folders WHERE id = " + std::to_string(folder)), c.Stored);
        // The node keeps its own copy of the name, which must be the cleaned one from the row and
        // not the text as typed.
        EXPECT_EQ(node->Data()->Name, c.Stored);
    }

    // Through the tree's own editor, as a user types it.
    tree.resize(300, 200);
    tree.show();
    ASSERT_TRUE(tree.EditNode(node));
    auto* editor = qobject_cast<QLineEdit*>(tree.NodeEditor());
    ASSERT_NE(editor, nullptr);
    // The editor opens on the current name, "SplitWord" by now, so it is selected for the typing
    // to replace it rather than add to it.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("  Typed name "));
    QTest::keyClick(editor, Qt::Key_Return);
    // Qt's item delegates commit on Return through a queued call, so the event loop has to run
    // before the row is read.
    QApplication::processEvents();
    EXPECT_EQ(Text("SELECT Name FROM Folders WHERE id = " + std::to_string(folder)), "Typed name");
}

TEST_F(TdmNavigatorEdit, RenamingAnImapAccountFolderRenamesItsAccount)
{
    const int top = Top(1300);
    const int account = Add(top, 1801, "imap.example.org");
    // The account is tied to its folder by FolderId alone. Both start with the same name, so a
    // rename that reached only one of the tables would show.
    Exec("INSERT INTO EmailAccounts (FolderId, Name) VALUES (" + std::to_string(account) + ", 'imap.example.org')");
    TNavigatorTree& tree = Tree(9, 1300);
    TNavNode* node = Loaded(tree, account);
    ASSERT_NE(node, nullptr);
    // Starts false so that the handler has to grant the editing itself.
    bool allowed = false;
    module->vstPlannersTreeEditing(&tree, node, allowed);
    EXPECT_TRUE(allowed);
    module->vstPlannersTreeNewText(&tree, node, QStringLiteral("Work mail"));
    EXPECT_EQ(Text("SELECT Name FROM Folders WHERE id = " + std::to_string(account)), "Work mail");
    EXPECT_EQ(Text("SELECT Name FROM EmailAccounts WHERE FolderId = " + std::to_string(account)), "Work mail");
}

// For each section this signs in once with the edit right and once without, the Access right being
// present both times, so the edit right is the only difference between the rounds. Opening the
// editor, starting a drag, dragging over a folder and dropping are then each checked against the
// same expectation.
TEST_F(TdmNavigatorEdit, WithoutTheSectionsEditRightNoEditorOpensAndNothingDrops)
{
    struct {
        int Section, TopType, FolderType, Permission, Access;
        TNavDragSource Items;  // None: the section has no list drops
    } sections[] = {
        {5, 100, 101, 44, 5, TNavDragSource::None},       {4, 200, 201, 41, 4, TNavDragSource::None},
        {3, 300, 301, 29, 3, TNavDragSource::TasksList},    {6, 400, 401, 50, 8, TNavDragSource::None},
        {7, 500, 502, 47, 6, TNavDragSource::PlannerYearGrid}, {2, 600, 601, 35, 2, TNavDragSource::ContactsList},
        {10, 1100, 1101, 38, 7, TNavDragSource::BookmarksList}, {11, 1200, 1201, 56, 11, TNavDragSource::VaultList},
        {13, 1500, 1501, 26, 12, TNavDragSource::ResourcesList}, {12, 1700, 1730, 105, 103, TNavDragSource::None},
        {9, 1300, 1301, 0, 9, TNavDragSource::MailList},
    };
    for (const auto& s : sections) {
        const int top = Top(s.TopType);
        const int a = Add(top, s.FolderType, "A");
        const int b = Add(top, s.FolderType, "B");
        // The granted round comes first and really moves A under B. It puts A back at its end, so
        // that in the second round finding A under the top folder means that nothing moved.
        for (bool granted : {true, false}) {
            SCOPED_TRACE(testing::Message() << "section " << s.Section << (granted ? " with" : " without")
                                            << " permission " << s.Permission);
            std::vector<int> permissions = {s.Access};
            if (granted && s.Permission)
                permissions.push_back(s.Permission);
            // Signing in comes before the tree is built, so the nodes are loaded under the rights
            // being tested.
            SignInAs(false, permissions, {a, b});
            TNavigatorTree& tree = Tree(s.Section, s.TopType);
            tree.resize(300, 200);
            tree.show();
            TNavNode* nodeA = Loaded(tree, a);
            TNavNode* nodeB = Loaded(tree, b);
            ASSERT_NE(nodeA, nullptr);
            ASSERT_NE(nodeB, nullptr);
            // Mail folders have no edit right: they keep the old behaviour.
            const bool may = granted || s.Permission == 0;
            EXPECT_EQ(tree.EditNode(nodeA), may);
            if (tree.NodeEditor())
                tree.closePersistentEditor(tree.IndexOf(nodeA)), QApplication::processEvents();
            // Resetting a Qt item view drops its editors, editing state and selection. That clears
            // what the editor check left behind, and it is why Focus can only come after it.
            tree.reset();
            Focus(tree, nodeA);
            bool allowed = false;
            module->vstPlannersTreeDragAllowed(&tree, nodeA, allowed);
            EXPECT_EQ(allowed, may);
            bool accept = false;
            module->vstPlannersTreeDragOver(&tree, FromTree(tree), TNavDropMode::On, nodeB, accept);
            EXPECT_EQ(accept, may);
            if (s.Items != TNavDragSource::None) {
                accept = false;
                // Only the drag-over is called for list items, so the id 1 need not belong to a
                // real row.
                module->vstPlannersTreeDragOver(&tree, FromList(s.Items, {1}), TNavDropMode::On, nodeB, accept);
                EXPECT_EQ(accept, may);
            }
            // A drop that skips the drag-over changes nothing either.
            module->vstPlannersTreeDragDrop(&tree, FromTree(tree), TNavDropMode::On, nodeB);
            // With the right, the call above is the actual move and A ends up under B. Without it
            // the drop handler has to refuse by itself, because it was called although the
            // drag-over had said no.
            EXPECT_EQ(Value("SELECT ParentId FROM Folders WHERE id = " + std::to_string(a)), may ? b : top);
            if (may)
                module->SetFolderParent(a, top);
        }
    }
}

// Starts with A, B, C under the top folder and A1, A2 under A. Moving C onto A and A2 above B
// should leave A, A2, B at the top and A1, C under A. This is checked on a rebuilt tree, which no
// longer has the nodes the drops moved, and then in the rows.
TEST_F(TdmNavigatorEdit, AFolderMovedInTheTreeKeepsItsPlaceAfterARestart)
{
    const int top = Top(300);
    const int a = Add(top, 301, "A");
    const int b = Add(top, 301, "B");
    const int c = Add(top, 301, "C");
    const int a1 = Add(a, 301, "A1");
    const int a2 = Add(a, 301, "A2");
    // Gives the siblings known positions from 1 upwards under each parent, so the numbers expected
    // at the end can only come from the two drops.
    for (const auto& [id, order] : {std::pair{a, 1}, {b, 2}, {c, 3}, {a1, 1}, {a2, 2}})
        SetColumn(id, "order", order);
    TNavigatorTree& tree = Tree(3, 300);

    // C dropped onto A: its last child, with A as its parent.
    Focus(tree, Loaded(tree, c));
    ASSERT_TRUE(Drop(tree, FromTree(tree), Loaded(tree, a), TNavDropMode::On));
    // A2 dropped above B: it takes B's parent, the top folder.
    Focus(tree, Loaded(tree, a2));
    ASSERT_TRUE(Drop(tree, FromTree(tree), Loaded(tree, b), TNavDropMode::Above));
    // Onto itself and onto one of its own sub-folders: refused.
    Focus(tree, Loaded(tree, a));
    EXPECT_FALSE(Drop(tree, FromTree(tree), Loaded(tree, a), TNavDropMode::On));
    // C counts as a sub-folder of A only since the first drop. Accepting any of these three would
    // make A its own ancestor and cut the branch off from the top folder.
    EXPECT_FALSE(Drop(tree, FromTree(tree), Loaded(tree, c), TNavDropMode::On));
    EXPECT_FALSE(Drop(tree, FromTree(tree), Loaded(tree, a1), TNavDropMode::Below));

    auto children = [&](TNavNode* Node) {
        QStringList names;
        for (int i = 0; i < Node->Count(); ++i)
            names << Node->ChildAt(i)->Data()->Name;
        return names;
    };
    module->InitFolderTreeRoot(&tree, 300);  // rebuilt from the database
    EXPECT_EQ(children(tree.Model()->RootAt(0)), (QStringList{"A", "A2", "B"}));
    tree.SetExpanded(Loaded(tree, a), true);
    EXPECT_EQ(children(Loaded(tree, a)), (QStringList{"A1", "C"}));

    Close();
    // The type filter leaves out the top folder, which is of type 300. The numbers show
    // renumbering on both sides: B goes from 2 to 3 to make room for A2, and C, once third at the
    // top, is second under A because A2 has left.
    EXPECT_EQ(Ztsql("SELECT Name, ParentId, `order` FROM Folders WHERE FolderType = 301 ORDER BY ParentId, `order`"),
              "Name\tParentId\torder\n"
              "A\t" + std::to_string(top) + "\t1\n"
              "A2\t" + std::to_string(top) + "\t2\n"
              "B\t" + std::to_string(top) + "\t3\n"
              "A1\t" + std::to_string(a) + "\t1\n"
              "C\t" + std::to_string(a) + "\t2\n");
}

// Three tasks start in From and two are moved, so its count has to fall from 3 to 1 while the one
// of To rises from 0 to 2, in the rows and on the loaded nodes alike.
TEST_F(TdmNavigatorEdit, TasksDroppedOnAFolderMoveWithBothCountsAndShowThere)
{
    module->Options.FocuseDestinationFolderAfterDD = true;
    const int top = Top(300);
    const int from = Add(top, 301, "From");
    const int to = Add(top, 301, "To");
    std::vector<int> tasks;
    for (int i = 0; i < 3; ++i)
        tasks.push_back(Insert("INSERT INTO TaskEvents (FolderId) VALUES (" + std::to_string(from) + ")", "TaskEvents"));
    // The tasks were inserted by plain SQL, which leaves the folder's stored count alone. It is
    // set here, before the tree is built, so that the node loads 3 as well.
    module->SetFolderItemCount(from, 3);
    TNavigatorTree& tree = Tree(3, 300);
    Focus(tree, Loaded(tree, from));
    TTreeRecordingWindow& window = Window(3);
    // Focusing a folder can itself be recorded by the window, so the list is emptied to hold only
    // what the drop causes.
    window.Calls.clear();

    // The trailing 0 stands for no task: it must neither be counted nor turn up among the rows
    // removed from the list.
    ASSERT_TRUE(Drop(tree, FromList(TNavDragSource::TasksList, {tasks[0], tasks[2], 0}), Loaded(tree, to),
                     TNavDropMode::On));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM TaskEvents WHERE FolderId = " + std::to_string(to)), 2);
    EXPECT_EQ(Value("SELECT NumOfItems FROM Folders WHERE id = " + std::to_string(from)), 1);
    EXPECT_EQ(Value("SELECT NumOfItems FROM Folders WHERE id = " + std::to_string(to)), 2);
    EXPECT_EQ(Loaded(tree, from)->Data()->NumOfItems, 1);
    EXPECT_EQ(Loaded(tree, to)->Data()->NumOfItems, 2);
    // The rows leave the list, then the destination is selected and shown.
    ASSERT_GE(window.Calls.size(), 2);
    EXPECT_EQ(window.Calls.first(), QStringLiteral("remove %1,%2").arg(tasks[0]).arg(tasks[2]));
    // QString::arg replaces every occurrence of the lowest marker, so one argument fills both
    // places: folder 7 would give "changed 7 held 7".
    EXPECT_TRUE(window.Calls.contains(QStringLiteral("changed %1 held %1").arg(to))) << window.Calls.join("; ").toStdString();
    EXPECT_EQ(tree.FocusedNode(), Loaded(tree, to));
    // Dropped onto a folder of another section: nothing moves.
    const int contacts = Add(Top(600), 601, "People");
    TNavigatorTree& people = Tree(2, 600);
    Focus(people, Loaded(people, contacts));
    // The result of Drop is left out on purpose of this check; what matters is that the remaining
    // task keeps its FolderId.
    Drop(people, FromList(TNavDragSource::TasksList, {tasks[1]}), people.Model()->RootAt(0), TNavDropMode::On);
    EXPECT_EQ(Value("SELECT FolderId FROM TaskEvents WHERE id = " + std::to_string(tasks[1])), from);

    Close();
    EXPECT_EQ(Ztsql("SELECT id, FolderId FROM TaskEvents ORDER BY id"),
              "id\tFolderId\n" + std::to_string(tasks[0]) + "\t" + std::to_string(to) + "\n" +
                  std::to_string(tasks[1]) + "\t" + std::to_string(from) + "\n" + std::to_string(tasks[2]) + "\t" +
                  std::to_string(to) + "\n");
}

// The opposite setting of the option: the contact still moves, but the focus stays on the source
// folder. The window's calls are compared as a whole list, so one more call, such as a change of
// folder, would fail the test.
TEST_F(TdmNavigatorEdit, ContactsLeaveTheListWhenTheDestinationIsNotShown)
{
    module->Options.FocuseDestinationFolderAfterDD = false;
    const int top = Top(600);
    const int from = Add(top, 601, "From");
    const int to = Add(top, 601, "To");
    // Contacts name their folder in the column Folder, where tasks use FolderId.
    const int contact = Insert("INSERT INTO Contacts (Folder) VALUES (" + std::to_string(from) + ")", "Contacts");
    TNavigatorTree& tree = Tree(2, 600);
    Focus(tree, Loaded(tree, from));
    TTreeRecordingWindow& window = Window(2);
    window.Calls.clear();
    ASSERT_TRUE(Drop(tree, FromList(TNavDragSource::ContactsList, {contact}), Loaded(tree, to), TNavDropMode::On));
    EXPECT_EQ(Value("SELECT Folder FROM Contacts WHERE id = " + std::to_string(contact)), to);
    EXPECT_EQ(window.Calls, QStringList{QStringLiteral("remove %1").arg(contact)});
    EXPECT_EQ(tree.FocusedNode(), Loaded(tree, from));
}

// Events hang on their planner through PlannerId. All three are dropped together, so a handler
// that moved only the first or the focused one would leave the count below 3.
TEST_F(TdmNavigatorEdit, SeveralPlannerEventsDroppedOnAYearPlannerAllMove)
{
    module->Options.FocuseDestinationFolderAfterDD = true;
    const int top = Top(500);
    const int first = Add(top, 502, "2026");
    const int second = Add(top, 502, "2027");
    std::vector<int> events;
    for (int i = 0; i < 3; ++i)
        events.push_back(
            Insert("INSERT INTO PlannerRecs (PlannerId) VALUES (" + std::to_string(first) + ")", "PlannerRecs"));
    TNavigatorTree& tree = Tree(7, 500);
    Focus(tree, Loaded(tree, first));
    TTreeRecordingWindow& window = Window(7);
    window.Calls.clear();
    // Not onto a planner folder, and not without a selected event.
    EXPECT_FALSE(Drop(tree, FromList(TNavDragSource::PlannerYearGrid, {}), Loaded(tree, second), TNavDropMode::On));
    ASSERT_TRUE(Drop(tree, FromList(TNavDragSource::PlannerYearGrid, events), Loaded(tree, second), TNavDropMode::On));
    EXPECT_EQ(Value("SELECT COUNT(*) FROM PlannerRecs WHERE PlannerId = " + std::to_string(second)), 3);
    ASSERT_FALSE(window.Calls.isEmpty());
    // The ids are expected in reverse, the last event first; the order is part of the comparison.
    EXPECT_EQ(window.Calls.first(),
              QStringLiteral("remove events %1,%2,%3").arg(events[2]).arg(events[1]).arg(events[0]));
    EXPECT_EQ(tree.FocusedNode(), Loaded(tree, second));
    Close();
    EXPECT_EQ(Ztsql("SELECT COUNT(*) AS n FROM PlannerRecs WHERE PlannerId = " + std::to_string(second)), "n\n3\n");
}

// Both commands exist in the window in every case, so the test shows which of the two a tree
// picks, and not merely that it runs the one it finds.
TEST_F(TdmNavigatorEdit, DeleteRunsEachTreesWindowCommand)
{
    struct {
        int Section, TopType;
        const char* Runs;  // null: nothing runs
    } cases[] = {
        {6, 400, "actDelete"},     {4, 200, "actDelete"},     {5, 100, "actDelete"},    {9, 1300, "actNavDelete"},
        {3, 300, "actNavDelete"},  {2, 600, "actNavDelete"},  {11, 1200, "actNavDelete"}, {7, 500, "actNavDelete"},
        {10, 1100, nullptr},       {13, 1500, nullptr},       {12, 1700, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Section);
        Top(c.TopType);
        TNavigatorTree& tree = Tree(c.Section, c.TopType);
        QStringList ran;
        for (const char* name : {"actDelete", "actNavDelete"}) {
            // The window owns the action and the object name identifies it. The lambda refers to
            // this round's list, which works because each case uses another section and so leaves
            // the actions of earlier ones untouched.
            auto* action = new QAction(&Window(c.Section));
            action->setObjectName(QString::fromLatin1(name));
            QObject::connect(action, &QAction::triggered, [&ran, name] { ran << QString::fromLatin1(name); });
        }
        // The trees act when the key is released, so a press alone would run nothing.
        QKeyEvent del(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
        QApplication::sendEvent(&tree, &del);
        EXPECT_EQ(ran, c.Runs ? QStringList{QString::fromLatin1(c.Runs)} : QStringList{});
        EXPECT_TRUE(del.isAccepted());  // consumed in every tree
        // Passed as a variable because the handler can change it; getting the same value back
        // means the key was left for others.
        int key = Qt::Key_Insert;
        module->vstPlannersTreeKeyUp(&tree, key, Qt::NoModifier);
        EXPECT_EQ(key, Qt::Key_Insert);  // other keys pass
    }
}

// ---- The "Flag Markers" menu

class TdmFlagMenu : public TdmNavigatorEdit {
protected:
    // Writes through the module's own table rather than by SQL, so the new id can be asked of that
    // table right after Post.
    int AddFlag(const QString& Name, int Position, bool OnHomePage)
    {
        TVelmDBTable& flags = *module->FlagMarkers;
        flags.Append();
        flags.SetAsWideString("Name", Name);
        flags.SetAsInteger("Position", Position);
        flags.SetAsInteger("ShowOnHomePage", OnHomePage ? 1 : 0);
        flags.Post();
        return int(flags.GetLastAutoIncValue("id"));
    }
    // A contacts folder flagged Urgent and Home, pending as a click on its
    // flag marker leaves it.
    void SetUpFlaggedFolder()
    {
        // Empties the table first, so that the menu lists exactly these three markers and the
        // counts taken later start from 3.
        Exec("DELETE FROM FlagMarkers");
        urgent = AddFlag(QStringLiteral("Urgent"), 1, false);
        home = AddFlag(QStringLiteral("Home & Away"), 2, true);
        other = AddFlag(QStringLiteral("Later"), 3, false);
        // The cache is a copy of the table, so it has to be filled again after the rows change and
        // before a menu or balloon uses them.
        module->FillFlagCache();
        folder = Add(Top(600), 601, "Flagged");
        SetColumn(folder, "flag1", urgent);
        SetColumn(folder, "flag02", home);
        tree = &Tree(2, 600);
        node = Loaded(*tree, folder);
        // A fatal assertion may only stand in a function that returns void, which is why this
        // method hands its results over in the fixture's fields.
        ASSERT_NE(node, nullptr);
        // The menu has no node of its own: it marks, sets and clears flags on whichever node is
        // pending.
        module->SetPendingNode(tree, node);
    }
    QStringList Captions()
    {
        // Opening the submenu refills it for the current pending node and user. Call this again
        // after changing either, and look the items up afresh with Item.
        module->smiFlagsPopup();
        QStringList captions;
        for (QAction* action : module->smiFlags->actions()) {
            QString caption = action->isSeparator() ? QStringLiteral("-") : action->text();
            if (action->font().bold())
                caption += QStringLiteral(" (bold)");
            captions << caption;
        }
        return captions;
    }
    QAction* Item(const QString& Caption)
    {
        // Searches only what the last filling of the menu produced, and by the exact action text,
        // so an ampersand in a name has to be given doubled.
        for (QAction* action : module->smiFlags->actions())
            if (action->text() == Caption)
                return action;
        return nullptr;
    }
    int urgent = 0, home = 0, other = 0, folder = 0;
    TNavigatorTree* tree = nullptr;
    TNavNode* node = nullptr;
};

TEST_F(TdmFlagMenu, ListsTheFlagMarkersWithTheNodesFlagsInBold)
{
    SetUpFlaggedFolder();
    // The markers follow their Position, 1 to 3. Two are bold because the folder carries them in
    // different columns, flag1 and flag02. The ampersand is doubled since Qt menus take a single
    // one as the mark of a shortcut letter.
    EXPECT_EQ(Captions(), (QStringList{"Edit Flag Markers", "-", "Clear Item's Flag Markers", "Flag", "-",
                                       "Urgent (bold)", "Home && Away [On Home Page] (bold)", "Later", "-",
                                       "Cancel"}));
    auto* edit = dynamic_cast<QWidgetAction*>(Item(QStringLiteral("Flag")));
    ASSERT_NE(edit, nullptr);
    auto* line = edit->defaultWidget()->findChild<QLineEdit*>();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->width(), 150);
    EXPECT_EQ(line->toolTip(), "Enter the text you want to call the new flag marker, then press Enter");
    EXPECT_TRUE(edit->defaultWidget()->findChild<QLabel*>() != nullptr);

    // A user without "Add Flag Markers" sees no edit item.
    SignInAs(false, {2, 35}, {folder});
    EXPECT_FALSE(Captions().contains(QStringLiteral("Flag")));
    SignInAs(false, {2, 35, 58}, {folder});
    EXPECT_TRUE(Captions().contains(QStringLiteral("Flag")));

    // Without a pending node nothing is bold and nothing can be cleared.
    module->ClearPendingNode();
    const QStringList plain = Captions();
    EXPECT_FALSE(plain.contains(QStringLiteral("Clear Item's Flag Markers")));
    EXPECT_FALSE(plain.join(QLatin1Char(' ')).contains(QStringLiteral("(bold)")));
}

TEST_F(TdmFlagMenu, AChoiceOrClearingWritesTheNodesFlag)
{
    SetUpFlaggedFolder();
    Captions();
    Item(QStringLiteral("Later"))->trigger();
    // The choice replaces Urgent in flag1; the row and the loaded node have to agree on it.
    EXPECT_EQ(Value("SELECT flag1 FROM Folders WHERE id = " + std::to_string(folder)), other);
    EXPECT_EQ(node->Data()->Flag1, other);
    EXPECT_EQ(module->PendingNode(), nullptr);  // forgotten once applied

    // Applying a choice has just cleared the pending node, so without this line the menu would
    // have nothing to clear.
    module->SetPendingNode(tree, node);
    Captions();
    Item(QStringLiteral("Clear Item's Flag Markers"))->trigger();
    EXPECT_EQ(Value("SELECT flag1 FROM Folders WHERE id = " + std::to_string(folder)), 0);
    EXPECT_EQ(node->Data()->Flag1, 0);
}

// Blank text first, which must add nothing, then a name that already exists. Names need not be
// unique, so the second "Urgent" becomes a row of its own and is found by the highest id rather
// than by name.
TEST_F(TdmFlagMenu, CreatesANewFlagMarkerAndPutsItOnTheNode)
{
    SetUpFlaggedFolder();
    const int before = Value("SELECT COUNT(*) FROM FlagMarkers");
    Captions();
    auto* edit = dynamic_cast<QWidgetAction*>(Item(QStringLiteral("Flag")));
    ASSERT_NE(edit, nullptr);
    QLineEdit* line = edit->defaultWidget()->findChild<QLineEdit*>();
    line->setText(QStringLiteral("   "));
    emit line->returnPressed();
    EXPECT_EQ(Value("SELECT COUNT(*) FROM FlagMarkers"), before);  // blanks make nothing

    module->SetPendingNode(tree, node);
    // The menu is refilled for the pending node, so the edit item and its field are fetched again
    // instead of being kept from the first round.
    Captions();
    edit = dynamic_cast<QWidgetAction*>(Item(QStringLiteral("Flag")));
    line = edit->defaultWidget()->findChild<QLineEdit*>();
    line->setText(QStringLiteral("Urgent"));
    emit line->returnPressed();
    const int id = Value("SELECT MAX(id) FROM FlagMarkers");
    const std::string row = " FROM FlagMarkers WHERE id = " + std::to_string(id);
    EXPECT_EQ(Value("SELECT COUNT(*) FROM FlagMarkers"), before + 1);
    EXPECT_EQ(Text("SELECT Name" + row), "Urgent");
    // With three markers present the new one gets -3, which sorts ahead of the positions 1, 2 and
    // 3 already in use.
    EXPECT_EQ(Value("SELECT `Position`" + row), -before);
    EXPECT_EQ(Value("SELECT ImageIndex" + row), 1);
    EXPECT_EQ(Value("SELECT ShowOnHomePage" + row), 0);
    // The icon is the default flag's picture, stored as an icon file.
    ASSERT_TRUE(module->FlagMarkers->Locate("id", TVariant::FromInteger(id)));
    std::unique_ptr<TStream> stream = module->FlagMarkers->CreateBlobStream("customicon", TBlobStreamMode::bmRead);
    const std::vector<uint8_t> bytes = stream->ReadAll();
    QImage stored, expected;
    // Naming the format makes the load fail if the bytes are anything but an icon file.
    ASSERT_TRUE(stored.loadFromData(bytes.data(), int(bytes.size()), "ICO"));
    ASSERT_TRUE(expected.loadFromData(FindProgramResource(QStringLiteral("SICON"), QStringLiteral("DEFFLAGMARK_0000"))));
    // Both pictures are brought to one pixel format, so the comparison is about the pixels and not
    // about how each file was decoded.
    EXPECT_EQ(stored.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32));
    // In the cache, and on the node.
    ASSERT_TRUE(module->CacheFlagMarkers->Locate("FlagId", TVariant::FromInteger(id)));
    EXPECT_EQ(module->CacheFlagMarkers->GetAsWideString("Name"), "Urgent");
    EXPECT_GT(module->CacheFlagMarkers->GetAsInteger("IconId"), 0);
    EXPECT_EQ(Value("SELECT flag1 FROM Folders WHERE id = " + std::to_string(folder)), id);
    EXPECT_EQ(node->Data()->Flag1, id);
    QString name;
    module->GetFlagName(id, false, name);
    EXPECT_EQ(name, "Urgent");
}

TEST_F(TdmFlagMenu, AClickOnTheFlagMarkerShowsItsBalloonAndOpensTheMenu)
{
    module->Options.ShowNavFlagMarkerIconBalloon = true;
    SetUpFlaggedFolder();
    // Drops the node the set-up left pending, so that the pending node found after the click can
    // only come from the click.
    module->ClearPendingNode();
    SetColumn(folder, "flag02", 0);
    Exec("UPDATE FlagMarkers SET Name = 'Home' WHERE id = " + std::to_string(home));
    module->FillFlagCache();
    // Home moves from flag02 to flag03, which leaves a gap between the two flags. The balloon has
    // to read "Urgent, Home" with nothing in between for the empty column.
    SetColumn(folder, "flag03", home);
    // The columns were changed after the set-up had loaded the tree, so the tree is built again
    // and the node looked up anew.
    tree = &Tree(2, 600);
    node = Loaded(*tree, folder);
    tree->resize(320, 240);
    tree->show();
    const QRect flag = [&] {
        const QModelIndex index = tree->IndexOf(node);
        return static_cast<TNavigatorDelegate*>(tree->itemDelegate())->RowParts(tree->visualRect(index), index).StateImage;
    }();
    ASSERT_FALSE(flag.isEmpty());
    TNavNode* hit = nullptr;
    EXPECT_EQ(tree->HitTest(flag.center(), &hit), TNavHitPart::StateImage);
    EXPECT_EQ(hit, node);

    QTest::mouseMove(tree->viewport(), flag.center());
    // The handler is also called directly, so the cursor and balloon checks do not depend on the
    // simulated move being delivered.
    module->vstPlannersTreeMouseMove(tree, Qt::NoButton, flag.center().x(), flag.center().y());
    EXPECT_EQ(tree->viewport()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(module->BalloonItemKey, QString::number(folder));
    EXPECT_EQ(module->Balloon()->TextLabel->text(), "Flagged as Urgent, Home");
    EXPECT_EQ(module->Balloon()->TitleLabel->text(), "Flagged");
    EXPECT_TRUE(module->Balloon()->isVisible());
    EXPECT_EQ(module->Balloon()->HideTimer->interval(), 30000);

    QMenu* shown = nullptr;
    // Takes the place of the real popup: the menu is only noted, so no open menu holds up the
    // test.
    module->PopupFlagMenu = [&](QMenu* menu, const QPoint&) { shown = menu; };
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, flag.center());
    EXPECT_TRUE(module->TreeClickPending);
    EXPECT_EQ(shown, nullptr);  // after the click, by a queued call
    // Runs the queued call that the click left behind. Until then TreeClickPending is set and no
    // menu has been asked for.
    QApplication::processEvents();
    EXPECT_FALSE(module->TreeClickPending);
    EXPECT_EQ(shown, module->pmFlagMarkers);
    EXPECT_EQ(module->PendingNode(), node);

    // Off the flag marker the balloon goes.
    const QRect caption = [&] {
        const QModelIndex index = tree->IndexOf(node);
        return static_cast<TNavigatorDelegate*>(tree->itemDelegate())->RowParts(tree->visualRect(index), index).Caption;
    }();
    module->vstPlannersTreeMouseMove(tree, Qt::NoButton, caption.center().x(), caption.center().y());
    EXPECT_TRUE(module->BalloonItemKey.isEmpty());
    EXPECT_FALSE(module->Balloon()->isVisible());
}

TEST_F(TdmFlagMenu, PhotographsTheMenuOpenOverATree)
{
    SetUpFlaggedFolder();
    Add(Top(600), 601, "Customers");
    Add(Top(600), 601, "Suppliers");
    QWidget window;
    window.resize(560, 320);
    tree = &Tree(2, 600);
    // The tree is borrowed from its section window for the picture, so that the grab below shows
    // it in a window of known size.
    tree->setParent(&window);
    tree->setGeometry(0, 0, 560, 320);
    window.show();
    node = Loaded(*tree, folder);
    module->SetPendingNode(tree, node);
    const QModelIndex index = tree->IndexOf(node);
    // A popup is placed in screen coordinates, while the row's rectangle is relative to the
    // viewport.
    const QPoint at = tree->viewport()->mapToGlobal(tree->visualRect(index).topLeft() + QPoint(10, 14));
    module->pmFlagMarkers->popup(at);
    QApplication::processEvents();
    ASSERT_TRUE(module->pmFlagMarkers->isVisible());
    QStringList shown;
    for (QAction* action : module->pmFlagMarkers->actions())
        shown << action->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("Urgent")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Clear Item's Flag Markers")));
    // The edit item shows its field in the popup.
    QLineEdit* field = module->pmFlagMarkers->findChild<QLineEdit*>(QStringLiteral("bfmAddNewFlagMarker"));
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isVisible());

    QImage shot = window.grab().toImage();
    QPainter painter(&shot);
    // The menu is a window of its own and does not appear in the grab of the one below it, so it
    // is painted in at its position relative to that window.
    painter.drawPixmap(window.mapFromGlobal(module->pmFlagMarkers->pos()), module->pmFlagMarkers->grab());
    painter.end();
    QDir().mkpath(QStringLiteral("screenshots"));
    EXPECT_TRUE(shot.save(QStringLiteral("screenshots/flag-markers-menu.png")));
    module->pmFlagMarkers->close();
    // The local window would delete its children when it goes out of scope, so the tree has to be
    // back with its section window before the test ends.
    tree->setParent(&Window(2));
}

// ---- A folder's own icon

TEST_F(TdmNavigatorEdit, AFoldersIconComesFromTheIconLibrary)
{
    const int folder = Add(Top(1100), 1101, "Links");
    TNavigatorTree& tree = Tree(10, 1100);
    TNavNode* node = Loaded(tree, folder);
    ASSERT_NE(node, nullptr);

    int told = 0;
    // The comma expression counts the message and answers it with 1, so the test can go on without
    // a dialog.
    TScopedDynaMessPresenter presenter{[&](TteDynaMess&) { return ++told, 1; }};
    module->ChooseCustomFolderIcon(&tree, node);
    EXPECT_EQ(told, 1);  // no library in this program: said so
    EXPECT_EQ(Value("SELECT ImageIndex FROM Folders WHERE id = " + std::to_string(folder)),
              module->GetFolderTypeImageIndex(1101));

    QImage chosen(16, 16, QImage::Format_ARGB32);
    chosen.fill(qRgb(200, 20, 20));
    SetIconLibraryChooser([&](QImage& Icon) { return Icon = chosen, true; });
    // The count before the choice is also the index the new picture will get, because it is
    // appended to the list.
    const int images = module->ImageListFolders->Count();
    module->ChooseCustomFolderIcon(&tree, node);
    // The chooser is set globally and refers to locals of this test, so it is taken out as soon as
    // it has served.
    SetIconLibraryChooser({});
    // Two different numbers are at work: the row stores 61, while the node and the lookup use the
    // picture's actual place in the loaded image list.
    EXPECT_EQ(Value("SELECT ImageIndex FROM Folders WHERE id = " + std::to_string(folder)), 61);
    EXPECT_EQ(module->ImageListFolders->Count(), images + 1);
    EXPECT_EQ(node->Data()->ImageIndex, images);
    EXPECT_EQ(module->FindCustomFolderIcon(folder), images);
    // The icon is stored: the folder reads it back after a restart.
    module->ResetFolderAndFlagImages();
    TNavNodeData data;
    ASSERT_TRUE(module->LoadFolderNodeData(folder, data));
    EXPECT_GT(data.ImageIndex, 60);
    // One pixel in the middle is enough, since the chosen picture is a single colour that the
    // default icon would not show there.
    EXPECT_EQ(module->ImageListFolders->Icon(data.ImageIndex).pixmap(16, 16).toImage().pixelColor(8, 8),
              QColor(200, 20, 20));
}

TEST_F(TdmNavigatorEdit, AClickOnThePictureChoosesTheIconOnceTheClickIsOver)
{
    const int folder = Add(Top(1100), 1101, "Links");
    TNavigatorTree& tree = Tree(10, 1100);
    tree.resize(320, 240);
    tree.show();
    TNavNode* node = Loaded(tree, folder);
    ASSERT_NE(node, nullptr);
    const QModelIndex index = tree.IndexOf(node);
    const QPoint picture =
        static_cast<TNavigatorDelegate*>(tree.itemDelegate())->RowParts(tree.visualRect(index), index).Image.center();
    EXPECT_EQ(tree.HitTest(picture), TNavHitPart::Image);
    int asked = 0;
    // Counts how often it is asked and always returns a picture, so the count tells when the
    // choice ran and the stored index whether it was applied.
    SetIconLibraryChooser([&](QImage& Icon) {
        ++asked;
        Icon = QImage(16, 16, QImage::Format_ARGB32);
        Icon.fill(Qt::blue);
        return true;
    });
    auto hoverAndClick = [&] {
        // The move is sent straight to the viewport with no button down, as a hover is, so the
        // cursor is settled before the click follows.
        QMouseEvent move(QEvent::MouseMove, QPointF(picture), tree.viewport()->mapToGlobal(QPointF(picture)),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(tree.viewport(), &move);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, picture);
    };
    // Off by default: no hand cursor, no choice.
    hoverAndClick();
    // Queued calls are run here too, so a choice that was merely put off would still be counted.
    QApplication::processEvents();
    EXPECT_NE(tree.viewport()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(asked, 0);

    module->Options.ShowIconSelectorOnIconClick = true;
    hoverAndClick();
    EXPECT_EQ(tree.viewport()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(module->TreeClickPending);
    EXPECT_EQ(asked, 0);  // not inside the click
    // The queued choice runs here and still needs the chooser, which is why it is removed only on
    // the next line.
    QApplication::processEvents();
    SetIconLibraryChooser({});
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(module->TreeClickPending);
    EXPECT_EQ(module->PendingNode(), nullptr);
    EXPECT_EQ(Value("SELECT ImageIndex FROM Folders WHERE id = " + std::to_string(folder)), 61);
}

} // namespace
