// The table object on both back ends; see velm_db_table.h.
#include "data/front/velm_db_table.h"

#include <chrono>

#include "data/front/mysql_text.h"
#include "data/front/mysql_types.h"
#include "engine/base/data_types.h"
#include "engine/components/database.h"
#include "engine/components/table.h"
#include "engine/core/cursor.h"
#include "engine/core/disk_table.h"
#include "engine/core/index_manager.h"
#include "engine/core/local_cursor.h"
#include "engine/core/table_data.h"
#include "base/dataset/field_type.h"
#include "base/dataset/fields.h"
#include "base/dataset/name_compare.h"

namespace {

// The age test in GetRecordCount is strict, so a count exactly 30000 ms old is still served and
// one of 30001 ms is asked for again.
constexpr uint64_t kCountLifetimeMs = 30000;

// The steady clock does not follow changes of the system time, so the unsigned subtraction of an
// earlier reading in GetRecordCount cannot wrap round.
uint64_t SteadyMilliseconds() {
  return uint64_t(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// A search value as the server's text.
std::string ValueText(const TVariant& value) {
  // Dates take the server's own notation instead of the variant's text form. A cleared variant
  // gives an empty text, so WhereEquals then compares with '' and does not match NULL columns.
  if (value.VarType() == varDate) return FormatMySQLDateTime(value.AsDateTime());
  return value.IsClear() ? std::string() : value.AsUtf8();
}

// The index manager of an open local table's engine cursor, or null.
ruv::TRUVBaseIndexManager* IndexManagerOf(ruv::TRUVTable* table, ruv::TRUVLocalCursor*& cursor) {
  // The cursor is handed back even when the result is null, so callers test the returned manager
  // before they use the cursor. A closed table, or a handle that is no local cursor, gives null
  // for both.
  cursor = table && table->Active() ? dynamic_cast<ruv::TRUVLocalCursor*>(table->Handle()) : nullptr;
  return cursor && cursor->TableData ? cursor->TableData->IndexManager.get() : nullptr;
}

}  // namespace

// A database takes precedence over inMemory. With one, just the kind and the names are noted and
// no engine table exists until CreateLocalTable; without one, an in-memory table is made at once
// and works locally with no database behind it.
TVelmDBTable::TVelmDBTable(TVelmDB* db, bool inMemory, const std::string& tableName)
    : db_(db), clock_(SteadyMilliseconds) {
  if (db_) {
    kind_ = db_->Kind();
    databaseName_ = db_->DatabaseName();
    tableName_ = tableName;
  } else if (inMemory) {
    kind_ = dbkLocal;
    tableName_ = tableName;
    table_ = std::make_unique<ruv::TRUVTable>();
    table_->SetInMemory(true);
    table_->SetTableName(tableName);
  }
}

TVelmDBTable::~TVelmDBTable() = default;

// The dereference relies on FieldByName raising for a missing name. Code that must tolerate a
// missing field uses FindField and tests for null instead.
TField& TVelmDBTable::LocalField(const std::string& name) const { return *table_->FieldByName(name); }

// Finds the column's field once and keeps the pointer in the column, together with the address and
// stamp of the field list it came from. While both still match, later calls skip the name search;
// a reopened table or a changed list forces a new one.
TField& TVelmDBTable::LocalField(const TVelmDBColumn& column) const {
  const TFields& list = table_->Fields();
  if (column.Field == nullptr || column.List != &list || column.Stamp != list.Stamp()) {
    // Cleared before the search: if FieldByName raises, the column is left without a pointer into
    // an earlier field list, and the next call searches again.
    column.Field = nullptr;
    TField* field = table_->FieldByName(column.Name);
    column.Field = field;
    column.List = &list;
    column.Stamp = list.Stamp();
  }
  return *column.Field;
}

namespace {

// The local setters: the field's own setter when it has the type named,
// else the value as a variant of that type.
void setBoolean(TField& field, bool value) {
  if (field.DataType() == ftBoolean)
    field.SetAsBoolean(value);
  else
    field.SetAsVariant(TVariant::FromBoolean(value));
}

// The direct setter is kept for ftDateTime alone; an ftDate field, for example, receives a date
// variant and leaves the conversion to the engine.
void setDateTime(TField& field, TDateTime value) {
  if (field.DataType() == ftDateTime)
    field.SetAsDateTime(value);
  else
    field.SetAsVariant(TVariant::FromDate(value));
}

void setFloat(TField& field, double value) {
  if (field.DataType() == ftFloat)
    field.SetAsFloat(value);
  else
    field.SetAsVariant(TVariant::FromDouble(value));
}

// Other numeric types, such as ftAutoInc, ftLargeint or ftFloat, take the variant route, so the
// engine converts the value to the field's own type.
void setInteger(TField& field, int32_t value) {
  if (field.DataType() == ftInteger)
    field.SetAsInteger(value);
  else
    field.SetAsVariant(TVariant::FromInteger(value));
}

}  // namespace

// The name is remembered in every case, also before a local table exists. The engine table is told
// only of a real change, which lets SetActive repeat the call before each opening without
// disturbing it.
void TVelmDBTable::SetTableName(const std::string& name) {
  tableName_ = name;
  if (table_ && kind_ == dbkLocal && table_->TableName() != name) table_->SetTableName(name);
}

void TVelmDBTable::SetDatabaseName(const std::string& name) {
  databaseName_ = name;
  if (table_ && kind_ == dbkLocal && table_->DatabaseName() != name) table_->SetDatabaseName(name);
}

// Switches the object to the local engine and gives the new table the names collected so far. It
// is left closed. False means a table already existed, and then nothing changes, not even the
// kind.
bool TVelmDBTable::CreateLocalTable() {
  if (table_) return false;
  kind_ = dbkLocal;
  table_ = std::make_unique<ruv::TRUVTable>();
  table_->SetDatabaseName(databaseName_);
  table_->SetTableName(tableName_);
  return true;
}

// Null for a local object or one without a database, so the server methods use it as their test
// for being on MySQL.
TMySQLClient* TVelmDBTable::Client() const {
  return kind_ == dbkMySQL && db_ ? db_->MySQLClient() : nullptr;
}

void TVelmDBTable::SetActive(bool value) {
  // The database's kind is read again because it may differ from the one noted at construction.
  if (db_) kind_ = db_->Kind();
  ruv::TRUVTable* table = Local();
  if (!table) return;
  // Names set while no engine table existed were just remembered, so they are passed on before
  // opening. An in-memory table has no database name to receive, and closing needs neither.
  if (!table->InMemory() && value) {
    SetDatabaseName(databaseName_);
    SetTableName(tableName_);
  }
  table->SetActive(value);
}

// On MySQL there is no open cursor to ask about: active means that the connection is up, whether
// or not ReadServerStructure has filled the field list.
bool TVelmDBTable::GetActive() const {
  if (const ruv::TRUVTable* table = Local()) return table->Active();
  return kind_ == dbkMySQL && db_ && db_->GetConnected();
}

// Runs a statement on the main connection and leaves its outcome in LastError, where success
// clears the text of an earlier failure. Without a client it returns False and leaves LastError as
// it was.
bool TVelmDBTable::Run(const std::string& sql) {
  TMySQLClient* client = Client();
  if (!client) return false;
  const bool ok = client->Execute(sql);
  db_->LastError = ok ? std::string() : client->ErrorText();
  return ok;
}

// Rebuilds the field list from the server's DESCRIBE. The old fields are freed first, so pointers
// got from FieldByName do not outlive this call, and after a failure the list is empty: getters
// then answer 0 or empty and setters do nothing.
bool TVelmDBTable::ReadServerStructure() {
  // Must come before Client(), which answers null for any other kind.
  kind_ = dbkMySQL;
  fields_.clear();
  TMySQLClient* client = Client();
  if (!client) return false;
  std::unique_ptr<TMySQLResult> result = client->Query("DESCRIBE " + QuoteMySQLIdentifier(tableName_));
  if (!result) {
    db_->LastError = client->ErrorText();
    return false;
  }
  db_->LastError.clear();
  for (result->First(); !result->Eof(); result->Next()) {
    auto field = std::make_unique<TvelmDBField>();
    field->SetFieldName(result->Value("Field").value_or(""));
    field->SetFieldType(MySQLTypeToFieldType(result->Value("Type").value_or("")));
    fields_.push_back(std::move(field));
  }
  return true;
}

// A plain walk through the list, where the first match wins. The field still belongs to fields_,
// and null means no such column.
TvelmDBField* TVelmDBTable::FieldByName(const std::string& name) const {
  for (const auto& field : fields_)
    if (SameName(field->FieldName(), name)) return field.get();
  return nullptr;
}

bool TVelmDBTable::FieldExists(const std::string& name) const {
  if (const ruv::TRUVTable* table = Local()) return table->FindField(name) != nullptr;
  return FieldByName(name) != nullptr;
}

uint8_t TVelmDBTable::GetFieldType(const std::string& name) const {
  if (const ruv::TRUVTable* table = Local()) {
    const TField* field = table->FindField(name);
    return field ? uint8_t(field->DataType()) : uint8_t(ftUnknown);
  }
  const TvelmDBField* field = FieldByName(name);
  return field ? field->FieldType() : uint8_t(ftUnknown);
}

// On MySQL nothing is sent yet: the values are gathered in fields_ and Post builds the INSERT.
// Starting from emptied, unchanged fields means that columns nobody sets are left out of it and
// get the server's defaults.
void TVelmDBTable::Append() {
  if (ruv::TRUVTable* table = Local()) {
    table->Append();
    return;
  }
  if (kind_ != dbkMySQL) return;
  state_ = rsInsert;
  countValid_ = false;
  DropBufferedValues();
}

void TVelmDBTable::DropBufferedValues() {
  for (const auto& field : fields_) {
    field->SetValue(nullptr, 0);
    field->SetChanged(false);
  }
}

// The buffered values stay, above all the id that Locate loaded, because Post needs it for the
// WHERE clause. Clearing the flags limits the UPDATE to columns set from here on.
void TVelmDBTable::Edit() {
  if (ruv::TRUVTable* table = Local()) {
    table->Edit();
    return;
  }
  if (kind_ != dbkMySQL) return;
  state_ = rsEdit;
  for (const auto& field : fields_) field->SetChanged(false);
}

// Gives the value as it stands in an SQL assignment. BLOB bytes have their own literal form; the
// rest is quoted by the connection, numbers included, which MySQL converts to the column's type.
// Client() is not tested here, so the caller must have checked it, as Post does.
std::string TVelmDBTable::ValueLiteral(const TvelmDBField& field) const {
  if (field.FieldType() == ftBlob) return FormatMySQLBlobLiteral(field);
  if (field.FieldType() == ftDateTime) return Client()->Quote(FormatMySQLDateTime(field.GetAsDateTime()));
  return Client()->Quote(field.Text());
}

// On MySQL the loaded id goes too, so a new Locate is needed before an Edit can be posted.
void TVelmDBTable::Cancel() {
  if (ruv::TRUVTable* table = Local()) {
    table->Cancel();
    return;
  }
  if (kind_ != dbkMySQL) return;
  state_ = rsBrowse;
  DropBufferedValues();
}

bool TVelmDBTable::Post() {
  if (ruv::TRUVTable* table = Local()) {
    try {
      // Inside the try block, so that a refusal raised here drops the pending record just as a
      // failing Post does.
      if (db_) db_->AllowWrite("Post " + tableName_);
      table->Post();
    } catch (...) {
      // A refused record is dropped: left pending, the next Append or Edit
      // would post it again, after the caller's rollback.
      if (table->State() == TDataSetState::dsInsert || table->State() == TDataSetState::dsEdit) table->Cancel();
      throw;
    }
    return true;
  }
  TMySQLClient* client = Client();
  // The connection is tested first, so AllowWrite is not asked about a write that could not be
  // sent. A refusal ends the insert or edit state but keeps the buffered values.
  if (!client || !client->Connected() || !db_->AllowWrite("Post " + tableName_)) {
    state_ = rsBrowse;
    return false;
  }
  bool idKnown = false;
  int64_t id = -1;
  std::string assignments;
  for (const auto& field : fields_) {
    // Noted before the Changed test, since the id read by Locate is normally unchanged and still
    // has to reach the WHERE clause.
    if (SameName(field->FieldName(), "id") && field->HasValue()) {
      idKnown = true;
      id = field->GetAsInteger();
    }
    if (!field->Changed()) continue;
    if (!assignments.empty()) assignments += ", ";
    // MySQL accepts the SET form for INSERT as well as UPDATE, so one list serves both: changed
    // fields A and B give A = '5', B = 'x', with the names quoted.
    assignments += QuoteMySQLIdentifier(field->FieldName()) + " = " + ValueLiteral(*field);
  }
  // Copied before the reset: the object is back in browse state on all the paths below, while the
  // choice of statement still knows what was pending.
  const TVelmRecordState state = state_;
  state_ = rsBrowse;
  // Without a changed field no statement is sent, so an Append followed directly by Post inserts
  // no row and returns False.
  if (assignments.empty()) return false;
  std::string sql;
  // An edit needs a known id of 0 or more, for example WHERE id = 12. Without one the method
  // returns False, so no UPDATE goes out that lacks its row condition.
  if (state == rsInsert)
    sql = "INSERT INTO " + QuoteMySQLIdentifier(tableName_) + " SET " + assignments;
  else if (state == rsEdit && idKnown && id >= 0)
    sql = "UPDATE " + QuoteMySQLIdentifier(tableName_) + " SET " + assignments + " WHERE " +
          QuoteMySQLIdentifier("id") + " = " + std::to_string(id);
  else
    return false;
  if (!Run(sql)) return false;
  countValid_ = false;
  if (state == rsInsert) {
    // Read straight after the INSERT on the same connection. Written into the id field, it lets a
    // following Edit and Post reach the new row; GetLastAutoIncValue answers from the 64-bit copy.
    lastInsertId_ = client->LastInsertId();
    if (TvelmDBField* idField = FieldByName("id")) idField->SetAsInteger(int32_t(lastInsertId_));
  }
  return true;
}

// Returns a borrowed pointer, either to the main connection or to the new one placed in second, so
// the caller must keep second alive while using it. Null means no connection could be had.
TMySQLClient* TVelmDBTable::ReadingConnection(std::unique_ptr<TMySQLClient>& second) const {
  TMySQLClient* client = Client();
  if (!client || !client->Connected()) return nullptr;
  // A second connection would not see the open transaction's own changes,
  // and its writes would wait for the transaction's row locks and escape
  // its rollback; inside a transaction the main connection serves (its
  // results are read whole, so nothing being read is disturbed).
  if (db_->InTransaction()) return client;
  second = SecondConnection();
  return second.get();
}

// Opens a further connection with the main one's settings and database. The error text is copied
// to the handle before the failed client is destroyed.
std::unique_ptr<TMySQLClient> TVelmDBTable::SecondConnection() const {
  TMySQLClient* client = Client();
  if (!client || !client->Connected()) return nullptr;
  std::unique_ptr<TMySQLClient> second = client->CloneSettings();
  if (!second->Connect(db_->DatabaseName())) {
    db_->LastError = second->ErrorText();
    return nullptr;
  }
  return second;
}

// The value is quoted by the connection that will run the statement, because escaping can depend
// on a connection's character set.
std::string TVelmDBTable::WhereEquals(const TMySQLClient& connection, const std::string& fieldName,
                                      const TVariant& value) const {
  return " WHERE " + QuoteMySQLIdentifier(fieldName) + " = " + connection.Quote(ValueText(value));
}

// The options reach just the local engine. On the server the test is a plain equality, so the
// column's collation decides whether case matters. The first row found is copied into fields_,
// where the getters and Edit work on it.
bool TVelmDBTable::Locate(const std::string& fieldName, const TVariant& value, TLocateOptions options) {
  if (ruv::TRUVTable* table = Local()) return table->Locate(fieldName, value, options);
  std::unique_ptr<TMySQLClient> secondConnection;
  TMySQLClient* second = ReadingConnection(secondConnection);
  if (!second) return false;
  std::unique_ptr<TMySQLResult> result =
      second->Query("SELECT * FROM " + QuoteMySQLIdentifier(tableName_) + WhereEquals(*second, fieldName, value));
  if (!result) {
    db_->LastError = second->ErrorText();
    return false;
  }
  db_->LastError.clear();
  // Done before the test for a row: a search that finds nothing leaves no earlier id behind, so a
  // later Edit and Post cannot update the previous row. A query that fails returns above and keeps
  // the old values.
  for (const auto& field : fields_) {
    field->SetValue(nullptr, 0);
    field->SetChanged(false);
  }
  result->First();
  if (result->Eof()) return false;
  for (int column = 0; column < result->ColumnCount(); ++column) {
    const std::optional<std::string> bytes = result->Value(column);
    TvelmDBField* field = FieldByName(result->ColumnName(column));
    // Skipped columns keep the empty value given above, so NULL and an empty text look alike to
    // the getters. Result columns missing from fields_ are ignored.
    if (!field || result->ColumnName(column).empty() || !bytes || bytes->empty()) continue;
    field->SetValue(bytes->data(), int32_t(bytes->size()));
  }
  return true;
}

// Locally the one record found is deleted. On the server the statement covers all rows with that
// value: with three matches the engine removes one and MySQL three.
bool TVelmDBTable::LocateAndDelete(const std::string& fieldName, const TVariant& value, TLocateOptions options) {
  if (ruv::TRUVTable* table = Local()) {
    if (!table->Locate(fieldName, value, options)) return false;
    if (db_) db_->AllowWrite("Delete " + tableName_);
    table->Delete();
    return true;
  }
  std::unique_ptr<TMySQLClient> secondConnection;
  TMySQLClient* second = ReadingConnection(secondConnection);
  // ReadingConnection gives the main connection inside a transaction, so the deletion falls under
  // its rollback.
  if (!second || !db_->AllowWrite("Delete " + tableName_)) return false;
  const bool ok =
      second->Execute("DELETE FROM " + QuoteMySQLIdentifier(tableName_) + WhereEquals(*second, fieldName, value));
  db_->LastError = ok ? std::string() : second->ErrorText();
  if (!ok) return false;
  countValid_ = false;
  // False with an empty LastError means that no row matched; a failed statement returns above with
  // the server's text.
  return second->AffectedRows() > 0;
}

// The server's count is cached, since this may be called often. Append, Post and LocateAndDelete
// drop it for this object's own changes; rows added by others show up once its lifetime has
// passed.
int64_t TVelmDBTable::GetRecordCount() {
  if (ruv::TRUVTable* table = Local()) {
    cachedCount_ = table->RecordCount();
    return cachedCount_;
  }
  TMySQLClient* client = Client();
  if (!client) return 0;
  const uint64_t now = clock_();
  if (!countValid_ || now - countTime_ > kCountLifetimeMs) {
    // Set before the query: if an expired count cannot be read again, the old one serves for
    // another lifetime. If no valid count was held, the next call asks again.
    countTime_ = now;
    std::unique_ptr<TMySQLResult> result =
        client->Query("SELECT count(*) as tc FROM " + QuoteMySQLIdentifier(tableName_));
    db_->LastError = result ? std::string() : client->ErrorText();
    if (result) {
      for (result->First(); !result->Eof(); result->Next())
        cachedCount_ = ReadMySQLInteger(result->Value("tc").value_or("0")).value_or(0);
      countValid_ = true;
    }
  }
  return cachedCount_;
}

// The field name matters to the engine alone. On the server the answer is the id from this
// object's last successful INSERT through Post.
int64_t TVelmDBTable::GetLastAutoIncValue(const std::string& fieldName) const {
  if (ruv::TRUVTable* table = Local()) return table->GetLastAutoincValue(fieldName);
  return Client() ? lastInsertId_ : 0;
}

// This getter and those by name below share one rule for a missing column: the local engine raises
// its error, the server side answers False, 0 or empty. The wide getters answer empty on both.
bool TVelmDBTable::GetAsBoolean(const std::string& name) const {
  if (Local()) return LocalField(name).AsBoolean();
  const TvelmDBField* field = FieldByName(name);
  return field && field->GetAsBoolean();
}

TDateTime TVelmDBTable::GetAsDateTime(const std::string& name) const {
  if (Local()) return LocalField(name).AsDateTime();
  const TvelmDBField* field = FieldByName(name);
  return field ? field->GetAsDateTime() : 0;
}

double TVelmDBTable::GetAsFloat(const std::string& name) const {
  if (Local()) return LocalField(name).AsFloat();
  const TvelmDBField* field = FieldByName(name);
  return field ? field->GetAsFloat() : 0;
}

int32_t TVelmDBTable::GetAsInteger(const std::string& name) const {
  if (Local()) return LocalField(name).AsInteger();
  const TvelmDBField* field = FieldByName(name);
  return field ? field->GetAsInteger() : 0;
}

std::string TVelmDBTable::GetAsString(const std::string& name) const {
  if (Local()) return LocalField(name).AsString();
  const TvelmDBField* field = FieldByName(name);
  return field ? field->GetAsString() : std::string();
}

uint32_t TVelmDBTable::GetAsLongWord(const std::string& name) const {
  // Read through 64 bits so that the upper half of the range survives: a signed 32-bit field
  // holding -1294967296 is returned as 3000000000.
  if (Local()) return uint32_t(LocalField(name).AsLargeInt());
  const TvelmDBField* field = FieldByName(name);
  return field ? field->GetAsLongWord() : 0;
}

QString TVelmDBTable::GetAsWideString(const std::string& name) const {
  if (ruv::TRUVTable* table = Local()) {
    const TField* field = table->FindField(name);
    if (!field || field->IsNull()) return {};
    // A wide memo's variant holds its UTF-16 bytes; its text is the memo's.
    if (table->IsWideMemoField(field)) return QString::fromStdU16String(table->GetWideMemoText(const_cast<TField*>(field)));
    return QString::fromStdU16String(field->AsVariant().AsWideString());
  }
  const TvelmDBField* field = FieldByName(name);
  return field ? field->GetAsWideString() : QString();
}

QString TVelmDBTable::GetWideMemo(const std::string& name) const {
  if (ruv::TRUVTable* table = Local()) {
    TField* field = table->FindField(name);
    return field ? QString::fromStdU16String(table->GetWideMemoText(field)) : QString();
  }
  return GetAsWideString(name);
}

void TVelmDBTable::SetAsBoolean(const std::string& name, bool value) {
  if (Local()) return setBoolean(LocalField(name), value);
  if (TvelmDBField* field = FieldByName(name)) field->SetAsBoolean(value);
}

// The pointer kept in the column serves the local engine; on MySQL the overloads taking a column
// pass its name on and search fields_ in each call.
void TVelmDBTable::SetAsBoolean(const TVelmDBColumn& column, bool value) {
  if (Local()) return setBoolean(LocalField(column), value);
  SetAsBoolean(column.Name, value);
}

void TVelmDBTable::SetAsDateTime(const std::string& name, TDateTime value) {
  if (Local()) return setDateTime(LocalField(name), value);
  if (TvelmDBField* field = FieldByName(name)) field->SetAsDateTime(value);
}

void TVelmDBTable::SetAsDateTime(const TVelmDBColumn& column, TDateTime value) {
  if (Local()) return setDateTime(LocalField(column), value);
  SetAsDateTime(column.Name, value);
}

void TVelmDBTable::SetAsFloat(const std::string& name, double value) {
  if (Local()) return setFloat(LocalField(name), value);
  if (TvelmDBField* field = FieldByName(name)) field->SetAsFloat(value);
}

void TVelmDBTable::SetAsFloat(const TVelmDBColumn& column, double value) {
  if (Local()) return setFloat(LocalField(column), value);
  SetAsFloat(column.Name, value);
}

void TVelmDBTable::SetAsInteger(const std::string& name, int32_t value) {
  if (Local()) return setInteger(LocalField(name), value);
  if (TvelmDBField* field = FieldByName(name)) field->SetAsInteger(value);
}

void TVelmDBTable::SetAsInteger(const TVelmDBColumn& column, int32_t value) {
  if (Local()) return setInteger(LocalField(column), value);
  SetAsInteger(column.Name, value);
}

// An ftInteger field, and any field on the server side, gets the low 32 bits: 4294967295 is stored
// as -1. Other local types receive the full 64-bit value.
void TVelmDBTable::SetAsLargeInt(const std::string& name, int64_t value) {
  if (Local()) {
    TField& field = LocalField(name);
    if (field.DataType() == ftInteger)
      field.SetAsInteger(int32_t(uint32_t(value)));
    else
      field.SetAsVariant(TVariant::FromInt64(value));
    return;
  }
  if (TvelmDBField* field = FieldByName(name)) field->SetAsInteger(int32_t(uint32_t(value)));
}

void TVelmDBTable::SetAsLongWord(const std::string& name, uint32_t value) {
  if (Local()) {
    TField& field = LocalField(name);
    // A signed 32-bit field keeps the bit pattern, so 3000000000 is stored as -1294967296 and
    // GetAsLongWord turns it back. An ftLargeint field has room for the positive number itself.
    if (field.DataType() == ftInteger)
      field.SetAsInteger(int32_t(value));
    else if (field.DataType() == ftLargeint)
      field.SetAsLargeInt(int64_t(value));
    else
      field.SetAsVariant(TVariant::FromLongWord(value));
    return;
  }
  if (TvelmDBField* field = FieldByName(name)) field->SetAsLongWord(value);
}

void TVelmDBTable::SetAsString(const std::string& name, const std::string& value) {
  if (Local()) {
    LocalField(name).SetAsString(value);
    return;
  }
  if (TvelmDBField* field = FieldByName(name)) field->SetAsString(value);
}

void TVelmDBTable::SetAsWideString(const std::string& name, const QString& value) {
  if (Local()) {
    LocalField(name).SetAsWideString(value.toStdU16String());
    return;
  }
  if (TvelmDBField* field = FieldByName(name)) field->SetAsWideString(value);
}

void TVelmDBTable::SetAsWideString(const TVelmDBColumn& column, const QString& value) {
  if (Local()) {
    LocalField(column).SetAsWideString(value.toStdU16String());
    return;
  }
  SetAsWideString(column.Name, value);
}

// Locally the text goes through the table's memo call, and a missing field raises, whereas
// GetWideMemo answers empty for it. The server side treats a memo like any other wide text.
void TVelmDBTable::SetWideMemo(const std::string& name, const QString& value) {
  if (ruv::TRUVTable* table = Local()) {
    table->SetWideMemoText(&LocalField(name), value.toStdU16String());
    return;
  }
  SetAsWideString(name, value);
}

void TVelmDBTable::SetWideMemo(const TVelmDBColumn& column, const QString& value) {
  if (ruv::TRUVTable* table = Local()) {
    table->SetWideMemoText(&LocalField(column), value.toStdU16String());
    return;
  }
  SetAsWideString(column.Name, value);
}

std::unique_ptr<TStream> TVelmDBTable::CreateBlobStream(const TVelmDBColumn& column, TBlobStreamMode mode) const {
  if (ruv::TRUVTable* table = Local()) return table->CreateBlobStream(&LocalField(column), mode);
  return CreateBlobStream(column.Name, mode);
}

std::unique_ptr<TStream> TVelmDBTable::CreateBlobStream(const std::string& name, TBlobStreamMode mode) const {
  if (ruv::TRUVTable* table = Local()) return table->CreateBlobStream(&LocalField(name), mode);
  const TvelmDBField* field = FieldByName(name);
  // A stream for writing starts empty and is not tied to the field: on MySQL the bytes written to
  // it reach the record through StoreBlobStream.
  if (mode == TBlobStreamMode::bmWrite || !field || field->Length() == 0) return std::make_unique<TMemoryStream>();
  return std::make_unique<TMemoryStream>(field->Bytes());
}

// A null or empty stream stores an empty value and still marks the field, so the next Post
// includes the column. Local tables are left alone.
void TVelmDBTable::StoreBlobStream(const std::string& name, TStream* stream) {
  if (kind_ != dbkMySQL) return;
  TvelmDBField* field = FieldByName(name);
  if (!field) return;
  const std::vector<uint8_t> bytes = stream ? stream->ReadAll() : std::vector<uint8_t>();
  field->SetValue(bytes.empty() ? nullptr : bytes.data(), int32_t(bytes.size()));
  // Marked by hand because Post leaves out unchanged fields; Locate uses the same SetValue for
  // loaded values that must not be written back.
  field->SetChanged(true);
}

// Asks for an open local table and a running transaction, so an in-memory table without a database
// gets False. After True, BuildDeferredIndexes or DropIndexDeferral ends the deferral.
bool TVelmDBTable::DeferPlainIndexes() {
  ruv::TRUVLocalCursor* cursor = nullptr;
  ruv::TRUVBaseIndexManager* indexes = IndexManagerOf(Local(), cursor);
  if (!indexes || !db_ || !db_->InTransaction()) return false;
  indexes->DeferPlainIndexes(cursor->CurrentIndexID);
  return true;
}

void TVelmDBTable::BuildDeferredIndexes() {
  ruv::TRUVLocalCursor* cursor = nullptr;
  if (ruv::TRUVBaseIndexManager* indexes = IndexManagerOf(Local(), cursor)) {
    indexes->BuildDeferredIndexes(cursor);
    // Comes after the build, so that the cursor's index definitions are taken from the finished
    // indexes.
    cursor->GetIndexDefs();
  }
}

// Values holds the rows one after another, in the order of Columns. Plain integer columns of a
// disk table are appended in one engine call; any other case goes through Append, the setters and
// Post row by row.
void TVelmDBTable::AppendIntegerRows(const std::vector<std::string>& Columns, const std::vector<int32_t>& Values) {
  const size_t width = Columns.size();
  if (width == 0 || Values.size() < width) return;
  // An incomplete last row is ignored: seven values for two columns make three rows, and the
  // seventh value is not used.
  const size_t rows = Values.size() / width;
  ruv::TRUVTable* table = Local();
  ruv::TRUVLocalCursor* cursor = table && table->Active() ? dynamic_cast<ruv::TRUVLocalCursor*>(table->Handle()) : nullptr;
  auto* disk = cursor ? dynamic_cast<ruv::TRUVDiskTableData*>(cursor->TableData) : nullptr;
  const ruv::TRUVDatabase* events = table ? table->Database() : nullptr;
  // The single call needs a running transaction and no pending record. Handlers for inserted
  // records rule it out, since they expect to be called for single records.
  const bool bulk = disk && db_ && db_->InTransaction() && table->State() == TDataSetState::dsBrowse &&
                    !(events && (events->BeforeInsertRecord || events->AfterInsertRecord));
  std::vector<int32_t> fieldNos;
  if (bulk) {
    const ruv::TRUVFieldDefs& defs = cursor->TableFieldDefs;
    for (const std::string& name : Columns) {
      // An unknown, auto-increment or other than 32-bit column ends the scan early. The list is
      // then shorter than width, which selects the row-by-row way below.
      const int32_t fieldNo = defs.IndexOfName(name);
      if (fieldNo < 0 || defs.GetFieldDef(fieldNo)->BaseType != ruv::BaseType::Int32 ||
          ruv::IsAutoIncAdvancedType(defs.GetFieldDef(fieldNo)->AdvancedType))
        break;
      fieldNos.push_back(fieldNo);
    }
  }
  if (!bulk || fieldNos.size() != width) {
    for (size_t row = 0; row < rows; ++row) {
      Append();
      for (size_t k = 0; k < width; ++k) SetAsInteger(Columns[k], Values[row * width + k]);
      Post();
    }
    return;
  }
  if (db_) {
    const std::string operation = "Post " + tableName_;
    // Asked once per row with the same text as in Post, so AllowWrite sees as many writes as on
    // the slower way. If it raises, no row has been appended yet.
    for (size_t row = 0; row < rows; ++row) db_->AllowWrite(operation);
  }
  const ruv::TRUVFieldDefs& defs = cursor->TableFieldDefs;
  // The callback fills the record buffer of one row, counted from 0: with two columns, row 2 takes
  // Values[4] and Values[5].
  disk->AppendRecords(cursor, int64_t(rows), [&](int64_t row, uint8_t* buffer) {
    for (size_t k = 0; k < width; ++k)
      ruv::SetFieldDataToBuffer(fieldNos[k], defs, &Values[size_t(row) * width + k], buffer);
  });
}

// Ends a deferral without asking for the build. With no open local table it does nothing, so it
// can be called on a clean-up path.
void TVelmDBTable::DropIndexDeferral() {
  ruv::TRUVLocalCursor* cursor = nullptr;
  if (ruv::TRUVBaseIndexManager* indexes = IndexManagerOf(Local(), cursor)) indexes->DropDeferral();
}
