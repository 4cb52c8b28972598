// The thesaurus dialog (meanings and synonyms of the word at the caret,
// replacing it on request) and the spelling options dialog (the dictionary,
// the user's word list and the auto-correct list).
#pragma once

#include <QDialog>
#include <QString>

#include <optional>
#include <utility>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTableWidget;
class RichEdit;
class SpellChecker;
class Thesaurus;
struct EditPlace;

// The word at the caret of an editor (the caret inside it or right after
// it), as two places of the caret's list; nothing when the caret is at no word.
std::optional<std::pair<EditPlace, EditPlace>> wordAtCaret(const RichEdit& edit);
// The same for a plain multi-line control: the word's first position and the
// position past its end in the control's text, words split as the document's
// word enumerator splits them.
std::optional<std::pair<int, int>> wordAtCaret(const QPlainTextEdit& edit);

class ThesaurusDialog : public QDialog {
public:
    ThesaurusDialog(const Thesaurus& thesaurus, const QString& word, QWidget* parent = nullptr);
    // The text to put in place of the word.
    QString replacement() const;
    // The word has meanings to show.
    bool found() const { return found_; }

private:
    void showMeaning(int row);

    const Thesaurus& thesaurus_;
    QListWidget* meanings_;
    QListWidget* synonyms_;
    QLineEdit* replacement_;
    bool found_ = false;
};

// "Lookup Word in Thesaurus...": the word at the caret is selected, shown
// in the dialog (modal) and, when the user replaces it, changed as one undo
// step. False when there is no word, no entry, or nothing was replaced.
bool lookUpThesaurus(const Thesaurus& thesaurus, RichEdit& edit, QWidget* parent = nullptr);
// The same for a plain multi-line control (the replacement one undo step).
bool lookUpThesaurus(const Thesaurus& thesaurus, QPlainTextEdit& edit, QWidget* parent = nullptr);

class SpellOptionsDialog : public QDialog {
public:
    explicit SpellOptionsDialog(SpellChecker& checker, QWidget* parent = nullptr);
    // Takes the dialog's values into the checker and saves them (OK does this).
    bool apply();

private:
    SpellChecker& checker_;
    QComboBox* dictionary_;
    QPlainTextEdit* userWords_;
    QTableWidget* autoCorrect_;
};
