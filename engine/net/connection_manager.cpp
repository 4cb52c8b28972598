// The client connection manager: connect, transfers with their delivery
// waits and resends, replies, disconnect and the channel's end.
#include "engine/net/connection_manager.h"

#include "base/errors/errors.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <thread>

namespace ruv {

// Set by StartClientConnectionManager and back to null after StopClientConnectionManager, so code
// using it outside that span has to expect null.
TRUVClientConnectionManager* ClientConnectionManager = nullptr;

namespace {

using TLock = std::unique_lock<std::recursive_mutex>;

// Clamps instead of wrapping: 3,000,000,000 becomes 2,147,483,647, so an overgrown time-out stays
// long rather than turning negative.
int32_t saturated(int64_t value) { return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// Holds one use of a channel for the scope (UseCount + 1, and - 1 on every
// way out), so FreeSessionChannel waits for it.
class TChannelUse {
public:
    // Holds references only, so the caller keeps its shared_ptr to the channel for longer than
    // this object. Uses nest: SendData and sendPackets each hold one, which makes the count 2
    // while packets go out.
    TChannelUse(TRUVBaseConnectionManager& manager, SessionChannel& channel) : manager_(manager), channel_(channel)
    {
        std::lock_guard guard(manager_.Lock);
        ++channel_.UseCount;
    }
    // The notify wakes freeSessionChannel, which waits for the count to reach zero. A thread that
    // still holds a use must not free the same channel, as it would wait for itself until the
    // time-out.
    ~TChannelUse()
    {
        std::lock_guard guard(manager_.Lock);
        --channel_.UseCount;
        manager_.Changed.notify_all();
    }
    // A copy would lower UseCount a second time without having raised it, and the channel could be
    // freed while in use.
    TChannelUse(const TChannelUse&) = delete;
    TChannelUse& operator=(const TChannelUse&) = delete;

private:
    TRUVBaseConnectionManager& manager_;
    SessionChannel& channel_;
};

ERUVException notConnected(const TRUVNetworkSession& session)
{
    return ERUVException::Fmt(40021, "Session @%d is not connected.", session.SessionID);
}

// Passes host, remote port, local port and server ID in that order, so a text given here needs
// exactly %s, %d, %d, %d. The three texts below keep to it.
ERUVException withSettings(int32_t code, const char* text, const TRUVConnectParams& p)
{
    return ERUVException::Fmt(code, text, p.RemoteHost.c_str(), p.RemotePort, p.LocalPort, p.ServerID);
}

constexpr const char* text40039 =
    "Cannot connect to remote database server. Test network, then check connection parameters on both client and "
    "server sides, and start server. RemoteHost = %s, RemotePort = %d, LocalPort = %d, ServerID = %d.";
constexpr const char* text40040 =
    "Cannot send request to server. Could be network error occurs or server went off-line. Check network "
    "connection and be sure that server is configured and works properly. RemoteHost = %s, RemotePort = %d, "
    "LocalPort = %d, ServerID = %d.";
constexpr const char* text40041 =
    "Cannot receive answer from server. Could be network error occurs or server went off-line. Check network "
    "connection and be sure that server is configured and works properly. RemoteHost = %s, RemotePort = %d, "
    "LocalPort = %d, ServerID = %d.";

}  // namespace

// Taken from the steady clock, so a change of the system's time neither shortens nor stretches a
// wait. The value has meaning only in comparison with other values of this function.
int64_t NetClockMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Turns a value of NetClockMilliseconds back into a time point of the same clock. That function
// rounds down, so a wait that runs until this point finds the clock at or past the given value and
// its deadline test succeeds.
std::chrono::steady_clock::time_point NetClockPoint(int64_t milliseconds)
{
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(milliseconds));
}

// Gives the last part of the executable's path: /opt/app/client yields "client". A failed readlink
// or an empty last part yields "UNKNOWN".
std::string RunningProgramName()
{
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return "UNKNOWN";
    // readlink writes no terminating zero, so the string is built from the returned length.
    std::string name(path, size_t(length));
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    return name.empty() ? "UNKNOWN" : name;
}

// Scales the send time-out to a transfer of n packets and returns it with its double for
// receiving. With roundTrip 200, n 40 and testPacketCount 10: half is 100, factor is (2 * 12 + 40)
// / 10 = 6.4, product is 100 * 7 = 700, and the digit count of 40 doubles it to 1400. The result
// is {1400, 2800}, unless minSendTimeOut is higher.
std::pair<int32_t, int32_t> TunedTimeOuts(uint32_t roundTrip, int64_t n, int32_t testPacketCount,
                                          int32_t minSendTimeOut, int32_t sendTimeOut)
{
    int64_t send = sendTimeOut;
    // Transfers no longer than the test keep the present sendTimeOut. The second condition also
    // keeps the division below from meeting a zero.
    if (n > testPacketCount && testPacketCount > 0) {
        const int64_t half = roundTrip / 2;
        const double packets = double(n);
        const double factor = ((std::sqrt(packets * 0.1) * 0.5 + 1) * (packets * 0.3) + packets) / testPacketCount;
        const double product = double(half) * (std::trunc(factor) + 1);
        // Compared as a double before the cast, because converting a double that does not fit the
        // integer type is undefined.
        send = product >= double(INT32_MAX) ? INT32_MAX : int64_t(product);
        // Short round trips get a further factor, the number of decimal digits of n: 1 for up to 9
        // packets, 2 up to 99, 3 up to 999.
        if (roundTrip < 1000)
            send = std::min<int64_t>(send * (int64_t(std::trunc(std::log10(packets))) + 1), INT32_MAX);
    }
    // A round trip of 0 makes the product 0, and this lower bound then supplies the whole
    // time-out.
    send = std::max<int64_t>(send, minSendTimeOut);
    return {saturated(send), saturated(2 * send)};
}

TRUVClientConnectionManager::TRUVClientConnectionManager() : ProgramName(RunningProgramName()) {}

TRUVClientConnectionManager::~TRUVClientConnectionManager()
{
    // An exception leaving a destructor would end the program, so a failure here is only printed.
    try {
        DisconnectAll();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "Connection manager: %s\n", error.what());
    }
    Destroying = true;
    TLock lock(Lock);
    // Waits up to 30 seconds for the counted threads, since they use the members that go away
    // after this body. The wait lets go of Lock, which DecThreadCount needs to report a thread's
    // end.
    const int64_t deadline = NetClockMilliseconds() + 30000;
    while (ThreadCount > 0 && NetClockMilliseconds() < deadline)
        Changed.wait_until(lock, NetClockPoint(std::min(deadline, NetClockMilliseconds() + 50)));
    if (ThreadCount > 0)
        std::fprintf(stderr, "Connection manager: %d threads still running at its end\n", int(ThreadCount));
}

// Needs no notify: the waits in the destructor and in Disconnect are for a falling count.
void TRUVClientConnectionManager::IncThreadCount() { ++ThreadCount; }

// Lowers the count under Lock, so that a waiter cannot miss the change between testing the count
// and going to sleep.
void TRUVClientConnectionManager::DecThreadCount()
{
    std::lock_guard guard(Lock);
    --ThreadCount;
    Changed.notify_all();
}

// Matches by the session's address, not by its ID, which the server replaces in the channel during
// Connect. The returned shared_ptr keeps the channel object alive even if another thread takes it
// out of Sessions; null means the session has no channel.
std::shared_ptr<SessionChannel> TRUVClientConnectionManager::findChannel(const TRUVNetworkSession& session)
{
    std::lock_guard guard(Lock);
    for (const auto& channel : Sessions)
        if (channel->Session == &session)
            return channel;
    return nullptr;
}

// Same match as findChannel but from the end of the list, so the channel added last wins. The
// paths that end a channel, Disconnect and removeSession, use this one.
std::shared_ptr<SessionChannel> TRUVClientConnectionManager::findChannelFromNewest(const TRUVNetworkSession& session)
{
    std::lock_guard guard(Lock);
    for (auto it = Sessions.rbegin(); it != Sessions.rend(); ++it)
        if ((*it)->Session == &session)
            return *it;
    return nullptr;
}

std::shared_ptr<SessionChannel> TRUVClientConnectionManager::ChannelOf(const TRUVNetworkSession& session)
{
    return findChannel(session);
}

// Channels store a network's number instead of a pointer, so a network freed in the meantime shows
// up here as null, which senders have to handle.
std::shared_ptr<TRUVNetwork> TRUVClientConnectionManager::networkOf(int32_t number)
{
    std::lock_guard guard(Lock);
    for (const NetworkEntry& entry : Networks)
        if (entry.Number == number)
            return entry.Network;
    return nullptr;
}

std::shared_ptr<TRUVNetwork> TRUVClientConnectionManager::NetworkOf(int32_t number) { return networkOf(number); }

size_t TRUVClientConnectionManager::NetworkCount()
{
    std::lock_guard guard(Lock);
    return Networks.size();
}

// --- connect ---

void TRUVClientConnectionManager::Connect(TRUVNetworkSession& session, bool tune)
{
    // A reference into the session: the local port and the settings the server answers with are
    // written back through it and hold for later transfers.
    TRUVConnectParams& p = session.ConnectParams;
    std::shared_ptr<SessionChannel> channel;
    {
        TLock lock(Lock);
        session.SessionID = NextSessionID;
        // IDs count downwards and step over -1: after 0 the next one is -2.
        if (--NextSessionID == -1)
            --NextSessionID;
        channel = findChannel(session);
        if (channel == nullptr) {
            const NetworkEntry* entry = nullptr;
            // Sessions with the same local port share one network, and freeNetworksOf frees it
            // with the last of them.
            for (const NetworkEntry& candidate : Networks)
                if (candidate.Network->LocalPort() == p.LocalPort)
                    entry = &candidate;
            if (entry == nullptr) {
                const int32_t number = ++NetworkCounter;
                // Each network holds one thread count, taken before it is built and given back if
                // building fails. Disconnect depends on this when it compares ThreadCount with the
                // number of networks.
                IncThreadCount();
                std::shared_ptr<TRUVNetwork> network;
                try {
                    network = std::make_shared<TRUVNetwork>(this);
                    network->SetLocalPort(p.LocalPort);
                } catch (...) {
                    lock.unlock();
                    DecThreadCount();
                    throw;
                }
                // The port reported by the network replaces the requested one, so the session's
                // parameters and the error texts show the port in use.
                p.LocalPort = network->LocalPort();
                Networks.push_back({number, network});
                entry = &Networks.back();
            }
            channel = std::make_shared<SessionChannel>();
            channel->Session = &session;
            channel->SessionID = session.SessionID;
            channel->NetworkNumber = entry->Number;
            channel->ServerAddress = ResolveHostAddress(p.RemoteHost);
            channel->ServerPort = p.RemotePort;
            channel->ReplyPackets.reserve(8);
            Sessions.push_back(channel);
        } else {
            // A session that already has a channel sends no new request; only the two manager-wide
            // limits are taken from its parameters.
            MaxThreadCount = p.MaxThreadCount;
            ThreadWaitTimeOut = p.ReceiveTimeOut;
            return;
        }
    }

    enum class THandshake { Connected, Closed, Unsent, Unanswered };
    THandshake outcome = THandshake::Unsent;
    try {
        // Lives inside the try block so that it is released before any removeSession below. That
        // call waits for UseCount to reach zero and would otherwise wait for this very use.
        TChannelUse use(*this, *channel);
        {
            std::lock_guard guard(Lock);
            channel->ReplyState = 0;
            channel->CommandNumber = 0;
        }
        TConnectRequest request;
        request.PacketSize = p.PacketSize;
        request.CompressionAlgorithm = p.CompressionAlgorithm;
        request.CompressionMode = p.CompressionMode;
        request.ProgramName = ProgramName;
        request.CheckBlock = BuildCryptoCheckBlock(p.CryptoInfo);
        const std::vector<uint8_t> payload = WriteConnectRequest(request);
        // From here on, leaving the loop by running out of attempts means that the server did not
        // answer; the other ways out set their own outcome.
        outcome = THandshake::Unanswered;
        for (int32_t attempt = 0;;) {
            {
                std::lock_guard guard(Lock);
                // A channel closed by another thread ends the attempts at once, instead of using
                // up the remaining retries.
                if (channel->CommandClosed != 0) {
                    outcome = THandshake::Closed;
                    break;
                }
            }
            try {
                // The request goes out unencoded, and sendPackets does not wait for its delivery,
                // so this loop does the waiting and repeating with ConnectDelay and
                // ConnectRetryCount.
                SendData(session, payload.data(), ptConnectRequest, int32_t(payload.size()));
            } catch (const ERUVException&) {
                outcome = THandshake::Unsent;
                break;
            }
            TLock lock(Lock);
            const int64_t deadline = NetClockMilliseconds() + p.ConnectDelay;
            // Waits for the acknowledgement, shown by CommandDelivered being -1. A positive
            // WaitForSendSleep cuts the wait into slices, so the state is looked at again even
            // without a notify.
            while (channel->CommandDelivered != -1 && NetClockMilliseconds() < deadline)
                Changed.wait_until(lock, NetClockPoint(p.WaitForSendSleep > 0
                                                        ? std::min(deadline, NetClockMilliseconds() + p.WaitForSendSleep)
                                                        : deadline));
            if (channel->CommandDelivered == -1) {
                outcome = THandshake::Connected;
                break;
            }
            // The first send is not counted as a retry: with ConnectRetryCount 3 the request goes
            // out four times before the loop gives up.
            if (++attempt > p.ConnectRetryCount)
                break;
        }
    } catch (const ERUVException&) {
        // The connection's cipher could not make the check block: no
        // request went out, and the session keeps no channel.
        removeSession(session);
        freeNetworksOf(channel->NetworkNumber);
        throw;
    }
    // A channel that a reset removed meanwhile has left its network to the
    // thread that removed it; freeNetworksOf frees it here at the latest.
    if (outcome == THandshake::Unanswered) {
        removeSession(session);
        freeNetworksOf(channel->NetworkNumber);
        throw ERUVException::Fmt(40023, "Cannot connect to %s ID=%d for %d retries with %d msec delay.", "server",
                                 p.ServerID, p.ConnectRetryCount, p.ConnectDelay);
    }
    if (outcome != THandshake::Connected) {
        removeSession(session);
        freeNetworksOf(channel->NetworkNumber);
        throw withSettings(40039, text40039, p);
    }
    {
        std::lock_guard guard(Lock);
        if (channel->CommandClosed != 0)
            return;
        // Resend requests left from the handshake would otherwise be served by the next
        // waitDelivery, with packets of a different transfer.
        channel->CommandResendRequests.clear();
    }
    std::vector<uint8_t> replyBytes;
    try {
        // The reply is decoded with the compression and cipher settings of the request, so the
        // server's settings may be taken over only after this.
        replyBytes = ReceiveReply(session);
    } catch (const ERUVException&) {
        removeSession(session);
        throw;
    }
    TConnectReply reply;
    // An unreadable or unacceptable reply ends the channel with the same error as a server that
    // could not be reached.
    if (!ReadConnectReply(replyBytes.data(), int64_t(replyBytes.size()), reply) || !ConnectReplyAcceptable(reply)) {
        removeSession(session);
        throw withSettings(40039, text40039, p);
    }
    {
        std::lock_guard guard(Lock);
        // The server has the last word on packet size and compression; later transfers are framed
        // and encoded with these values.
        p.PacketSize = reply.PacketSize;
        p.CompressionAlgorithm = reply.CompressionAlgorithm;
        p.CompressionMode = reply.CompressionMode;
        // Later packets carry the server's ID for the session, while session.SessionID keeps the
        // local one.
        channel->SessionID = reply.SessionID;
    }
    if (tune)
        tuneConnection(channel);
    std::lock_guard guard(Lock);
    MaxThreadCount = p.MaxThreadCount;
    ThreadWaitTimeOut = p.ReceiveTimeOut;
}

// Sends a test transfer, times it up to the complete reply, derives both time-outs from that and
// tells the server the result. Call it without holding Lock, because the sends and the reply wait
// on Changed. SendData calls it too, but test data skips the tuning branch there, so the two do
// not call each other without end.
void TRUVClientConnectionManager::tuneConnection(const std::shared_ptr<SessionChannel>& channel)
{
    TRUVNetworkSession& session = *channel->Session;
    TRUVConnectParams& p = session.ConnectParams;
    if (!p.ConnectionParamsTunning)
        return;
    const int64_t start = NetClockMilliseconds();
    // Sized to fill TestPacketCount packets exactly; a negative product becomes 0 and a large one
    // is cut to MaxTransferSize.
    const int64_t size = int64_t(p.PacketSize - PacketHeaderSize) * p.TestPacketCount;
    std::vector<uint8_t> testData(size_t(std::clamp<int64_t>(size, 0, MaxTransferSize)));
    for (size_t i = 0; i < testData.size(); ++i)
        testData[i] = uint8_t(i * 7);
    SendData(session, testData.data(), ptTestData, int32_t(testData.size()));
    ReceiveReply(session);
    // Covers sending, delivery and the whole reply, not just one packet's way there and back.
    const int64_t elapsed = NetClockMilliseconds() - start;
    {
        std::lock_guard guard(Lock);
        channel->RoundTrip = uint32_t(elapsed);
        // The measured value is kept, but a round trip of 2^30 ms or more changes no time-out and
        // is not reported to the server.
        if (elapsed >= (int64_t(1) << 30))
            return;
        // Four times the measured time, but at least MinSendTimeOut: 150 ms gives 600 ms if the
        // minimum is lower.
        p.SendTimeOut = saturated(std::max<int64_t>(4 * elapsed, p.MinSendTimeOut));
        p.ReceiveTimeOut = p.SendTimeOut;
    }
    // Sent without the lock: the wait for its acknowledgement lets go of
    // the lock only once.
    const int32_t roundTrip = int32_t(elapsed);
    // Lowest byte first, whatever the machine's byte order: 300 is sent as 44, 1, 0, 0.
    uint8_t bytes[4] = {uint8_t(roundTrip), uint8_t(roundTrip >> 8), uint8_t(roundTrip >> 16),
                        uint8_t(roundTrip >> 24)};
    SendData(session, bytes, ptRoundTrip, 4);
}

// --- sending ---

void TRUVClientConnectionManager::SendMessage(TRUVNetworkSession& session, const uint8_t* buffer, int32_t size)
{
    SendData(session, buffer, ptMessage, size);
}

// The common way out for every kind of transfer: it encodes the payload, adapts the time-outs to
// its length, then has sendPackets frame and deliver it. Apart from a connect request, it returns
// only after the server has acknowledged the transfer; failures come as exceptions. Lock must not
// be held by the caller, since the waits inside release it only once.
void TRUVClientConnectionManager::SendData(TRUVNetworkSession& session, const uint8_t* buffer, int32_t kind,
                                           int32_t size)
{
    TRUVConnectParams& p = session.ConnectParams;
    // A packet of header only carries nothing: every transfer needs at least
    // one payload byte per packet.
    if (p.PacketSize <= PacketHeaderSize)
        throw ERUVException::Fmt(40020, "PacketSize is too small. PacketSize is %d bytes, but nedeed at least %d bytes.",
                                 p.PacketSize, PacketHeaderSize + 1);
    const std::shared_ptr<SessionChannel> channel = findChannel(session);
    if (channel == nullptr || networkOf(channel->NetworkNumber) == nullptr)
        throw notConnected(session);
    TChannelUse use(*this, *channel);
    std::vector<uint8_t> encoded;
    const uint8_t* data = buffer;
    int64_t length = size;
    // A connect request goes out plain because compression is still to be agreed, and test data
    // goes out plain so that its size on the wire is the one that was planned.
    if (kind != ptConnectRequest && kind != ptTestData) {
        encoded = EncodePayload(p.CryptoInfo, p.CompressionAlgorithm, p.CompressionMode, buffer, size);
        data = encoded.data();
        length = int64_t(encoded.size());
        if (p.ConnectionParamsTunning) {
            // Counts whole packets of the encoded length: 2500 bytes at 1000 payload bytes per
            // packet give 2.
            const int64_t n = length / (p.PacketSize - PacketHeaderSize);
            // The first long transfer measures the round trip if that has not been done yet.
            // Without it TunedTimeOuts would compute with 0 and fall back to the minimum.
            if (n > p.TestPacketCount && channel->RoundTrip == 0)
                tuneConnection(channel);
            std::lock_guard guard(Lock);
            const auto [sendTimeOut, receiveTimeOut] =
                TunedTimeOuts(channel->RoundTrip, n, p.TestPacketCount, p.MinSendTimeOut, p.SendTimeOut);
            p.SendTimeOut = sendTimeOut;
            p.ReceiveTimeOut = receiveTimeOut;
        }
    }
    sendPackets(channel, kind, data, length);
    std::lock_guard guard(Lock);
    // The channel may have been freed while this thread was sending. The use held above keeps
    // freeSessionChannel waiting until this check is done.
    if (!channel->ListsAlive)
        throw withSettings(40040, text40040, p);
}

// Sends one finished packet, either through the network or to SendTap if that is set. The packet
// buffer may be changed, so a caller that wants to send it again passes a copy.
void TRUVClientConnectionManager::sendRaw(TRUVNetwork& network, uint8_t* packet, int32_t size,
                                          const std::string& host, int32_t port)
{
    std::lock_guard guard(Lock);
    if (SendTap) {
        // The tap takes the network's place, so the source ID and then the checksum are written
        // here first; the checksum comes last because it has to cover the final header.
        PacketHeader header = ReadPacketHeader(packet);
        header.SourceID = network.NetworkID();
        WritePacketHeader(header, packet);
        StampPacketCRC(packet, size);
        SendTap(packet, size, host, port);
        return;
    }
    // Sessions can share a network, and the target is a setting of that network. Lock holds the
    // two settings and the send together, so that another session's packet cannot slip in between
    // and change the target.
    network.SetRemoteHost(host);
    network.SetRemotePort(port);
    network.SendPacket(packet, size);
}

// Commands and messages have separate closed flags, where 0 means open. Throwing here is how a
// thread in the middle of a transfer learns that the channel was closed by another one.
void TRUVClientConnectionManager::checkChannelOpen(SessionChannel& channel, bool message)
{
    std::lock_guard guard(Lock);
    if (message && channel.MessageClosed != 0)
        throw ERUVException::Fmt(40081,
                                 "Cannot send a message. Session %d has been terminated. Could be user went off-line.",
                                 channel.SessionID);
    if (!message && channel.CommandClosed != 0)
        throw ERUVException::Fmt(40080,
                                 "Cannot send a comand. Session %d has been terminated. Could be server went off-line.",
                                 channel.SessionID);
}

// Numbers the transfer, resets the matching delivery state, sends the packets in order and waits
// for the acknowledgement. A connect request is the exception: Connect waits for that itself.
void TRUVClientConnectionManager::sendPackets(const std::shared_ptr<SessionChannel>& channel, int32_t kind,
                                              const uint8_t* data, int64_t size)
{
    TChannelUse use(*this, *channel);
    const TRUVConnectParams& p = channel->Session->ConnectParams;
    const std::shared_ptr<TRUVNetwork> network = networkOf(channel->NetworkNumber);
    if (network == nullptr)
        throw notConnected(*channel->Session);
    const bool message = kind == ptMessage;
    PacketHeader header;
    header.Signature = ClientSignature;
    header.DestinationID = p.ServerID;
    header.SourceID = network->NetworkID();
    header.PacketType = uint8_t(kind);
    {
        std::lock_guard guard(Lock);
        // These kinds start a new exchange, so they take the next command number and drop what is
        // left of the previous reply. Otherwise ReceiveReply could take the old reply for the new
        // one.
        if (kind >= ptCommand || kind == ptServerTestData || kind == ptTestData || kind == ptRoundTrip) {
            ++channel->CommandNumber;
            channel->ReplyPackets.clear();
            channel->ReplyLast = -1;
            channel->ReplyState = 0;
            channel->OversizeReply = 0;
        }
        header.NetworkNumber = channel->NetworkNumber;
        header.SessionID = channel->SessionID;
        header.MessageNumber = message ? channel->OutMessageNumber : channel->CommandNumber;
        // Reset before the first packet leaves. A -1 left from the previous transfer would end
        // waitDelivery at once, and a later reset could wipe out a fast acknowledgement.
        if (message)
            channel->MessageDelivered = 0;
        else
            channel->CommandDelivered = 0;
    }
    std::vector<std::vector<uint8_t>> packets = FrameTransfer(header, data, size, p.PacketSize);
    for (size_t number = 0; number < packets.size(); ++number) {
        // Checked before each packet, so a long transfer stops soon after the channel is closed.
        checkChannelOpen(*channel, message);
        sendRaw(*network, packets[number].data(), int32_t(packets[number].size()), p.RemoteHost, p.RemotePort);
        // Gives other threads a turn after packets 15, 31, 47 and so on of a long transfer.
        if (number % 16 == 14)
            std::this_thread::yield();
    }
    if (message) {
        waitDelivery(channel, true, packets);
        std::lock_guard guard(Lock);
        // Raised only after delivery; a message that failed leaves its number to the next one.
        ++channel->OutMessageNumber;
    } else if (kind != ptConnectRequest) {
        waitDelivery(channel, false, packets);
    }
    // The channel can be closed after the last packet or just after the acknowledgement, and the
    // caller should then get the error instead of a normal return.
    checkChannelOpen(*channel, message);
}

// Returns once the delivered flag is -1. Until then it serves the resend requests filed for this
// transfer, and when there are none it repeats the last packet after each ResendDelay. Enter
// without holding Lock, as the acknowledgement can be filed only while the wait has released it.
void TRUVClientConnectionManager::waitDelivery(const std::shared_ptr<SessionChannel>& channel, bool message,
                                               const std::vector<std::vector<uint8_t>>& sent)
{
    const TRUVConnectParams& p = channel->Session->ConnectParams;
    const std::shared_ptr<TRUVNetwork> network = networkOf(channel->NetworkNumber);
    SessionChannel& c = *channel;
    // References into the channel, changed by other threads while this one waits; they may be read
    // only with Lock held.
    int32_t& delivered = message ? c.MessageDelivered : c.CommandDelivered;
    std::vector<int32_t>& requests = message ? c.MessageResendRequests : c.CommandResendRequests;
    const int64_t start = NetClockMilliseconds();
    TLock lock(Lock);
    int64_t i = int64_t(requests.size());
    while (delivered != -1) {
        if (requests.empty()) {
            // Two clocks run here: start limits the whole delivery by SendTimeOut, while
            // roundStart begins anew for each quiet round of ResendDelay.
            const int64_t roundStart = NetClockMilliseconds();
            for (;;) {
                if (delivered == -1)
                    return;
                checkChannelOpen(c, message);
                const int64_t now = NetClockMilliseconds();
                if (now - start > p.SendTimeOut)
                    throw ERUVException::Fmt(40077, "Cannot send %s to server ID=%d for %d msec. Could be server is overloaded.",
                                             message ? "message" : "command", p.ServerID, p.SendTimeOut);
                if (now - roundStart >= p.ResendDelay)
                    break;
                // The extra millisecond matches the "greater than" test above: with a SendTimeOut
                // of 1000 the limit counts as passed at 1001, so waking at 1000 would be too
                // early.
                int64_t until = std::min(start + int64_t(p.SendTimeOut) + 1, roundStart + p.ResendDelay);
                if (p.WaitForSendSleep > 0)
                    until = std::min(until, now + p.WaitForSendSleep);
                Changed.wait_until(lock, NetClockPoint(until));
            }
        }
        // Walks the requests from the back and starts over at the end: for requests 2 and 5,
        // packet 5 goes out first, then packet 2. With an empty list i stays -1, and the last
        // packet is chosen below.
        if (--i < 0)
            i = int64_t(requests.size()) - 1;
        int64_t which = int64_t(sent.size()) - 1;
        const bool requested = i >= 0 && i < int64_t(requests.size());
        if (requested) {
            which = requests[size_t(i)];
            // A number outside this transfer is dropped, since it would index past the packets
            // that were sent.
            if (which < 0 || which >= int64_t(sent.size())) {
                requests.erase(requests.begin() + i);
                continue;
            }
        }
        checkChannelOpen(c, message);
        // Copied because sendRaw may write into the packet, while the sent list has to stay as it
        // was for further repeats.
        std::vector<uint8_t> packet = sent[size_t(which)];
        if (network != nullptr)
            sendRaw(*network, packet.data(), int32_t(packet.size()), p.RemoteHost, p.RemotePort);
        // A request is removed once it has been served; if the packet gets lost again, a new
        // request is needed.
        if (requested && i < int64_t(requests.size()))
            requests.erase(requests.begin() + i);
    }
}

// --- receiving ---

std::vector<uint8_t> TRUVClientConnectionManager::takePackets(std::vector<std::vector<uint8_t>>& packets)
{
    size_t total = 0;
    // Adds up the sizes first so that the joined buffer is allocated once. Entries no longer than
    // a header, empty slots included, add nothing.
    for (const auto& packet : packets)
        if (packet.size() > size_t(PacketHeaderSize))
            total += packet.size() - PacketHeaderSize;
    std::vector<uint8_t> joined;
    joined.reserve(total);
    for (const auto& packet : packets)
        if (packet.size() > size_t(PacketHeaderSize))
            joined.insert(joined.end(), packet.begin() + PacketHeaderSize, packet.end());
    packets.clear();
    return joined;
}

// Failure to decode is not thrown: the result is then empty, which looks the same to the caller as
// an empty reply.
std::vector<uint8_t> TRUVClientConnectionManager::decodeBuffer(const SessionChannel& channel,
                                                               const std::vector<uint8_t>& encoded)
{
    const TRUVConnectParams& p = channel.Session->ConnectParams;
    std::vector<uint8_t> plain;
    if (!DecodePayload(p.CryptoInfo, p.CompressionAlgorithm, p.CompressionMode, encoded.data(),
                       int64_t(encoded.size()), plain))
        plain.clear();
    return plain;
}

// Waits for the reply to the last command, ends the command side's threads, then joins and decodes
// the packets. Lock must not be held by the caller. ReplyState is 0 before anything has arrived
// and -1 once the reply is complete.
std::vector<uint8_t> TRUVClientConnectionManager::ReceiveReply(TRUVNetworkSession& session)
{
    const std::shared_ptr<SessionChannel> channel = findChannel(session);
    if (channel == nullptr)
        throw notConnected(session);
    TChannelUse use(*this, *channel);
    const TRUVConnectParams& p = session.ConnectParams;
    SessionChannel& c = *channel;
    {
        TLock lock(Lock);
        // Works in two modes: until anything has arrived, or until everything has. A closed
        // channel and an oversized reply are tested before the time-out, so the more exact error
        // is the one reported.
        auto waitFor = [&](bool untilComplete, int32_t timeOut) {
            const int64_t start = NetClockMilliseconds();
            while (untilComplete ? c.ReplyState != -1 : c.ReplyState == 0) {
                if (c.CommandClosed != 0)
                    throw withSettings(40041, text40041, p);
                if (c.OversizeReply > 0)
                    throw ERUVException::Fmt(40091,
                                             "The reply for session %d shows %lld bytes, more than the largest "
                                             "transfer of %lld bytes.",
                                             c.SessionID, (long long)c.OversizeReply, (long long)MaxTransferSize);
                const int64_t now = NetClockMilliseconds();
                if (now - start > timeOut)
                    throw ERUVException::Fmt(40025, "Cannot receive all the packets for session %d for %d msec.",
                                             c.SessionID, timeOut);
                int64_t until = start + int64_t(timeOut) + 1;
                if (p.ReceiveSleep > 0)
                    until = std::min(until, now + p.ReceiveSleep);
                Changed.wait_until(lock, NetClockPoint(until));
            }
        };
        // A complete reply is taken without any wait, even if the channel has been closed since.
        // Otherwise each phase has its own clock: limits of 5000 and 2000 ms allow about 7 seconds
        // in total.
        if (c.ReplyState != -1) {
            waitFor(false, p.StartReceiveTimeOut);
            waitFor(true, p.ReceiveTimeOut);
        }
    }
    // Done before the packets are taken, so that no command thread is still working on the reply,
    // and outside the block above because it has to wait with Lock held only once.
    stopCommandThreads(c);
    std::vector<uint8_t> encoded;
    {
        std::lock_guard guard(Lock);
        // The number and the kind are noted first, as takePackets empties the list they are read
        // from.
        if (c.ReplyLast >= 0 && size_t(c.ReplyLast) < c.ReplyPackets.size()) {
            c.TakenReplyNumber = c.CommandNumber;
            c.TakenReplyKind = c.ReplyPackets[size_t(c.ReplyLast)][32];
        }
        encoded = takePackets(c.ReplyPackets);
        c.ReplyLast = -1;
    }
    std::vector<uint8_t> reply = decodeBuffer(c, encoded);
    std::lock_guard guard(Lock);
    // Back to "nothing arrived", so the next call waits for a new reply instead of returning at
    // once with an empty one.
    c.ReplyState = 0;
    return reply;
}

// --- disconnect and the channel's end ---

void TRUVClientConnectionManager::Disconnect(TRUVNetworkSession& session)
{
    const std::shared_ptr<SessionChannel> channel = findChannelFromNewest(session);
    if (channel == nullptr)
        throw notConnected(session);
    try {
        {
            std::lock_guard guard(Lock);
            // Closing first makes transfers running in other threads fail at their next check, so
            // they do not compete with the disconnect.
            channel->CommandClosed = channel->MessageClosed = 255;
            // The disconnect gets a command number of its own, which sets its acknowledgement
            // apart from that of the command before.
            ++channel->CommandNumber;
        }
        sendDisconnect(channel, true);
    } catch (...) {
        removeSession(session);
        throw;
    }
    removeSession(session);
    // With the last channel gone, the packet threads still finishing (the
    // one that filed the acknowledgement, stray repeats) are waited for, so
    // none of the mode's threads outlives the disconnect.
    const int64_t deadline = NetClockMilliseconds() + session.ConnectParams.ThreadsTerminateDelay;
    TLock lock(Lock);
    // Each network accounts for one thread, so only the excess is waited for: 2 networks and a
    // count of 3 mean that one more thread is running. Past the deadline the method returns
    // without an error.
    while (Sessions.empty() && ThreadCount > int32_t(Networks.size()) && NetClockMilliseconds() < deadline)
        Changed.wait_until(lock, NetClockPoint(std::min(deadline, NetClockMilliseconds() + 10)));
}

// Sends the header-only packet through sendRaw directly, because sendPackets would refuse a
// channel whose closed flags are already set. Without wait it goes out once and nothing is
// expected back.
void TRUVClientConnectionManager::sendDisconnect(const std::shared_ptr<SessionChannel>& channel, bool wait)
{
    TChannelUse use(*this, *channel);
    const TRUVConnectParams& p = channel->Session->ConnectParams;
    const std::shared_ptr<TRUVNetwork> network = networkOf(channel->NetworkNumber);
    PacketHeader header;
    {
        std::lock_guard guard(Lock);
        channel->ReplyState = 0;
        header.DestinationID = p.ServerID;
        header.NetworkNumber = channel->NetworkNumber;
        header.SessionID = channel->SessionID;
        header.MessageNumber = channel->CommandNumber;
        header.PacketType = ptDisconnect;
        channel->CommandDelivered = 0;
    }
    bool usedUp = false;
    for (int32_t attempt = 0;;) {
        // Without a host or a network there is nobody to tell, and the method returns as if all
        // went well, so the channel can still be removed.
        if (p.RemoteHost.empty() || network == nullptr)
            break;
        uint8_t packet[PacketHeaderSize];
        // Built anew for each attempt, since sendRaw may have changed the bytes of the last one.
        WritePacketHeader(header, packet);
        sendRaw(*network, packet, PacketHeaderSize, p.RemoteHost, p.RemotePort);
        if (!wait)
            break;
        TLock lock(Lock);
        const int64_t deadline = NetClockMilliseconds() + p.DisconnectDelay;
        while (channel->CommandDelivered != -1 && NetClockMilliseconds() < deadline)
            Changed.wait_until(lock, NetClockPoint(p.WaitForSendSleep > 0
                                                    ? std::min(deadline, NetClockMilliseconds() + p.WaitForSendSleep)
                                                    : deadline));
        if (channel->CommandDelivered == -1)
            break;
        // Counts repeats only: a DisconnectRetryCount of 2 allows three sends.
        if (++attempt > p.DisconnectRetryCount) {
            usedUp = true;
            break;
        }
    }
    std::lock_guard guard(Lock);
    // Tested again because Lock was free for a moment after the loop, and an acknowledgement that
    // came in then still counts.
    if (usedUp && channel->CommandDelivered != -1)
        throw ERUVException::Fmt(40024, "Cannot disconnect %s %d for %d retries with %d msec delay.", "server session",
                                 channel->SessionID, p.DisconnectRetryCount, p.DisconnectDelay);
}

// Ends the resend-request thread of one side of the channel, then its
// packet threads (on the command side the one processing a server's
// disconnect may stay); 40036 when they do not end in ThreadsTerminateDelay.
void TRUVClientConnectionManager::stopChannelThreads(SessionChannel& channel, bool message)
{
    const TRUVConnectParams& p = channel.Session->ConnectParams;
    std::shared_ptr<TRUVPacketThread>& resender = message ? channel.MessageResender : channel.CommandResender;
    auto& listeners = message ? channel.MessageListeners : channel.CommandListeners;
    const char* side = message ? "message" : "command";
    const std::string name = "client session # " + std::to_string(channel.SessionID);
    auto notEnded = [&](const std::string& what) {
        return ERUVException::Fmt(40036, "Cannot free object \"%s\" due to some threads have not been finished yet: %s.",
                                  name.c_str(), what.c_str());
    };
    TLock lock(Lock);
    const int64_t resenderDeadline = NetClockMilliseconds() + p.ThreadsTerminateDelay;
    while (resender != nullptr) {
        resender->Terminated = true;
        Changed.notify_all();
        if (NetClockMilliseconds() >= resenderDeadline)
            throw notEnded(std::string(side) + " resend requesting thread");
        Changed.wait_until(lock, NetClockPoint(std::min(resenderDeadline, NetClockMilliseconds() + 10)));
    }
    const int64_t deadline = NetClockMilliseconds() + p.ThreadsTerminateDelay;
    // A thread that is processing a server's disconnect can be the one running this code, and
    // waiting for it to leave the list would be waiting for itself.
    const size_t staying = message ? 0 : size_t(std::max(DisconnectingCount, 0));
    while (listeners.size() > staying) {
        // Flagged again on every turn, which also reaches threads that joined the list after the
        // last one.
        for (const auto& thread : listeners)
            thread->Terminated = true;
        Changed.notify_all();
        if (NetClockMilliseconds() >= deadline)
            throw notEnded(std::to_string(listeners.size()) + " " + side + " listening threads");
        Changed.wait_until(lock, NetClockPoint(std::min(deadline, NetClockMilliseconds() + 10)));
    }
}

void TRUVClientConnectionManager::stopCommandThreads(SessionChannel& channel) { stopChannelThreads(channel, false); }

void TRUVClientConnectionManager::stopMessageThreads(SessionChannel& channel) { stopChannelThreads(channel, true); }

void TRUVClientConnectionManager::stopSessionThreads(SessionChannel& channel)
{
    stopCommandThreads(channel);
    stopMessageThreads(channel);
}

// Closes the channel, drops its lists and waits until no thread uses it any more. A second call
// returns at once because ListsAlive is already false. When the time-out throws, the lists are
// gone, but the object lives on through the shared_ptr of whoever still uses it.
void TRUVClientConnectionManager::freeSessionChannel(const std::shared_ptr<SessionChannel>& channel)
{
    TLock lock(Lock);
    if (!channel->ListsAlive)
        return;
    // Once the lists are gone the session may go: nothing of it is read
    // after that.
    const int32_t waitForTimeOut = channel->Session->ConnectParams.WaitForTimeOut;
    channel->CommandClosed = channel->MessageClosed = 255;
    channel->ReplyPackets.clear();
    channel->MessagePackets.clear();
    channel->CommandResendRequests.clear();
    channel->MessageResendRequests.clear();
    channel->ListsAlive = false;
    // Wakes senders and receivers out of their waits, so that they see the closed flags, throw and
    // release their use.
    Changed.notify_all();
    const int64_t deadline = NetClockMilliseconds() + waitForTimeOut;
    while (channel->UseCount > 0) {
        channel->CommandClosed = channel->MessageClosed = 255;
        if (NetClockMilliseconds() >= deadline)
            throw ERUVException::Fmt(40038, "Waiting for %s finishing - time out %d msec", "client session",
                                     waitForTimeOut);
        Changed.wait_until(lock, NetClockPoint(std::min(deadline, NetClockMilliseconds() + 10)));
    }
}

// Frees the network only if no channel is left on it, so the channel has to be out of Sessions
// first. Calling it again for the same number finds no entry and changes nothing.
void TRUVClientConnectionManager::freeNetworksOf(int32_t number)
{
    // Entries are moved out under Lock and released after it, so that a network does not end while
    // this thread holds the lock that its callbacks, such as ReceiveFailed, need.
    std::vector<std::shared_ptr<TRUVNetwork>> freed;
    {
        std::lock_guard guard(Lock);
        for (const auto& channel : Sessions)
            if (channel->NetworkNumber == number)
                return;
        for (auto it = Networks.begin(); it != Networks.end();) {
            if (it->Number == number) {
                freed.push_back(std::move(it->Network));
                it = Networks.erase(it);
            } else {
                ++it;
            }
        }
        Changed.notify_all();  // a listener waiting for a thread slot sees its network go
    }
    for (auto& network : freed) {
        // Gives up the table's reference only; a sender that still holds the network keeps it
        // alive until it is done. The count taken in Connect is returned afterwards.
        network.reset();
        DecThreadCount();
    }
}

// The order matters: close, stop the threads, leave Sessions, wait for the users, then free the
// network. If the threads do not end, the exception leaves the channel in Sessions, where a later
// call can find it. Without a channel it does nothing.
void TRUVClientConnectionManager::removeSession(const TRUVNetworkSession& session)
{
    const std::shared_ptr<SessionChannel> channel = findChannelFromNewest(session);
    if (channel == nullptr)
        return;
    {
        std::lock_guard guard(Lock);
        channel->CommandClosed = channel->MessageClosed = 255;
        Changed.notify_all();
    }
    const int32_t number = channel->NetworkNumber;
    stopSessionThreads(*channel);
    {
        std::lock_guard guard(Lock);
        std::erase(Sessions, channel);
    }
    freeSessionChannel(channel);
    freeNetworksOf(number);
}

// Ends every channel and then all networks. Each turn takes its channel off the list whatever
// fails on the way, so one stuck session cannot keep the loop from finishing.
void TRUVClientConnectionManager::DisconnectAll()
{
    for (;;) {
        std::shared_ptr<SessionChannel> channel;
        {
            std::lock_guard guard(Lock);
            if (Sessions.empty())
                break;
            channel = Sessions.front();
            channel->CommandClosed = channel->MessageClosed = 255;
            Changed.notify_all();
        }
        try {
            // Sent without waiting, so servers that no longer answer do not delay the shutdown by
            // their retries.
            sendDisconnect(channel, false);
        } catch (const std::exception&) {
            // The server may be gone; the channel ends all the same.
        }
        try {
            stopSessionThreads(*channel);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "Connection manager: %s\n", error.what());
        }
        {
            std::lock_guard guard(Lock);
            std::erase(Sessions, channel);
        }
        try {
            freeSessionChannel(channel);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "Connection manager: %s\n", error.what());
        }
    }
    std::vector<NetworkEntry> entries;
    {
        std::lock_guard guard(Lock);
        // Taken out in one step; the networks are then released without Lock, as in
        // freeNetworksOf.
        entries.swap(Networks);
        Changed.notify_all();
    }
    for (NetworkEntry& entry : entries) {
        entry.Network.reset();
        DecThreadCount();
    }
}

// Ends every session connected to this host and port, then tells each about it. The host is
// compared as text with RemoteHost, so another spelling of the same address does not match.
void TRUVClientConnectionManager::ConnectionDropped(TRUVNetwork* /*network*/, const std::string& host, int32_t port)
{
    // Each session taken is held (ManagerCalls) until its calls are done,
    // so that it cannot be freed under them.
    std::vector<TRUVNetworkSession*> dropped;
    {
        std::lock_guard guard(Lock);
        for (auto it = Sessions.rbegin(); it != Sessions.rend(); ++it) {
            const TRUVConnectParams& p = (*it)->Session->ConnectParams;
            if (p.RemoteHost == host && p.RemotePort == port) {
                dropped.push_back((*it)->Session);
                ++(*it)->Session->ManagerCalls;
            }
        }
    }
    // Runs without Lock, because removeSession waits for other threads and ConnectionLost runs the
    // session's own code.
    for (TRUVNetworkSession* session : dropped) {
        try {
            removeSession(*session);
        } catch (const std::exception& error) {
            session->ReportError(70, -1, error.what());
        }
        // Called after the removal, so the session normally has no channel left by then.
        session->ConnectionLost();
        std::lock_guard guard(Lock);
        // The session must not be touched after this: with the count at zero WaitForManagerCalls
        // may return and the session may be destroyed.
        --session->ManagerCalls;
        Changed.notify_all();
    }
}

// Reports a receive error to all sessions of the network but leaves their channels open. The
// sessions are held through ManagerCalls as in ConnectionDropped.
void TRUVClientConnectionManager::ReceiveFailed(TRUVNetwork* network, const std::string& text)
{
    std::vector<TRUVNetworkSession*> sessions;
    {
        std::lock_guard guard(Lock);
        int32_t number = 0;
        bool found = false;
        for (const NetworkEntry& entry : Networks)
            if (entry.Network.get() == network) {
                number = entry.Number;
                found = true;
            }
        // A network already taken out of the table has no sessions to report to.
        if (!found)
            return;
        for (const auto& channel : Sessions)
            if (channel->NetworkNumber == number) {
                sessions.push_back(channel->Session);
                ++channel->Session->ManagerCalls;
            }
    }
    for (TRUVNetworkSession* session : sessions) {
        session->ReportError(70, 40031, text);
        std::lock_guard guard(Lock);
        --session->ManagerCalls;
        Changed.notify_all();
    }
}

// Returns when no ConnectionDropped or ReceiveFailed call is still using the session, so it
// belongs before the session's destruction. Called from within such a callback it would wait for
// itself, as the count is lowered only after the callback returns.
void TRUVClientConnectionManager::WaitForManagerCalls(TRUVNetworkSession& session)
{
    TLock lock(Lock);
    while (session.ManagerCalls > 0)
        Changed.wait_for(lock, std::chrono::milliseconds(10));
}

// A second call keeps the existing manager and its sessions.
void StartClientConnectionManager()
{
    if (ClientConnectionManager == nullptr)
        ClientConnectionManager = new TRUVClientConnectionManager;
}

void StopClientConnectionManager()
{
    // The destructor disconnects all sessions and waits for the threads, and the global pointer
    // stays set during that time. With no manager the delete does nothing, and the network threads
    // are still shut down.
    delete ClientConnectionManager;
    ClientConnectionManager = nullptr;
    ShutdownNetworkThreads(3000);
}

}  // namespace ruv
