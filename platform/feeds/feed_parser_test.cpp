// Checks the feed parser against Debian's feedparser on the fixtures, the
// cases the receive thread relies on, dates, and hostile feeds.

#include "platform/feeds/feed_parser.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QFile>

#include <functional>

#include "testing/support/limited_child.h"
#include "testing/support/python_reference.h"
#include "testing/support/temp_dir.h"

namespace {

// A file that cannot be opened yields empty bytes, and ParseFeed refuses those, so a missing
// fixture surfaces as a thrown FeedError and not as a failed open.
QByteArray Fixture(const char* name) {
  QFile file(QStringLiteral(ZT_TEST_DATA_DIR "/") + QLatin1String(name));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(FeedParser, AgreesWithFeedparserOnTheFixtures) {
  const QStringList fixtures = QDir(QStringLiteral(ZT_TEST_DATA_DIR)).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name);
  // The expected output below is built from this same list, so without a minimum an empty
  // directory could pass with nothing compared.
  ASSERT_GE(fixtures.size(), 10);
  std::vector<std::string> command = {"/usr/bin/python3", ZT_TEST_DATA_DIR "/feedparser_compare.py", FEEDTOOL};
  for (const QString& name : fixtures) command.push_back(ZT_TEST_DATA_DIR "/" + name.toStdString());
  const ProgramResult result = RunProgram(command);
  ASSERT_EQ(result.exitCode, 0) << "python3-feedparser missing?";
  // The count is part of the comparison, so a script that exits with 0 but handled fewer files
  // still fails.
  EXPECT_EQ(result.output, "checked " + std::to_string(fixtures.size()) + "\n");
}

TEST(FeedParser, ItemsAsTheReceiveThreadNeedsThem) {
  const Feed feed = ParseFeed(Fixture("rss20.xml"));
  // Stops the test on a wrong count, because the lines below index into the list.
  ASSERT_EQ(feed.items.size(), 3);
  const FeedItem& first = feed.items[0];
  EXPECT_EQ(first.categories, (QStringList{"Space", "Russia"}));
  EXPECT_EQ(first.authorName, QStringLiteral("Lawyer Boyer"));
  EXPECT_EQ(first.authorEmail, QStringLiteral("lawyer@boyer.net"));
  EXPECT_EQ(first.enclosureLength, 24986239);
  // The date is local time, so its exact value shifts with the machine's time zone; a lower bound
  // avoids depending on that.
  EXPECT_GT(first.date, 37000.0);
  const FeedItem& noLink = feed.items[1];
  // This item has a guid but no link. The parser does not copy the guid into link, so callers must
  // cope with an empty address.
  EXPECT_TRUE(noLink.link.isEmpty());
  EXPECT_EQ(noLink.guid, QStringLiteral("urn:uuid:1225c695-cfb8-4ebb-aaaa-80da344efa6a"));

  const Feed rss091 = ParseFeed(Fixture("rss091.xml"));
  EXPECT_EQ(rss091.title, QStringLiteral("Caf\u00e9 News & Views"));
  EXPECT_EQ(rss091.items[0].title, QStringLiteral("Cr\u00e8me br\u00fbl\u00e9e \u2014 a recipe"));
  EXPECT_EQ(rss091.items[0].date, 0.0);

  const Feed atom = ParseFeed(Fixture("atom10.xml"));
  EXPECT_EQ(atom.items[0].content, QStringLiteral("<p><i>[Update: The Atom draft is finished.]</i></p>"));
  EXPECT_EQ(atom.items[1].title, QStringLiteral("Escaped <b>title</b>"));
  EXPECT_EQ(ParseFeed(Fixture("windows1251.xml")).items[0].title, QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440"));
  // Without a declaration the bytes are UTF-8.
  EXPECT_EQ(ParseFeed("<rss><channel><title>caf\xc3\xa9</title></channel></rss>").title, QStringLiteral("caf\u00e9"));
}

TEST(FeedParser, Dates) {
  struct Case {
    const char* text;
    bool ok;
    qint64 seconds;
  };
  // Expected values are UTC seconds with the zone applied: 00:00:01 +0100 on 7 September is
  // 23:00:01 UTC on the 6th, and 08:00 EDT is 12:00 UTC. A fraction of a second is dropped, a
  // missing time means midnight, and a missing day means the first of the month.
  const Case cases[] = {
      {"Tue, 03 Jun 2003 09:39:21 GMT", true, 1054633161},
      {"Mon, 26 May 2003 08:00:00 EDT", true, 1053950400},
      {"Sat, 07 Sep 2002 00:00:01 +0100", true, 1031353201},
      {"2003-12-13T18:30:02Z", true, 1071340202},
      {"2003-12-13T18:30:02.25+01:00", true, 1071336602},
      {"2003-12-13T18:30:02-0500", true, 1071358202},
      {"2003-12-13", true, 1071273600},
      {"2003-12", true, 1070236800},
      {"2003-13-01", false, 0},
      {"not a date", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    // No row expects -1, so a parser that reports success without writing the result fails the
    // comparison.
    qint64 seconds = -1;
    EXPECT_EQ(ParseFeedDate(QString::fromLatin1(c.text), seconds), c.ok) << c.text;
    // After a failure the content of seconds is not checked, so callers should not rely on it.
    if (c.ok) {
      EXPECT_EQ(seconds, c.seconds) << c.text;
    }
  }
}

// 0 when the feed is refused with an error containing the words.
int RefusedWith(const QByteArray& bytes, const std::string& words) {
  // Gives 1 when the feed is accepted and 2 when it is refused with other words, so a failing test
  // shows which of the two happened. Other exception types pass through. Empty words match every
  // message.
  try {
    ParseFeed(bytes);
    return 1;
  } catch (const FeedError& error) {
    return std::string(error.what()).find(words) != std::string::npos ? 0 : 2;
  }
}

TEST(FeedParser, HostileFeedsAreRefused) {
  // Nested entity expansion.
  QByteArray bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [\n<!ENTITY lol \"lol\">\n";
  // Each level refers ten times to the one before: lol1 gives 10 times "lol", or 30 characters,
  // and lol9 would give 3 * 10^9 characters from a very small input.
  for (int i = 1; i <= 9; ++i)
    bomb += "<!ENTITY lol" + QByteArray::number(i) + " \"" +
            QByteArray("&lol" + (i == 1 ? QByteArray() : QByteArray::number(i - 1)) + ";").repeated(10) + "\">\n";
  bomb += "]>\n<rss><channel><title>&lol9;</title></channel></rss>\n";
  EXPECT_EQ(RunInLimitedChild([&] { return RefusedWith(bomb, "not well-formed"); }), 0);

  // An external entity naming a local file is refused, the file never read.
  TestTempDir dir;
  // The file really exists, so the refusal cannot come from a failed open. The inner block closes
  // it, which puts its content on disk before the parser runs.
  const std::string secret = dir.file("secret.txt");
  { QFile file(QString::fromStdString(secret)); ASSERT_TRUE(file.open(QIODevice::WriteOnly)); file.write("TOP SECRET"); }
  const QByteArray external = "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [<!ENTITY xxe SYSTEM \"file://" +
                              QByteArray::fromStdString(secret) + "\">]>\n<rss><channel><title>&xxe;</title></channel></rss>\n";
  // The message must name the entity, which ties the refusal to its declaration and not to some
  // other error.
  EXPECT_EQ(RefusedWith(external, "external entity \"xxe\""), 0);

  // A DTD on loopback is never fetched; its entities stay unknown.
  const int server = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
  // The socket is non-blocking so that the accept at the end returns at once when no connection is
  // waiting, instead of hanging the test.
  ASSERT_GE(server, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port is still zero here, so the system picks a free one; getsockname reads it back for the
  // URL.
  ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Once the socket listens, the system completes connections by itself and queues them, so a
  // fetch would be noticed later even though nothing accepts in the meantime.
  ASSERT_EQ(listen(server, 4), 0);
  socklen_t length = sizeof address;
  getsockname(server, reinterpret_cast<sockaddr*>(&address), &length);
  const QByteArray url = "http://127.0.0.1:" + QByteArray::number(ntohs(address.sin_port)) + "/feed.dtd";
  const QByteArray remoteDtd = "<?xml version=\"1.0\"?>\n<!DOCTYPE rss SYSTEM \"" + url +
                               "\">\n<rss><channel><title>&remote;</title></channel></rss>\n";
  EXPECT_EQ(RefusedWith(remoteDtd, "entity \"remote\", which it does not declare"), 0);
  const QByteArray remoteEntity = "<?xml version=\"1.0\"?>\n<!DOCTYPE rss [<!ENTITY % ext SYSTEM \"" + url +
                                  "\"> %ext;]>\n<rss><channel><title>x</title></channel></rss>\n";
  // With empty words any FeedError gives 0, so this only demands that the feed is not accepted and
  // leaves the wording open.
  EXPECT_NE(RefusedWith(remoteEntity, ""), 1);
  // Leaves time for a connection started in the background to reach the queue before it is
  // examined.
  usleep(100 * 1000);
  EXPECT_LT(accept(server, nullptr, nullptr), 0);  // nobody knocked
  close(server);

  // Too large, before any parsing.
  EXPECT_EQ(RunInLimitedChild([] {
              QByteArray big = "<rss><channel>";
              // 60 << 20 is 62,914,560 bytes, above the default limit of 52,428,800. The XML is
              // otherwise well-formed, so size is the only ground for refusal.
              big += QByteArray(60 << 20, ' ');
              return RefusedWith(big + "</channel></rss>", "larger than");
            }),
            0);
  // Truncated.
  const QByteArray whole = Fixture("rss20.xml");
  EXPECT_EQ(RefusedWith(whole.left(whole.size() / 2), "ends before"), 0);
  EXPECT_EQ(RefusedWith("", "ends before"), 0);
  // Well-formed XML is not enough: the document must also be a known kind of feed.
  EXPECT_EQ(RefusedWith("<html><body/></html>", "no RSS"), 0);
  EXPECT_EQ(RefusedWith("<rss><channel><title>&bogus;</title></channel></rss>", "\"bogus\""), 0);
  // Deep nesting stays bounded.
  EXPECT_EQ(RunInLimitedChild([] {
              // None of the elements is closed, so a parser that looked at depth only after
              // reading everything would report a truncated feed. Expecting the depth message
              // shows that the limit acts during reading.
              return RefusedWith("<rss><channel>" + QByteArray("<x>").repeated(100000), "nested too deeply");
            }),
            0);
}

}  // namespace

TEST(FeedParser, RelativeAddressesStandAgainstNestedBasesAndTheDocument) {
  QFile file(QStringLiteral(ZT_TEST_DATA_DIR "/atom_relative.xml"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  const Feed feed = ParseFeed(bytes, {}, QStringLiteral("http://127.0.0.1:8080/feeds/atom_relative.xml?x=1"));
  ASSERT_EQ(feed.items.size(), 2);
  EXPECT_EQ(feed.items[0].link, "http://relative.example/blog/posts/1");
  EXPECT_EQ(feed.items[0].authorUrl, "http://relative.example/people/jane");
  EXPECT_EQ(feed.items[0].enclosureUrl, "http://relative.example/blog/media/ep1.mp3");
  // Only the document address applies here. Its query and last segment are dropped, so
  // "about/jane" replaces "atom_relative.xml?x=1" under /feeds/.
  EXPECT_EQ(feed.items[1].link, "http://127.0.0.1:8080/feeds/about/jane");
  // Without the document's address an address outside every base stays as it is.
  EXPECT_EQ(ParseFeed(bytes).items[1].link, "about/jane");
}
