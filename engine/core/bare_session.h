// A session with no database behind it, for tests and fuzz targets that only
// need the session interface: every question has a harmless answer and
// nothing is stored. Test and fuzz code only.
#pragma once

#include "engine/core/session_base.h"

#include <string>
#include <vector>

namespace ruv {

class BareSession : public TRUVBaseSession {
public:
    bool GetConnected() override { return connected; }
    void SetConnected(bool value) override { connected = value; }
    void FlushBuffers() override {}
    double GetFormatVersion() override { return 0; }
    int32_t GetPageCount() override { return 0; }
    int32_t GetFreePageCount() override { return 0; }
    bool IsEncrypted() override { return false; }
    bool HasPassword() override { return false; }
    bool CheckPassword() override { return true; }
    bool DatabaseFileExists() override { return false; }
    void GetTableNames(std::vector<std::string>&) override {}
    bool TableExists(const std::string&) override { return false; }
    void AppendDatabaseToFile(const std::string&, int32_t) override {}
    void RemoveEmbeddedDatabase() override {}
    bool FileContainsDatabase() override { return false; }
    bool InTransaction() override { return false; }
    void StartTransaction() override {}
    void Commit(bool) override {}
    void Rollback() override {}

    bool connected = false;
};

}  // namespace ruv
