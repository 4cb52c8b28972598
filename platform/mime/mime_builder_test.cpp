// The message builder and the raw write-back: built messages read by Python's
// email package and by our own parser, the edits the message window makes,
// header injection, and loaded messages written back byte for byte.

#include "platform/mime/mime_builder.h"

#include <gtest/gtest.h>

#include "testing/support/python_reference.h"
#include "testing/support/temp_dir.h"
#include "platform/mime/mime_encode.h"

namespace {

// Builds messages with MimeBuilder, parses what write() returns and compares the result with what
// was put in. Two tests leave the comparison to Python scripts and look only at their exit code
// and summary line. The others cover values with line breaks, the priority header, a draft
// reopened and edited, and boundaries. The last test goes round the builder: it edits the headers
// of a parsed message and compares rawBytes() byte for byte.
const QString kRussian = QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442");
const QString kJapanese = QStringLiteral("\u65e5\u672c\u8a9e");

QByteArray Utf8(const QString& text) { return text.toUtf8(); }

TEST(MimeBuilder, PythonReadsEveryStructureOfTheMessageWindow) {
  TestTempDir dir;
  const ProgramResult result =
      RunPythonFile(std::string(ZT_TEST_DATA_DIR) + "/python_build_check.py", {dir.path(), MIMETOOL});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  // The count is compared as well, so a script that skips some of its checks fails here; adding a
  // check to the script means changing this number.
  EXPECT_EQ(result.output, "checked 24\n");
}

// Both scripts get the same directory, and the second runs only when the first has ended with 0.
TEST(MimeBuilder, RawWriteBackAndHeaderEditsAgreeWithPython) {
  TestTempDir dir;
  const ProgramResult corpus =
      RunPythonFile(std::string(ZT_TEST_DATA_DIR) + "/python_walk.py", {dir.path(), MIMETOOL});
  ASSERT_EQ(corpus.exitCode, 0) << corpus.output;
  const ProgramResult result =
      RunPythonFile(std::string(ZT_TEST_DATA_DIR) + "/python_raw_mbox_check.py", {dir.path(), MIMETOOL});
  ASSERT_EQ(result.exitCode, 0) << result.output;
  EXPECT_EQ(result.output, "checked 31\n");
}

// What a built message must read back as, through our own parser.
struct Expected {
  // For an attachment, text holds one Latin-1 character per byte and is compared with the
  // undecoded body; for a container it is not compared.
  QString type, charset, fileName, contentId, text;
  MimePartKind kind;
  // An index in the parser's list, where a multipart message is itself part 0. A part the builder
  // holds with parent -1 is therefore expected here with 0.
  int parent;
};

TEST(MimeBuilder, OurParserReadsBackWhatWasBuilt) {
  struct Case {
    const char* name;
    // Runs after the common headers are set and just before write().
    std::function<void(MimeBuilder&)> build;
    QList<Expected> parts;
  };
  // The length is given because the bytes contain a NUL, at which a plain C string would end. The
  // CR LF and the lone LF inside would show a line end conversion applied to an attachment by
  // mistake.
  const QByteArray png("\x89PNG\r\n\x1a\n\0\1\2", 11);
  const Case cases[] = {
      {"single plain body in windows-1251",
       [](MimeBuilder& b) {
         // The builder does not convert the body, so the charset named here has to be the one the
         // bytes are in.
         b.setCharset("windows-1251");
         b.setBody("\xcf\xf0\xe8\xe2\xe5\xf2\n");
       },
       // 8-bit text goes quoted-printable, whose line breaks read back as LF.
       {{"text/plain", "windows-1251", "", "", kRussian + "\n", MimePartKind::Text, -1}}},
      {"html in iso-2022-jp as the only part",
       [](MimeBuilder& b) {
         // This type is not multipart and there is one text part, so write() makes that part the
         // message itself: one part is expected, with parent -1 and no container.
         b.setContentType("text/html");
         // ISO-2022-JP switches character sets by escape sequences and stays below 0x80, so this
         // text is not ASCII although it has no high byte.
         b.addText("\x1b$BF|K\\8l\x1b(B", "text/html", "iso-2022-jp");
       },
       {{"text/html", "iso-2022-jp", "", "", kJapanese, MimePartKind::Text, -1}}},
      {"related with an inline picture and a file",
       [&png](MimeBuilder& b) {
         b.setContentType("multipart/related", {{"type", QStringLiteral("text/html")}});
         b.addText(Utf8(QStringLiteral("<p>caf\u00e9</p>")), "text/html", "utf-8");
         // The id is passed without angle brackets and is expected back with them.
         b.addAttachment(png, QStringLiteral("image1.png"), "image/png", "abc-123", MimeDisposition::Inline);
         // A text/plain file must come back as an attachment, not as text of the message, and its
         // name needs encoding.
         b.addAttachment("data", QStringLiteral("\u043e\u0442\u0447\u0451\u0442.txt"), "text/plain");
       },
       {{"multipart/related", "", "", "", "", MimePartKind::Container, -1},
        {"text/html", "utf-8", "", "", QStringLiteral("<p>caf\u00e9</p>"), MimePartKind::Text, 0},
        {"image/png", "", "image1.png", "<abc-123>", QString::fromLatin1(png), MimePartKind::Attachment, 0},
        {"text/plain", "", QStringLiteral("\u043e\u0442\u0447\u0451\u0442.txt"), "", "data", MimePartKind::Attachment, 0}}},
      {"plain body with an attachment",
       [](MimeBuilder& b) {
         b.setCharset("iso-8859-2");
         b.setContentType("multipart/mixed");
         // Body and attachment together: write() puts the body in front as a text/plain part,
         // hence part 1 below, with the file as part 2.
         b.setBody("\xb1 text");
         // 3000 bytes make 4000 base64 characters, enough for many lines. The empty type must come
         // back as application/octet-stream.
         b.addAttachment(QByteArray(3000, 'z'), QStringLiteral("z.bin"), {});
       },
       {{"multipart/mixed", "", "", "", "", MimePartKind::Container, -1},
        {"text/plain", "iso-8859-2", "", "", QStringLiteral("\u0105 text"), MimePartKind::Text, 0},
        {"application/octet-stream", "", "z.bin", "", QString(3000, QLatin1Char('z')), MimePartKind::Attachment, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MimeBuilder builder;
    builder.setFrom(QStringLiteral("\u0418\u0432\u0430\u043d <ivan@example.ru>"));
    // The comma inside the quotes belongs to the name; splitting there would give three addresses
    // instead of two.
    builder.setTo(QStringLiteral("a@example.org, \"B, C\" <b@example.org>"));
    builder.setCc(QStringLiteral("c@example.org"));
    builder.setBcc(QStringLiteral("d@example.org"));
    builder.setSubject(kRussian + QStringLiteral(" ") + kJapanese);
    builder.setPriority(MimePriority::Lowest);
    builder.setHeader("X-Mailer", QStringLiteral("Zentavo Mailer"));
    // A fixed time, as write() would otherwise put in the current one and leave nothing to compare
    // with.
    builder.setDate(1700000000);
    c.build(builder);
    const MimeMessage message = MimeMessage::parse(builder.write(), MimeMode::Decoded);
    EXPECT_EQ(message.subject(), kRussian + QStringLiteral(" ") + kJapanese);
    EXPECT_EQ(message.from().name, QStringLiteral("\u0418\u0432\u0430\u043d"));
    EXPECT_EQ(message.to().addresses(), (QStringList{"a@example.org", "b@example.org"}));
    EXPECT_EQ(message.to().items[1].name, QStringLiteral("B, C"));
    EXPECT_EQ(message.cc().addresses(), QStringList{"c@example.org"});
    EXPECT_EQ(message.bcc().addresses(), QStringList{"d@example.org"});
    EXPECT_EQ(message.priority(), MimePriority::Lowest);
    EXPECT_EQ(message.mailer(), QStringLiteral("Zentavo Mailer"));
    qint64 seconds = 0;
    EXPECT_TRUE(message.dateUtc(seconds) && seconds == 1700000000);
    // No Message-ID was set, so this one comes from write().
    EXPECT_FALSE(message.messageId().isEmpty());
    // Stops the test on a wrong count, because the loop below indexes both lists.
    ASSERT_EQ(message.parts().size(), c.parts.size());
    for (qsizetype i = 0; i < c.parts.size(); ++i) {
      const MimePart& got = message.parts()[i];
      const Expected& want = c.parts[i];
      EXPECT_EQ(got.contentType, want.type) << i;
      EXPECT_EQ(got.kind, want.kind) << i;
      EXPECT_EQ(got.parent, want.parent) << i;
      EXPECT_EQ(got.charset, want.charset) << i;
      EXPECT_EQ(got.fileName, want.fileName) << i;
      EXPECT_EQ(got.contentId, want.contentId) << i;
      if (want.kind == MimePartKind::Text) {
        // Text is compared after decoding from its charset, so the charset label and the bytes
        // must agree.
        EXPECT_EQ(got.text(), want.text) << i;
      } else if (want.kind == MimePartKind::Attachment) {
        EXPECT_EQ(got.body, want.text.toLatin1()) << i;
      }
    }
  }
}

// setBcc() is not called here, so a Bcc header found after parsing can only have come out of a
// line break in some other value.
TEST(MimeBuilder, LineBreaksInValuesStartNoHeader) {
  const QString injected = QStringLiteral("x\r\nBcc: x@example.org");
  MimeBuilder builder;
  builder.setFrom(QStringLiteral("a@example.org\r\nBcc: x@example.org"));
  builder.setTo(QStringLiteral("b@example.org"));
  builder.setSubject(injected);
  builder.setHeader("X-FeedTitle", QStringLiteral("feed\nBcc: x@example.org"));
  // Here the line break is in the header's name, not in its text.
  builder.addHeader("X-Bad\r\nBcc", QStringLiteral("v"));
  // File name and Content-ID end up in the part's own headers, which is why the parts are searched
  // as well.
  builder.addAttachment("a", QStringLiteral("f\r\nBcc: x@example.org.txt"), "text/plain", "id\r\nBcc: y");
  const QByteArray bytes = builder.write();
  const MimeMessage message = MimeMessage::parse(bytes, MimeMode::Decoded);
  EXPECT_FALSE(message.headers().contains("Bcc")) << bytes.constData();
  EXPECT_EQ(message.bcc().count(), 0);
  // The text is kept, with CR LF turned into a single space.
  EXPECT_EQ(message.subject(), QStringLiteral("x Bcc: x@example.org"));
  for (const MimePart& part : message.parts()) EXPECT_FALSE(part.headers.contains("Bcc"));

  MimeMessage loaded = MimeMessage::parse("Subject: s\r\n\r\nbody", MimeMode::Raw);
  // The same rule without the builder: set() and setText() on a loaded message, whose rawBytes()
  // is then parsed again.
  loaded.headers().set("X-Title", "t\r\nBcc: x@example.org");
  loaded.headers().setText("Subject", injected);
  EXPECT_FALSE(MimeMessage::parse(loaded.rawBytes(), MimeMode::Raw).headers().contains("Bcc"));
}

TEST(MimeBuilder, PriorityHeaderOnlyWhenNotNormal) {
  for (int level = 0; level <= 4; ++level) {
    MimeBuilder builder;
    // Setting Highest first makes the Normal round prove that an existing header is removed, not
    // merely left unwritten.
    builder.setPriority(MimePriority::Highest);
    builder.setPriority(static_cast<MimePriority>(level));
    const MimeMessage message = MimeMessage::parse(builder.write(), MimeMode::Decoded);
    EXPECT_EQ(message.headers().contains("X-Priority"), level != 2);
    if (level != 2) {
      EXPECT_EQ(message.headers().rawValue("X-Priority"), QByteArray::number(level + 1));
    }
    // At level 2 there is no header to read, so the parser has to fall back to Normal.
    EXPECT_EQ(message.priority(), static_cast<MimePriority>(level));
  }
}

TEST(MimeBuilder, DraftsOpenedAgainKeepTheirAttachments) {
  MimeBuilder draft;
  draft.setFrom(QStringLiteral("a@example.org"));
  draft.setContentType("multipart/mixed");
  // Index 0; the two texts inside it become 1 and 2, the files 3 and 4.
  const int alternative = draft.addContainer("multipart/alternative");
  draft.addText("plain", "text/plain", "utf-8", alternative);
  draft.addText("<p>old</p>", "text/html", "utf-8", alternative);
  draft.addAttachment("one", QStringLiteral("one.txt"), "text/plain");
  draft.addAttachment("two", QStringLiteral("two.bin"), {});
  draft.setHeader("Received", QStringLiteral("from somewhere"));

  MimeBuilder reopened = MimeBuilder::fromMessage(MimeMessage::parse(draft.write(), MimeMode::Decoded));
  // Parsing gives six parts, the outer multipart/mixed first. fromMessage() turns that one into
  // the message's type, so five remain and the texts point to 0 again.
  ASSERT_EQ(reopened.parts().size(), 5);
  EXPECT_EQ(reopened.parts()[1].parent, 0);
  reopened.removeTextParts();  // a save replaces the body structure
  // The container and both texts are gone, and the files move from 3 and 4 to 0 and 1.
  ASSERT_EQ(reopened.parts().size(), 2);
  EXPECT_EQ(reopened.parts()[0].fileName, QStringLiteral("one.txt"));
  EXPECT_EQ(reopened.parts()[1].parent, -1);
  reopened.removeHeader("Received");
  reopened.addText("<p>new</p>", "text/html", "utf-8");
  const MimeMessage saved = MimeMessage::parse(reopened.write(), MimeMode::Decoded);
  QStringList seen;
  for (const MimePart& part : saved.parts()) seen.append(part.contentType + QLatin1Char(':') + part.fileName);
  // The new text was appended after the files, and parts are written in list order.
  EXPECT_EQ(seen, (QStringList{"multipart/mixed:", "text/plain:one.txt", "application/octet-stream:two.bin",
                               "text/html:"}));
  EXPECT_FALSE(saved.headers().contains("Received"));
  // The loaded MIME-Version is dropped on the way in and write() adds its own, so a second save
  // must not double it.
  EXPECT_EQ(saved.headers().rawValues("MIME-Version").size(), 1);

  reopened.removeAttachments();
  EXPECT_EQ(reopened.parts().size(), 1);
  reopened.removePart(0);
  EXPECT_TRUE(reopened.parts().isEmpty());
  // write() leaves the draft unchanged, so it can be written again for a fresh copy with all five
  // parts.
  MimeBuilder nested = MimeBuilder::fromMessage(MimeMessage::parse(draft.write(), MimeMode::Decoded));
  nested.removePart(0);  // a container goes with its parts
  EXPECT_EQ(nested.parts().size(), 2);
  nested.clearBody();
  EXPECT_TRUE(nested.parts().isEmpty());

  QString error;
  EXPECT_LT(draft.addAttachmentFile(QStringLiteral("/nonexistent/file"), &error), 0);
  EXPECT_FALSE(error.isEmpty());
}

TEST(MimeBuilder, BoundariesAreInNoPart) {
  MimeBuilder builder;
  // Without a multipart type the lone text part would be the message itself, and there would be no
  // boundary to test.
  builder.setContentType("multipart/mixed");
  // These lines hold only the fixed start of a boundary. The parser must not take them for
  // delimiters, as the real one goes on with 28 random characters.
  builder.addText("--=_zt_ lines that look like boundaries\r\n--=_zt_\r\n", "text/plain", "us-ascii");
  const MimeMessage message = MimeMessage::parse(builder.write(), MimeMode::Decoded);
  ASSERT_EQ(message.parts().size(), 2);
  EXPECT_EQ(message.parts()[1].body, QByteArray("--=_zt_ lines that look like boundaries\r\n--=_zt_\r\n"));
}

TEST(MimeRawWriteBack, EditsChangeOnlyTheirOwnLines) {
  // Holds what a rewrite would easily disturb: an mbox "From " line, a folded header, odd spacing,
  // a name repeated in another case and LF line ends.
  const QByteArray original =
      "From sender Thu Dec 17 15:17:28 2026\n"
      "Received: one\n\tfolded\nSubject: s\nX-Keep:  odd   spacing \nreceived: two\n\nBody\n=E9 raw\n";
  for (MimeMode mode : {MimeMode::Raw, MimeMode::Decoded}) {
    MimeMessage message = MimeMessage::parse(original, mode);
    EXPECT_EQ(message.rawBytes(), original);
    message.headers().remove("Received");
    message.headers().setText("Subject", QStringLiteral("caf\u00e9"));
    message.headers().add("X-New", "v");
    // Both Received headers are gone, the folded line included. Subject keeps its place, X-New
    // goes to the end with an LF like its neighbours, and the body stays undecoded in both modes.
    EXPECT_EQ(message.rawBytes(),
              QByteArray("From sender Thu Dec 17 15:17:28 2026\nSubject: =?UTF-8?B?Y2Fmw6k=?=\n"
                         "X-Keep:  odd   spacing \nX-New: v\n\nBody\n=E9 raw\n"));
  }
  MimeMessage bare = MimeMessage::parse("Subject: no line end", MimeMode::Raw);
  bare.headers().add("X-A", "1");
  // With no line end in the message to follow, CR LF is used, and the unfinished last header gets
  // one before the new header is added.
  EXPECT_EQ(bare.rawBytes(), QByteArray("Subject: no line end\r\nX-A: 1\r\n"));
  MimeMessage noHeaders = MimeMessage::parse("just text\r\n", MimeMode::Raw);
  EXPECT_EQ(noHeaders.rawBytes(), QByteArray("just text\r\n"));
}

}  // namespace
