// The book search of the Search tab: the search words of the box, the word
// matching of the scan (MatchWords), the scan over every readable note (its
// title, second and third texts, description and page text) into result rows
// with their contexts, and the result label. Texts and words are compared
// case-folded in Unicode. Plain functions; the main window shows the rows
// and opens them.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

namespace zt::ebook {
struct Book;
struct TNodeDataV4;
}

// The words of the search box: trimmed, split at blanks; empty words (two
// blanks in a row) are dropped.
QStringList SearchWords(const QString& Box);

enum : int { mwPhrase = 0, mwAllWords = 1, mwAnyWord = 2 };

// The 1-based position of a match in Text at or after Start (1-based), 0 or
// -1 for none (as below); -1 as well when the match lies beyond MaxPosition
// (-1: no bound). Modes: phrase (the first word), all words (every word must
// be found: the first word's position; without case sensitivity a match
// counts only when a delimiter or the end of the text follows it, and the
// first such match of each word is taken), any word (the earliest match of
// any word). -1 for empty words or text or another mode.
int MatchWords(bool CaseSensitive, int Mode, int MaxPosition, int Start, const QString& Text,
               const QStringList& Words);

// The delimiters that end a whole word (and the end of the text).
bool IsSearchDelimiter(QChar C);

// One row of the result list.
struct TSearchResult {
  int32_t NoteId = 0;
  int RowKind = 0;     // 0 the note's row, 1 an occurrence below it
  int Value = 0;       // note rows: occurrences counted
  int NoteKind = 0;
  int ImageIndex = 0;
  QString Title;
  QString Context;     // occurrence rows
  int Occurrence = 1;  // which occurrence opening the row selects
  QString SearchText;
  int WhereFound = 0;  // 0 title, 1 text 2, 2 description, 3 text 3, 4 page text
  int Position = -1;   // 1-based in the page text; -1 for none
};

// 50 characters of Text from the 1-based Position: carriage returns made
// blanks, line feeds removed, trimmed, "..." after it (and before it when
// Position is 2 or more).
QString OccurrenceContext(const QString& Text, int Position);

// Scans the book's notes of kinds 0, 2, 3, 4 and 5 for which Readable holds,
// in tree order. PageText gives the plain text of a note's page (only asked
// for notes with content). Returns the rows (a note row, then up to 101
// occurrence rows) and sets Count to the occurrences listed.
std::vector<TSearchResult> ScanBook(const zt::ebook::Book& Book, const QString& Box,
                                    const std::function<bool(const zt::ebook::TNodeDataV4&)>& Readable,
                                    const std::function<QString(const zt::ebook::TNodeDataV4&)>& PageText,
                                    int& Count);

// "Results", "1 result." or "n results.".
QString ResultLabelText(int Count);
