// The spelling commands' states and "Spell As You Type" over an editor.
#include "platform/spelling/spelling_actions.h"

#include "platform/richtext/edit/rich_edit.h"
#include "platform/spelling/live_spelling.h"
#include "platform/spelling/spell_checker.h"
#include "platform/spelling/thesaurus.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "testing/support/scoped_environment.h"

namespace {

// One editor goes through all the stages in turn, and each stage starts from the state the one
// before it left.
TEST(SpellingActionsTest, StatesFollowTheEditorAndSpellAsYouTypeStartsAndStopsLiveSpelling)
{
    QTemporaryDir home;
    ScopedEnvironment environment;
    // Set before the checker is constructed, so that whatever it finds through this variable lies
    // in the temporary folder.
    environment.Set("ZENTAVO_HOME", home.path().toStdString());
    SpellChecker checker;
    Thesaurus thesaurus(checker.dictionary());
    bool setting = true;
    // The lambdas capture by reference, so a toggle of the command shows directly in the local
    // variable setting.
    SpellingActions actions([&]() -> SpellChecker& { return checker; }, [&]() -> const Thesaurus& { return thesaurus; },
                            [&] { return setting; }, [&](bool on) { setting = on; });
    // No editor has been given yet, so the two commands that need one are off while the options
    // stay reachable.
    EXPECT_FALSE(actions.tnaSpelling->isEnabled());
    EXPECT_FALSE(actions.tnaThesaurusLookup->isEnabled());
    EXPECT_TRUE(actions.tnaSpellOptions->isEnabled());

    RichEdit edit;
    edit.resize(300, 100);
    edit.document().items.addParagraph(QStringLiteral("wrongg house"), 0, 0);
    edit.documentLoaded();
    edit.show();
    actions.setEditor(&edit);
    EXPECT_TRUE(actions.tnaSpelling->isEnabled());
    EXPECT_TRUE(actions.tnaThesaurusLookup->isEnabled());
    EXPECT_TRUE(actions.tnaSpellAsYouType->isEnabled());
    EXPECT_TRUE(actions.tnaSpellAsYouType->isChecked());
    LiveSpelling* live = SpellingActions::liveSpellingOf(edit);
    ASSERT_NE(live, nullptr);
    // Marks appear only after the event loop has run, hence the wait; it asserts because the later
    // stages need the mark.
    ASSERT_TRUE(QTest::qWaitFor([&] { return live->isCurrent() && live->isMarked(QStringLiteral("wrongg")); }));

    actions.tnaSpellAsYouType->trigger();
    EXPECT_FALSE(setting);
    EXPECT_FALSE(actions.tnaSpellAsYouType->isChecked());
    // Switching off takes the marks away within the trigger itself, so nothing is waited for here.
    EXPECT_FALSE(live->isMarked(QStringLiteral("wrongg")));
    actions.tnaSpellAsYouType->trigger();
    EXPECT_TRUE(setting);
    // Switching on again keeps the same object, which is why the pointer taken earlier can still
    // be used.
    EXPECT_EQ(SpellingActions::liveSpellingOf(edit), live);
    EXPECT_TRUE(QTest::qWaitFor([&] { return live->isCurrent() && live->isMarked(QStringLiteral("wrongg")); }));

    // A word ignored for this run (the check dialog's Ignore All) loses its mark.
    checker.ignoreAll(QStringLiteral("wrongg"));
    // Ignoring a word and clearing the ignored words both show in the marks at once, without a
    // recheck.
    EXPECT_FALSE(live->isMarked(QStringLiteral("wrongg")));
    checker.clearIgnored();
    EXPECT_TRUE(live->isMarked(QStringLiteral("wrongg")));

    // A word the user adds is no longer marked after a recheck.
    checker.addWord(QStringLiteral("wrongg"));
    live->recheck();
    // A count of zero also proves that "house" was accepted, not just that the added word lost its
    // mark.
    EXPECT_TRUE(QTest::qWaitFor([&] { return live->isCurrent() && !live->isMarked(QStringLiteral("wrongg")) && live->rejectedCount() == 0; }));

    edit.setReadOnly(true);
    // The test calls this itself after changing the read-only flag, before it looks at the states.
    actions.updateStates();
    EXPECT_FALSE(actions.tnaSpelling->isEnabled());
    EXPECT_FALSE(actions.tnaThesaurusLookup->isEnabled());
    EXPECT_FALSE(actions.tnaSpellAsYouType->isEnabled());

    QPlainTextEdit plain;
    // The plain control takes over from the rich editor, which is still read-only, so the commands
    // come back on.
    actions.setPlainEditor(&plain);
    EXPECT_TRUE(actions.tnaSpelling->isEnabled());
    EXPECT_TRUE(actions.tnaThesaurusLookup->isEnabled());  // a memo counts as the rich editor does
    plain.setReadOnly(true);
    actions.updateStates();
    EXPECT_FALSE(actions.tnaSpelling->isEnabled());
    EXPECT_FALSE(actions.tnaThesaurusLookup->isEnabled());
}

}  // namespace
