// TVelmDB, the database handle of the data front: one database on the local
// engine or on a MySQL server, hidden behind one set of calls. Tables and
// queries (velm_db_table.h, velm_db_query.h) take their back end from it.
//
// Kind: -1 no back end yet, 0 the local engine, 1 a MySQL server. Identifier
// quotes are "[" "]" until a back end is chosen, then backquotes. No call
// raises for a missing back end: getters answer False, 0 or "", setters do
// nothing. On the local engine the engine's database component (made by
// UseLocalEngine, kept until the handle goes) does the work, and its errors
// (a missing file, a wrong password) reach the caller.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "data/front/mysql_client.h"

namespace ruv {
class TRUVDatabase;
}

enum TVelmDBKind : int32_t { dbkNone = -1, dbkLocal = 0, dbkMySQL = 1 };

class TVelmDB {
 public:
  explicit TVelmDB(const std::string& databaseName);
  ~TVelmDB();
  TVelmDB(const TVelmDB&) = delete;
  TVelmDB& operator=(const TVelmDB&) = delete;

  const std::string& DatabaseName() const { return databaseName_; }
  TVelmDBKind Kind() const { return kind_; }
  const std::string& OpenQuote() const { return openQuote_; }
  const std::string& CloseQuote() const { return closeQuote_; }

  // Chooses the local engine (kind 0, backquotes); returns 0. The first
  // call makes the engine database component (no owner; it joins the
  // engine's default session, so the engine must be started) named
  // engineDatabaseName; a later call keeps it as it is. The handle's own
  // database name is left alone.
  int UseLocalEngine(const std::string& engineDatabaseName);
  // The engine database component (null before UseLocalEngine). The opener
  // sets its cipher, options and session through it.
  ruv::TRUVDatabase* EngineDatabase() const { return engine_.get(); }
  // Chooses MySQL (kind 1), names the server's database, makes the client
  // when there is none (port 3306, compression on; the opener sets host, user
  // and password) and switches to backquotes; returns 0.
  int UseMySQL(const std::string& databaseName);
  // The MySQL client (null before UseMySQL).
  TMySQLClient* MySQLClient() const { return client_.get(); }

  // MySQL: whether the connection is up; local: the engine database is open.
  bool GetConnected() const;
  // Local: opens or closes the engine database (its errors pass to the
  // caller). MySQL: True connects with the client's settings and selects
  // the database (never raises; GetConnected and the client's ErrorText
  // tell the outcome); False closes the connection.
  void SetConnected(bool value);
  // Stores the name; local: also the engine database's name when it differs
  // (the engine refuses that on an open database).
  void SetDatabaseName(const std::string& name);
  // Local: the engine's answer (it connects for the question when needed;
  // False when that fails). MySQL: True whenever a client exists (the server
  // is not asked).
  bool TableExists(const std::string& tableName) const;

  // The engine database's file name: empty without an engine database (it
  // may outlive a switch to MySQL). Setting it acts only when the name
  // differs, and then closes the engine database.
  std::string GetDatabaseFileName() const;
  void SetDatabaseFileName(const std::string& fileName);
  // Local only (nothing or False elsewhere): Exclusive acts at the next
  // connect (repair, compact, re-encryption); LocalDatabase is the engine's
  // flag for a database in a local file.
  void SetExclusive(bool value);
  bool GetLocalDatabase() const;
  void SetLocalDatabase(bool value);

  // The server's text of the last failed statement of this handle's tables
  // and queries; empty after a statement that worked. Never logged.
  std::string LastError;

  // ---- Transactions. One transaction of the database at a time: local, the
  // engine database's own; MySQL, START TRANSACTION, COMMIT and ROLLBACK on
  // the connection. Starts nest: each is counted, and only the outermost
  // commit or rollback reaches the back end; a commit or rollback without a
  // start does nothing. A rollback inside a nest marks the whole transaction
  // as failed, so the outermost commit rolls back and answers False (the
  // inner caller's undo is never lost by an outer commit). Closing the
  // connection forgets the count. Local: the engine's errors reach the
  // caller (StartTransaction on a closed database raises); a failing commit
  // is rolled back before its error leaves. MySQL: a failing statement sets
  // LastError and never raises; one that works leaves LastError as it was,
  // so the text of the failure that led to a rollback survives it.
  void StartTransaction();
  // True when the outermost commit wrote the transaction (or an inner one
  // was only counted); False when it rolled back instead or failed.
  bool Commit();
  void Rollback();
  int TransactionDepth() const { return transactionDepth_; }
  bool InTransaction() const { return transactionDepth_ > 0; }

  // Tests only: asked before every write of this handle's tables and
  // queries (a post, a delete, an executed statement) with the operation's
  // name ("Post <table>", "Delete <table>", "ExecSQL"). Answering False
  // makes that write fail the way its back end fails: local, an
  // ERUVException (native error 0) before anything is written; MySQL, no
  // statement is sent, the call answers False and LastError says so.
  std::function<bool(const std::string& operation)> WriteFailureHook;
  // Whether a write may go ahead (see WriteFailureHook); raises or answers
  // False as described there. For the table and query objects.
  bool AllowWrite(const std::string& operation);

 private:
  ruv::TRUVDatabase* Local() const;

  std::string databaseName_;
  TVelmDBKind kind_ = dbkNone;
  // Declared before the client so that the client goes first.
  std::unique_ptr<ruv::TRUVDatabase> engine_;
  std::unique_ptr<TMySQLClient> client_;
  int transactionDepth_ = 0;
  bool transactionFailed_ = false;
  std::string openQuote_ = "[";
  std::string closeQuote_ = "]";
};
