/*
 * Feeds byte chunks to the receiving state machine without a socket and checks the replies, the
 * note, the closing and the header parts. Other tests cover the number in a size line, the
 * cleaning of peer file names and the numbering of stored files. The last of these creates real
 * files in a temporary folder, because the next free name depends on what is already there.
 */
#include "sections/notes/transfer/note_protocol.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// One conversation: each chunk goes into its own Feed call, and the expected values are the sum of
// all the steps.
struct TFeedCase {
    const char* Name;
    std::vector<QByteArray> Chunks;
    QByteArray Reply;
    bool Store;
    QByteArray Note;
    bool Close;
    QString Sender;
    QString FileName;
};

TEST(NoteServerSession, FeedsAsTheWireSays)
{
    TNoteReceiveLimits limits;
    limits.MaxNoteBytes = 100;
    // Small enough to overrun with a short literal: the long header has 21 characters against 16,
    // while the longest accepted line, "Ann|Note.ztn", has 12.
    limits.MaxLineBytes = 16;
    const std::vector<TFeedCase> cases = {
        {"note at once", {"Ann|Note.ztn\r\nZtNote/5\r\nhello"}, "-ok\r\n", true, "hello", true, "Ann", "Note.ztn"},
        {"note byte by byte", {"A|n\n", "ZtNo", "te/3\n", "a", "b", "cEXTRA"}, "-ok\r\n", true, "abc", true, "A", "n"},
        {"quit after header", {"A|n\r\nQUIT\r\n"}, "-ok\r\nGoodbye!\r\n-OK\r\n", false, "", true, "A", "n"},
        {"quit first is the header", {"QUIT\r\n"}, "-ok\r\n", false, "", false, "", "QUIT"},
        {"zero size keeps open", {"A|n\r\nZtNote/0\r\n"}, "-ok\r\n", false, "", false, "A", "n"},
        {"letters keep open", {"A|n\r\nZtNote/abc\r\n"}, "-ok\r\n", false, "", false, "A", "n"},
        {"other case closes", {"A|n\r\nztnote/5\r\nhello"}, "-ok\r\n", false, "", true, "A", "n"},
        {"unknown line closes", {"A|n\r\nHELLO\r\n"}, "-ok\r\n", false, "", true, "A", "n"},
        {"above the cap closes", {"A|n\r\nZtNote/101\r\n"}, "-ok\r\n", false, "", true, "A", "n"},
        {"at the cap reads", {"A|n\r\nZtNote/100\r\n", QByteArray(100, 'x')}, "-ok\r\n", true, QByteArray(100, 'x'),
         true, "A", "n"},
        {"long header closes", {"A|0123456789012345678\r\n"}, "", false, "", true, "", ""},
        {"long unfinished line closes", {"A|01234567890123456789"}, "", false, "", true, "", ""},
        {"partial note waits", {"A|n\r\nZtNote/10\r\nabc"}, "-ok\r\n", false, "", false, "A", "n"},
        {"cleaned name", {"B|a/b:c?.ztn\n"}, "-ok\r\n", false, "", false, "B", "abc.ztn"},
        {"only the first bar splits", {"B|x|y\n"}, "-ok\r\n", false, "", false, "B", "xy"},
    };
    for (const TFeedCase& c : cases) {
        TNoteServerSession session(limits);
        TNoteProtocolStep total;
        for (const QByteArray& chunk : c.Chunks) {
            const TNoteProtocolStep step = session.Feed(chunk);
            // Results are added up because a conversation split over several chunks spreads them
            // over several steps. In the byte by byte case "ZtNo" alone yields an empty step and
            // waits for the rest of its line.
            total.Reply += step.Reply;
            total.StoreNote |= step.StoreNote;
            total.Note += step.Note;
            total.Close |= step.Close;
        }
        EXPECT_EQ(total.Reply, c.Reply) << c.Name;
        EXPECT_EQ(total.StoreNote, c.Store) << c.Name;
        EXPECT_EQ(total.Note, c.Note) << c.Name;
        EXPECT_EQ(total.Close, c.Close) << c.Name;
        EXPECT_EQ(session.Sender(), c.Sender) << c.Name;
        EXPECT_EQ(session.FileName(), c.FileName) << c.Name;
    }
}

TEST(NoteServerSession, IgnoresBytesAfterClosing)
{
    TNoteServerSession session;
    // BAD closes the session after the header. The next bytes would be a complete one-byte note in
    // an open session, so an empty step shows that the closed state holds.
    session.Feed("A|n\nBAD\n");
    const TNoteProtocolStep step = session.Feed("ZtNote/1\nx");
    EXPECT_TRUE(step.Reply.isEmpty());
    EXPECT_FALSE(step.StoreNote);
}

TEST(NoteSizeFromLine, ReadsDecimalAfterEveryPrefix)
{
    EXPECT_EQ(NoteSizeFromLine("ZtNote/42"), 42);
    EXPECT_EQ(NoteSizeFromLine("ZtNote/ZtNote/7"), 7);
    // The sign survives the parsing; the session treats a negative size like 0 and waits for
    // another line.
    EXPECT_EQ(NoteSizeFromLine("ZtNote/-3"), -3);
    EXPECT_EQ(NoteSizeFromLine("ZtNote/0x10"), 0);
    EXPECT_EQ(NoteSizeFromLine("ZtNote/"), 0);
    // Larger than 32 bits can hold, so the result has to stay 64 bits wide until it is compared
    // with the limit.
    EXPECT_EQ(NoteSizeFromLine("ZtNote/99999999999"), 99999999999LL);
}

TEST(ReceivedNoteBaseName, KeepsOnlyASafeBaseName)
{
    // "../../x" loses its slashes and becomes "....x", and then its leading dots, which leaves
    // "x". Names made of dots alone end up empty and fall back to "Note".
    const std::vector<std::pair<QString, QString>> cases = {
        {"Note.ztn", "Note"},       {"Report.txt", "Report"}, {"a/b:c?.ztn", "abc"},
        {"../../x", "x"},           {"..", "Note"},           {".", "Note"},
        {"", "Note"},               {".ztn", "ztn"},          {"a\tb\x01.ztn", "ab"},
        {QString(300, 'q'), QString(100, 'q')}, {"my.note.rtf", "my.note"}, {"  x  .ztn", "x"},
    };
    for (const auto& [peer, base] : cases)
        EXPECT_EQ(ReceivedNoteBaseName(peer), base) << peer.toStdString();
}

TEST(ReceivedNotePath, NumbersFromTwoInsideTheFolder)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    QStringList made;
    for (const char* peer : {"Note.ztn", "Note.ztn", "Note.ztn", "Report.txt", "Report.ztn", "../../x"}) {
        const QString path = ReceivedNotePath(folder, peer);
        QFile f(path);
        // The file must exist before the next round, since the numbering looks at the folder.
        // "Report.txt" already takes Report.ztn, so "Report.ztn" gets the 2.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // A path outside the folder would show up here with a leading "../".
        made << QDir(folder).relativeFilePath(path);
    }
    EXPECT_EQ(made, (QStringList{"Note.ztn", "Note (2).ztn", "Note (3).ztn", "Report.ztn", "Report (2).ztn", "x.ztn"}));
}

}  // namespace
