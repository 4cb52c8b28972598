// Single instance: the lock, the hand-over over the socket, the message form
// and the user checks.
#include "foundation/instance/single_instance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testing/support/scoped_environment.h"

#include <future>
#include <thread>

namespace {

// Checks the instance lock, the hand-over, the message form and the peer check inside one process,
// with two TSingleInstance objects of one name standing for two starts. The fixture points
// XDG_RUNTIME_DIR into a fresh temporary folder, so a program already running for the user cannot
// disturb the result. SendArguments blocks while the receiver needs its event loop, so where an
// instance is listening the tests send from a std::async thread and turn the loop with spinUntil
// on the test's own thread. The message and peer tests need no folder and do without the fixture.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // "run" is not created here, so a Claim that succeeds has also coped with a runtime folder
        // that did not exist.
        environment_.Set("XDG_RUNTIME_DIR", (dir_.path() + "/run").toStdString());
    }
    QTemporaryDir dir_;
    ScopedEnvironment environment_;
};

// Runs the event loop until done() or about five seconds have passed.
template <typename Done>
bool spinUntil(Done done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more after the loop, so a condition that came true in the last round counts even
    // when the time is up.
    return done();
}

TEST_F(SingleInstanceTest, SecondClaimFindsTheFirstAndHandsOverItsArguments)
{
    TSingleInstance first("ZtTest");
    QString error;
    ASSERT_EQ(first.Claim(error), TInstanceClaim::First) << error.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(first.SocketPath()).constData(), &st), 0);
    // 0077 masks the group and other bits: mode 0600 gives 0, while 0660 would give 0060 and fail.
    EXPECT_EQ(st.st_mode & 0077, 0u) << "socket open to other users";

    TSingleInstance second("ZtTest");
    EXPECT_EQ(second.Claim(error), TInstanceClaim::AnotherRuns);

    std::vector<QStringList> received;
    first.SetArgumentsHandler([&](const QStringList& a) { received.push_back(a); });
    // The last argument is empty and has to arrive as an element of its own; the fourth has
    // characters of several UTF-8 bytes, so byte and character lengths differ.
    const QStringList sent = {"note one.ztn", "-go", "contact://id.5", QString::fromUtf8("Grüße ✓"), ""};
    // Sending from this thread would block the very event loop that has to take the arguments.
    auto answer = std::async(std::launch::async, [&] {
        QString sendError;
        return second.SendArguments(sent, 5000, sendError);
    });
    // The handler runs inside processEvents on this thread, so received needs no lock.
    ASSERT_TRUE(spinUntil([&] { return !received.empty(); }));
    EXPECT_TRUE(answer.get());
    EXPECT_EQ(received.front(), sent);
}

TEST_F(SingleInstanceTest, ArgumentsBeforeTheHandlerAreKeptInOrder)
{
    TSingleInstance first("ZtQueue");
    QString error;
    ASSERT_EQ(first.Claim(error), TInstanceClaim::First);
    for (const char* arg : {"a", "b"}) {
        auto answer = std::async(std::launch::async, [arg] {
            // This object never calls Claim; SendArguments has to find the socket from the name
            // alone.
            TSingleInstance later("ZtQueue");
            QString e;
            return later.SendArguments({arg}, 5000, e);
        });
        // The first sender must be done before the second starts, or the order of "a" and "b"
        // would be left to chance.
        ASSERT_TRUE(spinUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        EXPECT_TRUE(answer.get());
    }
    std::vector<QStringList> received;
    first.SetArgumentsHandler([&](const QStringList& a) { received.push_back(a); });
    ASSERT_TRUE(spinUntil([&] { return received.size() >= 2; }));
    // The wait ends at two or more, so the exact count is what notices a list handed over twice.
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], QStringList{"a"});
    EXPECT_EQ(received[1], QStringList{"b"});
}

TEST_F(SingleInstanceTest, ReleaseLetsTheNextStartBeFirst)
{
    QString error;
    {
        // No Release call: leaving the block has to free the lock through the destructor.
        TSingleInstance first("ZtRelease");
        ASSERT_EQ(first.Claim(error), TInstanceClaim::First);
    }
    TSingleInstance next("ZtRelease");
    EXPECT_EQ(next.Claim(error), TInstanceClaim::First);
}

TEST_F(SingleInstanceTest, UnusableRuntimeFolderIsAnErrorNotAnotherInstance)
{
    // A file where the runtime folder should be.
    QFile blocker(dir_.path() + "/blocked");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    environment_.Set("XDG_RUNTIME_DIR", blocker.fileName().toStdString());
    TSingleInstance first("ZtFail");
    QString error;
    // Failed must stay distinct from AnotherRuns, which would make a start send its arguments to
    // an instance that does not exist.
    EXPECT_EQ(first.Claim(error), TInstanceClaim::Failed);
    EXPECT_FALSE(error.isEmpty());
}

TEST_F(SingleInstanceTest, SendWithoutARunningInstanceFailsInTime)
{
    TSingleInstance later("ZtNobody");
    QString error;
    EXPECT_FALSE(later.SendArguments({"x"}, 300, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(InstanceMessage, RoundTripsAndRejectsBadInput)
{
    const QStringList args = {"-compose", "a@b.c?subject=Hi", QString::fromUtf8("ä")};
    const QByteArray message = EncodeInstanceArguments(args);
    QStringList decoded;
    ASSERT_EQ(DecodeInstanceArguments(message, decoded), TDecodeResult::Complete);
    EXPECT_EQ(decoded, args);
    // The message has 46 bytes (8 of header, 3 lengths of 4, then 8, 16 and 2 of text), so each
    // cut from 0 to 45 must ask for more; a receiver can thus decode again as bytes come in.
    for (int cut = 0; cut < message.size(); ++cut)
        EXPECT_EQ(DecodeInstanceArguments(message.left(cut), decoded), TDecodeResult::NeedMore) << cut;
    EXPECT_EQ(DecodeInstanceArguments("XXXX", decoded), TDecodeResult::Invalid);
    EXPECT_EQ(DecodeInstanceArguments(message + "x", decoded), TDecodeResult::Invalid);

    QByteArray tooMany("ZTA1");
    // Little-endian 65535, above the 1024 allowed. The count alone must be refused, without
    // waiting for arguments. The explicit 4 is needed because the literal holds zero bytes.
    tooMany.append("\xff\xff\x00\x00", 4);
    EXPECT_EQ(DecodeInstanceArguments(tooMany, decoded), TDecodeResult::Invalid);
    QByteArray huge("ZTA1");
    huge.append("\x01\x00\x00\x00", 4);
    // One argument of 0x10000000 bytes (268435456) against a limit of 262144: refused on its
    // stated length, not awaited.
    huge.append("\x00\x00\x00\x10", 4);
    EXPECT_EQ(DecodeInstanceArguments(huge, decoded), TDecodeResult::Invalid);
    QByteArray badUtf8 = EncodeInstanceArguments({"ab"});
    // Overwrites the "b" with a byte that UTF-8 never uses; the lengths still fit, so only the
    // text check can refuse it.
    badUtf8[badUtf8.size() - 1] = '\xff';
    EXPECT_EQ(DecodeInstanceArguments(badUtf8, decoded), TDecodeResult::Invalid);
}

TEST(InstancePeer, SameUserPeerIsAccepted)
{
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    EXPECT_TRUE(LocalPeerIsSameUser(fds[0]));
    ::close(fds[0]);
    ::close(fds[1]);
    // A descriptor whose peer cannot be determined counts as another user.
    EXPECT_FALSE(LocalPeerIsSameUser(-1));
}

} // namespace
