// TVelmDBTable, the table object of the data front: find a record by one
// field, read and write its fields by name, append, edit and post, delete by
// key, count rows and stream BLOB fields. On a MySQL server there is no
// cursor: the object keeps its own field list (one TvelmDBField per column)
// as a one-record buffer, fills it with a SELECT on Locate and writes it back
// with an INSERT or UPDATE on Post. The local engine's side is declared here
// (kind 0 answers its defaults) and filled when the engine's table component
// joins the data front.
//
// No value is pasted into SQL text: values go as literals escaped by the
// connection (BLOBs as hexadecimal literals), names as backquoted
// identifiers. A failed statement never raises: the call answers False (or
// the old count) and the server's text stays on the database handle
// (TVelmDB::LastError).
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/front/velm_db.h"
#include "data/front/velm_db_field.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/streams.h"
#include "platform/dataset/variant.h"

// MySQL record states of a table object.
enum TVelmRecordState : int32_t { rsBrowse = -1, rsInsert = 0, rsEdit = 1 };

class TVelmDBTable {
 public:
  // A steady clock in milliseconds; tests replace it.
  using TClock = std::function<uint64_t()>;

  // With db: its kind and database name. Without db the object has no back
  // end (the in-memory engine table is the local-engine issue's).
  TVelmDBTable(TVelmDB* db, bool inMemory, const std::string& tableName);
  ~TVelmDBTable();
  TVelmDBTable(const TVelmDBTable&) = delete;
  TVelmDBTable& operator=(const TVelmDBTable&) = delete;

  TVelmDBKind Kind() const { return kind_; }
  const std::string& GetTableName() const { return tableName_; }
  void SetTableName(const std::string& name) { tableName_ = name; }
  void SetDatabaseName(const std::string& name) { databaseName_ = name; }
  void SetActive(bool value);
  // MySQL: the owner database is connected.
  bool GetActive() const;
  TVelmRecordState RecordState() const { return state_; }

  // Kind := MySQL; the field list from "DESCRIBE" of the table (names in
  // server order, types by MySQLTypeToFieldType). False without a client or
  // when the statement fails.
  bool ReadServerStructure();
  int FieldCount() const { return int(fields_.size()); }
  bool FieldExists(const std::string& name) const { return FieldByName(name) != nullptr; }
  uint8_t GetFieldType(const std::string& name) const;
  // The list entry of that name (case ignored), or null.
  TvelmDBField* FieldByName(const std::string& name) const;

  // Append: insert state, every field loses its value and changed mark.
  // Edit: edit state, changed marks cleared (values kept from Locate).
  void Append();
  void Edit();
  // Writes the changed fields: INSERT … SET in insert state; UPDATE … WHERE
  // id = <id> in edit state when the list has an "id" field holding a value
  // >= 0; nothing otherwise. After an INSERT the new id is written into the
  // field "id". Answers whether a row was written; the state becomes browse.
  bool Post();
  // Fills the field list with the first row whose field equals value (read on
  // a second connection, so a result being read is never disturbed); every
  // field loses its value and changed mark first. The options are not used.
  bool Locate(const std::string& fieldName, const TVariant& value, TLocateOptions options = 0);
  // Deletes every row whose field equals value; answers whether a row was
  // deleted.
  bool LocateAndDelete(const std::string& fieldName, const TVariant& value, TLocateOptions options = 0);
  // The row count, read at most once per 30 seconds of the clock; the
  // object's own Append, Post and LocateAndDelete make the next call count
  // again.
  int64_t GetRecordCount();
  // The id this object's last INSERT generated (the field name is not used).
  int64_t GetLastAutoIncValue(const std::string& fieldName) const;
  void SetClock(TClock clock) { clock_ = std::move(clock); }

  // Field values by name; a missing field reads as 0, False or "" and
  // ignores writes. Every setter marks the field changed.
  bool GetAsBoolean(const std::string& name) const;
  TDateTime GetAsDateTime(const std::string& name) const;
  double GetAsFloat(const std::string& name) const;
  int32_t GetAsInteger(const std::string& name) const;
  uint32_t GetAsLongWord(const std::string& name) const { return uint32_t(GetAsInteger(name)); }
  std::string GetAsString(const std::string& name) const;  // Windows-1252
  QString GetAsWideString(const std::string& name) const;
  QString GetWideMemo(const std::string& name) const { return GetAsWideString(name); }
  void SetAsBoolean(const std::string& name, bool value);
  void SetAsDateTime(const std::string& name, TDateTime value);
  void SetAsFloat(const std::string& name, double value);
  void SetAsInteger(const std::string& name, int32_t value);
  void SetAsLargeInt(const std::string& name, int64_t value) { SetAsInteger(name, int32_t(uint32_t(value))); }
  void SetAsLongWord(const std::string& name, uint32_t value) { SetAsInteger(name, int32_t(value)); }
  void SetAsString(const std::string& name, const std::string& value);
  void SetAsWideString(const std::string& name, const QString& value);
  void SetWideMemo(const std::string& name, const QString& value) { SetAsWideString(name, value); }

  // A new memory stream (the caller owns it): in read mode a copy of the
  // field's bytes. A writer of a BLOB creates the stream in write mode,
  // writes, calls StoreBlobStream and frees the stream.
  std::unique_ptr<TStream> CreateBlobStream(const std::string& name, TBlobStreamMode mode) const;
  // The stream's whole content becomes the field's value (an empty stream or
  // none leaves it without value); the field is marked changed.
  void StoreBlobStream(const std::string& name, TStream* stream);

 private:
  TMySQLClient* Client() const;
  // Runs a statement on the owner's connection; keeps the error on the handle.
  bool Run(const std::string& sql);
  std::unique_ptr<TMySQLClient> SecondConnection() const;
  std::string WhereEquals(const TMySQLClient& connection, const std::string& fieldName, const TVariant& value) const;
  std::string ValueLiteral(const TvelmDBField& field) const;

  TVelmDB* db_ = nullptr;
  std::string tableName_;
  std::string databaseName_;
  TVelmDBKind kind_ = dbkNone;
  std::vector<std::unique_ptr<TvelmDBField>> fields_;
  TVelmRecordState state_ = rsInsert;
  int64_t cachedCount_ = 0;
  bool countValid_ = false;
  uint64_t countTime_ = 0;
  int64_t lastInsertId_ = 0;
  TClock clock_;
};
