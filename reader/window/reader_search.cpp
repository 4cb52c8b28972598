// The book search; see reader_search.h.
#include "reader/window/reader_search.h"

#include <algorithm>

#include "foundation/ebook/ebook_stream.h"

namespace {

// Finds search words in a text and across a whole book by substring search, passing 1-based
// positions between its functions. ScanBook splits the box with SearchWords, then asks MatchWords
// whether one of a note's texts holds all the words; a single such text is enough to give the note
// a row. When the page text matches, it calls MatchWords again from one past each hit and cuts a
// context for every position with OccurrenceContext. Nothing is kept between calls, and a position
// of 0 or below means no match.
constexpr int kMaxOccurrences = 100;

// The 1-based position of Word in Text at or after Start, 0 when none; with
// Whole, only a match followed by a delimiter or the end of the text.
int findWord(const QString& Text, const QString& Word, int Start, bool Whole) {
  // Start is 1-based and indexOf 0-based; a Start of 0 or less searches from the first character.
  qsizetype from = std::max(0, Start - 1);
  while (from <= Text.size()) {
    const qsizetype at = Text.indexOf(Word, from, Qt::CaseSensitive);
    if (at < 0) return 0;
    const qsizetype end = at + Word.size();
    if (!Whole || end >= Text.size() || IsSearchDelimiter(Text[end])) return int(at + 1);
    // A match inside a longer word is passed over by one character: "data" in "database, data"
    // fails at index 0, where 'b' follows, and is accepted at index 10, returned as 11.
    from = at + 1;
  }
  return 0;
}

}  // namespace

bool IsSearchDelimiter(QChar C) {
  switch (C.unicode()) {
    case ' ': case '/': case ';': case ',': case '.': case '\r': case '\t': case '\n':
      return true;
    default:
      return false;
  }
}

// Dropping empty words matters to the mwAnyWord scan: an empty word would match at every Start and
// turn each character into an occurrence.
QStringList SearchWords(const QString& Box) { return Box.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts); }

int MatchWords(bool CaseSensitive, int Mode, int MaxPosition, int Start, const QString& Text,
               const QStringList& Words) {
  if (Words.isEmpty() || Text.isEmpty()) return -1;
  const QString text = CaseSensitive ? Text : Text.toCaseFolded();
  QStringList words = Words;
  if (!CaseSensitive) {
    for (QString& word : words) word = word.toCaseFolded();
  }
  int result = -1;
  switch (Mode) {
    case mwPhrase:
      result = findWord(text, words.first(), Start, false);
      break;
    case mwAllWords: {
      int first = 0;
      for (int i = 0; i < words.size(); ++i) {
        const int at = findWord(text, words[i], Start, !CaseSensitive);
        // One missing word fails the whole match. The value differs with the case setting, so
        // callers must test for > 0, not for -1.
        if (at <= 0) return CaseSensitive ? 0 : -1;
        if (i == 0) first = at;
      }
      result = first;
      break;
    }
    case mwAnyWord: {
      int earliest = 0;
      for (const QString& word : words) {
        const int at = findWord(text, word, Start, false);
        if (at > 0 && (earliest == 0 || at < earliest)) earliest = at;
      }
      result = earliest > 0 ? earliest : -1;
      break;
    }
    default:
      return -1;
  }
  // A 0 from the search passes this check unchanged; only a real match beyond the bound becomes
  // -1.
  if (MaxPosition != -1 && result > MaxPosition) return -1;
  return result;
}

QString OccurrenceContext(const QString& Text, int Position) {
  QString context = Text.mid(Position - 1, 50);
  // With '\r' made a blank and '\n' dropped, a "\r\n" pair leaves exactly one blank between the
  // lines.
  context.replace(QLatin1Char('\r'), QLatin1Char(' '));
  context.remove(QLatin1Char('\n'));
  context = context.trimmed() + QStringLiteral("...");
  if (Position >= 2) context.prepend(QStringLiteral("..."));
  return context;
}

std::vector<TSearchResult> ScanBook(const zt::ebook::Book& Book, const QString& Box,
                                    const std::function<bool(const zt::ebook::TNodeDataV4&)>& Readable,
                                    const std::function<QString(const zt::ebook::TNodeDataV4&)>& PageText,
                                    int& Count) {
  std::vector<TSearchResult> rows;
  Count = 0;
  const QStringList words = SearchWords(Box);
  if (words.isEmpty()) return rows;
  for (const zt::ebook::BookNode& node : Book.nodes) {
    const zt::ebook::TNodeDataV4& note = node.data;
    if (note.kind != 0 && (note.kind < 2 || note.kind > 5)) continue;
    if (Readable && !Readable(note)) continue;
    const bool title = MatchWords(false, mwAllWords, int(note.title.size()), 1, note.title, words) > 0;
    const bool text2 = MatchWords(false, mwAllWords, -1, 1, note.text2, words) > 0;
    const bool description = MatchWords(false, mwAllWords, -1, 1, note.description, words) > 0;
    const bool text3 = MatchWords(false, mwAllWords, -1, 1, note.text3, words) > 0;
    QString page;
    int pagePosition = -1;
    if (!note.content.isEmpty() && PageText) {
      page = PageText(note);
      pagePosition = MatchWords(false, mwAllWords, int(page.size()), 1, page, words);
    }
    if (!title && !text2 && !description && !text3 && pagePosition <= 0) continue;
    TSearchResult row;
    row.NoteId = note.id;
    row.NoteKind = note.kind;
    row.ImageIndex = note.imageIndex;
    row.Title = note.title;
    row.SearchText = Box;
    // When several texts match, the page wins, then text 3, the description, text 2 and last the
    // title.
    row.WhereFound = pagePosition > 0 ? 4 : text3 ? 3 : description ? 2 : text2 ? 1 : 0;
    // Kept as an index because the push_back calls below may reallocate the vector and invalidate
    // a reference to the note's row.
    const size_t noteRow = rows.size();
    rows.push_back(row);
    // Value is tested before it is raised, so a note with Value 100 still gets one more hit: 101
    // at most.
    for (int position = pagePosition, occurrence = 1; position > 0 && rows[noteRow].Value <= kMaxOccurrences;
         ++occurrence) {
      TSearchResult hit = row;
      hit.RowKind = 1;
      hit.Occurrence = occurrence;
      hit.Position = position;
      hit.WhereFound = 4;
      hit.Context = OccurrenceContext(page, position);
      rows.push_back(hit);
      ++rows[noteRow].Value;
      ++Count;
      // Later hits need just one of the words and no delimiter after it, unlike the first, which
      // required all as whole words. Starting one past the hit keeps the loop moving; -1 ends it.
      position = MatchWords(false, mwAnyWord, -1, position + 1, page, words);
    }
  }
  return rows;
}

QString ResultLabelText(int Count) {
  if (Count == 0) return QStringLiteral("Results");
  if (Count == 1) return QStringLiteral("1 result.");
  return QStringLiteral("%1 results.").arg(Count);
}
