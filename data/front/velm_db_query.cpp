// The query object on both back ends; see velm_db_query.h.
#include "data/front/velm_db_query.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <exception>
#include <vector>

#include "data/front/mysql_text.h"
#include "data/front/velm_db_field.h"
#include "engine/base/data_types.h"
#include "engine/components/component_defs.h"
#include "engine/components/query.h"
#include "base/codepage/codepage.h"
#include "base/dataset/fields.h"
#include "base/dataset/number_text.h"

namespace {
// One hook serves all query objects in the process. It is a plain pointer with no lock, and null
// means that no hook is set.
TRowStepHook rowStepHook = nullptr;
}  // namespace

void SetRowStepHook(TRowStepHook hook) { rowStepHook = hook; }

// The back end is fixed here for the life of the object. A local database gets an engine query
// bound to its name; for MySQL no engine query is made, and rows live in result_ once Open has
// run. That is why the methods below ask Local() first and otherwise work on result_. The database
// is used again by later calls, so it must outlive the query.
TVelmDBQuery::TVelmDBQuery(TVelmDB* db) : db_(db) {
  if (db_) kind_ = db_->Kind();
  if (kind_ == dbkLocal) {
    query_ = std::make_unique<ruv::TRUVQuery>();
    query_->SetDatabaseName(db_->DatabaseName());
  }
}

TVelmDBQuery::~TVelmDBQuery() = default;

TField& TVelmDBQuery::LocalField(const std::string& name) const { return *query_->FieldByName(name); }

// The connection is tested at each call and not remembered, so Open and ExecSQL do nothing on the
// server when the client is absent or no longer connected.
TMySQLClient* TVelmDBQuery::Client() const {
  return kind_ == dbkMySQL && db_ && db_->MySQLClient() && db_->MySQLClient()->Connected() ? db_->MySQLClient()
                                                                                            : nullptr;
}

// On MySQL the list is made at the first request and the same one is handed out afterwards, so
// lines added through separate calls build up one statement. The query keeps ownership.
TStringList* TVelmDBQuery::GetSQL() {
  if (ruv::TRUVQuery* query = Local()) return &query->SQL();
  if (kind_ != dbkMySQL) return nullptr;
  if (!sql_) sql_ = std::make_unique<TStringList>();
  return sql_.get();
}

TParam& TVelmDBQuery::ParamByName(const std::string& name) {
  if (ruv::TRUVQuery* query = Local()) return query->ParamByName(name);
  // On MySQL an unknown name creates a string input parameter, so callers may set values before or
  // after the SQL text. Asking for the same name again returns the same parameter.
  if (TParam* param = params_.FindParam(name)) return *param;
  return params_.CreateParam(ftString, name, TParamType::ptInput);
}

// Builds the final text for MySQL: values are written into the statement in place of their
// markers, each quoted by the client that will run it.
std::string TVelmDBQuery::Statement(const TMySQLClient& client) const {
  std::string text;
  if (sql_) {
    // The newline keeps the last word of one line apart from the first of the next: "SELECT a" and
    // "FROM t" must not run together as "SELECT aFROM t".
    for (int i = 0; i < sql_->Count(); ++i) text += (i ? "\n" : "") + (*sql_)[i];
  }
  return ReplaceSQLMarkers(text, [&](const std::string& name) -> std::optional<std::string> {
    const TParam* param = params_.FindParam(name);
    if (!param) return std::nullopt;
    const TVariant& value = param->Value();
    // A cleared value goes out as quoted empty text, not as NULL.
    if (value.IsClear()) return client.Quote("");
    if (value.VarType() == varDate) return client.Quote(FormatMySQLDateTime(value.AsDateTime()));
    // The decimal separator is given explicitly, so 1.5 is sent as 1.5 even where the locale
    // writes a comma.
    if (value.VarType() == varDouble || value.VarType() == varSingle || value.VarType() == varCurrency)
      return client.Quote(FloatToText(value.AsDouble(), '.'));
    return client.Quote(value.AsUtf8());
  });
}

void TVelmDBQuery::Open() {
  if (ruv::TRUVQuery* query = Local()) {
    query->Open();
    return;
  }
  TMySQLClient* client = Client();
  // The old result goes before anything can fail, so after a failed Open the query reads as empty,
  // with GetEof true and a record count of 0, and never shows rows of the previous statement.
  result_.reset();
  if (!client) return;
  // Selected before each query, so the statement does not depend on which database the connection
  // had current.
  if (!client->SelectDatabase(db_->DatabaseName())) {
    db_->LastError = client->ErrorText();
    return;
  }
  result_ = client->Query(Statement(*client));
  // Success clears the text, so an error left by an earlier statement is not taken for one of
  // this.
  db_->LastError = result_ ? std::string() : client->ErrorText();
  if (result_) result_->First();
}

void TVelmDBQuery::ExecSQL() {
  if (ruv::TRUVQuery* query = Local()) {
    db_->AllowWrite("ExecSQL");
    query->ExecSQL();
    return;
  }
  TMySQLClient* client = Client();
  // Rows of an earlier Open are dropped here too, so a loop over them cannot go on after ExecSQL.
  result_.reset();
  if (!client) return;
  // A refused write sends nothing to the server and reports zero affected rows.
  if (!db_->AllowWrite("ExecSQL")) {
    rowsAffected_ = 0;
    return;
  }
  const bool ok = client->Execute(Statement(*client));
  db_->LastError = ok ? std::string() : client->ErrorText();
  rowsAffected_ = ok ? int(client->AffectedRows()) : 0;
}

void TVelmDBQuery::SetReadInPlace(bool InPlace) {
  if (ruv::TRUVQuery* query = Local()) query->RequestLive = InPlace;
}

void TVelmDBQuery::BeginReadBatch() {
  if (ruv::TRUVQuery* query = Local()) query->BeginBatchUpdate();
}

void TVelmDBQuery::EndReadBatch() {
  if (ruv::TRUVQuery* query = Local()) query->EndBatchUpdate();
}

// The number of exceptions in flight is noted before the batch begins, so the destructor can tell
// whether a new one has started since. If BeginReadBatch throws, the destructor does not run and
// no EndReadBatch follows.
TVelmDBReadBatch::TVelmDBReadBatch(TVelmDBQuery& query)
    : query_(query), exceptions_(std::uncaught_exceptions()) {
  query_.BeginReadBatch();
}

// Destructors are noexcept by default; without noexcept(false) an error leaving EndReadBatch would
// end the program.
TVelmDBReadBatch::~TVelmDBReadBatch() noexcept(false) {
  try {
    query_.EndReadBatch();
  } catch (...) {
    // Built with 0 exceptions in flight and left normally, the count is still 0 and the error goes
    // on to the caller. If the guarded code threw, the count is 1 and the error is dropped, since
    // a second exception during unwinding would terminate. Comparing with the stored count, not
    // with 0, also serves a batch created while another exception is unwinding.
    if (std::uncaught_exceptions() == exceptions_) throw;
  }
}

void TVelmDBQuery::Close() {
  if (ruv::TRUVQuery* query = Local()) {
    query->Close();
    return;
  }
  // With a result open, the SQL text and parameters are discarded along with the rows, so both
  // must be filled again before the next Open. With none, they stay as they are.
  if (!result_) return;
  if (sql_) sql_->Clear();
  params_.Clear();
  result_.reset();
}

void TVelmDBQuery::First() {
  if (ruv::TRUVQuery* query = Local()) {
    query->First();
    return;
  }
  if (result_) result_->First();
}

void TVelmDBQuery::Next() {
  // Runs before the step, so the hook still finds the query on the row being left.
  if (rowStepHook) rowStepHook();
  if (ruv::TRUVQuery* query = Local()) {
    query->Next();
    return;
  }
  if (result_) result_->Next();
}

bool TVelmDBQuery::GetEof() const {
  if (const ruv::TRUVQuery* query = Local()) return query->Eof();
  // No result counts as the end, so a loop that runs until GetEof is skipped after a failed Open.
  return !result_ || result_->Eof();
}

bool TVelmDBQuery::GetActive() const {
  const ruv::TRUVQuery* query = Local();
  return query && query->Active();
}

int64_t TVelmDBQuery::GetRecordCount() const {
  if (ruv::TRUVQuery* query = Local()) return query->RecordCount();
  return result_ ? result_->RowCount() : 0;
}

int TVelmDBQuery::GetRowsAffected() const {
  if (const ruv::TRUVQuery* query = Local()) return query->RowsAffected();
  return rowsAffected_;
}

int TVelmDBQuery::GetFieldCount() const {
  if (const ruv::TRUVQuery* query = Local()) return query->FieldCount();
  return result_ ? result_->ColumnCount() : 0;
}

std::string TVelmDBQuery::GetFieldName(int index) const {
  if (ruv::TRUVQuery* query = Local()) return query->Fields()[index]->FieldName();
  return result_ && index >= 0 && index < result_->ColumnCount() ? result_->ColumnName(index) : std::string();
}

bool TVelmDBQuery::FieldExists(const std::string& name) const {
  // The engine's fields compare names by the same rule, without copies.
  if (ruv::TRUVQuery* query = Local()) return query->Fields().FindField(name) != nullptr;
  // Sizes are compared first because std::equal walks name for as long as other lasts and would
  // read past a shorter one. "ID" matches "id".
  const auto same = [&name](const std::string& other) {
    return other.size() == name.size() &&
           std::equal(other.begin(), other.end(), name.begin(), [](char a, char b) {
             // The casts matter: std::tolower is undefined for negative values, which bytes above
             // 127 become where char is signed.
             return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
  };
  for (int i = 0; i < GetFieldCount(); ++i)
    if (same(GetFieldName(i))) return true;
  return false;
}

uint8_t TVelmDBQuery::GetFieldType(int index) const {
  if (ruv::TRUVQuery* query = Local())
    return index >= 0 && index < query->FieldCount() ? uint8_t(query->Fields()[index]->DataType()) : uint8_t(ftUnknown);
  return result_ ? result_->ColumnType(index) : uint8_t(ftUnknown);
}

// Null on MySQL, which has no engine fields; callers must check.
TFields* TVelmDBQuery::GetFields() const {
  ruv::TRUVQuery* query = Local();
  return query ? &query->Fields() : nullptr;
}

ruv::TRUVAdvFieldDefs* TVelmDBQuery::GetAdvFieldDefs() const {
  ruv::TRUVQuery* query = Local();
  return query ? &query->AdvFieldDefs() : nullptr;
}

// A field's value through a variant as wide text; a wide memo's variant
// holds its UTF-16 bytes, so its text is the memo's.
QString TVelmDBQuery::WideText(ruv::TRUVQuery& query, TField& field) {
  if (query.IsWideMemoField(&field)) return QString::fromStdU16String(query.GetWideMemoText(&field));
  // A wide string's variant holds its text as it is: its units are read up
  // to the first zero unit straight into the text (as AsWideString reads
  // them, without its two copies).
  if (field.DataType() == ftWideString) {
    std::array<uint8_t, 512> small;
    std::vector<uint8_t> large;
    // A negative size is taken as 0. Up to 512 bytes are read on the stack, and only longer fields
    // cost a heap allocation.
    const auto size = size_t(std::max(field.DataSize(), 0));
    uint8_t* bytes = small.data();
    if (size > small.size()) {
      large.resize(size);
      bytes = large.data();
    }
    // Zeroed first so that, if GetData fills only part of the buffer, the scan below stops at a
    // zero unit and not in leftover bytes.
    std::fill(bytes, bytes + size, uint8_t(0));
    if (!field.GetData(bytes)) return {};
    // Counts whole two-byte units before the first zero one. With size 6 and bytes 41 00 42 00 00
    // 00 (hex) it stops at 2. The size test also keeps an odd last byte from being read as half a
    // unit.
    qsizetype units = 0;
    while (size_t(units) * 2 + 1 < size && (bytes[2 * units] | bytes[2 * units + 1]) != 0) ++units;
    QString text(units, Qt::Uninitialized);
    char16_t* target = reinterpret_cast<char16_t*>(text.data());
    // Units are put together low byte first, whatever the host's byte order: hex 16 04 gives 0416.
    for (qsizetype i = 0; i < units; ++i) target[i] = char16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    return text;
  }
  return QString::fromStdU16String(field.AsVariant().AsWideString());
}


QString TVelmDBQuery::GetFieldText(int index) const {
  if (ruv::TRUVQuery* query = Local()) {
    TField& field = *query->Fields()[index];
    namespace T = ruv::AdvancedType;
    // FieldNo counts from 1 and the definitions from 0, so field 3 reads item 2. FieldNo is used
    // and not index, as a field's place in the list need not be its column number.
    switch (query->AdvFieldDefs().GetItem(field.FieldNo() - 1)->DataType) {
      case T::Char:
      case T::Varchar:
      case T::Integer:
      case T::AutoInc:
      case T::Single:
      case T::Double:
      case T::Extended:
      case T::Boolean: return QString::fromStdString(ansiToUtf8(field.AsString()));
      case T::WideChar:
      case T::WideVarchar:
      case T::Memo:
      case T::WideMemo:
        // A null value has no text; asked of the value it would throw.
        if (field.IsNull() && !query->IsWideMemoField(&field)) return {};
        try {
          return WideText(*query, field);
        } catch (const std::exception&) {
          return {};  // no wide text to be had
        }
      // Values of 1 or less, such as 0 or a bare time like 0.5, show as empty text.
      case T::DateTime: return field.AsDateTime() > 1 ? QString::fromStdString(ansiToUtf8(field.AsString())) : QString();
      default: return {};
    }
  }
  if (!result_) return {};
  const std::optional<std::string> text = result_->Value(index);
  // A null column and an empty one both read as empty text.
  return text ? QString::fromStdString(*text) : QString();
}

std::optional<std::string> TVelmDBQuery::Column(const std::string& name) const {
  return result_ ? result_->Value(name) : std::nullopt;
}

namespace {

// A column's text read as a data front column value.
TvelmDBField AsField(const std::optional<std::string>& text) {
  TvelmDBField field;
  // Without text the field stays as constructed, and the getters answer from that state.
  if (text) field.SetValue(text->data(), int32_t(text->size()));
  return field;
}

}  // namespace

// This and the getters that follow share one pattern: the engine's typed field on the local side,
// the column's text parsed by a temporary TvelmDBField on MySQL.
bool TVelmDBQuery::GetAsBoolean(const std::string& name) const {
  return Local() ? LocalField(name).AsBoolean() : AsField(Column(name)).GetAsBoolean();
}
TDateTime TVelmDBQuery::GetAsDateTime(const std::string& name) const {
  return Local() ? LocalField(name).AsDateTime() : AsField(Column(name)).GetAsDateTime();
}
double TVelmDBQuery::GetAsFloat(const std::string& name) const {
  return Local() ? LocalField(name).AsFloat() : AsField(Column(name)).GetAsFloat();
}
int32_t TVelmDBQuery::GetAsInteger(const std::string& name) const {
  return Local() ? LocalField(name).AsInteger() : AsField(Column(name)).GetAsInteger();
}
uint32_t TVelmDBQuery::GetAsLongWord(const std::string& name) const {
  // Read through the 64-bit getter because a value such as 4000000000 does not fit a signed 32-bit
  // integer.
  return Local() ? uint32_t(LocalField(name).AsLargeInt()) : AsField(Column(name)).GetAsLongWord();
}
std::string TVelmDBQuery::GetAsString(const std::string& name) const {
  return Local() ? LocalField(name).AsString() : AsField(Column(name)).GetAsString();
}
QString TVelmDBQuery::GetAsWideString(const std::string& name) const {
  if (ruv::TRUVQuery* query = Local()) {
    TField* field = query->FindField(name);
    // An unknown name and a null value both give empty text here, whereas the getters above need
    // the field to exist.
    if (!field || field->IsNull()) return {};
    return WideText(*query, *field);
  }
  return AsField(Column(name)).GetAsWideString();
}
QString TVelmDBQuery::GetWideMemo(const std::string& name) const {
  if (ruv::TRUVQuery* query = Local()) return LocalWideMemo(*query, query->FindField(name));
  return AsField(Column(name)).GetAsWideString();
}

QString TVelmDBQuery::LocalWideMemo(ruv::TRUVQuery& query, TField* field) {
  if (!field) return {};
  // A null wide memo reads empty without a stream opened on it.
  if (field->IsNull() && query.IsWideMemoField(field)) return {};
  return QString::fromStdU16String(query.GetWideMemoText(field));
}

// Looks the field up once so that a loop over many rows can skip the search by name. Field points
// into the query's own fields and is good only while they exist. It is null on MySQL or for an
// unknown name, and the overloads below then go by Name.
TVelmDBQuery::TColumn TVelmDBQuery::ColumnByName(const std::string& name) const {
  TColumn column{name, nullptr};
  if (ruv::TRUVQuery* query = Local()) column.Field = query->FindField(name);
  return column;
}

TDateTime TVelmDBQuery::GetAsDateTime(const TColumn& column) const {
  return Local() && column.Field ? column.Field->AsDateTime() : GetAsDateTime(column.Name);
}

double TVelmDBQuery::GetAsFloat(const TColumn& column) const {
  return Local() && column.Field ? column.Field->AsFloat() : GetAsFloat(column.Name);
}

int32_t TVelmDBQuery::GetAsInteger(const TColumn& column) const {
  return Local() && column.Field ? column.Field->AsInteger() : GetAsInteger(column.Name);
}

QString TVelmDBQuery::GetAsWideString(const TColumn& column) const {
  ruv::TRUVQuery* query = Local();
  if (!query || !column.Field) return GetAsWideString(column.Name);
  return column.Field->IsNull() ? QString() : WideText(*query, *column.Field);
}

QString TVelmDBQuery::GetWideMemo(const TColumn& column) const {
  ruv::TRUVQuery* query = Local();
  return query && column.Field ? LocalWideMemo(*query, column.Field) : GetWideMemo(column.Name);
}

std::unique_ptr<TStream> TVelmDBQuery::CreateBlobStream(const TColumn& column, TBlobStreamMode mode) const {
  ruv::TRUVQuery* query = Local();
  return query && column.Field ? query->CreateBlobStream(column.Field, mode) : CreateBlobStream(column.Name, mode);
}

// On MySQL the stream is a memory copy and mode plays no part, so writing to it changes nothing in
// the database.
std::unique_ptr<TStream> TVelmDBQuery::CreateBlobStream(const std::string& name, TBlobStreamMode mode) const {
  if (ruv::TRUVQuery* query = Local()) return query->CreateBlobStream(&LocalField(name), mode);
  const std::optional<std::string> bytes = Column(name);
  // Null and empty columns give an empty stream, not a null pointer.
  if (!bytes || bytes->empty()) return std::make_unique<TMemoryStream>();
  return std::make_unique<TMemoryStream>(std::vector<uint8_t>(bytes->begin(), bytes->end()));
}
