// The receiving side of the connection manager: a thread for every
// datagram, the filing of one packet into its channel, the control packets
// the client answers with and the resend-request threads.
#include "engine/net/connection_manager.h"

#include "base/errors/errors.h"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace ruv {

namespace {

using TLock = std::unique_lock<std::recursive_mutex>;

// Names the calling thread by its kernel id and its pthread handle, so it has to run on the thread
// the report is about.
std::string threadName()
{
    return "Client Command listener thread # " + std::to_string(gettid()) + "/" +
           std::to_string(static_cast<unsigned long long>(pthread_self()));
}

// Removing a job that is not listed does nothing, so this can run on both lists and more than
// once.
void leave(std::vector<std::shared_ptr<TRUVPacketThread>>& list, const std::shared_ptr<TRUVPacketThread>& job)
{
    std::erase(list, job);
}

}  // namespace

// Removes a packet thread from its channel's listener lists on every way out.
struct TRUVPacketFiling {
    TRUVClientConnectionManager& manager;
    // Null until admission has put the job on a list, and set back to null by a path that leaves
    // early; the destructor then has nothing to do.
    std::shared_ptr<SessionChannel> channel;
    std::shared_ptr<TRUVPacketThread> job;

    // The lock is recursive, so this also works while the caller holds it. The notification wakes
    // a thread waiting for the lists to empty.
    void leaveLists()
    {
        if (channel == nullptr)
            return;
        std::lock_guard guard(manager.Lock);
        leave(channel->CommandListeners, job);
        leave(channel->MessageListeners, job);
        manager.Changed.notify_all();
    }
    ~TRUVPacketFiling() { leaveLists(); }
};

// Without a channel the report goes to the first listed session, with a note saying so; with no
// session at all it is dropped. ReportError is called after this method's hold of the lock has
// ended, so a session's handler does not run under it.
void TRUVClientConnectionManager::reportThreadError(const std::shared_ptr<SessionChannel>& channel, int32_t code,
                                                    const char* phase, const std::string& message)
{
    TRUVNetworkSession* session = nullptr;
    std::string text = threadName() + phase;
    {
        std::lock_guard guard(Lock);
        if (channel != nullptr) {
            session = channel->Session;
        } else {
            text += " Session does not exist. ";
            if (!Sessions.empty())
                session = Sessions.front()->Session;
        }
    }
    text += message;
    if (session != nullptr)
        session->ReportError(code, -1, text);
}

// Finds the network's number by comparing pointers, without touching the network, then looks for a
// channel of that number whose server has this host and port. A network no longer listed gives
// false, as a stranger does.
bool TRUVClientConnectionManager::FromChannelServer(const TRUVNetwork* network, const uint8_t* packet,
                                                    int32_t port, const std::string& host)
{
    (void)packet;
    std::lock_guard guard(Lock);
    for (const NetworkEntry& entry : Networks) {
        if (entry.Network.get() != network)
            continue;
        for (const auto& channel : Sessions)
            if (channel->NetworkNumber == entry.Number && channel->ServerAddress == host &&
                channel->ServerPort == port)
                return true;
    }
    return false;
}

// Runs on the endpoint's listener thread. It takes a place in the thread count, waiting for one if
// need be, and hands the packet to a detached thread that calls FilePacket, so filing and session
// handlers do not hold up the listener.
void TRUVClientConnectionManager::ReceivePacket(std::vector<uint8_t> packet, int32_t port, const std::string& host,
                                                TRUVNetwork* network)
{
    if (Destroying)
        return;
    // Only a channel's server may reach the packet threads: anything else is
    // dropped here, before a thread is spent on it.
    if (!FromChannelServer(network, packet.data(), port, host))
        return;
    // The listener never holds a reference to its network: the last one
    // let go on it would make the endpoint join its own thread.
    {
        TLock lock(Lock);
        auto listed = [&] {
            return std::any_of(Networks.begin(), Networks.end(),
                               [&](const NetworkEntry& entry) { return entry.Network.get() == network; });
        };
        // The network may have left the list since the sender was checked, as the lock was let go
        // in between.
        if (!listed())
            return;
        const int64_t deadline = NetClockMilliseconds() + ThreadWaitTimeOut;
        // Each wake checks everything again, because the wait lets go of the lock and the manager
        // may have begun to end or dropped the network meanwhile.
        while (ThreadCount >= MaxThreadCount) {
            if (Destroying || !listed())
                return;
            // The packet is given up once the wait has run out. The session is picked under the
            // lock but told after it is released.
            if (NetClockMilliseconds() >= deadline) {
                TRUVNetworkSession* first = Sessions.empty() ? nullptr : Sessions.front()->Session;
                lock.unlock();
                if (first != nullptr)
                    first->ReportError(80, 40516,
                                       "Cannot create listener thread -- too many threads. Maximum threads count "
                                       "must be > 8. MaxThreadCount=" +
                                           std::to_string(MaxThreadCount));
                return;
            }
            // The wait releases one hold of the recursive lock, so this thread must not hold it a
            // second time, or no other thread could lower the count.
            Changed.wait_until(lock, NetClockPoint(deadline));
        }
        // Counted in the same hold of the lock as the check, so two listeners cannot both take the
        // last place.
        IncThreadCount();
    }
    auto job = std::make_shared<TRUVPacketThread>();
    try {
        std::thread([this, packet = std::move(packet), port, host, network, job]() mutable {
            try {
                // This reference keeps the network alive while the packet is filed. If it turns
                // out to be the last one, the network ends on this thread and not on its own
                // listener. It goes before DecThreadCount, so the network is let go before the
                // thread stops being counted.
                std::shared_ptr<TRUVNetwork> owner;
                {
                    std::lock_guard guard(Lock);
                    for (const NetworkEntry& entry : Networks)
                        if (entry.Network.get() == network)
                            owner = entry.Network;
                }
                if (owner != nullptr)
                    FilePacket(std::move(packet), port, host, owner, job);
            } catch (const std::exception& error) {
                // Reached by whatever FilePacket throws, such as an unknown control code or the
                // failure kept from a disconnect. An exception leaving a detached thread would end
                // the process.
                reportThreadError(nullptr, 70, " - Error in Execute method: ", error.what());
            }
            DecThreadCount();
        }).detach();
    } catch (const std::exception& error) {
        // The thread never started, so the place it was counted for is given back here.
        DecThreadCount();
        reportThreadError(nullptr, 70, " - Error in Create method: ", error.what());
    }
}

// Judges the packet in order: checksum, signature, network, channel, source id, packet number and
// message number. Only then is it stored as reply or message data, or acted on as a control
// packet. The lock is held from the network check on, except where a branch releases it or waits.
void TRUVClientConnectionManager::FilePacket(std::vector<uint8_t> packet, int32_t port, const std::string& host,
                                             const std::shared_ptr<TRUVNetwork>& network,
                                             const std::shared_ptr<TRUVPacketThread>& job)
{
    if (packet.size() < size_t(PacketHeaderSize))
        return;
    const int32_t size = int32_t(packet.size());
    PacketHeader header = ReadPacketHeader(packet.data());
    // Checked before any field is relied on. The sender is asked for the packet again by the
    // numbers in its own header: a damaged packet 3 of message 6 is answered with a resend request
    // for packet 3 of message 6.
    if (!PacketCRCHolds(packet.data(), size)) {
        PacketHeader answer = header;
        answer.DestinationID = header.SourceID;
        sendControlPacket(answer, false, header.PacketNumber, port, host, *network);
        return;
    }
    if (header.Signature != ServerSignature)
        return;

    // Declared before the lock and so destroyed after it: on the way out the lock is released
    // first, and leaving the lists takes it anew.
    TRUVPacketFiling filing{*this, nullptr, job};
    TLock lock(Lock);
    if (networkOf(header.NetworkNumber).get() != network.get())
        return;
    std::shared_ptr<SessionChannel> channel;
    for (const auto& candidate : Sessions)
        if (candidate->NetworkNumber == header.NetworkNumber && candidate->SessionID == header.SessionID)
            channel = candidate;
    // ReceivePacket accepted the server of any channel on this network; here the sender must be
    // the server of the very channel the header names.
    if (channel == nullptr || channel->ServerAddress != host || channel->ServerPort != port)
        return;
    SessionChannel& c = *channel;
    TRUVNetworkSession& session = *c.Session;
    const TRUVConnectParams& p = session.ConnectParams;
    const uint8_t type = header.PacketType;
    const bool messageData = IsMessageDataType(type);
    // Once either side of the channel is closed, message data is dropped without an answer.
    if (messageData && (c.MessageClosed != 0 || c.CommandClosed != 0))
        return;
    if (header.SourceID != p.ServerID)
        return;
    const bool replyData = IsReplyDataType(type);
    if ((replyData || messageData) &&
        (header.PacketNumber < 0 || header.PacketNumber > HighestPacketNumber(p.PacketSize))) {
        // A packet of the reply under way numbered past the largest
        // transfer shows a reply larger than any the client takes: its wait
        // ends in the size error rather than in a time-out.
        if (replyData && header.PacketNumber > 0 && header.MessageNumber == c.CommandNumber && c.ListsAlive &&
            c.ReplyState != -1) {
            // Worked out in 64 bits, since packet 2000000000 with 95 payload bytes a packet shows
            // 190000000000 bytes, far past what 32 bits hold.
            const int64_t shown = int64_t(header.PacketNumber) * (p.PacketSize - PacketHeaderSize);
            c.OversizeReply = std::max(c.OversizeReply, shown);
            Changed.notify_all();
        }
        return;
    }

    // Admission by message number.
    if (type == ptMessageResend || type == ptMessageDone) {
        if (header.MessageNumber != c.OutMessageNumber)
            return;
    } else if (messageData) {
        // An older message has been delivered already and its sender may have missed the
        // acknowledgement, so it is told again and nothing is filed. A newer one is dropped
        // without an answer.
        if (header.MessageNumber < c.InMessageNumber) {
            sendCompletion(c, true, header.MessageNumber);
            return;
        }
        if (header.MessageNumber > c.InMessageNumber || !c.ListsAlive)
            return;
        c.MessageListeners.push_back(job);
        filing.channel = channel;
    } else if (type == ptDisconnect || type == ptKeepAlive) {
        if (!c.ListsAlive)
            return;
        c.CommandListeners.push_back(job);
        filing.channel = channel;
    } else {
        // Everything else, reply data included, belongs to the current command: an older number is
        // acknowledged again, a newer one dropped.
        if (header.MessageNumber < c.CommandNumber) {
            sendCompletion(c, false, header.MessageNumber);
            return;
        }
        if (header.MessageNumber > c.CommandNumber || !c.ListsAlive)
            return;
        c.CommandListeners.push_back(job);
        filing.channel = channel;
    }

    const int64_t chunk = p.PacketSize - PacketHeaderSize;
    // Stores the packet at its number and returns true, or returns false for a repeat or an
    // oversized transfer. On success the packet is moved away, so the code after a call must work
    // from header, type and size.
    auto fileInto = [&](std::vector<std::vector<uint8_t>>& packets, int64_t& oversize, int32_t& last) -> bool {
        const size_t number = size_t(header.PacketNumber);
        if (number < packets.size() && !packets[number].empty())
            return false;
        if (IsLastPacket(type)) {
            // The last packet gives the whole size: number 2 with 10 payload bytes and 95 to a
            // packet shows 2 * 95 + 10 = 200.
            const int64_t shown = int64_t(number) * chunk + (size - PacketHeaderSize);
            if (shown > MaxTransferSize) {
                oversize = shown;
                Changed.notify_all();
                return false;
            }
            // Byte 32 is the last of the 33 header bytes and holds the type. Storing it without
            // the last-packet mark, 10 for 74, lets the kind of the transfer be read from it
            // later.
            packet[32] = PacketBaseType(type);
            last = int32_t(number);
        }
        // Places skipped by an early packet stay empty, and an empty place is how a missing packet
        // is recognised.
        if (number >= packets.size())
            packets.resize(number + 1);
        packets[number] = std::move(packet);
        return true;
    };
    // The length must be exactly last + 1, so a packet filed beyond the last number keeps the
    // transfer from counting as whole.
    auto complete = [](const std::vector<std::vector<uint8_t>>& packets, int32_t last) {
        return last >= 0 && packets.size() == size_t(last) + 1 &&
               std::none_of(packets.begin(), packets.end(), [](const auto& entry) { return entry.empty(); });
    };
    PacketHeader resendHeader = header;
    resendHeader.DestinationID = p.ServerID;
    resendHeader.PacketType = PacketBaseType(type);

    if (replyData) {
        // Once a reply has been taken, its state no longer says that it was whole. Without this
        // test a late repeat of its last packet would be filed as the start of a new reply.
        const bool repeatOfTaken = IsLastPacket(type) && header.MessageNumber == c.TakenReplyNumber &&
                                   PacketBaseType(type) == c.TakenReplyKind;
        if (c.ReplyState == -1 || repeatOfTaken) {
            sendCompletion(c, false, c.CommandNumber);
            return;
        }
        if (!c.ListsAlive || job->Terminated)
            return;
        if (!fileInto(c.ReplyPackets, c.OversizeReply, c.ReplyLast))
            return;
        c.ReplyState = complete(c.ReplyPackets, c.ReplyLast) ? -1 : 1;
        Changed.notify_all();
        // Only the last packet tells how many there should be, so requests start with it. One
        // requesting thread at a time serves the channel's replies.
        if (IsLastPacket(type) && c.ReplyState != -1 && c.CommandResender == nullptr)
            startResender(channel, false, resendHeader, network, host, port);
        if (c.ReplyState == -1) {
            if (c.CommandResender != nullptr)
                c.CommandResender->Terminated = true;
            // The kind of the transfer is its last packet's, whichever
            // packet completed it.
            const uint8_t base = c.ReplyPackets[size_t(c.ReplyLast)][32];
            // A connect reply gets no acknowledgement. It stands for the delivery of the connect
            // command itself, which is what the connecting thread is woken for.
            if (base == ptConnectReply) {
                c.CommandDelivered = -1;
                Changed.notify_all();
                lock.unlock();
                std::this_thread::yield();
                return;
            }
            sendCompletion(c, false, c.CommandNumber);
            if (base == ptServerTestData || base == ptTestData) {
                // The echo waits for this reply's own threads to end: this
                // thread leaves its list first.
                lock.unlock();
                filing.leaveLists();
                // The lists have been left already, so the destructor must not do it again.
                filing.channel = nullptr;
                std::vector<uint8_t> echo = ReceiveReply(session);
                SendData(session, echo.data(), ptReplyData, int32_t(echo.size()));
            }
        }
        return;
    }

    if (messageData) {
        // The message is whole but another thread has not taken it yet; this repeat is
        // acknowledged and leaves the delivery to that thread.
        if (header.MessageNumber == c.InMessageNumber && c.MessageState == -1) {
            sendCompletion(c, true, c.InMessageNumber);
            return;
        }
        if (!c.ListsAlive || job->Terminated)
            return;
        const bool last = IsLastPacket(type);
        if (fileInto(c.MessagePackets, c.OversizeMessage, c.MessageLast)) {
            c.MessageState = complete(c.MessagePackets, c.MessageLast) ? -1 : 1;
            Changed.notify_all();
            if (last && c.MessageState != -1 && c.MessageResender == nullptr)
                startResender(channel, true, resendHeader, network, host, port);
            if (job->Terminated)
                return;
        } else if (c.OversizeMessage > 0) {
            return;
        }
        if (c.MessageState != -1)
            return;
        if (c.MessageResender != nullptr)
            c.MessageResender->Terminated = true;
        // The server is told before the session gets the message, so a slow handler does not make
        // it send again.
        sendCompletion(c, true, header.MessageNumber);
        // The requesting thread works on the same packet list, so the list is not taken until that
        // thread has cleared its slot. The wait releases the lock, which is why the conditions are
        // checked again after it.
        while (c.MessageResender != nullptr) {
            c.MessageResender->Terminated = true;
            Changed.notify_all();
            Changed.wait_until(lock, NetClockPoint(NetClockMilliseconds() + 10));
        }
        if (job->Terminated || c.MessageClosed != 0 || c.InMessageNumber != header.MessageNumber ||
            c.MessageState != -1)
            return;
        // Taken, numbered on and reset in one hold of the lock, so a second
        // thread of the same message cannot deliver it again.
        std::vector<uint8_t> encoded = takePackets(c.MessagePackets);
        c.MessageLast = -1;
        ++c.InMessageNumber;
        c.MessageState = 0;
        lock.unlock();
        // Runs without the lock, so the session may take its time or call the manager. The job
        // stays on the listener list until the handler returns.
        session.MessageReceived(decodeBuffer(c, encoded));
        return;
    }

    switch (type) {
        case ptKeepAlive:
            sendKeepAliveEcho(c);
            return;
        case ptDisconnect: {
            // Disconnects are handled one at a time: while one is under way, another is dropped
            // rather than queued.
            if (header.SessionID == -1 || DisconnectingCount > 0)
                return;
            ++DisconnectingCount;
            // Lowers the count on each way out, including the rethrow below; a count left above 0
            // would block later disconnects.
            struct TLowered {
                TRUVClientConnectionManager& manager;
                ~TLowered()
                {
                    std::lock_guard guard(manager.Lock);
                    --manager.DisconnectingCount;
                    manager.Changed.notify_all();
                }
            } lowered{*this};
            // From here on message data is refused. Letting go of the lock for a moment gives
            // woken waiters a chance to see the closed channel.
            c.CommandClosed = 255;
            Changed.notify_all();
            lock.unlock();
            std::this_thread::yield();
            lock.lock();
            c.CommandNumber = header.MessageNumber;
            // A failure to acknowledge or an exception from the check must not stop the removal,
            // so the first one is kept and thrown at the end, where the packet thread reports it.
            std::exception_ptr checkFailure;
            try {
                sendCompletion(c, false, c.CommandNumber);
            } catch (...) {
                checkFailure = std::current_exception();
            }
            try {
                session.CheckConnection();
            } catch (...) {
                if (checkFailure == nullptr)
                    checkFailure = std::current_exception();
            }
            if (!Destroying) {
                lock.unlock();
                // The thread must be off the lists before the channel is freed, or it would still
                // be counted among that channel's listeners.
                filing.leaveLists();
                filing.channel = nullptr;
                // Freed while still listed: a session waiting for its
                // channel to go sees the lists gone before the channel
                // leaves the list, and nothing of the session is read after.
                freeSessionChannel(channel);
                {
                    std::lock_guard guard(Lock);
                    std::erase(Sessions, channel);
                }
                // The network goes with its last channel, as on a disconnect
                // of the client's own.
                freeNetworksOf(channel->NetworkNumber);
            }
            if (checkFailure != nullptr)
                std::rethrow_exception(checkFailure);
            return;
        }
        case ptMessageResend:
            // A packet asked for again before the sender has dealt with the first request is
            // queued once.
            if (std::find(c.MessageResendRequests.begin(), c.MessageResendRequests.end(), header.PacketNumber) ==
                c.MessageResendRequests.end())
                c.MessageResendRequests.push_back(header.PacketNumber);
            Changed.notify_all();
            return;
        case ptCommandResend:
            if (std::find(c.CommandResendRequests.begin(), c.CommandResendRequests.end(), header.PacketNumber) ==
                c.CommandResendRequests.end())
                c.CommandResendRequests.push_back(header.PacketNumber);
            Changed.notify_all();
            return;
        case ptMessageDone:
            c.MessageDelivered = -1;
            // The message has arrived whole, so requests still queued for its packets are void.
            c.MessageResendRequests.clear();
            Changed.notify_all();
            return;
        case ptCommandDone:
            c.CommandDelivered = -1;
            c.CommandResendRequests.clear();
            Changed.notify_all();
            lock.unlock();
            std::this_thread::yield();
            return;
        default:
            // The type is shown as a signed byte, so 200 reads as -56. The throw ends this
            // thread's work and is reported by ReceivePacket.
            throw ERUVException::Fmt(40022, "Unknown control code: %d.", int32_t(int8_t(type)));
    }
}

// --- control packets ---

// A 33-byte control packet of the channel to its server.
void TRUVClientConnectionManager::sendChannelControl(SessionChannel& channel, uint8_t type, int32_t messageNumber)
{
    // A channel whose network is gone sends nothing and raises nothing.
    const std::shared_ptr<TRUVNetwork> network = networkOf(channel.NetworkNumber);
    if (network == nullptr)
        return;
    const TRUVConnectParams& p = channel.Session->ConnectParams;
    PacketHeader header;
    header.DestinationID = p.ServerID;
    header.NetworkNumber = channel.NetworkNumber;
    header.SessionID = channel.SessionID;
    header.MessageNumber = messageNumber;
    header.PacketType = type;
    uint8_t packet[PacketHeaderSize];
    WritePacketHeader(header, packet);
    // Goes to the address in the session's parameters, not to the one a packet came from.
    sendRaw(*network, packet, PacketHeaderSize, p.RemoteHost, p.RemotePort);
}

// A negative number stands for the current one of the chosen kind, incoming message or command.
void TRUVClientConnectionManager::sendCompletion(SessionChannel& channel, bool message, int32_t number)
{
    const int32_t current = message ? channel.InMessageNumber : channel.CommandNumber;
    sendChannelControl(channel, message ? ptMessageDone : ptCommandDone, number >= 0 ? number : current);
}

void TRUVClientConnectionManager::sendKeepAliveEcho(SessionChannel& channel)
{
    sendChannelControl(channel, ptKeepAlive, 0);
}

// Turns a received header into a resend request. A packet number of 0 or more is asked for and the
// destination stays as the caller set it; a negative one leaves the header's own packet number and
// addresses the sender.
void TRUVClientConnectionManager::sendControlPacket(const PacketHeader& header, bool message, int32_t packetNumber,
                                                    int32_t port, const std::string& host, TRUVNetwork& network)
{
    PacketHeader answer = header;
    // The copied header still bears the server's signature, which has to become the client's.
    answer.Signature = ClientSignature;
    answer.PacketType = message ? ptMessageResend : ptCommandResend;
    if (packetNumber >= 0)
        answer.PacketNumber = packetNumber;
    else
        answer.DestinationID = header.SourceID;
    uint8_t packet[PacketHeaderSize];
    WritePacketHeader(answer, packet);
    sendRaw(network, packet, PacketHeaderSize, host, port);
}

// --- resend-request threads ---

void TRUVClientConnectionManager::startResender(const std::shared_ptr<SessionChannel>& channel, bool message,
                                                PacketHeader header, const std::shared_ptr<TRUVNetwork>& network,
                                                const std::string& host, int32_t port)
{
    if (!StartThreads)
        return;
    // The slot is filled before the thread exists. FilePacket calls this with the lock held, so
    // the next packet already sees the slot taken and starts no second thread.
    auto job = std::make_shared<TRUVPacketThread>();
    (message ? channel->MessageResender : channel->CommandResender) = job;
    IncThreadCount();
    try {
        // Everything is captured by value, so the channel and the network stay alive as long as
        // the thread does.
        std::thread([this, channel, message, header, network, host, port, job] {
            try {
                runResender(channel, message, header, network, host, port, job);
            } catch (const std::exception& error) {
                reportThreadError(channel, message ? 72 : 71, " - Error in Execute method: ", error.what());
            }
            {
                std::lock_guard guard(Lock);
                auto& slot = message ? channel->MessageResender : channel->CommandResender;
                // Clears the slot only if it is still this job's; the notification then wakes the
                // thread that waits in FilePacket to take the message.
                if (slot == job)
                    slot = nullptr;
                Changed.notify_all();
            }
            DecThreadCount();
        }).detach();
    } catch (const std::exception& error) {
        (message ? channel->MessageResender : channel->CommandResender) = nullptr;
        --ThreadCount;
        reportThreadError(channel, message ? 72 : 71, " - Error in Create method: ", error.what());
    }
}

// Goes through the transfer's places in rounds, asking for each empty one, and ends when the
// transfer is whole, the job is terminated or the channel has moved on to another number.
void TRUVClientConnectionManager::runResender(const std::shared_ptr<SessionChannel>& channel, bool message,
                                              PacketHeader header, const std::shared_ptr<TRUVNetwork>& network,
                                              std::string host, int32_t port,
                                              const std::shared_ptr<TRUVPacketThread>& job)
{
    SessionChannel& c = *channel;
    const TRUVConnectParams& p = c.Session->ConnectParams;
    // References into the channel, so packets filed during a pause are seen at once; the channel
    // pointer held by the thread keeps them valid.
    auto& packets = message ? c.MessagePackets : c.ReplyPackets;
    auto& state = message ? c.MessageState : c.ReplyState;
    auto sameTransfer = [&] { return header.MessageNumber == (message ? c.InMessageNumber : c.CommandNumber); };
    TLock lock(Lock);
    // Waits with the lock released, which is when missing packets can be filed. Other
    // notifications wake it early, so it goes on until the time is up or the job is terminated; a
    // negative time counts as 0.
    auto pause = [&](int64_t milliseconds) {
        const int64_t until = NetClockMilliseconds() + std::max<int64_t>(milliseconds, 0);
        while (!job->Terminated && NetClockMilliseconds() < until)
            Changed.wait_until(lock, NetClockPoint(until));
    };
    for (;;) {
        bool missing = false;
        int32_t requests = 0;
        const size_t count = packets.size();
        for (size_t i = 0; i < count; ++i) {
            // Asked before each place, because the pause after a request may have let the transfer
            // end or be replaced.
            if (job->Terminated || !sameTransfer())
                return;
            // The list can have become shorter than count during a pause, so the index is checked
            // against its present length.
            if (c.ListsAlive && i < packets.size() && packets[i].empty()) {
                missing = true;
                ++requests;
                sendControlPacket(header, message, int32_t(i), port, host, *network);
                pause(p.ReceiveSleep);
            }
        }
        if (job->Terminated || !sameTransfer())
            return;
        // A transfer judged whole here has every packet up to its last one.
        if (!missing && count > 0) {
            state = -1;
            Changed.notify_all();
        }
        // With tuning on, the wait grows with what was asked for: a RoundTrip of 160 and 3
        // requests give 160 / 16 * 3 = 30 milliseconds. Otherwise it is the fixed RequestDelay.
        pause(p.ConnectionParamsTunning ? int64_t(c.RoundTrip / 16) * requests : p.RequestDelay);
        if (state == -1 || job->Terminated)
            return;
    }
}

}  // namespace ruv
