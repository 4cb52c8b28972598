// The database handle; see velm_db.h.
#include "data/front/velm_db.h"

#include "base/errors/errors.h"
#include "engine/components/database.h"

// Sends each call to the engine database or the MySQL client according to kind_, which stays
// dbkNone until one of the two Use calls sets it. Both objects can exist at once: Local() hides
// the engine while MySQL is chosen, and the file name calls alone look at engine_ directly. Nested
// transactions are counted here in transactionDepth_, with transactionFailed_ carrying an inner
// rollback to the outermost Commit.
TVelmDB::TVelmDB(const std::string& databaseName) : databaseName_(databaseName) {}

TVelmDB::~TVelmDB() = default;

ruv::TRUVDatabase* TVelmDB::Local() const { return kind_ == dbkLocal ? engine_.get() : nullptr; }

int TVelmDB::UseLocalEngine(const std::string& engineDatabaseName) {
  kind_ = dbkLocal;
  if (!engine_) {
    engine_ = std::make_unique<ruv::TRUVDatabase>();
    engine_->SetDatabaseName(engineDatabaseName);
  }
  openQuote_ = closeQuote_ = "`";
  return 0;
}

int TVelmDB::UseMySQL(const std::string& databaseName) {
  kind_ = dbkMySQL;
  databaseName_ = databaseName;
  if (!client_) client_ = std::make_unique<TMySQLClient>();
  openQuote_ = closeQuote_ = "`";
  return 0;
}

bool TVelmDB::GetConnected() const {
  if (ruv::TRUVDatabase* local = Local()) return local->Connected();
  return kind_ == dbkMySQL && client_ && client_->Connected();
}

void TVelmDB::SetConnected(bool value) {
  // The count goes first, whatever the back end, so a Commit or Rollback left over from before the
  // close finds depth 0 and sends nothing.
  if (!value) {
    transactionDepth_ = 0;
    transactionFailed_ = false;
  }
  if (ruv::TRUVDatabase* local = Local()) {
    local->SetConnected(value);
    return;
  }
  if (kind_ != dbkMySQL || !client_) return;
  if (!value) {
    client_->Close();
    return;
  }
  if (client_->Connect()) client_->SelectDatabase(databaseName_);
}

void TVelmDB::SetDatabaseName(const std::string& name) {
  databaseName_ = name;
  // On MySQL the name is only stored, and the next SetConnected(true) selects it. The comparison
  // keeps an unchanged name from being refused on an open engine database.
  if (ruv::TRUVDatabase* local = Local(); local && local->DatabaseName() != name) local->SetDatabaseName(name);
}

bool TVelmDB::TableExists(const std::string& tableName) const {
  if (ruv::TRUVDatabase* local = Local()) return local->TableExists(tableName);
  return kind_ == dbkMySQL && client_ != nullptr;
}

std::string TVelmDB::GetDatabaseFileName() const {
  return kind_ != dbkNone && engine_ ? engine_->DatabaseFileName() : std::string();
}

void TVelmDB::SetDatabaseFileName(const std::string& fileName) {
  if (kind_ != dbkNone && engine_ && engine_->DatabaseFileName() != fileName) engine_->SetDatabaseFileName(fileName);
}

void TVelmDB::SetExclusive(bool value) {
  if (ruv::TRUVDatabase* local = Local()) local->Exclusive = value;
}

bool TVelmDB::GetLocalDatabase() const {
  const ruv::TRUVDatabase* local = Local();
  return local && local->LocalDatabase;
}

void TVelmDB::SetLocalDatabase(bool value) {
  if (ruv::TRUVDatabase* local = Local()) local->LocalDatabase = value;
}

void TVelmDB::StartTransaction() {
  if (transactionDepth_ == 0) {
    transactionFailed_ = false;
    // The count rises only after this call, so an engine error leaves the depth at 0.
    if (ruv::TRUVDatabase* local = Local()) {
      local->StartTransaction();
    } else if (kind_ == dbkMySQL && client_) {
      if (!client_->Execute("START TRANSACTION")) LastError = client_->ErrorText();
    }
  }
  ++transactionDepth_;
}

bool TVelmDB::Commit() {
  if (transactionDepth_ == 0) return true;
  if (--transactionDepth_ > 0) return true;
  // Two starts, an inner Rollback and an outer Commit take the depth 2, 1, 0; the flag set at 1
  // turns this Commit into a rollback. It is copied and cleared before any back end call, so an
  // exception cannot carry it further.
  const bool failed = transactionFailed_;
  transactionFailed_ = false;
  if (ruv::TRUVDatabase* local = Local()) {
    if (!local->Connected()) return false;
    if (failed) {
      local->Rollback();
      return false;
    }
    try {
      local->Commit();
    } catch (...) {
      // The check avoids rolling back a transaction the failed commit has already ended; the
      // rethrow passes on the commit's own error.
      if (local->Connected() && local->InTransaction()) local->Rollback();
      throw;
    }
    return true;
  }
  if (kind_ != dbkMySQL || !client_) return false;
  const bool ok = client_->Execute(failed ? "ROLLBACK" : "COMMIT");
  if (!ok) {
    // Taken before the ROLLBACK below, so LastError keeps the reason the COMMIT failed.
    LastError = client_->ErrorText();
    if (!failed) client_->Execute("ROLLBACK");
  }
  // A ROLLBACK that worked still answers False, because the rows were not written.
  return ok && !failed;
}

void TVelmDB::Rollback() {
  if (transactionDepth_ == 0) return;
  if (--transactionDepth_ > 0) {
    transactionFailed_ = true;
    return;
  }
  transactionFailed_ = false;
  if (ruv::TRUVDatabase* local = Local()) {
    if (local->Connected() && local->InTransaction()) local->Rollback();
    return;
  }
  if (kind_ == dbkMySQL && client_ && !client_->Execute("ROLLBACK")) LastError = client_->ErrorText();
}

bool TVelmDB::AllowWrite(const std::string& operation) {
  // Without a hook each write is allowed.
  if (!WriteFailureHook || WriteFailureHook(operation)) return true;
  const std::string text = "TVelmDB - write failure injected for a test: " + operation;
  if (Local()) throw ruv::ERUVException(0, text);
  LastError = text;
  return false;
}
