// The thesaurus dialog over an editor and the options dialog, offscreen.
#include "platform/spelling/spelling_dialogs.h"

#include "platform/richtext/document/document_text.h"
#include "platform/richtext/edit/rich_edit.h"
#include "platform/spelling/spell_checker.h"
#include "platform/spelling/thesaurus.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include "testing/support/modal_answer.h"
#include "testing/support/scoped_environment.h"

namespace {

// The first part takes carets that touch a word, the second one that stands between two blanks.
TEST(ThesaurusDialogTest, WordAtCaretIsTheWordHoldingOrEndingAtIt)
{
    RichEdit edit;
    edit.document().items.addParagraph(QStringLiteral("so happy today"), 0, 0);
    edit.documentLoaded();
    struct Case {
        int caret;
        // The words of "so happy today" occupy 0 to 2, 3 to 8 and 9 to 14. The carets cover a
        // word's start, its inside and its end, including the very start and end of the text.
        int from, to;  // -1: none
    } cases[] = {{0, 0, 2}, {3, 3, 8}, {5, 3, 8}, {8, 3, 8}, {9, 9, 14}, {14, 9, 14}};
    for (const Case& c : cases) {
        // The empty path addresses the document's top list, where the paragraph was added.
        edit.setCaret(EditPlace{{}, c.caret});
        const auto word = wordAtCaret(edit);
        ASSERT_TRUE(word.has_value()) << c.caret;
        EXPECT_EQ(word->first.pos, c.from) << c.caret;
        EXPECT_EQ(word->second.pos, c.to) << c.caret;
    }
    edit.document().items.clear();
    edit.document().items.addParagraph(QStringLiteral("a  b"), 0, 0);
    edit.documentLoaded();
    // In "a  b" the first word ends at 1 and the second starts at 3, so position 2 touches
    // neither.
    edit.setCaret(EditPlace{{}, 2});
    EXPECT_FALSE(wordAtCaret(edit).has_value());
}

// The thesaurus dialog is modal: when it shows, "glad" is chosen among the
// synonyms of some meaning (sawGlad tells) and Replace is clicked.
ModalAnswer chooseGladWhenTheThesaurusShows(bool& sawGlad)
{
    return AnswerModal<ThesaurusDialog>([&sawGlad](ThesaurusDialog* dialog) {
        auto* synonyms = dialog->findChild<QListWidget*>(QStringLiteral("synonyms"));
        auto* meanings = dialog->findChild<QListWidget*>(QStringLiteral("meanings"));
        // Each change of row refills the synonym list, so the search has to follow the change. The
        // loop stops at the first meaning that has the word, leaving that meaning current.
        for (int m = 0; m < meanings->count() && !sawGlad; ++m) {
            meanings->setCurrentRow(m);
            // The match is exact, so an entry with a note, such as "glad (similar term)", isn't
            // taken.
            const QList<QListWidgetItem*> glad = synonyms->findItems(QStringLiteral("glad"), Qt::MatchExactly);
            if (!glad.isEmpty()) {
                sawGlad = true;
                // Making the item current is what puts its text into the replacement field.
                synonyms->setCurrentItem(glad.first());
            }
        }
        // Clicked whether or not the synonym was found, so the modal dialog closes and the test
        // fails on sawGlad instead of hanging.
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("replace")), Qt::LeftButton);
    });
}

TEST(ThesaurusDialogTest, ReplacesTheWordAtTheCaretWithAChosenSynonymAsOneUndoStep)
{
    Thesaurus thesaurus(QStringLiteral("en_US"));
    // The thesaurus files come from the system; without them the dialog would have nothing to
    // show, so the test stops here.
    ASSERT_TRUE(thesaurus.isOpen());
    RichEdit edit;
    edit.document().items.addParagraph(QStringLiteral("so happy today"), 0, 0);
    edit.documentLoaded();
    edit.setCaret(EditPlace{{}, 5});
    bool sawGlad = false;
    // Prepared before the lookup, because that call blocks in the modal dialog until someone
    // answers it.
    const ModalAnswer answer = chooseGladWhenTheThesaurusShows(sawGlad);
    EXPECT_TRUE(lookUpThesaurus(thesaurus, edit));
    EXPECT_TRUE(sawGlad);
    EXPECT_EQ(plainText(edit.document()), QStringLiteral("so glad today"));
    ASSERT_TRUE(edit.undo());
    EXPECT_EQ(plainText(edit.document()), QStringLiteral("so happy today"));
    // Nothing is left after a single undo, so selecting the word added no step of its own.
    EXPECT_FALSE(edit.canUndo());
}

// The thesaurus on a plain multi-line control: the word at the caret of the
// second line replaced by a chosen synonym, one undo step.
TEST(ThesaurusDialogTest, WorksOnAPlainMultiLineControl)
{
    QPlainTextEdit plain;
    // The line break takes one position, so the second line starts at 11 and its words lie at 11
    // to 13, 14 to 19 and 20 to 25.
    plain.setPlainText(QStringLiteral("first line\nso happy today"));
    struct Case {
        int caret;
        int from, to;
    } cases[] = {{0, 0, 5}, {11, 11, 13}, {16, 14, 19}, {19, 14, 19}};
    // The expected values are positions in the whole text, not in the line, which checks that the
    // block's start is added back.
    for (const Case& c : cases) {
        QTextCursor cursor = plain.textCursor();
        cursor.setPosition(c.caret);
        plain.setTextCursor(cursor);
        const auto word = wordAtCaret(plain);
        ASSERT_TRUE(word.has_value()) << c.caret;
        EXPECT_EQ(*word, std::make_pair(c.from, c.to)) << c.caret;
    }

    Thesaurus thesaurus(QStringLiteral("en_US"));
    ASSERT_TRUE(thesaurus.isOpen());
    QTextCursor cursor = plain.textCursor();
    // The loop left the caret at 19; 16 puts it inside "happy" for the replacement.
    cursor.setPosition(16);
    plain.setTextCursor(cursor);
    bool sawGlad = false;
    const ModalAnswer answer = chooseGladWhenTheThesaurusShows(sawGlad);
    EXPECT_TRUE(lookUpThesaurus(thesaurus, plain));
    EXPECT_TRUE(sawGlad);
    EXPECT_EQ(plain.toPlainText(), QStringLiteral("first line\nso glad today"));
    plain.undo();
    EXPECT_EQ(plain.toPlainText(), QStringLiteral("first line\nso happy today"));
    // The undo stack is empty again, so the replacement was one step and setPlainText had left
    // none.
    EXPECT_FALSE(plain.document()->isUndoAvailable());
}

TEST(SpellOptionsDialogTest, TheValuesGoToTheCheckerAndTheSettingsFolder)
{
    QTemporaryDir home;
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", home.path().toStdString());
    SpellChecker checker;
    // One pair is given beforehand, to check that it survives a trip through the dialog.
    checker.setAutoCorrections({{QStringLiteral("teh"), QStringLiteral("the")}});
    SpellOptionsDialog dialog(checker);
    dialog.show();
    auto* dictionary = dialog.findChild<QComboBox*>(QStringLiteral("dictionary"));
    EXPECT_EQ(dictionary->currentText(), QStringLiteral("en_US"));
    dialog.findChild<QPlainTextEdit*>(QStringLiteral("userWords"))->setPlainText(QStringLiteral("Zentavoish\nqwzxk"));
    auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("autoCorrect"));
    // One row for the given pair and one empty row for a new one.
    ASSERT_EQ(table->rowCount(), 2);
    table->setItem(1, 0, new QTableWidgetItem(QStringLiteral("adn")));
    table->setItem(1, 1, new QTableWidgetItem(QStringLiteral("and")));
    // Filling the first cell of the last row appended a row. Filling the second cell added none,
    // since that row was no longer the last.
    EXPECT_EQ(table->rowCount(), 3);
    QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The checker passed to the dialog accepts the new word at once, without being built again.
    EXPECT_TRUE(checker.check(QStringLiteral("qwzxk")));

    // A second checker under the same home folder shares no memory with the first, so what it
    // knows must have been saved.
    SpellChecker fresh;
    EXPECT_EQ(fresh.dictionary(), QStringLiteral("en_US"));
    EXPECT_EQ(fresh.userWords(), (QStringList{QStringLiteral("Zentavoish"), QStringLiteral("qwzxk")}));
    EXPECT_TRUE(fresh.check(QStringLiteral("Zentavoish")));
    EXPECT_EQ(fresh.autoCorrection(QStringLiteral("adn")), QStringLiteral("and"));
    EXPECT_EQ(fresh.autoCorrection(QStringLiteral("teh")), QStringLiteral("the"));
}

}  // namespace
