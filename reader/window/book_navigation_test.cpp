// Tests of moving through a book without a screen: finding notes, the four
// navigation commands, the status and the note password gate.
#include "reader/window/book_navigation.h"

#include <gtest/gtest.h>

namespace {

// Nodes in tree order: kinds and ids; ordinals as the loader counts them.
zt::ebook::Book bookOf(const std::vector<std::pair<int, int32_t>>& kindsAndIds) {
  zt::ebook::Book book;
  for (const auto& [kind, id] : kindsAndIds) {
    zt::ebook::BookNode node;
    node.data.kind = kind;
    node.data.id = id;
    node.data.title = QStringLiteral("Title %1").arg(id);
    if (kind == 2) ++book.noteCount;
    // Taken after the count goes up, so a note gets its own number and any other node repeats the
    // number of the last note before it: kinds 2, 0, 2, 2 give 1, 1, 2, 3.
    node.data.ordinal = book.noteCount;
    book.nodes.push_back(node);
  }
  return book;
}

// The notes sit at positions 1, 3 and 5, with other kinds before, between and after them, so a
// move that failed to skip those kinds would land on a wrong position.
TEST(BookNavigator, CommandsMoveBetweenNotesOnlyAsATable) {
  const zt::ebook::Book book = bookOf({{0, 1}, {2, 10}, {3, 11}, {2, 12}, {0, 2}, {2, 13}, {4, 14}});
  const TBookNavigator nav(&book);
  EXPECT_EQ(nav.FirstNote(), 1);
  EXPECT_EQ(nav.LastNote(), 5);
  struct Case {
    int from, next, previous;
  };
  // From -1 and from 0 the results agree, since -1 is treated as node 0. Starting on the non-notes
  // 2 and 6 shows that From itself need not be a note.
  const Case cases[] = {{-1, 1, -1}, {0, 1, -1}, {1, 3, -1}, {2, 3, 1}, {3, 5, 1}, {5, -1, 3}, {6, -1, 5}};
  for (const Case& c : cases) {
    EXPECT_EQ(nav.NextNote(c.from), c.next) << c.from;
    EXPECT_EQ(nav.PreviousNote(c.from), c.previous) << c.from;
  }
  // A default navigator has a null book, and the commands must answer -1 without touching it.
  const TBookNavigator empty;
  EXPECT_EQ(empty.FirstNote(), -1);
  EXPECT_EQ(empty.NextNote(0), -1);
}

// Id 12 belongs to both a kind 0 node and a note, which separates the search over any kind
// (position 0) from the search for notes only (position 1).
TEST(BookNavigator, FindsNotesByIdAndTitle) {
  zt::ebook::Book book = bookOf({{0, 12}, {2, 12}, {2, 13}});
  // A title with a letter outside ASCII checks that lower-casing works on Unicode text.
  book.nodes[2].data.title = QString::fromUtf8("Gl\u00fcck Chapter");
  const TBookNavigator nav(&book);
  EXPECT_EQ(nav.FindNoteNode(12), 0);
  EXPECT_EQ(nav.FindNoteOfKind2(12), 1);
  EXPECT_EQ(nav.FindNoteOfKind2(99), -1);
  EXPECT_EQ(nav.FindByTitle(QString::fromUtf8("gl\u00fcck chapter")), 2);
  EXPECT_EQ(nav.FindByTitle("title 12"), 0);  // any kind
  EXPECT_EQ(nav.GetNoteTitle(13), QString::fromUtf8("Gl\u00fcck Chapter"));
  EXPECT_EQ(nav.GetNoteTitle(5), "");
}

TEST(BookNavigator, StatusReadsOrdinalOfCountAndEnablesTheButtons) {
  const zt::ebook::Book book = bookOf({{2, 1}, {0, 2}, {2, 3}, {2, 4}});
  const TBookNavigator nav(&book);
  EXPECT_FALSE(nav.StatusOf(-1));
  struct Case {
    int node;
    const char* text;
    bool firstPrevious, nextLast;
  };
  // Node 1 is no note and repeats the status of the note before it; the first and last rows each
  // switch off one pair of buttons.
  const Case cases[] = {{0, "1 of 3", false, true}, {1, "1 of 3", false, true}, {2, "2 of 3", true, true},
                        {3, "3 of 3", true, false}};
  for (const Case& c : cases) {
    const auto status = nav.StatusOf(c.node);
    // Stops the test here, because the lines below dereference the optional.
    ASSERT_TRUE(status);
    EXPECT_EQ(status->Text, c.text);
    EXPECT_EQ(status->FirstPrevious, c.firstPrevious);
    EXPECT_EQ(status->NextLast, c.nextLast);
  }
}

// The steps share one gate, so their order matters: each expectation depends on what the earlier
// checks left remembered.
TEST(NotePasswordGate, AsksOnceAndRemembersTheAcceptedPassword) {
  TNotePasswordGate gate;
  zt::ebook::TNodeDataV4 open, secret, other;
  secret.password = zt::ebook::ScrambledPassword("inner", gate.Key);
  other.password = zt::ebook::ScrambledPassword("other", gate.Key);
  int asked = 0;
  // Builds an Ask callback that returns a fixed reply and counts its calls, so the test can tell a
  // skipped prompt from an answered one.
  auto answer = [&asked](std::optional<QString> typed) {
    return [&asked, typed] {
      ++asked;
      return typed;
    };
  };
  EXPECT_EQ(gate.Check(open, answer("x")), TNotePasswordGate::Result::Accepted);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(gate.Check(secret, answer(std::nullopt)), TNotePasswordGate::Result::Cancelled);
  EXPECT_EQ(gate.Check(secret, answer("Inner")), TNotePasswordGate::Result::Wrong);  // exact
  // Neither the cancelled nor the wrong attempt may have been remembered.
  EXPECT_TRUE(gate.NeedsPrompt(secret));
  EXPECT_EQ(gate.Check(secret, answer("inner")), TNotePasswordGate::Result::Accepted);
  // One call each for the cancelled, the wrong and the accepted attempt; the open note added none.
  EXPECT_EQ(asked, 3);
  EXPECT_FALSE(gate.NeedsPrompt(secret));
  // The reply would be wrong, but it is never requested, so the count stays at 3.
  EXPECT_EQ(gate.Check(secret, answer("wrong")), TNotePasswordGate::Result::Accepted);
  EXPECT_EQ(asked, 3);
  // Accepting one password does not open a note that has a different one.
  EXPECT_TRUE(gate.NeedsPrompt(other));
  gate.Reset();
  EXPECT_TRUE(gate.NeedsPrompt(secret));
}

}  // namespace
