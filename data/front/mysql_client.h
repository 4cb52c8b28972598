// The one class through which the data front talks to a MySQL server (MariaDB
// Connector/C underneath). It offers what the data front needs and no more:
// settings, connect, select a database, run one statement (keeping its rows
// or not), read a result, the generated id, the rows the last statement
// matched, the server's error text, and escaping.
//
// The connection uses utf8mb4, the compressed protocol when asked, and counts
// matched rather than changed rows for UPDATE (found rows), so an UPDATE that
// writes an equal value counts 1. The password is kept in a wiping buffer and
// never written anywhere but to the client library.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/engine/secure_buffer.h"

struct st_mysql;
struct st_mysql_res;

// The rows of one statement, read whole into memory.
class TMySQLResult {
 public:
  // Types: the data front's field type of each column (see ColumnType); an
  // empty list gives every column unknown (0).
  TMySQLResult(std::vector<std::string> columns, std::vector<std::vector<std::optional<std::string>>> rows,
               std::vector<uint8_t> types = {})
      : columns_(std::move(columns)), rows_(std::move(rows)), types_(std::move(types)) {}

  int ColumnCount() const { return int(columns_.size()); }
  const std::string& ColumnName(int index) const { return columns_.at(size_t(index)); }
  // The column's field type as the server reports it: 3 integer, 5 Boolean
  // (TINYINT(1)), 6 float, 9 date, 11 date-time, 24 wide string, 16 memo
  // (a text BLOB type such as LONGTEXT), 15 BLOB (binary); 0 otherwise or
  // for an index outside the result.
  uint8_t ColumnType(int index) const {
    return index >= 0 && size_t(index) < types_.size() ? types_[size_t(index)] : uint8_t(0);
  }
  // The column of that name (ASCII case ignored), or -1.
  int ColumnIndex(std::string_view name) const;
  int64_t RowCount() const { return int64_t(rows_.size()); }
  void First() { row_ = 0; }
  void Next() {
    if (row_ < rows_.size()) ++row_;
  }
  bool Eof() const { return row_ >= rows_.size(); }
  // The current row's bytes in a column; nothing for NULL, a missing column
  // or past the end.
  std::optional<std::string> Value(int column) const;
  std::optional<std::string> Value(std::string_view name) const { return Value(ColumnIndex(name)); }

 private:
  std::vector<std::string> columns_;
  std::vector<std::vector<std::optional<std::string>>> rows_;
  std::vector<uint8_t> types_;
  size_t row_ = 0;
};

class TMySQLClient {
 public:
  TMySQLClient();
  ~TMySQLClient();
  TMySQLClient(const TMySQLClient&) = delete;
  TMySQLClient& operator=(const TMySQLClient&) = delete;

  std::string Host;
  std::string User;
  uint16_t Port = 3306;
  bool Compression = true;
  // How the connection is protected. Auto: a connection to any host but the
  // loopback addresses ("localhost", 127.x.x.x, "::1") or a local socket
  // uses TLS with the server's certificate and host name verified against
  // the system's trust store (SSL_CERT_FILE when set), and a server without
  // TLS is refused; a loopback connection may stay plain. Required: TLS on
  // every host.
  enum class TTls { Auto, Required };
  TTls Tls = TTls::Auto;
  // True when Auto gives Host TLS.
  static bool HostNeedsTls(const std::string& host);
  // The CA file the server's certificate is checked against.
  static std::string TrustedCertificatesFile();
  void SetPassword(std::string_view password) { password_.Assign(password); }
  // A second client with the same settings (host, user, password, port,
  // compression, TLS), not connected.
  std::unique_ptr<TMySQLClient> CloneSettings() const;

  // Connects with the settings (database may be empty); false when the
  // connection does not come up (ErrorText says why). An open connection is
  // closed first.
  bool Connect(const std::string& database = {});
  bool Connected() const { return connection_ != nullptr; }
  void Close();
  bool SelectDatabase(const std::string& name);

  // Runs one statement; false (Execute) or null (Query) on failure, and
  // ErrorText keeps the server's text until the next statement. Query keeps
  // the statement's rows as a result (an empty one for a statement without
  // rows); Execute drops them.
  bool Execute(const std::string& sql);
  std::unique_ptr<TMySQLResult> Query(const std::string& sql);
  // The id the last INSERT generated, and the rows the last statement matched.
  int64_t LastInsertId() const;
  int64_t AffectedRows() const { return affectedRows_; }
  const std::string& ErrorText() const { return errorText_; }

  // The text as a single-quoted string literal escaped by the connection.
  // Throws std::logic_error without a connection.
  std::string Quote(std::string_view text) const;

 private:
  void TakeError();

  st_mysql* connection_ = nullptr;
  ruv::TSecretText password_;
  std::string errorText_;
  int64_t affectedRows_ = 0;
};

// A name as a backquoted identifier, an inner backquote doubled.
std::string QuoteMySQLIdentifier(std::string_view name);
