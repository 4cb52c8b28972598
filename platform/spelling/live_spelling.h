// Live spelling for a rich-text editor: the words of the document are checked
// in a worker thread with a word test of its own (by default a spell checker
// the worker makes), and the view draws a wavy red line under each word the
// test rejects. The marks are the editor's picture only: they are never part
// of the document, its undo history or its change events.
//
// The marks follow edits: each change walks only the paragraphs the edit
// replaced (the editor's lastChange) for words not yet seen; a change of
// unknown extent walks the whole document, and a word painted before it was
// checked (a document loaded without a change event) is checked then. A word
// running over several text items of one line (partly bold) is marked across
// all its boxes. Switching live spelling off removes every mark, and a
// read-only editor shows none.
//
// It hangs on the editor's change event and its text-painted event (chaining
// the handlers set before it) and must be made after the owner set its own
// and destroyed before the editor (a child object of the editor is).
#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QPainter;
class QRect;
class RichEdit;
struct RichItem;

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
    // Every word of the document the walks found has been checked.
    bool isCurrent() const { return !stale() && !pending_ && !waiting_; }
    // The number of words the worker rejected so far.
    int rejectedCount() const;
    // The number of top-level document items the walks went over so far.
    qint64 walkedItems() const { return walked_; }

    // Asked on the main thread for a word the worker rejected: true leaves it
    // unmarked (the words a check dialog's Ignore All accepted for this run).
    std::function<bool(const QString& word)> alsoAccepted;

    // After each result the worker delivers (on the main thread).
    std::function<void()> onChecked;

private:
    struct Worker;
    struct Range {
        int first = 0, oldEnd = 0, newEnd = 0;
    };
    void changed();
    void schedule();
    void run();
    void delivered(const QStringList& words, const QList<bool>& results);
    bool shows() const;
    bool stale() const { return whole_ || dirty_.has_value() || !painted_.isEmpty(); }
    void paintMarks(const RichItem& item, const QString& text, int start, const QRect& rect, QPainter& painter);

    RichEdit* editor_;
    std::unique_ptr<Worker> worker_;
    QHash<QString, bool> known_;  // word -> accepted
    QSet<QString> asked_;         // words with the worker or queued for it
    QStringList painted_;         // words painted before they were checked
    std::optional<Range> dirty_;  // top-level items changed since the last walk
    bool whole_ = true;           // the whole document needs a walk
    qint64 walked_ = 0;
    bool enabled_ = true;
    bool pending_ = false;  // a run is queued
    bool waiting_ = false;  // a job is with the worker
    bool remake_ = false;   // the next job makes a new word test
};
