// TVelmDBQuery, how the data front runs SQL and walks its result. On a MySQL
// server it sends its own SQL text, with ":name" placeholders of its
// parameters (whole names, never inside quoted literals) filled by values
// escaped by the connection, and reads the result rows into memory. The local
// engine's side is declared here (kind 0 answers its defaults) and filled when
// the engine's query component joins the data front.
//
// Failed statements never raise: the query keeps no result (Eof True, count
// 0) and the server's text stays on the database handle (TVelmDB::LastError).
#pragma once

#include <QString>

#include <memory>
#include <string>

#include "data/front/velm_db.h"
#include "platform/dataset/params.h"
#include "platform/dataset/streams.h"
#include "platform/dataset/string_list.h"

class TVelmDBQuery {
 public:
  explicit TVelmDBQuery(TVelmDB* db);
  ~TVelmDBQuery();
  TVelmDBQuery(const TVelmDBQuery&) = delete;
  TVelmDBQuery& operator=(const TVelmDBQuery&) = delete;

  // The SQL text (null on a query without back end).
  TStringList* GetSQL();
  // The parameter of that name; a missing one is made as an input string
  // parameter.
  TParam& ParamByName(const std::string& name);

  // Open selects the database first and keeps the rows; ExecSQL keeps none
  // and counts the rows the statement matched.
  void Open();
  void ExecSQL();
  // With a result: empties the SQL text, clears the parameters, drops the
  // result.
  void Close();
  void First();
  void Next();
  bool GetEof() const;
  bool GetActive() const { return false; }
  int64_t GetRecordCount() const;
  // Rows the last ExecSQL matched (-1 before any).
  int GetRowsAffected() const { return rowsAffected_; }
  int GetFieldCount() const;
  std::string GetFieldName(int index) const;
  QString GetFieldText(int index) const;

  // Values of the current row by column name (case ignored); a missing
  // column or a NULL reads as False, 0 or "". Boolean: an empty text and a
  // text whose integer value is 0 read False, any other text True.
  bool GetAsBoolean(const std::string& name) const;
  TDateTime GetAsDateTime(const std::string& name) const;
  double GetAsFloat(const std::string& name) const;
  int32_t GetAsInteger(const std::string& name) const;
  uint32_t GetAsLongWord(const std::string& name) const { return uint32_t(GetAsInteger(name)); }
  std::string GetAsString(const std::string& name) const;  // Windows-1252
  QString GetAsWideString(const std::string& name) const;
  QString GetWideMemo(const std::string& name) const { return GetAsWideString(name); }
  // A new memory stream holding the column's bytes (the caller owns it).
  std::unique_ptr<TStream> CreateBlobStream(const std::string& name, TBlobStreamMode mode) const;

 private:
  TMySQLClient* Client() const;
  // The SQL text with every parameter's placeholder filled.
  std::string Statement(const TMySQLClient& client) const;
  std::optional<std::string> Column(const std::string& name) const;

  TVelmDB* db_;
  TVelmDBKind kind_ = dbkNone;
  std::unique_ptr<TMySQLResult> result_;
  std::unique_ptr<TStringList> sql_;
  TParams params_;
  int rowsAffected_ = -1;
};
