// The short timings with which the transport's suites and zt_net_probe
// --fast run, kept in one place.
#pragma once

namespace ruv {

struct TRUVConnectParams;

// ConnectDelay 50, ResendDelay and RequestDelay 20, DisconnectDelay 30,
// SendTimeOut and StartReceiveTimeOut 3000, ReceiveTimeOut 6000,
// WaitForTimeOut and ThreadsTerminateDelay 3000 ms.
void ApplyFastTimings(TRUVConnectParams& params);

}  // namespace ruv
