// How the client files and answers what a server sends, through a scripted
// server on loopback that writes its packets with the tests' own writer.
#include "engine/net/connection_manager.h"

#include "engine/net/net_test_support.h"
#include "engine/net/scripted_peer_test_support.h"
#include "engine/net/testserver/net_test_timings.h"
#include "engine/net/testserver/probe_session.h"

#include <gtest/gtest.h>

#include <thread>

namespace ruv {
namespace {

using net_test::TDatagram;
using net_test::TTestHeader;

// The peer sends under this source id. FilePacket drops a packet whose source id is not the
// session's ServerID, so connect() gives the session the same value.
constexpr int32_t serverID = 5;
constexpr int32_t grantedSize = 128;  // 95 payload bytes a packet

// Each value takes four bytes, back to back; the cast to uint32_t lets a negative value go in as
// its bit pattern.
std::vector<uint8_t> words(std::initializer_list<int32_t> values)
{
    std::vector<uint8_t> bytes(values.size() * 4);
    size_t at = 0;
    for (int32_t value : values) {
        net_test::PutWord(bytes, at, uint32_t(value));
        at += 4;
    }
    return bytes;
}

std::vector<uint8_t> connectReply(int32_t packetSize, int32_t sessionID)
{
    // Three words make 12 bytes, cut to the 10 a reply has: packet size in bytes 0 to 3, one byte
    // each for compression and mode at 4 and 5, session id in 6 to 9.
    std::vector<uint8_t> payload = words({packetSize, 0, 0});
    payload.resize(10);
    payload[4] = 0;  // no compression
    payload[5] = 1;  // mode 1
    net_test::PutWord(payload, 6, uint32_t(sessionID));
    return payload;
}

// Bytes step by 3 and wrap at 256, so packets cut every 95 bytes start differently and a swap
// would show: with seed 9 the parts at 0, 95 and 190 begin with 9, 38 and 67.
std::vector<uint8_t> pattern(size_t size, uint8_t seed)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(seed + i * 3);
    return bytes;
}

// The test body plays the server through peer_, while the manager's own threads file what arrives
// and answer it. connect() and command() bring a session to a known command number, after which
// single packets with chosen header fields can be sent.
class ScriptedPeerTest : public ::testing::Test {
protected:
    // What a later packet must repeat to reach the channel: the network id and number from the
    // connect request, the session id the reply granted, and the port the client sent from.
    struct TLink {
        int32_t NetworkID = 0;
        int32_t NetworkNumber = 0;
        int32_t SessionID = 0;
        int ClientPort = 0;
    };

    void SetUp() override { base_ = net_test::FreeBasePort(2); }

    // Connects session through the peer's scripted connect reply; the
    // native error of the connect, 0 when it succeeded.
    int32_t connect(TProbeSession& session, TLink& link, int32_t packetSize = grantedSize, int32_t sessionID = 77)
    {
        // Applied first, so that the port, id and size set below hold whatever the timings write.
        ApplyFastTimings(session.ConnectParams);
        session.ConnectParams.RemotePort = peer_.Port();
        session.ConnectParams.LocalPort = base_;
        session.ConnectParams.ServerID = serverID;
        session.ConnectParams.PacketSize = grantedSize;
        int32_t error = 0;
        // Connect waits for a reply that this thread has yet to send, so it needs a thread of its
        // own. The error is read only after the join.
        std::thread connecting([&] { error = net_test::NativeErrorOf([&] { manager_.Connect(session, false); }); });
        const auto request = peer_.Receive(3000);
        // An ASSERT cannot be used in a function that returns a value, and returning here would
        // destroy a thread not yet joined, which ends the process.
        EXPECT_TRUE(request.has_value());
        if (request) {
            const TTestHeader header = request->Header();
            EXPECT_EQ(header.Signature, "RUV1");
            EXPECT_EQ(header.Type, 1 + 64);
            EXPECT_EQ(header.Destination, serverID);
            link.NetworkID = header.Source;
            link.NetworkNumber = header.NetworkNumber;
            link.SessionID = sessionID;
            link.ClientPort = request->Port;
            // The header repeats the session id of the request, because the channel is looked up
            // by the id it has now; the new id travels in the payload.
            peer_.Send(net_test::WritePacket({"RUV2", link.NetworkID, serverID, link.NetworkNumber, header.SessionID,
                                              0, 0, 2 + 64},
                                             connectReply(packetSize, sessionID)),
                       link.ClientPort);
        }
        connecting.join();
        return error;
    }

    TTestHeader serverHeader(const TLink& link, uint8_t type, int32_t message, int32_t packet) const
    {
        return {"RUV2", link.NetworkID, serverID, link.NetworkNumber, link.SessionID, message, packet, type};
    }

    void send(const TLink& link, const TTestHeader& header, const std::vector<uint8_t>& payload = {},
              bool wrongChecksum = false)
    {
        peer_.Send(net_test::WritePacket(header, payload, wrongChecksum), link.ClientPort);
    }

    // Runs one command whose acknowledgement the peer sends; the command's
    // number.
    int32_t command(TProbeSession& session, const TLink& link, size_t size = 10)
    {
        const std::vector<uint8_t> bytes = pattern(size, 1);
        // SendData runs aside because the acknowledgement it waits for comes from this thread.
        std::thread sending([&] { manager_.SendData(session, bytes.data(), ptCommand, int32_t(bytes.size())); });
        int32_t number = -1;
        // Datagrams of other types, such as a late resend request, are passed over until the
        // command's last packet (10 + 64) shows its number.
        for (int i = 0; i < 50 && number < 0; ++i) {
            const auto packet = peer_.Receive(1000);
            if (packet && packet->Header().Type == 10 + 64)
                number = packet->Header().MessageNumber;
        }
        send(link, serverHeader(link, 255, number, 0));
        sending.join();
        return number;
    }

    // The length is the highest packet number filed plus one, not a count: packet 2 alone gives 3,
    // with two empty places before it. Zero does mean that nothing is held.
    size_t replyPacketsHeld(TProbeSession& session)
    {
        std::lock_guard guard(manager_.Lock);
        return manager_.ChannelOf(session)->ReplyPackets.size();
    }

    // Gives -1 once the reply is whole and 1 while packets are missing. The lock is the one the
    // packet threads write the state under.
    int32_t replyState(TProbeSession& session)
    {
        std::lock_guard guard(manager_.Lock);
        return manager_.ChannelOf(session)->ReplyState;
    }

    static std::vector<TTestHeader> headers(const std::vector<TDatagram>& datagrams)
    {
        std::vector<TTestHeader> all;
        for (const auto& datagram : datagrams)
            all.push_back(datagram.Header());
        return all;
    }

    int base_ = 0;
    // Before the manager: its end disconnects whatever session is left.
    TProbeSession session_;
    TProbeSession other_;
    // Declared before the manager and so destroyed after it: what the manager sends while ending
    // still has a socket to go to.
    net_test::TScriptedPeer peer_;
    TRUVClientConnectionManager manager_;
};

TEST_F(ScriptedPeerTest, AReplyWhoseLastPacketComesFirstIsAskedForAndAssembled)
{
    TProbeSession& session = session_;
    TLink link;
    ASSERT_EQ(connect(session, link), 0);
    const int32_t number = command(session, link);
    const std::vector<uint8_t> reply = pattern(200, 9);  // 95 + 95 + 10
    auto part = [&](int packet) {
        return std::vector<uint8_t>(reply.begin() + packet * 95, reply.begin() + std::min<size_t>(200, packet * 95 + 95));
    };
    // Filing packet 2 first leaves places 0 and 1 empty and shows where the reply ends, which is
    // what starts the resend requests.
    send(link, serverHeader(link, 10 + 64, number, 2), part(2));
    const std::vector<TTestHeader> asked = headers(peer_.Collect(120));
    // A 254 for 0 and for 1 in every round, rounds RequestDelay apart.
    int rounds = 0;
    // Stepping by pairs with i + 1 in the condition leaves out a round that the end of the
    // collection cut in half.
    for (size_t i = 0; i + 1 < asked.size(); i += 2) {
        EXPECT_EQ(asked[i].Type, 254);
        EXPECT_EQ(asked[i].PacketNumber, 0);
        EXPECT_EQ(asked[i + 1].PacketNumber, 1);
        EXPECT_EQ(asked[i].MessageNumber, number);
        EXPECT_EQ(asked[i].Destination, serverID);
        EXPECT_EQ(asked[i].Source, link.NetworkID);
        ++rounds;
    }
    // Two rounds show that the requests repeat; the upper bound shows that they pause in between.
    // Both are loose, since the count depends on scheduling.
    EXPECT_GE(rounds, 2);
    EXPECT_LE(rounds, 8);
    // The reply is completed by packet 0 rather than by its last one, so the end must have been
    // remembered from packet 2.
    send(link, serverHeader(link, 10, number, 1), part(1));
    send(link, serverHeader(link, 10, number, 0), part(0));
    ASSERT_TRUE(net_test::WaitUntil([&] { return replyState(session) == -1; }, 2000));
    // Takes the acknowledgement and late requests off the socket, so that the next datagram read
    // is the answer to the repeat.
    peer_.Collect(30);
    // A repeat of the completed reply: the acknowledgement again.
    send(link, serverHeader(link, 10 + 64, number, 2), part(2));
    const auto again = peer_.Receive(1000);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->Header().Type, 255);
    EXPECT_EQ(again->Header().MessageNumber, number);
    EXPECT_EQ(manager_.ReceiveReply(session), reply);
}

TEST_F(ScriptedPeerTest, WhatIsNotFromTheChannelsServerIsNeitherAnsweredNorFiled)
{
    TProbeSession& session = session_;
    TLink link;
    ASSERT_EQ(connect(session, link), 0);
    const int32_t number = command(session, link);
    // A second socket on loopback has the same host as the peer but another port, and the port
    // alone must be enough to refuse it.
    net_test::TScriptedPeer stranger;
    struct TCase {
        const char* what;
        std::function<void()> sendIt;
    };
    // Type 74 is 10 + 64, a one-packet reply. With the header unchanged it would be filed, so each
    // of these cases departs from it in what its name says, and that departure alone must stop it.
    const std::vector<TCase> cases = {
        {"wrong source id", [&] { TTestHeader h = serverHeader(link, 74, number, 0); h.Source = serverID + 1; send(link, h); }},
        {"client signature", [&] { TTestHeader h = serverHeader(link, 74, number, 0); h.Signature = "RUV1"; send(link, h); }},
        {"unknown network", [&] { TTestHeader h = serverHeader(link, 74, number, 0); h.NetworkNumber += 7; send(link, h); }},
        {"unknown session", [&] { TTestHeader h = serverHeader(link, 74, number, 0); h.SessionID += 1; send(link, h); }},
        {"another network id", [&] { TTestHeader h = serverHeader(link, 74, number, 0); h.Destination ^= 1; send(link, h); }},
        {"another sender", [&] { stranger.Send(net_test::WritePacket(serverHeader(link, 74, number, 0)), link.ClientPort); }},
        {"another sender's bad checksum",
         [&] { stranger.Send(net_test::WritePacket(serverHeader(link, 74, number, 3), {}, true), link.ClientPort); }},
        {"another sender's disconnect", [&] { stranger.Send(net_test::WritePacket(serverHeader(link, 201, number, 0)), link.ClientPort); }},
        {"packet number 2000000000", [&] { send(link, serverHeader(link, 74, number, 2000000000)); }},
        {"packet number -1", [&] { send(link, serverHeader(link, 74, number, -1)); }},
        {"a newer command number", [&] { send(link, serverHeader(link, 74, number + 1, 0)); }},
    };
    for (const TCase& c : cases) {
        c.sendIt();
        EXPECT_TRUE(peer_.Collect(60).empty()) << c.what;
        // No wait is needed here, as the collection on the line before has already given an answer
        // time to arrive.
        EXPECT_FALSE(stranger.Receive(0).has_value()) << c.what;
        EXPECT_EQ(replyPacketsHeld(session), 0u) << c.what;
        // Matters most for the stranger's disconnect, which would remove the channel if it were
        // taken as the server's.
        EXPECT_NE(manager_.ChannelOf(session), nullptr) << c.what;
    }
    EXPECT_TRUE(session.Reports().empty());
}

TEST_F(ScriptedPeerTest, ControlAnswersFollowTheHeader)
{
    TProbeSession& session = session_;
    TLink link;
    ASSERT_EQ(connect(session, link), 0);
    const int32_t number = command(session, link);
    // A second command makes the first one's number an older one, which the second case needs.
    command(session, link);  // the current command is number + 1 now
    struct TCase {
        const char* what;
        TTestHeader header;
        bool wrongChecksum;
        int answers;  // -1: no answer
        uint8_t type;
        int32_t messageNumber;
        int32_t packetNumber;
    };
    // The checksum is judged before the message number, so the first case gets a resend request
    // for its own packet 3. The keep-alive carries number 9 but is answered with 0, since its
    // number is not compared. No channel has session id -1, so the last case finds none.
    const std::vector<TCase> cases = {
        {"bad checksum", serverHeader(link, 74, number + 1, 3), true, 1, 254, number + 1, 3},
        {"older command number", serverHeader(link, 74, number, 0), false, 1, 255, number, 0},
        {"keep-alive", serverHeader(link, 7, 9, 0), false, 1, 7, 0, 0},
        {"disconnect of session -1",
         {"RUV2", link.NetworkID, serverID, link.NetworkNumber, -1, 0, 0, 201}, false, -1, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        send(link, c.header, {}, c.wrongChecksum);
        const std::vector<TTestHeader> answers = headers(peer_.Collect(60));
        if (c.answers < 0) {
            EXPECT_TRUE(answers.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(answers.size(), size_t(c.answers)) << c.what;
        EXPECT_EQ(answers[0].Signature, "RUV1") << c.what;
        EXPECT_EQ(answers[0].Type, c.type) << c.what;
        EXPECT_EQ(answers[0].MessageNumber, c.messageNumber) << c.what;
        EXPECT_EQ(answers[0].PacketNumber, c.packetNumber) << c.what;
        EXPECT_EQ(answers[0].Destination, serverID) << c.what;
        EXPECT_EQ(answers[0].SessionID, link.SessionID) << c.what;
    }
    EXPECT_NE(manager_.ChannelOf(session), nullptr);
    EXPECT_EQ(session.CheckConnectionCount(), 0);
}

TEST_F(ScriptedPeerTest, UnknownTypesAreReportedWithCode70)
{
    TProbeSession& session = session_;
    TLink link;
    ASSERT_EQ(connect(session, link), 0);
    const int32_t number = command(session, link);
    // These types are neither data nor control types the switch knows. They must carry the current
    // command number, or admission would answer or drop them before the switch is reached.
    for (uint8_t type : {uint8_t(1), uint8_t(4), uint8_t(200)}) {
        const size_t before = session.Reports().size();
        send(link, serverHeader(link, type, number, 0));
        ASSERT_TRUE(net_test::WaitUntil([&] { return session.Reports().size() == before + 1; }, 2000)) << int(type);
        const auto report = session.Reports().back();
        EXPECT_EQ(report.ErrorCode, 70);
        EXPECT_EQ(report.NativeError, -1);
        EXPECT_NE(report.Text.find("Client Command listener thread # "), std::string::npos);
        EXPECT_NE(report.Text.find(" - Error in Execute method: "), std::string::npos);
        // The code is printed as a signed byte, so type 200 appears as -56, while 1 and 4 stay as
        // they are.
        EXPECT_NE(report.Text.find("Unknown control code: " + std::to_string(int(int8_t(type))) + "."),
                  std::string::npos)
            << report.Text;
    }
}

TEST_F(ScriptedPeerTest, AMessageSentTwiceAndOutOfOrderIsDeliveredOnce)
{
    TProbeSession& session = session_;
    TLink link;
    ASSERT_EQ(connect(session, link), 0);
    const std::vector<uint8_t> message = pattern(150, 4);  // 95 + 55
    const std::vector<uint8_t> first(message.begin(), message.begin() + 95);
    const std::vector<uint8_t> second(message.begin() + 95, message.end());
    // Sent last packet first, with both packets repeated, to reach the duplicate paths before and
    // after the message is whole.
    send(link, serverHeader(link, 3 + 64, 0, 1), second);
    send(link, serverHeader(link, 3, 0, 0), first);
    send(link, serverHeader(link, 3, 0, 0), first);
    send(link, serverHeader(link, 3 + 64, 0, 1), second);
    ASSERT_TRUE(net_test::WaitUntil([&] { return session.Messages().size() == 1; }, 2000));
    const std::vector<TTestHeader> answers = headers(peer_.Collect(150));
    bool acknowledged = false;
    // Resend requests may be among the answers, so any acknowledgement of message 0 will do,
    // wherever it stands.
    for (const TTestHeader& answer : answers)
        acknowledged = acknowledged || (answer.Type == 253 && answer.MessageNumber == 0);
    EXPECT_TRUE(acknowledged);
    EXPECT_EQ(session.Messages().size(), 1u);
    EXPECT_EQ(session.Messages()[0], message);
    // The same message again is older now: acknowledged, not delivered.
    send(link, serverHeader(link, 3 + 64, 0, 1), second);
    const auto again = peer_.Receive(1000);
    ASSERT_TRUE(again.has_value());
    // Delivery moved the expected number from 0 to 1, so message 0 is now below it.
    EXPECT_EQ(again->Header().Type, 253);
    EXPECT_EQ(session.Messages().size(), 1u);
}

TEST_F(ScriptedPeerTest, ADisconnectRemovesTheChannelEvenAfterACheckThatRaised)
{
    TProbeSession& connecting = session_;
    TProbeSession& other = other_;
    TLink first, second;
    // Each session has its own session id, since a packet finds its channel by network number and
    // session id together.
    ASSERT_EQ(connect(connecting, first, grantedSize, 77), 0);
    ASSERT_EQ(connect(other, second, grantedSize, 78), 0);
    connecting.Connecting = true;  // its CheckConnection raises
    send(first, serverHeader(first, 201, 4, 0));
    ASSERT_TRUE(net_test::WaitUntil([&] { return manager_.ChannelOf(connecting) == nullptr; }, 2000));
    EXPECT_EQ(connecting.CheckConnectionCount(), 1);
    // A disconnect is dropped while DisconnectingCount is above 0, so this one gets through only
    // if the first lowered the count in spite of its exception.
    send(second, serverHeader(second, 201, 6, 0));
    ASSERT_TRUE(net_test::WaitUntil([&] { return manager_.ChannelOf(other) == nullptr; }, 2000));
    EXPECT_EQ(other.CheckConnectionCount(), 1);
    std::lock_guard guard(manager_.Lock);
    EXPECT_EQ(manager_.DisconnectingCount, 0);
}

TEST_F(ScriptedPeerTest, AReplyShownLargerThanTheLargestTransferEndsTheWaitAtOnce)
{
    // The last packet shows the size; a packet numbered past any transfer's
    // last one, which a reply far above the largest sends first, does too.
    const int32_t highest = HighestPacketNumber(grantedSize);
    struct Case {
        const char* name;
        uint8_t type;
        int32_t packetNumber;
        int64_t shown;
    };
    // A last packet counts its own payload, hence the + 95. A packet past the highest number is
    // judged by the bytes before it, hence none is added.
    const std::vector<Case> cases{
        {"the last packet", 10 + 64, highest, int64_t(highest) * 95 + 95},
        {"a packet past the last number", 10, highest + 1000, int64_t(highest + 1000) * 95},
    };
    TProbeSession& session = session_;
    TLink link;
    ASSERT_EQ(connect(session, link), 0);
    for (const Case& c : cases) {
        const int32_t number = command(session, link);
        send(link, serverHeader(link, c.type, number, c.packetNumber), std::vector<uint8_t>(95, 1));
        const auto start = std::chrono::steady_clock::now();
        // Stays empty if nothing is raised, so the search for the size below fails in that case
        // too.
        std::string text;
        try {
            manager_.ReceiveReply(session);
        } catch (const ERUVException& error) {
            text = error.what();
            EXPECT_EQ(error.NativeError(), 40091) << c.name;
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << c.name;
        EXPECT_NE(text.find(std::to_string(c.shown) + " bytes"), std::string::npos) << c.name << ": " << text;
        EXPECT_EQ(replyPacketsHeld(session), 0u) << c.name;
    }
}

TEST_F(ScriptedPeerTest, AConnectReplyGrantingAHeaderOnlyPacketFailsTheConnect)
{
    // 33 bytes leave no room after the header, and 127 is one below the size the other tests
    // connect with. 65508 is one more than a UDP datagram over IPv4 can carry: 65535 - 20 - 8 =
    // 65507.
    for (int32_t size : {33, 127, 65508}) {
        TProbeSession session;  // refused: no channel outlives the loop
        TLink link;
        EXPECT_EQ(connect(session, link, size), 40039) << size;
        EXPECT_EQ(manager_.ChannelOf(session), nullptr);
        // A refused connect must give up its network as well as its channel.
        EXPECT_EQ(manager_.NetworkCount(), 0u);
        // Empties the socket, because the next round takes the first datagram it reads for a
        // connect request.
        peer_.Collect(30);
    }
}

}  // namespace
}  // namespace ruv
