// Tests of the SQL shell: the program's schema texts and upgrade statements
// run unchanged on a new file and read back through the table component;
// "changes: N" lines and exit statuses; a failing statement's message on
// the error stream with the earlier statements kept; the result printer's
// form; and texts past the parser's limits, run through the real ztsql
// program so that a crash or a hang would show as such.
#include "engine/shell/sql_shell.h"

#include "engine/base/data_types.h"
#include "engine/components/component_defs.h"
#include "engine/components/database.h"
#include "engine/components/session.h"
#include "engine/components/table.h"
#include "engine/net/net_test_support.h"
#include "engine/net/testserver/test_server.h"
#include "engine/sql/lexer.h"
#include "base/codepage/codepage.h"
#include "base/dataset/fields.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>

namespace ruv {
namespace {

// Fixture that gives each test a temporary folder of its own. Run drives the shell inside the test
// process, and WithTable then reads the file through the table component, so results are checked
// by a path that does not use the shell's printer.
class SqlShell : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so the pattern has to be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/zt-shell-XXXXXX";
        folder_ = ::mkdtemp(pattern);
        // Only the path is made here. The file comes into being when the shell or the component
        // first creates it.
        file_ = folder_ + "/shell.zt3";
    }
    // Takes along whatever a test put into the folder, such as scripts, captured output and copies
    // of the database.
    void TearDown() override { std::filesystem::remove_all(folder_); }

    struct Result {
        int status = 0;
        std::string out, err;
    };
    // RunSqlShell starts and stops the engine in each call that passes the argument checks, so one
    // call sees only what an earlier one left in the file. The input is empty by default, which
    // keeps a run without -c from waiting on the test's own standard input.
    Result Run(const std::vector<std::string>& arguments, const std::string& input = {})
    {
        std::istringstream in(input);
        std::ostringstream out, err;
        Result result;
        result.status = RunSqlShell(arguments, in, out, err);
        result.out = out.str();
        result.err = err.str();
        return result;
    }

    // Opens the file again and hands each table to check.
    void WithTable(const std::string& name, const std::function<void(TRUVTable&)>& check)
    {
        // The engine is started and stopped here as it is in Run, so the two are called one after
        // the other and not from inside check.
        StartDatabaseEngine();
        {
            // The inner block destroys the table and the database before the engine is stopped.
            TRUVDatabase database;
            database.SetDatabaseName("CHECK");
            database.SetDatabaseFileName(file_);
            database.Open();
            TRUVTable table;
            table.SetDatabaseName("CHECK");
            table.SetTableName(name);
            table.Open();
            // Fills the index definitions that FindIndex searches.
            table.IndexDefs().Update();
            // An ASSERT that fails inside check returns from check only. The engine is still
            // stopped, and the test goes on after WithTable with the failure recorded.
            check(table);
        }
        StopDatabaseEngine();
    }

    std::string folder_;
    std::string file_;
};

// Begins with a space because it is joined directly to a column type. The Notes column keeps these
// settings to the end of the test, while Keywords and DocumentBody get new ones.
const char* const BlobClause = " BLOBBLOCKSIZE 102400 BLOBCOMPRESSIONALGORITHM NONE BLOBCOMPRESSIONMODE 0";
// The two spaces after the name belong to the text under test.
const char* const IdColumn = "id  AUTOINC (AUTOINC INITIALVALUE 0 INCREMENT 1 NOMINVALUE NOMAXVALUE NOCYCLED)";

// Gives null for an unknown name. The pointer leads into the table's own definitions, so it must
// not outlive the table that WithTable hands out.
const TIndexDef* FindIndex(TRUVTable& table, const std::string& name)
{
    const int found = table.IndexDefs().IndexOf(name);
    return found < 0 ? nullptr : &table.IndexDefs()[found];
}

TEST_F(SqlShell, SchemaTextsAndUpgradeStepsRunUnchanged)
{
    // One -c argument carries four statements, which the shell has to split at the semicolons.
    const std::string links =
        "CREATE TABLE Links (FromId SIGNEDINT32,ToId SIGNEDINT32,FromIdType SIGNEDINT32,ToIdType SIGNEDINT32,id  "
        "AUTOINC (AUTOINC INITIALVALUE 0 INCREMENT 1 NOMINVALUE NOMAXVALUE NOCYCLED),PRIMARY KEY PrimaryKey "
        "(id));CREATE UNIQUE INDEX @id ON Links (id);CREATE INDEX ByFromId ON Links (FromId);CREATE INDEX ByToId ON "
        "Links (ToId);";
    // The first piece is made a std::string so that the plus signs after it join strings. Two
    // literals cannot be added.
    const std::string notes = std::string("CREATE TABLE NoteProperties (NoteId SIGNEDINT32,FolderId SIGNEDINT32,") +
                              "Keywords WIDEMEMO" + BlobClause + ",Notes WIDEMEMO" + BlobClause +
                              ",DocumentBody BLOB" + BlobClause + ",Title WIDESTRING(255),CreationDate DATETIME," +
                              IdColumn +
                              ",PRIMARY KEY PrimaryKey (id));CREATE UNIQUE INDEX @id ON NoteProperties (id);"
                              "CREATE INDEX ByNoteId ON NoteProperties (NoteId);CREATE INDEX ByFolderId ON "
                              "NoteProperties (FolderId);";
    const std::string contacts = std::string("CREATE TABLE Contacts (FileAs WIDESTRING(255),LastName WIDESTRING(100),"
                                             "EntryID WIDESTRING(80),Folder SIGNEDINT32,") +
                                 IdColumn +
                                 ",PRIMARY KEY PrimaryKey (id));CREATE UNIQUE INDEX @id ON Contacts (id);";
    // The first run creates the file, and the next two add their tables to it. ASSERT stops the
    // test here, since the upgrade needs all three.
    ASSERT_EQ(Run({"-c", links, file_}).status, 0);
    ASSERT_EQ(Run({"-c", notes, file_}).status, 0);
    ASSERT_EQ(Run({"-c", contacts, file_}).status, 0);
    // The row goes in before the ALTER statements, so the later checks also show that existing
    // data survives them. Backquoted and plain names, mixed case and the space before a closing
    // parenthesis are all part of the test.
    const std::string upgrades =
        "INSERT INTO Contacts (FileAs, EntryID, Folder) VALUES ('Doe, Jane', 'E-1', 3);"
        "ALTER TABLE Contacts ADD (PPCid SIGNEDINT32,LastIndexTime DATETIME );"
        "ALTER TABLE `Contacts` MODIFY (`EntryID` Char (80));"
        "ALTER TABLE `NoteProperties` MODIFY (`Keywords` WideMEMO BLOBBLOCKSIZE 4096 BLOBCOMPRESSIONALGORITHM ZLIB "
        "BLOBCOMPRESSIONMODE 1,`DocumentBody` BLOB BLOBBLOCKSIZE 1024 BLOBCOMPRESSIONALGORITHM ZLIB "
        "BLOBCOMPRESSIONMODE 1);"
        "CREATE INDEX ByFileAs ON Contacts (FileAs NOCASE);"
        "CREATE INDEX ByFolder ON Contacts(Folder); ";
    // These statements come through the input, the tables above through -c, so both ways in are
    // used.
    const Result upgraded = Run({file_}, upgrades);
    ASSERT_EQ(upgraded.status, 0) << upgraded.err;
    // Of all the upgrade statements only the INSERT prints a line. The trailing space after the
    // last semicolon must not count as a failing statement.
    EXPECT_EQ(upgraded.out, "changes: 1\n");

    WithTable("Links", [](TRUVTable& table) {
        // Four numbers and the id make five columns. The count is asserted first because the loop
        // and the line after it fetch items by position.
        ASSERT_EQ(table.AdvFieldDefs().GetCount(), 5);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(table.AdvFieldDefs().GetItem(i)->DataType, AdvancedType::Integer);
        const TRUVAdvFieldDef& id = *table.AdvFieldDefs().GetItem(4);
        EXPECT_EQ(id.Name, "id");
        EXPECT_EQ(id.DataType, AdvancedType::AutoInc);
        EXPECT_EQ(id.AutoincIncrement, 1);
        EXPECT_EQ(id.AutoincInitialValue, 0);
        EXPECT_FALSE(id.AutoincCycled);
        const TIndexDef* primary = FindIndex(table, "PrimaryKey");
        ASSERT_NE(primary, nullptr);
        EXPECT_TRUE(primary->Options & ixPrimary);
        const TIndexDef* unique = FindIndex(table, "@id");
        ASSERT_NE(unique, nullptr);
        EXPECT_TRUE(unique->Options & ixUnique);
        ASSERT_NE(FindIndex(table, "ByFromId"), nullptr);
        EXPECT_EQ(FindIndex(table, "ByFromId")->Fields, "FromId");
        ASSERT_NE(FindIndex(table, "ByToId"), nullptr);
    });
    // Keywords and DocumentBody were modified and Notes was not. Block sizes of 4096 and 1024
    // against the original 102400 show that the ALTER changed just the columns it names.
    WithTable("NoteProperties", [](TRUVTable& table) {
        const TRUVAdvFieldDef* keywords = table.AdvFieldDefs().Find("Keywords");
        ASSERT_NE(keywords, nullptr);
        EXPECT_EQ(keywords->DataType, AdvancedType::WideMemo);
        EXPECT_EQ(keywords->BlobBlockSize, 4096);
        EXPECT_EQ(keywords->BlobCompressionAlgorithm, TCompressionAlgorithm::caZLIB);
        EXPECT_EQ(keywords->BlobCompressionMode, 1);
        const TRUVAdvFieldDef* notes = table.AdvFieldDefs().Find("Notes");
        ASSERT_NE(notes, nullptr);
        EXPECT_EQ(notes->BlobCompressionAlgorithm, TCompressionAlgorithm::caNone);
        EXPECT_EQ(notes->BlobBlockSize, 102400);
        const TRUVAdvFieldDef* body = table.AdvFieldDefs().Find("DocumentBody");
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->DataType, AdvancedType::BLOB);
        EXPECT_EQ(body->BlobBlockSize, 1024);
        // WIDESTRING in the SQL text reads back as the type WideVarchar.
        EXPECT_EQ(table.AdvFieldDefs().Find("Title")->DataType, AdvancedType::WideVarchar);
        EXPECT_EQ(table.AdvFieldDefs().Find("CreationDate")->DataType, AdvancedType::DateTime);
        EXPECT_NE(FindIndex(table, "ByNoteId"), nullptr);
        EXPECT_NE(FindIndex(table, "@id"), nullptr);
    });
    WithTable("Contacts", [](TRUVTable& table) {
        EXPECT_NE(table.AdvFieldDefs().Find("PPCid"), nullptr);
        EXPECT_EQ(table.AdvFieldDefs().Find("LastIndexTime")->DataType, AdvancedType::DateTime);
        // The column was made as WIDESTRING(80), so type Char shows that the ALTER took effect,
        // and the value read further down shows that its content was converted.
        const TRUVAdvFieldDef* entry = table.AdvFieldDefs().Find("EntryID");
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->DataType, AdvancedType::Char);
        EXPECT_EQ(entry->Size, 80);
        const TIndexDef* fileAs = FindIndex(table, "ByFileAs");
        ASSERT_NE(fileAs, nullptr);
        // A column indexed with NOCASE is listed in the index's case-insensitive fields.
        EXPECT_EQ(fileAs->CaseInsFields, "FileAs");
        EXPECT_NE(FindIndex(table, "PrimaryKey"), nullptr);
        EXPECT_NE(FindIndex(table, "ByFolder"), nullptr);
        ASSERT_EQ(table.RecordCount(), 1);
        EXPECT_EQ(table.FieldByName("EntryID")->AsString(), "E-1");
        EXPECT_EQ(utf16ToUtf8(table.FieldByName("FileAs")->AsWideString()), "Doe, Jane");
        // The column was added after the row, so the row holds NULL in it.
        EXPECT_TRUE(table.FieldByName("PPCid")->IsNull());
    });
}

TEST_F(SqlShell, ChangesPerInsertAndTheFirstFailureEndsTheRun)
{
    // The last statement has no semicolon and still has to run. The CREATE prints nothing, which
    // leaves two lines for the two INSERTs.
    Result ok = Run({"-c", "CREATE TABLE t (a INTEGER, b VARCHAR(20)); INSERT INTO t VALUES (1, 'x');"
                           "INSERT INTO t (b) VALUES ('y')",
                     file_});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.out, "changes: 1\nchanges: 1\n");
    EXPECT_EQ(ok.err, "");

    // The second of three statements fails. One "changes" line shows that the first ran, and the
    // row count further down shows that the third did not.
    Result failed = Run({file_}, "INSERT INTO t VALUES (3, 'z');\nINSERT INTO missing VALUES (1);\n"
                                 "INSERT INTO t VALUES (4, 'never')\n");
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.out, "changes: 1\n");
    EXPECT_NE(failed.err.find(" - Native error: "), std::string::npos) << failed.err;

    // The stray x is the 28th character of the text, and the message has to name that place
    // exactly.
    Result parse = Run({"-c", "CREATE TABLE u (a INTEGER) x", file_});
    EXPECT_EQ(parse.status, 1);
    EXPECT_EQ(parse.err, "Unexpected token 'x' found at line 1, column 28 - Native error: 30246\n");

    // Two rows come from the first run and one from the second: 2 + 1 = 3. The failed run has lost
    // nothing and added nothing after its failure.
    WithTable("t", [](TRUVTable& table) { EXPECT_EQ(table.RecordCount(), 3); });
    EXPECT_EQ(Run({"--help"}).status, 0);
    EXPECT_NE(Run({"--help"}).out.find("-nullvalue"), std::string::npos);
    // With no argument there is no database name, which counts as wrong usage.
    EXPECT_EQ(Run({}).status, 2);
}

TEST_F(SqlShell, TheResultPrinterEscapesAndShowsNulls)
{
    // The escapes here are those of C++, so the engine receives a real tab, a real line feed and a
    // single backslash. The three bytes E4 B8 AD are one character in UTF-8 and test the way
    // through the wide columns and back.
    ASSERT_EQ(Run({"-c", "CREATE TABLE r (n INTEGER, s VARCHAR(40), w WIDESTRING(20), m WIDEMEMO);"
                         "INSERT INTO r VALUES (1, 'tab\there', 'line\nbreak', '\xE4\xB8\xAD\tmemo');"
                         "INSERT INTO r (n) VALUES (2);"
                         "INSERT INTO r VALUES (NULL, 'back\\slash', '\xE4\xB8\xAD', 'm')",
                   file_})
                  .status,
              0);
    // Once with the shell's default null text and once with a visible one. The expected text is
    // built from the same variable, so one pattern serves both.
    for (const std::string& nullText : {std::string(), std::string("NULL")}) {
        std::ostringstream out;
        // The printer gets an open table here, while the shell gives it a query, so it may rely
        // only on what both share.
        WithTable("r", [&](TRUVTable& table) { PrintResultSet(table, nullText, out); });
        // In the second row three columns are NULL. With the empty text the line is a 2 followed
        // by three tabs, so the column count is kept. The wide memo of the first row also has its
        // tab escaped.
        EXPECT_EQ(out.str(), "n\ts\tw\tm\n"
                             "1\ttab\\there\tline\\nbreak\t\xE4\xB8\xAD\\tmemo\n"
                             "2\t" + nullText + "\t" + nullText + "\t" + nullText + "\n" +
                             nullText + "\tback\\\\slash\t\xE4\xB8\xAD\tm\n");
    }
    EXPECT_EQ(EscapeShellValue("a\tb\nc\rd\\e"), "a\\tb\\nc\\rd\\\\e");
}

// A literal that spans input lines reaches the engine byte for byte: its
// CR LF, lone CR and LF stay, whether the text comes from -c or the input,
// and whatever breaks the lines outside it.
TEST_F(SqlShell, LineBreaksInsideALiteralAreKept)
{
    // Holds a CR LF, a lone CR, a lone LF and two CR LF in a row, so a conversion of any one kind
    // would change the text.
    const std::string literal = "a\r\nb\rc\nd\r\n\r\ne";
    // The last two cases differ only in the line breaks outside the literal. The same stored value
    // in both shows that those breaks do not affect it.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        std::string input;
    } cases[] = {
        {"-c", {"-c", "INSERT INTO k VALUES (1, '" + literal + "')", file_}, ""},
        {"input with CR LF", {file_}, "INSERT INTO k\r\nVALUES (2, '" + literal + "');\r\n"},
        {"input with LF", {file_}, "INSERT INTO k\nVALUES (3, '" + literal + "');\n"},
    };
    ASSERT_EQ(Run({"-c", "CREATE TABLE k (n INTEGER, s VARCHAR(40), w WIDESTRING(40))", file_}).status, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Run(c.arguments, c.input).status, 0);
    }
    // Copies the narrow column into the wide one inside the engine, so the conversion between them
    // has to keep the breaks too.
    ASSERT_EQ(Run({"-c", "UPDATE k SET w = s", file_}).status, 0);
    WithTable("k", [&](TRUVTable& table) {
        // One row for each case. The loop below would pass on an empty table, so the count is
        // asserted first.
        ASSERT_EQ(table.RecordCount(), 3);
        for (table.First(); !table.Eof(); table.Next()) {
            EXPECT_EQ(table.FieldByName("s")->AsString(), literal);
            EXPECT_EQ(table.FieldByName("w")->AsWideString(), u"a\r\nb\rc\nd\r\n\r\ne");
        }
    });
}

// Texts past the parser's limits end with status 0 or 1, never a crash or
// a hang. Each runs through the real program with its input from a file.
TEST_F(SqlShell, TextsPastTheParserLimitsNeverCrash)
{
    ASSERT_EQ(Run({"-c", "CREATE TABLE big (a INTEGER, m MEMO)", file_}).status, 0);
    // A hundred thousand open parentheses put one number very deep, which strains a parser that
    // calls itself for each level.
    std::string nested = "INSERT INTO big (a) VALUES (" + std::string(100000, '(') + "1" +
                         std::string(100000, ')') + ")";
    std::string sum = "INSERT INTO big (a) VALUES (1";
    // The loop adds 999999 times two characters, just under 2000000. With the start of the
    // statement that fits the reserved size, so the string is not moved as it grows.
    sum.reserve(2100000);
    for (int i = 1; i < 1000000; ++i)
        sum += "+1";
    sum += ")";
    // One literal of 64 MiB, that is 67108864 characters, tests the size of a single token where
    // the other two test the depth and the number of terms.
    std::string literal = "INSERT INTO big (m) VALUES ('" + std::string(64 * 1024 * 1024, 'x') + "')";
    for (const std::string* text : {&nested, &sum, &literal}) {
        const std::string input = folder_ + "/input.sql";
        {
            // The stream is a temporary and closes at the end of the statement, so the whole text
            // is in the file before the program reads it. Each round replaces the file of the one
            // before.
            std::ofstream(input, std::ios::binary) << *text;
        }
        // A run of more than 120 seconds is ended by timeout with status 124, which fails the
        // check for 0 or 1. The input comes from a file because texts of this size do not fit on a
        // command line.
        const std::string command = "timeout 120 " + std::string(ZT_ZTSQL) + " " + file_ + " < " + input +
                                    " > " + folder_ + "/out.txt 2> " + folder_ + "/err.txt";
        const int raw = std::system(command.c_str());
        // False when the shell itself was ended by a signal. The first 40 characters are enough to
        // tell which text it was without printing megabytes.
        ASSERT_TRUE(WIFEXITED(raw)) << text->substr(0, 40);
        const int status = WEXITSTATUS(raw);
        EXPECT_TRUE(status == 0 || status == 1) << status << " for " << text->substr(0, 40);
        std::ifstream err(folder_ + "/err.txt");
        // The extra parentheses keep this from being read as the declaration of a function.
        const std::string message((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
        // Status 1 alone is not enough. The refusal has to be one the engine reported, with its
        // number.
        if (status == 1) {
            EXPECT_NE(message.find(" - Native error: "), std::string::npos) << message.substr(0, 200);
        }
    }
}

// The table script of "ztsql -dump" run back through ztsql into another
// database: a table with a column of every type, NULLs, autoincrement
// columns, unique, descending and case-insensitive indexes, a foreign key,
// and names and values made to break out of their quotes. The copy dumps
// to the same script and selects the same rows (BLOBs and milliseconds are
// in the script), and the script runs its own statements only: the table
// "victim" its names try to drop is still there.
TEST_F(SqlShell, DumpedTableScriptRunsBackIntoAnEqualTable)
{
    // The name holds a backquote, a semicolon and a comment mark. Written without care it would
    // end its quotes early and run the DROP. The quoted form doubles the backquote inside the
    // name, and that is the only change it needs.
    const std::string table = "all`types; DROP TABLE victim; --";
    const std::string quoted = "`all``types; DROP TABLE victim; --`";
    // Run into both databases. The script needs parent for its foreign key, and victim is the
    // table that must survive.
    const std::string setup = "CREATE TABLE parent (PID INTEGER, NAME VARCHAR(10), PRIMARY KEY (PID));\n"
                              "INSERT INTO parent (PID, NAME) VALUES (1, 'one');\n"
                              "INSERT INTO parent (PID, NAME) VALUES (2, 'two');\n"
                              "CREATE TABLE victim (V INTEGER);\n"
                              "INSERT INTO victim (V) VALUES (7);\n";
    // The INSERT statements leave out the autoincrement columns c12 to c19, so the engine numbers
    // them. Many values lie at the edge of their type, such as -2147483648 for INTEGER and
    // 4294967295 for CARDINAL, and others hold quotes, line breaks and characters outside the
    // 16-bit range.
    const std::string create =
        "CREATE TABLE " + quoted +
        " (`c1` CHAR(5), `c2 --\"x` VARCHAR(30) DEFAULT 'd''ef' NOT NULL, c3 WIDECHAR(5), c4 WIDEVARCHAR(20),\n"
        " `select` SHORTINT, c6 SMALLINT MINVALUE -5 MAXVALUE 500, c7 INTEGER, c8 LARGEINT, c9 BYTE, c10 WORD,\n"
        " c11 CARDINAL, c12 AUTOINC, c13 AUTOINCSHORTINT, c14 AUTOINCSMALLINT,\n"
        " c15 AUTOINC(INTEGER INITIALVALUE 10 INCREMENT 5), c16 AUTOINCLARGEINT, c17 AUTOINCBYTE, c18 AUTOINCWORD,\n"
        " c19 AUTOINCCARDINAL, c20 SINGLE, c21 DOUBLE, c22 EXTENDED, c23 BOOLEAN, c24 CURRENCY, c25 DATE, c26 TIME,\n"
        " c27 DATETIME, c28 TIMESTAMP, c29 BYTES(4), c30 VARBYTES(8),\n"
        " c31 BLOB BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE 6, c32 GRAPHIC, c33 MEMO, c34 FORMATTEDMEMO,\n"
        " c35 WIDEMEMO, `pa\"rent` INTEGER,\n"
        " PRIMARY KEY `pk``x` (c12),\n"
        " FOREIGN KEY `fk;x` (`pa\"rent`) REFERENCES parent ON DELETE CASCADE ON UPDATE NO ACTION);\n"
        "CREATE UNIQUE INDEX `u\"nique` ON " + quoted + " (c7);\n"
        "CREATE INDEX `de'sc` ON " + quoted + " (`c2 --\"x` DESC NOCASE, c8);\n"
        "INSERT INTO " + quoted +
        " (c1, `c2 --\"x`, c3, c4, `select`, c6, c7, c8, c9, c10, c11, c20, c21, c22, c23, c24, c25, c26, c27, c28,"
        " c29, c30, c31, c32, c33, c34, c35, `pa\"rent`) VALUES ('ab''c', 'x`y''); DROP TABLE victim; -- ',"
        " '\xCE\xA9\xC3\xA9', 'line1\r\nline2 \xE2\x9C\x93 \xF0\x9D\x84\x9E', -5, 77, -2147483648,"
        " 9223372036854775807, 255, 65535, 4294967295, 3.25, -1.0000000000000002, 1e300, FALSE, 12.3456,"
        " '2/29/2024', '23:59:59.999', '12/31/1999 23:59:59.001', '1/1/2000 00:00:00.5', TOBLOB('00FF0127', HEX),"
        " TOBLOB('0A0D', HEX), TOBLOB('000102', HEX), TOBLOB('89504E47', HEX), 'memo '' -- ;', 'fmt',"
        " 'wide \xE2\x9C\x93 \xF0\x9D\x84\x9E', 1);\n"
        "INSERT INTO " + quoted + " (`c2 --\"x`, c7) VALUES ('only', 3);\n"
        "INSERT INTO " + quoted + " (`c2 --\"x`, c7, c21, c26, c27, `pa\"rent`) VALUES ('MIXED', 4, 0.1,"
        " '00:00:00', '5/6/2007', 2);\n";
    const std::string copy = folder_ + "/copy.zt3";
    ASSERT_EQ(Run({file_}, setup + create).status, 0);
    const Result dumped = Run({"-dump", table, file_});
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    // The script's own statements, nothing more.
    const std::vector<std::string> commands = SplitCommandTexts(dumped.out);
    // One DROP, one CREATE TABLE, two indexes and three rows make seven commands. The primary key
    // and the foreign key have no statement of their own.
    const char* expected[] = {"DROP TABLE ",   "CREATE TABLE ", "CREATE UNIQUE INDEX ", "CREATE INDEX ",
                              "INSERT INTO ",  "INSERT INTO ",  "INSERT INTO "};
    ASSERT_EQ(commands.size(), std::size(expected)) << dumped.out;
    for (size_t i = 0; i < commands.size(); ++i) {
        // A command may begin with the line break left after the previous semicolon, so the
        // comparison starts at the first visible character.
        const size_t start = commands[i].find_first_not_of("\r\n\t ");
        EXPECT_EQ(commands[i].compare(start, std::strlen(expected[i]), expected[i]), 0) << commands[i];
    }
    // The milliseconds must be in the script itself, since a comparison of printed rows might not
    // show their loss.
    EXPECT_NE(dumped.out.find("TODATE('23:59:59.999', 'HH24:NN:SS.ZZZ')"), std::string::npos);
    EXPECT_NE(dumped.out.find("TOBLOB('89504E47', HEX)"), std::string::npos);

    // Through the real program into a new database that has the parent
    // table and the victim.
    ASSERT_EQ(Run({copy}, setup).status, 0);
    {
        // Written in binary so that the CR LF inside a value reaches the program unchanged.
        std::ofstream(folder_ + "/dump.sql", std::ios::binary) << dumped.out;
    }
    const std::string command = std::string(ZT_ZTSQL) + " " + copy + " < " + folder_ + "/dump.sql > " + folder_ +
                                "/out.txt 2> " + folder_ + "/err.txt";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    std::ifstream outFile(folder_ + "/out.txt"), errFile(folder_ + "/err.txt");
    const std::string out((std::istreambuf_iterator<char>(outFile)), std::istreambuf_iterator<char>());
    const std::string err((std::istreambuf_iterator<char>(errFile)), std::istreambuf_iterator<char>());
    // The copy does not have the table yet, so the DROP at the start of the script must not fail
    // on a missing table.
    ASSERT_EQ(WEXITSTATUS(raw), 0) << err;
    // Three rows give three lines. The DROP, the CREATE and the indexes print nothing.
    EXPECT_EQ(out, "changes: 1\nchanges: 1\nchanges: 1\n");

    // Equal scripts mean equal definitions and values, including the autoincrement numbers, as far
    // as the script records them.
    const Result again = Run({"-dump", table, copy});
    EXPECT_EQ(again.out, dumped.out);
    const std::string select = "SELECT * FROM " + quoted;
    EXPECT_EQ(Run({"-c", select, copy}).out, Run({"-c", select, file_}).out);
    // The single row with 7 shows that the table is still there and that nothing was added to it.
    EXPECT_EQ(Run({"-c", "SELECT V FROM victim", copy}).out, "V\n7\n");
    // Numbering goes on after the copied values in both.
    const std::string insert = "INSERT INTO " + quoted + " (`c2 --\"x`, c7) VALUES ('new', 9)";
    // Reads three autoincrement columns of different kinds from the new row. c15 counts from 10 in
    // steps of 5, so a lost setting would show as a different number.
    const std::string last = "SELECT c12, c15, c19 FROM " + quoted + " WHERE c7 = 9";
    // The same row goes into the original and the copy. If the script had not carried the counters
    // over, the copy would number it differently.
    for (const std::string& database : {file_, copy})
        ASSERT_EQ(Run({"-c", insert, database}).status, 0);
    EXPECT_EQ(Run({"-c", last, copy}).out, Run({"-c", last, file_}).out);
}

TEST_F(SqlShell, DumpArguments)
{
    // The file does not exist yet, so it is created empty and the failure comes from the table
    // that is not in it.
    EXPECT_EQ(Run({"-dump", "missing", file_}).status, 1);
    // The conflict is found before the database is opened, so it does not matter that there is no
    // table t.
    EXPECT_EQ(Run({"-dump", "t", "-c", "SELECT 1", file_}).status, 2);
    // Without a value the option counts as an unexpected argument.
    EXPECT_EQ(Run({"-dump"}).status, 2);
    EXPECT_NE(Run({"--help"}).out.find("-dump TABLE FILE"), std::string::npos);
}

// Wrong server options end with status 2 and a line that names the fault,
// before any file is made or any datagram sent.
TEST_F(SqlShell, ServerArguments)
{
    // The message is only a part of the expected text, because the usage follows it on the error
    // stream.
    struct Case {
        std::vector<std::string> arguments;
        const char* message;
    };
    // The first six break the address in turn: no value, no colon, no host, a port below the
    // range, one above it, and one with a letter after the digits. The -1 after --server-id is
    // taken as its value and then refused by the range, not read as another option. The options
    // without --server are found only after all arguments are read.
    const Case cases[] = {
        {{"--server"}, "--server needs HOST:PORT"},
        {{"--server", "localhost", "db"}, "--server needs HOST:PORT"},
        {{"--server", ":7000", "db"}, "--server needs HOST:PORT"},
        {{"--server", "127.0.0.1:0", "db"}, "--server needs HOST:PORT"},
        {{"--server", "127.0.0.1:65536", "db"}, "--server needs HOST:PORT"},
        {{"--server", "127.0.0.1:70x", "db"}, "--server needs HOST:PORT"},
        {{"--server", "127.0.0.1:7000", "--server", "127.0.0.1:7001", "db"}, "unexpected argument '--server'"},
        {{"--server", "127.0.0.1:7000", "--server-id", "-1", "db"}, "--server-id needs a number"},
        {{"--server", "127.0.0.1:7000", "--server-id", "x", "db"}, "--server-id needs a number"},
        {{"--server", "127.0.0.1:7000", "--local-port", "65536", "db"}, "--local-port needs a port"},
        {{"--server", "127.0.0.1:7000", "--local-port"}, "--local-port needs a port"},
        {{"--server", "127.0.0.1:7000"}, "no database of the server given"},
        {{"--server-id", "3", "db"}, "need --server"},
        {{"--local-port", "23000", "db"}, "need --server"},
        {{"--fast", "db"}, "need --server"},
        {{"--server", "127.0.0.1:7000", "-dump", "T", "db"}, "-dump reads a database file"},
        {{"--server", "127.0.0.1:7000", "db", "other"}, "unexpected argument 'other'"},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& argument : c.arguments)
            shown += argument + " ";
        const Result result = Run(c.arguments);
        EXPECT_EQ(result.status, 2) << shown;
        EXPECT_NE(result.err.find(c.message), std::string::npos) << shown << "-> " << result.err;
        // The usage must go to the error stream here, so a program that reads the output gets
        // nothing.
        EXPECT_EQ(result.out, "") << shown;
    }
    // The name is relative to the working directory. A file would appear there if one of the cases
    // had been run as a database file.
    EXPECT_FALSE(std::filesystem::exists("db"));
    EXPECT_NE(Run({"--help"}).out.find("--server HOST:PORT"), std::string::npos);
}

// No server at the address: the connect fails (the port unreachable, or the
// retries of the short timings run out) and the run ends with status 1 and
// the transport's error, as a file that cannot be opened does.
TEST_F(SqlShell, NoServerAtTheAddressEndsWithTheConnectError)
{
    // Two ports in a row are asked for: the first is the address nobody answers at, the second the
    // shell's own end. A result of 0 is treated as none found.
    const int ports = net_test::FreeBasePort(2);
    ASSERT_NE(ports, 0);
    // --fast keeps the waiting short. The database name is never looked at, since the connection
    // fails first.
    const Result result = Run({"--server", "127.0.0.1:" + std::to_string(ports), "--local-port",
                               std::to_string(ports + 1), "--fast", "-c", "SELECT 1", "db.zt3"});
    EXPECT_EQ(result.status, 1);
    // The SELECT printed nothing, not even a header.
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("Cannot connect to"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Native error: 400"), std::string::npos) << result.err;
}

// The real program on a database of a server in this process and on a
// file: the same output, the same first failure with the engine's native
// number, the same exit status; a transaction spans statements.
TEST_F(SqlShell, AServersDatabaseRunsAsAFileDoes)
{
    // Started here for the server in this process, and kept running through all the cases. The
    // clients are separate processes, because Run would start and stop the engine in this one.
    StartDatabaseEngine();
    // Declared before the server, so it is destroyed after it and the engine stops last. This
    // holds too when an ASSERT leaves the test early.
    struct EngineStop {
        ~EngineStop() { StopDatabaseEngine(); }
    } engineStop;
    const std::string served = folder_ + "/served";
    std::filesystem::create_directory(served);
    TTestServerOptions options;
    options.Folder = served;
    // The served folder is empty and the shell does not create a database on a server, so the
    // server has to do it.
    options.Create = true;
    TTestServer server(std::move(options));
    // One local port is enough, since the clients run one after another.
    const int localPort = net_test::FreeBasePort(1);
    ASSERT_NE(localPort, 0);

    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::string script;
        int status;
    };
    // In the first case row 2 is rolled back, so the final SELECT gives row 3 with NULL and row 1
    // with z's, under the headers a and Text. In the second case the row with 2 must not be
    // inserted, as the SELECT before it fails.
    const Case cases[] = {
        {"a transaction over statements, one rolled back",
         {},
         "CREATE TABLE t (a INTEGER, s VARCHAR(10), PRIMARY KEY (a)); INSERT INTO t VALUES (1, 'x');"
         "START TRANSACTION; INSERT INTO t VALUES (2, 'y'); ROLLBACK; START TRANSACTION;"
         "INSERT INTO t VALUES (3, NULL); UPDATE t SET s = 'z''s' WHERE a = 1; COMMIT;"
         "SELECT a, s AS Text FROM t ORDER BY a DESC",
         0},
        {"the first failure ends the run, the statements before it kept",
         {"-nullvalue", "<null>"},
         "CREATE TABLE u (a INTEGER, b INTEGER); INSERT INTO u VALUES (1, NULL); SELECT * FROM u;"
         "SELECT * FROM missing; INSERT INTO u VALUES (2, 2)",
         1},
    };
    int number = 0;
    for (const Case& c : cases) {
        ++number;
        // A new name for each case, so both sides start with an empty database. The server keeps
        // its files in its own subfolder, so the same name does not clash with the local file.
        const std::string name = "db" + std::to_string(number) + ".zt3";
        std::map<bool, Result> results;
        // The file runs first and the server second, on the same script. The file's result is then
        // the measure for the server's.
        for (bool networked : {false, true}) {
            std::string command = "timeout 60 " + std::string(ZT_ZTSQL);
            if (networked)
                command += " --server 127.0.0.1:" + std::to_string(server.Port()) + " --local-port " +
                           std::to_string(localPort) + " --fast";
            // The single quotes keep the shell from reading "<null>" as redirections.
            for (const std::string& option : c.options)
                command += " '" + option + "'";
            command += " " + (networked ? name : folder_ + "/" + name) + " < " + folder_ + "/input.sql > " +
                       folder_ + "/out.txt 2> " + folder_ + "/err.txt";
            // The temporary stream closes at the end of the statement, so the script is complete
            // before the program starts.
            std::ofstream(folder_ + "/input.sql", std::ios::binary) << c.script;
            const int raw = std::system(command.c_str());
            ASSERT_TRUE(WIFEXITED(raw)) << c.what;
            Result& result = results[networked];
            result.status = WEXITSTATUS(raw);
            std::ifstream out(folder_ + "/out.txt"), err(folder_ + "/err.txt");
            result.out.assign(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
            result.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
        }
        const Result& file = results[false];
        const Result& remote = results[true];
        // The file is held to the expected status and the server to the file, so a failure tells
        // which side is wrong.
        EXPECT_EQ(file.status, c.status) << c.what << ": " << file.err;
        EXPECT_EQ(remote.status, file.status) << c.what << ": " << remote.err;
        // Covers the "changes" lines as well as the rows, and in the second case whatever was
        // printed before the failure.
        EXPECT_EQ(remote.out, file.out) << c.what;
        if (c.status == 0) {
            EXPECT_EQ(remote.err, "") << c.what;
        } else {
            // The server's refusal carries the engine's own number.
            const size_t at = file.err.rfind(" - Native error: ");
            ASSERT_NE(at, std::string::npos) << file.err;
            // The tail that begins at the last native error mark is looked for in the server's
            // message. The text before it may differ, since the server adds words of its own.
            EXPECT_NE(remote.err.find(file.err.substr(at)), std::string::npos) << remote.err;
            EXPECT_NE(remote.err.find("remote command failed"), std::string::npos) << remote.err;
        }
    }
}

}  // namespace
}  // namespace ruv
