// The notes window on a MariaDB server (mariadb_test_server.h) holding the
// schema's MariaDB form, walked as on a local file: the window makes the
// notes top folder once, a notebook and a note are added in its tree, two
// paragraphs with a bold word are typed, and selecting another node writes
// the note, read back with the mariadb client; a second window shows the
// same tree and document; a write the server refuses keeps the note, its
// selection and the window.
#include "app/datamodule/dm_mysql_test_main.h"
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/schema/schema.h"
#include "engine/components/session.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "platform/richtext/document/document_dump.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/edit/document_formatting.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/notes/window/notes_and_journals_form.h"
#include "platform/richwrappers/rich_view_wrapper.h"

#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using mariadb_test::Server;

int focusedNodeId(TNotesAndJournalsForm& Window)
{
    const TNavNode* node = Window.vstNJTree->FocusedNode();
    return node && node->HasData() ? node->Data()->Id : -1;
}

QStringList treeRows(TNotesAndJournalsForm& Window)
{
    QStringList rows;
    TNavigatorTree& tree = *Window.vstNJTree;
    for (QModelIndex index = tree.model()->index(0, 0); index.isValid(); index = tree.indexBelow(index))
        rows << index.data(Qt::DisplayRole).toString();
    return rows;
}

std::unique_ptr<TNotesAndJournalsForm> openWindow(Tdm& Module)
{
    auto window = std::make_unique<TNotesAndJournalsForm>();
    Module.SectionWindows[4] = window.get();
    window->resize(900, 600);
    window->show();  // the first show builds the tree
    return window;
}

TEST(NotesWindowMySQL, ANoteIsWrittenWhenLeftAndReadBackAsOnALocalFile)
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

    auto window = openWindow(module);
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM Folders WHERE FolderType = 200"), "1");
    const int root = focusedNodeId(*window);
    ASSERT_GT(root, 0);
    TNavNode* trips = window->AddNavigatorNode(TNotesAdd::Notebook, QStringLiteral("Trips"));
    ASSERT_NE(trips, nullptr);
    TNavNode* osloNode = window->AddNavigatorNode(TNotesAdd::Note, QStringLiteral("Oslo"));
    ASSERT_NE(osloNode, nullptr);
    const int oslo = osloNode->Data()->Id;
    EXPECT_EQ(window->OpenNoteId(), oslo);

    RichEdit& editor = *window->GetEditor();
    editor.insertText(QStringLiteral("Harbour walk in the morning"));
    editor.insertBreak(false);
    editor.insertText(QStringLiteral("The ferry to "));
    editor.toggleFontFlag(FontFlag::Bold);
    editor.insertText(QStringLiteral("Bygdoy"));
    editor.toggleFontFlag(FontFlag::Bold);
    editor.insertText(QStringLiteral(" was best."));
    const QString dump = dumpDocument(editor.document());
    module.LoadAndSelectNodeById(window->vstNJTree, root);
    EXPECT_EQ(window->OpenNoteId(), -1);

    const std::string id = std::to_string(oslo);
    EXPECT_EQ(Server().Value("SELECT DocumentSize = LENGTH(DocumentBody) FROM NoteProperties WHERE NoteId = " + id), "1");
    // The bytes as the server holds them: the declaration, every byte
    // ASCII, CR LF line ends.
    const QByteArray body = QByteArray::fromHex(QByteArray::fromStdString(
        Server().Value("SELECT HEX(DocumentBody) FROM NoteProperties WHERE NoteId = " + id)));
    EXPECT_TRUE(body.startsWith("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<rvxml "));
    EXPECT_TRUE(std::all_of(body.begin(), body.end(), [](char c) { return c > 0 && c < 0x7f; }));
    EXPECT_EQ(body.count('\n'), body.count("\r\n"));
    EXPECT_EQ(Server().Value("SELECT LOCATE('text=\"Bygdoy\"', DocumentBody) > 0 FROM NoteProperties WHERE NoteId = " + id),
              "1");
    EXPECT_EQ(Server().Value("SELECT ModifiedDate IS NOT NULL FROM Folders WHERE id = " + id), "1");
    EXPECT_EQ(Server().Value("SELECT DATE(LastIndexTime) FROM Folders WHERE id = " + id), "1899-12-30");

    // The same document when selected again, and in a second window.
    module.LoadAndSelectNodeById(window->vstNJTree, oslo);
    EXPECT_EQ(dumpDocument(window->GetEditor()->document()), dump);
    const QStringList rows = treeRows(*window);
    EXPECT_EQ(rows, (QStringList{"Notes", "Trips", "Oslo"}));
    ASSERT_TRUE(window->close());
    window.release();  // freed on close
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window = openWindow(module);
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM Folders WHERE FolderType = 200"), "1");
    module.LoadAndSelectNodeById(window->vstNJTree, oslo);
    EXPECT_EQ(treeRows(*window), rows);
    EXPECT_EQ(dumpDocument(window->GetEditor()->document()), dump);

    // A write the server side refuses: told, the note stays selected,
    // modified and open, and the window does not close.
    QStringList told;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
        told << dialog.windowTitle();
        return 1;
    });
    window->GetEditor()->insertText(QStringLiteral("Akershus "));
    module.Zentv->WriteFailureHook = [](const std::string&) { return false; };
    module.LoadAndSelectNodeById(window->vstNJTree, root);
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(focusedNodeId(*window), oslo);
    EXPECT_TRUE(window->NoteEditor()->IsModified());
    EXPECT_FALSE(window->close());
    module.Zentv->WriteFailureHook = nullptr;
    EXPECT_TRUE(window->close());
    window.release();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(Server().Value("SELECT LOCATE('Akershus', DocumentBody) > 0 FROM NoteProperties WHERE NoteId = " + id),
              "1");
    EXPECT_EQ(module.Zentv->LastError, "");
}

} // namespace

int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }
