// The check dialog driven by QTest over a rich-text editor and a plain text
// control, with the real dictionary.
#include "platform/spelling/spell_check.h"

#include "platform/richtext/document/document_text.h"
#include "platform/richtext/edit/rich_edit.h"
#include "platform/spelling/spell_checker.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "testing/support/scoped_environment.h"

namespace {

// Drives the dialog through its widgets, as a user would. The order of the members matters: the
// dialog is destroyed before the target, and the target before the editor and the checker, so no
// reference is left to an object already gone.
class SpellCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        // Set before the checker is made, so whatever it looks up through this variable leads to
        // the temporary directory.
        environment_.Set("ZENTAVO_HOME", home_.path().toStdString());
        // Held by pointer so that it can be built here; a plain member would be constructed before
        // the variable is set.
        checker_ = std::make_unique<SpellChecker>();
        ASSERT_TRUE(checker_->isOpen());
    }

    void load(const QString& text, int caret = 0)
    {
        edit_.document().items.clear();
        appendPlainText(edit_.document().items, text);
        edit_.documentLoaded();
        // Must come before the target is made, since the target reads the caret once as the start
        // of its walk.
        edit_.setCaret(EditPlace{{}, caret});
        target_ = makeSpellCheckTarget(edit_);
        dialog_ = std::make_unique<SpellCheckDialog>(*checker_, *target_);
    }

    // A failing ASSERT leaves only this helper, not the test that called it.
    void click(const char* name)
    {
        auto* button = dialog_->findChild<QPushButton*>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    QString text() const { return plainText(edit_.document()); }

    QTemporaryDir home_;
    ScopedEnvironment environment_;
    std::unique_ptr<SpellChecker> checker_;
    RichEdit edit_;
    std::unique_ptr<SpellCheckTarget> target_;
    std::unique_ptr<SpellCheckDialog> dialog_;
};

TEST_F(SpellCheckTest, ChangeTakesTheChosenSuggestionAsOneUndoStep)
{
    load(QStringLiteral("Thiss is a sentance."));
    ASSERT_TRUE(dialog_->start());
    dialog_->show();
    EXPECT_EQ(dialog_->currentWord(), QStringLiteral("Thiss"));
    EXPECT_EQ(edit_.selectedText(), QStringLiteral("Thiss"));
    auto* list = dialog_->findChild<QListWidget*>(QStringLiteral("suggestions"));
    const QList<QListWidgetItem*> items = list->findItems(QStringLiteral("This"), Qt::MatchExactly);
    ASSERT_FALSE(items.isEmpty());
    // Making the item current copies it to the replacement field, which is what the Change button
    // reads.
    list->setCurrentItem(items.first());
    click("change");
    EXPECT_EQ(text(), QStringLiteral("This is a sentance."));
    // Changing has already moved on: the dialog shows the next word and the editor has it
    // selected, though it now begins one character earlier.
    EXPECT_EQ(dialog_->currentWord(), QStringLiteral("sentance"));
    EXPECT_EQ(edit_.selectedText(), QStringLiteral("sentance"));
    ASSERT_TRUE(edit_.undo());
    EXPECT_EQ(text(), QStringLiteral("Thiss is a sentance."));
    // One undo empties the history, so selecting words left no steps of its own.
    EXPECT_FALSE(edit_.canUndo());
    click("cancel");
    EXPECT_EQ(dialog_->result(), QDialog::Rejected);
}

TEST_F(SpellCheckTest, IgnoreAllSkipsTheWordForTheRestOfTheRun)
{
    // Ignore All at the first "qzxv" must skip both the one before "wrongg" and the one behind it.
    // The single Ignore after it then ends the walk, and the dialog is accepted.
    load(QStringLiteral("qzxv one qzxv two wrongg qzxv"));
    ASSERT_TRUE(dialog_->start());
    dialog_->show();
    EXPECT_EQ(dialog_->currentWord(), QStringLiteral("qzxv"));
    click("ignoreAll");
    EXPECT_EQ(dialog_->currentWord(), QStringLiteral("wrongg"));
    click("ignore");
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    EXPECT_TRUE(checker_->check(QStringLiteral("qzxv")));
    // A new checker still rejects the word, so ignoring lasts only as long as the checker that was
    // told.
    EXPECT_FALSE(SpellChecker().check(QStringLiteral("qzxv")));
    EXPECT_FALSE(edit_.canUndo());
}

TEST_F(SpellCheckTest, AddPutsTheWordInTheUserListThatANewCheckerReads)
{
    load(QStringLiteral("Zentavoish works"));
    ASSERT_TRUE(dialog_->start());
    // "works" is correct, so adding the only rejected word finishes the check.
    click("add");
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    // Made after the click, so it can know the word only from what the first checker stored.
    SpellChecker fresh;
    EXPECT_TRUE(fresh.check(QStringLiteral("Zentavoish")));
    EXPECT_TRUE(fresh.userWords().contains(QStringLiteral("Zentavoish")));
}

TEST_F(SpellCheckTest, WalksFromTheCaretThenFromTheStart)
{
    // "aaxq " takes 5 characters, so the caret stands right at the start of "bbxq". That word
    // comes first, and the walk stops before reaching it a second time.
    load(QStringLiteral("aaxq bbxq ccxq"), 5);
    QStringList seen;
    ASSERT_TRUE(dialog_->start());
    seen << dialog_->currentWord();
    // The limit of 10 ends the loop if the walk should go round without finishing.
    while (dialog_->result() != QDialog::Accepted && seen.size() < 10) {
        click("ignore");
        if (dialog_->result() != QDialog::Accepted)
            seen << dialog_->currentWord();
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("bbxq"), QStringLiteral("ccxq"), QStringLiteral("aaxq")}));
}

TEST_F(SpellCheckTest, ChangeAllReplacesTheLaterOccurrencesInOneStep)
{
    load(QStringLiteral("wrongg a wrongg b wrongg"));
    ASSERT_TRUE(dialog_->start());
    // Typed over whatever suggestion start put there, so the test does not depend on the
    // dictionary's suggestions.
    dialog_->findChild<QLineEdit*>(QStringLiteral("replacement"))->setText(QStringLiteral("right"));
    click("changeAll");
    EXPECT_EQ(text(), QStringLiteral("right a right b right"));
    // No rejected word is left after the one click, so the dialog closes by itself.
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    ASSERT_TRUE(edit_.undo());
    EXPECT_EQ(text(), QStringLiteral("wrongg a wrongg b wrongg"));
}

TEST_F(SpellCheckTest, TableCellsAreWalkedInDocumentOrderAndChanged)
{
    // Built by hand and not through load, which takes only plain text. The order is a paragraph, a
    // table with one row and two columns, and another paragraph.
    edit_.document().items.addParagraph(QStringLiteral("before aaxq"), 0, 0);
    RichItem tableItem = RichItem::makeTable(1, 2);
    // A new table's cells already hold an item, so the text is set in it and not added as a
    // further paragraph.
    tableItem.table->cell(0, 0).items[0].text = QStringLiteral("bbxq cell");
    tableItem.table->cell(0, 1).items[0].text = QStringLiteral("ccxq cell");
    edit_.document().items.append(std::move(tableItem), true, 0);
    edit_.document().items.addParagraph(QStringLiteral("after ddxq"), 0, 0);
    edit_.documentLoaded();
    target_ = makeSpellCheckTarget(edit_);
    dialog_ = std::make_unique<SpellCheckDialog>(*checker_, *target_);
    QStringList seen;
    ASSERT_TRUE(dialog_->start());
    seen << dialog_->currentWord();
    // "fixed" is one character longer than "aaxq", so everything behind it moves, the table
    // included. The cells must still be found and selected in their new places.
    dialog_->findChild<QLineEdit*>(QStringLiteral("replacement"))->setText(QStringLiteral("fixed"));
    click("change");
    // Three words are left: "bbxq" is ignored, "ccxq" is changed to "mended" when i is 1, and
    // ignoring "ddxq" ends the walk.
    for (int i = 0; i < 3 && dialog_->result() != QDialog::Accepted; ++i) {
        seen << dialog_->currentWord();
        EXPECT_EQ(edit_.selectedText(), dialog_->currentWord());
        if (i == 1) {
            dialog_->findChild<QLineEdit*>(QStringLiteral("replacement"))->setText(QStringLiteral("mended"));
            click("change");
        } else {
            click("ignore");
        }
    }
    EXPECT_EQ(seen, (QStringList{QStringLiteral("aaxq"), QStringLiteral("bbxq"), QStringLiteral("ccxq"), QStringLiteral("ddxq")}));
    EXPECT_EQ(dialog_->result(), QDialog::Accepted);
    EXPECT_EQ(edit_.document().items[1].table->cell(0, 1).items[0].text, QStringLiteral("mended cell"));
    // "before fixed" has 12 characters; the comparison leaves out the table's text behind it.
    EXPECT_EQ(text().left(12), QStringLiteral("before fixed"));
}

TEST_F(SpellCheckTest, NothingToCheckShowsNoDialog)
{
    load(QStringLiteral("all good words here"));
    EXPECT_FALSE(dialog_->start());
}

TEST_F(SpellCheckTest, PlainTextControlIsCheckedToo)
{
    QPlainTextEdit plain;
    // Setting the text leaves the cursor at the start, so the walk covers the whole text in one
    // round.
    plain.setPlainText(QStringLiteral("first line\nsecnd linee"));
    std::unique_ptr<SpellCheckTarget> target = makeSpellCheckTarget(plain);
    SpellCheckDialog dialog(*checker_, *target);
    ASSERT_TRUE(dialog.start());
    EXPECT_EQ(dialog.currentWord(), QStringLiteral("secnd"));
    EXPECT_EQ(plain.textCursor().selectedText(), QStringLiteral("secnd"));
    dialog.findChild<QLineEdit*>(QStringLiteral("replacement"))->setText(QStringLiteral("second"));
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("change")), Qt::LeftButton);
    EXPECT_EQ(plain.toPlainText(), QStringLiteral("first line\nsecond linee"));
    // "second" is one character longer than "secnd", so "linee" has moved from 17 to 18. It is
    // found because the words are listed again after each change.
    EXPECT_EQ(dialog.currentWord(), QStringLiteral("linee"));
    // A single undo brings back the old text, so removing the wrong word and putting in the right
    // one count as one step.
    plain.undo();
    EXPECT_EQ(plain.toPlainText(), QStringLiteral("first line\nsecnd linee"));
}

}  // namespace
