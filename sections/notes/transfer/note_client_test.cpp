/*
 * Checks the sending side of note transfer over loopback: the line rules of the login, what a
 * TNoteClient sends after each login outcome, and the bytes SendSticky puts on the wire. A
 * TNoteServerPeer runs a script and hands back its log from Finish, so the tests compare what
 * really arrived as well as what the client returned. closedPort supplies the failing address for
 * both ways of sending.
 */
#include "sections/notes/transfer/note_client.h"
#include "sections/notes/transfer/note_transfer_test_support.h"
#include "sections/notes/transfer/sticky_message.h"

#include <gtest/gtest.h>

#include <QTcpServer>

#include <stdexcept>

namespace {

TEST(NoteClientSteps, LoginChecks)
{
    // The greeting has to match exactly: other case or a trailing space fails. The header answer
    // may be in either case but may not carry extra characters.
    EXPECT_TRUE(NoteGreetingAccepted("Login:"));
    for (const char* line : {"Hello", "login:", "Login: ", ""})
        EXPECT_FALSE(NoteGreetingAccepted(line)) << line;
    EXPECT_TRUE(NoteHeaderAnswerAccepted("-ok"));
    EXPECT_TRUE(NoteHeaderAnswerAccepted("-OK"));
    for (const char* line : {"-ERR", "", "ok", "-ok!"})
        EXPECT_FALSE(NoteHeaderAnswerAccepted(line)) << line;
    // Line breaks inside a name are dropped, because one left in would end the header line early.
    EXPECT_EQ(NoteHeaderLine("A\r\nB", "t.ztn"), "AB|t.ztn\r\n");
}

struct TLoginCase {
    const char* Name;
    QByteArray Script;
    TNoteClient::TLogin Result;
    QStringList Log;
};

TEST(NoteClient, StopsUnlessThePeerIsAReceiver)
{
    const std::vector<TLoginCase> cases = {
        // After a wrong greeting nothing at all is sent.
        {"hello", R"([["send","Hello\r\n"],["all"]])", TNoteClient::TLogin::Refused, {""}},
        {"err", R"([["send","Login:\r\n"],["recv"],["send","-ERR\r\n"],["all"]])", TNoteClient::TLogin::Refused,
         {"Me|t.ztn", ""}},
        {"ok", R"([["send","Login:\r\n"],["recv"],["send","-ok\r\n"],["recv"],["all"]])", TNoteClient::TLogin::Ok,
         {"Me|t.ztn", "ZtNote/3", QByteArray("abc").toHex()}},
    };
    for (const TLoginCase& c : cases) {
        TNoteServerPeer peer(c.Script);
        ASSERT_NE(peer.Port, 0) << c.Name;
        TNoteClient client;
        const TNoteClient::TLogin result = client.Login("Me", "127.0.0.1", peer.Port, "t.ztn");
        EXPECT_EQ(result, c.Result) << c.Name;
        // The client sends more only after an accepted login. In the refused cases the last log
        // entry, the remaining bytes in hex, must therefore be empty.
        if (result == TNoteClient::TLogin::Ok) {
            EXPECT_TRUE(client.SendLine("ZtNote/3"));
            EXPECT_TRUE(client.SendBytes("abc"));
        }
        EXPECT_EQ(client.Connected(), result == TNoteClient::TLogin::Ok) << c.Name;
        client.Disconnect();
        EXPECT_FALSE(client.SendLine("x"));
        EXPECT_EQ(peer.Finish(), c.Log) << c.Name;
    }
}

quint16 closedPort()
{
    QTcpServer probe;
    // Port 0 lets the system pick a free port, and closing the probe leaves nobody listening
    // there. Nothing reserves the port afterwards, so callers use it at once.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

TEST(NoteClient, RefusedPortIsNoConnection)
{
    TNoteClient client;
    EXPECT_EQ(client.Login("Me", "127.0.0.1", closedPort(), "t.ztn"), TNoteClient::TLogin::NoConnection);
    EXPECT_FALSE(client.Connected());
}

TEST(SendSticky, ArrivesAsBuilt)
{
    TNoteServerPeer peer(R"([["all"]])");
    TStickyParams params;
    params.Rtf = false;
    params.Text = "a\r\nb\r\nc";
    SendSticky(params, "127.0.0.1", peer.Port);
    const QByteArray got = QByteArray::fromHex(peer.Finish().value(0).toLatin1());
    QByteArray built;
    ASSERT_TRUE(BuildStickyMessage(built, params));
    EXPECT_EQ(got, built);
    // The first byte counts the bytes after it. The cast keeps a count above 127 from turning
    // negative where char is signed.
    EXPECT_EQ(quint8(got[0]), got.size() - 1);
    EXPECT_TRUE(got.contains("|Comic Sans MS|0|0|0|255|255|180\n"));
    const QByteArray bodyLine = got.mid(got.indexOf("TEXT="));
    // Each CR LF becomes the two characters ^M, so three lines of text stay on one TEXT= line.
    EXPECT_EQ(bodyLine, "TEXT=a^Mb^Mc\n");
    EXPECT_EQ(bodyLine.count("^M"), 2);
}

TEST(SendSticky, RefusesTooLargeAndClosedPort)
{
    TNoteServerPeer peer(R"([["all"]])");
    TStickyParams params;
    params.Text = QString(70000, QLatin1Char('x'));
    try {
        SendSticky(params, "127.0.0.1", peer.Port);
        ADD_FAILURE() << "sent";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), StickyTooLargeText());
    }
    // The peer is never reached: it still waits; a small note reaches it.
    params.Text = "x";
    SendSticky(params, "127.0.0.1", peer.Port);
    // Rtf keeps its default here, which gives an RTF= line in place of TEXT=.
    EXPECT_TRUE(QByteArray::fromHex(peer.Finish().value(0).toLatin1()).endsWith("RTF=x\n"));
    EXPECT_THROW(SendSticky(params, "127.0.0.1", closedPort()), std::runtime_error);
}

}  // namespace
