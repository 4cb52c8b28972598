// The suites' short timings.
#include "engine/net/testserver/net_test_timings.h"

#include "engine/core/connect_params.h"

namespace ruv {

// Overwrites nine delays and time-outs, in milliseconds, in the caller's parameters and leaves the
// other fields as they were; AimAtServer copies the values into a database's network settings.
void ApplyFastTimings(TRUVConnectParams& params)
{
    params.ConnectDelay = 50;
    params.ResendDelay = 20;
    params.RequestDelay = 20;
    params.DisconnectDelay = 30;
    params.SendTimeOut = 3000;
    params.StartReceiveTimeOut = 3000;
    params.ReceiveTimeOut = 6000;
    params.WaitForTimeOut = 3000;
    params.ThreadsTerminateDelay = 3000;
}

}  // namespace ruv
