// The link history's rules.
#include "app/links/link_history.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Drives TLinkHistory with short texts as links and checks its entries and position after
// recording, stepping and clearing. The tests cover the cut of the forward part, the limit on
// entries, and steps whose callback records, throws or empties the history. Entries are flattened
// to their texts so that a whole list can be compared at once.
QStringList urls(const TLinkHistory& History)
{
    QStringList list;
    for (const TvHistory& entry : History.Entries())
        list << entry.URL;
    return list;
}

TEST(LinkHistory, BackCutsTheForwardPartWhenANewLinkIsRecorded)
{
    TLinkHistory history;
    EXPECT_EQ(history.Position(), -1);
    history.Add("a", TLinkSource::Document);
    EXPECT_EQ(history.Position(), 0);
    EXPECT_FALSE(history.CanBack());
    history.Add("b", TLinkSource::Program);
    history.Add("c", TLinkSource::Document);
    QStringList followed;
    std::vector<TLinkSource> sources;
    auto follow = [&](const TvHistory& Entry) {
        followed << Entry.URL;
        sources.push_back(Entry.Source);
        history.Add(Entry.URL, Entry.Source);  // the dispatcher records: ignored while stepping
    };
    // From "c" at index 2 the two steps go to 1 and 0. The list keeps its three entries because
    // Add returns early while a step runs.
    history.Step(-1, follow);
    history.Step(-1, follow);
    EXPECT_EQ(followed, QStringList({"b", "a"}));
    EXPECT_EQ(sources, (std::vector<TLinkSource>{TLinkSource::Program, TLinkSource::Document}));
    EXPECT_EQ(urls(history), QStringList({"a", "b", "c"}));
    EXPECT_EQ(history.Position(), 0);
    EXPECT_TRUE(history.CanForward());
    history.Step(-1, follow);  // nothing before the first
    EXPECT_EQ(followed.size(), 2);
    history.Step(+1, follow);
    EXPECT_EQ(followed.last(), "b");
    // Goes from index 1 to 0, so the next Add erases "b" and "c" before it appends "d".
    history.Step(-1, follow);
    history.Add("d", TLinkSource::Document);
    EXPECT_EQ(urls(history), QStringList({"a", "d"}));
    EXPECT_FALSE(history.CanForward());
    EXPECT_TRUE(history.CanBack());
}

TEST(LinkHistory, KeepsAThousandEntriesAndThePosition)
{
    TLinkHistory history;
    for (int i = 0; i < kLinkHistoryLimit; ++i)
        history.Add(QString::number(i), TLinkSource::Document);
    // One entry over the limit pushes out "0", and the position goes from 1000 back to 999.
    history.Add("new", TLinkSource::Document);
    EXPECT_EQ(int(history.Entries().size()), kLinkHistoryLimit);
    EXPECT_EQ(history.Entries().front().URL, "1");
    EXPECT_EQ(history.Position(), kLinkHistoryLimit - 1);
    QString back;
    history.Step(-1, [&](const TvHistory& Entry) { back = Entry.URL; });
    // After the shift index 998 holds "999", the entry just before "new".
    EXPECT_EQ(back, "999");
}

TEST(LinkHistory, AStepThatThrowsStillMovesAndAClearEmpties)
{
    TLinkHistory history;
    history.Add("a", TLinkSource::Document);
    history.Add("b", TLinkSource::Document);
    // The position still moves from 1 to 0, because the move is made by a destructor while the
    // exception unwinds.
    EXPECT_THROW(history.Step(-1, [](const TvHistory&) { throw 1; }), int);
    EXPECT_EQ(history.Position(), 0);
    EXPECT_FALSE(history.Navigating());
    // A step whose link closed the database (the history emptied) leaves it empty.
    history.Step(+1, [&](const TvHistory&) { history.Clear(); });
    // The move that ends the step finds no entries and sets -1 instead of adding its delta.
    EXPECT_EQ(history.Position(), -1);
    EXPECT_TRUE(history.IsEmpty());
    EXPECT_FALSE(history.CanBack());
    EXPECT_FALSE(history.CanForward());
}

} // namespace
