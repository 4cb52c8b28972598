// "Find First" and "Find Next" as tables: the operators, the range, the
// order by start, the notes' plain text and text of any script.
#include "sections/calendar/window/calendar_find.h"

#include "platform/richtext/document/document_text.h"
#include "platform/richtext/xml/rich_xml.h"

#include <gtest/gtest.h>

namespace {

using Op = TAppSearchOperator;

// Exercises the search rules through their free functions, with no window or database. The first
// test runs a table through AppSearchMatches, the second checks the bounds from AppFindRange, and
// the third gives FindAppointment candidates out of order, one of them with notes made by the
// rich-text writer, and then calls NotesPlainText directly.
TEST(CalendarFind, TheOperatorsCompareWithoutRegardToCase)
{
    struct Case {
        const char* Text;
        const char* Term;
        Op Operator;
        bool Match;
    } cases[] = {
        {"Review budget", "review", Op::StartsWith, true},
        {"Review budget", "budget", Op::StartsWith, false},
        {"Review budget", "BUDGET", Op::EndsWith, true},
        {"Review budget", "view bud", Op::Contains, true},
        {"Review budget", "Review budget!", Op::Contains, false},
        // A term longer than the text never matches, whatever the operator.
        {"Plan", "Planning", Op::EndsWith, false},
        {"Plan", "Xplan", Op::EndsWith, false},
        {"Plan", "lan", Op::EndsWith, true},
        {"anything", "", Op::Contains, false},
    };
    // EXPECT_EQ lets the loop go on after a failed row, and the streamed text and term tell which
    // row it was.
    for (const Case& c : cases)
        EXPECT_EQ(AppSearchMatches(QString::fromUtf8(c.Text), QString::fromUtf8(c.Term), c.Operator), c.Match)
            << c.Text << " / " << c.Term;
    // Text outside Latin-1 compares as Unicode.
    EXPECT_TRUE(AppSearchMatches(QStringLiteral("Совещание по бюджету"), QStringLiteral("СОВЕЩАНИЕ"), Op::StartsWith));
    EXPECT_TRUE(AppSearchMatches(QStringLiteral("Совещание по бюджету"), QStringLiteral("бюджету"), Op::EndsWith));
    EXPECT_TRUE(AppSearchMatches(QStringLiteral("Überprüfung"), QStringLiteral("überPRÜFUNG"), Op::Contains));
}

TEST(CalendarFind, TheRangeRunsFromTheNavigatorOrTheDayAfterTheSelection)
{
    const TDateTime first = EncodeDate(2026, 12, 1), last = EncodeDate(2027, 1, 31);
    const TFindRange findFirst = AppFindRange(false, first, last, EncodeDate(2026, 12, 20));
    EXPECT_EQ(findFirst.From, first);
    EXPECT_EQ(findFirst.To, last + 1);
    // The 0.4 puts a time of day on the selection: it has to be cut off before the day is added,
    // or From would be the 21st plus 0.4 and not the whole day expected below.
    const TFindRange findNext = AppFindRange(true, first, last, EncodeDate(2026, 12, 20) + 0.4);
    EXPECT_EQ(findNext.From, EncodeDate(2026, 12, 21));
    EXPECT_EQ(findNext.To, last + 1);
}

TEST(CalendarFind, TheEarliestMatchWinsAndCommentsSearchTheNotesText)
{
    const TDateTime day = EncodeDate(2026, 12, 22);
    // Notes as the editor stores them: the document's XML, style sheet and all.
    RichDocument document;
    appendPlainText(document.items, QStringLiteral("Bring the quarterly figures"));
    const QString styled = QString::fromUtf8(saveRichXml(document));
    // Guards the "style" search further down: unless the markup really holds that word, not
    // finding it in candidate 1 would prove nothing.
    ASSERT_TRUE(styled.contains(QLatin1String("style"), Qt::CaseInsensitive));
    // The starts run backwards (0.7, 0.5, 0.3), so a search in the vector's order would answer 0
    // for "review" where 2 is expected.
    const std::vector<TFindCandidate> candidates = {
        {QStringLiteral("Review late"), QString(), day + 0.7},
        {QStringLiteral("Lunch"), styled, day + 0.5},
        {QStringLiteral("Review early"), QStringLiteral("plain notes with style"), day + 0.3},
    };
    EXPECT_EQ(FindAppointment(candidates, TAppSearchField::Subject, QStringLiteral("review"), Op::StartsWith), 2u);
    EXPECT_EQ(FindAppointment(candidates, TAppSearchField::Subject, QStringLiteral("late"), Op::EndsWith), 0u);
    EXPECT_EQ(FindAppointment(candidates, TAppSearchField::Comments, QStringLiteral("QUARTERLY"), Op::Contains), 1u);
    // The stored markup is not searched: "style" is only in the plain notes.
    EXPECT_EQ(FindAppointment(candidates, TAppSearchField::Comments, QStringLiteral("style"), Op::Contains), 2u);
    EXPECT_EQ(FindAppointment(candidates, TAppSearchField::Comments, QStringLiteral("rvxml"), Op::Contains), std::nullopt);
    EXPECT_EQ(FindAppointment(candidates, TAppSearchField::Subject, QStringLiteral("dinner"), Op::Contains), std::nullopt);
    EXPECT_EQ(NotesPlainText(styled), "Bring the quarterly figures");
    // This text holds a "<" but does not begin with one, so it leaves NotesPlainText at the first
    // test, unparsed.
    EXPECT_EQ(NotesPlainText(QStringLiteral("a < b")), "a < b");
}

}  // namespace
