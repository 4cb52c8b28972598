// The mail list's quick-search rules as tables of cases: the four match
// kinds (case ignored in any script, "Ends With" on the text's end), the
// cell's closing blank, the expression check, the rows a search covers and
// the first matching row.
#include "sections/mail/window/mail_quick_search.h"

#include "sections/mail/window/mail_rows.h"

#include <gtest/gtest.h>

using namespace mail;

// The strings are stored as UTF-8 bytes and pass through fromUtf8, so the Cyrillic and accented
// cases hold only while this source stays UTF-8.
TEST(MailQuickSearch, MatchKindsIgnoreCaseInAnyScript)
{
    using Op = TQuickSearchOperator;
    // In "report on the annual report" the last "report" starts at 27 - 6 = 21, while a search
    // from the front finds position 0, so a first match alone can't decide "Ends With". For "ab"
    // and "abc" the size difference is -1, the same number as "not found", so comparing the two
    // without a length check would give a false match.
    const struct {
        const char* Text;
        const char* Term;
        Op Operator;
        bool Matches;
    } cases[] = {
        {"Quarterly report", "quarterly", Op::StartsWith, true},
        {"Quarterly report", "report", Op::StartsWith, false},
        {"Quarterly report", "TERLY", Op::Contains, true},
        {"Quarterly report", "monthly", Op::Contains, false},
        {"Quarterly report", "REPORT", Op::EndsWith, true},
        {"Quarterly report", "quarterly", Op::EndsWith, false},
        // The term at both ends: the end decides.
        {"report on the annual report", "Report", Op::EndsWith, true},
        {"report on the annual", "report", Op::EndsWith, false},
        {"Ångström data", "ÅNGSTRÖM", Op::StartsWith, true},
        {"Отчёт за квартал", "ОТЧЁТ", Op::StartsWith, true},
        {"Отчёт за квартал", "КВАРТАЛ", Op::EndsWith, true},
        {"Привет, Мир", "мир", Op::Contains, true},
        {"Zoë Smith", "ZOË", Op::Contains, true},
        // Accents are kept apart, as the collation service orders them.
        {"Émile", "emile", Op::Contains, false},
        {"Re: Lunch at noon", "^re:\\s+lunch", Op::RegExpr, true},
        {"Lunch at noon", "^re:", Op::RegExpr, false},
        {"anything", "", Op::Contains, false},
        {"ab", "abc", Op::EndsWith, false},
    };
    // EXPECT rather than ASSERT lets the later cases run after a failure, and the streamed text,
    // term and operator number tell which one failed.
    for (const auto& c : cases)
        EXPECT_EQ(MailSearchMatches(QString::fromUtf8(c.Text), QString::fromUtf8(c.Term), c.Operator), c.Matches)
            << c.Text << " / " << c.Term << " / " << int(c.Operator);
}

TEST(MailQuickSearch, PositionsAndTheCellsClosingBlank)
{
    EXPECT_EQ(MailCollatedIndexOf(QStringLiteral("one Two three"), QStringLiteral("two")), 4);
    // The search starts at 3, past the "Мир" at 2, and finds the one at 8. The result counts from
    // the start of the text, not from the offset, and in QString characters, not UTF-8 bytes.
    EXPECT_EQ(MailCollatedIndexOf(QString::fromUtf8("к Мир и мир"), QString::fromUtf8("МИР"), 3), 8);
    EXPECT_EQ(MailCollatedIndexOf(QStringLiteral("abc"), QStringLiteral("x")), -1);
    // MailColumnText ends a filled cell with one blank; left in place, it would keep "Ends With"
    // from matching the last word.
    EXPECT_EQ(MailSearchCellText(QStringLiteral("Subject ")), QStringLiteral("Subject"));
    EXPECT_EQ(MailSearchCellText(QStringLiteral("Subject")), QStringLiteral("Subject"));
    // A shown cell ("... report ") still ends with its last word.
    EXPECT_TRUE(MailSearchMatches(MailSearchCellText(QStringLiteral("annual report ")), QStringLiteral("report"),
                                  TQuickSearchOperator::EndsWith));
}

TEST(MailQuickSearch, InvalidExpressionIsReportedWithItsSyntaxError)
{
    QString message;
    EXPECT_TRUE(CheckQuickSearchExpression(QStringLiteral("qu[a-z]+k"), message));
    EXPECT_FALSE(CheckQuickSearchExpression(QStringLiteral("(unclosed[bracket"), message));
    EXPECT_TRUE(message.startsWith(QStringLiteral("There is an error in the regular expression search syntax:\r\n")));
    EXPECT_TRUE(message.endsWith(QStringLiteral("Read the help documentation for information on regular expressions.")));
    // The fixed opening has 60 characters and the fixed closing 67, together 127, so a size above
    // 130 shows that at least four more stand between them.
    EXPECT_GT(message.size(), 130);
}

TEST(MailQuickSearch, FieldsCaptionsAndColumns)
{
    EXPECT_EQ(MailSearchFieldCaption(kMailSearchAnyColumn), QStringLiteral("Any Column"));
    EXPECT_EQ(MailSearchFieldCaption(kMailSearchMessage), QStringLiteral("Message"));
    EXPECT_EQ(MailSearchFieldCaption(mcSubject), MailColumnCaption(mcSubject));
    // A number that is neither a column nor the message field falls back to the search over all
    // columns.
    EXPECT_EQ(MailSearchFieldOf(99), kMailSearchAnyColumn);
    EXPECT_EQ(MailSearchFieldOf(kMailSearchMessage), kMailSearchMessage);
    EXPECT_EQ(MailSearchColumns(kMailSearchAnyColumn).size(), size_t(kMailColumnCount));
    EXPECT_EQ(MailSearchColumns(mcFrom), std::vector<int>{mcFrom});
    // The message field maps to no list column, and FindMailSearchRow given no columns finds
    // nothing, so a message search can't go through the cells.
    EXPECT_TRUE(MailSearchColumns(kMailSearchMessage).empty());
    // The captions are indexed by the operator's number, which ties the enum to this order from 0
    // to 3.
    const char* captions[] = {"Starts With", "Contains", "Ends With", "RegExpr"};
    for (int op = 0; op < 4; ++op)
        EXPECT_EQ(QuickSearchOperatorCaption(TQuickSearchOperator(op)), QString::fromLatin1(captions[op]));
}

TEST(MailQuickSearch, RangesAndTheFirstMatchingRow)
{
    // From is included and To is not. "Next" from the last row, 9 of 10, gives the empty range 10
    // to 10 and doesn't wrap to the top; with no focused row (-1) it starts at 0, while
    // FocusedOnly covers nothing.
    const struct {
        TMailSearchStart Start;
        int Focused, Count, From, To;
    } ranges[] = {
        {TMailSearchStart::First, 3, 10, 0, 10},   {TMailSearchStart::Next, 3, 10, 4, 10},
        {TMailSearchStart::Next, -1, 10, 0, 10},   {TMailSearchStart::Next, 9, 10, 10, 10},
        {TMailSearchStart::FocusedOnly, 3, 10, 3, 4}, {TMailSearchStart::FocusedOnly, -1, 10, 0, 0},
    };
    for (const auto& c : ranges) {
        const TMailSearchRange range = MailSearchRangeOf(c.Start, c.Focused, c.Count);
        EXPECT_EQ(range.From, c.From) << int(c.Start) << " " << c.Focused;
        EXPECT_EQ(range.To, c.To) << int(c.Start) << " " << c.Focused;
    }
    // The cells carry the closing blank, so the "Ends With" case below passes only if
    // FindMailSearchRow removes it before matching.
    const QStringList cells{"alpha ", "beta ", "gamma beta ", "delta "};
    auto text = [&](int Row, int) { return cells[Row]; };
    const std::vector<int> one{0};
    EXPECT_EQ(FindMailSearchRow({0, 4}, one, QStringLiteral("beta"), TQuickSearchOperator::Contains, text), 1);
    // The result is the row's number in the whole list, not its distance from the start of the
    // range.
    EXPECT_EQ(FindMailSearchRow({2, 4}, one, QStringLiteral("beta"), TQuickSearchOperator::Contains, text), 2);
    EXPECT_EQ(FindMailSearchRow({3, 4}, one, QStringLiteral("beta"), TQuickSearchOperator::Contains, text), -1);
    EXPECT_EQ(FindMailSearchRow({0, 4}, one, QStringLiteral("BETA"), TQuickSearchOperator::EndsWith, text), 1);
    EXPECT_EQ(FindMailSearchRow({0, 4}, {}, QStringLiteral("beta"), TQuickSearchOperator::Contains, text), -1);
}
