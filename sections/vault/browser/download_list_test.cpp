// The download list's rules without a window or a network: the items and
// file names made from lines, slots bound to their items, counting each
// item once, and the texts of the columns and labels.
#include "sections/vault/browser/download_list.h"

#include <gtest/gtest.h>

namespace {

// Each row is one line of input. A "?" is left out of the file name while the text after it stays,
// so "show.php?id=5" becomes "show.phpid=5", and the type is whatever follows the last dot, here
// "phpid=5". Lines that leave no usable name, such as an address ending in "/", make no item.
TEST(DownloadListTest, LinesMakeItemsWithTheirCacheFileNames)
{
    struct TCase {
        const char* line;
        const char* url;  // null: no item
        const char* fileName;
        const char* fileType;
    };
    const TCase cases[] = {
        {"*http://127.0.0.1/pics/logo.gif", "http://127.0.0.1/pics/logo.gif", "logo.gif", "gif"},
        {"http://127.0.0.1/show.php?id=5", "http://127.0.0.1/show.php?id=5", "show.phpid=5", "phpid=5"},
        {"http://127.0.0.1/a.b.c.png", "http://127.0.0.1/a.b.c.png", "a.b.c.png", "png"},
        {"http://127.0.0.1/noextension", "http://127.0.0.1/noextension", "noextension", ""},
        {"http://127.0.0.1/folder/", nullptr, nullptr, nullptr},
        {"http://127.0.0.1/folder/..", nullptr, nullptr, nullptr},
        {"http://127.0.0.1/folder/.", nullptr, nullptr, nullptr},
        {"*", nullptr, nullptr, nullptr},
        {"", nullptr, nullptr, nullptr},
    };
    // A fresh list for each row lets Count() and Item(0) speak of that row alone.
    for (const TCase& each : cases) {
        TDownloadList list;
        list.AddURLs({QString::fromLatin1(each.line)});
        if (!each.url) {
            EXPECT_EQ(list.Count(), 0) << each.line;
            continue;
        }
        // This has to be an ASSERT, because Item(0) indexes the list without a range check and
        // must not run on an empty one.
        ASSERT_EQ(list.Count(), 1) << each.line;
        const TDownloadItem& item = list.Item(0);
        EXPECT_EQ(item.URL, each.url) << each.line;
        EXPECT_EQ(item.FileName, each.fileName) << each.line;
        EXPECT_EQ(item.FileType, each.fileType) << each.line;
        EXPECT_EQ(item.Text, each.line) << "the line as passed, star and all";
        EXPECT_EQ(item.State, TDownloadItem::Waiting);
        EXPECT_FALSE(item.Queued);
    }
}

TEST(DownloadListTest, LongLinesAndNamesAreCut)
{
    TDownloadList list;
    // The prefix has 17 characters, so the line has 317. Cut to 250 it keeps 233 of the x's, and
    // the file name made from those is cut again to 200.
    const QString line = QStringLiteral("http://127.0.0.1/") + QString(300, u'x');
    list.AddURLs({line});
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item(0).URL.size(), 250);
    EXPECT_EQ(list.Item(0).Text.size(), 250);
    EXPECT_EQ(list.Item(0).FileName, QString(233, u'x').left(200));
}

// Both items share one address, so a result matched by address could land on the wrong one. Slot 1
// ends before slot 0 to show that only the slot's own binding decides.
TEST(DownloadListTest, EachSlotsResultGoesToTheItemItWasStartedFor)
{
    TDownloadList list;
    list.AddURLs({"http://127.0.0.1/same.gif", "http://127.0.0.1/same.gif"});
    ASSERT_TRUE(list.Queue({0, 1}));
    ASSERT_EQ(list.NextWaiting(), 0);
    list.Started(0, 0);
    ASSERT_EQ(list.NextWaiting(), 1);
    list.Started(1, 1);
    EXPECT_EQ(list.ActiveCount, 2);
    // Both items are downloading now, so neither waits although both are still queued.
    EXPECT_EQ(list.NextWaiting(), -1);

    list.Progress(1, 10, 20, 0, "Connected");
    EXPECT_EQ(list.Item(1).BytesReceived, 10);
    EXPECT_EQ(list.Item(0).BytesReceived, 0);
    EXPECT_EQ(list.Ended(1, 200, 20, "Done", 5), 1);
    EXPECT_EQ(list.Item(1).State, TDownloadItem::Finished);
    EXPECT_EQ(list.Item(0).State, TDownloadItem::Downloading);
    EXPECT_EQ(list.Ended(0, 200, 20, "Done", 6), 0);
    EXPECT_EQ(list.Item(0).State, TDownloadItem::Finished);
    EXPECT_EQ(list.DoneItems, 2);
    EXPECT_TRUE(list.AllDone());
    // The first end freed slot 0, so a second report for it finds no item and must leave DoneItems
    // at 2.
    EXPECT_EQ(list.Ended(0, 200, 20, "Done", 7), -1) << "a slot that runs nothing reports nothing";
    EXPECT_EQ(list.DoneItems, 2);
}

// Success, redirect, server error and failed connection (-1) all count as an end. Otherwise a run
// with one bad address would never reach AllDone().
TEST(DownloadListTest, EveryEndCountsItsItemOnceWhateverTheAnswer)
{
    const int codes[] = {200, 204, 302, 404, 500, 0, -1};
    TDownloadList list;
    QStringList lines;
    for (int code : codes)
        lines << QStringLiteral("http://127.0.0.1/%1.gif").arg(code);
    list.AddURLs(lines);
    QList<int> all;
    for (int i = 0; i < list.Count(); ++i)
        all << i;
    list.Queue(all);
    EXPECT_EQ(list.TotalItems, 7);
    // The index doubles as the slot number, which works because seven codes fit in the ten slots.
    // Each item ends before the next starts, so NextWaiting() hands them out in list order.
    for (int i = 0; i < list.Count(); ++i) {
        list.Started(i, list.NextWaiting());
        list.Ended(i, codes[i], 100, "x", 1);
    }
    EXPECT_EQ(list.DoneItems, 7);
    EXPECT_EQ(list.RemainingItems, 0);
    EXPECT_EQ(list.ActiveCount, 0);
    // Seven announced sizes of 100 give 700: the size is added for failed answers too.
    EXPECT_EQ(list.BytesDone, 700);
    EXPECT_TRUE(list.AllDone());
}

// The stop catches the items in three states: 0 finished, 1 downloading and 2 not yet started. The
// second Queue() must take up the last two again without adding to the totals.
TEST(DownloadListTest, StartingAgainAfterAStopCountsNoItemTwice)
{
    TDownloadList list;
    list.AddURLs({"http://127.0.0.1/a.gif", "http://127.0.0.1/b.gif", "http://127.0.0.1/c.gif"});
    EXPECT_FALSE(list.Queue({})) << "nothing selected";
    list.Queue({0, 1, 2});
    list.Started(0, 0);
    list.Started(1, 1);
    list.Ended(0, 200, 5, "Done", 1);
    list.Stopped();
    EXPECT_EQ(list.ActiveCount, 0);
    EXPECT_EQ(list.Item(1).State, TDownloadItem::Waiting) << "the stopped transfer waits again";
    EXPECT_EQ(list.SlotItem(1), -1);
    list.Queue({0, 1, 2});
    EXPECT_EQ(list.TotalItems, 3);
    // Three items were counted on the first start and one has ended, so two remain. Counting the
    // waiting items again would give 4 here and 5 in TotalItems.
    EXPECT_EQ(list.RemainingItems, 2);
    EXPECT_EQ(list.DoneItems, 1);
    EXPECT_EQ(list.Item(0).State, TDownloadItem::Finished) << "a finished item is not fetched again";
    EXPECT_EQ(list.NextWaiting(), 1);
}

TEST(DownloadListTest, TheColumnsTellEachItemsState)
{
    struct TCase {
        int code;
        qint64 total;
        const char* statusText;
        const char* expected;
    };
    // An announced size replaces "OK" for a 2xx answer, and 12800 bytes read as 12 kb because the
    // half is dropped. Other codes show the number, while -1 shows the status text, as there is no
    // answer to number.
    const TCase ended[] = {
        {200, 0, "Done", "OK"},
        {200, 12800, "Done", "12 kb"},
        {203, 500, "Done", "500 b"},
        {302, 0, "Done", "Unable to download (302)"},
        {404, 9, "Done", "Unable to download (404)"},
        {500, 7, "Done", "Unable to download (500)"},
        {-1, 0, "Connection refused", "Unable to connect (Connection refused)"},
    };
    for (const TCase& each : ended) {
        TDownloadList list;
        list.AddURLs({"http://127.0.0.1/x.gif"});
        EXPECT_EQ(list.StatusColumnText(0), "") << "not queued";
        list.Queue({0});
        EXPECT_EQ(list.ProgressText(0), "");
        // Slot 3 runs item 0, so mixing up slot and item indexes would fail here.
        list.Started(3, 0);
        EXPECT_EQ(list.ProgressText(0), "Downloading");
        // The slot's previous answer does not show while it downloads.
        list.Progress(3, 2048, 4096, 404, "200 OK");
        EXPECT_EQ(list.StatusColumnText(0), "2 kb of 4 kb") << each.expected;
        EXPECT_DOUBLE_EQ(list.ProgressFraction(0), 0.5);
        list.Ended(3, each.code, each.total, QString::fromLatin1(each.statusText), 1);
        EXPECT_EQ(list.ProgressText(0), "Finished");
        EXPECT_EQ(list.StatusColumnText(0), each.expected);
        EXPECT_LT(list.ProgressFraction(0), 0) << "no bar once finished";
    }
    // A server may announce no size. The total is then 0, and the column shows only the received
    // bytes because no fraction can be formed.
    TDownloadList list;
    list.AddURLs({"http://127.0.0.1/y.gif"});
    list.Queue({0});
    list.Started(0, 0);
    list.Progress(0, 700, 0, 0, "200 OK");
    EXPECT_EQ(list.StatusColumnText(0), "700 b");
    EXPECT_LT(list.ProgressFraction(0), 0) << "no bar without an announced size";
    list.Ended(0, 200, 700, "Done", 1);
    // The failure is reported after the fetch ended with 200, and it must win over the size "700
    // b" that the column would show otherwise.
    list.SaveFailed(0, "No space left on device");
    EXPECT_EQ(list.StatusColumnText(0), "Unable to save (No space left on device)");
}

// The sizes sit on both sides of each 1024 step. 1048575 is one byte short of 1 MB and reads 1023
// kb, since units are cut and not rounded; 5 GB also needs more than 32 bits.
TEST(DownloadListTest, SizesDurationsAndRatesReadAsTheLabelsShowThem)
{
    const std::pair<qint64, const char*> sizes[] = {
        {-1, ""},          {0, "0 b"},          {1023, "1023 b"},        {1024, "1 kb"},
        {1048575, "1023 kb"}, {1048576, "1 MB"}, {1073741823, "1023 MB"}, {1073741824, "1 GB"},
        {5368709120LL, "5 GB"}};
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(SizeToUnitText(bytes), text) << bytes;
    EXPECT_EQ(DurationText(0), "00:00:00");
    // 3723999 ms are 3723 whole seconds, which is 1 h, 2 min and 3 s; the last 999 ms are dropped.
    // In the next case the hours grow to three digits instead of wrapping.
    EXPECT_EQ(DurationText(3723999), "01:02:03");
    EXPECT_EQ(DurationText(360000000), "100:00:00");
    // 51200 bytes in 1000 ms are 51.2 per millisecond. In the next case the rate is padded to four
    // characters, which adds a third space before "0.0".
    EXPECT_EQ(ReceivedText(51200, 1000), "51200  51.2kbs");
    EXPECT_EQ(ReceivedText(0, 250), "0   0.0kbs");
}

} // namespace
