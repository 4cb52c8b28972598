// Opening the main database on the local engine: a new file gets the whole
// schema through the SQL texts and reaches the template's structure; the
// template needs nothing; older structures get exactly the step they lack,
// once; a failing text stops the work; dbBoss reads and writes.
#include "data/schema/open/schema_open.h"

#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema.h"
#include "data/schema/schema_engine.h"
#include "engine/base/test_support.h"
#include "engine/components/database.h"
#include "engine/components/session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace schema {
namespace {

// Runs PrepareTables and the dbBoss accessors on real database files in a scratch folder. A
// typical test makes an up-to-date file with Current, ages it with SQL through Exec, runs Prepare
// and then judges the report, the progress texts and the resulting structure; a second Prepare
// shows that nothing is left to do. The helpers share the one connection db_, which Connect
// replaces. The engine has to be started before a connection is made, and DescribeDatabase takes a
// file name, so the tests give up db_'s connection before calling it.
class SchemaOpen : public ::testing::Test {
protected:
    void SetUp() override { ruv::StartDatabaseEngine(); }
    // The connection is dropped by hand because members are destroyed after TearDown, when the
    // engine has already been stopped.
    void TearDown() override
    {
        db_.reset();
        ruv::StopDatabaseEngine();
    }

    std::string File(const std::string& name) const { return folder_.File(name); }

    // Connects db_ to file, made empty first unless it exists.
    void Connect(const std::string& file)
    {
        // The previous connection goes before the new one is made, so a test can reconnect to the
        // same file without two connections to it at once.
        db_.reset();
        db_ = std::make_unique<TVelmDB>("Zentv");
        db_->UseLocalEngine("Zentv");
        db_->SetDatabaseFileName(file);
        // The file name must already be set here, as CreateDatabase makes the file the connection
        // was pointed at. An existing file is left alone, which lets tests reopen or copy
        // databases.
        if (!std::filesystem::exists(file))
            db_->EngineDatabase()->CreateDatabase();
        db_->SetConnected(true);
    }

    // Engine errors pass through to the caller; the tests that age a database catch them with
    // ASSERT_NO_THROW to name the failing statement.
    void Exec(const std::string& sql)
    {
        TVelmDBQuery query(db_.get());
        query.GetSQL()->SetText(sql);
        query.ExecSQL();
    }

    // Passes no table objects, so PrepareTables has to probe through its own. A null progress
    // drops the texts but still supplies a callback.
    TPrepareReport Prepare(std::vector<QString>* progress = nullptr)
    {
        return PrepareTables(*db_, {}, [progress](const QString& text) {
            if (progress)
                progress->push_back(text);
        });
    }

    // A database of the current structure, made through the texts.
    std::string Current(const std::string& name)
    {
        // db_ stays connected to the new file on return, so a test that copies the file or
        // describes it has to disconnect first.
        const std::string file = File(name);
        Connect(file);
        Prepare();
        return file;
    }

    // The final columns each table lacks, as "Table.Column".
    std::vector<std::string> MissingColumns()
    {
        std::vector<std::string> missing;
        for (const TableDesc& desc : Tables()) {
            TVelmDBTable table(db_.get(), false, desc.name);
            table.CreateLocalTable();
            table.SetActive(true);
            // Compares names and not types. A database that is behind only in column types, as
            // before step 7 or step 13, therefore counts as complete here.
            for (const FinalColumn& column : FinalColumns(desc))
                if (!table.FieldExists(column.name))
                    missing.push_back(std::string(desc.name) + "." + column.name);
        }
        return missing;
    }

    // Counts rows instead of reading the value, because ReadDBValue takes the last row of a key
    // and would hide a duplicate.
    int VersionRows()
    {
        TVelmDBQuery query(db_.get());
        query.GetSQL()->SetText("SELECT MsgId FROM dbBoss WHERE MsgId = 'dbStructureVersion'");
        query.Open();
        return int(query.GetRecordCount());
    }

    ruv::testsupport::ScratchFolder folder_;
    std::unique_ptr<TVelmDB> db_;
};

TEST_F(SchemaOpen, AnEmptyFileReachesTheTemplatesStructureThroughTheTexts)
{
    const std::string file = File("new.zt3");
    Connect(file);
    std::vector<QString> progress;
    const TPrepareReport report = Prepare(&progress);
    EXPECT_EQ(report.createdTables.size(), 34u);
    EXPECT_EQ(report.createdTables.front(), "Bookmarks");
    // Steps 2 to 6 are absent because the create texts already hold the columns they add. Step 7
    // is due because a new dbBoss has no version row, and step 13 because the secret columns are
    // created in their narrow form.
    EXPECT_EQ(report.stepsRun, (std::vector<int>{1, 7, 8, 9, 10, 11, 12, 13}));
    // 34 calls for the tables and one for each of the 8 steps, 42 in all.
    EXPECT_EQ(progress.size(), 34u + report.stepsRun.size());
    // IndexesMadeAtOpen walks the tables in schema order, so the index on EmailList comes before
    // the one on Folders.
    EXPECT_EQ(report.indexesMade, (std::vector<std::string>{"ByEmailSentDate", "ByFolderType"}));
    EXPECT_TRUE(MissingColumns().empty());
    QString version;
    ReadDBValue(*db_, 1, "dbStructureVersion", version);
    EXPECT_EQ(version, "2.5");
    db_.reset();
    // DescribeFinalStructure covers tables, columns and indexes but no rows, so the version line
    // is added by hand. The comparison also fixes the order of the columns, not just their
    // presence.
    EXPECT_EQ(DescribeDatabase(file), DescribeFinalStructure() + "DBVALUE dbStructureVersion 2.5\n");

    // A second open runs nothing and creates nothing.
    Connect(file);
    progress.clear();
    const TPrepareReport again = Prepare(&progress);
    EXPECT_TRUE(again.createdTables.empty());
    EXPECT_TRUE(again.stepsRun.empty());
    EXPECT_TRUE(again.indexesMade.empty());
    // Exactly 34 empty texts: the table calls carry no text, and a step or a missing call would
    // change the list.
    EXPECT_EQ(progress, std::vector<QString>(34));
}

TEST_F(SchemaOpen, TheTemplateNeedsNothing)
{
    const std::string file = File("Defaults.ds3");
    WriteTemplate(file);
    Connect(file);
    std::vector<QString> progress;
    const TPrepareReport report = Prepare(&progress);
    EXPECT_TRUE(report.createdTables.empty());
    EXPECT_TRUE(report.stepsRun.empty());
    EXPECT_TRUE(report.indexesMade.empty());
    EXPECT_EQ(progress, std::vector<QString>(34));
}

// With leaveOpen the caller's objects the questions opened stay open, on
// the template and after a step that altered tables (which closes them
// first); without it, and for the objects the caller never passed, every
// object ends closed. The tables left open read their rows and then open
// no second time.
TEST_F(SchemaOpen, TheTablesTheQuestionsOpenedStayOpenWhenAsked)
{
    const std::string current = File("Defaults.ds3");
    WriteTemplate(current);
    struct Case {
        const char* name;
        std::vector<std::string> sql;  // makes the older structure
        bool leaveOpen;
    };
    const Case cases[] = {
        {"the template, left open", {}, true},
        {"the template, closed", {}, false},
        {"after step 10 altered a table, left open", {"ALTER TABLE DayViewEvents DROP SpareInteger"}, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case works on its own numbered copy, so an altered table or an added row cannot
        // reach the next case.
        const std::string file = File("open" + std::to_string(++n) + ".zt3");
        std::filesystem::copy_file(current, file);
        Connect(file);
        for (const std::string& sql : c.sql)
            ASSERT_NO_THROW(Exec(sql)) << sql;
        // One known row lets the end of the case show that a table left open by PrepareTables
        // reads real data.
        Exec("INSERT INTO Links (FromId, ToId, FromIdType, ToIdType) VALUES (1, 2, 202, 602)");
        std::vector<std::unique_ptr<TVelmDBTable>> objects;
        std::vector<TVelmDBTable*> tables;
        for (const TableDesc& desc : Tables())
            if (std::string(desc.name) != "dbBoss") {
                // dbBoss is left out on purpose: PrepareTables then has to use an object of its
                // own for it, as it would for a caller that does not know the table.
                objects.push_back(std::make_unique<TVelmDBTable>(db_.get(), false, desc.name));
                tables.push_back(objects.back().get());
            }
        const TPrepareReport report = PrepareTables(*db_, tables, {}, c.leaveOpen);
        // A step must have run exactly when the case altered something, so both sides are empty or
        // both are not.
        EXPECT_EQ(report.stepsRun.empty(), c.sql.empty());
        int open = 0;
        for (TVelmDBTable* table : tables)
            open += table->GetActive() ? 1 : 0;
        // Asks for some open tables rather than a fixed number, since which tables get opened
        // depends on the questions PrepareTables has to ask.
        if (c.leaveOpen)
            EXPECT_GT(open, 0);
        else
            EXPECT_EQ(open, 0);
        for (TVelmDBTable* table : tables) {
            // Has to work from both states: a table left open stays open, a closed one opens now.
            table->SetActive(true);
            EXPECT_TRUE(table->GetActive());
        }
        TVelmDBTable& links = **std::find_if(tables.begin(), tables.end(),
                                            [](TVelmDBTable* t) { return t->GetTableName() == "Links"; });
        EXPECT_EQ(links.GetRecordCount(), 1);
        for (TVelmDBTable* table : tables)
            table->SetActive(false);
        // The table objects hold a pointer to db_, so they are destroyed before the connection
        // they were built on.
        objects.clear();
        db_.reset();
    }
}

TEST_F(SchemaOpen, ADatabaseFromBeforeTheSentDateIndexGetsItOnceWithItsRows)
{
    Current("mail.zt3");
    Exec("DROP INDEX EmailList.ByEmailSentDate");
    // Sent dates out of order, one of them NULL.
    const double sent[] = {46010.5, 46001.25, 46030.0, 46020.75, 46005.0};
    for (double when : sent) {
        TVelmDBQuery insert(db_.get());
        insert.GetSQL()->SetText("INSERT INTO EmailList (FolderId, Subject, EmailSentDate) VALUES (7, 'm', :Sent)");
        insert.ParamByName("Sent").SetAsDateTime(when);
        insert.ExecSQL();
    }
    Exec("INSERT INTO EmailList (FolderId, Subject) VALUES (7, 'no date')");
    db_->SetConnected(false);
    // Confirms the premise: with the index still in the file, the rest of the test would prove
    // nothing.
    ASSERT_EQ(DescribeDatabase(File("mail.zt3")).find("ByEmailSentDate"), std::string::npos);
    Connect(File("mail.zt3"));
    std::vector<QString> progress;
    const TPrepareReport report = Prepare(&progress);
    EXPECT_TRUE(report.stepsRun.empty());
    EXPECT_EQ(report.indexesMade, std::vector<std::string>{"ByEmailSentDate"});
    // Making an index is not a progress step, so the list stays at the 34 table calls even though
    // the file was changed.
    EXPECT_EQ(progress, std::vector<QString>(34));
    EXPECT_TRUE(Prepare().indexesMade.empty());
    // The newest two, read through the new index, and every row in order.
    const auto sentDates = [&](const std::string& sql) {
        TVelmDBQuery query(db_.get());
        query.GetSQL()->SetText(sql);
        query.Open();
        std::vector<double> dates;
        for (query.First(); !query.GetEof(); query.Next())
            dates.push_back(query.GetAsDateTime("EmailSentDate"));
        return dates;
    };
    // Of the five dates the largest are 46030.0 and 46020.75. The descending order has to be
    // served although the index itself is ascending.
    EXPECT_EQ(sentDates("SELECT TOP 2 id, EmailSentDate FROM EmailList ORDER BY EmailSentDate DESC"),
              (std::vector<double>{46030.0, 46020.75}));
    // The condition leaves out the row inserted without a date, so five of the six rows come back,
    // sorted although they were inserted out of order.
    EXPECT_EQ(sentDates("SELECT id, EmailSentDate FROM EmailList WHERE EmailSentDate IS NOT NULL ORDER BY EmailSentDate"),
              (std::vector<double>{46001.25, 46005.0, 46010.5, 46020.75, 46030.0}));
    db_->SetConnected(false);
    EXPECT_NE(DescribeDatabase(File("mail.zt3")).find("INDEX EmailList ByEmailSentDate (EmailSentDate)"),
              std::string::npos);
}

TEST_F(SchemaOpen, ADatabaseFromBeforeTheFolderTypeIndexGetsItOnceWithItsRows)
{
    Current("folders.zt3");
    Exec("DROP INDEX Folders.ByFolderType");
    // Six rows with repeated types: 201 three times, 1310 twice and 5900 once. The repeats show
    // that the index accepts duplicates, and the counts are checked through it below.
    for (int type : {201, 1310, 201, 5900, 1310, 201})
        Exec("INSERT INTO Folders (ParentId, FolderType, Name) VALUES (0, " + std::to_string(type) + ", 'f')");
    db_->SetConnected(false);
    const std::string without = DescribeDatabase(File("folders.zt3"));
    ASSERT_EQ(without.find("ByFolderType"), std::string::npos);
    // A file the engine keeps read-only opens as it is.
    namespace fs = std::filesystem;
    // Kept so the file can be made writable again for the second half of the test, which needs the
    // index to be created.
    const fs::perms writable = fs::status(File("folders.zt3")).permissions();
    fs::permissions(File("folders.zt3"), fs::perms::owner_read | fs::perms::group_read);
    Connect(File("folders.zt3"));
    // Confirms that the engine took the permissions as read-only; otherwise the empty index list
    // below would have another cause.
    ASSERT_TRUE(db_->EngineDatabase()->ReadOnly);
    EXPECT_TRUE(Prepare().indexesMade.empty());
    db_->SetConnected(false);
    fs::permissions(File("folders.zt3"), writable);
    // The same description as before means that the read-only open changed nothing in the
    // structure.
    EXPECT_EQ(DescribeDatabase(File("folders.zt3")), without);
    Connect(File("folders.zt3"));
    const TPrepareReport report = Prepare();
    EXPECT_TRUE(report.stepsRun.empty());
    EXPECT_EQ(report.indexesMade, std::vector<std::string>{"ByFolderType"});
    EXPECT_TRUE(Prepare().indexesMade.empty());
    // Returns the ids of one folder type in ascending order; a type without folders, such as 300,
    // gives an empty list.
    const auto ids = [&](int Type) {
        TVelmDBQuery query(db_.get());
        query.GetSQL()->SetText("SELECT id FROM Folders WHERE FolderType=:Type ORDER BY id");
        query.ParamByName("Type").SetAsInteger(Type);
        query.Open();
        std::vector<int> found;
        for (query.First(); !query.GetEof(); query.Next())
            found.push_back(query.GetAsInteger("id"));
        return found;
    };
    EXPECT_EQ(ids(201).size(), 3u);
    EXPECT_EQ(ids(1310).size(), 2u);
    EXPECT_EQ(ids(5900).size(), 1u);
    EXPECT_TRUE(ids(300).empty());
    db_->SetConnected(false);
    EXPECT_NE(DescribeDatabase(File("folders.zt3")).find("INDEX Folders ByFolderType (FolderType)"), std::string::npos);
}

TEST_F(SchemaOpen, OlderStructuresGetExactlyTheStepTheyLackOnce)
{
    struct Case {
        const char* name;
        std::vector<std::string> sql;  // makes the older structure from the current one
        std::vector<int> steps;
        QString text;  // the progress text of the step
    };
    // Builds the statements that undo one step: for each table of the step a single ALTER TABLE
    // that drops the columns the step adds, such as DROP `a`,`b`. Contacts keeps its step 9
    // columns, so that case relies on the other tables. A table the step touches without adding a
    // column gives no statement, as a DROP with an empty list would not parse.
    const auto dropStep = [](int step) {
        std::vector<std::string> sql;
        for (const TableDesc* table : StepTables(step)) {
            std::string columns;
            for (const ColumnDesc& column : table->columns)
                if (column.step == step && !(step == 9 && std::string(table->name) == "Contacts"))
                    columns += std::string(columns.empty() ? "" : ",") + "`" + column.name + "`";
            if (!columns.empty())
                sql.push_back("ALTER TABLE " + std::string(table->name) + " DROP " + columns);
        }
        return sql;
    };
    // Each case takes away what one step brings and expects that step alone. Steps 7 and 13 change
    // types, so their cases delete the version row or narrow the columns. The second step 7 case
    // also removes two columns the step would change, which it then has to add. The last two cases
    // have tables that disagree about a step, which catches a probe that looks at a single table
    // and takes the others to be in the same state.
    std::vector<Case> cases = {
        {"step 1", {}, {1}, "Converting Resources..."},
        {"step 2", dropStep(2), {2}, "Converting Rules..."},
        {"step 3", dropStep(3), {3}, "Converting Folders..."},
        {"step 4", dropStep(4), {4}, "Converting EmailList..."},
        {"step 5", dropStep(5), {5}, ""},
        {"step 6", dropStep(6), {6}, "Converting Tasks..."},
        {"no structure version", {"DELETE FROM dbBoss WHERE MsgId = 'dbStructureVersion'"}, {7},
         "Optimizing Table Structure... please be patient..."},
        {"no structure version and tables lacking columns step 7 changes",
         {"DELETE FROM dbBoss WHERE MsgId = 'dbStructureVersion'", "ALTER TABLE Contacts DROP `FullName`,`Body`"},
         {7}, "Optimizing Table Structure... please be patient..."},
        {"step 8", dropStep(8), {8}, "Converting Flags... this may take a long time..."},
        {"step 9", dropStep(9), {9}, "Converting Dates... this may take a long time..."},
        {"step 10", {"ALTER TABLE DayViewEvents DROP SpareInteger"}, {10},
         "Converting EventIDs... this may take a long time..."},
        {"step 11", dropStep(11), {11}, "Converting Finance Table... this may take a long time..."},
        {"step 12", dropStep(12), {12}, "Converting Resource Table... this may take a long time..."},
        {"step 13", {"ALTER TABLE `Vault` MODIFY (`UserName` WIDESTRING (255),`Password` WIDESTRING (255),"
                     "`Field06` WIDESTRING (255) )",
                     "ALTER TABLE `Bookmarks` MODIFY (`Password` WIDESTRING (64) )"},
         {13}, "Converting Vault Table..."},
        {"Bookmarks has flag02 but Contacts lacks the step 8 columns",
         {"ALTER TABLE Contacts DROP flag02,flag03,flag04,flag05,flag06,flag07,flag08,flag09,flag10"},
         {8}, "Converting Flags... this may take a long time..."},
        {"Contacts keeps LastIndexTime while Bookmarks lacks it", {"ALTER TABLE Bookmarks DROP LastIndexTime"}, {9},
         "Converting Dates... this may take a long time..."},
    };
    // Step 1's columns go with the indexes on them.
    cases[0].sql = {"DROP INDEX Resources.ByFolderId", "DROP INDEX Resources.ByUsername",
                    "DROP INDEX Resources.ByCaption"};
    // Appended after the index drops, so a column is no longer indexed when its turn to be dropped
    // comes.
    for (const std::string& sql : dropStep(1))
        cases[0].sql.push_back(sql);

    const std::string current = Current("current.zt3");
    // The connection is given up before the loop, so the copies are taken from a closed file.
    db_.reset();
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = File("old" + std::to_string(++n) + ".zt3");
        std::filesystem::copy_file(current, file);
        Connect(file);
        for (const std::string& sql : c.sql)
            ASSERT_NO_THROW(Exec(sql)) << sql;
        // Makes sure that the SQL really aged the file. Steps 7 and 13 are excused because their
        // cases can leave every column name in place, which MissingColumns reports as complete.
        ASSERT_FALSE(c.steps.front() != 7 && c.steps.front() != 13 && MissingColumns().empty());
        std::vector<QString> progress;
        const TPrepareReport report = Prepare(&progress);
        EXPECT_TRUE(report.createdTables.empty());
        EXPECT_EQ(report.stepsRun, c.steps);
        // The 34 table calls and the one step. The assertion is fatal because the next line reads
        // the last element.
        ASSERT_EQ(progress.size(), 35u);
        EXPECT_EQ(progress.back(), c.text);
        EXPECT_TRUE(MissingColumns().empty());
        // Step 7 must put the version row back, and the other steps must not add a second one.
        EXPECT_EQ(VersionRows(), 1);
        EXPECT_TRUE(Prepare().stepsRun.empty());
    }
}

TEST_F(SchemaOpen, TheSecretColumnsWidenOnceAndKeepTheirValues)
{
    Current("secrets.zt3");
    // Narrows the nine Vault columns but leaves Bookmarks.Password at its final width, so step 13
    // has to be found necessary from Vault alone.
    Exec("ALTER TABLE `Vault` MODIFY (`UserName` WIDESTRING (255),`Password` WIDESTRING (255),`Password2` WIDESTRING "
         "(255),`Field01` WIDESTRING (255),`Field02` WIDESTRING (255),`Field03` WIDESTRING (255),`Field04` WIDESTRING "
         "(255),`Field05` WIDESTRING (255),`Field06` WIDESTRING (255) )");
    // 255 copies of one Cyrillic letter fill the narrow column to its limit, so a conversion that
    // cut or narrowed the text would show.
    const QString cyrillic = QString(255, QChar(0x0436));
    {
        TVelmDBQuery insert(db_.get());
        insert.GetSQL()->SetText("INSERT INTO Vault (FolderId, Name, UserName, `Password`, Field06) VALUES (1, 'a', :U, :P, :F)");
        insert.ParamByName("U").SetAsWideString(QStringLiteral("plain user").toStdU16String());
        insert.ParamByName("P").SetAsWideString(cyrillic.toStdU16String());
        insert.ParamByName("F").SetAsWideString(QStringLiteral("x\u00e9y").toStdU16String());
        insert.ExecSQL();
    }
    EXPECT_EQ(Prepare().stepsRun, std::vector<int>{13});
    TVelmDBQuery query(db_.get());
    query.GetSQL()->SetText("SELECT UserName, `Password`, Field06 FROM Vault");
    query.Open();
    ASSERT_FALSE(query.GetEof());
    EXPECT_EQ(query.GetAsWideString("UserName"), QStringLiteral("plain user"));
    EXPECT_EQ(query.GetAsWideString("Password"), cyrillic);
    EXPECT_EQ(query.GetAsWideString("Field06"), QStringLiteral("x\u00e9y"));
    // Closed before the update and reopened after it, so the next read comes from the stored row
    // and not from the result already fetched.
    query.Close();
    // The protected form of 255 Cyrillic characters now fits, whole.
    const QString protectedForm = QStringLiteral("ztps1:") + QString(720, QLatin1Char('Q'));
    {
        TVelmDBQuery update(db_.get());
        update.GetSQL()->SetText("UPDATE Vault SET `Password` = :P");
        update.ParamByName("P").SetAsWideString(protectedForm.toStdU16String());
        update.ExecSQL();
    }
    query.Open();
    EXPECT_EQ(query.GetAsWideString("Password"), protectedForm);
    query.Close();
    EXPECT_TRUE(Prepare().stepsRun.empty());
    // A missing structure version runs step 7 again, which leaves them wide.
    Exec("DELETE FROM dbBoss WHERE MsgId = 'dbStructureVersion'");
    // That step 13 is not in the list is part of the proof: had step 7 narrowed the columns again,
    // step 13 would have been due as well.
    EXPECT_EQ(Prepare().stepsRun, std::vector<int>{7});
    query.Open();
    EXPECT_EQ(query.GetAsWideString("Password"), protectedForm);
    query.Close();
}

TEST_F(SchemaOpen, OlderDayViewEventsGetTheActualDatesAndTheirIndexes)
{
    Current("dayview.zt3");
    Exec("ALTER TABLE DayViewEvents DROP ActualStart,ActualFinish");
    EXPECT_EQ(Prepare().stepsRun, std::vector<int>{5});
    db_->SetConnected(false);
    const std::string described = DescribeDatabase(File("dayview.zt3"));
    // A new database does not get these two indexes, because step 5 does not run on it. They are
    // therefore searched for one by one instead of comparing the whole description with
    // DescribeFinalStructure.
    EXPECT_NE(described.find("INDEX DayViewEvents ByActualStart (ActualStart)"), std::string::npos) << described;
    EXPECT_NE(described.find("INDEX DayViewEvents ByActualFinish (ActualFinish)"), std::string::npos);
}

TEST_F(SchemaOpen, AFailingTextStopsTheWork)
{
    Current("broken.zt3");
    // Step 1 will meet an index of the name it makes.
    Exec("DROP INDEX Resources.ByFolderId");
    // With FolderId gone step 1 is due. It adds the column and then fails on its index, whose name
    // the next statement gives to an index on Caption.
    Exec("ALTER TABLE Resources DROP FolderId");
    Exec("CREATE INDEX ByFolderId ON Resources(Caption)");
    // Without a version row step 7 is due as well, so a row found at the end would mean that the
    // work went on after the failure.
    Exec("DELETE FROM dbBoss");
    std::vector<QString> progress;
    EXPECT_NE(ruv::testsupport::NativeErrorOf([&] { Prepare(&progress); }), 0);
    // The step's text is reported before its work starts, so the last text names the step that
    // failed.
    EXPECT_EQ(progress.back(), "Converting Resources...");
    // Step 7 never ran.
    EXPECT_EQ(VersionRows(), 0);
}

TEST_F(SchemaOpen, DbBossKeysAreWrittenOnceAndReadBack)
{
    Current("boss.zt3");
    QString value = "stale";
    ReadDBValue(*db_, 1, "vltps", value);
    EXPECT_EQ(value, "");
    const QString quoted = QStringLiteral("it's \"quoted\"; -- \u4e2d");
    EXPECT_TRUE(WriteDBValue(*db_, "vltps", "first"));
    EXPECT_TRUE(WriteDBValue(*db_, "vltps", quoted));
    EXPECT_TRUE(WriteDBValue(*db_, "vltps", quoted));
    ReadDBValue(*db_, 1, "vltps", value);
    EXPECT_EQ(value, quoted);
    // Mode 2 reads nothing, yet the previous value must not survive: value is emptied rather than
    // left as it was.
    ReadDBValue(*db_, 2, "vltps", value);
    EXPECT_EQ(value, "");
    TVelmDBQuery rows(db_.get());
    rows.GetSQL()->SetText("SELECT MsgId FROM dbBoss WHERE MsgId = 'vltps'");
    rows.Open();
    // Three writes, the last with an unchanged value, have to end in a single row.
    EXPECT_EQ(rows.GetRecordCount(), 1);
    rows.Close();
    // An empty value keeps the key.
    EXPECT_TRUE(WriteDBValue(*db_, "vltps", ""));
    ReadDBValue(*db_, 1, "vltps", value);
    EXPECT_EQ(value, "");

    db_->SetConnected(false);
    // Without a connection the write reports failure by its result and does not throw, while the
    // read has no result and shows the failure as an empty value.
    EXPECT_FALSE(WriteDBValue(*db_, "vltps", "x"));
    value = "kept?";
    ReadDBValue(*db_, 1, "vltps", value);
    EXPECT_EQ(value, "");
}

}  // namespace
}  // namespace schema
