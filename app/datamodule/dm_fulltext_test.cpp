// The data module's full-text index on a local file: the two commands with
// their questions and right, the section loop stopped in the window, the
// index file beside an encrypted database, and a missing occurrence table.
#include "app/datamodule/dm.h"

#include "app/database/full_text_index.h"
#include "app/fulltext/db_ft_progress_form.h"
#include "app/fulltext/index_test_support.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/database.h"
#include "engine/components/session.h"
#include "foundation/dialogs/dyna_mess.h"
#include "testing/support/python_reference.h"
#include "testing/support/scoped_environment.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>

#include <gtest/gtest.h>

namespace {

// Gives each test its own home folder, database file and module. A test calls Open before it
// touches tables, and may Close and Open again on the same file to see what opening does to the
// index.
class TdmFullText : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // Set before the engine starts and the module is made, so both already find the temporary
        // home.
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
        ruv::StartDatabaseEngine();
        file_ = (dir_.path() + "/office.zt3").toStdString();
        schema::WriteTemplate(file_);
        module_ = std::make_unique<Tdm>();
    }
    void TearDown() override
    {
        // A test that fails halfway can leave the index window open. It goes first, then the
        // module with its databases, and the engine stops last, when nothing uses it any more.
        delete DBFTProgressForm;
        module_.reset();
        ruv::StopDatabaseEngine();
    }
    // Connects the main database as a local file and opens the tables, which must bring up the
    // index too. A failed ASSERT here leaves only this helper, and the test itself goes on.
    void Open(const std::string& Password = {})
    {
        TVelmDB& db = *module_->Zentv;
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(file_);
        db.SetLocalDatabase(true);
        if (!Password.empty())
            db.EngineDatabase()->CryptoParams.SetPassword(Password);
        // The password has to be in the cipher parameters before this, as connecting already reads
        // the file.
        db.SetConnected(true);
        ASSERT_TRUE(module_->OpenTables());
        ASSERT_TRUE(module_->VyrFT->GetConnected());
    }
    // The module itself stays, so a later Open works on the same object.
    void Close() { module_->CloseDatabase(); }
    void Exec(TVelmDB& Db, const std::string& Sql)
    {
        TVelmDBQuery query(&Db);
        query.GetSQL()->SetText(Sql);
        query.ExecSQL();
    }
    void Exec(const std::string& Sql) { Exec(*module_->Zentv, Sql); }
    // Counts in the index database by owner code; the tests use 602 for contacts.
    int Rows(int Owner) { return CountIndexRows(*module_->VyrFT, Owner); }
    // A plain file with the lexicon and one word where the index file goes.
    void WritePlainIndex(const std::string& Word)
    {
        // The index file's name is the database's with "si" added: office.zt3 has office.zt3si.
        // The word goes into the SQL text as it is, so it must hold no quote. Only the lexicon is
        // made here, and the other index tables are left for opening to add.
        const ProgramResult made = RunProgram(
            {ZT_ZTSQL, "-c", LexiconCreateText().toStdString() + "INSERT INTO FTLexicon (WordText) VALUES ('" + Word + "');",
             file_ + "si"});
        ASSERT_EQ(made.exitCode, 0) << made.output;
    }
    // Looks at the file through a database object of its own that is given no password. The tests
    // call it while the module has the file closed.
    static bool FileIsEncrypted(const std::string& File)
    {
        ruv::TRUVDatabase probe;
        probe.SetDatabaseName("PROBE");
        probe.SetDatabaseFileName(File);
        return probe.IsEncrypted();
    }

    QTemporaryDir dir_;
    ScopedEnvironment environment_;
    std::string file_;
    std::unique_ptr<Tdm> module_;
};

TEST_F(TdmFullText, BothCommandsNeedTheBuildIndexRightAndSitInTheAdminMenu)
{
    // Nothing is open yet and nobody is signed in, so both commands must be off.
    module_->UpdateActions();
    EXPECT_FALSE(module_->actBuildIndexTasks->isEnabled());
    EXPECT_FALSE(module_->actIncrementalIndex->isEnabled());
    Open();
    module_->UpdateActions();
    EXPECT_TRUE(module_->actBuildIndexTasks->isEnabled());
    EXPECT_TRUE(module_->actIncrementalIndex->isEnabled());
    EXPECT_EQ(module_->actBuildIndexTasks->text(), "Build Complete Full Text Index (slow)");
    EXPECT_EQ(module_->actBuildIndexTasks->toolTip(), "Build Complete Full Text Index (can be a slow process)");
    EXPECT_EQ(module_->actIncrementalIndex->text(), "Incremental Quick Index");
    EXPECT_EQ(module_->actBuildIndexTasks->property("category").toString(), "FullTextIndex");
    EXPECT_EQ(module_->actBuildIndexTasks->property("imageIndex").toInt(), 42);
    EXPECT_EQ(module_->actIncrementalIndex->property("imageIndex").toInt(), 38);
    EXPECT_EQ(module_->Action("actBuildIndexTasks"), module_->actBuildIndexTasks);

    QMenu* admin = nullptr;
    for (QAction* item : module_->ToolsSubmenuItem->actions())
        if (item->menu() && item->text() == "Admin")
            admin = item->menu();
    ASSERT_NE(admin, nullptr);
    // value() gives null for a place that is not there, so a menu that is too short fails the
    // comparison instead of crashing.
    EXPECT_EQ(admin->actions().value(0), module_->actBuildIndexTasks);
    EXPECT_EQ(admin->actions().value(1), module_->actIncrementalIndex);

    // Takes the build right from the signed-in user; the other conditions for both commands still
    // hold, so only the right can turn them off.
    module_->CurrentUser.Permissions[3 + 113] = 0;
    module_->UpdateActions();
    EXPECT_FALSE(module_->actBuildIndexTasks->isEnabled());
    EXPECT_FALSE(module_->actIncrementalIndex->isEnabled());
    // Sent by hand, as no menu is really shown here; it runs the handler that hides the submenu.
    emit module_->ToolsSubmenuItem->aboutToShow();
    EXPECT_FALSE(admin->menuAction()->isVisible());
}

TEST_F(TdmFullText, CancelInEitherQuestionIndexesNothing)
{
    Open();
    Exec("INSERT INTO Contacts (FullName) VALUES ('Ingrid Halvorsen')");
    QStringList asked;
    // Answers each question in place of a user for as long as it is in scope; 7 is not the 6 that
    // the commands start on.
    TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
        asked << dialog.MessageLabel->text();
        return 7;
    });
    // Triggering a disabled action does nothing, so the actions are brought up to date after Open.
    // The count of two questions below proves that both commands really ran.
    module_->UpdateActions();
    module_->actBuildIndexTasks->trigger();
    module_->actIncrementalIndex->trigger();
    ASSERT_EQ(asked.size(), 2);
    // A database of one contact is indexed in moments: no "at least an hour".
    EXPECT_TRUE(asked[0].startsWith("This will build the Full Search Index.\n\nIts time depends on the size of "
                                    "your database: for this one, allow less than a minute."))
        << asked[0].toStdString();
    EXPECT_TRUE(asked[1].startsWith("This will update the Full Search Index, based on the last records indexed.\n\n"));
    // A contact is there to be indexed, so zero rows means that no pass ran.
    EXPECT_EQ(Rows(602), 0);
    EXPECT_EQ(DBFTProgressForm, nullptr);
}

TEST_F(TdmFullText, AStopDuringTheContactsSectionEndsTheLoopAfterThatTable)
{
    Open();
    // Records lie on both sides of the Contacts section: Bookmarks and Resources come before it,
    // Calendar and the note's section after it.
    Exec("INSERT INTO Bookmarks (Title) VALUES ('Harbour Authority')");
    Exec("INSERT INTO Resources (Caption) VALUES ('Projector Room')");
    for (const char* name : {"Ingrid Halvorsen", "Sven Dahl", "Liv Berge"})
        Exec(std::string("INSERT INTO Contacts (FullName) VALUES ('") + name + "')");
    Exec("INSERT INTO DayViewEvents (Subject) VALUES ('Budget meeting')");
    const int note = module_->AddFolder(0, 202, {}, 1, 0, -1, QStringLiteral("Packing list"));
    ASSERT_GT(note, 0);

    QStringList asked;
    // Answers 6 to everything, which both starts the indexing and confirms the Stop.
    TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
        asked << dialog.MessageLabel->text();
        return 6;
    });
    // The user presses Stop while the first contact is being indexed.
    QTimer watch;
    // With an interval of 0 the timer fires whenever events are handled, so it gets its turn while
    // the pass is running.
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // The first record's line is never held back by the 50 ms limit, so this text is sure to
        // appear.
        if (DBFTProgressForm && DBFTProgressForm->LabelTable->text() == "Section 3 of 11: Contacts" &&
            DBFTProgressForm->LabelMsg->text().startsWith("Record 1 of 3")) {
            // Stopped before the click, so the timer cannot press the button a second time while
            // the click's question is being handled.
            watch.stop();
            DBFTProgressForm->velmButton1->click();
        }
    });
    watch.start();
    module_->UpdateActions();
    module_->actBuildIndexTasks->trigger();
    // One question from the command and one from the Stop.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked[1].startsWith("Are you sure you want to cancel the Indexing"));
    EXPECT_EQ(DBFTProgressForm, nullptr);
    EXPECT_GT(Rows(1102), 0);
    EXPECT_GT(Rows(1502), 0);
    // The Stop came at the first contact, yet all three are indexed: the table under way is
    // finished and the stop takes effect before the next section.
    for (int id = 1; id <= 3; ++id)
        EXPECT_GT(CountIndexRows(*module_->VyrFT, 602, id), 0) << id;
    // Calendar and the note's section come after Contacts, so they must have been left alone.
    EXPECT_EQ(Rows(802), 0);
    EXPECT_EQ(Rows(202), 0);

    // The full rebuild without a stop does every section.
    module_->actBuildIndexTasks->trigger();
    EXPECT_GT(Rows(802), 0);
    EXPECT_GT(Rows(202), 0);
    EXPECT_EQ(DBFTProgressForm, nullptr);
    // Nothing changed since: the incremental pass reads nothing.
    const int contacts = Rows(602);
    module_->actIncrementalIndex->trigger();
    // The same count shows that no contact's words were added a second time.
    EXPECT_EQ(Rows(602), contacts);
}

TEST_F(TdmFullText, AnEncryptedDatabasesIndexIsEncipheredWithItsCipher)
{
    {
        // The block ends this object's hold on the file before Open connects to it.
        ruv::TRUVDatabase database;
        database.SetDatabaseName("ENC");
        database.SetDatabaseFileName(file_);
        database.Exclusive = true;
        ruv::TRUVCryptoParamsEditor crypto;
        crypto.SetCryptoAlgorithm(ruv::craRijndael_256);
        crypto.SetPassword("Geheim 1");
        // Keeps the database's own options and changes only the cipher, the same call that
        // settleIndexCipher makes for an index file.
        ASSERT_TRUE(database.ChangeDatabaseSettings(&database.Options, &crypto));
    }
    // An index file made before, in the clear, with a word in it.
    WritePlainIndex("harbourword");
    // Makes sure the starting point is a plain file; otherwise the check after Close would prove
    // nothing.
    ASSERT_FALSE(FileIsEncrypted(file_ + "si"));
    // Opening finds a plain index beside an enciphered database, so it enciphers the index in
    // place and does not replace it with an empty one.
    Open("Geheim 1");
    // The contact is inserted by plain SQL, so the test itself marks the table as changed for the
    // unforced update below.
    module_->MarkFullTextChange("Contacts", 46000);
    Exec("INSERT INTO Contacts (FullName) VALUES ('Ingrid Halvorsen')");
    module_->UpdateFullTextIndex("Contacts", -1, false);
    EXPECT_GT(Rows(602), 0);
    // The word of the old file survived the new cipher, and is found again.
    const auto lexiconRows = [this] {
        // Reads the index table directly and not through the word store, so it counts what the
        // index really holds.
        TVelmDBQuery query(module_->VyrFT.get());
        query.GetSQL()->SetText("SELECT COUNT(*) AS N FROM FTLexicon WHERE WordText = 'harbourword'");
        query.Open();
        query.First();
        return query.GetAsInteger("N");
    };
    EXPECT_EQ(lexiconRows(), 1);
    // Asking for the word must find the old row. The count taken again afterwards shows that no
    // second row was made for it.
    EXPECT_GE(module_->GetLexiconWordId("harbourword"), 0);
    EXPECT_EQ(lexiconRows(), 1);
    // The file is looked at only after the module has let go of it.
    Close();
    EXPECT_TRUE(FileIsEncrypted(file_ + "si"));
    // Another reader without the password gets nothing from it.
    const ProgramResult refused = RunProgram({ZT_ZTSQL, "-c", "SELECT WordText FROM FTLexicon", file_ + "si"});
    EXPECT_NE(refused.exitCode, 0);
    EXPECT_EQ(refused.output.find("halvorsen"), std::string::npos);

    // A new index file is enciphered from the start.
    std::filesystem::remove(file_ + "si");
    Open("Geheim 1");
    Close();
    EXPECT_TRUE(FileIsEncrypted(file_ + "si"));
}

TEST_F(TdmFullText, AnIndexLackingOneTableGetsExactlyThatOne)
{
    Open();
    // A row in a neighbouring table, to show later that the repair left the other tables as they
    // were.
    Exec(*module_->VyrFT, "INSERT INTO FTBase_8 (OwnerTableid, OwnerRecId, WordId, WrdPosition) VALUES (602, 1, 0, 0)");
    Exec(*module_->VyrFT, "DROP TABLE FTBase_7");
    EXPECT_FALSE(module_->VyrFT->TableExists("FTBase_7"));
    Close();
    // Opening again is what makes the missing table; nothing else is called in between.
    Open();
    EXPECT_TRUE(module_->VyrFT->TableExists("FTBase_7"));
    // Still the one row from before, so the index was completed and not made anew.
    EXPECT_EQ(CountIndexRows(*module_->VyrFT, 602), 1);
    // Its three indexes come with it: making one again is refused.
    EXPECT_ANY_THROW(Exec(*module_->VyrFT, "CREATE INDEX ByRec7 ON FTBase_7 (OwnerRecId)"));
    EXPECT_ANY_THROW(Exec(*module_->VyrFT, "CREATE INDEX ByTableRecWord7 ON FTBase_7 (OwnerTableid,OwnerRecId,WordId)"));
    EXPECT_ANY_THROW(Exec(*module_->VyrFT, "CREATE INDEX ByWordId7 ON FTBase_7 (WordId)"));
}

}  // namespace
