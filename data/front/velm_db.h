// TVelmDB, the database handle of the data front: one database on the local
// engine or on a MySQL server, hidden behind one set of calls. Tables and
// queries (velm_db_table.h, velm_db_query.h) take their back end from it.
//
// Kind: -1 no back end yet, 0 the local engine, 1 a MySQL server. Identifier
// quotes are "[" "]" until a back end is chosen, then backquotes. No call
// raises for a missing back end: getters answer False, 0 or "", setters do
// nothing. The local engine's side is declared here and filled when the
// engine's database component joins the data front.
#pragma once

#include <memory>
#include <string>

#include "data/front/mysql_client.h"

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

  // Chooses the local engine (kind 0, backquotes); returns 0.
  int UseLocalEngine(const std::string& engineDatabaseName);
  // Chooses MySQL (kind 1), names the server's database, makes the client
  // when there is none (port 3306, compression on; the opener sets host, user
  // and password) and switches to backquotes; returns 0.
  int UseMySQL(const std::string& databaseName);
  // The MySQL client (null before UseMySQL).
  TMySQLClient* MySQLClient() const { return client_.get(); }

  // MySQL: whether the connection is up; local: the engine database is open.
  bool GetConnected() const;
  // MySQL: True connects with the client's settings and selects the
  // database (never raises; GetConnected and the client's ErrorText tell the
  // outcome); False closes the connection.
  void SetConnected(bool value);
  void SetDatabaseName(const std::string& name) { databaseName_ = name; }
  // MySQL: True whenever a client exists (the server is not asked).
  bool TableExists(const std::string& tableName) const;

  // The local engine's file, exclusive and local-database settings: empty,
  // False and nothing on MySQL and without back end; the local side comes
  // with the engine's database component.
  std::string GetDatabaseFileName() const { return {}; }
  void SetDatabaseFileName(const std::string&) {}
  void SetExclusive(bool) {}
  bool GetLocalDatabase() const { return false; }
  void SetLocalDatabase(bool) {}

  // The server's text of the last failed statement of this handle's tables
  // and queries; empty after a statement that worked. Never logged.
  std::string LastError;

 private:
  std::string databaseName_;
  TVelmDBKind kind_ = dbkNone;
  std::unique_ptr<TMySQLClient> client_;
  std::string openQuote_ = "[";
  std::string closeQuote_ = "]";
};
