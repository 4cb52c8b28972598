// Checks the MIME parser against Python's email package on a corpus made by
// Python, and on its own: headers, addresses, dates, encoded words, modes,
// the cases the mail section relies on, limits and hostile messages.

#include "platform/mime/mime_message.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include "testing/support/limited_child.h"
#include "testing/support/python_reference.h"
#include "testing/support/temp_dir.h"
#include "platform/mime/mime_decode.h"

namespace {

// Feeds small literal messages to the parser and compares headers, parts and decoded text with
// expected values. Parse copies a C string, so its input ends at the first NUL; tests that need
// built byte arrays or limits call MimeMessage::parse themselves. RefusedWith turns a thrown
// MimeError into a small integer, which the limit tests check directly and the hostile tests
// return from a child process run by RunInLimitedChild. Each test builds its own input, apart from
// the constant kMixed, so no test depends on another having run.
MimeMessage Parse(const char* text, MimeMode mode = MimeMode::Decoded) {
  return MimeMessage::parse(QByteArray(text), mode);
}

TEST(MimeMessage, AgreesWithPythonOnItsCorpus) {
  TestTempDir dir;
  const ProgramResult result =
      RunPythonFile(std::string(ZT_TEST_DATA_DIR) + "/python_walk.py", {dir.path(), MIMETOOL});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // The exact count catches a script that ends early with status 0. It has to change whenever the
  // number of checks in the script changes.
  EXPECT_EQ(result.output, "checked 26\n");
}

TEST(MimeMessage, HeadersKeepOrderCaseAndRawBytes) {
  const MimeMessage message = Parse(
      "Received: one\r\nreceived: two\r\nSubject: first\r\n  folded part\r\nX-Empty:\r\n\r\nbody");
  const MimeHeaders& headers = message.headers();
  // Five physical lines give four entries, because the folded line belongs to its Subject.
  ASSERT_EQ(headers.all().size(), 4);
  EXPECT_EQ(headers.rawValues("RECEIVED"), (QList<QByteArray>{"one", "two"}));
  // Unfolding drops only the line break. The two blanks that begin the continuation line stay,
  // hence the double space.
  EXPECT_EQ(headers.value("subject"), QStringLiteral("first  folded part"));
  // The raw form keeps the name, the break inside the fold and the closing CRLF, so a header can
  // be written back byte for byte.
  EXPECT_EQ(headers.all()[2].raw, QByteArray("Subject: first\r\n  folded part\r\n"));
  // A header with an empty value still counts as present.
  EXPECT_TRUE(headers.contains("x-empty"));
  EXPECT_EQ(message.body(), QByteArray("body"));

  // The edits go to a copy, as the parsed message is const.
  MimeHeaders edited = headers;
  // Setting a name that occurs twice leaves one field. It stands where the first one stood and
  // takes the spelling of the new name.
  edited.set("RECEIVED", "three");
  EXPECT_EQ(edited.rawValues("Received"), QList<QByteArray>{"three"});
  EXPECT_EQ(edited.all()[0].name, QByteArray("RECEIVED"));
  edited.add("X-New", "a");
  // Unlike set, add leaves a field of the same name in place, so two values follow. The remove
  // below drops both, whatever their case.
  edited.add("x-new", "b");
  EXPECT_EQ(edited.rawValues("X-NEW").size(), 2);
  edited.remove("x-NEW");
  EXPECT_FALSE(edited.contains("X-New"));
  EXPECT_TRUE(edited.rawValue("Missing").isEmpty());
}

TEST(MimeMessage, EncodedWordsAndEightBitHeaders) {
  struct Case {
    QByteArray raw;
    QString text;
  };
  // Blanks vanish only between two encoded words; beside plain text they stay, as in "a b c". The
  // charset may change from word to word, and a language tag after the star is ignored. A word
  // that never ends or names an unknown encoding stays as written, underscores included. Raw bytes
  // are read as UTF-8 when they are valid UTF-8; otherwise 0x80 becomes the euro sign, as in
  // windows-1252.
  const Case cases[] = {
      {"=?utf-8?q?caf=C3=A9?=", QStringLiteral("caf\u00e9")},
      {"=?UTF-8?B?0J/RgNC40LLQtdGC?=", QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442")},
      // A character split over two words, blanks between words dropped.
      {"=?utf-8?q?=C3?= =?utf-8?q?=A9t=C3=A9?=", QStringLiteral("\u00e9t\u00e9")},
      {"a =?iso-8859-1?q?b?= c", QStringLiteral("a b c")},
      {"=?koi8-r?b?8NLJ18XU?= =?windows-1251?b?z/Do4uXy?=", QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442\u041f\u0440\u0438\u0432\u0435\u0442")},
      {"=?iso-2022-jp?b?GyRCRnxLXDhsGyhC?=", QStringLiteral("\u65e5\u672c\u8a9e")},
      {"=?utf-8*en?q?lang?=", QStringLiteral("lang")},
      {"=?utf-8?q?never_ends", QStringLiteral("=?utf-8?q?never_ends")},
      {"=?utf-8?x?bad?=", QStringLiteral("=?utf-8?x?bad?=")},
      {"caf\xc3\xa9 raw UTF-8", QStringLiteral("caf\u00e9 raw UTF-8")},
      {"caf\xe9 Windows \x80", QStringLiteral("caf\u00e9 Windows \u20ac")},
      {"", QString()},
  };
  for (const Case& c : cases) EXPECT_EQ(DecodeHeaderText(c.raw), c.text) << c.raw.constData();
}

TEST(MimeMessage, AddressLists) {
  struct Case {
    QByteArray raw;
    QString text;
    QStringList addresses;
  };
  const Case cases[] = {
      {"\"Doe, John\" <john@example.com>", QStringLiteral("\"Doe, John\" <john@example.com>"), {"john@example.com"}},
      {"john@example.com (John Doe)", QStringLiteral("John Doe <john@example.com>"), {"john@example.com"}},
      {"Team: a@x.org, B <b@x.org>;, c@x.org", QStringLiteral("a@x.org, B <b@x.org>, c@x.org"),
       {"a@x.org", "b@x.org", "c@x.org"}},
      {"undisclosed-recipients:;", QString(), {}},
      {"=?utf-8?q?J=C3=BCrgen?= <j@x.de>", QStringLiteral("J\u00fcrgen <j@x.de>"), {"j@x.de"}},
      {"<@route.example:user@x.org>", QStringLiteral("user@x.org"), {"user@x.org"}},
      {"Ann (work) <ann@x.org> (comment)", QStringLiteral("Ann <ann@x.org>"), {"ann@x.org"}},
      {"\"quoted \\\"name\\\"\" <q@x.org>", QStringLiteral("\"quoted \\\"name\\\"\" <q@x.org>"), {"q@x.org"}},
  };
  for (const Case& c : cases) {
    const MimeAddressList list = ParseAddressList(c.raw);
    // The full text puts quotes around a name only where it needs them, as for a comma or an inner
    // quote.
    EXPECT_EQ(list.text(), c.text) << c.raw.constData();
    EXPECT_EQ(list.addresses(), c.addresses) << c.raw.constData();
    EXPECT_EQ(list.count(), c.addresses.size());
  }
  const MimeMessage message = Parse("From: \"Doe, John\" <john@example.com>\nReply-To: r@x.org\n\n");
  // The name field holds the bare name; the quotes belong to the header syntax and come back only
  // in the full text.
  EXPECT_EQ(message.from().name, QStringLiteral("Doe, John"));
  EXPECT_EQ(message.from().address, QStringLiteral("john@example.com"));
  EXPECT_EQ(message.replyTo().text(), QStringLiteral("r@x.org"));
}

TEST(MimeMessage, Dates) {
  struct Case {
    const char* text;
    bool ok;
    qint64 seconds;
  };
  // The result is in UTC: 10:52:37 +0200 is 08:52:37 UTC, which is 1057049557. CST counts as
  // -0600, so its row equals the numeric one, 21600 seconds after the same clock time in GMT. The
  // weekday and the seconds may be missing, and year 97 means 1997. A day or hour out of range is
  // refused, not carried over into the next month or day.
  const Case cases[] = {
      {"Tue, 01 Jul 2003 10:52:37 +0200", true, 1057049557},
      {"1 Jul 2003 10:52:37 +0200", true, 1057049557},
      {"Fri, 21 Nov 1997 09:55:06 -0600", true, 880127706},
      {"Fri, 21 Nov 1997 09:55:06 CST", true, 880127706},
      {"Fri, 21 Nov 97 09:55:06 GMT", true, 880106106},
      {"Fri, 21 Nov 1997 09:55 Z", true, 880106100},
      {"Fri, 21 Nov 1997 09:55:06 Q (military zones count as unknown)", true, 880106106},
      {"Thu, 01 Jan 1970 00:00:00 +0000", true, 0},
      {"31 Feb 2020 10:00:00 +0000", false, 0},
      {"yesterday", false, 0},
      {"", false, 0},
      {"Mon, 2 Feb 2015 25:00:00 +0000", false, 0},
  };
  for (const Case& c : cases) {
    // Starting at -1 keeps the 1970 row honest: its right answer is 0, which a variable preset to
    // 0 would show even if nothing were written.
    qint64 seconds = -1;
    EXPECT_EQ(ParseMailDate(c.text, seconds), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(seconds, c.seconds) << c.text;
    }
  }
  // A missing and an unreadable date both give 0.0, so callers cannot tell them apart by this
  // value.
  EXPECT_EQ(Parse("Subject: x\n\n").date(), 0.0);
  EXPECT_EQ(Parse("Date: garbage\n\n").date(), 0.0);
  // Only a lower bound is checked, so this shows that a valid header gives a date without pinning
  // the exact number.
  EXPECT_GT(Parse("Date: Tue, 01 Jul 2003 10:52:37 +0200\n\n").date(), 37000.0);
}

TEST(MimeMessage, Priorities) {
  struct Case {
    const char* headers;
    MimePriority priority;
  };
  // The digit decides and the words in parentheses are ignored. Importance and X-MSMail-Priority
  // are understood when they stand alone, and a message with none of the three is Normal.
  const Case cases[] = {
      {"X-Priority: 1 (Highest)\n", MimePriority::Highest}, {"X-Priority: 2\n", MimePriority::High},
      {"X-Priority: 3\n", MimePriority::Normal},            {"X-Priority: 4\n", MimePriority::Low},
      {"X-Priority: 5 (Lowest)\n", MimePriority::Lowest},   {"Importance: High\n", MimePriority::High},
      {"X-MSMail-Priority: Low\n", MimePriority::Low},      {"", MimePriority::Normal},
  };
  // The Subject line keeps the header block from being empty in the last case. The temporary
  // string lives until Parse has copied it.
  for (const Case& c : cases)
    EXPECT_EQ(Parse((std::string(c.headers) + "Subject: p\n\nbody").c_str()).priority(), c.priority) << c.headers;
}

// Four parts under one container, each reaching its kind or name by another way: encoded text in
// an 8-bit charset, a name found only in Content-Type, no name at all, and plain text made an
// attachment by its disposition.
const char kMixed[] =
    "From: a@example.com\n"
    "To: b@example.com\n"
    "X-Mailer: Tester 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"==b==\"\n"
    "\n"
    "--==b==\n"
    "Content-Type: text/plain; charset=\"windows-1251\"\n"
    "Content-Transfer-Encoding: quoted-printable\n"
    "\n"
    "=CF=F0=E8=E2=E5=F2 soft=\n"
    "break\n"
    ".\n"
    "..two dots\n"
    "--==b==\n"
    "Content-Type: application/ms-tnef; name=\"winmail.dat\"\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "AAEC\n"
    "--==b==\n"
    "Content-Type: application/octet-stream\n"
    "Content-ID: <part3@x>\n"
    "Content-Description: third\n"
    "\n"
    "unnamed\n"
    "--==b==\n"
    "Content-Type: text/plain\n"
    "Content-Disposition: attachment;\n"
    " filename*0*=utf-8''%E2%82%AC%20;\n"
    " filename*1=\"report.txt\"\n"
    "\n"
    "text file\n"
    "--==b==--\n";

TEST(MimeMessage, PartsInBothModes) {
  const MimeMessage decoded = MimeMessage::parse(kMixed, MimeMode::Decoded);
  // The container takes index 0 and its four children follow in message order, so the indexes
  // below are positions in kMixed plus one for the container.
  ASSERT_EQ(decoded.parts().size(), 5);
  const QList<MimePart>& parts = decoded.parts();
  EXPECT_EQ(parts[0].kind, MimePartKind::Container);
  EXPECT_EQ(parts[0].parent, -1);
  EXPECT_EQ(parts[1].kind, MimePartKind::Text);
  EXPECT_EQ(parts[1].parent, 0);
  // Lines of a lone dot and of two dots stay as they are.
  EXPECT_EQ(parts[1].text(), QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442 softbreak\n.\n..two dots"));
  EXPECT_EQ(parts[2].kind, MimePartKind::Attachment);
  EXPECT_EQ(parts[2].fileName, QStringLiteral("winmail.dat"));
  // AAEC is three bytes starting with NUL, so the length must be given; without it the expected
  // value would be empty.
  EXPECT_EQ(parts[2].body, QByteArray("\x00\x01\x02", 3));
  // The parser invents no name for an unnamed part.
  EXPECT_EQ(parts[3].fileName, QString());
  // The angle brackets stay part of the content id.
  EXPECT_EQ(parts[3].contentId, QStringLiteral("<part3@x>"));
  EXPECT_EQ(parts[3].description, QStringLiteral("third"));
  EXPECT_EQ(parts[4].kind, MimePartKind::Attachment);
  // The first piece is percent-encoded UTF-8, a euro sign and a blank, and the second is plain.
  // They are joined by their numbers into one name.
  EXPECT_EQ(parts[4].fileName, QStringLiteral("\u20ac report.txt"));
  EXPECT_EQ(parts[4].disposition, QStringLiteral("attachment"));
  EXPECT_EQ(decoded.mailer(), QStringLiteral("Tester 1.0"));
  EXPECT_EQ(decoded.contentType(), QStringLiteral("multipart/mixed"));

  const MimeMessage raw = MimeMessage::parse(kMixed, MimeMode::Raw);
  // Raw mode leaves the transfer encoding alone, so the soft break is still there. The line break
  // before a boundary belongs to the boundary and not to the body.
  EXPECT_EQ(raw.parts()[1].body, QByteArray("=CF=F0=E8=E2=E5=F2 soft=\nbreak\n.\n..two dots"));
  EXPECT_EQ(raw.parts()[2].body, QByteArray("AAEC"));
}

TEST(MimeMessage, CasesTheMailSectionReliesOn) {
  // The store marks attachments by the words in the body, not in the headers.
  const MimeMessage inBody = Parse(
      "Subject: x\nContent-Type: multipart/mixed; boundary=b\n\n--b\nContent-Disposition: ATTACHMENT\n\nx\n--b--\n",
      MimeMode::Raw);
  // The body of a multipart message is everything after the top headers, so the headers of its
  // parts are found in it. The search is by exact bytes, upper case included.
  EXPECT_TRUE(inBody.body().contains("Content-Disposition: ATTACHMENT"));
  const MimeMessage inHeaders = Parse("Subject: x\nContent-Disposition: ATTACHMENT\n\nplain body\n", MimeMode::Raw);
  EXPECT_FALSE(inHeaders.body().contains("Content-Disposition: ATTACHMENT"));

  QByteArray forty = "To: ";
  for (int i = 0; i < 40; ++i) forty += (i ? ", " : "") + QByteArray("user") + QByteArray::number(i) + "@example.com";
  forty += "\n\n";
  EXPECT_EQ(MimeMessage::parse(forty, MimeMode::Decoded).to().count(), 40);

  // A single-part message has its body as the message's body.
  const MimeMessage single = Parse("Content-Type: text/html; charset=utf-8\n\n<p>caf\xc3\xa9</p>");
  // A message that is not multipart still gets one part, so code that walks the parts needs no
  // special case.
  EXPECT_EQ(single.parts().size(), 1);
  EXPECT_EQ(single.parts()[0].text(), QStringLiteral("<p>caf\u00e9</p>"));
  EXPECT_EQ(single.charset(), QStringLiteral("utf-8"));
  EXPECT_EQ(single.body(), QByteArray("<p>caf\xc3\xa9</p>"));

  // A subject in UTF-8 encoded words is final text.
  EXPECT_EQ(Parse("Subject: =?UTF-8?B?w7xiZXI=?=\nContent-Type: text/plain; charset=UTF-8\n\n").subject(),
            QStringLiteral("\u00fcber"));
  // An inner message is one attachment holding its bytes.
  const MimeMessage forwarded = Parse(
      "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Type: message/rfc822\n\nSubject: inner\n\nhi\n--b--\n");
  // The container and the inner message make two; the inner message is not opened into parts of
  // its own.
  ASSERT_EQ(forwarded.parts().size(), 2);
  EXPECT_EQ(forwarded.parts()[1].kind, MimePartKind::Attachment);
  EXPECT_EQ(forwarded.parts()[1].body, QByteArray("Subject: inner\n\nhi"));
}

TEST(MimeMessage, TransferDecodings) {
  EXPECT_EQ(DecodeBase64("SGVs\nbG8=\n"), QByteArray("Hello"));
  EXPECT_EQ(DecodeBase64("SGVsbG8"), QByteArray("Hello"));
  // Characters outside the alphabet are skipped and missing padding is accepted: what remains here
  // is SGVsbG8.
  EXPECT_EQ(DecodeBase64("S*G!V s\tbG8"), QByteArray("Hello"));
  EXPECT_EQ(DecodeBase64(""), QByteArray());
  // "=3D" gives an equals sign, "=" at a line end joins the lines, blanks before a line break go,
  // and CRLF becomes LF. The bad "=zz" and the cut-off "=4" stay as they are.
  EXPECT_EQ(DecodeQuotedPrintable("a=3Db=\r\nc  \r\nd=zz=4"), QByteArray("a=bc\nd=zz=4"));
  // In header words an underscore stands for a blank, so a real underscore has to come as "=5F".
  EXPECT_EQ(DecodeQuotedPrintableWord("a_b=5Fc"), QByteArray("a b_c"));
}

TEST(MimeMessage, PrivateTempFile) {
  struct NameCase {
    const char* name;
    const char* safe;
  };
  // Only what follows the last slash or backslash counts. Leading dots and control characters are
  // then removed, and a name with nothing left, such as "..", becomes "attachment".
  const NameCase names[] = {{"../../etc/passwd", "passwd"}, {"C:\\x\\y.doc", "y.doc"}, {"", "attachment"},
                            {"..", "attachment"},           {".hidden", "hidden"},      {"a\x01\x1f.txt", "a.txt"}};
  for (const NameCase& c : names) EXPECT_EQ(SafeBaseFileName(QString::fromUtf8(c.name)), QString::fromUtf8(c.safe));

  MimePart part;
  part.fileName = QStringLiteral("../evil.txt");
  part.body = "content";
  QString error;
  const QString path = SavePartToPrivateTempFile(part, &error);
  ASSERT_FALSE(path.isEmpty()) << error.toStdString();
  EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("evil.txt"));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), QByteArray("content"));
  struct stat info {};
  const QString folder = QFileInfo(path).absolutePath();
  ASSERT_EQ(stat(QFile::encodeName(folder).constData(), &info), 0);
  // The mask drops the file type bits, which stat returns in the same field. 0700 leaves the
  // folder to its owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // Saving the same part again uses a new folder, so equal file names never overwrite each other.
  const QString second = SavePartToPrivateTempFile(part, &error);
  EXPECT_NE(QFileInfo(second).absolutePath(), folder);
  QDir(folder).removeRecursively();
  QDir(QFileInfo(second).absolutePath()).removeRecursively();
}

// 0 when parsing refuses with the kind, 1 when it does not refuse, 2 for
// another kind.
int RefusedWith(const QByteArray& bytes, MimeError::Kind kind, const MimeLimits& limits = {}) {
  try {
    MimeMessage::parse(bytes, MimeMode::Decoded, limits);
    return 1;
  } catch (const MimeError& error) {
    // Code 2 shows that a limit fired, but not the one under test.
    return error.kind() == kind ? 0 : 2;
  }
}

TEST(MimeMessage, LimitsRefuseWithTheirOwnErrors) {
  // All of these limits apply together, so an input meant for one of them has to stay within those
  // checked before it.
  MimeLimits small;
  small.maxMessageBytes = 100;
  small.maxHeadersPerBlock = 3;
  small.maxHeaderBlockBytes = 64;
  small.maxDepth = 2;
  small.maxParts = 3;
  EXPECT_EQ(RefusedWith(QByteArray(101, 'x'), MimeError::MessageTooLarge, small), 0);
  EXPECT_EQ(RefusedWith("A: 1\nB: 2\nC: 3\nD: 4\n\n", MimeError::TooManyHeaders, small), 0);
  // A limit is the largest value allowed: three headers pass where four are refused.
  EXPECT_EQ(RefusedWith("A: 1\nB: 2\nC: 3\n\n", MimeError::TooManyHeaders, small), 1);
  // The header block is 75 bytes, over its limit of 64 but under the 100 for the whole message.
  EXPECT_EQ(RefusedWith("A: " + QByteArray(70, 'x') + "\n\n", MimeError::HeaderBlockTooLarge, small), 0);
  const QByteArray nested3 =
      "Content-Type: multipart/mixed; boundary=a\n\n--a\nContent-Type: multipart/mixed; boundary=b\n\n--b\n"
      "Content-Type: multipart/mixed; boundary=c\n\n--c\n\nx\n--c--\n--b--\n--a--\n";
  // A separate set of limits, because nested3 is itself longer than 100 bytes.
  MimeLimits shallow;
  shallow.maxDepth = 2;
  EXPECT_EQ(RefusedWith(nested3, MimeError::NestedTooDeep, shallow), 0);
  shallow.maxDepth = 3;
  // Three nested multiparts fit a depth of 3, so the plain part inside the innermost one adds no
  // level.
  EXPECT_EQ(RefusedWith(nested3, MimeError::NestedTooDeep, shallow), 1);
  // The container counts as a part: three children make four, over the limit of 3, while the two
  // children below make exactly three. At 70 bytes the message stays under the size limit.
  EXPECT_EQ(RefusedWith("Content-Type: multipart/mixed; boundary=a\n\n--a\n\n1\n--a\n\n2\n--a\n\n3\n--a--\n",
                        MimeError::TooManyParts, small),
            0);
  EXPECT_EQ(RefusedWith("Content-Type: multipart/mixed; boundary=a\n\n--a\n\n1\n--a\n\n2\n--a--\n",
                        MimeError::TooManyParts, small),
            1);
}

TEST(MimeMessage, HostileMessagesEndInBoundedMemory) {
  // A header bomb.
  EXPECT_EQ(RunInLimitedChild([] {
              QByteArray bomb;
              for (int i = 0; i < 200000; ++i) bomb += "X-H: v\n";
              // No limits are passed here or below, so these inputs are measured against the
              // defaults.
              return RefusedWith(bomb + "\nbody", MimeError::TooManyHeaders);
            }),
            0);
  // One endless header line.
  EXPECT_EQ(RunInLimitedChild([] { return RefusedWith("Subject: " + QByteArray(3 << 20, 'a') + "\n\n", MimeError::HeaderBlockTooLarge); }),
            0);
  // Beyond the message size.
  EXPECT_EQ(RunInLimitedChild([] { return RefusedWith(QByteArray((100 << 20) + 1, 'a'), MimeError::MessageTooLarge); }), 0);
  // 10,000 nested multiparts.
  EXPECT_EQ(RunInLimitedChild([] {
              QByteArray nested;
              // Every level has its own boundary and none is closed. With one shared name the
              // inner delimiters could be taken for those of the outer level.
              for (int i = 0; i < 10000; ++i)
                nested += "Content-Type: multipart/mixed; boundary=b" + QByteArray::number(i) + "\n\n--b" +
                          QByteArray::number(i) + "\n";
              return RefusedWith(nested, MimeError::NestedTooDeep);
            }),
            0);
  // Too many parts.
  EXPECT_EQ(RunInLimitedChild([] {
              QByteArray many = "Content-Type: multipart/mixed; boundary=b\n\n";
              for (int i = 0; i < 10001; ++i) many += "--b\n\nx\n";
              return RefusedWith(many + "--b--\n", MimeError::TooManyParts);
            }),
            0);
  // Parsed without error: a declared 2 GB part, a boundary that never comes,
  // an unterminated encoded word.
  EXPECT_EQ(RunInLimitedChild([] {
              const QByteArray declared =
                  "Content-Type: multipart/mixed; boundary=b\n\n--b\nContent-Length: 2147483648\n"
                  "Content-Disposition: attachment; filename=x; size=2147483648\n\nsmall\n--b--\n";
              const MimeMessage message = MimeMessage::parse(declared, MimeMode::Decoded);
              // The declared sizes have no effect; the part holds the five bytes that are really
              // there.
              return message.parts().size() == 2 && message.parts()[1].body == "small" ? 0 : 1;
            }),
            0);
  EXPECT_EQ(RunInLimitedChild([] {
              const QByteArray never = "Content-Type: multipart/mixed; boundary=never\n\n" + QByteArray(50 << 20, 'z');
              const MimeMessage message = MimeMessage::parse(never, MimeMode::Decoded);
              // A multipart whose boundary never appears ends as one attachment instead of an
              // empty container.
              return message.parts().size() == 1 && message.parts()[0].kind == MimePartKind::Attachment ? 0 : 1;
            }),
            0);
  EXPECT_EQ(RunInLimitedChild([] {
              // Half a megabyte passes the header block limit that the 3 MB line above exceeds, so
              // this input reaches the decoder.
              const QByteArray subject = "Subject: =?utf-8?b?" + QByteArray(1 << 19, 'A') + "\n\n";
              return MimeMessage::parse(subject, MimeMode::Decoded).subject().size() > 0 ? 0 : 1;
            }),
            0);
}

}  // namespace
