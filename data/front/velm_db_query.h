// TVelmDBQuery, how the data front runs SQL and walks its result.
//
// On the local engine it wraps an engine query component bound to the
// database handle's name; the SQL text goes to it as it stands (UTF-8, so no
// character of a literal is lost) and the engine's SQL and data errors reach
// the caller.
//
// On a MySQL server it sends its own SQL text, with ":name" placeholders of
// its parameters (whole names, never inside quoted literals) filled by values
// escaped by the connection, and reads the result rows into memory. Failed
// statements never raise: the query keeps no result (Eof True, count 0) and
// the server's text stays on the database handle (TVelmDB::LastError).
//
// A query made without a database, or on one without back end, does
// nothing: no SQL list, Eof True, every other call 0, False, null or empty.
#pragma once

#include <QString>

#include <memory>
#include <string>

#include "data/front/velm_db.h"
#include "base/dataset/params.h"
#include "base/dataset/streams.h"
#include "base/dataset/string_list.h"

class TField;
class TFields;
namespace ruv {
class TRUVAdvFieldDefs;
class TRUVQuery;
}

// Called on every row a query moves to with Next, on the thread that reads
// (the program counts a long load's rows with it); none by default. Set it
// once at start-up, before any query runs.
using TRowStepHook = void (*)();
void SetRowStepHook(TRowStepHook hook);

class TVelmDBQuery {
 public:
  explicit TVelmDBQuery(TVelmDB* db);
  ~TVelmDBQuery();
  TVelmDBQuery(const TVelmDBQuery&) = delete;
  TVelmDBQuery& operator=(const TVelmDBQuery&) = delete;

  // The SQL text: the engine query's (local), the object's own (MySQL);
  // null without back end.
  TStringList* GetSQL();
  // The parameter of that name. Local: the engine's error when there is
  // none. MySQL: a missing one is made as an input string parameter.
  TParam& ParamByName(const std::string& name);

  // Local: the engine's Open and ExecSQL. MySQL: Open selects the database
  // first and keeps the rows; ExecSQL keeps none and counts the rows the
  // statement matched.
  void Open();
  void ExecSQL();
  // Local: the engine's Close. MySQL, with a result: empties the SQL text,
  // clears the parameters, drops the result.
  void Close();
  // Local: the rows are read from the table where they are stored instead
  // of from a copy made when the query opens (the engine's RequestLive),
  // for a caller that reads every row once. MySQL: nothing changes.
  void SetReadInPlace(bool InPlace);
  // Local, on an open query: the table read in place stays under one shared
  // lock from BeginReadBatch to EndReadBatch (called before Close), so that
  // a walk over every row takes the lock and the table's page maps once
  // instead of for each row. Writers of other processes wait meanwhile.
  // MySQL: nothing.
  void BeginReadBatch();
  void EndReadBatch();
  void First();
  void Next();
  bool GetEof() const;
  // Local: the engine query is open; MySQL: False.
  bool GetActive() const;
  int64_t GetRecordCount() const;
  // Rows the last ExecSQL changed (local) or matched (MySQL); -1 before any.
  int GetRowsAffected() const;
  int GetFieldCount() const;
  std::string GetFieldName(int index) const;
  // The result has a column of that name (case ignored).
  bool FieldExists(const std::string& name) const;
  // Local: by the column's engine type: the text of 8-bit strings, numbers
  // and Booleans; the wide text of wide strings and memos (empty when it
  // cannot be had); the text of a date-time later than 31 December 1899
  // (empty for earlier ones and for 0); empty for every other type. MySQL:
  // the column's text.
  QString GetFieldText(int index) const;
  // The result column's field type (base/dataset/field_type.h), on both
  // back ends: local, the engine field's type (ftString, ftWideString,
  // ftInteger, ftAutoInc, ftFloat, ftBoolean, ftDate, ftDateTime, ftMemo for
  // memos and wide memos, ftBlob ...); MySQL, the type the server reports
  // for the column (TMySQLResult::ColumnType). ftUnknown outside the result
  // and without back end.
  uint8_t GetFieldType(int index) const;
  // Local: the engine query's fields and its definitions with the engine's
  // types; null on MySQL.
  TFields* GetFields() const;
  ruv::TRUVAdvFieldDefs* GetAdvFieldDefs() const;

  // Values of the current row by column name. Local: the engine field's
  // conversions; a missing field raises the engine's error, except for the
  // wide getters, which answer empty (as for a null value). MySQL: the column
  // is found with case ignored; a missing column or a NULL reads as False, 0
  // or "". Boolean: an empty text and a text whose integer value is 0 read
  // False, any other text True.
  bool GetAsBoolean(const std::string& name) const;
  TDateTime GetAsDateTime(const std::string& name) const;
  double GetAsFloat(const std::string& name) const;
  int32_t GetAsInteger(const std::string& name) const;
  // All 32 bits of an unsigned column.
  uint32_t GetAsLongWord(const std::string& name) const;
  std::string GetAsString(const std::string& name) const;  // Windows-1252
  QString GetAsWideString(const std::string& name) const;
  QString GetWideMemo(const std::string& name) const;
  // A new stream the caller owns: the engine's BLOB stream on the field
  // (local), a memory stream holding the column's bytes (MySQL).
  std::unique_ptr<TStream> CreateBlobStream(const std::string& name, TBlobStreamMode mode) const;

  // A column of the open result found once, for a walk that reads the same
  // columns of every row: the getters below answer as those by name, without
  // looking the name up again. Local: the engine field (null when the result
  // has no such column: the getters then answer as those by name do); MySQL:
  // the name alone. Good while the query stays open on the same text.
  struct TColumn {
    std::string Name;
    TField* Field = nullptr;
  };
  TColumn ColumnByName(const std::string& name) const;
  TDateTime GetAsDateTime(const TColumn& column) const;
  double GetAsFloat(const TColumn& column) const;
  int32_t GetAsInteger(const TColumn& column) const;
  QString GetAsWideString(const TColumn& column) const;
  QString GetWideMemo(const TColumn& column) const;
  std::unique_ptr<TStream> CreateBlobStream(const TColumn& column, TBlobStreamMode mode) const;

 private:
  friend class TQueryColumn;
  // The local field's value through a variant as wide text (a wide memo's
  // variant holds its UTF-16 bytes, so its text is the memo's).
  static QString WideText(ruv::TRUVQuery& query, TField& field);
  // The local wide memo's text (empty for a null field or none).
  static QString LocalWideMemo(ruv::TRUVQuery& query, TField* field);
  // The engine query when the object works locally, else null.
  ruv::TRUVQuery* Local() const { return kind_ == dbkLocal ? query_.get() : nullptr; }
  TField& LocalField(const std::string& name) const;
  TMySQLClient* Client() const;
  // The SQL text with every parameter's placeholder filled.
  std::string Statement(const TMySQLClient& client) const;
  std::optional<std::string> Column(const std::string& name) const;

  TVelmDB* db_;
  TVelmDBKind kind_ = dbkNone;
  std::unique_ptr<ruv::TRUVQuery> query_;
  std::unique_ptr<TMySQLResult> result_;
  std::unique_ptr<TStringList> sql_;
  TParams params_;
  int rowsAffected_ = -1;
};

// A read batch (BeginReadBatch) for the life of the object: ended when it
// goes, its failure raised unless the walk is failing already.
class TVelmDBReadBatch {
 public:
  explicit TVelmDBReadBatch(TVelmDBQuery& query);
  ~TVelmDBReadBatch() noexcept(false);
  TVelmDBReadBatch(const TVelmDBReadBatch&) = delete;
  TVelmDBReadBatch& operator=(const TVelmDBReadBatch&) = delete;

 private:
  TVelmDBQuery& query_;
  const int exceptions_;
};
