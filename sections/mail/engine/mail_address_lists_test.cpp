// The sender lists: whole-entry matches without regard to letter case, no
// duplicates, the files read and written, and a thread reading both lists
// while the main thread changes them (also built under the thread
// sanitizer as mail_address_lists_tsan_tests).
#include "sections/mail/engine/mail_address_lists.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

TEST(MailAddressLists, MatchTheWholeEntryInAnyLetterCase)
{
    mail::TAddressList list;
    EXPECT_TRUE(list.Add(QStringLiteral("Spam@Example.COM")));
    EXPECT_TRUE(list.Add(QStringLiteral("other@example.org")));
    EXPECT_FALSE(list.Add(QStringLiteral("spam@example.com")));  // no duplicates
    EXPECT_FALSE(list.Add(QStringLiteral("  ")));
    EXPECT_EQ(list.IndexOf(QStringLiteral("spam@example.com")), 0);
    EXPECT_EQ(list.IndexOf(QStringLiteral("SPAM@EXAMPLE.COM ")), 0);
    EXPECT_EQ(list.IndexOf(QStringLiteral("OTHER@example.org")), 1);
    // A shorter text and, below, a longer one that contains the entry must both miss, as only
    // whole entries match.
    EXPECT_EQ(list.IndexOf(QStringLiteral("spam@example")), -1);
    EXPECT_EQ(list.IndexOf(QStringLiteral("xspam@example.com")), -1);
    EXPECT_EQ(list.IndexOf(QString()), -1);
    EXPECT_TRUE(list.Remove(QStringLiteral("SPAM@example.com")));
    EXPECT_FALSE(list.Remove(QStringLiteral("spam@example.com")));
    // With the first entry gone the second moves from position 1 to 0, which fails if the index is
    // not rebuilt after a removal.
    EXPECT_EQ(list.IndexOf(QStringLiteral("other@example.org")), 0);
    EXPECT_EQ(list.Entries(), QStringList{QStringLiteral("other@example.org")});
}

TEST(MailAddressLists, FilesAreReadAndWrittenWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("blacklist.txt"));
    {
        // The inner block closes the file, so its bytes are written out before the list reads the
        // path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Of the three addresses only two may remain, since the last repeats the first in
        // capitals; the blank line is dropped too.
        file.write("friend@example.org\r\nboss@example.org\r\n\r\nFRIEND@example.org\r\n");
    }
    mail::TAddressList list;
    ASSERT_TRUE(list.LoadFromFile(path));
    EXPECT_EQ(list.Entries(), (QStringList{QStringLiteral("friend@example.org"), QStringLiteral("boss@example.org")}));
    EXPECT_TRUE(list.Add(QStringLiteral("new@example.net")));
    QString error;
    ASSERT_TRUE(list.SaveToFile(path, error)) << error.toStdString();
    mail::TAddressList again;
    ASSERT_TRUE(again.LoadFromFile(path));
    EXPECT_EQ(again.Entries(), list.Entries());
    // A failed load must leave the list alone, hence the three entries still counted below.
    EXPECT_FALSE(again.LoadFromFile(dir.filePath(QStringLiteral("missing.txt"))));
    EXPECT_EQ(again.Count(), 3);
}

TEST(MailAddressLists, AReadingThreadBesideChangesOnTheMainThread)
{
    mail::TAddressList white, black;
    // These entries are never removed, so the reader should find them whatever else changes, and
    // the end of the test checks that they are all still there.
    for (int i = 0; i < 50; ++i)
        black.Add(QStringLiteral("base%1@example.com").arg(i));
    std::atomic<bool> stop{false};
    std::atomic<int> found{0};
    // Until the join below, nothing may leave the test early: destroying a std::thread that is
    // still joinable ends the process, so no ASSERT belongs in between.
    std::thread reader([&] {
        while (!stop.load()) {
            for (int i = 0; i < 50; ++i) {
                if (black.IndexOf(QStringLiteral("BASE%1@example.com").arg(i)) >= 0)
                    found.fetch_add(1);
                // The result is ignored, because a sender may or may not be present at that
                // moment; the call is here to overlap with the changes.
                white.IndexOf(QStringLiteral("sender%1@example.org").arg(i));
            }
            (void)white.Entries().size();
        }
    });
    // The changes start once the reader runs (a loaded machine may start it late).
    for (int wait = 0; wait < 10000 && found.load() == 0; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The 200 rounds pass over the 50 addresses four times. sender0 is added and removed in round
    // 0, then added again in round 50, which is not divisible by 3.
    for (int round = 0; round < 200; ++round) {
        const QString address = QStringLiteral("sender%1@example.org").arg(round % 50);
        white.Add(address);
        // Added in capitals and removed below in lower case, so the removal relies on the folded
        // key.
        black.Add(address.toUpper());
        if (round % 3 == 0) {
            white.Remove(address);
            black.Remove(address);
        }
    }
    // Must come before the join, as the reader loops until it sees the flag.
    stop = true;
    reader.join();
    EXPECT_GT(found.load(), 0);
    for (int i = 0; i < 50; ++i)
        EXPECT_GE(black.IndexOf(QStringLiteral("base%1@example.com").arg(i)), 0);
}

}  // namespace
