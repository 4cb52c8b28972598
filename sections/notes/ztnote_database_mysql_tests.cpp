// A note of a MariaDB database edited in a single-note window: the same
// rows as the notes window's own save (compared field by field on the
// server), the note read-only in the notes window meanwhile, and a note
// deleted on the server meanwhile kept in the window with a message.
#include "app/datamodule/dm_mysql_test_main.h"
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/datamodule/dm.h"
#include "app/datamodule/tool_windows.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "engine/components/session.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "sections/notes/notes_slice.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/notes/window/notes_and_journals_form.h"
#include "sections/notes/ztnote/ztnote_form.h"

#include <QApplication>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using mariadb_test::Server;

// Counts the visible single-note windows among the application's top-level widgets. None and two
// both give nullptr, so the caller's null check also catches an unexpected second window.
TZtNoteForm* onlyZtNoteWindow()
{
    TZtNoteForm* found = nullptr;
    int count = 0;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* note = dynamic_cast<TZtNoteForm*>(window); note && note->isVisible()) {
            found = note;
            ++count;
        }
    return count == 1 ? found : nullptr;
}

// The arguments are pasted into the SQL as they stand, which lets a column list hold an expression
// such as HEX(DocumentBody). CONCAT_WS skips NULL columns: the values 1, NULL, 3 come back as
// "1|3".
std::string rowOf(const std::string& Columns, const std::string& Table, const std::string& Key, int Id)
{
    return Server().Value("SELECT CONCAT_WS('|', " + Columns + ") FROM " + Table + " WHERE " + Key + " = " +
                          std::to_string(Id));
}

TEST(ZtNoteDatabaseMySQL, AWindowOfItsOwnWritesTheRowsAsTheNotesWindowDoes)
{
    REQUIRE_MARIADB_SERVER();
    ASSERT_TRUE(FreshServerSchema());
    QTemporaryDir dir;
    ScopedEnvironment environment;
    // Set before the module is built. Locals are destroyed in reverse order, so the module goes
    // before the environment and the temporary directory it runs with.
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    Tdm module;
    SetNotesSliceFactory([](Tdm& Module) { return std::make_unique<TdmNotes>(Module); });
    RegisterZtNoteWindows();
    mariadb_test::ConnectAsTestUser(*module.Zentv);
    ASSERT_TRUE(module.OpenTables());
    ASSERT_TRUE(module.SignedIn());
    QStringList said;
    // Answers every message at once, so no dialog waits for a user, and records its text. The
    // lambda holds a reference to the list, which therefore has to be declared first.
    TScopedDynaMessPresenter presenter([&](TteDynaMess& Dialog) {
        said << Dialog.MessageLabel->text();
        return mrNoSlot;
    });

    auto window = std::make_unique<TNotesAndJournalsForm>();
    // The slot holds a bare pointer; the unique_ptr keeps ownership.
    module.SectionWindows[4] = window.get();
    window->resize(900, 600);
    window->show();
    ASSERT_NE(window->AddNavigatorNode(TNotesAdd::Notebook, QStringLiteral("Trips")), nullptr);
    TNavNode* osloNode = window->AddNavigatorNode(TNotesAdd::Note, QStringLiteral("Oslo"));
    ASSERT_NE(osloNode, nullptr);
    const int oslo = osloNode->Data()->Id;
    TNavNode* bergenNode = window->AddNavigatorNode(TNotesAdd::Note, QStringLiteral("Bergen"));
    ASSERT_NE(bergenNode, nullptr);
    const int bergen = bergenNode->Data()->Id;

    // The same text at the same moment: Oslo through the notes window,
    // Bergen through its own window.
    SetTestClock(46010.25);
    module.LoadAndSelectNodeById(window->vstNJTree, oslo);
    window->GetEditor()->insertText(QStringLiteral("Fish market"));
    ASSERT_TRUE(window->SaveCurrentDocument());
    module.LoadAndSelectNodeById(window->vstNJTree, bergen);
    window->GetEditor()->insertText(QStringLiteral("Fish market"));
    // Bergen's text has not been saved at this point, so it reaches the new window from the editor
    // and not from the row.
    ASSERT_TRUE(window->EditInNewWindow());
    TZtNoteForm* note = onlyZtNoteWindow();
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->NoteId(), bergen);
    EXPECT_TRUE(window->GetEditor()->isReadOnly());
    ASSERT_TRUE(note->actSaveExecute());
    const std::string folders = "ParentId, FolderType, ModifiedDate, LastIndexTime";
    const std::string bodies = "HEX(DocumentBody), DocumentSize, ModifiedDate, LastIndexTime";
    // Two empty results would compare equal, so Oslo's rows must first be shown to hold something.
    EXPECT_NE(rowOf(folders, "Folders", "id", oslo), "");
    EXPECT_NE(rowOf(bodies, "NoteProperties", "NoteId", oslo), "");
    EXPECT_EQ(rowOf(folders, "Folders", "id", bergen), rowOf(folders, "Folders", "id", oslo));
    EXPECT_EQ(rowOf(bodies, "NoteProperties", "NoteId", bergen), rowOf(bodies, "NoteProperties", "NoteId", oslo));
    // Equal rows could both lack the text. LOCATE counts from 1 and gives 0 when nothing is found,
    // so "1" means the body holds it.
    EXPECT_EQ(Server().Value("SELECT LOCATE('Fish market', DocumentBody) > 0 FROM NoteProperties WHERE NoteId = " +
                             std::to_string(bergen)),
              "1");
    ClearTestClock();

    // Deleted on the server meanwhile: the text stays in the window, which
    // says so and stays modified; no row comes back.
    note->rve->insertText(QStringLiteral("Keep "));
    // The rows are deleted by direct SQL, without going through the module's tables.
    Server().Sql("DELETE FROM NoteProperties WHERE NoteId = " + std::to_string(bergen));
    Server().Sql("DELETE FROM Folders WHERE id = " + std::to_string(bergen));
    EXPECT_FALSE(note->actSaveExecute());
    EXPECT_TRUE(note->IsModified());
    // Comparing the whole list also proves that no earlier step of the test raised a message.
    EXPECT_EQ(said, QStringList{"This note no longer exists in the database. Use Save As to keep it as a file."});
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM NoteProperties WHERE NoteId = " + std::to_string(bergen)), "0");
    note->setIsModified(false);
    delete note;
    // The factory and the window registration were set outside the module, so they are emptied by
    // hand.
    SetNotesSliceFactory({});
    RegisterToolWindow(kSingleNoteWindowClass, {});
    // The window is destroyed before the module, which would otherwise be left with a dangling
    // pointer.
    module.SectionWindows[4] = nullptr;
}

}  // namespace

int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }
