// The notes window's imports on the MariaDB server of the data front's
// fixture, as on a local file: three RTF files made notes under a notebook
// and an older product's data file made notebooks and notes under it, the
// rows read back with the mariadb client.
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "foundation/dialogs/dyna_mess.h"
#include "testing/support/python_reference.h"
#include "testing/support/scoped_environment.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/document/rich_document.h"
#include "platform/richtext/rtf/rich_rtf.h"
#include "sections/notes/window/note_file_import.h"
#include "sections/notes/window/notes_and_journals_form.h"

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

using mariadb_test::Server;

// Runs both imports through a real window and data module against the server, then checks the
// stored rows with separate SQL queries. Three generated RTF files go in under a new notebook,
// then a generated older-format book goes in under the same notebook. The steps build on each
// other: the notebook's id ties the queries together, and the captured messages are counted only
// at the end, over both imports.
TEST(NotesImportsMySQL, FilesAndAnOlderProductFileBecomeRowsOnTheServer)
{
    REQUIRE_MARIADB_SERVER();
    ASSERT_TRUE(FreshServerSchema());
    QTemporaryDir dir;
    ScopedEnvironment environment;
    // Set before Tdm is constructed, so the module starts with the temporary directory as its
    // home.
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    Tdm module;
    mariadb_test::ConnectAsTestUser(*module.Zentv);
    ASSERT_TRUE(module.OpenTables());
    QStringList told;
    // Answers every message with 6 and keeps its text, so no box waits for a user.
    TScopedDynaMessPresenter presenter([&](TteDynaMess& Dialog) {
        told << Dialog.MessageLabel->text();
        return 6;
    });
    auto window = std::make_unique<TNotesAndJournalsForm>();
    // The same slot 4 that ImportPlennickFile reads in CurrentFolders.
    module.SectionWindows[4] = window.get();
    window->resize(900, 600);
    window->show();
    // ImportFilesAsNotes works under the focused node, so this notebook must be left focused; the
    // ParentId condition in the query below confirms it.
    TNavNode* tripsNode = window->AddNavigatorNode(TNotesAdd::Notebook, QStringLiteral("Trips"));
    ASSERT_NE(tripsNode, nullptr);
    const int trips = tripsNode->Data()->Id;
    const std::string tripsId = std::to_string(trips);

    QStringList files;
    for (const char* town : {"Alesund", "Bodo", "Narvik"}) {
        RichDocument source;
        appendPlainText(source.items, QStringLiteral("Town of %1").arg(QString::fromLatin1(town)));
        // The file object is destroyed at the end of each pass, which flushes and closes the file
        // before the import reads it.
        QFile out(dir.filePath(QString::fromLatin1(town) + ".rtf"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(saveRichRtf(source));
        files << out.fileName();
    }
    EXPECT_EQ(window->ImportFilesAsNotes(files, nifRtf), 3);
    EXPECT_EQ(Server().Value("SELECT GROUP_CONCAT(Name ORDER BY Name) FROM Folders WHERE FolderType = 202 AND ParentId = " +
                             tripsId),
              "Alesund,Bodo,Narvik");
    // The count reaches 3 only if each note has its NoteProperties row, the recorded size equals
    // the stored byte length, and the body starts with "-8".
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM Folders f JOIN NoteProperties p ON p.NoteId = f.id WHERE f.ParentId = " +
                             tripsId + " AND p.DocumentSize = LENGTH(p.DocumentBody) AND LEFT(p.DocumentBody, 2) = '-8'"),
              "3");

    // Level 1 places "Packed" inside "Old trips". It is compressed and has its own password, so
    // one entry covers unpacking, nesting and the password message.
    const QJsonArray notes{
        QJsonObject{{"level", 0}, {"kind", 0}, {"title", "Old trips"}, {"id", 1}},
        QJsonObject{{"level", 1}, {"kind", 2}, {"title", "Packed"}, {"id", 2}, {"compress", true},
                    {"content_kind", 25}, {"content_text", "-8 packed page"}, {"password", "inner"}}};
    QFile layout(dir.filePath("old.json"));
    ASSERT_TRUE(layout.open(QIODevice::WriteOnly));
    layout.write(QJsonDocument(QJsonObject{{"version", "2.5"}, {"notes", notes}}).toJson());
    // Closed by hand because another process reads it next while this object is still in scope.
    layout.close();
    const QString book = dir.filePath("old.plx");
    ASSERT_EQ(RunProgram({"/usr/bin/python3", ZT_SOURCE_DIR "/reader/testdata/makebook.py", "book", book.toStdString(),
                          "--layout", layout.fileName().toStdString()})
                  .exitCode,
              0);
    // The older import takes its target from the module's current folder, so the notebook is
    // selected again after the RTF import.
    module.LoadAndSelectNodeById(window->vstNJTree, trips);
    ASSERT_TRUE(window->ImportPlennickFile(book));
    EXPECT_EQ(Server().Value("SELECT FolderType FROM Folders WHERE Name = 'Old trips' AND ParentId = " + tripsId), "201");
    EXPECT_EQ(Server().Value("SELECT p.Name FROM Folders f JOIN Folders p ON p.id = f.ParentId WHERE f.Name = 'Packed'"),
              "Old trips");
    // "-8 packed page" is 14 bytes long, which is the expected size. COALESCE lets a NULL password
    // and an empty one both pass.
    EXPECT_EQ(Server().Value("SELECT CONCAT(p.DocumentBody, '|', p.DocumentSize, '|', COALESCE(p.Passwd, '')) FROM Folders f "
                             "JOIN NoteProperties p ON p.NoteId = f.id WHERE f.Name = 'Packed'"),
              "-8 packed page|14|");
    // The list covers the whole test, so this also proves that the RTF import showed no message.
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("1 notes of this file were protected by a password")));
    ASSERT_TRUE(window->close());
    // The pointer gives the window up without deleting it, and the posted deferred deletes run
    // while the module is still alive.
    window.release();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace
