// The MySQL client; see mysql_client.h.
#include "data/front/mysql_client.h"

#include <mysql.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

#include "base/dataset/field_type.h"
#include "base/dataset/name_compare.h"

// Scans from the left, so of two columns with the same name the first wins. The -1 for an unknown
// name may go straight to Value, which answers it with nothing.
int TMySQLResult::ColumnIndex(std::string_view name) const {
  for (size_t i = 0; i < columns_.size(); ++i)
    if (SameName(columns_[i], name)) return int(i);
  return -1;
}

std::optional<std::string> TMySQLResult::Value(int column) const {
  // The order matters: a negative column is caught before the cast to size_t would make it huge,
  // and Eof before rows_[row_] would be read past the end.
  if (column < 0 || Eof() || size_t(column) >= rows_[row_].size()) return std::nullopt;
  return rows_[row_][size_t(column)];
}

TMySQLClient::TMySQLClient() = default;

TMySQLClient::~TMySQLClient() { Close(); }

// The open connection is not carried over: each client closes its own handle in its destructor, so
// a shared one would be closed twice.
std::unique_ptr<TMySQLClient> TMySQLClient::CloneSettings() const {
  auto copy = std::make_unique<TMySQLClient>();
  copy->Host = Host;
  copy->User = User;
  copy->Port = Port;
  copy->Compression = Compression;
  copy->Tls = Tls;
  copy->password_ = password_.Clone();
  return copy;
}

bool TMySQLClient::HostNeedsTls(const std::string& host) {
  if (host.empty() || host == "localhost" || host.front() == '/') return false;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) != 127;
  std::string bare = host;
  // inet_pton does not read brackets, so "[::1]" is tried as "::1".
  if (bare.size() > 2 && bare.front() == '[' && bare.back() == ']') bare = bare.substr(1, bare.size() - 2);
  in6_addr v6{};
  if (inet_pton(AF_INET6, bare.c_str(), &v6) == 1) return !IN6_IS_ADDR_LOOPBACK(&v6);
  return true;
}

std::string TMySQLClient::TrustedCertificatesFile() {
  // A variable that is set but empty counts as unset.
  if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file) return file;
  return "/etc/ssl/certs/ca-certificates.crt";
}

// The new handle stays local until the server has accepted it; connection_ is set only then, so
// Connected() stays false after a failure on the way.
bool TMySQLClient::Connect(const std::string& database) {
  Close();
  errorText_.clear();
  MYSQL* handle = mysql_init(nullptr);
  if (!handle) {
    errorText_ = "The MySQL client could not be created";
    return false;
  }
  // Options act on the coming connection, so they are all set before mysql_real_connect.
  mysql_options(handle, MYSQL_SET_CHARSET_NAME, "utf8mb4");
  if (Compression) mysql_options(handle, MYSQL_OPT_COMPRESS, nullptr);
  const bool tls = Tls == TTls::Required || HostNeedsTls(Host);
  if (tls) {
    // The name and password, and then every record, cross the network.
    const my_bool on = 1;
    const std::string authorities = TrustedCertificatesFile();
    mysql_options(handle, MYSQL_OPT_SSL_ENFORCE, &on);
    mysql_options(handle, MYSQL_OPT_SSL_VERIFY_SERVER_CERT, &on);
    mysql_options(handle, MYSQL_OPT_SSL_CA, authorities.c_str());
  }
  // The library wants a zero-terminated password; the copy is wiped too.
  const std::string_view secret = password_.view();
  // One byte more than the password, for the terminating zero; the copy below fills only the bytes
  // before it.
  ruv::TSecureBuffer password(secret.size() + 1);
  std::copy(secret.begin(), secret.end(), password.data());
  unsigned long flags = CLIENT_FOUND_ROWS;
  if (Compression) flags |= CLIENT_COMPRESS;
  // An empty database name goes as null, which connects without choosing a default database.
  if (!mysql_real_connect(handle, Host.c_str(), User.c_str(), reinterpret_cast<const char*>(password.data()),
                          database.empty() ? nullptr : database.c_str(), Port, nullptr, flags)) {
    // The text and number live in the handle, so both are taken before mysql_close frees it.
    errorText_ = mysql_error(handle);
    const unsigned code = mysql_errno(handle);
    // The longer explanation is given only when TLS was asked for; a refused password, say, keeps
    // the server's own words.
    if (tls && (code == 2026 || errorText_.find("SSL") != std::string::npos ||
                errorText_.find("TLS") != std::string::npos))
      errorText_ = "No encrypted connection could be made to the server " + Host +
                   " (it must offer TLS with a certificate this computer trusts for that name): " + errorText_;
    mysql_close(handle);
    return false;
  }
  connection_ = handle;
  return true;
}

// May be called repeatedly: the pointer is cleared, so the destructor after an explicit Close does
// nothing.
void TMySQLClient::Close() {
  if (connection_) mysql_close(connection_);
  connection_ = nullptr;
}

// Has to run before the next call on the connection, which would replace the library's error text.
void TMySQLClient::TakeError() { errorText_ = connection_ ? mysql_error(connection_) : "Not connected"; }

bool TMySQLClient::SelectDatabase(const std::string& name) {
  if (!connection_) return TakeError(), false;
  if (mysql_select_db(connection_, name.c_str()) != 0) return TakeError(), false;
  return true;
}

bool TMySQLClient::Execute(const std::string& sql) {
  errorText_.clear();
  affectedRows_ = 0;
  if (!connection_) return TakeError(), false;
  if (mysql_real_query(connection_, sql.data(), sql.size()) != 0) return TakeError(), false;
  // A statement that returns rows anyway has them read and dropped.
  if (MYSQL_RES* rows = mysql_store_result(connection_)) mysql_free_result(rows);
  // The library marks an error with the highest unsigned value, which would turn into -1 as
  // int64_t; it is stored as 0.
  const my_ulonglong affected = mysql_affected_rows(connection_);
  affectedRows_ = affected == my_ulonglong(-1) ? 0 : int64_t(affected);
  return true;
}

namespace {

// The field type of a result column from what the server says of it; the
// binary character set (63) tells bytes from text.
uint8_t ResultColumnType(const MYSQL_FIELD& field) {
  const bool binary = field.charsetnr == 63;
  switch (field.type) {
    // The length is the display width: TINYINT(1) has 1 and becomes Boolean, TINYINT(4) has 4 and
    // stays an integer.
    case MYSQL_TYPE_TINY: return field.length == 1 ? ftBoolean : ftInteger;
    case MYSQL_TYPE_SHORT:
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_YEAR: return ftInteger;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL: return ftFloat;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE: return ftDate;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP: return ftDateTime;
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING: return binary ? ftVarBytes : ftWideString;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB: return binary ? ftBlob : ftMemo;
    default: return ftUnknown;
  }
}

}  // namespace

std::unique_ptr<TMySQLResult> TMySQLClient::Query(const std::string& sql) {
  errorText_.clear();
  affectedRows_ = 0;
  if (!connection_) return TakeError(), nullptr;
  if (mysql_real_query(connection_, sql.data(), sql.size()) != 0) return TakeError(), nullptr;
  MYSQL_RES* rows = mysql_store_result(connection_);
  if (!rows) {
    // A null result has two meanings: a statement without rows has no fields, while a non-zero
    // field count means that reading the rows failed.
    if (mysql_field_count(connection_) != 0) return TakeError(), nullptr;
    affectedRows_ = int64_t(mysql_affected_rows(connection_));
    return std::make_unique<TMySQLResult>(std::vector<std::string>{},
                                          std::vector<std::vector<std::optional<std::string>>>{});
  }
  const unsigned columnCount = mysql_num_fields(rows);
  std::vector<std::string> columns;
  std::vector<uint8_t> types;
  MYSQL_FIELD* fields = mysql_fetch_fields(rows);
  for (unsigned i = 0; i < columnCount; ++i) {
    columns.emplace_back(fields[i].name, fields[i].name_length);
    types.push_back(ResultColumnType(fields[i]));
  }
  std::vector<std::vector<std::optional<std::string>>> values;
  while (MYSQL_ROW row = mysql_fetch_row(rows)) {
    // The lengths belong to the row just fetched, so they are asked for again in each round. They
    // keep values with zero bytes whole.
    const unsigned long* lengths = mysql_fetch_lengths(rows);
    std::vector<std::optional<std::string>> line;
    for (unsigned i = 0; i < columnCount; ++i) {
      // NULL arrives as a null pointer, an empty string as a pointer with length 0, so the two
      // stay distinct.
      if (row[i])
        line.emplace_back(std::string(row[i], lengths[i]));
      else
        line.emplace_back(std::nullopt);
    }
    values.push_back(std::move(line));
  }
  // Names and values have been copied into strings by now; the row pointers are invalid after
  // this.
  mysql_free_result(rows);
  return std::make_unique<TMySQLResult>(std::move(columns), std::move(values), std::move(types));
}

// Belongs to the connection's latest statement, so read it before running another one.
int64_t TMySQLClient::LastInsertId() const { return connection_ ? int64_t(mysql_insert_id(connection_)) : 0; }

std::string TMySQLClient::Quote(std::string_view text) const {
  if (!connection_) throw std::logic_error("A MySQL value was quoted without a connection");
  // Room for the worst case, every byte escaped, plus the terminator: "it's" gets 9 bytes, uses 5
  // as it\'s, and is returned with quotes as 7.
  std::string escaped(text.size() * 2 + 1, '\0');
  const unsigned long length = mysql_real_escape_string(connection_, escaped.data(), text.data(), text.size());
  escaped.resize(length);
  return "'" + escaped + "'";
}

std::string QuoteMySQLIdentifier(std::string_view name) {
  std::string quoted = "`";
  for (char c : name) {
    // The name a`b becomes `a``b`, so a backquote inside cannot end the identifier.
    if (c == '`') quoted += '`';
    quoted += c;
  }
  return quoted + "`";
}
