// The figures of "Word Count and Statistics" without a window: the text
// scan over a document's plain text (characters, words, sentences,
// paragraphs), the syllable counter, the word table the scan fills (an
// in-memory table "wordlist" of the database engine), the four readability
// figures and the rows, texts, order and filters of the word list.
//
// TDocumentStatisticsForm (document_statistics_form.h) shows what
// TDocumentAnalysis computes; the driver's "docstats" prints the same.
// The scan reads the document's Unicode text, so letters outside
// Windows-1252 keep their place in words; ASCII punctuation and any other
// Unicode punctuation or symbol is left out of words, the underscore and the
// digits are word characters. Main thread only.
#pragma once

#include "platform/richtext/document/rich_document.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

class SpellChecker;

namespace ruv {
class TRUVTable;
}

// The syllables of one word by the letter classes of Spanish and English
// spelling (vowels with and without accents, strong vowels, consonant
// pairs that stay together); "casa" and "water" have 2, "the" has 1.
int CountSyllables(const QString& Word);

// The counters of one analysis and the figures made from them.
struct TDocumentFigures {
    int Characters = 0, NonSpaceCharacters = 0, Words = 0, UniqueWords = 0, Sentences = 0, Paragraphs = 0;
    int Hyperlinks = 0, Images = 0, HorizontalLines = 0, Annotations = 0, OtherObjects = 0;
    int ComplexWords = 0;    // word occurrences of more than two syllables
    int TotalSyllables = 0;
    // Counted in Words but too long for the word table (more than
    // kLongestListedWord characters): the word list says how many.
    int UnlistedLongWords = 0;
    double WordsPerSentence = 0, LexicalDensity = 0, FogIndex = 0, KincaidGrade = 0, ReadingEase = 0;

    // The readability figures from the counters; every division by a zero
    // count gives 0 (see the .cpp for each rule).
    void ComputeReadability();
};

// The longest word the word table holds, in characters.
inline constexpr int kLongestListedWord = 40;

// One distinct word of the document.
struct TWordEntry {
    QString Word;  // lower case
    int Count = 0;
    int Length = 0;  // characters (code points)
    int Syllables = 0;
    bool Misspelled = false;
};

// The word list's columns and the texts of its cells.
enum class TWordColumn { Word = 0, Count = 1, Length = 2, Syllables = 3 };
QString WordCellText(const TWordEntry& Entry, TWordColumn Column, int TotalWords);
// "12 ", "3.50 ", "45.00 % ": the label texts of the statistics tab.
QString CountLabelText(int Value);
QString RealLabelText(double Value);
QString PercentLabelText(double Value);

// The three filters of the word list.
struct TWordFilter {
    bool HideCommon = false;
    bool HideMisspelled = false;
    bool HideSingleSyllables = false;
};

// The common words (one a line in the program folder's
// "Dictionaries/CommonWords.txt"); look-ups ignore case.
class TCommonWords {
public:
    // Reads FileName; False (and empty) when it cannot be read.
    bool Load(const QString& FileName);
    bool IsEmpty() const { return FWords.empty(); }
    bool Contains(const QString& Word) const;
    // The program folder's list file.
    static QString DefaultFileName();

private:
    std::set<QString> FWords;  // case-folded
};

// The word list's rows: Entries minus those a filter drops, sorted by
// Column (Word: text without regard to case; the others by number,
// ascending), Descending reversing the order.
std::vector<TWordEntry> WordListRows(const std::vector<TWordEntry>& Entries, const TWordFilter& Filter,
                                     const TCommonWords& Common, TWordColumn Column, bool Descending);
// The words of Rows joined by a space (AsLines: by CR LF).
QString JoinWords(const std::vector<TWordEntry>& Rows, bool AsLines);

// The text scan and the word table of one analysis. The table is the
// engine's in-memory "wordlist" (made when missing, emptied here); one
// analysis at a time uses it.
class TDocumentAnalysis {
public:
    TDocumentAnalysis();
    ~TDocumentAnalysis();
    TDocumentAnalysis(const TDocumentAnalysis&) = delete;
    TDocumentAnalysis& operator=(const TDocumentAnalysis&) = delete;

    // Called about every 10,000 characters with the position and the text
    // length; False stops the scan (the figures then cover what was read).
    std::function<bool(int Position, int Length)> Progress;
    // Words the checker rejects are marked misspelled; none without one.
    SpellChecker* Spelling = nullptr;

    // Counts everything of Document; True when the scan ran to the end.
    bool Analyse(const RichDocument& Document);
    // The counting of one plain text alone (no objects); what Analyse runs.
    bool AnalyseText(const QString& Text);

    const TDocumentFigures& Figures() const { return FFigures; }
    // "Contains: U Unicode styles out of T total styles" of the last Analyse.
    const QString& StylesCaption() const { return FStylesCaption; }
    // The word table's records, in the order they were added.
    std::vector<TWordEntry> Entries() const;
    ruv::TRUVTable& WordTable() { return *FTable; }

private:
    struct TPending;
    void addWord(const QString& Word, std::vector<TWordEntry>& Found, TPending& Index);
    void writeTable(const std::vector<TWordEntry>& Found);
    void clearTable();

    std::unique_ptr<ruv::TRUVTable> FTable;
    TDocumentFigures FFigures;
    QString FStylesCaption;
};
