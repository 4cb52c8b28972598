// The MIME encodings checked by decoding them again with the parser's own
// decoders (which are checked against Python), and dates against values
// Python's email.utils.format_datetime gives.

#include "platform/mime/mime_encode.h"

#include <gtest/gtest.h>

#include "platform/mime/mime_decode.h"
#include "platform/mime/mime_message.h"

namespace {

// Checks the encoders mostly by round trip: each input is encoded, the shape of the output is
// tested (line lengths, line ends, printable characters), and the decoders or the message parser
// must give the input back. Exact strings are compared where the layout itself matters, as for
// folded header lines and dates. Lines splits encoded output for the length checks and removes the
// CR of each line, so the limits apply to the content alone.
QList<QByteArray> Lines(const QByteArray& text) {
  QList<QByteArray> lines = text.split('\n');
  for (QByteArray& line : lines)
    if (line.endsWith('\r')) line.chop(1);
  return lines;
}

TEST(MimeEncode, QuotedPrintableDecodesBackWithShortLines) {
  const QByteArray cases[] = {
      "",
      "plain ASCII line\r\n",
      "trailing blanks \t\r\nand = signs\r\n",
      QByteArray(300, 'x') + "\n" + QByteArray(75, 'y') + " \n" + QByteArray(76, 'z'),
      "8-bit \xc3\xa9\xe2\x80\x94 and \x00 NUL\r\nbare LF\nbare CR\rend",
      QByteArray(200, '\xff'),
      "From the start\r\n.\r\n",
  };
  // The lengths of 75 and 76 probe the limit. 75 letters and a blank at a line's end need a soft
  // break, because "=20" would reach column 78, while 76 letters just fit.
  for (const QByteArray& input : cases) {
    const QByteArray encoded = EncodeQuotedPrintable(input);
    for (const QByteArray& line : Lines(encoded)) {
      EXPECT_LE(line.size(), 76) << line.constData();
      EXPECT_FALSE(line.endsWith(' ') || line.endsWith('\t')) << line.constData();
    }
    // With the CR LF pairs taken out, a remaining LF would be a break written without the
    // requested line end.
    EXPECT_FALSE(QByteArray(encoded).replace("\r\n", "").contains('\n'));
    // The decoder writes breaks as "\n", so the input is normalized the same way before comparing.
    // As the decoder also drops bare blanks at line ends, equality shows that the encoder escaped
    // them.
    EXPECT_EQ(DecodeQuotedPrintable(EncodeQuotedPrintable(input)), NormalizeLineEnds(input, "\n")) << input.constData();
  }
}

TEST(MimeEncode, Base64LinesAndSevenBitTest) {
  QByteArray data;
  // 7 and 256 share no factor, so the low byte runs through all 256 values, and every byte is
  // tested.
  for (int i = 0; i < 1000; ++i) data += static_cast<char>(i * 7);
  const QByteArray encoded = EncodeBase64Lines(data);
  const QList<QByteArray> lines = Lines(encoded);
  // The last two entries are left out: the short final line of 44 characters and the empty piece
  // after the last line end.
  for (qsizetype i = 0; i + 2 < lines.size(); ++i) EXPECT_EQ(lines[i].size(), 76);
  EXPECT_TRUE(encoded.endsWith("\r\n"));
  EXPECT_EQ(DecodeBase64(encoded), data);

  EXPECT_TRUE(IsSevenBitText("short\r\nlines\n"));
  // Escape characters are ASCII, so ISO-2022-JP text may travel as 7bit.
  EXPECT_TRUE(IsSevenBitText("\x1b$B;z\x1b(B iso-2022-jp"));
  EXPECT_FALSE(IsSevenBitText(QByteArray(77, 'a')));
  EXPECT_FALSE(IsSevenBitText("caf\xc3\xa9"));
  // The explicit length keeps the NUL; a plain literal would end before it.
  EXPECT_FALSE(IsSevenBitText(QByteArray("nul\0", 4)));
}

TEST(MimeEncode, HeaderTextDecodesToTheSameText) {
  // The third text would decode to "a word" if it were written as it stands. The last one is plain
  // ASCII and shows that outer blanks are kept.
  const QString cases[] = {
      QStringLiteral("Plain ASCII subject"),
      QStringLiteral("Gr\u00fc\u00dfe \u041f\u0440\u0438\u0432\u0435\u0442 \u65e5\u672c\u8a9e"),
      QStringLiteral("looks like =?utf-8?q?a_word?= but is not"),
      QStringLiteral("emoji \U0001F600 and a long tail ") + QString(60, QChar(0x4e00)),
      QStringLiteral("  leading and trailing blanks  "),
  };
  for (const QString& text : cases) {
    const QByteArray encoded = EncodeHeaderText(text);
    for (char c : encoded) EXPECT_TRUE(c >= 32 && c < 127);
    EXPECT_EQ(DecodeHeaderText(encoded), text) << encoded.constData();
  }
  // The line break turns into a blank, so "Bcc:" stays part of the subject.
  EXPECT_EQ(EncodeHeaderText(QStringLiteral("a\r\nBcc: x@example.org")), QByteArray("a Bcc: x@example.org"));
}

TEST(MimeEncode, HeaderLinesFoldAtBlanksAndCannotBeSplit) {
  struct Case {
    QByteArray name, value, line;
  };
  const Case cases[] = {
      {"Subject", "short", "Subject: short\r\n"},
      {"X-Empty", "", "X-Empty: \r\n"},
      {"Subject", "one\r\nBcc: x@example.org", "Subject: one Bcc: x@example.org\r\n"},
      {"Subject", "one\n\tcontinued", "Subject: one continued\r\n"},
      {"To", QByteArray("a@example.org, ").repeated(8) + "z@example.org",
       "To: a@example.org, a@example.org, a@example.org, a@example.org, a@example.org,\r\n"
       " a@example.org, a@example.org, a@example.org, z@example.org\r\n"},
      {"X-Long", QByteArray(90, 'x'), "X-Long:\r\n " + QByteArray(90, 'x') + "\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatHeaderLine(c.name, c.value), c.line);
  // "Subject:" and 14 words of 5 columns fill exactly 78; continuation lines hold 15 words, as a
  // sixteenth would reach 80. The blank after the last word is dropped.
  const QByteArray lf = FormatHeaderLine("Subject", QByteArray("word ").repeated(40), "\n");
  EXPECT_FALSE(lf.contains('\r'));
  for (const QByteArray& line : Lines(lf)) EXPECT_LE(line.size(), 78);
}

TEST(MimeEncode, AddressListsQuoteOrEncodeNames) {
  MimeAddressList list;
  list.items = {{QStringLiteral("Doe, John"), QStringLiteral("john@example.com")},
                {QStringLiteral("J\u00fcrgen"), QStringLiteral("j@example.de")},
                {QString(), QStringLiteral("bare@example.org")},
                {QStringLiteral("Plain Name"), QStringLiteral("p@example.org")},
                {QStringLiteral("Say \"hi\""), QStringLiteral("q@example.org")}};
  const QByteArray encoded = EncodeAddressList(list);
  // The comma calls for quotes, while the name with an umlaut becomes an encoded word.
  EXPECT_TRUE(encoded.startsWith("\"Doe, John\" <john@example.com>, =?UTF-8?B?"));
  EXPECT_TRUE(encoded.contains(", bare@example.org, Plain Name <p@example.org>, \"Say \\\"hi\\\"\" <q@example.org>"));
  const MimeAddressList back = ParseAddressList(encoded);
  // ASSERT stops the test here when the counts differ, so the loop cannot index past the end of
  // the parsed list.
  ASSERT_EQ(back.count(), list.count());
  for (int i = 0; i < list.count(); ++i) {
    EXPECT_EQ(back.items[i].name, list.items[i].name);
    EXPECT_EQ(back.items[i].address, list.items[i].address);
  }
  // The lower-case name also shows that address headers are recognized in either case.
  const QByteArray injected = EncodeHeaderValue("cc", QStringLiteral("x@example.org\r\nBcc: y@example.org"));
  EXPECT_FALSE(injected.contains('\r') || injected.contains('\n'));
}

TEST(MimeEncode, ParametersReadBackByTheParser) {
  // The names cover a plain token, a quoted value with escapes, numbered RFC 2231 sections, and a
  // "%41" that must stay literal because its parameter name has no "*".
  const QString names[] = {QStringLiteral("report.pdf"), QStringLiteral("with space; and \"quotes\".txt"),
                           QStringLiteral("R\u00e9sum\u00e9 \u6587\u4ef6 with a name long enough for sections.pdf"),
                           QStringLiteral("%41 percent.txt")};
  for (const QString& name : names) {
    // The header goes through FormatHeaderLine, so a long value is also folded and must survive
    // unfolding in the parser.
    const QByteArray message = FormatHeaderLine("Content-Type", "application/pdf") +
                               FormatHeaderLine("Content-Disposition", "attachment" + EncodeMimeParams({{"filename", name}})) +
                               "\r\nbody";
    const MimeMessage parsed = MimeMessage::parse(message, MimeMode::Decoded);
    EXPECT_EQ(parsed.parts().front().fileName, name) << message.constData();
  }
}

TEST(MimeEncode, DatesAsPythonFormatsThem) {
  struct Case {
    qint64 seconds;
    int offset;
    const char* text;
  };
  // The third instant is midnight UTC on 29 February 2000 and falls on the 28th in its zone. The
  // fourth lies before 1970 and tests rounding down: with the offset it is day -365, second 19799,
  // which is 05:29:59.
  const Case cases[] = {
      {0, 0, "Thu, 01 Jan 1970 00:00:00 +0000"},
      {1700000000, 3600, "Tue, 14 Nov 2023 23:13:20 +0100"},
      {951782400, -18000, "Mon, 28 Feb 2000 19:00:00 -0500"},
      {-31536001, 19800, "Wed, 01 Jan 1969 05:29:59 +0530"},
      {253402300799, 0, "Fri, 31 Dec 9999 23:59:59 +0000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatMailDate(c.seconds, c.offset), QByteArray(c.text));
    qint64 back = 0;
    ASSERT_TRUE(ParseMailDate(c.text, back));
    EXPECT_EQ(back, c.seconds);
  }
  qint64 back = 0;
  // The text carries its own offset, so the instant comes back in whatever zone the test runs.
  ASSERT_TRUE(ParseMailDate(FormatMailDateLocal(1700000000), back));
  EXPECT_EQ(back, 1700000000);
  const QByteArray id = NewMessageId("example.org");
  EXPECT_TRUE(id.startsWith('<') && id.endsWith("@example.org>"));
  EXPECT_NE(id, NewMessageId("example.org"));
  EXPECT_TRUE(NewMessageId("bad>\r\nhost").endsWith("@badhost>"));
}

}  // namespace
