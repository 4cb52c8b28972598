// Words of the full-text index: how a text is split into words, the per-item
// list of distinct words in the order they first appear, and the form a word
// is stored in. The word store (word_store.h) and the indexing pass
// (index_pass.h) build on these; the search reads words back in the same form.
#pragma once

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>

// A word reaches the occurrence tables only with 3 to 32 characters; the
// lexicon itself takes up to 40.
constexpr int kShortestIndexedWord = 3;
constexpr int kLongestIndexedWord = 32;
constexpr int kLongestLexiconWord = 40;

// The stored form: the letters A to Z lowered, every other character as it
// is (ÉCOLE is stored as École). Words are kept as UTF-16, so a word outside
// Windows-1252 stays itself; one that fits Windows-1252 is stored exactly as
// the 8-bit form of older index files stored it.
QString StoredWordForm(const QString& Word);
// The same written into Stored, whose storage is reused when it has room.
void StoredWordFormInto(QStringView Word, QString& Stored);

// The forms a search looks Word up in, so that it finds the word whatever
// the casing of its letters in the item and as typed: the stored form of
// Word first, then each casing of its letters outside A to Z (one UTF-16
// unit for one, so all have the stored form's length) with A to Z lowered.
// Past 6 such letters only the stored form and the forms with all of them
// lowered and all of them raised are given.
QStringList SearchWordForms(const QString& Word);

// The distinct words of one item in the order of first appearance; a word
// already held in another casing is not added again (the first casing stays).
class TItemWordList {
public:
    // Adds Word when it is not empty and not yet held. True when added.
    bool Add(const QString& Word);
    bool Add(QStringView Word);
    // Splits Text into words (SplitWords) and adds each.
    void AddText(const QString& Text);
    const QStringList& Words() const { return FWords; }
    void Clear();

private:
    QStringList FWords;
    QSet<QString> FFolded;  // upper-cased forms of FWords
    QString FRaised;        // the upper-cased form of the word being added
};

// Calls Visit with each word of Text in order. The UTF-16 units 0 to 47, 58
// to 64, 91 to 96 and 123 to 126 separate words; every other unit (digits,
// letters, everything from 127 up) belongs to a word. Words are not filtered
// by length here. SplitWordViews gives each word as a view into Text.
template <typename Visitor>
void SplitWordViews(const QString& Text, Visitor&& Visit)
{
    const auto isSeparator = [](char16_t unit) {
        return unit <= 47 || (unit >= 58 && unit <= 64) || (unit >= 91 && unit <= 96) ||
               (unit >= 123 && unit <= 126);
    };
    const QStringView view(Text);
    const char16_t* units = view.utf16();
    const qsizetype size = view.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i <= size; ++i) {
        if (i < size && !isSeparator(units[i]))
            continue;
        if (i > start)
            Visit(view.mid(start, i - start));
        start = i + 1;
    }
}

template <typename Visitor>
void SplitWords(const QString& Text, Visitor&& Visit)
{
    SplitWordViews(Text, [&Visit](QStringView Word) { Visit(Word.toString()); });
}
