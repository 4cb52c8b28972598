// The related-links list without a database: cell texts, counts, sorting
// by each column and header clicks, keeping collapsed headers collapsed.
#include "app/links/related_links_list.h"

#include "foundation/utils/date_texts.h"

#include <gtest/gtest.h>

namespace {

// The default LinkId and FolderType of -1 are what make this record a header.
TRelatedLinkData header(const QString& Caption)
{
    TRelatedLinkData row;
    row.Title = Caption;
    return row;
}

// A LinkId of 3 marks a real Links row, so StaticText gives no count. The default URL has no file
// prefix, which keeps the texts out of the path splitting.
TRelatedLinkData item(const QString& Title, const QString& Details, TDateTime Date, const QString& Url = "x://1")
{
    TRelatedLinkData row;
    row.LinkId = 3;
    row.FolderType = 302;
    row.Title = Title;
    row.Details = Details;
    row.Date = Date;
    row.URL = Url;
    return row;
}

// Reads the stored Titles in model order, not the cell texts, so Look has no effect here.
QStringList titles(TRelatedLinksList& List, int Header)
{
    QStringList result;
    for (int n = 0; n < List.RowCount(Header); ++n)
        result << List.Row(Header, n)->Title;
    return result;
}

TEST(RelatedLinksList, FileRowsShowTheNameAndTheFolderWhenFullPathsAreOff)
{
    // The list is a real widget, so a QApplication must exist before these tests run.
    TRelatedLinksList list;
    const TRelatedLinkData file = item("/home/ann/docs/plan.odt", "", 0, "file:////home/ann/docs/plan.odt");
    const TRelatedLinkData folder = item("/home/ann/docs/", "", 0, "file:////home/ann/docs/");
    EXPECT_EQ(list.CellText(file, 0), "/home/ann/docs/plan.odt");
    EXPECT_EQ(list.CellText(file, 1), "");
    list.Look.ShowFullPathnameofFileLinks = false;
    EXPECT_EQ(list.CellText(file, 0), "plan.odt");
    EXPECT_EQ(list.CellText(file, 1), "/home/ann/docs/");
    // The path ends in its delimiter, so nothing is left for the name and the whole path lands in
    // the second column.
    EXPECT_EQ(list.CellText(folder, 0), "");
    EXPECT_EQ(list.CellText(folder, 1), "/home/ann/docs/");
    // Other rows keep their texts.
    EXPECT_EQ(list.CellText(item("Call", "Open", 0), 1), "Open");
    EXPECT_EQ(list.CellText(item("Call", "Open", 0), 2), "");
}

TEST(RelatedLinksList, HeadersCountTheirRowsOnlyWhileTheyHaveSome)
{
    TRelatedLinkData tasks = header("Tasks");
    EXPECT_EQ(TRelatedLinksList::StaticText(tasks), "");
    tasks.ChildCount = 2;
    EXPECT_EQ(TRelatedLinksList::StaticText(tasks), "(2)");
    tasks.LinkId = -2;
    EXPECT_EQ(TRelatedLinksList::StaticText(tasks), "(2)");
    EXPECT_EQ(TRelatedLinksList::StaticText(item("a", "b", 0)), "");
}

TEST(RelatedLinksList, SortsEveryLevelByTheColumnAndClicksReverse)
{
    TRelatedLinksList list;
    const int finance = list.AddHeader(header("Finance"));
    const int direct = list.AddHeader(header(" Direct Transactions"));
    const int tasks = list.AddHeader(header("tasks"));
    list.AddRow(tasks, item("beta", "2", 3));
    list.AddRow(tasks, item("Alpha", "3", 1));
    list.AddRow(tasks, item("gamma", "1", 2));
    list.AddRow(finance, item("x", "", 0));
    list.AddRow(direct, item("y", "", 0));
    // Collapsed before sorting, to prove that the state follows the caption: Finance moves from
    // index 0 to 1.
    list.ExpandHeaders({"Finance"});
    list.SortRows();
    ASSERT_EQ(list.HeaderCount(), 3);
    // The leading space sorts this caption first. The indexes in finance and direct are stale from
    // here on; "tasks" is still at 2.
    EXPECT_EQ(list.Header(0)->Title, " Direct Transactions");
    EXPECT_EQ(list.Header(1)->Title, "Finance");
    EXPECT_EQ(titles(list, 2), QStringList({"Alpha", "beta", "gamma"}));
    EXPECT_FALSE(list.IsHeaderExpanded(1));
    EXPECT_TRUE(list.IsHeaderExpanded(2));

    list.HeaderClicked(2);  // by date, ascending
    // The dates are 1 for Alpha, 2 for gamma and 3 for beta. The headers all have date 0, so
    // "tasks" stays at index 2.
    EXPECT_EQ(titles(list, 2), QStringList({"Alpha", "gamma", "beta"}));
    list.HeaderClicked(2);  // the same column again: reversed
    EXPECT_EQ(list.SortDirection, Qt::DescendingOrder);
    EXPECT_EQ(titles(list, 2), QStringList({"beta", "gamma", "Alpha"}));
    list.HeaderClicked(1);  // another column keeps the direction
    // Descending by Details: "3" Alpha, "2" beta, "1" gamma.
    EXPECT_EQ(titles(list, 2), QStringList({"Alpha", "beta", "gamma"}));
    list.HeaderClicked(7);  // not a column
    EXPECT_EQ(list.SortColumn, 1);
    EXPECT_FALSE(list.IsHeaderExpanded(list.FindHeader("Finance")));
}

TEST(RelatedLinksList, FileRowsSortByTheirFullStoredPath)
{
    // The cells would show only "a.txt" and "z.txt" here. Sorting by those names would put a.txt
    // first, while the stored paths put "/a/z.txt" first.
    TRelatedLinksList list;
    list.Look.ShowFullPathnameofFileLinks = false;
    const int files = list.AddHeader(header("Local Files"));
    list.AddRow(files, item("/b/a.txt", "", 0, "file:////b/a.txt"));
    list.AddRow(files, item("/a/z.txt", "", 0, "file:////a/z.txt"));
    list.SortRows();
    EXPECT_EQ(titles(list, files), QStringList({"/a/z.txt", "/b/a.txt"}));
}

TEST(RelatedLinksList, RemovingTheFocusedRowKeepsTheCountRight)
{
    TRelatedLinksList list;
    const int notes = list.AddHeader(header("Notes"));
    list.AddRow(notes, item("one", "", 0));
    list.AddRow(notes, item("two", "", 0));
    // Set by hand because AddRow does not count; RemoveFocusedRow must then bring it down to 1.
    list.Header(notes)->ChildCount = 2;
    // A linked item's index needs its header's index as parent; row 1 under it is "two".
    list.setCurrentIndex(list.model()->index(1, 0, list.model()->index(notes, 0)));
    ASSERT_TRUE(list.FocusedRow());
    EXPECT_EQ(list.FocusedRow()->Title, "two");
    list.RemoveFocusedRow();
    EXPECT_EQ(titles(list, notes), QStringList({"one"}));
    EXPECT_EQ(list.Header(notes)->ChildCount, 1);
}

TEST(RelatedLinksList, ADateOfTodayShowsItsTimeAloneWhenItHasOne)
{
    // Fixes "today" at day 46010, so 46010.25 is today with a time, 46010.0 is today without one
    // and 46009.25 is the day before. Only the first shows its time alone.
    SetTestClock(46010.5);
    TRelatedLinksList list;
    EXPECT_EQ(list.CellText(item("a", "", 46010.25), 2), TimeToDisplayText(46010.25));
    EXPECT_EQ(list.CellText(item("a", "", 46010.0), 2), DateTimeToDisplayText(46010.0));
    EXPECT_EQ(list.CellText(item("a", "", 46009.25), 2), DateTimeToDisplayText(46009.25));
    list.Look.MailListShowOnlyTimeIfToday = false;
    EXPECT_EQ(list.CellText(item("a", "", 46010.25), 2), DateTimeToDisplayText(46010.25));
    // The checks above are EXPECTs, which go on after a failure, so the clock is also given back
    // when one of them fails.
    ClearTestClock();
}

} // namespace
