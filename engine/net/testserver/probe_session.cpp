// The tests' probe session.
#include "engine/net/testserver/probe_session.h"

#include "base/errors/errors.h"

namespace ruv {

// Notes the calls made on the session under lock_, so that a test on another thread can read them
// while the transport runs. Reports and losses then go on to the base class, while messages and
// connection checks end here. The getters return copies, and ClearRecords starts the lists and
// counts afresh.
void TProbeSession::ReportError(int32_t errorCode, int32_t nativeError, const std::string& text)
{
    {
        std::lock_guard guard(lock_);
        reports_.push_back({errorCode, nativeError, text});
    }
    // Called with lock_ released: the mutex is not recursive, so a getter called from within would
    // otherwise block on it.
    TRUVClientSession::ReportError(errorCode, nativeError, text);
}

void TProbeSession::ConnectionLost()
{
    {
        std::lock_guard guard(lock_);
        ++connectionLost_;
    }
    TRUVClientSession::ConnectionLost();
}

void TProbeSession::MessageReceived(std::vector<uint8_t> message)
{
    {
        std::lock_guard guard(lock_);
        messages_.push_back(std::move(message));
    }
    // Outside the lock, so that a test holding this thread here can still call Messages from
    // another.
    if (AfterMessage)
        AfterMessage();
}

void TProbeSession::CheckConnection()
{
    {
        std::lock_guard guard(lock_);
        ++checkConnection_;
    }
    // The count is already raised, so checks that throw are counted too.
    if (Connecting)
        throw ERUVException::Fmt(11335,
                                 "Cannot connect to remote database server. Check connection parameters and ensure "
                                 "that server is started. RemoteHost = %s, RemotePort = %d, LocalPort = %d, "
                                 "ServerID = %d",
                                 ConnectParams.RemoteHost.c_str(), ConnectParams.RemotePort,
                                 ConnectParams.LocalPort, ConnectParams.ServerID);
}

std::vector<TProbeSession::TReport> TProbeSession::Reports()
{
    std::lock_guard guard(lock_);
    // The copy is made before the guard is released, so later reports don't touch it.
    return reports_;
}

std::vector<std::vector<uint8_t>> TProbeSession::Messages()
{
    std::lock_guard guard(lock_);
    return messages_;
}

int TProbeSession::ConnectionLostCount()
{
    std::lock_guard guard(lock_);
    return connectionLost_;
}

int TProbeSession::CheckConnectionCount()
{
    std::lock_guard guard(lock_);
    return checkConnection_;
}

void TProbeSession::ClearRecords()
{
    std::lock_guard guard(lock_);
    reports_.clear();
    messages_.clear();
    connectionLost_ = 0;
    checkConnection_ = 0;
}

}  // namespace ruv
