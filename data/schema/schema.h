// The main database's schema as data: the 34 tables, in the order in which a
// database that lacks one creates it, each with its columns (the type in its
// CREATE TABLE text, the upgrade step that adds it, the types steps 7 and 10
// give it, the case of its name in upgrade texts) and its indexes.
//
// Everything the program says about the schema is derived from this one
// description (schema_tables.cpp): the CREATE TABLE texts, the upgrade texts
// of steps 1 to 12, the final structure every database reaches, the MariaDB
// form the tests create on a server, and the engine definitions from which
// make_template builds the installation template (schema_engine.h).
//
// Steps 7 and 10 never narrow a column here: where the step's type is 8-bit
// text on a wide column the column keeps the wide type of the same kind, and
// no length shrinks (see StepType). Files whose columns an earlier program
// already narrowed still read through the data front as they are.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace schema {

enum class TypeKind : uint8_t {
  None,  // "no type": a step that leaves the column alone
  SignedInt32,
  UnsignedInt32,
  Logical,
  Float,
  Date,
  DateTime,
  String,      // 8-bit, variable length
  Char,        // 8-bit, fixed length
  WideString,  // UTF-16, variable length
  WideChar,    // UTF-16, fixed length
  Memo,
  WideMemo,
  Blob,
  AutoInc,
};

// The generator clauses of the AUTOINC `id` columns.
enum class Generator : uint8_t {
  Open,     // INITIALVALUE 0 INCREMENT 1 NOMINVALUE NOMAXVALUE NOCYCLED
  Bounded,  // INITIALVALUE 0 INCREMENT 1 NOMINVALUE MAXVALUE 2147483647 NOCYCLED
  FromOne,  // INITIALVALUE 1 INCREMENT 1 MINVALUE 1 MAXVALUE 2147483647 NOCYCLED
};

struct ColumnType {
  TypeKind kind = TypeKind::None;
  int32_t size = 0;       // characters, for the four text kinds
  int32_t blockSize = 0;  // BLOB block size in bytes, for the three BLOB kinds
  bool zlib = false;      // BLOB compression ZLIB mode 1, else NONE mode 0
  Generator generator = Generator::Open;

  bool IsBlob() const { return kind == TypeKind::Memo || kind == TypeKind::WideMemo || kind == TypeKind::Blob; }
  bool IsText() const { return kind >= TypeKind::String && kind <= TypeKind::WideChar; }
  bool IsWide() const { return kind == TypeKind::WideString || kind == TypeKind::WideChar || kind == TypeKind::WideMemo; }
  bool operator==(const ColumnType&) const = default;
};

struct ColumnDesc {
  const char* name;
  ColumnType type;        // in the CREATE TABLE text, or in the ADD text of `step`
  uint8_t step;           // the upgrade step that adds the column to older tables; 0 none
  bool inCreateText;      // whether the CREATE TABLE text holds it
  ColumnType step7;       // what step 7 gives it as written in the old table (kind None: nothing)
  ColumnType step10;      // the same for step 10
  const char* upgradeName;  // the name's case in upgrade texts, when it differs; else null
};

struct IndexDesc {
  const char* name;
  const char* column;
  bool noCase;
  uint8_t step;  // 0: in the CREATE TABLE text; 1 or 5: added by that step;
                 // kIndexMadeAtOpen: made at open where the table lacks it
};

// The step mark of an index that no text creates: every local database that
// lacks it gets it when it is opened (IndexesMadeAtOpen).
inline constexpr uint8_t kIndexMadeAtOpen = 100;

struct TableDesc {
  const char* name;
  std::span<const ColumnDesc> columns;
  std::span<const IndexDesc> indexes;
  bool hasIdIndex;  // the unique index "@id" on (id)
};

// The 34 tables in creation order (`Bookmarks` first).
std::span<const TableDesc> Tables();
// The table of that name (case ignored), or null.
const TableDesc* FindTable(std::string_view name);
// The column of that name (case ignored), or null.
const ColumnDesc* FindColumn(const TableDesc& table, std::string_view name);

// The type as the CREATE TABLE texts write it: "WIDESTRING (40)", "BLOB
// BLOBBLOCKSIZE 102400 BLOBCOMPRESSIONALGORITHM NONE BLOBCOMPRESSIONMODE 0",
// "AUTOINC (AUTOINC INITIALVALUE 0 ...)". Upper case throughout.
std::string TypeText(const ColumnType& type);
// What step 7 or step 10 makes of a column of type `current`: the step's
// type, widened where it would narrow (8-bit text on a wide column becomes
// the wide type of the same kind, a length never shrinks); `current` itself
// when the step leaves the column alone.
ColumnType StepType(const ColumnType& current, const ColumnType& step);

// One table's CREATE TABLE text: the table statement, then "@id" (unless the
// table has none) and the CREATE TABLE indexes, each ended by ";".
std::string CreateTableText(const TableDesc& table);

// The steps' upgrade texts. `include` picks the columns (by table and
// column) a text is made for; tables left with none are passed over, and
// an empty text means there is nothing to do. The default takes them all.
using ColumnFilter = std::function<bool(const TableDesc&, const ColumnDesc&)>;
// Steps 1-6, 8, 9, 11, 12: "ALTER TABLE T ADD (c TYPE,c TYPE );" per table,
// in the step's table order and the table's column order. Steps 7 and 10:
// "ALTER TABLE `T` MODIFY (`c` TYPE,`c` TYPE );", the types mended by
// StepType from the CREATE TABLE type (step 10: from the step-7 type).
// Step 13 widens the columns that hold secrets in their protected form (the
// vault's nine secret text columns become wide memos, Bookmarks.Password
// 320 characters), in the MODIFY form with its own types.
std::string UpgradeText(int step, const ColumnFilter& include = {});
// The columns step 7 marks that a table lacks, added in their step-7 type:
// "ALTER TABLE T ADD (c TYPE,c TYPE );" per table, in step 7's table order.
// Only columns an earlier step or the CREATE TABLE text gives are offered;
// a later step adds its own.
std::string Step7AddText(const ColumnFilter& include = {});
// The last upgrade step.
inline constexpr int kLastUpgradeStep = 13;
// What step 13 makes of a column; kind None when it leaves it alone.
ColumnType Step13Type(const TableDesc& table, const ColumnDesc& column);
// Step 13 for a MariaDB server: "ALTER TABLE `T` MODIFY `c` TYPE, MODIFY
// `c` TYPE;" per table, the MariaDB types of MariaDbType.
std::string MariaDbStep13Text(const ColumnFilter& include = {});
// The indexes steps 1 and 5 add: "CREATE INDEX N ON T(C); " per index (the
// step-5 indexes are made by upgrading older databases only).
std::string UpgradeIndexText(int step);
// The indexes made at open where a local table lacks them, in table order,
// each with its statement "CREATE INDEX N ON T (C);".
struct OpenIndex {
  const TableDesc* table;
  const IndexDesc* index;
  std::string text;
};
std::vector<OpenIndex> IndexesMadeAtOpen();
// The tables a step alters, in the order its text names them.
std::vector<const TableDesc*> StepTables(int step);

// The structure of a table once it was created from its CREATE TABLE text
// and every step ran on it.
struct FinalColumn {
  std::string name;
  ColumnType type;
};
struct IndexColumn {
  std::string name;
  bool noCase = false;
  bool descending = false;
};
struct FinalIndex {
  std::string name;
  std::vector<IndexColumn> columns;
  bool primary = false;
  bool unique = false;  // a unique index other than the primary key
};
std::vector<FinalColumn> FinalColumns(const TableDesc& table);
// PrimaryKey, @id (when the table has it), then the other indexes in order
// (those made at open included); the step-5 indexes of older databases are
// left out.
std::vector<FinalIndex> FinalIndexes(const TableDesc& table);

// The fixed text form of a database's structure that `make_template
// --describe` prints, here for the final structure of every table:
//   TABLE <name>
//   COLUMN <table> <column> <TypeText>
//   INDEX <table> <index> [PRIMARY] [UNIQUE] (<column>[ NOCASE][ DESC], ...)
// (indexes sorted by name); dbBoss rows are the caller's.
std::string DescribeLine(const std::string& table, const FinalIndex& index);
std::string DescribeFinalStructure();

// The data front's type code (base/dataset/field_type.h) of a column of
// this type on a MySQL server: 3 integer, 5 Boolean, 6 float, 11 date-time,
// 24 wide string, 1 text, 15 BLOB.
uint8_t FrontFieldType(const ColumnType& type);
// The MariaDB column type of a final column (utf8mb4 text).
std::string MariaDbType(const ColumnType& type);
// The CREATE TABLE statement of a table's final structure on MariaDB. The
// program never creates tables on a server: whoever sets the database up
// loads the script of MariaDbSetupScript.
std::string MariaDbCreateText(const TableDesc& table);
// The script that makes a server database ready for the program: every
// table as CREATE TABLE IF NOT EXISTS, then the structure version row when
// there is none. It drops nothing, so loading it into a database that holds
// data changes none of it.
std::string MariaDbSetupScript();
// The script's name in the program folder.
inline constexpr const char* kMariaDbSetupScriptName = "System/mariadb-tables.sql";

}  // namespace schema
