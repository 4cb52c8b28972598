// Tests of the book search: MatchWords over its modes, case (Unicode), the
// delimiters, the upper bound and empty inputs; the search words; contexts;
// the scan into result rows.
#include "reader/window/reader_search.h"

#include <gtest/gtest.h>

#include "foundation/ebook/ebook_stream.h"

namespace {

// Checks the search through its public functions, from single matches up to whole scans. The
// matching cases run through MatchWords as one table that tells 0 from -1, while the scan tests
// build a small Book in memory and supply the page text through a lambda. A node's content
// therefore only has to be non-empty for its page to be searched; its bytes are not what is
// matched. No state is shared between the tests.
TEST(MatchWords, ModesCaseDelimitersAndBoundsAsATable) {
  // Rows are filled by position, so the field order must match the table. max, start and result
  // are 1-based, with -1 in max for no bound.
  struct Case {
    bool caseSensitive;
    int mode, max, start;
    const char* text;
    QStringList words;
    int result;
  };
  const Case cases[] = {
      {false, mwPhrase, -1, 1, "The data base", {"DATA"}, 5},
      {false, mwPhrase, -1, 6, "The data base data", {"data"}, 15},
      {true, mwPhrase, -1, 1, "The Data", {"data"}, 0},
      {false, mwAllWords, -1, 1, "data and base.", {"base", "data"}, 10},
      {false, mwAllWords, -1, 1, "database base", {"data"}, -1},    // "data" never ends a word
      {false, mwAllWords, -1, 1, "database, data", {"data"}, 11},  // the first whole-word match
      {false, mwAllWords, -1, 1, "ends with data", {"data"}, 11},  // the end of the text counts
      {false, mwAllWords, -1, 1, "a/b;c,d.e\tf\rg\nh", {"a", "b", "c", "d", "e", "f", "g"}, 1},
      {true, mwAllWords, -1, 1, "database base", {"data", "base"}, 1},  // with case: any position
      {true, mwAllWords, -1, 1, "data", {"data", "none"}, 0},
      {false, mwAllWords, 4, 1, "The data", {"data"}, -1},  // beyond the bound
      {false, mwAllWords, 5, 1, "The data", {"data"}, 5},
      {false, mwAnyWord, -1, 1, "base then data", {"data", "base"}, 1},  // the earliest
      {false, mwAnyWord, -1, 2, "base then data", {"data", "base"}, 11},
      {false, mwAnyWord, -1, 1, "nothing", {"data"}, -1},
      {false, 7, -1, 1, "data", {"data"}, -1},
      {false, mwAllWords, -1, 1, "", {"data"}, -1},
      {false, mwAllWords, -1, 1, "data", {}, -1},
      {false, mwAllWords, -1, 1, "\u041f\u0420\u0418\u0412\u0415\u0422 \u043c\u0438\u0440", {"\u043f\u0440\u0438\u0432\u0435\u0442"}, 1},
      {false, mwAllWords, -1, 1, "gro\u00dfe \u00c9T\u00c9", {"\u00e9t\u00e9", "GRO\u00dfE"}, 7},
  };
  // The literals are decoded as UTF-8, so positions count characters rather than bytes: in the
  // last row "été" is found at 7, with ß counted as one. The streamed text and words identify a
  // failing row.
  for (const Case& c : cases)
    EXPECT_EQ(MatchWords(c.caseSensitive, c.mode, c.max, c.start, QString::fromUtf8(c.text), c.words), c.result)
        << c.text << " / " << c.words.join('|').toStdString();
}

TEST(MatchWords, EmptySearchWordsAreDropped) {
  EXPECT_EQ(SearchWords("  data  base "), (QStringList{"data", "base"}));
  // Blanks alone give an empty list, for which MatchWords returns -1 and ScanBook returns no rows.
  EXPECT_EQ(SearchWords("   "), QStringList{});
  EXPECT_EQ(MatchWords(false, mwAllWords, -1, 1, "data and base", SearchWords("data  base")),
            MatchWords(false, mwAllWords, -1, 1, "data and base", SearchWords("data base")));
}

TEST(SearchResults, ContextsAndLabels) {
  // Position 1 gets no leading dots, as nothing precedes it; the trailing dots are added even
  // though the text ends here.
  EXPECT_EQ(OccurrenceContext("Data\r\nmore", 1), "Data more...");
  EXPECT_EQ(OccurrenceContext("xx Data", 4), "...Data...");
  // 50 characters of text plus 3 dots on each side make 56.
  EXPECT_EQ(OccurrenceContext(QString(80, 'a'), 2).size(), 56);
  EXPECT_EQ(ResultLabelText(0), "Results");
  EXPECT_EQ(ResultLabelText(1), "1 result.");
  EXPECT_EQ(ResultLabelText(7), "7 results.");
}

TEST(SearchResults, ScanListsNotesAndOccurrences) {
  zt::ebook::Book book;
  // Content is empty unless given, so such a note can match only by its other texts and PageText
  // is not asked for it.
  auto add = [&book](int id, int kind, const QString& title, const QByteArray& content = {}) {
    zt::ebook::BookNode node;
    node.data.id = id;
    node.data.kind = kind;
    node.data.title = title;
    node.data.content = content;
    book.nodes.push_back(node);
  };
  add(1, 2, "Data base title");                    // the title alone
  add(2, 2, "Page", "data");                       // both words in the page
  add(3, 9, "data base of another kind");          // not a kind searched
  add(4, 2, "Locked data base");                   // not readable
  // Empty content and a title without the words: this note passes the kind and Readable checks but
  // gets no row.
  add(5, 3, "Picture", "");
  // Only note 2 has content and so reaches this map through PageText.
  std::map<int, QString> pages{{2, "The data and the base. More data here, base."}};
  int count = -1;
  const auto rows = ScanBook(
      book, "data  base", [](const zt::ebook::TNodeDataV4& note) { return note.id != 4; },
      [&pages](const zt::ebook::TNodeDataV4& note) { return pages[note.id]; }, count);
  // Two note rows and four occurrence rows. An assertion, because the lines below index up to
  // rows[5] and must not run on a shorter result.
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0].NoteId, 1);
  EXPECT_EQ(rows[0].WhereFound, 0);
  // A match in the title gives a note row but no occurrences, so it adds nothing to count either.
  EXPECT_EQ(rows[0].Value, 0);
  EXPECT_EQ(rows[1].NoteId, 2);
  EXPECT_EQ(rows[1].RowKind, 0);
  EXPECT_EQ(rows[1].Value, 4);
  EXPECT_EQ(rows[1].WhereFound, 4);
  // "data" at 5 is the first search word's position; the scan then goes on from 6 for either word
  // and finds "base" at 18, "data" at 29 and "base" at 40.
  const int positions[] = {5, 18, 29, 40};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(rows[2 + i].RowKind, 1);
    EXPECT_EQ(rows[2 + i].Occurrence, i + 1);
    EXPECT_EQ(rows[2 + i].Position, positions[i]);
  }
  // From position 5 only 40 characters remain, fewer than the 50 allowed, so the text's own full
  // stop is followed by the three added dots.
  EXPECT_EQ(rows[2].Context, "...data and the base. More data here, base....");
  EXPECT_EQ(count, 4);
}

// The page holds 300 matches, well above the limit, so the cap and not the end of the text stops
// the loop. The empty Readable lets every note through.
TEST(SearchResults, AtMostAHundredAndOneOccurrencesPerNote) {
  zt::ebook::Book book;
  zt::ebook::BookNode node;
  node.data.kind = 2;
  node.data.content = "x";
  book.nodes.push_back(node);
  int count = 0;
  const auto rows = ScanBook(
      book, "w", {}, [](const zt::ebook::TNodeDataV4&) { return QString("w ").repeated(300); }, count);
  // One note row and 101 occurrence rows; the note row is not part of count.
  EXPECT_EQ(rows.size(), 102u);
  EXPECT_EQ(count, 101);
}

}  // namespace
