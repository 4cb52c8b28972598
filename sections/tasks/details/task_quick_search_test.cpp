// The task list's quick-search rules: each operator on Unicode text with
// case folding, the cell text, and the stored choices.
#include "sections/tasks/details/task_quick_search.h"

#include <gtest/gtest.h>

namespace {

// Checks TTaskSearchRules without a window or a table. The first test sends rows of text, term,
// operator and expected answer through Matches; the second covers pattern checking, cell text,
// comments and the stored choices.
TEST(TaskSearchRules, OperatorsOnUnicodeText)
{
    using Op = TQuickSearchOperator;
    // Several rows pair a hit with a near miss: "report" ends "Report report" but not "Report
    // report done", and the pattern takes invoice and inventory but not invalid. "STRASSE" fails
    // on "Straße" because one letter would have to fold to two.
    const struct {
        const char* text;
        const char* term;
        Op op;
        bool match;
    } cases[] = {
        {"Send the invoice", "send", Op::StartsWith, true},
        {"Send the invoice", "invoice", Op::StartsWith, false},
        {"Send the invoice", "THE INV", Op::Contains, true},
        {"Report report", "report", Op::EndsWith, true},  // the word also in the middle
        {"Report report done", "report", Op::EndsWith, false},
        {"Check inventory", "inv(oice|entory)", Op::RegExpr, true},
        {"Check INVOICE", "inv(oice|entory)", Op::RegExpr, true},
        {"Check invalid", "inv(oice|entory)", Op::RegExpr, false},
        {"Straße bauen", "STRASSE", Op::Contains, false},   // simple folding keeps ß
        {"Überweisung prüfen", "überWEISUNG", Op::StartsWith, true},
        {"Счёт оплатить", "СЧЁТ", Op::StartsWith, true},
        {"Café", "cafe\xcc\x81", Op::EndsWith, true},  // a composed and a decomposed é
        {"Ελληνικά", "ΕΛΛΗΝΙΚΆ", Op::Contains, true},
    };
    // A failure prints the text and the term, which tell the rows apart.
    for (const auto& c : cases)
        EXPECT_EQ(TTaskSearchRules::Matches(QString::fromUtf8(c.text), QString::fromUtf8(c.term), c.op), c.match)
            << c.text << " / " << c.term;
}

TEST(TaskSearchRules, ExpressionsCellsAndStoredChoices)
{
    EXPECT_TRUE(TTaskSearchRules::ValidExpression(QStringLiteral("inv(oice|entory)")));
    // The group is left open, so the pattern does not compile.
    EXPECT_FALSE(TTaskSearchRules::ValidExpression(QStringLiteral("inv(oice")));
    EXPECT_EQ(TTaskSearchRules::CellText(QStringLiteral("In Progress ")), "In Progress");
    EXPECT_EQ(TTaskSearchRules::CellText(QStringLiteral("x")), "x");
    EXPECT_TRUE(TTaskSearchRules::CommentsHold(QStringLiteral("Pay the INVOICE today"), QStringLiteral("invoice")));
    EXPECT_FALSE(TTaskSearchRules::CommentsHold(QStringLiteral("Pay"), QString()));
    // The accepted values are sampled at their edges: both negative tags, then the first and the
    // last column. In the next loop -3 and 21 lie one step outside.
    for (int stored : {-2, -1, 0, 20})
        EXPECT_EQ(TTaskSearchRules::FieldOf(stored), stored);
    for (int stored : {-3, 21, 99})
        EXPECT_EQ(TTaskSearchRules::FieldOf(stored), 5);
    // 0 to 3 come back as the operator of the same number, while 7, below, is out of range and
    // falls back.
    for (int stored = 0; stored < 4; ++stored)
        EXPECT_EQ(TTaskSearchRules::OperatorOf(stored), TQuickSearchOperator(stored));
    EXPECT_EQ(TTaskSearchRules::OperatorOf(7), TQuickSearchOperator::Contains);
    EXPECT_EQ(TTaskSearchRules::OperatorCaption(TQuickSearchOperator::RegExpr), "RegExpr");
    EXPECT_EQ(TTaskSearchRules::OperatorCaption(TQuickSearchOperator::EndsWith), "Ends With");
}

}  // namespace
