/*
 * Finds the word at the caret, offers synonyms for it in a modal dialog and writes the chosen one
 * back, and edits the spelling checker's settings in a second dialog. A rich editor and a plain
 * control each have their own word search and replacement, but both split words with
 * enumerateWords and share the thesaurus dialog. The word is selected before the dialog opens, and
 * that selection is what gets replaced. The options dialog fills its fields from the checker once
 * and writes them back when OK is pressed.
 */
#include "platform/spelling/spelling_dialogs.h"

#include "platform/richtext/document/document_text.h"
#include "platform/richtext/edit/rich_edit.h"
#include "platform/spelling/spell_checker.h"
#include "platform/spelling/thesaurus.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

std::optional<std::pair<EditPlace, EditPlace>> wordAtCaret(const RichEdit& edit)
{
    const EditPlace caret = edit.caret();
    const RichItems& level = edit.caretLevel();
    std::optional<std::pair<EditPlace, EditPlace>> result;
    // Only the caret's line is split; the word holding the caret or ending at it.
    // Plain copies: a lambda may not capture structured bindings everywhere.
    const auto bounds = lineBounds(level, caret.pos);
    const int lineStart = bounds.first, lineEnd = bounds.second;
    enumerateWords(level, [&](const DocumentWord& word) {
        // The first match wins. Words of other levels are skipped because their positions count
        // within another list and can't be compared with the caret's.
        if (result || word.level != &level)
            return;
        const int from = positionOf(level, word.item, word.offset);
        if (from < lineStart || from > lineEnd)
            return;
        const int to = from + static_cast<int>(word.text.size());
        // Both ends count: in "so happy today" the word "happy" runs from 3 to 8, so a caret at 3,
        // 5 or 8 finds it.
        if (from <= caret.pos && caret.pos <= to)
            result = std::make_pair(EditPlace{caret.path, from}, EditPlace{caret.path, to});
    });
    return result;
}

// Only a reference to the thesaurus is kept, so it must outlive the dialog. The lookup happens
// once, here; a dialog serves a single word.
ThesaurusDialog::ThesaurusDialog(const Thesaurus& thesaurus, const QString& word, QWidget* parent)
    : QDialog(parent), thesaurus_(thesaurus)
{
    setWindowTitle(tr("Thesaurus"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Looked up: %1").arg(word), this));
    meanings_ = new QListWidget(this);
    meanings_->setObjectName(QStringLiteral("meanings"));
    synonyms_ = new QListWidget(this);
    synonyms_->setObjectName(QStringLiteral("synonyms"));
    replacement_ = new QLineEdit(word, this);
    replacement_->setObjectName(QStringLiteral("replacement"));
    layout->addWidget(new QLabel(tr("Meanings:"), this));
    layout->addWidget(meanings_);
    layout->addWidget(new QLabel(tr("Synonyms:"), this));
    layout->addWidget(synonyms_);
    layout->addWidget(new QLabel(tr("Replace with:"), this));
    layout->addWidget(replacement_);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* replace = buttons->addButton(tr("&Replace"), QDialogButtonBox::AcceptRole);
    replace->setObjectName(QStringLiteral("replace"));
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setObjectName(QStringLiteral("cancel"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    const std::vector<ThesaurusMeaning> meanings = thesaurus_.lookup(word);
    found_ = !meanings.empty();
    for (const ThesaurusMeaning& meaning : meanings)
        meanings_->addItem(meaning.definition);
    // The meanings are captured by value, since the local vector is gone once the constructor
    // returns while the row can change later.
    connect(meanings_, &QListWidget::currentRowChanged, this, [this, meanings](int row) {
        synonyms_->clear();
        if (row >= 0 && row < static_cast<int>(meanings.size()))
            synonyms_->addItems(meanings[static_cast<size_t>(row)].synonyms);
    });
    connect(synonyms_, &QListWidget::currentTextChanged, this, [this](const QString& text) {
        // A synonym may carry a note in brackets: "glad (similar term)".
        QString clean = text;
        const qsizetype bracket = clean.indexOf(QLatin1String(" ("));
        // For "glad (similar term)" the bracket is found at 4 and "glad" remains. A text that
        // starts with the bracket is kept whole, as cutting at 0 would leave nothing.
        if (bracket > 0)
            clean.truncate(bracket);
        // When the synonym list loses its current item the text is empty; the replacement typed or
        // chosen before then stays.
        if (!clean.isEmpty())
            replacement_->setText(clean);
    });
    // Done after both connections, so that choosing the first row also fills the synonym list.
    if (found_)
        meanings_->setCurrentRow(0);
    replace->setEnabled(found_);
}

QString ThesaurusDialog::replacement() const
{
    return replacement_->text();
}

bool lookUpThesaurus(const Thesaurus& thesaurus, RichEdit& edit, QWidget* parent)
{
    const std::optional<std::pair<EditPlace, EditPlace>> word = wordAtCaret(edit);
    if (!word)
        return false;
    edit.select(word->first, word->second);
    ThesaurusDialog dialog(thesaurus, edit.selectedText(), parent ? parent : &edit);
    // Without meanings the dialog is never shown. The word stays selected then, as it does after
    // Cancel.
    if (!dialog.found() || dialog.exec() != QDialog::Accepted)
        return false;
    const QString text = dialog.replacement();
    // An unchanged word counts as not replaced, so it leaves no undo step behind.
    if (text.isEmpty() || text == edit.selectedText())
        return false;
    return edit.insertText(text);
}

std::optional<std::pair<int, int>> wordAtCaret(const QPlainTextEdit& edit)
{
    const QTextCursor cursor = edit.textCursor();
    const QTextBlock block = cursor.block();
    // Only the caret's block is split, so the caret is made relative to it and the block's start
    // is added back to the result. With "first line\nso happy today" and the caret at 16, the
    // block starts at 11, the caret is 5 in it, and the word 3 to 8 becomes 14 to 19.
    const int caret = cursor.position() - block.position();
    // The line is wrapped in a temporary document list because enumerateWords works on such lists.
    RichItems line;
    line.addParagraph(block.text(), 0, 0);
    std::optional<std::pair<int, int>> result;
    enumerateWords(line, [&](const DocumentWord& word) {
        const int to = word.offset + static_cast<int>(word.text.size());
        if (!result && word.offset <= caret && caret <= to)
            result = std::make_pair(block.position() + word.offset, block.position() + to);
    });
    return result;
}

bool lookUpThesaurus(const Thesaurus& thesaurus, QPlainTextEdit& edit, QWidget* parent)
{
    const std::optional<std::pair<int, int>> word = wordAtCaret(edit);
    if (!word)
        return false;
    QTextCursor cursor = edit.textCursor();
    cursor.setPosition(word->first);
    // KeepAnchor leaves the anchor at the word's start, so the cursor now selects the word and
    // insertText will replace it.
    cursor.setPosition(word->second, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    const QString looked = cursor.selectedText();
    ThesaurusDialog dialog(thesaurus, looked, parent ? parent : &edit);
    if (!dialog.found() || dialog.exec() != QDialog::Accepted)
        return false;
    const QString text = dialog.replacement();
    // A text cursor changes the document even when the control is read-only, so the flag has to be
    // tested here.
    if (text.isEmpty() || text == looked || edit.isReadOnly())
        return false;
    cursor.beginEditBlock();
    cursor.insertText(text);
    cursor.endEditBlock();
    // The cursor is a copy of the control's own; handing it back puts the visible caret after the
    // new text.
    edit.setTextCursor(cursor);
    return true;
}

// The checker is held by reference and must outlive the dialog. Nothing is written to it until
// apply runs, so Cancel has nothing to undo.
SpellOptionsDialog::SpellOptionsDialog(SpellChecker& checker, QWidget* parent) : QDialog(parent), checker_(checker)
{
    setWindowTitle(tr("Spelling Options and Dictionaries"));
    auto* form = new QFormLayout(this);
    dictionary_ = new QComboBox(this);
    dictionary_->setObjectName(QStringLiteral("dictionary"));
    dictionary_->addItems(AvailableDictionaries());
    dictionary_->setCurrentText(checker.dictionary());
    form->addRow(tr("&Dictionary:"), dictionary_);
    userWords_ = new QPlainTextEdit(this);
    userWords_->setObjectName(QStringLiteral("userWords"));
    userWords_->setPlainText(checker.userWords().join(QLatin1Char('\n')));
    form->addRow(tr("&User's words (one a line):"), userWords_);
    autoCorrect_ = new QTableWidget(0, 2, this);
    autoCorrect_->setObjectName(QStringLiteral("autoCorrect"));
    autoCorrect_->setHorizontalHeaderLabels({tr("Replace"), tr("With")});
    autoCorrect_->horizontalHeader()->setStretchLastSection(true);
    for (const AutoCorrectPair& pair : checker.autoCorrections()) {
        const int row = autoCorrect_->rowCount();
        autoCorrect_->insertRow(row);
        autoCorrect_->setItem(row, 0, new QTableWidgetItem(pair.first));
        autoCorrect_->setItem(row, 1, new QTableWidgetItem(pair.second));
    }
    autoCorrect_->insertRow(autoCorrect_->rowCount());  // an empty row for a new pair
    // Connected after the table is filled, so the filling adds no rows. With two rows, an edit in
    // row 1 appends a third; the next edit in row 1 adds none, because it is no longer the last.
    connect(autoCorrect_, &QTableWidget::cellChanged, this, [this](int row, int) {
        if (row == autoCorrect_->rowCount() - 1)
            autoCorrect_->insertRow(autoCorrect_->rowCount());
    });
    form->addRow(tr("&Auto-correct:"), autoCorrect_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
    form->addRow(buttons);
    // The values are applied before the dialog closes, so a caller returning from exec already
    // sees them in the checker.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        apply();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

bool SpellOptionsDialog::apply()
{
    // The box is empty when no dictionary is available; the checker then keeps the one it has.
    if (!dictionary_->currentText().isEmpty())
        checker_.setDictionary(dictionary_->currentText());
    checker_.setUserWords(userWords_->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    std::vector<AutoCorrectPair> pairs;
    for (int row = 0; row < autoCorrect_->rowCount(); ++row) {
        const QTableWidgetItem* wrong = autoCorrect_->item(row, 0);
        const QTableWidgetItem* right = autoCorrect_->item(row, 1);
        // A cell that was never filled has no item, which is how the spare row at the end drops
        // out.
        if (wrong && right)
            pairs.emplace_back(wrong->text(), right->text());
    }
    checker_.setAutoCorrections(pairs);
    return checker_.save();
}
