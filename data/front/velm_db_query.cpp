// The query object's MySQL side; see velm_db_query.h.
#include "data/front/velm_db_query.h"

#include "data/front/mysql_text.h"
#include "data/front/velm_db_field.h"
#include "foundation/codepage/codepage.h"
#include "platform/dataset/number_text.h"

TVelmDBQuery::TVelmDBQuery(TVelmDB* db) : db_(db) {
  if (db_) kind_ = db_->Kind();
}

TVelmDBQuery::~TVelmDBQuery() = default;

TMySQLClient* TVelmDBQuery::Client() const {
  return kind_ == dbkMySQL && db_ && db_->MySQLClient() && db_->MySQLClient()->Connected() ? db_->MySQLClient()
                                                                                            : nullptr;
}

TStringList* TVelmDBQuery::GetSQL() {
  if (kind_ != dbkMySQL) return nullptr;
  if (!sql_) sql_ = std::make_unique<TStringList>();
  return sql_.get();
}

TParam& TVelmDBQuery::ParamByName(const std::string& name) {
  if (TParam* param = params_.FindParam(name)) return *param;
  return params_.CreateParam(ftString, name, TParamType::ptInput);
}

std::string TVelmDBQuery::Statement(const TMySQLClient& client) const {
  std::string text;
  if (sql_) {
    for (int i = 0; i < sql_->Count(); ++i) text += (i ? "\n" : "") + (*sql_)[i];
  }
  return ReplaceSQLMarkers(text, [&](const std::string& name) -> std::optional<std::string> {
    const TParam* param = params_.FindParam(name);
    if (!param) return std::nullopt;
    const TVariant& value = param->Value();
    if (value.IsClear()) return client.Quote("");
    if (value.VarType() == varDate) return client.Quote(FormatMySQLDateTime(value.AsDateTime()));
    if (value.VarType() == varDouble || value.VarType() == varSingle || value.VarType() == varCurrency)
      return client.Quote(FloatToText(value.AsDouble(), '.'));
    return client.Quote(value.AsUtf8());
  });
}

void TVelmDBQuery::Open() {
  TMySQLClient* client = Client();
  result_.reset();
  if (!client) return;
  if (!client->SelectDatabase(db_->DatabaseName())) {
    db_->LastError = client->ErrorText();
    return;
  }
  result_ = client->Query(Statement(*client));
  db_->LastError = result_ ? std::string() : client->ErrorText();
  if (result_) result_->First();
}

void TVelmDBQuery::ExecSQL() {
  TMySQLClient* client = Client();
  result_.reset();
  if (!client) return;
  const bool ok = client->Execute(Statement(*client));
  db_->LastError = ok ? std::string() : client->ErrorText();
  rowsAffected_ = ok ? int(client->AffectedRows()) : 0;
}

void TVelmDBQuery::Close() {
  if (!result_) return;
  if (sql_) sql_->Clear();
  params_.Clear();
  result_.reset();
}

void TVelmDBQuery::First() {
  if (result_) result_->First();
}

void TVelmDBQuery::Next() {
  if (result_) result_->Next();
}

bool TVelmDBQuery::GetEof() const { return !result_ || result_->Eof(); }

int64_t TVelmDBQuery::GetRecordCount() const { return result_ ? result_->RowCount() : 0; }

int TVelmDBQuery::GetFieldCount() const { return result_ ? result_->ColumnCount() : 0; }

std::string TVelmDBQuery::GetFieldName(int index) const {
  return result_ && index >= 0 && index < result_->ColumnCount() ? result_->ColumnName(index) : std::string();
}

QString TVelmDBQuery::GetFieldText(int index) const {
  if (!result_) return {};
  const std::optional<std::string> text = result_->Value(index);
  return text ? QString::fromStdString(*text) : QString();
}

std::optional<std::string> TVelmDBQuery::Column(const std::string& name) const {
  return result_ ? result_->Value(name) : std::nullopt;
}

namespace {

// A column's text read as a data front column value.
TvelmDBField AsField(const std::optional<std::string>& text) {
  TvelmDBField field;
  if (text) field.SetValue(text->data(), int32_t(text->size()));
  return field;
}

}  // namespace

bool TVelmDBQuery::GetAsBoolean(const std::string& name) const { return AsField(Column(name)).GetAsBoolean(); }
TDateTime TVelmDBQuery::GetAsDateTime(const std::string& name) const { return AsField(Column(name)).GetAsDateTime(); }
double TVelmDBQuery::GetAsFloat(const std::string& name) const { return AsField(Column(name)).GetAsFloat(); }
int32_t TVelmDBQuery::GetAsInteger(const std::string& name) const { return AsField(Column(name)).GetAsInteger(); }
std::string TVelmDBQuery::GetAsString(const std::string& name) const { return AsField(Column(name)).GetAsString(); }
QString TVelmDBQuery::GetAsWideString(const std::string& name) const {
  return AsField(Column(name)).GetAsWideString();
}

std::unique_ptr<TStream> TVelmDBQuery::CreateBlobStream(const std::string& name, TBlobStreamMode) const {
  const std::optional<std::string> bytes = Column(name);
  if (!bytes || bytes->empty()) return std::make_unique<TMemoryStream>();
  return std::make_unique<TMemoryStream>(std::vector<uint8_t>(bytes->begin(), bytes->end()));
}
