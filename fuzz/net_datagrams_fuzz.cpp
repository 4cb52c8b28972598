// libFuzzer target: datagrams a server might send, filed by the client's
// connection manager without threads. Input: byte 0 picks the channel state
// (bits 0-1: connecting, waiting for the reply to command 3, receiving
// message 2, a reply already complete) and bit 2 has every datagram's
// addressing (destination id, network number, session id) set to the
// channel's and its checksum stamped again, so that seeds taken from relay
// logs reach the filing; bit 3 makes the session's disconnect check raise; the rest is datagrams, each a two-byte
// little-endian length and its bytes. Each goes through the network's
// filters and the filing of one packet; then a completed reply is assembled
// and decoded. What the client would send is captured, not sent; every wait
// has a time-out that has already expired. A crash, a leak or an allocation
// past the packing's MaxMessageSize (64 MiB) plus its few words is a fault.
#include "base/errors/errors.h"
#include "engine/net/connection_manager.h"
#include "engine/net/packets.h"
#include "engine/net/testserver/probe_session.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

constexpr int32_t serverID = 9;
constexpr int32_t sessionID = 41;
constexpr int32_t serverPort = 40999;
const char* const serverHost = "127.0.0.1";

struct TFuzzClient {
    ruv::TProbeSession session;
    ruv::TRUVClientConnectionManager manager;
    std::shared_ptr<ruv::TRUVNetwork> network;

    TFuzzClient()
    {
        manager.StartThreads = false;
        manager.SendTap = [](const uint8_t*, int32_t, const std::string&, int32_t) {};
        ruv::TRUVConnectParams& p = session.ConnectParams;
        p.ServerID = serverID;
        p.RemotePort = serverPort;
        p.PacketSize = 256;
        p.SendTimeOut = -1;
        p.StartReceiveTimeOut = -1;
        p.ReceiveTimeOut = -1;
        p.WaitForTimeOut = -1;
        p.ThreadsTerminateDelay = -1;
        p.ReceiveSleep = 0;
        network = std::make_shared<ruv::TRUVNetwork>(&manager);
        manager.Networks.push_back({-2147483646, network});
    }
    ~TFuzzClient() { manager.Sessions.clear(); }

    std::shared_ptr<ruv::SessionChannel> Reset(uint8_t state)
    {
        std::lock_guard guard(manager.Lock);
        session.ClearRecords();
        session.Connecting = (state & 8) != 0;
        manager.Sessions.clear();
        manager.DisconnectingCount = 0;
        auto channel = std::make_shared<ruv::SessionChannel>();
        channel->Session = &session;
        channel->SessionID = sessionID;
        channel->NetworkNumber = -2147483646;
        channel->ServerAddress = serverHost;
        channel->ServerPort = serverPort;
        switch (state & 3) {
            case 0:  // connecting: the connect transfer, number 0
                break;
            case 1:
                channel->CommandNumber = 3;
                break;
            case 2:
                channel->InMessageNumber = 2;
                channel->MessageState = 1;
                break;
            default:
                channel->CommandNumber = 3;
                channel->ReplyPackets.assign(1, std::vector<uint8_t>(ruv::PacketHeaderSize + 4, 0));
                channel->ReplyLast = 0;
                channel->ReplyState = -1;
                break;
        }
        manager.Sessions.push_back(channel);
        return channel;
    }
};

TFuzzClient& client()
{
    static TFuzzClient* made = new TFuzzClient;  // lives for the process: its socket is bound once
    return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    TFuzzClient& fuzz = client();
    const uint8_t state = data[0];
    const std::shared_ptr<ruv::SessionChannel> channel = fuzz.Reset(state);
    size_t at = 1;
    while (at + 2 <= size) {
        const size_t length = size_t(data[at]) | size_t(data[at + 1]) << 8;
        at += 2;
        if (length > size - at)
            break;
        std::vector<uint8_t> datagram(data + at, data + at + length);
        at += length;
        if (datagram.size() < size_t(ruv::PacketHeaderSize))
            continue;
        if ((state & 4) != 0) {
            ruv::PacketHeader header = ruv::ReadPacketHeader(datagram.data());
            header.DestinationID = fuzz.network->NetworkID();
            header.NetworkNumber = -2147483646;
            header.SessionID = sessionID;
            ruv::WritePacketHeader(header, datagram.data());
            ruv::StampPacketCRC(datagram.data(), int32_t(datagram.size()));
        }
        if (ruv::ReadPacketHeader(datagram.data()).DestinationID != fuzz.network->NetworkID())
            continue;
        if (!fuzz.manager.FromChannelServer(fuzz.network.get(), datagram.data(), serverPort, serverHost))
            continue;
        try {
            fuzz.manager.FilePacket(std::move(datagram), serverPort, serverHost, fuzz.network,
                                    std::make_shared<ruv::TRUVPacketThread>());
        } catch (const ruv::ERUVException&) {
            // Reported by a packet thread; nothing more to see here.
        }
    }
    bool complete = false;
    {
        std::lock_guard guard(fuzz.manager.Lock);
        complete = fuzz.manager.ChannelOf(fuzz.session) != nullptr && channel->ReplyState == -1;
    }
    if (complete) {
        try {
            fuzz.manager.ReceiveReply(fuzz.session);
        } catch (const ruv::ERUVException&) {
        }
    }
    return 0;
}
