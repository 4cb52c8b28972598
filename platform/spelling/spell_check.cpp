/*
 * Walks the words a spelling checker rejects in a rich-text or plain-text editor and lets a modal
 * dialog act on them one by one. checkSpelling wraps the editor in a target and runs the dialog;
 * start has the target select the next word and fills in the fields, and each button except Cancel
 * does its work and comes back to start through advance. The targets list the words of the text
 * afresh at each step and leave the choice of the next one to a Walk, which compares order keys. A
 * replacement moves the walk's cursor behind the new text. The word and replace calls act on the
 * last word selectNext found.
 */
#include "platform/spelling/spell_check.h"

#include "platform/richtext/document/document_text.h"
#include "platform/richtext/edit/rich_edit.h"
#include "platform/spelling/spell_checker.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

// A place in document order: for each table step the position of the table
// item in its list, the row and the column; then the position in the list.
using OrderKey = std::vector<int>;

// A word with the place to select it by and the key to order it by. After a replacement the target
// updates only the length of its current word; text keeps the word as it was found.
struct Found {
    EditPlace place;
    int length = 0;
    OrderKey key;
    QString text;
};

// The walk shared by both targets: start key, the wrap, the last word.
class Walk {
public:
    // Returns the first word at or behind the cursor, and after the wrap only words before the
    // start. The words must come in document order, since the first fitting one is taken. With
    // words at 0, 5 and 10 and the caret at 5, the calls give 5, 10, then 0, then nothing.
    template <typename Words>
    std::optional<Found> next(const Words& words)
    {
        for (;;) {
            for (const Found& word : words) {
                if (word.key < cursor_)
                    continue;
                // Back at the starting place. The break leads to the wrapped_ test below, which
                // ends the walk.
                if (wrapped_ && !(word.key < start_))
                    break;
                // Returned as a copy, because the caller may pass a temporary list.
                return word;
            }
            if (wrapped_)
                return std::nullopt;
            wrapped_ = true;
            // An empty key sorts before every other, so the second round begins at the very start
            // of the text.
            cursor_.clear();
        }
    }
    // A word the caret stands inside begins before the start key, so it is not offered first but
    // at the end of the second round.
    void begin(OrderKey caret) { start_ = cursor_ = std::move(caret); }
    // Takes the key just behind the handled word. A word that begins exactly there is still
    // offered.
    void passed(OrderKey after) { cursor_ = std::move(after); }

private:
    OrderKey start_, cursor_;
    bool wrapped_ = false;
};

OrderKey withPos(OrderKey key, int pos)
{
    key.push_back(pos);
    return key;
}

class RichTarget : public SpellCheckTarget {
public:
    // The caret is read once, here, as the starting place; from then on selectNext moves it. The
    // editor is held by reference and must outlive the target.
    explicit RichTarget(RichEdit& edit) : edit_(edit) { walk_.begin(keyOf(edit.caret())); }

    bool selectNext(const SpellChecker& checker) override
    {
        // Checked again at each call, so a word ignored or added since the last one no longer
        // turns up.
        const std::optional<Found> found = walk_.next(rejected(checker));
        if (!found)
            return false;
        current_ = *found;
        edit_.select(found->place, EditPlace{found->place.path, found->place.pos + found->length});
        walk_.passed(after(current_));
        return true;
    }

    QString currentWord() const override { return current_.text; }

    bool replaceCurrent(const QString& text) override
    {
        // Selects the word again from its stored place, so the replacement does not depend on what
        // is selected in the editor now.
        edit_.select(current_.place, EditPlace{current_.place.path, current_.place.pos + current_.length});
        // When the editor refuses the text, the length and the cursor stay as they were, which
        // still fits the unchanged document.
        if (!edit_.insertText(text))
            return false;
        // The new length puts the cursor behind the replacement, so its own words are not offered
        // next. "Thiss" at 0 becoming "This" gives length 4 and cursor 4.
        current_.length = static_cast<int>(text.size());
        walk_.passed(after(current_));
        return true;
    }

    int replaceAll(const QString& text) override
    {
        const QString word = current_.text;
        std::vector<Found> later;
        // The current word is included, as its key is not less than itself. The comparison is
        // case-sensitive, so "Teh" is left alone when "teh" is replaced.
        for (const Found& found : allWords())
            if (found.text == word && !(found.key < current_.key))
                later.push_back(found);
        edit_.beginUndoGroup();
        int count = 0;
        // From the last, so the places before stay where they are.
        for (auto it = later.rbegin(); it != later.rend(); ++it) {
            // In "wrongg a wrongg b wrongg" the places are 0, 9 and 18. Putting in the shorter
            // "right" at 0 first would move the others to 8 and 17, and the stored places would
            // miss them.
            edit_.select(it->place, EditPlace{it->place.path, it->place.pos + it->length});
            count += edit_.insertText(text) ? 1 : 0;
        }
        edit_.endUndoGroup();
        // The current word was replaced last and nothing before it changed, so its place still
        // holds and only the length needs updating.
        current_.length = static_cast<int>(text.size());
        walk_.passed(after(current_));
        return count;
    }

private:
    // Goes down the path one table at a time. A word at position 5 in row 0, column 1 of a table
    // at position 12 gets {12, 0, 1, 5}, which sorts between {11} and {13}, the text on either
    // side of the table. Each step must name a table item in the current list, since its table is
    // used without a test.
    OrderKey keyOf(const EditPlace& place) const
    {
        OrderKey key;
        const RichItems* level = &edit_.document().items;
        for (const CellStep& step : place.path) {
            key.push_back(positionOf(*level, step.item, 0));
            key.push_back(step.row);
            key.push_back(step.col);
            level = &(*level)[step.item].table->cell(step.row, step.col).items;
        }
        return withPos(key, place.pos);
    }

    // Only the last number grows, so the key stays within the same list or cell.
    static OrderKey after(const Found& found)
    {
        OrderKey key = found.key;
        key.back() += found.length;
        return key;
    }

    std::vector<Found> allWords() const
    {
        std::vector<Found> words;
        const RichDocument& document = edit_.document();
        enumerateWords(document.items, [&](const DocumentWord& word) {
            // The word comes with the list it stands in, not with the way there; a word whose list
            // has no path cannot be selected and is left out.
            const std::optional<std::vector<CellStep>> path = pathOf(document, word.level);
            if (!path)
                return;
            Found found;
            found.place = EditPlace{*path, positionOf(*word.level, word.item, word.offset)};
            found.length = static_cast<int>(word.text.size());
            found.key = keyOf(found.place);
            found.text = word.text;
            words.push_back(std::move(found));
        });
        return words;
    }

    std::vector<Found> rejected(const SpellChecker& checker) const
    {
        std::vector<Found> words = allWords();
        // remove_if keeps the order of the words that stay, which Walk relies on.
        words.erase(std::remove_if(words.begin(), words.end(), [&](const Found& f) { return checker.check(f.text); }),
                    words.end());
        return words;
    }

    RichEdit& edit_;
    Walk walk_;
    Found current_;
};

// The same walk over a plain text control. It has no tables, so a key is just one number, the
// position in the document.
class PlainTarget : public SpellCheckTarget {
public:
    explicit PlainTarget(QPlainTextEdit& edit) : edit_(edit) { walk_.begin({edit.textCursor().position()}); }

    bool selectNext(const SpellChecker& checker) override
    {
        std::vector<Found> words = allWords();
        words.erase(std::remove_if(words.begin(), words.end(), [&](const Found& f) { return checker.check(f.text); }),
                    words.end());
        const std::optional<Found> found = walk_.next(words);
        if (!found)
            return false;
        current_ = *found;
        select(current_);
        // The braces make a key with this one element; a vector built with parentheses would have
        // that many zeros.
        walk_.passed({current_.place.pos + current_.length});
        return true;
    }

    QString currentWord() const override { return current_.text; }

    bool replaceCurrent(const QString& text) override
    {
        // Being read-only stops the user, not a QTextCursor, which would still change the
        // document. Hence the test here and in replaceAll.
        if (edit_.isReadOnly())
            return false;
        QTextCursor cursor = select(current_);
        // Inserting over a selection replaces it, and the cursor ends up behind the new text.
        cursor.insertText(text);
        edit_.setTextCursor(cursor);
        current_.length = static_cast<int>(text.size());
        walk_.passed({current_.place.pos + current_.length});
        return true;
    }

    int replaceAll(const QString& text) override
    {
        if (edit_.isReadOnly())
            return 0;
        std::vector<Found> later;
        for (const Found& found : allWords())
            if (found.text == current_.text && found.place.pos >= current_.place.pos)
                later.push_back(found);
        QTextCursor cursor(edit_.document());
        // Joins all the replacements into one undo step. They run from the last to the first, so
        // the positions collected above stay valid.
        cursor.beginEditBlock();
        for (auto it = later.rbegin(); it != later.rend(); ++it) {
            cursor.setPosition(it->place.pos);
            cursor.setPosition(it->place.pos + it->length, QTextCursor::KeepAnchor);
            cursor.insertText(text);
        }
        cursor.endEditBlock();
        current_.length = static_cast<int>(text.size());
        walk_.passed({current_.place.pos + current_.length});
        return static_cast<int>(later.size());
    }

private:
    QTextCursor select(const Found& found)
    {
        QTextCursor cursor(edit_.document());
        cursor.setPosition(found.place.pos);
        // Keeping the anchor at the start of the word makes the move to its end a selection.
        cursor.setPosition(found.place.pos + found.length, QTextCursor::KeepAnchor);
        edit_.setTextCursor(cursor);
        return cursor;
    }

    std::vector<Found> allWords() const
    {
        std::vector<Found> words;
        // Each block goes through the same word splitter as rich text, wrapped as a paragraph with
        // a single item, so the offset in the item is the offset in the block. In "first
        // line\nsecnd linee" the second block starts at 11, which puts "secnd" at 11 and "linee"
        // at 17.
        for (QTextBlock block = edit_.document()->begin(); block.isValid(); block = block.next()) {
            RichItems line;
            line.addParagraph(block.text(), 0, 0);
            enumerateWords(line, [&](const DocumentWord& word) {
                Found found;
                found.place.pos = block.position() + word.offset;
                found.length = static_cast<int>(word.text.size());
                found.key = {found.place.pos};
                found.text = word.text;
                words.push_back(std::move(found));
            });
        }
        return words;
    }

    QPlainTextEdit& edit_;
    Walk walk_;
    Found current_;
};

}  // namespace

// The target takes the caret's place at this moment as the start of the walk, so the caret must be
// set before the call. The editor must outlive the target.
std::unique_ptr<SpellCheckTarget> makeSpellCheckTarget(RichEdit& edit)
{
    return std::make_unique<RichTarget>(edit);
}

std::unique_ptr<SpellCheckTarget> makeSpellCheckTarget(QPlainTextEdit& edit)
{
    return std::make_unique<PlainTarget>(edit);
}

// The checker and the target are kept by reference and must outlive the dialog. Nothing is looked
// up yet; start must be called to show the first word.
SpellCheckDialog::SpellCheckDialog(SpellChecker& checker, SpellCheckTarget& target, QWidget* parent)
    : QDialog(parent), checker_(checker), target_(target)
{
    setWindowTitle(tr("Spelling"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("Not in dictionary:"), this), 0, 0);
    word_ = new QLabel(this);
    word_->setObjectName(QStringLiteral("word"));
    grid->addWidget(word_, 0, 1);
    grid->addWidget(new QLabel(tr("Change to:"), this), 1, 0);
    replacement_ = new QLineEdit(this);
    replacement_->setObjectName(QStringLiteral("replacement"));
    grid->addWidget(replacement_, 1, 1);
    grid->addWidget(new QLabel(tr("Suggestions:"), this), 2, 0);
    suggestions_ = new QListWidget(this);
    suggestions_->setObjectName(QStringLiteral("suggestions"));
    grid->addWidget(suggestions_, 2, 1);
    // Through this link a chosen suggestion fills the replacement field, also when start picks the
    // first one.
    connect(suggestions_, &QListWidget::currentTextChanged, replacement_, &QLineEdit::setText);
    auto* buttons = new QVBoxLayout;
    // The object names are what findChild looks the buttons up by, so a changed name breaks the
    // tests.
    auto button = [&](const QString& name, const QString& text, auto slot) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        // Buttons in a dialog are auto-default unless told otherwise, and Return in the
        // replacement field would then press one of them.
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        buttons->addWidget(b);
    };
    button(QStringLiteral("ignore"), tr("&Ignore"), [this] { advance(); });
    // No list of ignored words is kept here: the checker accepts the word from now on, and so the
    // target's next listing leaves its other occurrences out.
    button(QStringLiteral("ignoreAll"), tr("I&gnore All"), [this] {
        checker_.ignoreAll(target_.currentWord());
        advance();
    });
    button(QStringLiteral("add"), tr("&Add"), [this] {
        checker_.addWord(target_.currentWord());
        advance();
    });
    button(QStringLiteral("change"), tr("&Change"), [this] { change(false); });
    button(QStringLiteral("changeAll"), tr("Change A&ll"), [this] { change(true); });
    button(QStringLiteral("cancel"), tr("Cancel"), [this] { reject(); });
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 3, 1);
}

// Serves for the first word and, through advance, for each later one. When no word is left, the
// fields keep what they showed last.
bool SpellCheckDialog::start()
{
    if (!target_.selectNext(checker_))
        return false;
    const QString word = target_.currentWord();
    word_->setText(word);
    suggestions_->clear();
    suggestions_->addItems(checker_.suggest(word));
    // Choosing the first row fills the replacement field through the signal. Without suggestions
    // the word itself goes there as a starting point for typing.
    if (suggestions_->count() > 0)
        suggestions_->setCurrentRow(0);
    else
        replacement_->setText(word);
    return true;
}

QString SpellCheckDialog::currentWord() const
{
    return word_->text();
}

// Running out of words closes the dialog as accepted, which tells a finished check from a
// cancelled one.
void SpellCheckDialog::advance()
{
    if (!start())
        accept();
}

void SpellCheckDialog::change(bool all)
{
    const QString text = replacement_->text();
    // An empty field or an unchanged word replaces nothing and acts like Ignore, so no empty undo
    // step is made. This also covers the case without suggestions, where the field starts out with
    // the word itself.
    if (!text.isEmpty() && text != target_.currentWord()) {
        if (all)
            target_.replaceAll(text);
        else
            target_.replaceCurrent(text);
    }
    // Goes on even if the editor refused the replacement. selectNext has already moved the cursor
    // behind the word, so the dialog does not stick on it.
    advance();
}

namespace {

bool runDialog(SpellChecker& checker, SpellCheckTarget& target, QWidget* parent)
{
    SpellCheckDialog dialog(checker, target, parent);
    // Looks for the first word before exec, so a text without rejected words shows no window.
    if (!dialog.start())
        return false;
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace

bool checkSpelling(SpellChecker& checker, RichEdit& edit, QWidget* parent)
{
    // The target lives until the modal dialog has closed, as the dialog only refers to it.
    std::unique_ptr<SpellCheckTarget> target = makeSpellCheckTarget(edit);
    return runDialog(checker, *target, parent ? parent : &edit);
}

bool checkSpelling(SpellChecker& checker, QPlainTextEdit& edit, QWidget* parent)
{
    std::unique_ptr<SpellCheckTarget> target = makeSpellCheckTarget(edit);
    return runDialog(checker, *target, parent ? parent : &edit);
}
