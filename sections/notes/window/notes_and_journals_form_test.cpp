// The notes window on a data module with a database: notes opened and saved
// through the embedded editor, notebooks as the overview, the edit right,
// damaged and row-less bodies, a write that cannot be made, the close query
// and the screenshots.
#include "sections/notes/window/notes_and_journals_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/notes_slice.h"
#include "app/fulltext/index_test_support.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "platform/canvas/mindmap_cell.h"
#include "platform/canvas/mindscape.h"
#include "base/dataset/streams.h"
#include "platform/richtext/document/document_dump.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/edit/document_formatting.h"
#include "platform/richtext/probe/samples.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/notes/window/notebook_overview.h"
#include "sections/notes/window/notes_commands.h"
#include "sections/notes/window/notes_window_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <random>

namespace {


// Load and save are called by hand, without moving the tree's focus, so the order is the test's
// own: Oslo's text has to be in its row before Bergen takes over the one editor that all notes
// share.
TEST_F(NotesWindow, ANoteIsWrittenBeforeTheNextNodeLoadsAndReadBackAsLeft)
{
    window_->LoadItemDocument(oslo_, 202);
    EXPECT_EQ(window_->FrontPanel(), window_->PanelRVE);
    EXPECT_FALSE(window_->NoteEditor()->IsModified());
    type(QStringLiteral("Harbour walk"));
    EXPECT_TRUE(window_->NoteEditor()->IsModified());
    // The navigator's before-call, then its after-call.
    ASSERT_TRUE(window_->SaveCurrentDocument());
    window_->LoadItemDocument(bergen_, 202);
    EXPECT_EQ(shown(), QString());
    EXPECT_TRUE(body(oslo_).startsWith("<?xml"));
    // GetAsInteger reads the row the table stands on, so the table must still be on Oslo's row
    // here; locating another note before this line would compare the wrong size.
    EXPECT_EQ(module_->NoteProperties->GetAsInteger("DocumentSize"), body(oslo_).size());
    window_->LoadItemDocument(oslo_, 202);
    EXPECT_EQ(shown(), QStringLiteral("Harbour walk"));
    EXPECT_FALSE(window_->GetEditor()->isReadOnly());

    // A notebook shows its children as the overview; nothing selected clears it.
    window_->LoadItemDocument(trips_, 201);
    EXPECT_EQ(window_->FrontPanel(), window_->PanelNotebook);
    ASSERT_EQ(window_->Overview()->Cells.size(), 2u);
    EXPECT_EQ(window_->Overview()->Cells[0]->TitleText, QStringLiteral("Oslo"));
    // A node of type 5900 is neither a note nor a notebook. The editor has to come up empty for
    // it, although Oslo's text was loaded a moment ago.
    window_->LoadItemDocument(add(root_, 5900, "Deleted Items", 9), 5900);
    EXPECT_EQ(shown(), QString());
    window_->LoadItemDocument(-1, 0);
    EXPECT_TRUE(window_->Overview()->Cells.empty());
}

// A note link's anchor is jumped to in the open note's own editor: the
// window hands the link dispatcher that editor.
TEST_F(NotesWindow, ANoteLinksAnchorScrollsTheOpenNotesEditor)
{
    window_->LoadItemDocument(oslo_, 202);
    ASSERT_EQ(window_->NoteTextEditor(), window_->GetEditor());
    RichItems& items = window_->GetEditor()->document().items;
    // The 200 lines above the anchor push it out of the first view, so the jump has to scroll. The
    // 200 lines below it leave enough text for the anchor to reach the top of the view.
    for (int i = 0; i < 200; ++i)
        items.addParagraph(QStringLiteral("Harbour line %1").arg(i), 0);
    // addParagraph returns the index of the new item, which is used at once to put the checkpoint
    // on that paragraph.
    items[items.addParagraph(QStringLiteral("The market"), 0)].checkpoint = QStringLiteral("market");
    for (int i = 0; i < 200; ++i)
        items.addParagraph(QStringLiteral("Market line %1").arg(i), 0);
    // The paragraphs went straight into the item list, past the editor's own operations, so the
    // layout has to be made here before any scroll position or checkpoint height means anything.
    window_->GetEditor()->format();
    EXPECT_EQ(window_->GetEditor()->scrollY(), 0);
    EXPECT_TRUE(module_->JumpToRichTextAnchor(window_->NoteTextEditor(), QStringLiteral("market")));
    EXPECT_GT(window_->GetEditor()->scrollY(), 0);
    // checkpointY gives an optional. Wrapping the scroll position the same way makes a checkpoint
    // that is not found a failed comparison instead of a read of an empty value.
    EXPECT_EQ(std::optional<int>(window_->GetEditor()->scrollY()), window_->GetEditor()->checkpointY("market"));
    // Anchor names are matched by case: "Market" does not find "market", and the jump reports that
    // by returning false.
    EXPECT_FALSE(module_->JumpToRichTextAnchor(window_->NoteTextEditor(), QStringLiteral("Market")));
}

TEST_F(NotesWindow, WithoutTheEditRightANoteIsReadOnly)
{
    // Zeroing the whole permission set takes away every right at once, so the test need not know
    // which entry is the edit right. It is done before the note is opened, since the check is on
    // how the note opens.
    module_->CurrentUser.Permissions.fill('\0');
    // Shown first: the first show selects the tree's root.
    window_->show();
    focus(oslo_);
    EXPECT_EQ(window_->OpenNoteId(), oslo_);
    EXPECT_TRUE(window_->GetEditor()->isReadOnly());
    int changes = 0;
    // Assigning onChange replaces the handler that was there, so from here on changes reach this
    // counter. Counter and text are both checked: a change that was made and then undone would
    // leave the text empty but still be counted.
    window_->GetEditor()->onChange = [&] { ++changes; };
    window_->GetEditor()->setFocus();
    QTest::keyClicks(window_->GetEditor(), QStringLiteral("abc"));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(shown(), QString());
}

TEST_F(NotesWindow, ADamagedBodyOpensReadOnlyAndKeepsItsBytes)
{
    // The RTF control word \bin999999 announces 999999 bytes of binary data, but just the three
    // bytes "xx}" follow, so the body ends in the middle of that data and cannot be read to its
    // end.
    const QByteArray damaged("{\\rtf1\\ansi Oslo \\bin999999 xx}");
    ASSERT_TRUE(module_->NoteProperties->Locate("NoteId", TVariant::FromInteger(oslo_)));
    module_->NoteProperties->Edit();
    {
        // The new bytes reach the field through StoreBlobStream, which has to come between Edit
        // and Post. The inner block ends the stream's life before the row is posted.
        auto stream = module_->NoteProperties->CreateBlobStream("DocumentBody", TBlobStreamMode::bmWrite);
        stream->Write(damaged.constData(), damaged.size());
        module_->NoteProperties->StoreBlobStream("DocumentBody", stream.get());
    }
    module_->NoteProperties->Post();
    window_->LoadItemDocument(oslo_, 202);
    EXPECT_TRUE(window_->GetEditor()->isReadOnly());
    EXPECT_EQ(window_->StatusMessage(), QString::fromLatin1(kDamagedNoteMessage));
    // The flag is forced because a read-only editor would not set it by typing. Even then the save
    // must write nothing, yet return true, so that the user can leave the note; the bytes in the
    // row stay as they were.
    window_->NoteEditor()->setIsModified(true);
    EXPECT_TRUE(window_->SaveCurrentDocument());
    EXPECT_EQ(body(oslo_), damaged);
}

TEST_F(NotesWindow, AMissingRowIsMadeAndAFailedWriteKeepsTheNoteAndTheWindow)
{
    // Just the properties row goes; the folder row and the node stay. Loading must cope with the
    // gap, and the save has to create the row, as the second load shows by reading the text back.
    ASSERT_TRUE(module_->NoteProperties->LocateAndDelete("NoteId", TVariant::FromInteger(oslo_)));
    window_->LoadItemDocument(oslo_, 202);
    type(QStringLiteral("typed into a note without its row"));
    ASSERT_TRUE(window_->SaveCurrentDocument());
    window_->LoadItemDocument(oslo_, 202);
    EXPECT_EQ(shown(), QStringLiteral("typed into a note without its row"));

    QStringList told;
    // While this object lives, dialogs come to the lambda instead of the screen. It notes the
    // title and answers 1, so a failed save can be counted without anyone clicking.
    TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
        told << dialog.windowTitle();
        return 1;
    });
    type(QStringLiteral(" more"));
    // Closing the table is what makes the write fail. The note must stay modified, as its text now
    // exists in the editor alone.
    module_->NoteProperties->SetActive(false);
    EXPECT_FALSE(window_->SaveCurrentDocument());
    EXPECT_EQ(told.size(), 1);
    EXPECT_TRUE(window_->NoteEditor()->IsModified());
    window_->show();
    // close() returns false when the window refuses the close event. The window is shown first so
    // that the visibility check after it can tell a refused close from a window that was never
    // open.
    EXPECT_FALSE(window_->close());
    EXPECT_TRUE(window_->isVisible());
    module_->NoteProperties->SetActive(true);
    EXPECT_TRUE(window_->close());
    window_.release();  // freed on close
    // The window's deletion is queued as an event and no event loop runs here, so it is delivered
    // by hand. The pointer must be released before this, or the fixture would delete the window a
    // second time.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // No save was called after the table was opened again, so the text can have got into the row
    // only through the close.
    EXPECT_TRUE(body(oslo_).contains("more"));
}

}  // namespace

namespace {

TEST_F(NotesWindow, Screenshots)
{
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    // Three notebooks with notes.
    const int museums = add(trips_, 202, "Museums", 3);
    const int recipes = add(root_, 201, "Recipes", 2);
    add(recipes, 202, "Fish soup", 1);
    add(recipes, 202, "Cardamom buns", 2);
    const int work = add(root_, 201, "Work", 3);
    add(work, 202, "Quarterly plan", 1);
    window_->resize(1100, 700);
    window_->show();
    // The check of the rows further down walks the visible rows, so each notebook must be expanded
    // or its notes would be absent from the list.
    for (int notebook : {trips_, recipes, work})
        tree().SetExpanded(module_->FindNodeById(&tree(), notebook), true);
    focus(oslo_);

    // A note with a heading, a bullet list, a table and a picture.
    RichEdit& editor = *window_->GetEditor();
    editor.setFocus();
    editor.applyTextChange(setFontSize(16));
    editor.toggleFontFlag(FontFlag::Bold);
    editor.insertText(QStringLiteral("Oslo in three days"));
    editor.insertBreak(false);
    // Size and bold belong to the text typed next, so both are set back after the heading. The
    // second toggle turns bold off; without it the list items would be bold too.
    editor.applyTextChange(setFontSize(10));
    editor.toggleFontFlag(FontFlag::Bold);
    for (const char* item : {"Harbour walk at sunrise", "Munch museum and the opera roof", "Ferry to the islands"}) {
        editor.insertText(QString::fromLatin1(item));
        // The list is applied to the paragraph just typed, where the caret still stands, and the
        // break after it opens the paragraph for the next item.
        editor.applyOperation([](DocumentEditor& Editor, const EditSelection& Selection) {
            return applyList(Editor, Selection, defaultBulletList());
        });
        editor.insertBreak(false);
    }
    // The break after the third item leaves the caret in one more list paragraph. Its list is
    // removed so that the table does not follow an empty bullet.
    editor.applyOperation(
        [](DocumentEditor& Editor, const EditSelection& Selection) { return removeList(Editor, Selection); });
    editor.insertTable(2, 3);
    editor.insertBreak(false);
    editor.insertPicture(samplePng(96, 64));
    // Pending layout and paint events are handled first, so that the picture shows the finished
    // document.
    QCoreApplication::processEvents();
    const QImage shot = window_->grab().toImage();
    ASSERT_TRUE(shot.save(folder + "/notes-window.png"));

    // What the window shows: the tree with the three notebooks and their
    // notes, the note in the editor with its parts, laid out inside the
    // window.
    QStringList rows;
    // indexBelow steps through the rows as displayed, going into expanded nodes and past collapsed
    // ones, so the list gives names, order and expansion in one comparison.
    for (QModelIndex index = tree().model()->index(0, 0); index.isValid(); index = tree().indexBelow(index))
        rows << index.data(Qt::DisplayRole).toString();
    EXPECT_EQ(rows, (QStringList{"Notes", "Trips", "Oslo", "Bergen", "Museums", "Recipes", "Fish soup",
                                 "Cardamom buns", "Work", "Quarterly plan"}));
    EXPECT_EQ(tree().FocusedNode()->Data()->Id, oslo_);
    EXPECT_TRUE(tree().isVisible());
    // The sizes are lower bounds within the 1100 by 700 window: they catch a pane that has
    // collapsed, without tying the test to exact splitter positions or font metrics.
    EXPECT_GT(tree().width(), 100);
    EXPECT_GT(window_->GetEditor()->width(), 300);
    EXPECT_GT(window_->GetEditor()->height(), 400);
    const QString dump = dumpDocument(editor.document());
    EXPECT_TRUE(shown().startsWith(QStringLiteral("Oslo in three days"))) << shown().toStdString();
    EXPECT_TRUE(shown().contains(QStringLiteral("Munch museum")));
    EXPECT_TRUE(dump.contains(QStringLiteral("size=16 color=#000000 bold"))) << dump.toStdString();
    // The leading line break ties the match to the start of a line of the dump, so the same word
    // inside a paragraph's text would not count.
    EXPECT_TRUE(dump.contains(QStringLiteral("\nlist-marker "))) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("\ntable "))) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("\npicture "))) << dump.toStdString();

    // The notebook's overview: its three notes as cells.
    focus(trips_);
    // Nothing called SaveCurrentDocument here: moving the focus from the note to the notebook
    // saved it, and that cleared the flag.
    EXPECT_FALSE(window_->NoteEditor()->IsModified());
    QCoreApplication::processEvents();
    const QImage overview = window_->grab().toImage();
    ASSERT_TRUE(overview.save(folder + "/notes-overview.png"));
    EXPECT_EQ(window_->FrontPanel(), window_->PanelNotebook);
    ASSERT_EQ(window_->Overview()->Cells.size(), 3u);
    // Museums was added with order 3, behind the fixture's two notes, so it has to be the third
    // cell.
    EXPECT_EQ(window_->Overview()->Cells[2]->RecordId, museums);
    EXPECT_TRUE(window_->Overview()->isVisible());
}

}  // namespace

namespace {

// Here the focus drives everything: selecting a node loads its document, brings the matching panel
// to the front and records the note's id in the data module's state.
TEST_F(NotesWindow, TheTreeShowsTheNotebooksAndASelectedNoteOpens)
{
    window_->RefreshTree();
    EXPECT_EQ(focusedId(), root_);
    EXPECT_EQ(window_->FrontPanel(), window_->PanelNotebook);
    focus(oslo_);
    EXPECT_EQ(window_->OpenNoteId(), oslo_);
    EXPECT_EQ(module_->DatabaseState.CurrentNoteID, oslo_);
    // A cell of the overview opens its node in the tree.
    focus(trips_);
    ASSERT_EQ(window_->Overview()->Cells.size(), 2u);
    // The cell hands over its record id, not its position. Opening goes through the tree, so
    // focus, open note and front panel have to change together.
    window_->OpenOverviewNode(window_->Overview()->Cells[1]->RecordId);
    EXPECT_EQ(focusedId(), bergen_);
    EXPECT_EQ(window_->OpenNoteId(), bergen_);
    EXPECT_EQ(window_->FrontPanel(), window_->PanelRVE);
}

// The data module sets the tree up as it makes the window; the first show
// selects in that tree instead of reading its levels again, and a refresh
// reads them afresh.
TEST_F(NotesWindow, TheFirstShowKeepsTheTreeTheDataModuleSetUp)
{
    module_->SetUpSectionTree(4, window_.get());
    TNavNode* root = tree().Model()->FirstRoot();
    ASSERT_TRUE(root && root->ChildrenLoaded() && root->Count() == 1);
    // The name is changed in the node alone, while the table still says "Trips". Whichever name
    // shows later tells whether the level was kept or read again.
    root->ChildAt(0)->Data()->Name = QStringLiteral("kept");
    window_->show();
    ASSERT_EQ(tree().Model()->FirstRoot()->Count(), 1);
    EXPECT_EQ(tree().Model()->FirstRoot()->ChildAt(0)->Data()->Name, QStringLiteral("kept"));
    EXPECT_EQ(focusedId(), root_);
    ASSERT_EQ(window_->Overview()->Cells.size(), 1u);
    EXPECT_EQ(window_->Overview()->Cells[0]->RecordId, trips_);
    window_->RefreshTree();
    // The first root is fetched again instead of using the pointer from above, because the refresh
    // reads the levels afresh and the old nodes may be gone.
    ASSERT_EQ(tree().Model()->FirstRoot()->Count(), 1);
    EXPECT_EQ(tree().Model()->FirstRoot()->ChildAt(0)->Data()->Name, QStringLiteral("Trips"));
    EXPECT_EQ(focusedId(), root_);
}

// A notebook whose level the tree holds shows its cells from the tree's
// nodes, not from a second read of the rows; the cells equal those of the
// rows read from the table. A user who does not see every folder, and a
// level not read yet, read the table.
TEST_F(NotesWindow, ANotebookLevelInTheTreeGivesTheCellsItsRowsGive)
{
    // The fixed seed makes the generator give the same numbers on each run, so a failure can be
    // repeated.
    std::mt19937 random(246);
    const int kinds[] = {202, 202, 202, 201, 5900, 102, 101, 200};
    for (int i = 0; i < 120; ++i) {
        // Orders apart from the ids, many equal.
        const int id = add(trips_, kinds[random() % 8], "", int(random() % 25));
        TVelmDBTable& folders = *module_->Folders;
        ASSERT_TRUE(folders.Locate("id", TVariant::FromInteger(id)));
        folders.Edit();
        folders.SetAsWideString("Name", QStringLiteral("Child %1").arg(i));
        folders.SetAsInteger("ImageIndex", int(random() % 40));
        // Every fourth child has a font of its own, with the parts varied separately. Child 0 gets
        // Serif, size 8 and all four styles; child 4 an empty font name, size 12, colour 3908 and
        // no style; child 12 an empty name, size 11 and bold. This covers a custom font without a
        // name as well.
        if (i % 4 == 0) {
            folders.SetAsBoolean("fldrusecustomfont", true);
            folders.SetAsWideString("fldrfontname", i % 8 == 0 ? QStringLiteral("Serif") : QString());
            folders.SetAsInteger("fldrfontsize", 8 + i % 9);
            folders.SetAsInteger("fldrfontcolor", i * 977);
            folders.SetAsBoolean("fldrfontbold", i % 3 == 0);
            folders.SetAsBoolean("fldrfontitalic", i % 5 == 0);
            folders.SetAsBoolean("fldrfontunderline", i % 7 == 0);
            folders.SetAsBoolean("fldrfontstrikeout", i % 11 == 0);
        }
        folders.SetAsDateTime("CreationDate", 45000.25 + i);
        folders.Post();
    }
    TOverviewFilter filter;
    filter.WithNotes = false;
    const auto image = [](const TOverviewEntry& Entry) {
        return Entry.FolderType == 201 || Entry.FolderType == 101 ? 1 : 2;
    };
    TMindscape expected;
    SetUpOverviewCanvas(expected);
    expected.resize(window_->Overview()->size());
    // The expected cells come straight from the table through the same functions that fill an
    // overview, so the comparison is between two sources of entries and not between two ways of
    // drawing them.
    ShowOverviewCells(expected, ReadOverviewEntries(*module_->Zentv, trips_, filter), image);
    // The lower bound keeps the comparison from passing on an empty or nearly empty level; 120
    // children were added to the two the fixture has.
    ASSERT_GT(expected.Cells.size(), 40u);
    const auto sameCells = [&](const char* what) {
        SCOPED_TRACE(what);
        const auto& cells = window_->Overview()->Cells;
        // An ASSERT inside the lambda leaves the lambda and not the test. It still protects the
        // loop below, which indexes both lists by the same i.
        ASSERT_EQ(cells.size(), expected.Cells.size());
        for (size_t i = 0; i < cells.size(); ++i) {
            SCOPED_TRACE(i);
            const TmmObjectBase& a = *cells[i];
            const TmmObjectBase& b = *expected.Cells[i];
            EXPECT_EQ(a.RecordId, b.RecordId);
            EXPECT_EQ(a.TitleText, b.TitleText);
            EXPECT_EQ(a.ImageIndex, b.ImageIndex);
            EXPECT_EQ(a.TitleFont.Name, b.TitleFont.Name);
            EXPECT_EQ(a.TitleFont.Size, b.TitleFont.Size);
            EXPECT_EQ(a.TitleFont.Style, b.TitleFont.Style);
            EXPECT_EQ(a.TitleFont.Color, b.TitleFont.Color);
            EXPECT_EQ(a.Unfilled, b.Unfilled);
        }
    };

    window_->show();
    focus(trips_);
    TNavNode* level = tree().FocusedNode();
    ASSERT_TRUE(level);
    sameCells("the level not read yet");
    // The first comparison ran before this call, with the level unread. Now the nodes are there,
    // and loading the same notebook again must give equal cells from them.
    tree().Model()->LoadChildren(level);
    ASSERT_TRUE(level->ChildrenLoaded());
    window_->LoadItemDocument(trips_, 201);
    sameCells("from the tree");
    // The cells came from the nodes: a name changed only in the tree shows.
    TNavNode* first = nullptr;
    // The node is looked up by id because a cell's position need not be the node's row: the
    // overview may leave out nodes that the tree holds.
    for (int i = 0; i < level->Count() && !first; ++i)
        if (level->ChildAt(i)->Data()->Id == expected.Cells[0]->RecordId)
            first = level->ChildAt(i);
    ASSERT_TRUE(first);
    first->Data()->Name = QStringLiteral("only in the tree");
    window_->LoadItemDocument(trips_, 201);
    EXPECT_EQ(window_->Overview()->Cells[0]->TitleText, QStringLiteral("only in the tree"));

    // The changed name is still in the tree, so the cells can equal the expected ones only if this
    // load went back to the table.
    module_->CurrentUser.IsAdministrator = false;
    window_->LoadItemDocument(trips_, 201);
    sameCells("a user who does not see every folder");
}

TEST_F(NotesWindow, TheAddCommandsPlaceTheNewNodeAndNameItByTheirRules)
{
    window_->RefreshTree();
    struct Case {
        const char* what;
        int focused;
        TNotesAdd command;
        int parent;   // of the new folder row
        int type;
        int number;   // for MakeNewFolderName
    };
    // A new name takes the first number no sibling's name has (the
    // fixture's folders have names of their own), so only a level that
    // already holds "New Notebook 1" goes on to 2.
    const Case cases[] = {
        {"a note beside the focused note", oslo_, TNotesAdd::Note, trips_, 202, 1},
        {"a sub-note below the focused note", oslo_, TNotesAdd::SubNote, oslo_, 202, 1},
        {"a notebook on the root: inside it, numbered 1", root_, TNotesAdd::Notebook, root_, 201, 1},
        {"a notebook beside a notebook: 1 is taken there", trips_, TNotesAdd::Notebook, root_, 201, 2},
        {"a sub notebook: the focused node's last child", trips_, TNotesAdd::SubNotebook, trips_, 201, 1},
    };
    // The cases share one tree and build on each other, so their order matters. The third adds
    // "New Notebook 1" under the root, which is why the fourth, beside Trips on the same level,
    // gets number 2; the fifth starts again at 1 inside Trips.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        focus(c.focused);
        TNavNode* node = window_->AddNavigatorNode(c.command);
        ASSERT_NE(node, nullptr);
        const int id = node->Data()->Id;
        EXPECT_EQ(focusedId(), id);
        EXPECT_EQ(module_->GetFolderParentId(id), c.parent);
        QString expected;
        module_->MakeNewFolderName(c.type, c.number, expected);
        QString name;
        module_->GetFolderName(id, name);
        EXPECT_EQ(name, expected);
        EXPECT_EQ(node->Data()->FolderType, c.type);
        EXPECT_EQ(node->Parent()->Data()->Id, c.parent);
        // Each new node, whether beside or below the focused one, must be the last child of its
        // parent.
        EXPECT_EQ(node->Row(), node->Parent()->Count() - 1);
        // A properties row holds a note's body, so the notes must have one and the notebooks none.
        EXPECT_EQ(propertiesExist(id), c.type == 202);
    }
}

TEST_F(NotesWindow, DeleteRefusesANotebookWithChildrenAndRemovesANoteWithItsRow)
{
    window_->RefreshTree();
    QStringList told;
    // The presenter captures the answer by reference, so the test changes it between calls: 7
    // leaves the note in place, 6 lets the delete go ahead.
    int answer = 7;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
        told << dialog.MessageLabel->text();
        return answer;
    });
    focus(trips_);
    EXPECT_FALSE(window_->DeleteFocusedNode());
    // Exactly one message is expected: the refusal comes instead of the question, not after it.
    EXPECT_EQ(told, QStringList{DeleteRefusedText(201)});
    EXPECT_TRUE(folderExists(trips_));

    told.clear();
    focus(bergen_);
    EXPECT_FALSE(window_->DeleteFocusedNode());  // cancelled
    EXPECT_EQ(told, QStringList{DeleteWarningText(QStringLiteral("Bergen"), 202)});
    EXPECT_TRUE(folderExists(bergen_));
    answer = 6;
    // Bergen stands at one end of the first link and at the other end of the second. The third
    // belongs to Oslo and must survive, which shows that the delete does not clear links at large.
    ASSERT_TRUE(module_->AddLinkRecord(1000, bergen_, 4, 4000));
    ASSERT_TRUE(module_->AddLinkRecord(2000, 3, bergen_, 1000));
    ASSERT_TRUE(module_->AddLinkRecord(1000, oslo_, 4, 4000));
    EXPECT_TRUE(window_->DeleteFocusedNode());
    EXPECT_FALSE(folderExists(bergen_));
    EXPECT_FALSE(propertiesExist(bergen_));
    // The note's links went with it.
    EXPECT_EQ(module_->CountLinks(bergen_, 1000), 0);
    EXPECT_EQ(module_->CountLinks(oslo_, 1000), 1);
    // The last child gone, the node above it has the focus.
    EXPECT_EQ(focusedId(), oslo_);
    EXPECT_EQ(window_->OpenNoteId(), oslo_);
}

TEST_F(NotesWindow, MoveUpAndDownRenumberTheLevel)
{
    window_->RefreshTree();
    focus(bergen_);
    // Bergen is the last child of Trips, so moving down is off while moving up is on.
    EXPECT_FALSE(window_->actMoveDown->isEnabled());
    EXPECT_TRUE(window_->actMoveUp->isEnabled());
    ASSERT_TRUE(window_->MoveFocusedNode(true));
    EXPECT_EQ(focusedId(), bergen_);
    // The order is read from the folder row, not from the tree, so the checks prove that the move
    // was stored. Both rows are renumbered: Bergen goes from 2 to 1 and Oslo from 1 to 2.
    auto order = [&](int id) {
        EXPECT_TRUE(module_->Folders->Locate("id", TVariant::FromInteger(id)));
        return module_->Folders->GetAsInteger("order");
    };
    EXPECT_EQ(order(bergen_), 1);
    EXPECT_EQ(order(oslo_), 2);
    // Bergen is already first, so the move is refused and returns false; the next move down
    // restores the old order.
    EXPECT_FALSE(window_->MoveFocusedNode(true));
    EXPECT_TRUE(window_->MoveFocusedNode(false));
    EXPECT_EQ(order(oslo_), 1);
}

TEST_F(NotesWindow, ANoteThatCannotBeWrittenKeepsTheSelectionAndItsText)
{
    window_->RefreshTree();
    focus(oslo_);
    type(QStringLiteral("Fjord cruise"));
    QStringList told;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
        told << dialog.windowTitle();
        return 1;
    });
    // The data front's test hook: every write of the database fails.
    module_->Zentv->WriteFailureHook = [](const std::string&) { return false; };
    // Selecting Bergen first has to save Oslo. That save fails, so the selection must go back,
    // with one message, and tree, data module and editor must all still agree on Oslo.
    module_->LoadAndSelectNodeById(&tree(), bergen_);
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(focusedId(), oslo_);
    EXPECT_EQ(module_->DatabaseState.CurrentNoteID, oslo_);
    EXPECT_EQ(window_->OpenNoteId(), oslo_);
    EXPECT_TRUE(window_->NoteEditor()->IsModified());
    EXPECT_EQ(shown(), QStringLiteral("Fjord cruise"));
    // Once writes work again nothing was lost.
    module_->Zentv->WriteFailureHook = nullptr;
    focus(bergen_);
    // The count is still one: the second attempt wrote the text without another message.
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(window_->OpenNoteId(), bergen_);
    EXPECT_TRUE(body(oslo_).contains("Fjord cruise"));
}

}  // namespace

namespace {

// Records what the window asks of the notes slice.
class RecordingNotesSlice : public TNotesSlice {
public:
    explicit RecordingNotesSlice(QStringList& Calls) : FCalls(Calls) {}
    // The answer is true for the one id held in FOpenElsewhere. That starts at -1, so at first no
    // note counts as open in another window.
    bool FindZtNoteWindow(int Id) override
    {
        FCalls << QStringLiteral("find %1").arg(Id);
        return Id == FOpenElsewhere;
    }
    // A note handed over is remembered as open elsewhere, so a later find for the same id answers
    // true.
    bool EditInZtNoteWindow(bool Journal, int Id, const QString&, const QByteArray&, bool Modified) override
    {
        FCalls << QStringLiteral("edit %1 %2 %3").arg(Journal).arg(Id).arg(Modified);
        FOpenElsewhere = Id;
        return true;
    }
    int FOpenElsewhere = -1;

private:
    QStringList& FCalls;
};

TEST_F(NotesWindow, ASaveMarksTheFullTextIndexAndANoteOpenElsewhereIsReadOnly)
{
    QStringList calls;
    RecordingNotesSlice* slice = nullptr;
    // The factory is set before the first load, and the slice pointer stays null until the data
    // module asks for its slice. The raw pointer just lets the test reach into an object it does
    // not own.
    SetNotesSliceFactory([&](Tdm&) {
        auto made = std::make_unique<RecordingNotesSlice>(calls);
        slice = made.get();
        return made;
    });
    window_->LoadItemDocument(oslo_, 202);
    type(QStringLiteral("Akershus"));
    ASSERT_TRUE(window_->SaveCurrentDocument());
    // The one recorded call is the question asked on loading; the save went on without asking
    // again.
    EXPECT_EQ(calls, (QStringList{QStringLiteral("find %1").arg(oslo_)}));
    // The save marks the notes as changed; the index waits for its command.
    QString marker;
    module_->ReadDBValue(1, QStringLiteral("LastChangeScribeNotes"), marker);
    EXPECT_FALSE(marker.isEmpty());
    EXPECT_EQ(IndexedPosition(*module_->VyrFT, QStringLiteral("akershus"), 202, oslo_), -1);
    // Indexed at once when the index is built that way.
    module_->Options.IndexBuildMode = 1;
    type(QStringLiteral(" fortress"));
    ASSERT_TRUE(window_->SaveCurrentDocument());
    // Both words must be found, the one from the earlier unindexed save too: the whole note is
    // indexed, not merely the text added since.
    EXPECT_GE(IndexedPosition(*module_->VyrFT, QStringLiteral("akershus"), 202, oslo_), 0);
    EXPECT_GE(IndexedPosition(*module_->VyrFT, QStringLiteral("fortress"), 202, oslo_), 0);
    // A note a single-note window edits opens read-only here.
    slice->FOpenElsewhere = bergen_;
    window_->LoadItemDocument(bergen_, 202);
    EXPECT_TRUE(window_->GetEditor()->isReadOnly());
    // The factory holds references to this test's local variables, so it has to be taken out
    // before they go out of scope.
    SetNotesSliceFactory({});
}

}  // namespace

namespace {

TEST_F(NotesWindow, RenameEditsTheCaptionInPlaceAndTheDeleteKeyRunsDelete)
{
    window_->show();
    focus(oslo_);
    // The actions are updated by hand, so the check does not depend on when the window would do it
    // itself.
    window_->UpdateNavigatorActions();
    ASSERT_TRUE(window_->actRename->isEnabled());
    window_->actRename->trigger();
    // The tree has a node editor only while a caption is being edited, so a null here means the
    // rename did not start.
    auto* editor = qobject_cast<QLineEdit*>(tree().NodeEditor());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Oslo in May"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    QString name;
    module_->GetFolderName(oslo_, name);
    EXPECT_EQ(name, QStringLiteral("Oslo in May"));

    // The tree's Delete key is the window's delete command.
    QStringList told;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
        told << dialog.MessageLabel->text();
        return 6;
    });
    focus(bergen_);
    // The key has to reach the tree, so the tree gets the keyboard focus first; focus(bergen_)
    // above chose the node to delete.
    tree().setFocus();
    QTest::keyClick(&tree(), Qt::Key_Delete);
    EXPECT_EQ(told, QStringList{DeleteWarningText(QStringLiteral("Bergen"), 202)});
    EXPECT_FALSE(folderExists(bergen_));
}

}  // namespace
