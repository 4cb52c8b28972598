// TVelmDBTable, the table object of the data front: find a record by one
// field, read and write its fields by name, append, edit and post, delete by
// key, count rows and stream BLOB fields.
//
// On the local engine every call passes through to an engine table
// component (made by CreateLocalTable, or at once for an in-memory table)
// and the engine's errors reach the caller: a missing field, a duplicate
// key, a locked record.
//
// On a MySQL server there is no cursor: the object keeps its own field list
// (one TvelmDBField per column) as a one-record buffer, fills it with a
// SELECT on Locate and writes it back with an INSERT or UPDATE on Post. No
// value is pasted into SQL text: values go as literals escaped by the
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
#include "base/dataset/dataset.h"
#include "base/dataset/streams.h"
#include "base/dataset/variant.h"

class TField;
namespace ruv {
class TRUVTable;
}

// A column written row after row (an import writes thirty a row): the
// local engine field its name gave is kept with the field list's stamp and
// looked up again only when the list changed (another table, the table
// reopened). One object per column name; the setters that take it write as
// the ones by name do.
struct TVelmDBColumn {
  explicit TVelmDBColumn(std::string name) : Name(std::move(name)) {}
  std::string Name;
  mutable TField* Field = nullptr;
  mutable const void* List = nullptr;
  mutable uint64_t Stamp = 0;
};

// MySQL record states of a table object.
enum TVelmRecordState : int32_t { rsBrowse = -1, rsInsert = 0, rsEdit = 1 };

class TVelmDBTable {
 public:
  // A steady clock in milliseconds; tests replace it.
  using TClock = std::function<uint64_t()>;

  // With db: its kind, its database name and tableName; no engine table yet.
  // Without db but inMemory: a local object whose engine table is made at
  // once in the engine's shared "MEMORY" database (the engine must be
  // started). Without both: no back end.
  TVelmDBTable(TVelmDB* db, bool inMemory, const std::string& tableName);
  ~TVelmDBTable();
  TVelmDBTable(const TVelmDBTable&) = delete;
  TVelmDBTable& operator=(const TVelmDBTable&) = delete;

  TVelmDBKind Kind() const { return kind_; }
  const std::string& GetTableName() const { return tableName_; }
  // Both store the name; local: on the engine table too (the engine refuses
  // that on an open table).
  void SetTableName(const std::string& name);
  void SetDatabaseName(const std::string& name);
  // Kind := local and makes the engine table bound to the database and
  // table names; False (nothing made) when there is one already.
  bool CreateLocalTable();
  // The engine table (null without one): the caller of an in-memory table
  // gives it its fields and creates it.
  ruv::TRUVTable* EngineTable() const { return table_.get(); }
  // Kind := the owner's kind first. Local: binds the engine table to the
  // database and table names again (not an in-memory one), then opens or
  // closes it. MySQL: nothing more.
  void SetActive(bool value);
  // Local: the engine table is open; MySQL: the owner database is connected.
  bool GetActive() const;
  TVelmRecordState RecordState() const { return state_; }

  // Kind := MySQL; the field list from "DESCRIBE" of the table (names in
  // server order, types by MySQLTypeToFieldType). False without a client or
  // when the statement fails.
  bool ReadServerStructure();
  // MySQL: the number of listed fields (0 elsewhere).
  int FieldCount() const { return int(fields_.size()); }
  // Local: the engine table has the field; MySQL: the list has it.
  bool FieldExists(const std::string& name) const;
  // The field's data type; unknown (0) when it does not exist.
  uint8_t GetFieldType(const std::string& name) const;
  // MySQL: the list entry of that name (case ignored), or null.
  TvelmDBField* FieldByName(const std::string& name) const;

  // Local: the engine's Append and Edit. MySQL: Append: insert state, every
  // field loses its value and changed mark; Edit: edit state, changed marks
  // cleared (values kept from Locate).
  void Append();
  void Edit();
  // Local: the engine's Post (True); when it raises, the record being
  // appended or edited is cancelled before the error leaves. MySQL: writes
  // the changed fields:
  // INSERT … SET in insert state; UPDATE … WHERE id = <id> in edit state
  // when the list has an "id" field holding a value >= 0; nothing otherwise.
  // After an INSERT the new id is written into the field "id". Answers
  // whether a row was written; the state becomes browse.
  bool Post();
  // Drops an Append or Edit. Local: the engine's Cancel (the record's
  // entered values are discarded, the table back in browse state). MySQL:
  // the state becomes browse and the buffered values are dropped (every
  // field loses its value and changed mark), so no later Post writes them.
  void Cancel();
  // Local: the engine's Locate with the options. MySQL: fills the field list
  // with the first row whose field equals value (read on a second
  // connection, so a result being read is never disturbed; inside a
  // transaction of the handle on its own connection, so the transaction's
  // rows are seen); every field loses its value and changed mark first; the
  // options are not used.
  bool Locate(const std::string& fieldName, const TVariant& value, TLocateOptions options = 0);
  // Local: locates and deletes the first match. MySQL: deletes every row
  // whose field equals value (on the connection Locate uses). Both answer
  // whether a row was deleted.
  bool LocateAndDelete(const std::string& fieldName, const TVariant& value, TLocateOptions options = 0);
  // Local: the engine's count. MySQL: the row count, read at most once per
  // 30 seconds of the clock; the object's own Append, Post and
  // LocateAndDelete make the next call count again.
  int64_t GetRecordCount();
  // Local: the last value of the field's auto-increment sequence. MySQL: the
  // id this object's last INSERT generated (the field name is not used).
  int64_t GetLastAutoIncValue(const std::string& fieldName) const;
  void SetClock(TClock clock) { clock_ = std::move(clock); }

  // A bulk load inside one transaction of the database. Local and open:
  // from DeferPlainIndexes on, the records this table takes leave out the
  // keys of its plain indexes (neither primary nor unique); BuildDeferredIndexes
  // then builds each of them once over the stored records, sorted, before
  // the transaction commits, and DropIndexDeferral ends the deferral without
  // building, for a rollback. The deferral holds for every cursor of the
  // table, so call one of the two in every case before the transaction ends.
  // DeferPlainIndexes answers False (nothing deferred) outside a
  // transaction, on a closed table and on MySQL.
  bool DeferPlainIndexes();
  void BuildDeferredIndexes();
  void DropIndexDeferral();
  // Appends rows of integer columns: Values holds Columns.size() values for
  // each row, row after row. Each row is one "Post <table>" write (see
  // TVelmDB::WriteFailureHook), all asked before the first is stored. Local,
  // open, inside a transaction and without record events: the engine stores
  // the rows in one write of the table, each filling the page the row before
  // it went to; otherwise they are appended and posted one by one. The rows
  // stored are those Append, the setters and Post give either way; this
  // object's current record is the one it had before. Engine errors raise.
  void AppendIntegerRows(const std::vector<std::string>& Columns, const std::vector<int32_t>& Values);

  // Field values by name. Local: the engine field's conversions; a missing
  // field raises the engine's error, except for the wide getters, which
  // answer empty (as they do for a null value). MySQL: a missing field reads
  // as 0, False or "" and ignores writes; every setter marks the field
  // changed. The long-word pair keeps all 32 bits of an unsigned column.
  bool GetAsBoolean(const std::string& name) const;
  TDateTime GetAsDateTime(const std::string& name) const;
  double GetAsFloat(const std::string& name) const;
  int32_t GetAsInteger(const std::string& name) const;
  uint32_t GetAsLongWord(const std::string& name) const;
  std::string GetAsString(const std::string& name) const;  // Windows-1252
  QString GetAsWideString(const std::string& name) const;
  // Local: the engine's wide-memo text (its error for a field of another
  // kind). MySQL: the field's text.
  QString GetWideMemo(const std::string& name) const;
  // Local setters use the field's own setter when the field has the type
  // named, else they store the value as a variant of that type.
  void SetAsBoolean(const std::string& name, bool value);
  void SetAsDateTime(const std::string& name, TDateTime value);
  void SetAsFloat(const std::string& name, double value);
  void SetAsInteger(const std::string& name, int32_t value);
  // The low 32 bits on an integer field (local) and on MySQL.
  void SetAsLargeInt(const std::string& name, int64_t value);
  void SetAsLongWord(const std::string& name, uint32_t value);
  void SetAsString(const std::string& name, const std::string& value);
  void SetAsWideString(const std::string& name, const QString& value);
  // Local: the engine's wide-memo write (UTF-16 with its terminator; an
  // empty text clears the field). MySQL: as SetAsWideString.
  void SetWideMemo(const std::string& name, const QString& value);
  // The same setters for a column's kept field.
  void SetAsBoolean(const TVelmDBColumn& column, bool value);
  void SetAsDateTime(const TVelmDBColumn& column, TDateTime value);
  void SetAsFloat(const TVelmDBColumn& column, double value);
  void SetAsInteger(const TVelmDBColumn& column, int32_t value);
  void SetAsWideString(const TVelmDBColumn& column, const QString& value);
  void SetWideMemo(const TVelmDBColumn& column, const QString& value);

  // A new stream the caller owns. Local: the engine's BLOB stream on the
  // field of the current record (writes go straight to the record). MySQL:
  // a memory stream, in read mode a copy of the field's bytes. A writer of a
  // BLOB creates the stream in write mode, writes, calls StoreBlobStream and
  // frees the stream, then posts: the one sequence serves both back ends.
  std::unique_ptr<TStream> CreateBlobStream(const std::string& name, TBlobStreamMode mode) const;
  std::unique_ptr<TStream> CreateBlobStream(const TVelmDBColumn& column, TBlobStreamMode mode) const;
  // Local: nothing. MySQL: the stream's whole content becomes the field's
  // value (an empty stream or none leaves it without value); the field is
  // marked changed.
  void StoreBlobStream(const std::string& name, TStream* stream);

 private:
  // The engine table when the object works locally, else null.
  ruv::TRUVTable* Local() const { return kind_ == dbkLocal ? table_.get() : nullptr; }
  // The engine field (the engine's error when missing).
  TField& LocalField(const std::string& name) const;
  TField& LocalField(const TVelmDBColumn& column) const;
  TMySQLClient* Client() const;
  // MySQL: every field loses its value and changed mark.
  void DropBufferedValues();
  // Runs a statement on the owner's connection; keeps the error on the handle.
  bool Run(const std::string& sql);
  std::unique_ptr<TMySQLClient> SecondConnection() const;
  // The connection Locate and LocateAndDelete use: the main one inside a
  // transaction, else a second one made into second. Null when none is up.
  TMySQLClient* ReadingConnection(std::unique_ptr<TMySQLClient>& second) const;
  std::string WhereEquals(const TMySQLClient& connection, const std::string& fieldName, const TVariant& value) const;
  std::string ValueLiteral(const TvelmDBField& field) const;

  TVelmDB* db_ = nullptr;
  std::string tableName_;
  std::string databaseName_;
  TVelmDBKind kind_ = dbkNone;
  std::unique_ptr<ruv::TRUVTable> table_;
  std::vector<std::unique_ptr<TvelmDBField>> fields_;
  TVelmRecordState state_ = rsInsert;
  int64_t cachedCount_ = 0;
  bool countValid_ = false;
  uint64_t countTime_ = 0;
  int64_t lastInsertId_ = 0;
  TClock clock_;
};
