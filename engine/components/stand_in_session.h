// A stand-in for the networked engine session, for tests and fuzz targets
// of what a networked database component does with its session (server
// messages, connection loss) while the client session does not exist.
#pragma once

#include "engine/components/database.h"
#include "engine/core/bare_session.h"

#include <memory>

namespace ruv {

// An opened version-4.1 database that is there and answers nothing more.
class StandInSession : public BareSession {
public:
    double GetFormatVersion() override { return 4.1; }
    bool DatabaseFileExists() override { return true; }
};

// A networked database component whose engine session is a StandInSession.
class StandInNetworkedDatabase : public TRUVDatabase {
public:
    StandInNetworkedDatabase() { LocalDatabase = false; }

protected:
    std::unique_ptr<TRUVBaseSession> CreateEngineSession() override { return std::make_unique<StandInSession>(); }
};

}  // namespace ruv
