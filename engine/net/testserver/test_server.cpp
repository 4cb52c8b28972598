// The tests' echo server.
#include "engine/net/testserver/test_server.h"

#include "engine/net/testserver/served_session.h"

#include "engine/net/packets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <tuple>

namespace ruv {

namespace {

// Runs a UDP server on the loopback address whose single background thread receives packets,
// checks them and drives the transfers of each client session. The constructor binds the socket
// and starts serve(), which passes each datagram to handle() and calls tick() in between to repeat
// what was not acknowledged. handle() gathers packets into whole connect requests, messages and
// commands, and answers through sendTransfer(), which keeps the packets sent in the session for
// repeats. The public calls run on other threads, so they take lock_; the private senders and
// handlers expect it to be held already.
int64_t nowMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// How long an unacknowledged transfer is repeated before the server gives up
// on it.
constexpr int64_t RepeatLimitMilliseconds = 30000;

}  // namespace

// By link (host, port, network id, network number) and provisional
// session id.
struct TTestServer::TPendingConnects {
    // Holds requests that are still missing packets; an entry goes once its request is whole,
    // before it is parsed.
    std::map<std::tuple<std::string, int32_t, int32_t, int32_t, int32_t>, TIncoming> ByLink;
};

namespace {

// More packets than any connect request needs: the program name and the
// check block fit in 16 packets of the smallest size.
constexpr int32_t LargestConnectPacketNumber = 63;

}  // namespace


TTestServer::TTestServer(TTestServerOptions options)
    : options_(std::move(options)), pendingConnects_(std::make_unique<TPendingConnects>())
{
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_UDP);
    if (socket_ < 0)
        throw std::runtime_error("test server: no socket");
    sockaddr_in local{};
    local.sin_family = AF_INET;
    // Port 0 lets the system choose a free port, which getsockname reads back below.
    local.sin_port = htons(uint16_t(options_.Port));
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        // Closed by hand, because the destructor does not run when a constructor throws.
        close(socket_);
        throw std::runtime_error("test server: cannot bind port " + std::to_string(options_.Port));
    }
    // 4 << 20 is 4194304 bytes, room for the burst of packets a long transfer sends at once. The
    // system may grant less, and the server then relies on repeats.
    const int bufferSize = 4 << 20;
    setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &bufferSize, sizeof bufferSize);
    setsockopt(socket_, SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof bufferSize);
    socklen_t length = sizeof local;
    getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length);
    port_ = ntohs(local.sin_port);
    if (!options_.RequestLog.empty())
        requestLog_ = std::make_unique<std::ofstream>(options_.RequestLog, std::ios::app);
    stopSignal_ = eventfd(0, EFD_CLOEXEC);
    // Started last, since serve() uses the socket, the stop signal and the log from its first pass
    // on.
    thread_ = std::thread([this] { serve(); });
}

// The order matters: the disconnects need the open socket, the thread must have ended before the
// descriptors it polls are closed, and the sessions go once nothing can reach them.
TTestServer::~TTestServer()
{
    DisconnectAll();
    const uint64_t one = 1;
    if (write(stopSignal_, &one, sizeof one) < 0) {
    }
    thread_.join();
    close(stopSignal_);
    close(socket_);
    std::lock_guard guard(lock_);
    sessions_.clear();
}

// While held, commands are still received, acknowledged and run, but their replies are not sent.
// Releasing the hold does not send the replies that were skipped.
void TTestServer::SetHold(bool hold)
{
    std::lock_guard guard(lock_);
    hold_ = hold;
}

// While muted, datagrams are still read from the socket and dropped, and tick() is skipped, so
// nothing is repeated. Direct calls such as SendMessage still send.
void TTestServer::SetMute(bool mute)
{
    std::lock_guard guard(lock_);
    mute_ = mute;
}

size_t TTestServer::SessionCount()
{
    std::lock_guard guard(lock_);
    size_t open = 0;
    // Closed sessions stay in the list, so its size alone would count too many.
    for (const auto& session : sessions_)
        open += session->Closed ? 0 : 1;
    return open;
}

void TTestServer::serve()
{
    // Larger than any UDP payload, so no datagram is cut short.
    std::vector<uint8_t> buffer(65536);
    for (;;) {
        pollfd waits[2] = {{socket_, POLLIN, 0}, {stopSignal_, POLLIN, 0}};
        // The timeout of 5 ms lets tick() run regularly even when no packet arrives.
        poll(waits, 2, 5);
        if (waits[1].revents != 0)
            return;
        // Reads until the socket is empty. The poll result does not change inside the loop; the
        // non-blocking recvfrom ends it by failing when nothing is left.
        while ((waits[0].revents & POLLIN) != 0) {
            sockaddr_in sender{};
            socklen_t senderLength = sizeof sender;
            const ssize_t received = recvfrom(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                              reinterpret_cast<sockaddr*>(&sender), &senderLength);
            if (received < 0)
                break;
            char address[INET_ADDRSTRLEN] = {};
            inet_ntop(AF_INET, &sender.sin_addr, address, sizeof address);
            // Taken anew for each datagram, so a public call can get in between two of them.
            std::lock_guard guard(lock_);
            if (!mute_)
                handle(buffer.data(), int32_t(received), address, ntohs(sender.sin_port));
        }
        std::lock_guard guard(lock_);
        if (!mute_)
            tick();
    }
}

// Takes the packet by value, so stamping the checksum changes this copy and not the one kept for
// repeats. The result of sendto is ignored: a lost transfer packet is made up for by tick() or a
// resend request.
void TTestServer::sendTo(TSession& session, std::vector<uint8_t> packet)
{
    StampPacketCRC(packet.data(), int32_t(packet.size()));
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(uint16_t(session.Port));
    inet_pton(AF_INET, session.Host.c_str(), &remote.sin_addr);
    sendto(socket_, packet.data(), packet.size(), 0, reinterpret_cast<const sockaddr*>(&remote), sizeof remote);
}

// Sends a packet that is a header alone. It is not kept for repeats.
void TTestServer::sendControl(TSession& session, uint8_t type, int32_t messageNumber, int32_t packetNumber)
{
    PacketHeader header;
    header.Signature = ServerSignature;
    header.DestinationID = session.NetworkID;
    header.SourceID = options_.ServerID;
    header.NetworkNumber = session.NetworkNumber;
    header.SessionID = session.SessionID;
    header.MessageNumber = messageNumber;
    header.PacketNumber = packetNumber;
    header.PacketType = type;
    std::vector<uint8_t> packet(PacketHeaderSize);
    WritePacketHeader(header, packet.data());
    sendTo(session, std::move(packet));
}

void TTestServer::sendTransfer(TSession& session, uint8_t type, int32_t messageNumber,
                               const std::vector<uint8_t>& payload, bool message)
{
    PacketHeader header;
    header.Signature = ServerSignature;
    header.DestinationID = session.NetworkID;
    header.SourceID = options_.ServerID;
    header.NetworkNumber = session.NetworkNumber;
    // The client learns its session id from the connect reply itself, so that reply must still be
    // addressed to the provisional id.
    header.SessionID = type == ptConnectReply ? session.ProvisionalID : session.SessionID;
    header.MessageNumber = messageNumber;
    header.PacketType = type;
    // Each session has one slot for replies and one for messages. A new transfer replaces the
    // slot's previous one, whose packets can then no longer be resent.
    TOutgoing& out = message ? session.Message : session.Reply;
    out.Number = messageNumber;
    out.Packets = FrameTransfer(header, payload.data(), int64_t(payload.size()), session.PacketSize);
    // The client takes type 4 on a transfer's last packet only: the others
    // of a longer block of server test data go as reply data (type 0).
    if (type == ptServerTestData)
        for (size_t i = 0; i + 1 < out.Packets.size(); ++i)
            out.Packets[i][32] = ptReplyData;
    // Stamped after the type bytes are changed above, since the checksum must match the final
    // bytes.
    for (auto& packet : out.Packets)
        StampPacketCRC(packet.data(), int32_t(packet.size()));
    // A connect reply counts as acknowledged at once, so tick() never repeats it; the client gets
    // another by repeating its request.
    out.Acknowledged = type == ptConnectReply;
    out.Started = out.LastSent = nowMilliseconds();
    for (const auto& packet : out.Packets)
        sendTo(session, packet);
}

// The connect reply, packed with the compression the client asked for (it
// adopts the granted one only after reading this).
void TTestServer::sendConnectReply(TSession& session)
{
    const std::vector<uint8_t> answer =
        WriteConnectReply({session.PacketSize, session.Algorithm, session.Mode, session.SessionID});
    sendTransfer(session, ptConnectReply, 0,
                 EncodePayload(options_.ConnectionCrypto, session.AskedAlgorithm, session.AskedMode, answer.data(),
                               int64_t(answer.size())),
                 false);
}

void TTestServer::sendDisconnect(TSession& session)
{
    sendControl(session, ptDisconnect, session.CompletedCommand + 1, 0);
    session.Closed = true;
}

void TTestServer::handle(const uint8_t* data, int32_t size, const std::string& host, int32_t port)
{
    // Short or damaged packets are dropped without an answer, leaving recovery to the sender's
    // repeats.
    if (size < PacketHeaderSize || !PacketCRCHolds(data, size))
        return;
    const PacketHeader header = ReadPacketHeader(data);
    if (header.Signature != ClientSignature || header.DestinationID != options_.ServerID)
        return;
    // The whole type byte selects the control packets in the switch and tells whether a packet is
    // the last one; kind tells which sort of transfer it belongs to.
    const uint8_t type = header.PacketType;
    const uint8_t kind = PacketBaseType(type);
    const uint8_t* payload = data + PacketHeaderSize;
    const int32_t payloadSize = size - PacketHeaderSize;
    auto sameLink = [&](const TSession& session) {
        return session.Host == host && session.Port == port && session.NetworkID == header.SourceID &&
               session.NetworkNumber == header.NetworkNumber;
    };

    if (kind == ptConnectRequest) {
        // A repeated request for a session already made gets the same reply again instead of a
        // second session.
        for (const auto& session : sessions_)
            if (sameLink(*session) && session->ProvisionalID == header.SessionID) {
                sendConnectReply(*session);
                return;
            }
        // The request may come in several packets, in any order and more
        // than once; it is read once all of them are there.
        if (header.PacketNumber < 0 || header.PacketNumber > LargestConnectPacketNumber)
            return;
        const auto key = std::make_tuple(host, port, header.SourceID, header.NetworkNumber, header.SessionID);
        // Bounds the memory held by unfinished requests: with 1025 entries all are dropped, and
        // those clients start over with their next repeat.
        if (pendingConnects_->ByLink.size() > 1024)
            pendingConnects_->ByLink.clear();
        TIncoming& in = pendingConnects_->ByLink[key];
        if (in.Number != header.MessageNumber)
            in.Reset(header.MessageNumber);
        // A duplicate overwrites its own entry, so the map's size counts distinct packets. With
        // packets 0 and 2 here and 2 the last, the size is 2 and not 3, so the request waits for
        // packet 1.
        in.Payloads[header.PacketNumber].assign(payload, payload + payloadSize);
        if (IsLastPacket(type))
            in.Last = header.PacketNumber;
        if (!in.Complete())
            return;
        const std::vector<uint8_t> whole = in.Joined();
        // Ends the life of the entry that in refers to, so the bytes are joined into their own
        // vector first.
        pendingConnects_->ByLink.erase(key);
        TConnectRequest request;
        if (!ReadConnectRequest(whole.data(), int32_t(whole.size()), request))
            return;
        auto session = std::make_unique<TSession>();
        session->Host = host;
        session->Port = port;
        session->NetworkID = header.SourceID;
        session->NetworkNumber = header.NetworkNumber;
        session->ProvisionalID = header.SessionID;
        session->PacketSize = std::clamp(request.PacketSize, MinAgreedPacketSize, options_.LargestPacketSize);
        session->AskedAlgorithm = request.CompressionAlgorithm;
        session->AskedMode = request.CompressionMode;
        // A negative option grants the algorithm the client asked for; any other value overrides
        // it. AskedAlgorithm is kept apart because the connect reply is still packed with it.
        session->Algorithm =
            options_.Compression >= 0 ? uint8_t(options_.Compression) : request.CompressionAlgorithm;
        session->Mode = request.CompressionMode;
        // A check block that does not verify is answered with a disconnect. The session object
        // only carries the address for that packet and is never added to sessions_.
        if (!VerifyCryptoCheckBlock(options_.ConnectionCrypto, request.CheckBlock.data(),
                                    int64_t(request.CheckBlock.size()))) {
            session->SessionID = header.SessionID;
            sendControl(*session, ptDisconnect, 0, 0);
            return;
        }
        session->SessionID = nextSessionID_++;
        // The reference stays valid after the move, which hands over the pointer and leaves the
        // object in place.
        TSession& made = *session;
        sessions_.push_back(std::move(session));
        sendConnectReply(made);
        return;
    }

    TSession* found = nullptr;
    // Closed sessions are matched too, so a client that repeats its disconnect still gets it
    // confirmed.
    for (const auto& session : sessions_)
        if (sameLink(*session) && session->SessionID == header.SessionID)
            found = session.get();
    if (found == nullptr)
        return;
    TSession& session = *found;
    const int32_t number = header.MessageNumber;

    switch (type) {
        case ptDisconnect:
            sendControl(session, ptCommandDone, number, 0);
            session.Closed = true;
            session.SignOut();
            return;
        case ptCommandDone:
            if (session.Reply.Number == number)
                session.Reply.Acknowledged = true;
            return;
        // Acknowledging the message under way frees the slot for the next queued one. An
        // acknowledgement with another number changes nothing.
        case ptMessageDone:
            if (session.Message.Number == number && !session.Message.Acknowledged) {
                session.Message.Acknowledged = true;
                sendQueuedMessage(session);
            }
            return;
        // The packets stay in the slot after the acknowledgement, so a late request can be met
        // until the next transfer replaces them.
        case ptCommandResend:
            if (session.Reply.Number == number && header.PacketNumber >= 0 &&
                header.PacketNumber < int32_t(session.Reply.Packets.size()))
                sendTo(session, session.Reply.Packets[size_t(header.PacketNumber)]);
            return;
        case ptMessageResend:
            if (session.Message.Number == number && header.PacketNumber >= 0 &&
                header.PacketNumber < int32_t(session.Message.Packets.size()))
                sendTo(session, session.Message.Packets[size_t(header.PacketNumber)]);
            return;
        case ptKeepAlive:
            ++keepAliveEchoes_;
            return;
        default:
            break;
    }
    if (session.Closed)
        return;

    if (kind == ptMessage) {
        // CompletedMessage starts at -1, so number 0 is the first accepted. A repeat of a finished
        // message is acknowledged again but not counted again.
        if (number <= session.CompletedMessage) {
            sendControl(session, ptMessageDone, number, 0);
            return;
        }
        TIncoming& in = session.InMessage;
        if (in.Number != number)
            in.Reset(number);
        in.Payloads[header.PacketNumber].assign(payload, payload + payloadSize);
        if (IsLastPacket(type))
            in.Last = header.PacketNumber;
        if (in.Complete()) {
            sendControl(session, ptMessageDone, number, 0);
            session.CompletedMessage = number;
            ++messagesReceived_;
        }
        return;
    }

    if (kind != ptReplyData && kind != ptTestData && kind != ptRoundTrip && kind != ptCommand)
        return;
    // Reply data coming from the client is its echo of server test data. SendServerTest sends
    // under the number of the last completed command, so the repeat check below would wrongly take
    // each echo for an old command.
    const bool echo = kind == ptReplyData;
    if (!echo && number <= session.CompletedCommand) {
        sendControl(session, ptCommandDone, number, 0);
        return;
    }
    // Kept apart, so that an echo and a command under different numbers do not reset each other's
    // packets.
    TIncoming& in = echo ? session.Echo : session.Command;
    if (in.Number != number)
        in.Reset(number);
    if (header.PacketNumber < 0)
        return;
    in.Payloads[header.PacketNumber].assign(payload, payload + payloadSize);
    in.LastArrival = nowMilliseconds();
    if (IsLastPacket(type))
        in.Last = header.PacketNumber;
    if (!in.Complete()) {
        // The client's last packet (first sent or repeated) asks what is
        // missing; the packets before it are still on their way.
        if (IsLastPacket(type) && nowMilliseconds() - in.LastAsked >= options_.ResendDelay) {
            // tick() reads the same time, so the two places that ask for missing packets share one
            // pause between requests.
            in.LastAsked = nowMilliseconds();
            for (int32_t missing = 0; missing < in.Last; ++missing)
                if (in.Payloads.count(missing) == 0)
                    sendControl(session, ptCommandResend, number, missing);
        }
        return;
    }
    // Confirms receipt before the command runs, so the client need not wait for the work to know
    // that it arrived.
    sendControl(session, ptCommandDone, number, 0);
    const std::vector<uint8_t> bytes = in.Joined();
    // Number -1 marks that nothing is being received, which also keeps tick() from asking for
    // packets.
    in.Reset(-1);
    if (echo) {
        ++serverTestEchoes_;
        return;
    }
    // Set before the payload is decoded, so a repeat is only acknowledged and the command never
    // runs twice, even if decoding fails.
    session.CompletedCommand = number;
    if (kind == ptCommand) {
        ++commandsRun_;
        std::vector<uint8_t> plain;
        if (!DecodePayload(options_.ConnectionCrypto, session.Algorithm, session.Mode, bytes.data(),
                           int64_t(bytes.size()), plain))
            return;
        // Without a folder the decoded command is sent back as its own reply. With one,
        // serveCommand's answer takes its place, and ReplyTap sees it unpacked, even while replies
        // are held.
        if (!options_.Folder.empty()) {
            plain = serveCommand(session, plain);
            if (options_.ReplyTap)
                options_.ReplyTap(plain);
        }
        if (!hold_)
            sendTransfer(session, ptCommand, number,
                         EncodePayload(options_.ConnectionCrypto, session.Algorithm, session.Mode, plain.data(),
                                       int64_t(plain.size())),
                         false);
    } else if (kind == ptTestData && !hold_) {
        // Test data goes back exactly as received, without being decoded. A round trip gets no
        // more than the acknowledgement above.
        sendTransfer(session, ptReplyData, number, bytes, false);
    }
}

void TTestServer::tick()
{
    const int64_t now = nowMilliseconds();
    for (const auto& session : sessions_) {
        if (session->Closed)
            continue;
        for (TOutgoing* out : {&session->Reply, &session->Message}) {
            if (out->Acknowledged || out->Packets.empty())
                continue;
            // After 30000 ms the transfer is treated as acknowledged to end its repeats. For a
            // message this also lets the next queued one go, so a silent client does not block the
            // queue forever.
            if (now - out->Started > RepeatLimitMilliseconds) {
                out->Acknowledged = true;
                if (out == &session->Message)
                    sendQueuedMessage(*session);
                continue;
            }
            if (now - out->LastSent >= options_.ResendDelay) {
                out->LastSent = now;
                // Repeating the last packet alone is enough to show the client where the transfer
                // ends; it can then ask for the others by number.
                sendTo(*session, out->Packets.back());
            }
        }
        TIncoming& in = session->Command;
        // Asks only when the last packet is known, since without it the number of packets is
        // unknown. Waiting two delays after the latest arrival spares a transfer that is still
        // coming in: with a delay of 100 ms, it must have been quiet for 200 ms.
        if (in.Number >= 0 && in.Last >= 0 && !in.Complete() && now - in.LastAsked >= options_.ResendDelay &&
            now - in.LastArrival >= 2 * options_.ResendDelay) {
            in.LastAsked = now;
            for (int32_t missing = 0; missing < in.Last; ++missing)
                if (in.Payloads.count(missing) == 0)
                    sendControl(*session, ptCommandResend, in.Number, missing);
        }
    }
}

void TTestServer::SendKeepAlive()
{
    std::lock_guard guard(lock_);
    for (const auto& session : sessions_)
        if (!session->Closed)
            sendControl(*session, ptKeepAlive, 0, 0);
}

void TTestServer::SendServerTest(int32_t size)
{
    std::lock_guard guard(lock_);
    // A negative size becomes an empty block.
    std::vector<uint8_t> data(size_t(std::max(size, 0)));
    // The bytes run 5, 18, 31 and so on, wrapping at 256: index 19 gives 252 and index 20 gives 9.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 13 + 5);
    // The block takes the reply slot, so it replaces the packets of the session's last reply.
    for (const auto& session : sessions_)
        if (!session->Closed)
            sendTransfer(*session, ptServerTestData, session->CompletedCommand,
                         EncodePayload(options_.ConnectionCrypto, session->Algorithm, session->Mode, data.data(),
                                       int64_t(data.size())),
                         false);
}

void TTestServer::SendMessage(const std::vector<uint8_t>& message)
{
    std::lock_guard guard(lock_);
    for (const auto& session : sessions_)
        if (!session->Closed) {
            // Queued first even when the slot is free, so messages leave in the order they were
            // given.
            session->QueuedMessages.push_back(message);
            if (session->Message.Acknowledged)
                sendQueuedMessage(*session);
        }
}

void TTestServer::sendQueuedMessage(TSession& session)
{
    if (session.QueuedMessages.empty() || session.Closed)
        return;
    const std::vector<uint8_t> message = std::move(session.QueuedMessages.front());
    session.QueuedMessages.erase(session.QueuedMessages.begin());
    // The number is taken only when a message is really sent, so a session's messages count up
    // from 0 without gaps.
    sendTransfer(session, ptMessage, session.OutMessageNumber++,
                 EncodePayload(options_.ConnectionCrypto, session.Algorithm, session.Mode, message.data(),
                               int64_t(message.size())),
                 true);
}

// Closes each open session right after sending its disconnect, without waiting for the client to
// confirm. Sessions already closed are passed over, so a second call sends nothing to them.
void TTestServer::DisconnectAll()
{
    std::lock_guard guard(lock_);
    for (const auto& session : sessions_)
        if (!session->Closed)
            sendDisconnect(*session);
}

}  // namespace ruv
