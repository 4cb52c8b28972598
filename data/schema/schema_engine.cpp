// The schema on the local engine; see schema_engine.h.
#include "data/schema/schema_engine.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <sstream>
#include <vector>

#include "data/schema/schema.h"
#include "engine/base/data_types.h"
#include "engine/components/component_defs.h"
#include "engine/components/database.h"
#include "engine/components/table.h"
#include "engine/storage/database_file.h"
#include "base/dataset/fields.h"

namespace schema {
namespace {

// This is the largest signed 32-bit number, 2^31 - 1, the upper limit SetColumn gives both the
// Bounded and FromOne generators. EngineTypeText later prints it as "MAXVALUE 2147483647".
constexpr int64_t kBoundedMax = 2147483647;

// Maps a description type to the engine's own type. There is no default case: TypeKind::None,
// which only means that a step leaves a column alone, drops out of the switch and yields Unknown.
// A kind added to TypeKind needs its case here, or its columns would be created as Unknown too.
ruv::TRUVAdvancedFieldType EngineType(TypeKind kind) {
  namespace T = ruv::AdvancedType;
  switch (kind) {
    case TypeKind::SignedInt32: return T::Integer;
    case TypeKind::UnsignedInt32: return T::Cardinal;
    case TypeKind::Logical: return T::Boolean;
    case TypeKind::Float: return T::Double;
    case TypeKind::Date: return T::Date;
    case TypeKind::DateTime: return T::DateTime;
    case TypeKind::String: return T::Varchar;
    case TypeKind::Char: return T::Char;
    case TypeKind::WideString: return T::WideVarchar;
    case TypeKind::WideChar: return T::WideChar;
    case TypeKind::Memo: return T::Memo;
    case TypeKind::WideMemo: return T::WideMemo;
    case TypeKind::Blob: return T::BLOB;
    case TypeKind::AutoInc: return T::AutoInc;
    case TypeKind::None: break;
  }
  return T::Unknown;
}

// Turns one column of the final structure into an engine definition. Settings that don't apply to
// the kind are left as the new definition had them, apart from Size, which is always written.
// EngineTypeText reads the same properties back, so a property added here should be printed there
// as well.
void SetColumn(ruv::TRUVAdvFieldDef& def, const FinalColumn& column) {
  def.Name = column.name;
  def.DataType = EngineType(column.type.kind);
  // Only the four text kinds carry a length; a BLOB's size lives in BlobBlockSize instead.
  def.Size = column.type.IsText() ? column.type.size : 0;
  if (column.type.IsBlob()) {
    def.BlobBlockSize = column.type.blockSize;
    def.BlobCompressionAlgorithm = column.type.zlib ? ruv::TCompressionAlgorithm::caZLIB : ruv::TCompressionAlgorithm::caNone;
    // The mode goes with the algorithm: 1 for ZLIB, 0 for none, matching the two pairs
    // ColumnType::zlib stands for.
    def.BlobCompressionMode = column.type.zlib ? 1 : 0;
  }
  if (column.type.kind == TypeKind::AutoInc) {
    def.AutoincIncrement = 1;
    def.AutoincCycled = false;
    switch (column.type.generator) {
      case Generator::Open:
        // An open generator has no limits in its SQL clause, so they are stored as 0 and
        // INT64_MAX. EngineTypeText takes exactly these two values as NOMINVALUE and NOMAXVALUE;
        // other values here would be printed as explicit limits.
        def.AutoincInitialValue = 0;
        def.AutoincMinValue = 0;
        def.AutoincMaxValue = INT64_MAX;
        break;
      case Generator::Bounded:
        def.AutoincInitialValue = 0;
        def.AutoincMinValue = 0;
        def.AutoincMaxValue = kBoundedMax;
        break;
      case Generator::FromOne:
        def.AutoincInitialValue = 1;
        def.AutoincMinValue = 1;
        def.AutoincMaxValue = kBoundedMax;
        break;
    }
  }
}

// The type text of an engine column, written from the engine's own
// definition (not from the description), so the template is checked
// against the description rather than against itself.
std::string EngineTypeText(const ruv::TRUVAdvFieldDef& def) {
  std::string text = ruv::AdvancedTypeToSQLName(def.DataType);
  if (ruv::IsStringAdvancedType(def.DataType) || ruv::IsBytesAdvancedType(def.DataType)) {
    text += " (" + std::to_string(def.Size) + ")";
  } else if (ruv::IsBLOBAdvancedType(def.DataType)) {
    // The position in this array is the engine's number for the algorithm, so the order of the
    // names must not change.
    static const char* const algorithms[] = {"NONE", "ZLIB", "BZIP", "PPM"};
    const uint8_t algorithm = ruv::CompressionToEngineNumber(def.BlobCompressionAlgorithm);
    text += " BLOBBLOCKSIZE " + std::to_string(def.BlobBlockSize) + " BLOBCOMPRESSIONALGORITHM " +
            algorithms[algorithm] + " BLOBCOMPRESSIONMODE " + std::to_string(def.BlobCompressionMode);
  } else if (ruv::IsAutoIncAdvancedType(def.DataType)) {
    text += " (AUTOINC INITIALVALUE " + std::to_string(def.AutoincInitialValue) + " INCREMENT " +
            std::to_string(def.AutoincIncrement) +
            (def.AutoincMinValue == 0 ? std::string(" NOMINVALUE") : " MINVALUE " + std::to_string(def.AutoincMinValue)) +
            (def.AutoincMaxValue == INT64_MAX ? std::string(" NOMAXVALUE")
                                              : " MAXVALUE " + std::to_string(def.AutoincMaxValue)) +
            (def.AutoincCycled ? " CYCLED)" : " NOCYCLED)");
  }
  return text;
}

// Splits an index's column list and drops empty names, so that a blank list gives no columns
// rather than one without a name.
std::vector<std::string> SplitFields(const std::string& text) {
  std::vector<std::string> names;
  for (const std::string& name : ruv::SplitColumnList(text))
    if (!name.empty()) names.push_back(name);
  return names;
}

// The comparison is exact, case included, so names must be spelled alike in an index's field list
// and its option lists.
bool ListHas(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

std::string DescribeTable(const std::string& databaseName, const std::string& tableName) {
  ruv::TRUVTable table;
  table.SetDatabaseName(databaseName);
  table.SetTableName(tableName);
  // Both definition lists are loaded from the database before they are read; the table itself is
  // never opened for this.
  table.FieldDefs().Update();
  table.IndexDefs().Update();
  std::string text = "TABLE " + tableName + "\n";
  for (int32_t i = 0; i < table.AdvFieldDefs().GetCount(); ++i) {
    const ruv::TRUVAdvFieldDef& def = *table.AdvFieldDefs().GetItem(i);
    text += "COLUMN " + tableName + " " + def.Name + " " + EngineTypeText(def) + "\n";
  }
  std::vector<FinalIndex> indexes;
  for (int i = 0; i < table.IndexDefs().Count(); ++i) {
    const TIndexDef& def = table.IndexDefs()[i];
    FinalIndex index{def.Name, {}, (def.Options & ixPrimary) != 0, (def.Options & ixUnique) != 0};
    const std::vector<std::string> descending = SplitFields(def.DescFields);
    const std::vector<std::string> noCase = SplitFields(def.CaseInsFields);
    // A column counts as NOCASE or DESC if the option is set for the whole index or if its name is
    // in the matching list. With Fields "a;b" and CaseInsFields "b", only b is marked NOCASE.
    for (const std::string& name : SplitFields(def.Fields))
      index.columns.push_back({name, (def.Options & ixCaseInsensitive) != 0 || ListHas(noCase, name),
                               (def.Options & ixDescending) != 0 || ListHas(descending, name)});
    indexes.push_back(std::move(index));
  }
  // Sorting by name makes the text independent of the order in which the engine lists the indexes.
  // The comparison is by bytes, so "@id" comes before "PrimaryKey".
  std::sort(indexes.begin(), indexes.end(), [](const FinalIndex& a, const FinalIndex& b) { return a.name < b.name; });
  for (const FinalIndex& index : indexes) text += DescribeLine(tableName, index) + "\n";
  return text;
}

// Writes one DBVALUE line per row, in the order the table delivers them.
std::string DescribeValues(const std::string& databaseName, const std::string& tableName) {
  ruv::TRUVTable table;
  table.SetDatabaseName(databaseName);
  table.SetTableName(tableName);
  table.SetReadOnly(true);
  table.Open();
  std::string text;
  for (table.First(); !table.Eof(); table.Next())
    text += "DBVALUE " + table.FieldByName("MsgId")->AsString() + " " +
            table.FieldByName("WStringValue01")->AsString() + "\n";
  table.Close();
  return text;
}

}  // namespace

// Fills only the definitions; the caller sets the database and table names and calls CreateTable.
// The lists are cleared first so that nothing from an earlier use of the component gets into the
// new table.
void SetFinalDefinitions(const TableDesc& table, ruv::TRUVTable& component) {
  component.FieldDefs().Clear();
  component.AdvFieldDefs().Clear();
  component.IndexDefs().Clear();
  for (const FinalColumn& column : FinalColumns(table)) SetColumn(*component.AdvFieldDefs().Add(), column);
  for (const FinalIndex& index : FinalIndexes(table)) {
    std::string fields, caseInsensitive;
    for (const IndexColumn& column : index.columns) {
      // Names are joined by semicolons: columns a and b, with b ignoring case, give fields "a;b"
      // and caseInsensitive "b".
      fields += (fields.empty() ? "" : ";") + column.name;
      if (column.noCase) caseInsensitive += (caseInsensitive.empty() ? "" : ";") + column.name;
    }
    TIndexOptions options = 0;
    if (index.primary) options |= ixPrimary;
    if (index.unique) options |= ixUnique;
    TIndexDef& def = component.IndexDefs().Add(index.name, fields, options);
    def.CaseInsFields = caseInsensitive;
  }
}

void WriteTemplate(const std::string& file) {
  static const char* const kName = "ZTTEMPLATE";
  ruv::TRUVDatabase database;
  database.SetDatabaseName(kName);
  database.SetDatabaseFileName(file);
  // The page size must be set before CreateDatabase, which lays out the file with it.
  database.Options.SetPageSize(32768);
  database.CreateDatabase();
  database.Open();
  for (const TableDesc& desc : Tables()) {
    ruv::TRUVTable table;
    // The table components find the open database through this name, so it must match the one
    // given to the database above.
    table.SetDatabaseName(kName);
    table.SetTableName(desc.name);
    SetFinalDefinitions(desc, table);
    table.CreateTable();
  }
  ruv::TRUVTable values;
  values.SetDatabaseName(kName);
  values.SetTableName("dbBoss");
  values.Open();
  values.Append();
  // A database made from the template already has the final structure, and this row records its
  // version.
  values.FieldByName("MsgId")->SetAsString(kStructureVersionKey);
  values.FieldByName("WStringValue01")->SetAsString(kStructureVersion);
  values.Post();
  values.Close();
  // The file is closed before ReleaseZeroBlocks works on it by path.
  database.Close();
  // Most of an empty table's first pages are zeros: as holes they cost
  // every database made from the template, and its copies, nothing.
  ruv::ReleaseZeroBlocks(file);
}

std::string DescribeDatabase(const std::string& file) {
  static const char* const kName = "ZTDESCRIBE";
  ruv::TRUVDatabase database;
  database.SetDatabaseName(kName);
  database.SetDatabaseFileName(file);
  database.ReadOnly = true;
  database.Open();
  std::vector<std::string> names;
  database.GetTableNames(&names);
  // Restructuring a table moves it in the database's list, so the schema's
  // tables come in the schema's order, any others after them as listed.
  const auto rank = [](const std::string& name) {
    const auto tables = Tables();
    for (size_t i = 0; i < tables.size(); ++i)
      if (tables[i].name == name) return i;
    return tables.size();
  };
  // The sort has to be stable: unknown tables all share one rank and would otherwise lose their
  // listed order.
  std::stable_sort(names.begin(), names.end(),
                   [&](const std::string& a, const std::string& b) { return rank(a) < rank(b); });
  std::string text;
  bool hasValues = false;
  for (const std::string& name : names) {
    text += DescribeTable(kName, name);
    hasValues = hasValues || name == "dbBoss";
  }
  // The values follow all the tables, and are read only if dbBoss was listed, so a database
  // without it can still be described.
  if (hasValues) text += DescribeValues(kName, "dbBoss");
  database.Close();
  return text;
}

}  // namespace schema
