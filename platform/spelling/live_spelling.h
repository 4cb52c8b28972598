// Live spelling for a rich-text editor: the words of the document are checked
// in a worker thread with a word test of its own (by default a spell checker
// the worker makes), and the view draws a wavy red line under each word the
// test rejects. The marks are the editor's picture only: they are never part
// of the document, its undo history or its change events. They follow edits
// (each change schedules a check of the words not yet seen), disappear when
// live spelling is switched off, and a read-only editor shows none.
//
// It hangs on the editor's change event and its text-painted event (chaining
// the handlers set before it) and must be made after the owner set its own
// and destroyed before the editor (a child object of the editor is).
#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

class RichEdit;

class LiveSpelling : public QObject {
public:
    using WordTest = std::function<bool(const QString& word)>;
    // Called once on the worker thread to make the test it uses.
    using WordTestMaker = std::function<WordTest()>;

    // maker empty: a SpellChecker with the user's settings.
    explicit LiveSpelling(RichEdit* editor, WordTestMaker maker = {});
    ~LiveSpelling() override;

    void setEnabled(bool on);
    bool isEnabled() const { return enabled_; }

    // Forgets every result and checks the document again with a new word
    // test (after the user's word list or the options changed).
    void recheck();

    // A word is marked: checked and rejected (false while switched off or
    // read-only).
    bool isMarked(const QString& word) const;
    // Every word of the document has been checked.
    bool isCurrent() const { return !stale_ && !pending_ && !waiting_; }
    // The number of words the worker rejected so far.
    int rejectedCount() const;

    // Asked on the main thread for a word the worker rejected: true leaves it
    // unmarked (the words a check dialog's Ignore All accepted for this run).
    std::function<bool(const QString& word)> alsoAccepted;

    // After each result the worker delivers (on the main thread).
    std::function<void()> onChecked;

private:
    struct Worker;
    void schedule();
    void run();
    void delivered(const QStringList& words, const QList<bool>& results);
    bool shows() const;

    RichEdit* editor_;
    std::unique_ptr<Worker> worker_;
    QHash<QString, bool> known_;  // word -> accepted
    bool enabled_ = true;
    bool stale_ = true;     // the document changed since the last run
    bool pending_ = false;  // a run is queued
    bool waiting_ = false;  // a job is with the worker
    bool remake_ = false;   // the next job makes a new word test
};
