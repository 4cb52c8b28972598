// A stand-in for the networked engine session, for tests and fuzz targets
// of what a networked database component does with its session (server
// messages, connection loss) while the client session does not exist.
#pragma once

#include "engine/components/database.h"
#include "engine/core/session_base.h"

#include <memory>

namespace ruv {

class StandInSession : public TRUVBaseSession {
public:
    bool GetConnected() override { return connected; }
    void SetConnected(bool value) override { connected = value; }
    void FlushBuffers() override {}
    double GetFormatVersion() override { return 4.1; }
    int32_t GetPageCount() override { return 0; }
    int32_t GetFreePageCount() override { return 0; }
    bool IsEncrypted() override { return false; }
    bool HasPassword() override { return false; }
    bool CheckPassword() override { return true; }
    bool DatabaseFileExists() override { return true; }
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

// A networked database component whose engine session is a StandInSession.
class StandInNetworkedDatabase : public TRUVDatabase {
public:
    StandInNetworkedDatabase() { LocalDatabase = false; }

protected:
    std::unique_ptr<TRUVBaseSession> CreateEngineSession() override { return std::make_unique<StandInSession>(); }
};

}  // namespace ruv
