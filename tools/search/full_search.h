// The full search of the search window's first tab as plain code: how the
// words box is split into words, the words' look-up in the index's lexicon,
// the one statement over the index that answers which records hold all
// words, the reading of its rows into (kind, id) pairs with their caps, the
// status texts, a note result's quick-search suffix, the text extract and
// where the words are underlined in a painted text. The window (and
// search_probe) render the pairs over the data module.
#pragma once

#include <functional>
#include <QList>
#include <QString>
#include <QStringList>

class TVelmDB;
class TVelmDBQuery;

// With this many words or more nothing is searched.
constexpr int kMostSearchWords = 20;
// Reading the index rows ends after this many rows with a record id.
constexpr int kMostIndexRows = 2001;
// At most this many results are shown.
constexpr int kMostShownResults = 100;
// The extract's length before its dots.
constexpr int kExtractLength = 200;

// The box text trimmed (characters below 33 at both ends) and split at runs
// of white space; empty for a blank text.
QStringList SplitSearchWords(const QString& BoxText);

// One search word and what the lexicon holds of it.
struct TSearchWord {
    QString Text;        // as typed
    QString Stored;      // in the index's stored form
    int LexiconId = -1;  // -1: not in the lexicon
    // Every lexicon id the word was found under (an older index file may
    // hold it in more than one casing); empty: LexiconId alone.
    QList<int> LexiconIds;
};

struct TWordLookup {
    QList<TSearchWord> Words;
    // The found words, each followed by a space.
    QString Suggestion;
    int FoundCount() const;
    bool AllFound() const { return !Words.isEmpty() && FoundCount() == Words.size(); }
};

// Each word looked up in FTLexicon by exact text (bound values) in each of
// its search forms (SearchWordForms), so that it is found in any casing in
// an index built now or before. Words of fewer than 3 or more than 32
// characters are never found, since the index holds no rows for them.
// REQUIRES: Index is connected. Engine errors reach the caller.
TWordLookup LookUpSearchWords(TVelmDB& Index, const QStringList& Words);

// The statement over the index for all found words: the (OwnerTableid,
// OwnerRecId) pairs of the first word's rows that have a row of every
// further word, ordered by the first word's position, then its word id. It
// holds only lexicon ids and table names made from word lengths.
// REQUIRES: every word found.
QString FullSearchStatement(const QList<TSearchWord>& Words);

struct TFoundPair {
    int Kind = 0;
    int Id = 0;
    bool operator==(const TFoundPair&) const = default;
};

// The rows of the open statement in order: ids 0 or less skipped, each
// pair once, reading ended after the 2001st row with a positive id.
QList<TFoundPair> CollectFoundPairs(TVelmDBQuery& Query);

// Runs the statement of a lookup with every word found and collects its
// pairs. Engine errors reach the caller.
QList<TFoundPair> FindPairs(TVelmDB& Index, const TWordLookup& Lookup);

// "Found no matching words for " + the box text.
QString NoWordsFoundStatus(const QString& BoxText);
// "No items found for [...]. Consider trying [...]".
QString NoItemsFoundStatus(const QString& TrimmedText, const QString& Suggestion);
// "Found 1 matching result." / "Found no matching results." / "Found n
// matching results.", two spaces and "(<ms> mseconds)".
QString FoundResultsStatus(int Count, double Milliseconds);

// What a note's link gets so that the opened note searches for the words:
// "&q=word", or "&q=regex:(a|b)" for several.
QString NoteQuerySuffix(const QStringList& Words);

// The extract of a result: the document text around the first search word
// (its first 200 characters and "...", or "..." and 200 characters from 20
// before the word and "..." when the word first stands past position 30),
// else the record's own text; an "<?xml" text turned into plain text, and
// anything longer than 200 cut to 200 and "...".
QString TextExtract(const QString& DocumentText, const QString& OwnText, const QString& FirstWord);

// A word to underline in a painted text: characters [Start, Start+Length)
// in the colour of word Word (mod 5).
struct TUnderlineSpan {
    int Word = 0;
    int Start = 0;
    int Length = 0;
    bool operator==(const TUnderlineSpan&) const = default;
};
// For each word, its first occurrence in Text (compared upper-cased) when
// followed by a space, "/", ";", ",", ".", CR, tab, LF or the end.
QList<TUnderlineSpan> UnderlineSpans(const QString& Text, const QStringList& Words);

// The words box history: at most 10 entries, newest first; an entry equal to
// one held (ignoring case) moves it to the top with the new text.
class TSearchHistory {
public:
    static constexpr int kMostEntries = 10;
    void Add(const QString& Entry);
    void Clear() { FEntries.clear(); }
    const QStringList& Entries() const { return FEntries; }
    // As stored: "MRUFullSearch.Count" and MRUFullSearch0 .. 9 of the
    // window's settings; Read answers empty for a missing key.
    void Load(const std::function<QString(const QString& Key)>& Read);
    void Save(const std::function<void(const QString& Key, const QString& Value)>& Write) const;

private:
    QStringList FEntries;
};

// The delayed search while typing: the first key of a burst starts a
// one-second wait; the search is due when it has passed. Times come from
// the caller, so a test clock drives it.
class TTypingDelay {
public:
    static constexpr qint64 kDelayMs = 1000;
    // A key typed at Now (ms); starts the wait unless one runs.
    void KeyTyped(qint64 Now);
    // True once when the wait has passed at Now; the wait ends.
    bool Due(qint64 Now);
    bool Running() const { return FStarted >= 0; }
    void Stop() { FStarted = -1; }

private:
    qint64 FStarted = -1;
};
