// The quotes-and-phrases database stays a local file while the main
// database is on a MariaDB server: it opens, the window adds a phrase to it,
// and nothing of it reaches the server.
#include "app/datamodule/dm_mysql_test_support.h"
#include "tools/sidedb/phrases/phrases_form.h"

#include "data/front/velm_db_table.h"
#include "engine/components/session.h"
#include "program/startup/program/zentavo_artwork.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

namespace {

using mariadb_test::Server;

// Runs one pass through the phrases window while the data module works on a MariaDB server. The
// test opens the side database, adds a phrase through the window's own action, asks the server for
// matching table names, then reopens the side database and counts the stored rows. The main
// function has to set up the application, the resources and the database engine before the tests
// run, and it stops the engine after them.
class PhrasesBesideMariaDb : public TdmMySQLTest {};

TEST_F(PhrasesBesideMariaDb, TheSideDatabaseIsALocalFile)
{
    if (IsSkipped())
        return;
    ASSERT_EQ(module->Zentv->Kind(), dbkMySQL);
    ASSERT_TRUE(module->OpenPhrasesDatabase()) << module->PhrasesOpenError.toStdString();
    EXPECT_EQ(module->CommonStuff->Kind(), dbkLocal);
    EXPECT_TRUE(QFileInfo::exists(Tdm::PhrasesDatabaseFileName()));
    {
        TCommonPhrasesForm window(*module, dir.filePath("ZentavoSettings.ini"));
        // Takes the place of the text dialog, so the action below finishes without anyone typing;
        // returning true accepts the text.
        window.EditPhraseText = [](QString& Text, QString& Author) {
            Text = "Kept locally";
            Author = "Test";
            return true;
        };
        window.show();
        for (QTreeWidgetItemIterator it(window.vst); *it; ++it)
            if ((*it)->text(0) == "Writing")
                window.vst->setCurrentItem(*it);
        window.actAddPhrase->trigger();
        EXPECT_EQ(window.GetSelectedPhrase(), "Kept locally");
        window.close();
    }
    const std::string tables = Server().Sql("SHOW TABLES LIKE 'Phrase%';").output;
    EXPECT_EQ(tables.find("Phrase"), std::string::npos) << tables;
    // Closing and opening again makes the count come from the stored rows, not from the tables the
    // window was using.
    module->ClosePhrasesDatabase();
    ASSERT_TRUE(module->OpenPhrasesDatabase());
    EXPECT_EQ(module->PhraseProperties->GetRecordCount(), 1);
}

}  // namespace

int main(int argc, char** argv)
{
    // Qt reads this variable when the QApplication is constructed, so it has to be set before the
    // next line.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    UseProgramResources(ZentavoArtwork());
    ruv::StartDatabaseEngine();
    const int result = mariadb_test::RunTestsWithMariaDbServer(argc, argv);
    ruv::StopDatabaseEngine();
    return result;
}
