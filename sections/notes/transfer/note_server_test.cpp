/*
 * Runs a real TNoteServer on loopback against scripted peers and plain sockets, and checks what
 * the peers saw, which files exist and what the callbacks reported. The fixture starts the server
 * with short limits and a free port; tests then change Options on the running server, which works
 * for values read at each accept, size line or sweep. Server and plain sockets share the test's
 * event loop, so waiting is done by pumping events until a condition holds or time runs out.
 */
#include "sections/notes/transfer/note_server.h"
#include "sections/notes/transfer/note_transfer_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QTcpSocket>

namespace {

class NoteServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        server.Folder = dir.filePath(QStringLiteral("Received Notes"));  // made on the first note
        server.Options.Address = QHostAddress::LocalHost;
        // The system picks a free port, which the tests then ask for through ServerPort.
        server.Options.Port = 0;
        // Fixes the sweep too: SetActive takes min(800, 10000) / 4 = 200 ms, and later changes to
        // Options leave that interval alone.
        server.Options.IdleMs = 800;
        server.Options.Limits.MaxNoteBytes = 1000;
        server.OnNoteStored = [this](const QString& Sender, const QString& Path) { stored << Sender + "=" + Path; };
        QString error;
        ASSERT_TRUE(server.SetActive(true, &error)) << error.toStdString();
    }
    // Sorted by character code: "Note (2).ztn" comes before "Note.ztn" because a blank sorts
    // before a dot, and "abc.ztn" follows the capitals. A folder not yet made gives an empty list.
    QStringList files() const { return QDir(server.Folder).entryList(QDir::Files, QDir::Name); }
    QString rel(const QString& Name) const { return server.Folder + "/" + Name; }

    QTemporaryDir dir;
    // Declared after dir and so destroyed before it: the server shuts down while its folder still
    // exists.
    TNoteServer server;
    QStringList stored;
};

struct TPeerCase {
    const char* Name;
    QByteArray Script;
    QStringList Log;
    QStringList Files;  // all files in the folder afterwards
};

// Script of a well-behaved sender: greeting, header, answer, size, body, then the wait for the
// close. The raw strings leave \r\n as escapes for the script to decode. "one" as Body announces
// ZtNote/3.
QByteArray sendNote(const char* Header, const char* Body)
{
    return QByteArray(R"([["recv"],["send",")") + Header + R"(\r\n"],["recv"],["send","ZtNote/)" +
           QByteArray::number(qstrlen(Body)) + R"(\r\n"],["send",")" + Body + R"("],["closed"]])";
}

TEST_F(NoteServerTest, PeersAsOneTableOfCases)
{
    const QStringList note{"Login:", "-ok", "closed"};
    // The cases share one server and build on each other, so the expected files grow from row to
    // row and the order matters.
    const std::vector<TPeerCase> cases = {
        {"first", sendNote("Ann|Note.ztn", "one"), note, {"Note.ztn"}},
        {"second", sendNote("Ann|Note.ztn", "two"), note, {"Note (2).ztn", "Note.ztn"}},
        {"third", sendNote("Ann|Note.ztn", "three"), note, {"Note (2).ztn", "Note (3).ztn", "Note.ztn"}},
        {"txt", sendNote("Bob|Report.txt", "r"), note, {"Note (2).ztn", "Note (3).ztn", "Note.ztn", "Report.ztn"}},
        {"txt again", sendNote("Bob|Report.txt", "r2"), note,
         {"Note (2).ztn", "Note (3).ztn", "Note.ztn", "Report (2).ztn", "Report.ztn"}},
        {"cleaned", sendNote("C|a/b:c?.ztn", "c"), note,
         {"Note (2).ztn", "Note (3).ztn", "Note.ztn", "Report (2).ztn", "Report.ztn", "abc.ztn"}},
        {"up the tree", sendNote("D|../../x", "x"), note,
         {"Note (2).ztn", "Note (3).ztn", "Note.ztn", "Report (2).ztn", "Report.ztn", "abc.ztn", "x.ztn"}},
    };
    for (const TPeerCase& c : cases) {
        auto peer = StartNoteClientPeer(server.ServerPort(), c.Script);
        EXPECT_EQ(FinishNotePeer(*peer), c.Log) << c.Name;
        EXPECT_EQ(files(), c.Files) << c.Name;
    }
    QFile first(rel("Note (3).ztn"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), "three");
    EXPECT_EQ(stored.size(), 7);
    // Entry 3 is the fourth case, the first note from Bob: the callback reports the stored .ztn
    // path, not the .txt name that was sent.
    EXPECT_EQ(stored.value(3), "Bob=" + rel("Report.ztn"));
    // The name with "../" must not have put a file in the parent of the receiving folder either.
    EXPECT_FALSE(QFile::exists(dir.filePath("x.ztn")));
}

TEST_F(NoteServerTest, LinesThatStoreNothing)
{
    // The 0.4 second waits are shorter than the idle limit of 800 ms, so "open" shows that the
    // line itself did not close the connection. "stops sending" waits 1.5 s and is closed for
    // being idle, since its body deadline is more than 10 s away.
    const std::vector<TPeerCase> cases = {
        {"quit", R"([["recv"],["send","A|n\r\n"],["recv"],["send","QUIT\r\n"],["recv"],["recv"],["closed"]])",
         {"Login:", "-ok", "Goodbye!", "-OK", "closed"}, {}},
        {"quit first", R"([["recv"],["send","QUIT\r\n"],["recv"],["closed",0.4]])", {"Login:", "-ok", "open"}, {}},
        {"zero", R"([["recv"],["send","A|n\r\nZtNote/0\r\n"],["recv"],["closed",0.4]])", {"Login:", "-ok", "open"}, {}},
        {"letters", R"([["recv"],["send","A|n\r\nZtNote/abc\r\n"],["recv"],["closed",0.4]])", {"Login:", "-ok", "open"},
         {}},
        {"lower case", R"([["recv"],["send","A|n\r\nztnote/5\r\n"],["recv"],["closed"]])",
         {"Login:", "-ok", "closed"}, {}},
        {"above the cap", R"([["recv"],["send","A|n\r\nZtNote/1001\r\n"],["recv"],["closed"]])",
         {"Login:", "-ok", "closed"}, {}},
        {"stops sending", R"([["recv"],["send","A|n\r\nZtNote/100\r\n0123456789"],["recv"],["sleep",1.5],["closed"]])",
         {"Login:", "-ok", "closed"}, {}},
        {"long line", QByteArray(R"([["recv"],["send","A|)") + QByteArray(5000, 'y') + R"("],["closed"]])",
         {"Login:", "closed"}, {}},
    };
    for (const TPeerCase& c : cases) {
        auto peer = StartNoteClientPeer(server.ServerPort(), c.Script);
        EXPECT_EQ(FinishNotePeer(*peer), c.Log) << c.Name;
        EXPECT_EQ(files(), c.Files) << c.Name;
    }
    EXPECT_TRUE(stored.isEmpty());
    // Connections left open by a case go when their peer leaves or the idle sweep finds them, so
    // the count may need a moment to reach 0.
    PumpEventsUntil([&] { return server.ConnectionCount() == 0; }, 5000);
    EXPECT_EQ(server.ConnectionCount(), 0);
}

TEST_F(NoteServerTest, SeventeenthConnectionIsClosedAtOnce)
{
    // The silent sockets must outlast the test; with the fixture's 800 ms they would be swept and
    // free their slots.
    server.Options.IdleMs = 60000;
    server.Options.HeaderMs = 60000;
    server.Options.MaxPerAddress = 16;  // every test peer has the loopback address
    std::vector<std::unique_ptr<QTcpSocket>> open;
    for (int i = 0; i < 16; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, server.ServerPort());
        open.push_back(std::move(s));
    }
    PumpEventsUntil([&] { return server.ConnectionCount() == 16; });
    ASSERT_EQ(server.ConnectionCount(), 16);
    // The script does not read a greeting, because a connection over the limit is closed before
    // one is written.
    auto peer = StartNoteClientPeer(server.ServerPort(), R"([["closed"]])");
    EXPECT_EQ(FinishNotePeer(*peer), QStringList{"closed"});
    EXPECT_EQ(server.ConnectionCount(), 16);
}

TEST_F(NoteServerTest, TwoNotesAtOnceAreBothAnnounced)
{
    // Both peers start before either is finished, so their connections may overlap and compete for
    // one file name.
    auto a = StartNoteClientPeer(server.ServerPort(), sendNote("Ann|Same.ztn", "aaa"));
    auto b = StartNoteClientPeer(server.ServerPort(), sendNote("Bob|Same.ztn", "bbb"));
    FinishNotePeer(*a);
    FinishNotePeer(*b);
    ASSERT_EQ(stored.size(), 2);
    // Either note may be stored first. Sorting puts Ann's entry first without saying who got the
    // plain name.
    stored.sort();
    EXPECT_TRUE(stored[0].startsWith("Ann=" + server.Folder + "/Same"));
    EXPECT_TRUE(stored[1].startsWith("Bob=" + server.Folder + "/Same"));
    // Skips "Ann=" and "Bob=", four characters each, to compare the paths alone.
    EXPECT_NE(stored[0].mid(4), stored[1].mid(4));
    EXPECT_EQ(files(), (QStringList{"Same (2).ztn", "Same.ztn"}));
}

// Drips are cut by the deadlines, whatever they keep alive: a header a
// byte at a time, size lines of 0, and a body slower than the floor rate.
TEST_F(NoteServerTest, DeadlinesCloseDrippingPeers)
{
    // A drip every 250 ms keeps a peer clear of the 800 ms idle limit, so the deadline has to end
    // it. Twelve drips last 3 s, twice the time allowed below.
    server.Options.HeaderMs = 600;
    server.Options.NoteBaseMs = 300;
    server.Options.FloorBytesPerSecond = 1000;  // 100 bytes: 400 ms
    const auto drip = [](const QByteArray& First, const QByteArray& Each, int Times) {
        // The callers write \\r\\n in ordinary strings so that the script receives the escape, not
        // the line break itself.
        QByteArray script = R"([["recv"],["send",")" + First + R"("])";
        for (int i = 0; i < Times; ++i)
            script += R"(,["sleep",0.25],["send",")" + Each + R"("])";
        return script + "]";
    };
    const struct {
        const char* name;
        QByteArray script;
    } cases[] = {
        {"header", drip("A", "n", 12)},
        {"zero sizes", drip("A|n\\r\\n", "ZtNote/0\\r\\n", 12)},
        {"slow body", drip("A|n\\r\\nZtNote/100\\r\\n", "0123456789", 12)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto peer = StartNoteClientPeer(server.ServerPort(), c.script);
        // Waits for the connection to appear first; otherwise the later wait for 0 could succeed
        // before the peer had connected.
        PumpEventsUntil([&] { return server.ConnectionCount() == 1; }, 5000);
        ASSERT_EQ(server.ConnectionCount(), 1);
        QElapsedTimer clock;
        clock.start();
        PumpEventsUntil([&] { return server.ConnectionCount() == 0; }, 5000);
        EXPECT_EQ(server.ConnectionCount(), 0);
        // The longest deadline is 600 ms and the sweep adds up to about 200 ms, which leaves room
        // for a slow machine.
        EXPECT_LT(clock.elapsed(), 1500);
        FinishNotePeer(*peer);
    }
    EXPECT_TRUE(files().isEmpty());
    // A note sent at once is well within them.
    auto peer = StartNoteClientPeer(server.ServerPort(), sendNote("Ann|Quick.ztn", "at once"));
    EXPECT_EQ(FinishNotePeer(*peer), (QStringList{"Login:", "-ok", "closed"}));
    EXPECT_EQ(files(), QStringList{"Quick.ztn"});
}

// One address holds a few slots; the bodies announced at once are bounded
// together, a size past the bound refused before its body.
TEST_F(NoteServerTest, OneAddressAndTheAnnouncedSizesAreBounded)
{
    server.Options.HeaderMs = 60000;
    server.Options.IdleMs = 60000;
    server.Options.MaxPerAddress = 3;
    server.Options.MaxPendingBytes = 150;
    std::vector<std::unique_ptr<QTcpSocket>> open;
    for (int i = 0; i < 3; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, server.ServerPort());
        open.push_back(std::move(socket));
    }
    PumpEventsUntil([&] { return server.ConnectionCount() == 3; });
    ASSERT_EQ(server.ConnectionCount(), 3);
    auto fourth = StartNoteClientPeer(server.ServerPort(), R"([["closed"]])");
    EXPECT_EQ(FinishNotePeer(*fourth), QStringList{"closed"});
    EXPECT_EQ(server.ConnectionCount(), 3);
    // The first announces 100 bytes and holds them.
    open[0]->write("Ann|Held.ztn\r\nZtNote/100\r\n");
    // The condition never holds, so this just runs the event loop for 300 ms and lets the server
    // book the 100 bytes.
    PumpEventsUntil([&] { return false; }, 300);
    // Frees one of the three slots, so that the next peer is refused for its size and not for its
    // address.
    open[2].reset();
    PumpEventsUntil([&] { return server.ConnectionCount() == 2; });
    // A second 100 would pass 150: refused before its body.
    auto second = StartNoteClientPeer(server.ServerPort(),
                                      R"([["recv"],["send","Bob|Refused.ztn\r\n"],["recv"],["send","ZtNote/100\r\n"],["closed"]])");
    EXPECT_EQ(FinishNotePeer(*second), (QStringList{"Login:", "-ok", "closed"}));
    // The first one's body still comes in.
    open[0]->write(QByteArray(100, 'h'));
    // The refusal of the other note must leave the first booking and its half-finished connection
    // untouched.
    PumpEventsUntil([&] { return stored.size() == 1; });
    EXPECT_EQ(files(), QStringList{"Held.ztn"});
}

// Past the quota of a period notes are refused before their body, and the
// user is told once.
TEST_F(NoteServerTest, TheQuotaRefusesFurtherNotesAndTellsOnce)
{
    int told = 0;
    server.OnQuotaReached = [&told] { ++told; };
    server.Options.QuotaNotes = 2;
    // The first two are stored. The third finds 2 >= 2, is refused and triggers the callback; the
    // fourth is refused silently.
    for (int n = 0; n < 4; ++n) {
        auto peer = StartNoteClientPeer(server.ServerPort(), sendNote("Ann|Flood.ztn", "flood"));
        FinishNotePeer(*peer);
    }
    EXPECT_EQ(files(), (QStringList{"Flood (2).ztn", "Flood.ztn"}));
    EXPECT_EQ(told, 1);
    // Bytes count too, within a new period.
    server.Options.QuotaPeriodMs = 1;
    server.Options.QuotaNotes = 100;
    server.Options.QuotaBytes = 10;
    // Longer than the 1 ms period, so the next size line starts a new one with counts at 0 and the
    // callback armed again.
    PumpEventsUntil([&] { return false; }, 20);
    for (const char* body : {"12345678", "abc"}) {
        auto peer = StartNoteClientPeer(server.ServerPort(), sendNote("Bob|Bytes.ztn", body));
        FinishNotePeer(*peer);
        // Back to an hour after the first note; otherwise the second would open a period of its
        // own. Now 8 + 3 = 11 passes the 10 bytes and is refused.
        server.Options.QuotaPeriodMs = 60 * 60 * 1000;
    }
    EXPECT_EQ(files(), (QStringList{"Bytes.ztn", "Flood (2).ztn", "Flood.ztn"}));
    // One call for each of the two periods.
    EXPECT_EQ(told, 2);
}

}  // namespace
