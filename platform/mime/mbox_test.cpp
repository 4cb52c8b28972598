// mbox reading and writing: mboxrd quoting, message boundaries, line ends,
// limits and long lines. Python's mailbox checks our files in
// mime_builder_test (python_raw_mbox_check.py).

#include "platform/mime/mbox.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <clocale>

namespace {

QList<MboxMessage> ReadAll(const QByteArray& file, qint64 limit = 100 * 1024 * 1024,
                           MboxQuoting quoting = MboxQuoting::Unquote) {
  QByteArray copy = file;
  QBuffer buffer(&copy);
  buffer.open(QIODevice::ReadOnly);
  MboxReader reader(buffer, limit, quoting);
  QList<MboxMessage> messages;
  MboxMessage message;
  while (reader.next(message)) messages.append(message);
  return messages;
}

TEST(Mbox, QuotingAddsAndDropsOneMark) {
  struct Case {
    QByteArray plain, quoted;
  };
  const Case cases[] = {
      {"From here\n", ">From here\n"},
      {">From there\r\n>>From x\r\n", ">>From there\r\n>>>From x\r\n"},
      {"a From b\nFromage\n>> From\n", "a From b\nFromage\n>> From\n"},
      {"x\nFrom ", "x\n>From "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(QuoteMboxFromLines(c.plain), c.quoted);
    EXPECT_EQ(UnquoteMboxFromLines(c.quoted), c.plain);
  }
}

TEST(Mbox, WrittenMessagesComeBackAsTheyWere) {
  const QByteArray messages[] = {
      "Subject: one\r\n\r\nFrom here\r\n>From there\r\n",
      "Subject: two\n\nlf body\n\n",
      "Subject: three\r\n\r\nlast line",
  };
  QByteArray file;
  QBuffer buffer(&file);
  buffer.open(QIODevice::WriteOnly);
  MboxWriter writer(buffer);
  const char* oldLocale = std::setlocale(LC_TIME, nullptr);
  const std::string saved = oldLocale ? oldLocale : "C";
  std::setlocale(LC_TIME, "de_DE.UTF-8");  // names stay English whatever the locale
  for (const QByteArray& message : messages) ASSERT_TRUE(writer.write(message, 1700000000, "a b@example.org"));
  std::setlocale(LC_TIME, saved.c_str());
  buffer.close();
  EXPECT_TRUE(file.startsWith("From ab@example.org Tue Nov 14 "));
  EXPECT_TRUE(file.contains("\n>From here\r\n>>From there\r\n\r\nFrom ab@example.org "));

  const QList<MboxMessage> read = ReadAll(file);
  ASSERT_EQ(read.size(), 3);
  EXPECT_EQ(read[0].bytes, messages[0]);
  EXPECT_EQ(read[1].bytes, messages[1]);
  EXPECT_EQ(read[2].bytes, messages[2] + "\r\n");  // a last line end is added
  EXPECT_TRUE(read[0].fromLine.startsWith("From ab@example.org "));
}

TEST(Mbox, ReaderSplitsAsMailReadersDo) {
  // Text before the first separator is a message of its own; blank lines are not.
  QList<MboxMessage> read = ReadAll("Subject: stray\n\nx\nFrom a\nSubject: 1\n\nb\n\nFrom b\nSubject: 2\n");
  ASSERT_EQ(read.size(), 3);
  EXPECT_TRUE(read[0].fromLine.isEmpty());
  EXPECT_EQ(read[1].bytes, QByteArray("Subject: 1\n\nb\n"));
  EXPECT_EQ(read[2].fromLine, QByteArray("From b"));
  EXPECT_EQ(ReadAll("\n\nFrom a\nx\n").size(), 1);
  EXPECT_TRUE(ReadAll("").isEmpty());
  EXPECT_TRUE(ReadAll("\n\n").isEmpty());
  EXPECT_EQ(ReadAll("no separator at all\n").size(), 1);

  // "From " inside a line longer than the reader's chunk starts nothing.
  const QByteArray longLine = QByteArray(64 * 1024 - 1, 'a') + "From inside\n";
  read = ReadAll("From a\n" + longLine + "From b\nx\n");
  ASSERT_EQ(read.size(), 2);
  EXPECT_EQ(read[0].bytes, longLine);

  // A message beyond the limit is skipped and reported; the next one is read.
  read = ReadAll("From a\n" + QByteArray(5000, 'x') + "\nFrom b\nsmall\n", 1000);
  ASSERT_EQ(read.size(), 2);
  EXPECT_TRUE(read[0].tooLarge);
  EXPECT_TRUE(read[0].bytes.isEmpty());
  EXPECT_EQ(read[1].bytes, QByteArray("small\n"));
}

TEST(Mbox, KeptQuotingLeavesEveryLineAsTheFileHoldsIt) {
  const QByteArray file = "From a\nSubject: q\n\n>From the past\n>>From older\n\nFrom b\nx\n";
  QList<MboxMessage> kept = ReadAll(file, 100 * 1024 * 1024, MboxQuoting::Keep);
  ASSERT_EQ(kept.size(), 2);
  EXPECT_EQ(kept[0].bytes, QByteArray("Subject: q\n\n>From the past\n>>From older\n"));
  QList<MboxMessage> unquoted = ReadAll(file);
  ASSERT_EQ(unquoted.size(), 2);
  EXPECT_EQ(unquoted[0].bytes, QByteArray("Subject: q\n\nFrom the past\n>From older\n"));
}

}  // namespace
