// The schema description and what is derived from it: the CREATE TABLE and
// upgrade texts against the literal forms and counts the program has always
// used, the final structure never narrowing a column, and the template built
// through the components read back through the engine, against the same
// tables made by running the SQL texts.
#include "data/schema/schema.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data/schema/schema_engine.h"
#include "engine/base/test_support.h"
#include "engine/components/component_defs.h"
#include "engine/components/database.h"
#include "engine/components/query.h"
#include "engine/components/session.h"
#include "engine/components/table.h"

namespace schema {
namespace {

// Checks the schema's generated SQL texts and its final structure against literal expectations,
// then against the engine itself. The first tests only call the text and column functions and
// compare strings, counts and positions. The tests on the fixture start the engine, make a
// database file in a scratch folder, from the template or from the SQL texts, and read its
// structure back, mostly through DescribeDatabase. The last test runs the built tool on the built
// template and compares its output. Small helpers cut the texts into lines, per-table blocks and
// counts for this.
int Count(const std::string& text, const std::string& part) {
  int count = 0;
  // The search goes on behind the match, so overlapping matches count once. The part must not be
  // empty: the position would then never advance and the loop would not end.
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

// A final newline adds no empty last line: "a\nb" and "a\nb\n" both give a and b. Empty lines
// inside the text are kept.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// The lines of a structure text grouped by their table.
std::map<std::string, std::string> TableBlocks(const std::string& text) {
  std::map<std::string, std::string> blocks;
  for (const std::string& line : Lines(text)) {
    // The key is the second word: in "COLUMN Links FromId SIGNEDINT32" the start is 7 and the key
    // "Links". When the name ends the line, find gives npos and substr stops at the line's end.
    const size_t start = line.find(' ') + 1;
    // Lines keep their order within a block, while the map sorts the blocks by name. Comparing
    // blocks therefore checks the column and index order but not the order of the tables.
    blocks[line.substr(start, line.find(' ', start) - start)] += line + "\n";
  }
  return blocks;
}

// The name must be one the schema has, spelled as FindTable expects. The check is an EXPECT
// because gtest's ASSERT macros return without a value and so do not compile in a function that
// returns a reference.
const TableDesc& Table(const char* name) {
  const TableDesc* table = FindTable(name);
  EXPECT_NE(table, nullptr) << name;
  return *table;
}

// The result points into the vector passed in, so callers keep that vector in a named local for as
// long as they use the column. It is null when no name matches.
const FinalColumn* FinalColumnOf(const std::vector<FinalColumn>& columns, const std::string& name) {
  for (const FinalColumn& column : columns)
    if (column.name == name) return &column;
  return nullptr;
}

TEST(SchemaTexts, LinksCreateTableTextIsTheLiteralOne) {
  // The whole text is compared, spacing included, such as the two spaces before AUTOINC. The id of
  // this table has NOMAXVALUE, where that of Folders has MAXVALUE 2147483647.
  EXPECT_EQ(CreateTableText(Table("Links")),
            "CREATE TABLE Links (FromId SIGNEDINT32,ToId SIGNEDINT32,FromIdType SIGNEDINT32,ToIdType SIGNEDINT32,id  "
            "AUTOINC (AUTOINC INITIALVALUE 0 INCREMENT 1 NOMINVALUE NOMAXVALUE NOCYCLED),PRIMARY KEY PrimaryKey "
            "(id));CREATE UNIQUE INDEX @id ON Links (id);CREATE INDEX ByFromId ON Links (FromId);CREATE INDEX ByToId "
            "ON Links (ToId);");
}

TEST(SchemaTexts, ContactsIndexesAreCaseBlindAndFoldersHasNoIdIndex) {
  const std::string contacts = CreateTableText(Table("Contacts"));
  EXPECT_NE(contacts.find("CREATE INDEX ByFileAs ON Contacts (FileAs NOCASE)"), std::string::npos);
  EXPECT_NE(contacts.find("CREATE INDEX ByLastName ON Contacts (LastName NOCASE)"), std::string::npos);
  // With the two indexes found above, a count of two proves that no other index of Contacts
  // ignores case.
  EXPECT_EQ(Count(contacts, "NOCASE"), 2);
  const std::string folders = CreateTableText(Table("Folders"));
  EXPECT_EQ(folders.find("@id"), std::string::npos);
  EXPECT_NE(folders.find("id  AUTOINC (AUTOINC INITIALVALUE 0 INCREMENT 1 NOMINVALUE MAXVALUE 2147483647 NOCYCLED)"),
            std::string::npos);
  EXPECT_FALSE(Table("Folders").hasIdIndex);
  for (const TableDesc& table : Tables()) {
    EXPECT_EQ(table.hasIdIndex, std::string(table.name) != "Folders") << table.name;
  }
}

TEST(SchemaTexts, EveryCreateTextHasTheCommonShape) {
  for (const TableDesc& table : Tables()) {
    SCOPED_TRACE(table.name);
    const std::string text = CreateTableText(table);
    // rfind with position 0 can match only at the very start, so this is a "begins with" test that
    // does not search the rest of the text.
    EXPECT_EQ(text.rfind(std::string("CREATE TABLE ") + table.name + " (", 0), 0u);
    EXPECT_EQ(Count(text, "PRIMARY KEY PrimaryKey (id));"), 1);
    // The pattern stops before the upper limit because that differs between tables: NOMAXVALUE for
    // Links, MAXVALUE 2147483647 for Folders.
    EXPECT_EQ(Count(text, "id  AUTOINC (AUTOINC INITIALVALUE 0 INCREMENT 1 NOMINVALUE"), 1);
    // Every BLOB of a CREATE TABLE text is stored uncompressed in 100 KiB blocks.
    EXPECT_EQ(Count(text, "BLOBBLOCKSIZE"), Count(text, "BLOBBLOCKSIZE 102400 BLOBCOMPRESSIONALGORITHM NONE "
                                                        "BLOBCOMPRESSIONMODE 0"));
    EXPECT_EQ(text.back(), ';');
    EXPECT_EQ(Count(text, "DEFAULT") + Count(text, "NOT NULL"), 0);
  }
}

TEST(SchemaCounts, TheNumbersTheTablesHaveAlwaysHad) {
  ASSERT_EQ(Tables().size(), 34u);
  EXPECT_STREQ(Tables().front().name, "Bookmarks");
  EXPECT_STREQ(Tables().back().name, "FinanceTransCategories");
  // The set drops duplicates, so 34 entries from 34 tables show that no two tables share a name.
  std::set<std::string> names;
  for (const TableDesc& table : Tables()) names.insert(table.name);
  EXPECT_EQ(names.size(), 34u);

  const TableDesc& resources = Table("Resources");
  auto addedBy = [&](int step) {
    return std::count_if(resources.columns.begin(), resources.columns.end(),
                         [&](const ColumnDesc& column) { return column.step == step; });
  };
  EXPECT_EQ(addedBy(1), 51);
  EXPECT_EQ(addedBy(12), 46);
  const std::string step1 = UpgradeText(1);
  // The commas only separate the columns, so 51 added columns give 50. Step 12 below follows the
  // same rule with 46 and 45.
  EXPECT_EQ(Count(step1, ","), 50);
  EXPECT_EQ(step1.rfind("ALTER TABLE Resources ADD (FolderId SIGNEDINT32,ItemType SIGNEDINT32,", 0), 0u);
  EXPECT_NE(step1.find("ThumbImage BLOB BLOBBLOCKSIZE 102400 BLOBCOMPRESSIONALGORITHM NONE BLOBCOMPRESSIONMODE 0 );"),
            std::string::npos);
  EXPECT_EQ(UpgradeIndexText(1),
            "CREATE INDEX ByFolderId ON Resources(FolderId); CREATE INDEX ByUsername ON Resources(Username); CREATE "
            "INDEX ByCaption ON Resources(Caption); ");
  EXPECT_EQ(Count(UpgradeText(12), ","), 45);
  EXPECT_EQ(UpgradeText(12).rfind("ALTER TABLE Resources ADD (ExpiryReason WIDECHAR (128),", 0), 0u);

  // DayViewEvents: nine indexes from its text, eleven once step 5 upgraded it.
  const std::string dayView = CreateTableText(Table("DayViewEvents"));
  // The pattern also matches the CREATE UNIQUE INDEX of @id but not the primary key, which is a
  // clause of the table. That is why FinalIndexes below gives 10 for the same table.
  EXPECT_EQ(Count(dayView, "INDEX "), 9);
  EXPECT_EQ(Count(dayView, "ByActual"), 0);
  EXPECT_EQ(Count(UpgradeIndexText(5), "INDEX "), 2);
  EXPECT_EQ(UpgradeIndexText(5),
            "CREATE INDEX ByActualStart ON DayViewEvents(ActualStart); CREATE INDEX ByActualFinish ON "
            "DayViewEvents(ActualFinish); ");
  EXPECT_EQ(FinalIndexes(Table("DayViewEvents")).size(), 10u);  // with PrimaryKey, without the step-5 pair
}

TEST(SchemaUpgrades, StepSevenModifiesThirtyOneTablesInItsOrder) {
  const std::string text = UpgradeText(7);
  const std::vector<std::string> expected = {
      "AppCategories", "AppTypes",        "Bookmarks",         "CellLinks",          "Contacts",
      "DayViewEvents", "dbBoss",          "DiaryProperties",   "EmailAccounts",      "EmailBody",
      "EmailList",     "EMailRules",      "FileLinkProperties", "FinanceTrans",      "FlagMarkers",
      "Folders",       "MindMapProperties", "MindMapRecs",     "NoteProperties",     "PlannerCategories",
      "PlannerProperties", "PlannerRecs", "pop3UIDL",          "ResourceCategories", "Resources",
      "ResourceTypes", "SpreadSheets",    "TaskCategories",    "TaskEvents",         "TaskTypes",
      "Vault"};
  std::vector<std::string> found;
  // The opening back quote is part of the pattern, which is 13 characters long, so at + 13 is the
  // first letter of the name. The name then runs to the closing back quote.
  for (size_t at = text.find("ALTER TABLE `"); at != std::string::npos; at = text.find("ALTER TABLE `", at + 1)) {
    const size_t start = at + 13;
    found.push_back(text.substr(start, text.find('`', start) - start));
  }
  EXPECT_EQ(found, expected);
  // One MODIFY list for each of the 31 names above. Of the 34 tables, Links, FinanceTransTypes and
  // FinanceTransCategories are left out.
  EXPECT_EQ(Count(text, " MODIFY ("), 31);
  // The search is case-sensitive, so a column name such as PrimaryEmailAddress does not count as
  // an ADD.
  EXPECT_EQ(Count(text, "ADD"), 0);
  EXPECT_NE(text.find("ALTER TABLE `AppCategories` MODIFY (`Name` WIDECHAR (100) );"), std::string::npos);
  EXPECT_NE(text.find("`EntryId` WIDECHAR (80)"), std::string::npos);  // Contacts, in its upgrade case
  EXPECT_NE(text.find("`id` AUTOINC (AUTOINC INITIALVALUE 1 INCREMENT 1 MINVALUE 1 MAXVALUE 2147483647 NOCYCLED)"),
            std::string::npos);
  EXPECT_EQ(text.find("FinanceTransTypes"), std::string::npos);
  // Both back quotes are needed here: without the first one the pattern would match the end of
  // `CellLinks`, which this step does modify.
  EXPECT_EQ(text.find("`Links`"), std::string::npos);
}

TEST(SchemaUpgrades, TheSmallStepsKeepTheirLiteralForms) {
  struct Case {
    int step;
    const char* text;
  };
  // The MODIFY statements quote table and column names with back quotes and the ADD statements
  // leave them bare. Step 10 has both forms, and its two MODIFY statements come before the ADD.
  for (const Case& c : {
           Case{2, "ALTER TABLE EMailRules ADD (bShowInAlert LOGICAL );"},
           Case{4, "ALTER TABLE EmailList ADD (HasReadMU UNSIGNEDINT32 );"},
           Case{5, "ALTER TABLE DayViewEvents ADD (ActualFinish DATETIME,ActualStart DATETIME );"},
           Case{6, "ALTER TABLE TaskEvents ADD (LastActivityDate DATETIME,ReviewDate DATETIME,TickleDate DATETIME );"},
           Case{11, "ALTER TABLE FinanceTrans ADD (TransLineNum SIGNEDINT32,TransCategory SIGNEDINT32,FinanceType "
                    "SIGNEDINT32 );"},
           Case{10, "ALTER TABLE `TaskEvents` MODIFY (`EventID` WIDECHAR (80),`ResourceID` WIDECHAR (80) );"
                    "ALTER TABLE `EmailList` MODIFY (`EntryID` WIDECHAR (80) );"
                    "ALTER TABLE DayViewEvents ADD (SpareInteger SIGNEDINT32 );"},
       }) {
    EXPECT_EQ(UpgradeText(c.step), c.text) << "step " << c.step;
  }
  const std::string step3 = UpgradeText(3);
  EXPECT_EQ(step3.rfind("ALTER TABLE Folders ADD (numofread_user1 SIGNEDINT32,", 0), 0u);
  EXPECT_EQ(Count(step3, "numofread_user"), 10);
}

TEST(SchemaUpgrades, MultiTableStepsNameTheirTablesInOrder) {
  auto names = [](int step) {
    std::vector<std::string> list;
    for (const TableDesc* table : StepTables(step)) list.push_back(table->name);
    return list;
  };
  const std::vector<std::string> step8 = {"Bookmarks", "Contacts",    "DayViewEvents", "EmailList",  "Folders",
                                          "MindMapRecs", "PlannerRecs", "Resources",    "TaskEvents", "Vault"};
  EXPECT_EQ(names(8), step8);
  // Step 9 takes the ten tables of step 8 in the same order and then three more, so the expected
  // list is built from the one above.
  std::vector<std::string> step9 = step8;
  step9.insert(step9.end(), {"NoteProperties", "DiaryProperties", "FinanceTrans"});
  EXPECT_EQ(names(9), step9);
  EXPECT_EQ(Count(UpgradeText(8), "flag02 SIGNEDINT32,flag03"), 10);
  const std::string step9Text = UpgradeText(9);
  EXPECT_NE(step9Text.find("ALTER TABLE TaskEvents ADD (PPCid SIGNEDINT32,RecurringParentID SIGNEDINT32,"
                           "LastIndexTime DATETIME,LastModificationTime DATETIME );"),
            std::string::npos);
  EXPECT_NE(step9Text.find("ALTER TABLE Folders ADD (LastIndexTime DATETIME );"), std::string::npos);
  EXPECT_NE(step9Text.find("ALTER TABLE Contacts ADD (LastIndexTime DATETIME,PPCid SIGNEDINT32 );"),
            std::string::npos);
}

TEST(SchemaUpgrades, AStepCanBeLimitedToTheColumnsATableLacks) {
  // A Contacts table made from its CREATE TABLE text already has LastIndexTime.
  const std::string text = UpgradeText(9, [](const TableDesc& table, const ColumnDesc& column) {
    // The names are C strings, so one side is made a std::string: comparing two char pointers
    // would compare addresses instead of letters. Returning true keeps the column in the text.
    return std::string(table.name) == "Contacts" && std::string(column.name) != "LastIndexTime";
  });
  EXPECT_EQ(text, "ALTER TABLE Contacts ADD (PPCid SIGNEDINT32 );");
  // When the filter keeps no column, no bare ALTER TABLE is left over: the result is an empty
  // text, which a caller has to skip instead of running.
  EXPECT_EQ(UpgradeText(12, [](const TableDesc&, const ColumnDesc&) { return false; }), "");
  const std::string part = UpgradeText(7, [](const TableDesc& table, const ColumnDesc& column) {
    return std::string(table.name) == "MindMapRecs" && std::string(column.name) == "TitleText";
  });
  EXPECT_EQ(part, "ALTER TABLE `MindMapRecs` MODIFY (`TitleText` WIDECHAR (400) );");
}

TEST(SchemaFinal, NoStepNarrowsAColumn) {
  for (const TableDesc& table : Tables()) {
    const std::vector<FinalColumn> final = FinalColumns(table);
    // The final structure has exactly one column for each described one, because the columns that
    // steps add are already in the table's description with their step number.
    ASSERT_EQ(final.size(), table.columns.size()) << table.name;
    for (const ColumnDesc& column : table.columns) {
      SCOPED_TRACE(std::string(table.name) + "." + column.name);
      const FinalColumn* result = FinalColumnOf(final, column.name);
      ASSERT_NE(result, nullptr);
      // The rule goes one way: an 8-bit column may become wide or stay 8-bit, as pop3UIDL.MsgId
      // does, but a wide one must not go back, or characters would be lost.
      if (column.type.IsWide()) {
        EXPECT_TRUE(result->type.IsWide()) << TypeText(result->type);
      }
      // A wide memo holds any length: only the secrets' step makes one of a text column.
      const bool toMemo = column.type.IsText() && result->type.kind == TypeKind::WideMemo;
      // Checked in both directions: a text column ends as a wide memo exactly when Step13Type says
      // so. A memo made by another step fails, and so does a step 13 change that is missing from
      // the final structure.
      EXPECT_EQ(toMemo, column.type.IsText() && Step13Type(table, column).kind == TypeKind::WideMemo);
      if (column.type.IsText() && !toMemo) {
        EXPECT_GE(result->type.size, column.type.size);
      }
      // A column ends as a blob only if it began as one or was a text turned into a memo, and a
      // blob never becomes a plain column.
      EXPECT_EQ(column.type.IsBlob() || toMemo, result->type.IsBlob());
    }
  }
  struct Case {
    const char* table;
    const char* column;
    const char* type;
  };
  for (const Case& c : {
           Case{"MindMapRecs", "TitleText", "WIDECHAR (400)"},
           Case{"Contacts", "PrimaryEmailAddress", "WIDECHAR (255)"},
           Case{"Contacts", "EntryID", "WIDECHAR (80)"},
           Case{"Contacts", "TelephoneNumbers",
                "WIDEMEMO BLOBBLOCKSIZE 4096 BLOBCOMPRESSIONALGORITHM ZLIB BLOBCOMPRESSIONMODE 1"},
           Case{"EmailList", "SentFrom", "WIDECHAR (100)"},
           Case{"EmailAccounts", "POP3Host", "WIDECHAR (255)"},
           Case{"Folders", "fldrfontname", "WIDECHAR (128)"},
           Case{"TaskEvents", "EventID", "WIDECHAR (80)"},
           Case{"pop3UIDL", "MsgId", "CHAR (128)"},  // 8-bit from the start
           Case{"Resources", "DayBegins", "CHAR (25)"},
           Case{"Resources", "ExpiryReason", "WIDECHAR (128)"},
           Case{"DiaryProperties", "DiaryDate", "DATETIME"},
           Case{"FinanceTransTypes", "Name", "WIDESTRING (100)"},
           Case{"FinanceTrans", "Notes", "WIDEMEMO BLOBBLOCKSIZE 102400 BLOBCOMPRESSIONALGORITHM NONE BLOBCOMPRESSIONMODE 0"},
           Case{"Resources", "id", "AUTOINC (AUTOINC INITIALVALUE 0 INCREMENT 1 NOMINVALUE MAXVALUE 2147483647 NOCYCLED)"},
       }) {
    // The list needs a name of its own, since the column pointer found next points into it.
    const std::vector<FinalColumn> final = FinalColumns(Table(c.table));
    const FinalColumn* column = FinalColumnOf(final, c.column);
    ASSERT_NE(column, nullptr) << c.table << "." << c.column;
    EXPECT_EQ(TypeText(column->type), c.type) << c.table << "." << c.column;
  }
}

TEST(SchemaFinal, ColumnsOfTheTextFirstThenTheStepsInOrder) {
  const std::vector<FinalColumn> dayView = FinalColumns(Table("DayViewEvents"));
  EXPECT_EQ(dayView.back().name, "SpareInteger");
  // Positions count from 0: the id at 58 is the last of the 59 columns of the CREATE TABLE text,
  // and the first column of step 8 follows at 59. SpareInteger, from step 10, ends the list.
  EXPECT_EQ(dayView[58].name, "id");
  EXPECT_EQ(dayView[59].name, "flag02");
  const std::vector<FinalColumn> resources = FinalColumns(Table("Resources"));
  // 38 columns of the text, then 51 from step 1, 9 from step 8, 2 from step 9 and 46 from step 12.
  // The positions below follow from it: 38, then 38 + 51 = 89, then 89 + 9 + 2 = 100.
  ASSERT_EQ(resources.size(), 38u + 51 + 9 + 2 + 46);
  EXPECT_EQ(resources[38].name, "FolderId");
  EXPECT_EQ(resources[89].name, "flag02");
  EXPECT_EQ(resources[100].name, "ExpiryReason");
  // EmailAccounts keeps the columns after its id in the text.
  const std::vector<FinalColumn> accounts = FinalColumns(Table("EmailAccounts"));
  EXPECT_EQ(accounts[30].name, "id");
  EXPECT_EQ(accounts.back().name, "SMTPSSLType");
}

TEST(SchemaForms, MariaDbTypesStayWithinTheFrontsTypeMap) {
  std::set<uint8_t> codes;
  for (const TableDesc& table : Tables()) {
    const std::string text = MariaDbCreateText(table);
    EXPECT_EQ(Count(text, "PRIMARY KEY (`id`)"), 1) << table.name;
    EXPECT_EQ(Count(text, "UNIQUE KEY `@id`"), table.hasIdIndex ? 1 : 0) << table.name;
    for (const FinalColumn& column : FinalColumns(table)) codes.insert(FrontFieldType(column.type));
  }
  // The sets must be equal, so the test fails for a type code that is new to the schema and also
  // for one that no column uses any more.
  EXPECT_EQ(codes, (std::set<uint8_t>{1, 3, 5, 6, 11, 15, 24}));
}

// The engine started for one test, with a private folder.
class SchemaOnEngine : public ::testing::Test {
 protected:
  // WriteTemplate, DescribeDatabase and the components used below need a started engine. Databases
  // and tables are locals of the test bodies, so they are gone before TearDown stops it.
  void SetUp() override { ruv::StartDatabaseEngine(); }
  void TearDown() override { ruv::StopDatabaseEngine(); }

  std::string File(const std::string& name) const { return folder_.File(name); }

  // As a member, the folder is made before SetUp and destroyed after TearDown, so it outlasts the
  // engine that has files open in it.
  ruv::testsupport::ScratchFolder folder_;
};

TEST_F(SchemaOnEngine, TemplateReadsBackAsTheFinalStructure) {
  const std::string file = File("Defaults.ds3");
  WriteTemplate(file);
  const std::string described = DescribeDatabase(file);
  // The version is written out instead of taken from kStructureVersion, so changing the constant
  // alone makes this test fail.
  EXPECT_EQ(described, DescribeFinalStructure() + "DBVALUE dbStructureVersion 2.5\n");
  EXPECT_EQ(Count(described, "TABLE "), 34 + 0);

  // A fresh component per table sees the same definitions field by field.
  ruv::TRUVDatabase database;
  // The tables below reach the open database through this name and are never handed the object
  // itself, so both sides must use the same one.
  database.SetDatabaseName("CHECK");
  database.SetDatabaseFileName(file);
  database.Open();
  for (const TableDesc& desc : Tables()) {
    SCOPED_TRACE(desc.name);
    ruv::TRUVTable table;
    table.SetDatabaseName("CHECK");
    table.SetTableName(desc.name);
    // The table is not opened: updating its definitions is enough to fill the AdvFieldDefs read
    // below.
    table.FieldDefs().Update();
    const std::vector<FinalColumn> final = FinalColumns(desc);
    ASSERT_EQ(table.AdvFieldDefs().GetCount(), int32_t(final.size()));
    for (size_t i = 0; i < final.size(); ++i) {
      const ruv::TRUVAdvFieldDef& def = *table.AdvFieldDefs().GetItem(int32_t(i));
      EXPECT_EQ(def.Name, final[i].name);
      // Only text columns carry a length; for the others, blobs included, the component reports 0.
      EXPECT_EQ(def.Size, final[i].type.IsText() ? final[i].type.size : 0) << def.Name;
      if (final[i].type.IsBlob()) {
        // For example, Contacts.TelephoneNumbers must show a block size of 4096 and mode 1, and
        // FinanceTrans.Notes 102400 and mode 0.
        EXPECT_EQ(def.BlobBlockSize, final[i].type.blockSize) << def.Name;
        EXPECT_EQ(def.BlobCompressionMode, final[i].type.zlib ? 1 : 0) << def.Name;
      }
    }
    table.IndexDefs().Update();
    EXPECT_EQ(table.IndexDefs().Count(), int(FinalIndexes(desc).size()));
  }
}

TEST_F(SchemaOnEngine, SqlTextsAndStepsReachTheSameStructureAsTheTemplate) {
  const std::string file = File("FromText.zt3");
  ruv::TRUVDatabase database;
  database.SetDatabaseName("TEXT");
  database.SetDatabaseFileName(file);
  database.CreateDatabase();
  database.Open();
  auto run = [](const std::string& text) {
    SCOPED_TRACE(text.substr(0, 80));
    // A step's text is empty when its filter keeps no column, and there is then nothing to
    // execute.
    if (text.empty()) return;
    ruv::TRUVQuery query;
    query.SetDatabaseName("TEXT");
    query.SetSQL(text);
    // A failing statement is recorded and the rest still run, so one test run shows all the
    // failing texts, each labelled with its first 80 characters.
    EXPECT_NO_THROW(query.ExecSQL());
  };
  for (const TableDesc& table : Tables()) run(CreateTableText(table));
  // What opening a new database runs: step 1 and its indexes, then 7 to 13,
  // then the indexes made at open; steps 2 to 6 find their columns in the
  // texts already. A step adds only what a table lacks (Contacts has
  // LastIndexTime from its text).
  const ColumnFilter lacking = [](const TableDesc& table, const ColumnDesc& column) {
    // Drops just the Contacts columns that its CREATE TABLE text already made, so step 9 adds
    // PPCid there and not LastIndexTime a second time. Only step 9 uses this filter.
    return !(column.inCreateText && table.name == std::string("Contacts"));
  };
  run(UpgradeText(1));
  run(UpgradeIndexText(1));
  for (int step = 7; step <= kLastUpgradeStep; ++step) run(UpgradeText(step, step == 9 ? lacking : ColumnFilter()));
  const std::vector<OpenIndex> atOpen = IndexesMadeAtOpen();
  ASSERT_EQ(atOpen.size(), 2u);
  EXPECT_EQ(atOpen.front().text, "CREATE INDEX ByEmailSentDate ON EmailList (EmailSentDate);");
  EXPECT_EQ(atOpen.back().text, "CREATE INDEX ByFolderType ON Folders (FolderType);");
  for (const OpenIndex& index : atOpen) run(index.text);
  database.Close();
  // Restructuring moves a table in the database's list, so compare table by table.
  const std::map<std::string, std::string> found = TableBlocks(DescribeDatabase(file));
  const std::map<std::string, std::string> expected = TableBlocks(DescribeFinalStructure());
  // No row was put into dbBoss, so there is no DBVALUE line to form a block of its own. With the
  // size fixed at 34, finding each expected name below also rules out extra tables.
  ASSERT_EQ(found.size(), 34u);
  for (const auto& [name, block] : expected) {
    ASSERT_EQ(found.count(name), 1u) << name;
    EXPECT_EQ(found.at(name), block) << name;
  }
}

TEST_F(SchemaOnEngine, OlderTablesGetTheColumnsOfStepsTwoToSix) {
  const std::string file = File("Older.zt3");
  ruv::TRUVDatabase database;
  database.SetDatabaseName("OLDER");
  database.SetDatabaseFileName(file);
  database.CreateDatabase();
  database.Open();
  // Unlike the helper of the test above, this one lets the exception out, so that ASSERT_NO_THROW
  // at the call ends the test: later statements depend on the earlier ones.
  auto run = [](const std::string& text) {
    ruv::TRUVQuery query;
    query.SetDatabaseName("OLDER");
    query.SetSQL(text);
    query.ExecSQL();
  };
  std::vector<std::string> expectedLines;
  for (int step = 2; step <= 6; ++step) {
    SCOPED_TRACE(step);
    const std::vector<const TableDesc*> tables = StepTables(step);
    ASSERT_EQ(tables.size(), 1u);
    const TableDesc& table = *tables.front();
    // The table as an earlier version made it: without the step's columns.
    std::string dropped;
    for (const ColumnDesc& column : table.columns)
      if (column.step == step) {
        // Builds the list for the DROP statement, for step 5 the two names ActualFinish and
        // ActualStart with a comma between them and none in front.
        dropped += (dropped.empty() ? "" : ",") + std::string(column.name);
        expectedLines.push_back(std::string("COLUMN ") + table.name + " " + column.name + " " + TypeText(column.type));
      }
    // The CREATE TABLE text already holds the columns of steps 2 to 6. The table is therefore made
    // whole, loses them, and gets them back from the step under test.
    ASSERT_NO_THROW(run(CreateTableText(table)));
    ASSERT_NO_THROW(run("ALTER TABLE " + std::string(table.name) + " DROP (" + dropped + ")"));
    ASSERT_NO_THROW(run(UpgradeText(step)));
  }
  // Must come after the loop, since the two indexes are on the columns that step 5 has just added
  // again.
  ASSERT_NO_THROW(run(UpgradeIndexText(5)));
  database.Close();
  // The columns of steps 2 to 6 in turn, 17 in all. Without this check, steps that matched no
  // column would leave the loop below with nothing to compare.
  EXPECT_EQ(expectedLines.size(), 1u + 10 + 1 + 2 + 3);
  const std::string described = DescribeDatabase(file);
  // The newline added to the pattern makes the type match to the end of its line, so a longer type
  // that merely begins the same way does not pass.
  for (const std::string& line : expectedLines) EXPECT_NE(described.find(line + "\n"), std::string::npos) << line;
  const std::string dayView = TableBlocks(described)["DayViewEvents"];
  // Nine indexes from the CREATE TABLE text, @id among them, and the two of step 5. Neither
  // pattern matches PrimaryKey.
  EXPECT_EQ(Count(dayView, "INDEX DayViewEvents By") + Count(dayView, "INDEX DayViewEvents @id"), 11);
  EXPECT_NE(dayView.find("INDEX DayViewEvents ByActualStart (ActualStart)"), std::string::npos);
  EXPECT_NE(dayView.find("INDEX DayViewEvents ByActualFinish (ActualFinish)"), std::string::npos);
}

TEST_F(SchemaOnEngine, OpeningTheTemplateFindsNothingToCreateOrUpgrade) {
  const std::string file = File("Defaults.ds3");
  WriteTemplate(file);
  ruv::TRUVDatabase database;
  database.SetDatabaseName("OPEN");
  database.SetDatabaseFileName(file);
  database.Open();
  for (const TableDesc& desc : Tables()) EXPECT_TRUE(database.TableExists(desc.name)) << desc.name;
  // Each step's probe column is present, and the structure version is current.
  struct Probe {
    const char* table;
    const char* column;
  };
  // One probe for each step that adds columns, in step order from 1 to 12. Step 7 has none because
  // it only modifies columns.
  for (const Probe& probe : {Probe{"Resources", "FolderId"}, Probe{"EMailRules", "bShowInAlert"},
                             Probe{"Folders", "numofread_user1"}, Probe{"EmailList", "HasReadMU"},
                             Probe{"DayViewEvents", "ActualStart"}, Probe{"TaskEvents", "LastActivityDate"},
                             Probe{"Bookmarks", "flag02"}, Probe{"Bookmarks", "LastIndexTime"},
                             Probe{"DayViewEvents", "SpareInteger"}, Probe{"FinanceTrans", "TransCategory"},
                             Probe{"Resources", "ExpiryReason"}}) {
    ruv::TRUVTable table;
    table.SetDatabaseName("OPEN");
    table.SetTableName(probe.table);
    table.FieldDefs().Update();
    EXPECT_NE(table.AdvFieldDefs().Find(probe.column), nullptr) << probe.table << "." << probe.column;
  }
  ruv::TRUVTable values;
  values.SetDatabaseName("OPEN");
  values.SetTableName("dbBoss");
  values.Open();
  int rows = 0;
  for (values.First(); !values.Eof(); values.Next()) ++rows;
  EXPECT_EQ(rows, 1);
  EXPECT_EQ(values.FieldByName("WStringValue01")->AsString(), "2.5");
  values.Close();
  // No section's top folder: each section makes its own.
  ruv::TRUVTable folders;
  folders.SetDatabaseName("OPEN");
  folders.SetTableName("Folders");
  folders.Open();
  // Being at the end right after opening means that the table has no rows.
  EXPECT_TRUE(folders.Eof());
  folders.Close();
}

TEST(SchemaTemplate, TheBuiltTemplateDescribesAsTheFinalStructure) {
  const std::string tool = std::string(ZT_BINARY_DIR) + "/devtools/make_template";
  const std::string file = std::string(ZT_BINARY_DIR) + "/bin/System/Defaults.ds3";
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  // The command goes through the shell, and the single quotes keep a path with spaces one
  // argument. The build folder's path must not contain a single quote itself.
  FILE* pipe = ::popen(("'" + tool + "' --describe '" + file + "'").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  // fread does not end the buffer with a zero, so exactly the bytes it got are appended. It
  // returns 0 at the end of the output, which ends the loop.
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, got);
  // pclose waits for the tool and returns its exit status, so it comes after all the output is
  // read. Closing earlier could break the pipe while the tool still writes.
  EXPECT_EQ(::pclose(pipe), 0);
  const std::vector<std::string> lines = Lines(output);
  // Only lines that begin with the word are counted. This check and the next give a short message
  // when something is wrong, before the comparison of the whole text.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& line) { return line.rfind("TABLE ", 0) == 0; }),
            34);
  EXPECT_EQ(lines.back(), "DBVALUE dbStructureVersion 2.5");
  EXPECT_EQ(output, DescribeFinalStructure() + "DBVALUE dbStructureVersion 2.5\n");
}

}  // namespace
}  // namespace schema
