// The database handle; see velm_db.h.
#include "data/front/velm_db.h"

TVelmDB::TVelmDB(const std::string& databaseName) : databaseName_(databaseName) {}

TVelmDB::~TVelmDB() = default;

int TVelmDB::UseLocalEngine(const std::string&) {
  kind_ = dbkLocal;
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

bool TVelmDB::GetConnected() const { return kind_ == dbkMySQL && client_ && client_->Connected(); }

void TVelmDB::SetConnected(bool value) {
  if (kind_ != dbkMySQL || !client_) return;
  if (!value) {
    client_->Close();
    return;
  }
  if (client_->Connect()) client_->SelectDatabase(databaseName_);
}

bool TVelmDB::TableExists(const std::string&) const { return kind_ == dbkMySQL && client_ != nullptr; }
