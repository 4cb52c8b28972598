// Grouping the message list: the group texts of the Part's columns as one
// table of cases, the header rows and their counts, rows kept below their
// headers through a sort, and the collation order of the list's sort on the
// local engine (the MariaDB run is in mail_views_mysql_tests.cpp).
#include "sections/mail/window/mail_grouping.h"

#include "engine/components/session.h"
#include "sections/mail/window/mail_views_test_support.h"
#include "testing/support/outside_reference.h"

#include <QProcess>

#include <algorithm>
#include <numeric>
#include <random>

#include <gtest/gtest.h>

namespace {

using namespace mail;

// Names a folder from its number alone, so the expected header texts can be written out without a
// folder table: 10 gives "Folder 10".
QString groupTestFolderName(int FolderId) { return QStringLiteral("Folder %1").arg(FolderId); }

// A message row whose sent date grows with Id, so an ascending sort on mcSent gives the rows in Id
// order. SortSubject is filled here because the subject's group text is taken from it, not from
// Subject.
TMailNodeData groupTestRow(int Id, const QString& Subject)
{
    TMailNodeData row;
    row.Id = Id;
    row.Subject = Subject;
    row.SortSubject = MailSortSubject(Subject);
    row.SentDate = EncodeDate(2026, 12, 1) + Id;
    return row;
}

// One line of the table: Fill changes the fields under test in a row that groupTestRow made, and
// Groups and Counts run in parallel, one entry per expected header.
struct TGroupTestCase {
    const char* Name;
    int Column;
    std::function<void(TMailNodeData&, int)> Fill;  // row, its index
    QStringList Groups;                              // header texts, in list order
    std::vector<int> Counts;
};

// The header texts and counts of Rows arranged by Column (sorted on Date Sent).
void groupTestHeaders(std::vector<TMailNodeData> Rows, int Column, QStringList& Texts, std::vector<int>& Counts)
{
    TMailTextContext context;
    context.FolderName = &groupTestFolderName;
    // Rows is the function's own copy, so the caller's rows stay as they were. Headers carry only
    // the grouping column's field, so on mcSent they tie and keep the order in which the groups
    // first appear, unless mcSent is itself the grouping column.
    ArrangeMailRows(Rows, Column, mcSent, true, context);
    for (size_t i = 0; i < Rows.size(); ++i)
        if (IsGroupHeader(Rows[i])) {
            Texts << MailGroupText(Rows[i], Column, context);
            Counts.push_back(GroupChildCount(Rows, int(i)));
        }
}

// Five rows, N from 0 to 4, go through the same steps for each case. Because the headers tie on
// the sent date, the expected texts stand in the order the rows first bring them up, not in
// alphabetical order: row 0 has no attachment, so "No File Attachments" leads.
TEST(MailGrouping, EachColumnGroupsItsRowsUnderTheTextsOfTheTable)
{
    const std::vector<TGroupTestCase> cases{
        {"attachments give at most two groups", mcAttachments,
         [](TMailNodeData& Row, int N) { Row.HasAttachments = N % 2 == 1; },
         {"No File Attachments", "Contains File Attachments"}, {3, 2}},
        {"one group per flag marker", mcFlag,
         [](TMailNodeData& Row, int N) {
             // N % 3 gives the flags 0, 1, 2, 0, 1, hence counts of 2, 2 and 1. Flag 0 has no
             // name, and its rows still form a group, under an empty text.
             Row.FlagId = N % 3;
             Row.FlagName = Row.FlagId == 0 ? QString() : QStringLiteral("Marker %1").arg(Row.FlagId);
         },
         {"", "Marker 1", "Marker 2"}, {2, 2, 1}},
        {"one group per folder", mcFolder, [](TMailNodeData& Row, int N) { Row.FolderId = 10 + N / 2; },
         {"Folder 10", "Folder 11", "Folder 12"}, {2, 2, 1}},
        {"one group per sender address", mcFrom,
         [](TMailNodeData& Row, int N) { Row.RawFrom = N < 3 ? "ann@example.org" : "bob@example.org"; },
         {"ann@example.org", "bob@example.org"}, {3, 2}},
        {"priority words", mcPriority, [](TMailNodeData& Row, int N) { Row.Priority = N == 4 ? 4 : 2; },
         {"", "Highest"}, {4, 1}},
        {"sizes as the list writes them", mcSize, [](TMailNodeData& Row, int N) { Row.Size = N < 2 ? 1023 : 2048; },
         {"1023 b", "2 kb"}, {2, 3}},
    };
    for (const TGroupTestCase& test : cases) {
        SCOPED_TRACE(test.Name);
        std::vector<TMailNodeData> rows;
        for (int n = 0; n < 5; ++n) {
            rows.push_back(groupTestRow(n + 1, QStringLiteral("S%1").arg(n)));
            // Fill runs on the row already in the vector, after the common fields are set, so it
            // can overwrite them.
            test.Fill(rows.back(), n);
        }
        QStringList texts;
        std::vector<int> counts;
        groupTestHeaders(rows, test.Column, texts, counts);
        // Texts and counts are compared as whole lists, so an extra, missing or misplaced header
        // fails the case as well as a wrong text.
        EXPECT_EQ(texts, test.Groups);
        EXPECT_EQ(counts, test.Counts);
    }
}

// Checks the subject's group text row by row first, then that rows whose texts agree really end up
// under one header.
TEST(MailGrouping, SubjectsGroupUnderTheirTextWithoutAShortPrefix)
{
    struct Case {
        const char* Subject;
        const char* Group;
    };
    // "Re: word", "Fwd: word" and "word" must all come down to "word". The last two cases mark the
    // limits: a prefix too long to be cut stays, and a colon with nothing before it is still
    // removed.
    const Case cases[] = {
        {"Re: word", "word"},
        {"Fwd: word", "word"},
        {"word", "word"},
        {"Subject: kept", "Subject: kept"},  // the first ":" at position 8
        {":x", "x"},
    };
    std::vector<TMailNodeData> rows;
    int id = 0;
    for (const Case& test : cases) {
        rows.push_back(groupTestRow(++id, QString::fromUtf8(test.Subject)));
        // An empty context is enough here, since the subject's text needs no folder names.
        EXPECT_EQ(MailGroupText(rows.back(), mcSubject, {}), QString::fromUtf8(test.Group)) << test.Subject;
    }
    QStringList texts;
    std::vector<int> counts;
    groupTestHeaders(rows, mcSubject, texts, counts);
    // Five rows give three headers: the first three rows share "word", and the other two stand
    // alone.
    EXPECT_EQ(texts, (QStringList{"word", "Subject: kept", "x"}));
    EXPECT_EQ(counts, (std::vector<int>{3, 1, 1}));
}

// One vector goes through four arrangements in a row, each starting from the list the last one
// left, headers included. This shows that old headers are dropped and made anew rather than piling
// up, and it makes the later expectations depend on the earlier steps.
TEST(MailGrouping, HeadersCountTheirRowsAndKeepThemBelowThroughASort)
{
    EXPECT_EQ(MailGroupCountText(1), "1 message");
    EXPECT_EQ(MailGroupCountText(2), "2 messages");
    EXPECT_EQ(MailGroupCountText(0), "0 messages");
    std::vector<TMailNodeData> rows;
    for (int n = 0; n < 6; ++n) {
        rows.push_back(groupTestRow(n + 1, QStringLiteral("S%1").arg(n)));
        // Even n goes to amy and odd n to zed, so amy has the Ids 1, 3, 5 and zed has 2, 4, 6.
        rows.back().RawFrom = n % 2 ? QStringLiteral("zed@example.org") : QStringLiteral("amy@example.org");
    }
    TMailTextContext context;
    ArrangeMailRows(rows, mcFrom, mcSent, true, context);
    // Six messages and two headers. The amy header is at 0 with its three rows at 1 to 3, which
    // puts the zed header at 4.
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(FindGroupRow(rows, mcFrom, QStringLiteral("amy@example.org"), context), 0);
    EXPECT_EQ(FindGroupRow(rows, mcFrom, QStringLiteral("zed@example.org"), context), 4);
    EXPECT_EQ(FindGroupRow(rows, mcFrom, QStringLiteral("nobody"), context), -1);
    // Sorted on "From Sender" descending: the headers turn, each keeps its rows.
    ArrangeMailRows(rows, mcFrom, mcFrom, false, context);
    ASSERT_TRUE(IsGroupHeader(rows[0]));
    EXPECT_EQ(rows[0].RawFrom, "zed@example.org");
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(rows[size_t(i)].RawFrom, "zed@example.org");
        // GroupIndex counts from 0 again below each header, so the rows at 1, 2 and 3 have 0, 1
        // and 2. The list model takes its alternating row shade from this number.
        EXPECT_EQ(rows[size_t(i)].GroupIndex, i - 1);
        EXPECT_EQ(GroupHeaderOf(rows, i), 0);
    }
    // Sorted on "Date Sent" descending within each group.
    ArrangeMailRows(rows, mcFrom, mcSent, false, context);
    // The zed group still leads: the headers tie on the sent date, and zed's rows came first in
    // the list left by the sort before. Within the group the latest date, and so the highest Id,
    // comes first.
    EXPECT_EQ(rows[1].Id, 6);
    EXPECT_EQ(rows[2].Id, 4);
    EXPECT_EQ(rows[3].Id, 2);
    // A header whose rows are gone goes too.
    std::vector<TMailNodeData> emptied = rows;
    // Takes out zed's three rows and leaves its header directly above amy's. Of the five rows
    // left, DropEmptyGroups must remove only that header, which leaves amy's header and her three
    // messages.
    emptied.erase(emptied.begin() + 1, emptied.begin() + 4);
    DropEmptyGroups(emptied);
    ASSERT_EQ(emptied.size(), 4u);
    EXPECT_EQ(emptied[0].RawFrom, "amy@example.org");
    // Ungrouped again: the headers go.
    ArrangeMailRows(rows, -1, mcSent, true, context);
    ASSERT_EQ(rows.size(), 6u);
    for (const TMailNodeData& row : rows)
        EXPECT_FALSE(IsGroupHeader(row));
    EXPECT_EQ(rows.front().Id, 1);
}

// The arrangement as whole rows sorted by a stable sort and grouped by
// moving them: the order the list had before it sorted row numbers.
std::vector<int> arrangedByMovingRows(std::vector<TMailNodeData> Rows, int GroupColumn, int SortColumn,
                                      bool Ascending, const TMailTextContext& Context)
{
    // Three-way key of the sort column: below zero, zero or above zero. A column without a case of
    // its own falls to the sent date, so a new sort column in the test below needs a case here
    // first.
    auto key = [&](const TMailNodeData& A, const TMailNodeData& B) {
        switch (SortColumn) {
        case mcSubject: return CompareMailText(A.SortSubject, B.SortSubject);
        case mcFrom: return CompareMailText(A.RawFrom, B.RawFrom);
        case mcFolder:
            return CompareMailText(Context.FolderName(A.FolderId), Context.FolderName(B.FolderId));
        case mcSize: return A.Size < B.Size ? -1 : (B.Size < A.Size ? 1 : 0);
        default: return A.SentDate < B.SentDate ? -1 : (B.SentDate < A.SentDate ? 1 : 0);
        }
    };
    auto sorted = [&](std::vector<TMailNodeData>& Some) {
        std::stable_sort(Some.begin(), Some.end(), [&](const TMailNodeData& A, const TMailNodeData& B) {
            // Descending asks for c > 0 instead of reversing an ascending result, because
            // reversing would also turn rows with equal keys around. Rows 3 and 7 of the same size
            // stay 3, 7 in both directions.
            const int c = key(A, B);
            return Ascending ? c < 0 : c > 0;
        });
    };
    std::vector<int> ids;
    if (GroupColumn < 0) {
        sorted(Rows);
        for (const TMailNodeData& row : Rows)
            ids.push_back(row.Id);
        return ids;
    }
    std::vector<TMailNodeData> headers;
    std::vector<std::vector<TMailNodeData>> groups;
    QStringList texts;
    for (TMailNodeData& row : Rows) {
        const QString text = MailGroupText(row, GroupColumn, Context);
        // The position in texts is the group's number and also indexes headers and groups, so the
        // three must grow together.
        qsizetype group = texts.indexOf(text);
        if (group < 0) {
            group = texts.size();
            texts << text;
            headers.push_back(MailGroupHeader(row, GroupColumn));
            groups.emplace_back();
        }
        groups[size_t(group)].push_back(row);
    }
    // Sorts group numbers rather than the headers, so that a number still finds its rows in groups
    // after the sort.
    std::vector<size_t> headerOrder(headers.size());
    std::iota(headerOrder.begin(), headerOrder.end(), size_t(0));
    std::stable_sort(headerOrder.begin(), headerOrder.end(), [&](size_t A, size_t B) {
        const int c = key(headers[A], headers[B]);
        return Ascending ? c < 0 : c > 0;
    });
    for (size_t h : headerOrder) {
        // Headers go into the result as -2, so the comparison covers where the headers stand and
        // not only the order of the messages.
        ids.push_back(kGroupHeaderId);
        std::vector<TMailNodeData>& members = groups[h];
        sorted(members);
        for (const TMailNodeData& row : members)
            ids.push_back(row.Id);
    }
    return ids;
}

// Rows arranged by sorting their numbers and moving each row once, or left
// where they are when already in order, come as whole rows sorted and
// grouped gave them: equal and missing dates, senders differing in case or
// accents only, several folders, each column's key both ways, grouped or
// not, from shuffled rows and from rows in order.
TEST(MailGrouping, ArrangingByRowNumbersGivesTheOrderOfSortingWholeRows)
{
    const QStringList senders{"amy@example.org", "AMY@example.org", "émile@example.org", "emile@example.org",
                              "Zoë@example.org", "zoe@example.org", "bob@example.org"};
    std::vector<TMailNodeData> rows;
    // The fixed seed gives the same 240 rows in every run, so a failing case can be repeated.
    std::mt19937 random(246);
    for (int n = 0; n < 240; ++n) {
        TMailNodeData row = groupTestRow(n + 1, QStringLiteral("Re: Topic %1").arg(n % 9));
        // Every eleventh row has no date. The other 218 share 20 quarter-day steps, so many rows
        // tie and an unstable sort would show up.
        row.SentDate = n % 11 == 0 ? 0 : EncodeDate(2026, 1, 1) + double(random() % 20) / 4;
        row.RawFrom = senders[qsizetype(random() % senders.size())].toLower();
        row.FolderId = 1 + int(random() % 3);
        row.Size = int(random() % 5) * 100;
        rows.push_back(row);
    }
    TMailTextContext context;
    context.FolderName = &groupTestFolderName;
    struct TArrangeCase {
        int Group;
        int Sort;
    };
    const TArrangeCase cases[] = {{-1, mcSent}, {-1, mcFrom},  {-1, mcSubject}, {-1, mcFolder},
                                  {-1, mcSize}, {mcFrom, mcSent}, {mcFrom, mcFrom}, {mcFolder, mcSize},
                                  {mcSubject, mcSent}, {mcSent, mcFrom}};
    // The second starting list is already in ascending date order, which reaches the path where
    // rows can stay where they are.
    std::vector<TMailNodeData> inOrder = rows;
    std::stable_sort(inOrder.begin(), inOrder.end(),
                     [](const TMailNodeData& A, const TMailNodeData& B) { return A.SentDate < B.SentDate; });
    // Two starting lists, ten cases and two directions make 40 runs, each from a fresh copy of the
    // start, so no run depends on the one before.
    for (const std::vector<TMailNodeData>* start : {&rows, &inOrder})
        for (const TArrangeCase& test : cases)
            for (bool ascending : {true, false}) {
                SCOPED_TRACE(testing::Message() << "group " << test.Group << " sort " << test.Sort
                                                << (ascending ? " up" : " down")
                                                << (start == &rows ? " shuffled" : " in order"));
                std::vector<TMailNodeData> arranged = *start;
                ArrangeMailRows(arranged, test.Group, test.Sort, ascending, context);
                std::vector<int> ids;
                for (const TMailNodeData& row : arranged)
                    ids.push_back(row.Id);
                EXPECT_EQ(ids, arrangedByMovingRows(*start, test.Group, test.Sort, ascending, context));
            }
}

// Headers left without rows go wherever they stand: first, between two
// groups, several in a row, last; the rest keep their order.
TEST(MailGrouping, EmptyGroupsGoWhereverTheyStand)
{
    struct TDropCase {
        const char* Rows;  // "H" a header, a digit a message row
        const char* Kept;
    };
    // In "HH12HH3H" the first header is followed by another and goes, the second keeps 1 and 2,
    // the third goes, the fourth keeps 3 and the last has nothing below it: "H12H3" is left. In
    // "12H" the messages without a header above them stay.
    const TDropCase cases[] = {
        {"HH12HH3H", "H12H3"}, {"H1H2", "H1H2"}, {"HHH", ""}, {"", ""}, {"12H", "12"}, {"H1HHH2HH", "H1H2"},
    };
    for (const TDropCase& test : cases) {
        std::vector<TMailNodeData> rows;
        for (const char* c = test.Rows; *c; ++c) {
            TMailNodeData row;
            // A digit becomes its own value as Id, so '3' gives 3 and cannot clash with the header
            // Id -2; the loop after the call turns the Ids back into the same letters.
            row.Id = *c == 'H' ? kGroupHeaderId : *c - '0';
            rows.push_back(row);
        }
        DropEmptyGroups(rows);
        std::string kept;
        for (const TMailNodeData& row : rows)
            kept += IsGroupHeader(row) ? 'H' : char('0' + row.Id);
        EXPECT_EQ(kept, test.Kept) << test.Rows;
    }
}

// Checks the order in three ways: the lines from the local engine against the expected ones,
// CompareMailText directly, and the expected names against ICU.
TEST(MailGrouping, TheListSortsNamesAsTheCollationServiceOrdersThem)
{
    // The engine must be running before the scenario and is stopped before the first expectation;
    // the lines are plain strings by then.
    ruv::StartDatabaseEngine();
    const QStringList lines = mailviews::OnLocalEngine(&mailviews::CollationScenario);
    ruv::StopDatabaseEngine();
    EXPECT_EQ(lines, mailviews::ExpectedCollationLines());
    // Letter case alone does not order two texts.
    EXPECT_EQ(CompareMailText(QStringLiteral("ÉMILE"), QStringLiteral("émile")), 0);
    // The first two letters differ only in accent and case, so the third decides: i comes before
    // m.
    EXPECT_LT(CompareMailText(QStringLiteral("Émile"), QStringLiteral("emma")), 0);
    // ICU's root collation at secondary strength, asked through Python, agrees.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import icu\n"
                                 "c = icu.Collator.createInstance(icu.Locale.getRoot())\n"
                                 "c.setStrength(icu.Collator.SECONDARY)\n"
                                 "names = ['Zoë', 'emma', 'Ångström', 'Émile', 'zack', 'Adam']\n"
                                 "print(', '.join(sorted(names, key=c.getSortKey)))\n")});
    // Waits up to 30 seconds and fails when Python cannot be started. A nonzero exit code, as a
    // failed import gives, is reported as a missing reference instead.
    ASSERT_TRUE(python.waitForFinished(30000));
    if (python.exitCode() != 0)
        return MissingReference("python3-icu is not installed");
    // section() drops the label before the first ": " of the expected line, and trimmed() drops
    // the line end that print adds.
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()).trimmed(),
              mailviews::ExpectedCollationLines().front().section(QStringLiteral(": "), 1));
}

}  // namespace
