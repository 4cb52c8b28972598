// Tests of the link kinds, internal links, link hints and the history.
#include "reader/window/reader_links.h"

#include <gtest/gtest.h>

namespace {

// Checks link kinds, link parsing, hint wording and the note history without a window. The link
// tests compare results with literal values, and small lambdas stand in for the title lookup and
// for the test of whether a note exists. The history tests build their state through Record, so
// the expected positions follow from the number of ids recorded.
TEST(GetLinkKind, FirstMatchingRuleWinsAsATable) {
  struct Case {
    const char* text;
    int kind;
  };
  const Case cases[] = {
      {"C:\\books\\a.plp", lkFile},
      {"http://x/c:\\y", lkFile},  // a drive path anywhere wins over the scheme
      {"file|\\share", lkFile},
      {"someone@example.org", lkMail},
      {"plennick://go.me@example.org", lkMail},  // the e-mail rule comes first
      {"a@b", lkNone},                           // no dot after the at sign
      {"plennick://GO.Chapter One", lkNoteTitle},
      {"PLENNICK://ID.12#intro", lkNoteId},
      {"plennick://id.12", lkNoteId},
      {"http://example.org", lkHttp},
      {"HTTPS://example.org", lkHttps},
      {"ftp://example.org", lkFtp},
      {"file:///home/a", lkFile},
      {"gopher://x", lkGopher},
      {"mailto:x", lkMail},
      {"news:x", lkNews},
      {"telnet:x", lkTelnet},
      {"wais:x", lkWais},
      {"www.example", lkWww},
      {"ftp.example", lkFtpHost},
      {"just words", lkNone},
      {"", lkNone},
  };
  for (const Case& c : cases) EXPECT_EQ(GetLinkKind(QString::fromUtf8(c.text)), c.kind) << c.text;
}

TEST(InternalLinks, IdTitleAndAnchorAreTakenApart) {
  // The split is at the first "#", so the second one stays inside the anchor.
  TInternalLink id = ParseInternalLink("PLENNICK://ID.12#intro#more");
  EXPECT_EQ(id.Kind, lkNoteId);
  EXPECT_EQ(id.Id, 12);
  EXPECT_EQ(id.Anchor, "intro#more");
  EXPECT_EQ(ParseInternalLink("plennick://id.x12").Id, -1);
  // Empty text is not a number either, so the id is -1 and not 0.
  EXPECT_EQ(ParseInternalLink("plennick://id.").Id, -1);
  // The title is lower-cased beyond ASCII too, while the anchor keeps its capital.
  TInternalLink title = ParseInternalLink(QString::fromUtf8("plennick://go.Ch\u00c4pter One#Top"));
  EXPECT_EQ(title.Kind, lkNoteTitle);
  EXPECT_EQ(title.Title, QString::fromUtf8("ch\u00e4pter one"));
  EXPECT_EQ(title.Anchor, "Top");
  EXPECT_EQ(ParseInternalLink("http://example.org").Kind, lkNone);
}

TEST(InternalLinks, HintsNameTheTargetNoteAndTheAnchor) {
  // An id other than 12 gets an empty title.
  auto titles = [](int32_t id) { return id == 12 ? QStringLiteral("Twelve") : QString(); };
  EXPECT_EQ(LinkHintText("", "plennick://id.12#intro", titles),
            "Left Click to launch \r\nTwelve (intro)|Left Click to launch: Twelve (intro)");
  // A target that is no id link is shown as given, and the existing hint goes before it with one
  // space.
  EXPECT_EQ(LinkHintText("Item", "http://example.org", titles),
            "Item Left Click to launch \r\nhttp://example.org|Left Click to launch: http://example.org");
  EXPECT_EQ(LinkHintText("", "", titles), "Left Click to launch this hyperlink|Left Click to launch: ");
}

TEST(ReaderHistory, BackForwardAndANewNoteDropTheForwardEntries) {
  TReaderHistory history;
  auto all = [](int32_t) { return true; };
  EXPECT_FALSE(history.CanGoBack());
  EXPECT_FALSE(history.Back(all));
  // Four records leave the position at index 3, on id 4.
  for (int32_t id : {1, 2, 3, 4}) history.Record(id);
  EXPECT_TRUE(history.CanGoBack());
  EXPECT_FALSE(history.CanGoForward());
  EXPECT_EQ(history.Back(all), 3);
  EXPECT_EQ(history.Back(all), 2);
  EXPECT_TRUE(history.CanGoForward());
  // Two steps back left the position at index 1, on id 2, so 3 and 4 are dropped before 9 is added
  // at index 2.
  history.Record(9);
  EXPECT_FALSE(history.CanGoForward());
  EXPECT_EQ(history.Entries(), (std::vector<int32_t>{1, 2, 9}));
  EXPECT_EQ(history.Back(all), 2);
  EXPECT_EQ(history.Forward(all), 9);
}

TEST(ReaderHistory, NotesThatNoLongerExistAreSkipped) {
  TReaderHistory history;
  for (int32_t id : {1, 2, 3, 4}) history.Record(id);
  // Going back from index 3 passes ids 3 and 2 and lands on index 0; going forward passes them
  // again and lands on index 3.
  auto exists = [](int32_t id) { return id != 3 && id != 2; };
  EXPECT_EQ(history.Back(exists), 1);
  EXPECT_EQ(history.Position(), 0);
  EXPECT_EQ(history.Forward(exists), 4);
  auto none = [](int32_t) { return false; };
  EXPECT_FALSE(history.Back(none));
  EXPECT_EQ(history.Position(), 3);  // nothing found: the position stays
}

TEST(ReaderHistory, HoldsAtMostAThousandEntries) {
  TReaderHistory history;
  // Ids 0 to 1004 make five too many, so 0 to 4 fall off the front and id 1004 ends at index 999.
  for (int32_t id = 0; id < 1005; ++id) history.Record(id);
  EXPECT_EQ(history.Entries().size(), 1000u);
  EXPECT_EQ(history.Entries().front(), 5);
  EXPECT_EQ(history.Position(), 999);
  history.Clear();
  EXPECT_EQ(history.Position(), -1);
  EXPECT_FALSE(history.CanGoForward());
}

}  // namespace
