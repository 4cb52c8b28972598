// The quick search as one table of cases over an editor holding a small
// note, and the history's limit and order.
#include "sections/notes/window/note_quick_search.h"

#include "platform/richtext/document/document_text.h"
#include "platform/richtext/edit/rich_edit.h"

#include <gtest/gtest.h>

namespace {

// Runs the quick search on an editor holding three short lines and checks the result code, the
// selected text, the caret and the history. The fixture is built anew for each test, but within a
// test the editor and history carry over from one search to the next, so a hit left selected
// decides where Find Next begins. The helper takes the box by value; the test of an empty box
// being filled therefore calls RunQuickSearch directly.
struct QuickSearchFixture : ::testing::Test {
    RichEdit edit;
    TQuickSearchHistory history;
    QuickSearchFixture()
    {
        // The text holds "abc" twice, in the first and the last line, and "a.c" once, after the
        // first "abc". The expected hits below depend on these numbers and this order.
        appendPlainText(edit.document().items,
                        QStringLiteral("abc and a.c\nThe Oslo notes\nΚαλημέρα κόσμε, abc again"));
        edit.documentLoaded();
    }
    // Searches Box from the start (First) or on; the selected text after.
    TQuickSearchResult search(QString Box, bool First, QString* Selected = nullptr)
    {
        const TQuickSearchResult result = RunQuickSearch(edit, Box, First, history);
        // Without a selection the string is emptied, so text from an earlier search cannot pass
        // for this one's.
        if (Selected)
            *Selected = edit.hasSelection() ? edit.selectedText() : QString();
        return result;
    }
};

TEST_F(QuickSearchFixture, TermsFindWhatTheRulesSay)
{
    struct Case {
        const char* name;
        QString box;
        bool first;
        TQuickSearchResult result;
        QString selected;
    };
    // The first two rows tell the two readings apart: the literal "a.c" passes over "abc", while
    // the dot of the expression matches the "b" and so hits "abc" first.
    const Case cases[] = {
        {"a literal term", QStringLiteral("a.c"), true, TQuickSearchResult::Found, QStringLiteral("a.c")},
        {"the rest after regex: is an expression", QStringLiteral("regex:a.c"), true, TQuickSearchResult::Found,
         QStringLiteral("abc")},
        {"not case-sensitive", QStringLiteral("oslo"), true, TQuickSearchResult::Found, QStringLiteral("Oslo")},
        {"an expression not case-sensitive", QStringLiteral("regex:O[a-z]+O"), true, TQuickSearchResult::Found,
         QStringLiteral("Oslo")},
        {"Greek text", QStringLiteral("ΚΌΣΜΕ"), true, TQuickSearchResult::Found, QStringLiteral("κόσμε")},
        {"nothing found from the start", QStringLiteral("Bergen"), true, TQuickSearchResult::NotFound, QString()},
        {"a broken expression", QStringLiteral("regex:["), true, TQuickSearchResult::BadExpression, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the previous row's hit. A broken expression returns without touching the editor,
        // so after a hit the old selection would still stand and be compared.
        edit.setCaret(EditPlace{});
        QString selected;
        EXPECT_EQ(search(c.box, c.first, &selected), c.result);
        EXPECT_EQ(selected, c.selected);
    }
    EXPECT_EQ(QuickSearchMessage(TQuickSearchResult::BadExpression),
              QStringLiteral("There is an error in the regular expression search syntax."));
    EXPECT_EQ(QuickSearchMessage(TQuickSearchResult::NotFound),
              QStringLiteral("No results were found in this current document."));
    EXPECT_EQ(QuickSearchMessage(TQuickSearchResult::NoMore), QStringLiteral("No more results found."));
    EXPECT_TRUE(QuickSearchMessage(TQuickSearchResult::Found).isEmpty());
}

TEST_F(QuickSearchFixture, FindNextWalksTheHitsThenSaysNoMore)
{
    QString selected;
    ASSERT_EQ(search(QStringLiteral("abc"), true, &selected), TQuickSearchResult::Found);
    // Both hits have the same text, so only a later caret proves that the second search moved on.
    const EditPlace first = edit.caret();
    ASSERT_EQ(search(QStringLiteral("abc"), false, &selected), TQuickSearchResult::Found);
    EXPECT_EQ(selected, QStringLiteral("abc"));
    EXPECT_GT(edit.caret().pos, first.pos);
    // The last "abc" is selected now, and Find Next does not wrap round to the first.
    EXPECT_EQ(search(QStringLiteral("abc"), false), TQuickSearchResult::NoMore);
    // Find First without a hit leaves the caret at the start.
    EXPECT_EQ(search(QStringLiteral("zzz"), true), TQuickSearchResult::NotFound);
    EXPECT_EQ(edit.caret().pos, 0);
    EXPECT_FALSE(edit.hasSelection());
}

TEST_F(QuickSearchFixture, AnEmptyBoxTakesTheSelectionAndSearchesOnTheNextClick)
{
    ASSERT_EQ(search(QStringLiteral("Oslo"), true), TQuickSearchResult::Found);
    // The search for "Oslo" recorded its term. Without this, the check that filling the box
    // records nothing would fail.
    history.Clear();
    QString box;
    EXPECT_EQ(RunQuickSearch(edit, box, true, history), TQuickSearchResult::FilledFromSelection);
    EXPECT_EQ(box, QStringLiteral("Oslo"));
    EXPECT_TRUE(history.Entries().isEmpty());
    // The same box, now holding "Oslo", is passed again, so this click searches and records the
    // term.
    EXPECT_EQ(RunQuickSearch(edit, box, true, history), TQuickSearchResult::Found);
    EXPECT_EQ(history.Entries(), QStringList{QStringLiteral("Oslo")});
    // Empty without a selection: nothing at all.
    edit.setCaret(EditPlace{});
    QString empty;
    EXPECT_EQ(RunQuickSearch(edit, empty, true, history), TQuickSearchResult::Nothing);
}

TEST_F(QuickSearchFixture, TheHistoryKeepsTwentyNewestFirstAndLeavesBadExpressionsOut)
{
    // One term more than the history holds: term1 drops out and term21 down to term2 remain. That
    // none of them is in the text does not matter, as terms are recorded before the search.
    for (int i = 1; i <= 21; ++i)
        search(QStringLiteral("term%1").arg(i), true);
    ASSERT_EQ(history.Entries().size(), kQuickSearchHistoryMax);
    EXPECT_EQ(history.Entries().front(), QStringLiteral("term21"));
    EXPECT_EQ(history.Entries().back(), QStringLiteral("term2"));
    // A repeated term moves to the front, leaving the size as it was.
    search(QStringLiteral("term10"), true);
    EXPECT_EQ(history.Entries().size(), kQuickSearchHistoryMax);
    EXPECT_EQ(history.Entries().front(), QStringLiteral("term10"));
    EXPECT_EQ(history.Entries().count(QStringLiteral("term10")), 1);
    search(QStringLiteral("regex:["), true);
    EXPECT_EQ(history.Entries().front(), QStringLiteral("term10"));
    // The entry keeps its prefix, since the history takes the box's text and not the parsed
    // pattern.
    search(QStringLiteral("regex:a.c"), true);
    EXPECT_EQ(history.Entries().front(), QStringLiteral("regex:a.c"));
}

}  // namespace
