// The mind maps window on a MariaDB server (mariadb_test_server.h) holding
// the schema's MariaDB form: a folder and a map are made in the tree, three
// blocks with two connectors, a flag and colours with the alpha bit are
// saved twice, counted with the mariadb client, and a second window shows
// the same map; a removed block's row goes at the next save.
#include "app/datamodule/dm_mysql_test_main.h"
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema.h"
#include "engine/components/session.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "platform/canvas/mindmap_cell.h"
#include "platform/canvas/mindscape.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/embeddednote/embedded_note.h"
#include "sections/mindmaps/mindmap_descriptions.h"
#include "sections/mindmaps/mindmap_store.h"
#include "sections/mindmaps/mindscape_form.h"
#include "sections/mindmaps/mindscape_pages.h"
#include "app/links/related_links_list.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/richtext/actions/rich_actions.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using mariadb_test::Server;

// Shows a mind maps window that the caller owns, with a raw pointer to it in the module's section
// slot 6. The module is declared before the window in each test, so it outlives it. When a test
// opens a second window, the slot already points to the new one by the time the assignment
// destroys the old one.
std::unique_ptr<TMindscapeForm> openWindow(Tdm& Module)
{
    auto window = std::make_unique<TMindscapeForm>();
    // The unique_ptr owns the window. With delete-on-close left on, the tests' close() would free
    // it a second time.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    Module.SectionWindows[6] = window.get();
    window->resize(900, 600);
    window->show();  // the first show builds the tree
    return window;
}

// Values are set straight on the canvas, saved through the window, then checked twice: in the rows
// with the server's client, and in a second window that has to load them.
TEST(MindMapsWindowMySQL, AMapIsSavedAndReadBackAsOnALocalFile)
{
    REQUIRE_MARIADB_SERVER();
    ASSERT_TRUE(FreshServerSchema());

    // Destruction runs backwards through these locals: the window goes first, then the module,
    // then the environment, and the folder that ZENTAVO_HOME names is removed last.
    QTemporaryDir dir;
    ScopedEnvironment environment;
    // Set before the module is constructed, so that it already sees the temporary folder.
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    Tdm module;
    mariadb_test::ConnectAsTestUser(*module.Zentv);
    ASSERT_TRUE(module.OpenTables());
    ASSERT_TRUE(module.SignedIn());
    module.Options.AlwaysAskIfMindscapeChanged = false;

    auto window = openWindow(module);
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM Folders WHERE FolderType = 400"), "1");
    TNavNode* folder = window->AddNavigatorNode(TMindscapeAdd::SubFolder, QStringLiteral("Work"));
    ASSERT_NE(folder, nullptr);
    // AddNavigatorNode takes no parent, so the new folder is selected before the map is added.
    module.LoadAndSelectNodeById(window->vstMindscapeTree, folder->Data()->Id);
    TNavNode* mapNode = window->AddNavigatorNode(TMindscapeAdd::Map, QStringLiteral("Launch"));
    ASSERT_NE(mapNode, nullptr);
    const int map = mapNode->Data()->Id;
    module.LoadAndSelectNodeById(window->vstMindscapeTree, map);
    ASSERT_EQ(window->OpenMapId(), map);
    const std::string id = std::to_string(map);
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM MindMapProperties WHERE MindMapId = " + id), "1");

    // A flag marker to set.
    TVelmDBTable& flags = *module.FlagMarkers;
    flags.Append();
    flags.SetAsWideString("Name", QStringLiteral("Hot"));
    QImage icon(16, 16, QImage::Format_ARGB32);
    icon.fill(qRgb(200, 0, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    icon.save(&buffer, "PNG");
    // The picture is written to a stream and then stored in the field. Both steps come before
    // Post, while the appended record is still being edited.
    std::unique_ptr<TStream> stream = flags.CreateBlobStream("customicon", TBlobStreamMode::bmWrite);
    stream->Write(png.constData(), png.size());
    flags.StoreBlobStream("customicon", stream.get());
    ASSERT_TRUE(flags.Post());
    // The new id can be read only after Post has inserted the row. It is the value blocks refer to
    // as their flag.
    const int flag = int(flags.GetLastAutoIncValue("id"));

    TMindscape& canvas = *window->mm;
    const char* titles[] = {"Plan", "Build", "Ship"};
    for (int n = 0; n < 3; ++n) {
        // The three blocks are staggered: 40, 60 for the first, 240, 80 for the second and 440,
        // 100 for the third.
        TmmObjectBase* cell = canvas.AddNoteBlock(40 + 200 * n, 60 + 20 * n);
        cell->TitleText = QString::fromLatin1(titles[n]);
        LoadPlainDescription(*cell, QStringLiteral("Step %1 of the launch").arg(n + 1));
    }
    // A connector names its target by InternalId, not by list index or row id. The chain is Plan
    // to Build to Ship, and only the second link gets a type of its own.
    canvas.Cells[0]->AddConnector(canvas.Cells[1]->InternalId);
    canvas.Cells[1]->AddConnector(canvas.Cells[2]->InternalId)->ConnectorType = 2;
    // Above the signed 32-bit range: the same bits read as signed are -2130739136. A conversion
    // that clamps or drops the top bit would show up in the second window.
    canvas.Cells[2]->TitleBackground = 0x80FF8040u;
    // Four different bytes, so a lost or swapped byte changes the value read back.
    canvas.Cells[2]->BorderWidth = 0x7F010203u;
    window->Store().SetFlagId(*canvas.Cells[1], flag);
    window->MarkChanged();
    ASSERT_TRUE(window->SaveMindMap());
    // Marked again so that the second save has a change to write. If it inserted instead of
    // updating, the counts below would be 6 blocks and 4 connectors.
    window->MarkChanged();
    ASSERT_TRUE(window->SaveMindMap());
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM MindMapRecs WHERE MindMapId = " + id), "3");
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM CellLinks WHERE MindMapId = " + id), "2");
    // The column holds the flag's row id, not its position in a list.
    EXPECT_EQ(Server().Value("SELECT IconImageIndex FROM MindMapRecs WHERE TitleText = 'Build'"), std::to_string(flag));
    // The description was given as plain text but is stored as an XML document. The second window
    // has to turn it back into the same plain text.
    EXPECT_EQ(Server().Value("SELECT LEFT(DescriptionText, 5) FROM MindMapRecs WHERE TitleText = 'Plan'"), "<?xml");

    // A second window shows the same map.
    ASSERT_TRUE(window->close());
    window = openWindow(module);
    module.LoadAndSelectNodeById(window->vstMindscapeTree, map);
    TMindscape& again = *window->mm;
    // Stops the test here on a wrong count, because the lines below index the cells.
    ASSERT_EQ(again.Cells.size(), 3u);
    EXPECT_EQ(again.Cells[0]->TitleText, QStringLiteral("Plan"));
    EXPECT_EQ(plainText(again.Cells[0]->Editor()->document()), QStringLiteral("Step 1 of the launch"));
    EXPECT_EQ(again.Cells[1]->Connectors.size(), 1u);
    EXPECT_EQ(again.Cells[1]->Connectors[0]->ConnectorType, 2);
    EXPECT_EQ(again.Cells[1]->Connectors[0]->LinkToId, again.Cells[2]->InternalId);
    EXPECT_EQ(again.Cells[2]->TitleBackground, 0x80FF8040u);
    EXPECT_EQ(again.Cells[2]->BorderWidth, 0x7F010203u);
    EXPECT_EQ(window->Store().FlagIdOf(*again.Cells[1]), flag);

    // A removed block's row goes with the next save.
    window->Store().RemoveCell(again, again.Cells[0].get());
    window->MarkChanged();
    ASSERT_TRUE(window->SaveMindMap());
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM MindMapRecs WHERE MindMapId = " + id), "2");
    EXPECT_EQ(module.Zentv->LastError, "");
    ASSERT_TRUE(window->close());
}

// Covers rows that exist before any save. Dropping the change has to delete them again, while a
// save has to keep them along with what the pages and keys altered.
TEST(MindMapsWindowMySQL, TheBlockCommandsAndPagesWriteTheServersRows)
{
    REQUIRE_MARIADB_SERVER();
    ASSERT_TRUE(FreshServerSchema());

    QTemporaryDir dir;
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    Tdm module;
    mariadb_test::ConnectAsTestUser(*module.Zentv);
    ASSERT_TRUE(module.OpenTables());
    ASSERT_TRUE(module.SignedIn());
    module.Options.AlwaysAskIfMindscapeChanged = true;

    auto window = openWindow(module);
    TNavNode* mapNode = window->AddNavigatorNode(TMindscapeAdd::Map, QStringLiteral("Errands"));
    ASSERT_NE(mapNode, nullptr);
    const int map = mapNode->Data()->Id;
    // The map's parent is kept because selecting it is how the test leaves the map.
    const int root = mapNode->Parent()->Data()->Id;
    module.LoadAndSelectNodeById(window->vstMindscapeTree, map);
    ASSERT_EQ(window->OpenMapId(), map);
    const std::string id = std::to_string(map);
    // The paste dialog is the rich-text layer's; here it is cancelled.
    window->RichActions->pasteAs = [](RichEdit&) {};

    // Rows written at once, taken back when the change is dropped.
    ASSERT_NE(window->AddNoteBlock(), nullptr);
    TmmObjectBase* pasted = window->PasteAsNewBlock();
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->TitleText, QStringLiteral("Note Block 00002"));
    // No save has run yet, so both rows come from the add and paste commands themselves.
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM MindMapRecs WHERE MindMapId = " + id), "2");
    {
        // Answers No to the question raised by leaving a changed map. The braces limit the answer
        // to this one selection.
        TScopedDynaMessPresenter answer([](TteDynaMess&) { return mrNoSlot; });
        module.LoadAndSelectNodeById(window->vstMindscapeTree, root);
    }
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM MindMapRecs WHERE MindMapId = " + id), "0");

    // Kept by a save: a block, its border from the page, a nudge.
    module.Options.AlwaysAskIfMindscapeChanged = false;
    module.LoadAndSelectNodeById(window->vstMindscapeTree, map);
    // The dropped blocks must be gone from the reopened canvas too, not just from the table.
    ASSERT_TRUE(window->mm->Cells.empty());
    TmmObjectBase* cell = window->AddNoteBlock();
    ASSERT_NE(cell, nullptr);
    cell->Left = 40;
    // The style is picked by its caption and no block is selected first, so the page has to act on
    // the block just added.
    for (QAction* item : window->Pages->smBorderStyle->menu()->actions())
        if (item->text() == QLatin1String("Ellipse"))
            item->trigger();
    // With Ctrl added to Alt the arrow sizes the block instead of moving it: Left stays 40 and
    // Width grows by 4.
    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::AltModifier | Qt::ControlModifier);
    QApplication::sendEvent(cell->Editor(), &right);
    ASSERT_TRUE(window->SaveMindMap());
    // BorderWidth packs several values: the low byte 02 is the width and the next byte 0A is the
    // Ellipse style, so 0x0A02 reads as 2562. Left is in backticks because it is also an SQL
    // function name.
    EXPECT_EQ(Server().Value("SELECT CONCAT(BorderWidth, ' ', `Left`, ' ', Width) FROM MindMapRecs WHERE "
                             "MindMapId = " + id),
              std::to_string(0x0A02) + " 40 " + std::to_string(window->mm->DefaultCell_Width + 4));
    EXPECT_EQ(module.Zentv->LastError, "");
    ASSERT_TRUE(window->close());
}

TEST(MindMapsWindowMySQL, ABlocksFlagButtonAndRelatedLinkWriteTheServersRows)
{
    REQUIRE_MARIADB_SERVER();
    ASSERT_TRUE(FreshServerSchema());

    QTemporaryDir dir;
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    Tdm module;
    mariadb_test::ConnectAsTestUser(*module.Zentv);
    ASSERT_TRUE(module.OpenTables());
    ASSERT_TRUE(module.SignedIn());
    module.Options.AlwaysAskIfMindscapeChanged = false;
    TVelmDBTable& flags = *module.FlagMarkers;
    flags.Append();
    // The ampersand is deliberate: Qt menus take a single one as a shortcut mark, so the item's
    // text must carry it doubled, as the search below expects.
    flags.SetAsWideString("Name", QStringLiteral("Work & Home"));
    ASSERT_TRUE(flags.Post());
    const int flag = int(flags.GetLastAutoIncValue("id"));

    auto window = openWindow(module);
    TNavNode* mapNode = window->AddNavigatorNode(TMindscapeAdd::Map, QStringLiteral("Moves"));
    ASSERT_NE(mapNode, nullptr);
    const int map = mapNode->Data()->Id;
    module.LoadAndSelectNodeById(window->vstMindscapeTree, map);
    TmmObjectBase* cell = window->AddNoteBlock();
    ASSERT_NE(cell, nullptr);
    // The related link is stored under the block's row id, so the block needs a row already.
    ASSERT_GE(cell->RecordId, 0);
    cell->TitleText = QStringLiteral("Boxes");
    window->RefreshViews();

    // The Flag button's item, then a save.
    window->FillFlagMenu();
    QAction* item = nullptr;
    for (QAction* entry : window->pmFlag->actions())
        if (entry->text() == QLatin1String("Work && Home"))
            item = entry;
    ASSERT_NE(item, nullptr);
    item->trigger();
    ASSERT_TRUE(window->SaveMindMap());
    EXPECT_EQ(Server().Value("SELECT IconImageIndex FROM MindMapRecs WHERE TitleText = 'Boxes'"), std::to_string(flag));

    // A related link from the block to its map, counted and listed.
    module.ChooseItemDialog = [map](Tdm::TChosenItem& Chosen) {
        Chosen.Id = map;
        Chosen.FolderType = 402;
        return true;
    };
    window->LinkToDatabaseItem();
    // The source is the pair of type 20000 and the block's RecordId; InternalId plays no part
    // here. The module's own count must agree with the server's.
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM Links WHERE FromIdType = 20000 AND FromId = " +
                             std::to_string(cell->RecordId)),
              "1");
    EXPECT_EQ(module.CountLinks(cell->RecordId, 20000), 1);
    // The links list is checked only after its tab is chosen and the views are refreshed.
    window->RecordTabs->SetTabIndex(2);
    window->RefreshViews();
    ASSERT_NE(window->vstMindscapeLinks->model(), nullptr);
    EXPECT_EQ(window->vstMindscapeLinks->model()->rowCount(), 1);
    // Catches a statement that failed on the server without failing a check above.
    EXPECT_EQ(module.Zentv->LastError, "");
    ASSERT_TRUE(window->close());
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }
