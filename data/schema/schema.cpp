// What the schema description gives: the CREATE TABLE texts, the upgrade
// texts, the final structure, its fixed text form and the MariaDB form. The
// description itself is in schema_tables.cpp.
#include "data/schema/schema.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string_view>

#include "base/dataset/field_type.h"

namespace schema {
namespace {

// Derives SQL and structure from the table descriptions that Tables() returns: create and upgrade
// texts for the local engine, their MariaDB counterparts, and the final columns and indexes. A
// column record holds its first type, the step that adds it and the type changes of steps 7 and
// 10; these are applied in step order, and a step 13 type replaces the result, so a new and an
// upgraded database reach the same types. The upgrade texts take a filter that narrows them to
// chosen columns and come back empty when nothing remains. Names are matched without regard to
// case.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// Orders names with the same case folding as SameName. EmailList thus comes before EMailRules,
// decided by the l and the r; by plain character codes the capital M would put EMailRules first.
// The casts matter because tolower is undefined for negative char values.
bool NameLess(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

// The names are keywords of the local engine's SQL and go into the texts unchanged. None gives an
// empty name, and the return after the switch catches a value outside the enumeration.
const char* KindName(TypeKind kind) {
  switch (kind) {
    case TypeKind::None: return "";
    case TypeKind::SignedInt32: return "SIGNEDINT32";
    case TypeKind::UnsignedInt32: return "UNSIGNEDINT32";
    case TypeKind::Logical: return "LOGICAL";
    case TypeKind::Float: return "FLOAT";
    case TypeKind::Date: return "DATE";
    case TypeKind::DateTime: return "DATETIME";
    case TypeKind::String: return "STRING";
    case TypeKind::Char: return "CHAR";
    case TypeKind::WideString: return "WIDESTRING";
    case TypeKind::WideChar: return "WIDECHAR";
    case TypeKind::Memo: return "MEMO";
    case TypeKind::WideMemo: return "WIDEMEMO";
    case TypeKind::Blob: return "BLOB";
    case TypeKind::AutoInc: return "AUTOINC";
  }
  return "";
}

// The three forms differ in their start and limits: Open and Bounded start from 0 and FromOne from
// 1, and the last two stop at 2147483647, the largest signed 32-bit number.
const char* GeneratorClause(Generator generator) {
  switch (generator) {
    case Generator::Open: return "AUTOINC INITIALVALUE 0 INCREMENT 1 NOMINVALUE NOMAXVALUE NOCYCLED";
    case Generator::Bounded: return "AUTOINC INITIALVALUE 0 INCREMENT 1 NOMINVALUE MAXVALUE 2147483647 NOCYCLED";
    case Generator::FromOne: return "AUTOINC INITIALVALUE 1 INCREMENT 1 MINVALUE 1 MAXVALUE 2147483647 NOCYCLED";
  }
  return "";
}

// The column's type once step 7 and step 10 ran on it (a column the steps
// leave alone keeps its type).
ColumnType AfterStep7(const ColumnDesc& column) { return StepType(column.type, column.step7); }
// Step 10 is applied to the result of step 7 and not to the first type, so a width or a wide kind
// gained in step 7 is carried on.
ColumnType AfterStep10(const ColumnDesc& column) { return StepType(AfterStep7(column), column.step10); }

// Steps whose text lists the tables in an order of their own; the others
// name their tables in alphabetical order (case ignored).
constexpr std::array<const char*, 13> kStep9Order = {
    "Bookmarks", "Contacts",    "DayViewEvents",  "EmailList",       "Folders",          "MindMapRecs", "PlannerRecs",
    "Resources", "TaskEvents", "Vault",          "NoteProperties", "DiaryProperties", "FinanceTrans"};
// This order is also a filter: for step 10 StepTables returns these tables and no others, so a
// step 10 column in another table would get no text.
constexpr std::array<const char*, 3> kStep10Order = {"TaskEvents", "EmailList", "DayViewEvents"};

// The protected form of a secret (platform/secrets/protector.h) needs more
// room than the plain value: a vault secret of 255 characters of any kind
// takes up to 726 characters, a bookmark password of 64 up to 320.
struct Step13Column {
  const char* table;
  const char* column;
  ColumnType type;
};
// The bookmark password remains a sized text of 320 characters. The Vault entries become memos,
// which have no length, so their size is 0; 102400 is their blob block size and true turns on ZLIB
// compression in TypeText.
const Step13Column kStep13Columns[] = {
    {"Bookmarks", "Password", {TypeKind::WideString, 320}},
    {"Vault", "UserName", {TypeKind::WideMemo, 0, 102400, true}},
    {"Vault", "Password", {TypeKind::WideMemo, 0, 102400, true}},
    {"Vault", "Password2", {TypeKind::WideMemo, 0, 102400, true}},
    {"Vault", "Field01", {TypeKind::WideMemo, 0, 102400, true}},
    {"Vault", "Field02", {TypeKind::WideMemo, 0, 102400, true}},
    {"Vault", "Field03", {TypeKind::WideMemo, 0, 102400, true}},
    {"Vault", "Field04", {TypeKind::WideMemo, 0, 102400, true}},
    {"Vault", "Field05", {TypeKind::WideMemo, 0, 102400, true}},
    {"Vault", "Field06", {TypeKind::WideMemo, 0, 102400, true}},
};

bool StepTouches(int step, const ColumnDesc& column);

// Step 13 needs the table as well as the column, because Password occurs in both Bookmarks and
// Vault with different new types. The other steps can be decided from the column record alone.
bool StepTouchesIn(int step, const TableDesc& table, const ColumnDesc& column) {
  if (step == 13) return Step13Type(table, column).kind != TypeKind::None;
  return StepTouches(step, column);
}

// Tells whether a step concerns a column. Step 7 counts type changes alone, step 10 counts type
// changes and added columns, and the remaining steps count the columns they add.
bool StepTouches(int step, const ColumnDesc& column) {
  if (step == 7) return column.step7.kind != TypeKind::None;
  if (step == 10 && column.step10.kind != TypeKind::None) return true;
  return column.step == step;
}

// An empty filter lets every column through, so the full text of a step needs no special call.
bool Included(const ColumnFilter& include, const TableDesc& table, const ColumnDesc& column) {
  return !include || include(table, column);
}

// Columns are added with their first type and not their final one; the type changes of later steps
// are applied when those steps run. With no column left the result is empty, since ADD with an
// empty list is not valid SQL. Two logical columns a and b of table T give ALTER TABLE T ADD (a
// LOGICAL,b LOGICAL );
std::string AddStatement(const TableDesc& table, int step, const ColumnFilter& include) {
  std::string list;
  for (const ColumnDesc& column : table.columns) {
    if (column.step != step || !Included(include, table, column)) continue;
    if (!list.empty()) list += ',';
    list += std::string(column.name) + ' ' + TypeText(column.type);
  }
  if (list.empty()) return {};
  return "ALTER TABLE " + std::string(table.name) + " ADD (" + list + " );";
}

// Collects the type changes of one table into a single statement. Any step other than 7 is read as
// step 10, so it must be called with one of those two. The type written is the accumulated one,
// not the raw type of the step, so that a column is neither shortened nor made narrow.
std::string ModifyStatement(const TableDesc& table, int step, const ColumnFilter& include) {
  std::string list;
  for (const ColumnDesc& column : table.columns) {
    const bool touched = step == 7 ? column.step7.kind != TypeKind::None : column.step10.kind != TypeKind::None;
    if (!touched || !Included(include, table, column)) continue;
    if (!list.empty()) list += ',';
    // A column may carry a different spelling for upgrade texts; where it has none, the normal
    // name is used.
    const char* name = column.upgradeName ? column.upgradeName : column.name;
    list += std::string("`") + name + "` " + TypeText(step == 7 ? AfterStep7(column) : AfterStep10(column));
  }
  if (list.empty()) return {};
  return "ALTER TABLE `" + std::string(table.name) + "` MODIFY (" + list + " );";
}

std::string IndexStatement(const std::string& table, const IndexDesc& index) {
  return std::string("CREATE INDEX ") + index.name + " ON " + table + " (" + index.column +
         (index.noCase ? " NOCASE" : "") + ");";
}

}  // namespace

// The result points into the description itself and is null for an unknown name, so callers have
// to test it.
const TableDesc* FindTable(std::string_view name) {
  for (const TableDesc& table : Tables())
    if (SameName(table.name, name)) return &table;
  return nullptr;
}

const ColumnDesc* FindColumn(const TableDesc& table, std::string_view name) {
  for (const ColumnDesc& column : table.columns)
    if (SameName(column.name, name)) return &column;
  return nullptr;
}

// Writes a type as the local engine's SQL spells it. A WideString of size 320 gives WIDESTRING
// (320); blob kinds get their block size and compression in place of a length, and AutoInc gets
// its generator clause. The remaining kinds are the bare keyword.
std::string TypeText(const ColumnType& type) {
  std::string text = KindName(type.kind);
  if (type.IsText()) {
    text += " (" + std::to_string(type.size) + ")";
  } else if (type.IsBlob()) {
    text += " BLOBBLOCKSIZE " + std::to_string(type.blockSize) + " BLOBCOMPRESSIONALGORITHM " +
            (type.zlib ? "ZLIB BLOBCOMPRESSIONMODE 1" : "NONE BLOBCOMPRESSIONMODE 0");
  } else if (type.kind == TypeKind::AutoInc) {
    text += std::string(" (") + GeneratorClause(type.generator) + ")";
  }
  return text;
}

// Applies a step's type change without losing what the column can hold. A step type of None
// changes nothing. A wide column stays wide even if the step names a narrow kind, as its
// characters might not survive otherwise, and a text never gets shorter. WideString 255 with a
// step of String 100 therefore stays WideString 255, while String 50 with the same step becomes
// String 100.
ColumnType StepType(const ColumnType& current, const ColumnType& step) {
  if (step.kind == TypeKind::None) return current;
  ColumnType result = step;
  if (current.IsWide()) {
    if (result.kind == TypeKind::Char) result.kind = TypeKind::WideChar;
    if (result.kind == TypeKind::String) result.kind = TypeKind::WideString;
    if (result.kind == TypeKind::Memo) result.kind = TypeKind::WideMemo;
  }
  // Sizes are compared when both types are sized texts. In a change from text to memo the step's
  // own size stands.
  if (current.IsText() && result.IsText()) result.size = std::max(current.size, result.size);
  return result;
}

// Gives the statement as it stands before the upgrade steps: first types, and without the columns
// that later steps add. Running it alone does not produce the final structure; the due steps must
// follow. Each column ends with a comma, which is valid because the primary key clause comes last.
std::string CreateTableText(const TableDesc& table) {
  const std::string name = table.name;
  std::string text = "CREATE TABLE " + name + " (";
  for (const ColumnDesc& column : table.columns) {
    if (!column.inCreateText) continue;
    // The generator clause follows the name after two blanks, as it always has.
    text += std::string(column.name) + (column.type.kind == TypeKind::AutoInc ? "  " : " ") + TypeText(column.type) + ',';
  }
  text += "PRIMARY KEY PrimaryKey (id));";
  if (table.hasIdIndex) text += "CREATE UNIQUE INDEX @id ON " + name + " (id);";
  // Indexes of other steps are left out, because the columns they cover may not exist until their
  // step has run.
  for (const IndexDesc& index : table.indexes)
    if (index.step == 0) text += IndexStatement(name, index);
  return text;
}

// Each entry carries its finished statement together with pointers into the description, so the
// caller can check whether a table lacks the index and then run the text as it is.
std::vector<OpenIndex> IndexesMadeAtOpen() {
  std::vector<OpenIndex> made;
  for (const TableDesc& table : Tables())
    for (const IndexDesc& index : table.indexes)
      if (index.step == kIndexMadeAtOpen) made.push_back({&table, &index, IndexStatement(table.name, index)});
  return made;
}

// Gives the tables a step works on, in the order its text names them. Steps 9 and 10 use their
// fixed lists; for the others a table belongs when at least one of its columns is touched, and the
// schema order is replaced by the alphabetical one.
std::vector<const TableDesc*> StepTables(int step) {
  std::vector<const TableDesc*> tables;
  auto add = [&](const char* name) {
    // A listed name without a table in the schema is passed over, so a null pointer does not reach
    // the result.
    if (const TableDesc* table = FindTable(name)) tables.push_back(table);
  };
  if (step == 9) {
    for (const char* name : kStep9Order) add(name);
    return tables;
  }
  if (step == 10) {
    for (const char* name : kStep10Order) add(name);
    return tables;
  }
  for (const TableDesc& table : Tables())
    if (std::any_of(table.columns.begin(), table.columns.end(),
                    [&](const ColumnDesc& column) { return StepTouchesIn(step, table, column); }))
      tables.push_back(&table);
  std::stable_sort(tables.begin(), tables.end(),
                   [](const TableDesc* a, const TableDesc* b) { return NameLess(a->name, b->name); });
  return tables;
}

// An empty type, with kind None, means that step 13 leaves the column alone. Callers test the kind
// before using the rest.
ColumnType Step13Type(const TableDesc& table, const ColumnDesc& column) {
  for (const Step13Column& each : kStep13Columns)
    if (SameName(each.table, table.name) && SameName(each.column, column.name)) return each.type;
  return {};
}

// The server's grammar wants MODIFY repeated for each column, while the local engine takes one
// bracketed list, hence a text of its own. For the bookmark password it gives ALTER TABLE
// `Bookmarks` MODIFY `Password` VARCHAR(320);
std::string MariaDbStep13Text(const ColumnFilter& include) {
  std::string text;
  for (const TableDesc* table : StepTables(13)) {
    std::string list;
    for (const ColumnDesc& column : table->columns) {
      const ColumnType type = Step13Type(*table, column);
      if (type.kind == TypeKind::None || !Included(include, *table, column)) continue;
      list += std::string(list.empty() ? "" : ", ") + "MODIFY `" + column.name + "` " + MariaDbType(type);
    }
    if (!list.empty()) text += "ALTER TABLE `" + std::string(table->name) + "` " + list + ";";
  }
  return text;
}

// Joins the statements of a step table by table. Step 13 has its own branch because its types come
// from a separate list and not from the column record.
std::string UpgradeText(int step, const ColumnFilter& include) {
  std::string text;
  if (step == 13) {
    for (const TableDesc* table : StepTables(13)) {
      std::string list;
      for (const ColumnDesc& column : table->columns) {
        const ColumnType type = Step13Type(*table, column);
        if (type.kind == TypeKind::None || !Included(include, *table, column)) continue;
        const char* name = column.upgradeName ? column.upgradeName : column.name;
        list += std::string(list.empty() ? "" : ",") + "`" + name + "` " + TypeText(type);
      }
      if (!list.empty()) text += "ALTER TABLE `" + std::string(table->name) + "` MODIFY (" + list + " );";
    }
    return text;
  }
  for (const TableDesc* table : StepTables(step)) {
    // In step 10 a table's type changes come before its new columns. Step 7 has no ADD part here,
    // as it introduces no columns; those it would change but does not find are supplied by
    // Step7AddText.
    if (step == 7 || step == 10) text += ModifyStatement(*table, step, include);
    if (step != 7) text += AddStatement(*table, step, include);
  }
  return text;
}

// For tables that lack columns step 7 is about to change, such as Contacts without FullName and
// Body. The columns are added directly in the type they have after the step, so no separate MODIFY
// is needed for them.
std::string Step7AddText(const ColumnFilter& include) {
  std::string text;
  for (const TableDesc* table : StepTables(7)) {
    std::string list;
    for (const ColumnDesc& column : table->columns) {
      // Columns that a step after 7 introduces are skipped, since that step adds them itself and a
      // second ADD of the same name would fail.
      if (column.step7.kind == TypeKind::None || column.step > 7 || !Included(include, *table, column)) continue;
      if (!list.empty()) list += ',';
      list += std::string(column.name) + ' ' + TypeText(AfterStep7(column));
    }
    if (!list.empty()) text += "ALTER TABLE " + std::string(table->name) + " ADD (" + list + " );";
  }
  return text;
}

// Gives the indexes that belong to one upgrade step, for example CREATE INDEX ByActualStart ON
// DayViewEvents(ActualStart); for step 5. Step 0 gives an empty text because its indexes are part
// of CreateTableText.
std::string UpgradeIndexText(int step) {
  std::string text;
  for (const TableDesc& table : Tables())
    for (const IndexDesc& index : table.indexes)
      if (index.step == step && step != 0)
        text += std::string("CREATE INDEX ") + index.name + " ON " + table.name + "(" + index.column + "); ";
  return text;
}

// Lists the columns in the order in which a new database gets them: those of the create text
// first, then the added ones by step.
std::vector<FinalColumn> FinalColumns(const TableDesc& table) {
  std::vector<const ColumnDesc*> order;
  for (const ColumnDesc& column : table.columns)
    if (column.inCreateText) order.push_back(&column);
  std::vector<const ColumnDesc*> added;
  for (const ColumnDesc& column : table.columns)
    if (!column.inCreateText) added.push_back(&column);
  // The sort must be stable, so that columns of the same step keep the order of the description,
  // which is also the order in which AddStatement names them.
  std::stable_sort(added.begin(), added.end(), [](const ColumnDesc* a, const ColumnDesc* b) { return a->step < b->step; });
  order.insert(order.end(), added.begin(), added.end());

  std::vector<FinalColumn> columns;
  for (const ColumnDesc* column : order) {
    // A step 13 type replaces the accumulated type outright and does not go through StepType.
    const ColumnType widened = Step13Type(table, *column);
    columns.push_back({column->name, widened.kind != TypeKind::None ? widened : AfterStep10(*column)});
  }
  return columns;
}

std::vector<FinalIndex> FinalIndexes(const TableDesc& table) {
  std::vector<FinalIndex> indexes;
  indexes.push_back({"PrimaryKey", {{"id"}}, true, false});
  if (table.hasIdIndex) indexes.push_back({"@id", {{"id"}}, false, true});
  // Covers what a new database ends up with: indexes of the create text, of step 1, which runs on
  // a new file, and those made at open. Indexes of another step, such as the two of step 5 on
  // DayViewEvents, exist only where that step had to run and are not part of the final structure.
  for (const IndexDesc& index : table.indexes)
    if (index.step == 0 || index.step == 1 || index.step == kIndexMadeAtOpen)
      indexes.push_back({index.name, {{index.column, index.noCase}}, false, false});
  return indexes;
}

// Gives one index as a line such as INDEX EmailList ByEmailSentDate (EmailSentDate), with PRIMARY
// or UNIQUE before the bracket and NOCASE or DESC after a column. There is no line break at the
// end; the caller adds it.
std::string DescribeLine(const std::string& table, const FinalIndex& index) {
  std::string line = "INDEX " + table + " " + index.name;
  if (index.primary) line += " PRIMARY";
  if (index.unique) line += " UNIQUE";
  line += " (";
  for (size_t i = 0; i < index.columns.size(); ++i) {
    if (i > 0) line += ", ";
    line += index.columns[i].name;
    if (index.columns[i].noCase) line += " NOCASE";
    if (index.columns[i].descending) line += " DESC";
  }
  return line + ")";
}

// Indexes are sorted by name so that the text does not depend on the order in which they were
// made. The comparison goes by character code, which puts @id before names that start with a
// letter. Columns keep their order, because their position is part of the structure.
std::string DescribeFinalStructure() {
  std::string text;
  for (const TableDesc& table : Tables()) {
    text += std::string("TABLE ") + table.name + "\n";
    for (const FinalColumn& column : FinalColumns(table))
      text += std::string("COLUMN ") + table.name + " " + column.name + " " + TypeText(column.type) + "\n";
    std::vector<FinalIndex> indexes = FinalIndexes(table);
    std::sort(indexes.begin(), indexes.end(), [](const FinalIndex& a, const FinalIndex& b) { return a.name < b.name; });
    for (const FinalIndex& index : indexes) text += DescribeLine(table.name, index) + "\n";
  }
  return text;
}

// Several engine types share one field type: signed, unsigned and counting integers become
// ftInteger, both date kinds ftDateTime. Sized texts are ftWideString even when the column is
// narrow, whereas memos of both kinds are ftString. None gives ftUnknown.
uint8_t FrontFieldType(const ColumnType& type) {
  switch (type.kind) {
    case TypeKind::SignedInt32:
    case TypeKind::UnsignedInt32:
    case TypeKind::AutoInc: return ftInteger;
    case TypeKind::Logical: return ftBoolean;
    case TypeKind::Float: return ftFloat;
    case TypeKind::Date:
    case TypeKind::DateTime: return ftDateTime;
    case TypeKind::String:
    case TypeKind::Char:
    case TypeKind::WideString:
    case TypeKind::WideChar: return ftWideString;
    case TypeKind::Memo:
    case TypeKind::WideMemo: return ftString;
    case TypeKind::Blob: return ftBlob;
    case TypeKind::None: break;
  }
  return ftUnknown;
}

// Narrow and wide kinds map to the same server type, since the tables are created with utf8mb4 and
// hold any character. Block size, compression and generator limits have no counterpart here and
// are dropped. None gives an empty text.
std::string MariaDbType(const ColumnType& type) {
  switch (type.kind) {
    case TypeKind::SignedInt32: return "INT";
    case TypeKind::UnsignedInt32: return "INT UNSIGNED";
    case TypeKind::AutoInc: return "INT NOT NULL AUTO_INCREMENT";
    case TypeKind::Logical: return "TINYINT(1)";
    case TypeKind::Float: return "DOUBLE";
    case TypeKind::Date: return "DATE";
    case TypeKind::DateTime: return "DATETIME";
    case TypeKind::String:
    case TypeKind::Char:
    case TypeKind::WideString:
    case TypeKind::WideChar: return "VARCHAR(" + std::to_string(type.size) + ")";
    case TypeKind::Memo:
    case TypeKind::WideMemo: return "LONGTEXT";
    case TypeKind::Blob: return "LONGBLOB";
    case TypeKind::None: break;
  }
  return {};
}

// Creates a table directly in its final structure, so a server database made from it has no
// upgrade step to go through except for the version row it still needs. The server accepts
// AUTO_INCREMENT only on a key, which the primary key on id provides.
std::string MariaDbCreateText(const TableDesc& table) {
  std::string text = std::string("CREATE TABLE `") + table.name + "` (";
  for (const FinalColumn& column : FinalColumns(table)) text += "`" + column.name + "` " + MariaDbType(column.type) + ", ";
  text += "PRIMARY KEY (`id`)";
  for (const FinalIndex& index : FinalIndexes(table)) {
    // The primary key was already written above; listing it again as an ordinary key would be
    // redundant.
    if (index.primary) continue;
    text += std::string(index.unique ? ", UNIQUE KEY `" : ", KEY `") + index.name + "` (`" + index.columns.front().name + "`)";
  }
  return text + ") DEFAULT CHARSET=utf8mb4";
}

std::string MariaDbSetupScript() {
  std::string script =
      "-- The tables of a Zentavo database on a MariaDB or MySQL server. Load it\n"
      "-- into an empty database with the mariadb client, for example:\n"
      "--   mariadb -h HOST -u USER -p DATABASE < mariadb-tables.sql\n"
      "-- It creates only the tables that are missing and drops nothing.\n";
  // This must match the start of MariaDbCreateText character for character: its 14 characters are
  // cut from each text and replaced by the form with IF NOT EXISTS. A change to that start has to
  // be made here too.
  const std::string create = "CREATE TABLE `";
  for (const TableDesc& table : Tables())
    script += "CREATE TABLE IF NOT EXISTS `" + MariaDbCreateText(table).substr(create.size()) + ";\n";
  // The condition makes the script repeatable: a second load finds the version row and inserts
  // nothing, and a version already stored is kept. Without the row the first open would take step
  // 7 to be due.
  return script +
         "INSERT INTO `dbBoss` (`MsgId`, `WStringValue01`) SELECT 'dbStructureVersion', '2.5' FROM DUAL "
         "WHERE NOT EXISTS (SELECT 1 FROM `dbBoss` WHERE `MsgId` = 'dbStructureVersion');\n";
}

}  // namespace schema
