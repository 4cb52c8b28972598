// Checking an editor: the check dialog walks the rejected words from the
// caret to the end and then from the start up to the caret, showing each
// selected in the editor with the checker's suggestions, and offers Change,
// Change All, Ignore, Ignore All, Add and Cancel. Every change is one undo
// step of the editor. The walk itself (SpellCheckTarget) is a plain class
// over a rich-text editor or a plain multi-line text control.
#pragma once

#include <QDialog>
#include <QString>

#include <memory>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class RichEdit;
class SpellChecker;

class SpellCheckTarget {
public:
    virtual ~SpellCheckTarget() = default;
    // Selects the next rejected word after the last one (at first: from the
    // caret), wrapping to the start once and stopping before the caret's
    // place; false when there is none left.
    virtual bool selectNext(const SpellChecker& checker) = 0;
    // The word selected by the last selectNext.
    virtual QString currentWord() const = 0;
    // Replaces it (one undo step).
    virtual bool replaceCurrent(const QString& text) = 0;
    // Replaces it and every later occurrence of the same word the walk has
    // still to reach (one undo step); the count replaced.
    virtual int replaceAll(const QString& text) = 0;
};

std::unique_ptr<SpellCheckTarget> makeSpellCheckTarget(RichEdit& edit);
std::unique_ptr<SpellCheckTarget> makeSpellCheckTarget(QPlainTextEdit& edit);

class SpellCheckDialog : public QDialog {
public:
    SpellCheckDialog(SpellChecker& checker, SpellCheckTarget& target, QWidget* parent = nullptr);

    // Finds the first word; false when the text has none to show.
    bool start();
    QString currentWord() const;

private:
    void advance();
    void change(bool all);

    SpellChecker& checker_;
    SpellCheckTarget& target_;
    QLabel* word_;
    QLineEdit* replacement_;
    QListWidget* suggestions_;
};

// "Check Spelling...": runs the dialog over the editor (modal). Returns false
// when there was nothing to check or the user cancelled.
bool checkSpelling(SpellChecker& checker, RichEdit& edit, QWidget* parent = nullptr);
bool checkSpelling(SpellChecker& checker, QPlainTextEdit& edit, QWidget* parent = nullptr);
