// Pointing a networked database component at a test server, for the suites
// and zt_net_probe.
#pragma once

#include "engine/components/database.h"
#include "engine/components/query.h"
#include "engine/core/connect_params.h"
#include "engine/net/testserver/net_test_timings.h"

#include <algorithm>
#include <string>

namespace ruv {

// LocalDatabase off; the server's address, id and database name; a free
// choice of local port; with fast, the short timings of the suites.
inline void AimAtServer(TRUVDatabase& database, const std::string& host, int32_t port, int32_t serverID,
                        const std::string& databaseName, int32_t localPort, bool fast)
{
    database.LocalDatabase = false;
    TRUVConnectionParamsEditor& c = database.ConnectionParams;
    c.RemoteHost = host;
    c.RemotePort = port;
    c.ServerID = serverID;
    c.LocalPort = localPort;
    c.DatabaseName = databaseName;
    if (!fast)
        return;
    TRUVConnectParams timings;
    ApplyFastTimings(timings);
    TRUVClientNetworkSettingsEditor& n = c.NetworkSettings;
    n.ConnectDelay = timings.ConnectDelay;
    n.ResendDelay = timings.ResendDelay;
    n.RequestDelay = timings.RequestDelay;
    n.DisconnectDelay = timings.DisconnectDelay;
    n.SendTimeOut = timings.SendTimeOut;
    n.MinSendTimeOut = std::min(n.MinSendTimeOut, timings.SendTimeOut);
    n.StartReceiveTimeOut = timings.StartReceiveTimeOut;
    n.ReceiveTimeOut = timings.ReceiveTimeOut;
    n.WaitForTimeOut = timings.WaitForTimeOut;
    n.ThreadsTerminateDelay = timings.ThreadsTerminateDelay;
}

// Runs one statement on the database component of that name.
inline void RunSQL(const std::string& databaseName, const std::string& sql)
{
    TRUVQuery query;
    query.SetDatabaseName(databaseName);
    query.SetSQL(sql);
    query.ExecSQL();
}

}  // namespace ruv
