// The composed message: every body structure the build makes, read by
// Python's email package in three charsets; fields from outside that cannot
// add a header; drafts saved over themselves; the account choice; the text
// templates with their files; and mailtool's compose command, sent to
// aiosmtpd on loopback.
#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "foundation/launch/launch_switches.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "foundation/folders/folders.h"
#include "platform/mime/mime_message.h"
#include "platform/richtext/document/rich_document.h"
#include "sections/mail/engine/mail_accounts.h"
#include "sections/mail/engine/mail_compose.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/engine/mail_templates.h"
#include "sections/mail/engine/mail_test_peers.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QString kCyrillic = QString::fromUtf8("\xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82");  // "Privet"
const QString kJapanese = QString::fromUtf8("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e");  // "nihongo"

// Encodes a picture of 6 by 4 pixels in one colour, so the tests have real picture bytes without a
// file on disk. The buffer writes straight into the array that is returned.
QByteArray PictureBytes(const char* Format, QRgb Colour)
{
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(Colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, Format);
    return bytes;
}

// Creates or overwrites the file. The assertion needs a function that returns nothing, and on
// failure it leaves only this helper: the test is marked as failed, but the caller runs on.
void WriteFile(const QString& Path, const QByteArray& Bytes)
{
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes);
}

// A module on a copy of the installation template with its mail folders.
class ComposeStore : public ::testing::Test {
protected:
    // The order matters: the engine starts before the module is made, and the database is copied
    // before Open connects to it. ZENTAVO_HOME points into the temporary folder, so that the
    // settings and files of the real user stay out of the test.
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir_.isValid());
        QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        environment_.Set("ZENTAVO_HOME", (dir_.path() + "/home").toStdString());
        ruv::StartDatabaseEngine();
        db_ = dir_.path() + "/office.ds3";
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZT_BINARY_DIR "/bin/System/Defaults.ds3"), db_));
        // QFile::copy takes over the permissions of its source, so a read-only installation
        // template would give a copy that cannot be written.
        QFile::setPermissions(db_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        module_ = std::make_unique<Tdm>();
        Open();
    }
    // Undoes SetUp backwards: the connection closes, the module goes, and only then the engine
    // stops. The test for a null module_ is needed because TearDown also runs when an assertion
    // ended SetUp before the module was made.
    void TearDown() override
    {
        if (module_ && module_->Connected())
            module_->CloseDatabase();
        module_.reset();
        ruv::StopDatabaseEngine();
        ResetLaunchSwitches();
    }
    // Kept apart from SetUp so that a test can close the database, let another process work on the
    // file and then open it again. The tables are opened before the mail folders are ensured.
    void Open()
    {
        TVelmDB& base = *module_->Zentv;
        base.UseLocalEngine("Zentv");
        base.SetDatabaseFileName(db_.toStdString());
        base.SetConnected(true);
        ASSERT_TRUE(module_->OpenTables());
        module_->UserSignedIn = true;
        mail::RegisterMailEngine();
        mail::MailOf(*module_)->EnsureDefaultMailFolders();
    }
    // Gives the first field of the first row as a number. No row gives -1, which a COUNT cannot
    // give, so a missing row does not pass for a count of 0.
    int Scalar(const std::string& Sql)
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText(Sql);
        query.Open();
        return query.GetEof() ? -1 : query.GetFieldText(0).toInt();
    }
    // Counts the rows that are there, while Items reads the number kept in the folder's own row.
    // The draft test compares both, since a save over a draft must change neither.
    int Count(int FolderType)
    {
        return Scalar("SELECT COUNT(*) FROM EmailList WHERE FolderId = " +
                      std::to_string(mail::SpecialMailFolderId(*module_, FolderType)));
    }
    int Items(int FolderType)
    {
        return Scalar("SELECT NumOfItems FROM Folders WHERE id = " +
                      std::to_string(mail::SpecialMailFolderId(*module_, FolderType)));
    }

    QTemporaryDir dir_;
    ScopedEnvironment environment_;
    QString db_;
    std::unique_ptr<Tdm> module_;
};

// Runs the Python reader over the cases; its lines, each "ok NAME" when well.
void ExpectPythonAgrees(const QString& Folder, const QJsonArray& Cases)
{
    const QString casesFile = Folder + "/cases.json";
    WriteFile(casesFile, QJsonDocument(Cases).toJson());
    int status = -1;
    const QByteArray out = RunTool(QStringLiteral("/usr/bin/python3"),
                                   {QStringLiteral(ZT_TEST_DATA_DIR "/composed_check.py"), casesFile}, {}, status);
    EXPECT_EQ(status, 0) << out.toStdString();
    // The exit status alone would not show a script that skipped a case, so the number of "ok "
    // lines must equal the number of cases too.
    EXPECT_EQ(out.count("ok "), Cases.size()) << out.toStdString();
}

// JSON text cannot hold arbitrary bytes, so the contents travel as hex: "data.bin" with the bytes
// 00 01 fe ff becomes "0001feff".
QJsonObject HexOf(const QMap<QString, QByteArray>& Files)
{
    QJsonObject object;
    for (auto it = Files.begin(); it != Files.end(); ++it)
        object.insert(it.key(), QString::fromLatin1(it.value().toHex()));
    return object;
}

// Builds one message for each row of the table, writes it to a file and collects what Python must
// find in it; a single run of the reader then checks them together. An outside parser also shows
// mistakes that the builder and the program's own parser would share.
TEST(ComposedMessage, EveryBodyStructureReadsBackInPythonInThreeCharsets)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray png = PictureBytes("PNG", qRgb(200, 30, 30));
    const QByteArray jpeg = PictureBytes("JPEG", qRgb(30, 30, 200));
    // The second file's length is given because it begins with a zero byte, at which a plain C
    // string would end. QMap iterates by key, so the files are attached in the same order in every
    // run.
    const QMap<QString, QByteArray> files = {
        {kCyrillic + QStringLiteral(".txt"), QByteArray("first file\n")},
        {QStringLiteral("data.bin"), QByteArray("\x00\x01\xfe\xff", 4)},
    };
    for (auto it = files.begin(); it != files.end(); ++it)
        WriteFile(dir.path() + '/' + it.key(), it.value());

    // The tree is the nesting the reader must find, written as type(children). Pictures and files
    // without the plain setting share one "multipart/related"; with the setting, the related part
    // moves inside "multipart/mixed". The rich row with the plain setting on but nothing else
    // expects a lone "text/html", because ReplyAlternative stays false here.
    const struct {
        const char* name;
        int format;  // 0 rich, 1 plain
        bool pictures, attachments, includePlain;
        const char* charset;  // chosen; "" the default
        int priority;
        const char* tree;
        const char* typeParam;
    } cases[] = {
        {"rich alone, plain setting off", 0, false, false, false, "", 2, "text/html", nullptr},
        {"rich alone, plain setting on", 0, false, false, true, "windows-1251", 0, "text/html", nullptr},
        {"rich with files", 0, false, true, false, "iso-2022-jp", 1,
         "multipart/mixed(text/html,application/octet-stream,application/octet-stream)", nullptr},
        {"rich with pictures", 0, true, false, false, "windows-1251", 3,
         "multipart/related(text/html,image/png,image/jpeg)", "text/html"},
        {"rich with pictures and files", 0, true, true, false, "", 4,
         "multipart/related(text/html,image/png,image/jpeg,application/octet-stream,application/octet-stream)",
         "text/html"},
        {"rich with pictures, plain setting on", 0, true, false, true, "iso-2022-jp", 2,
         "multipart/related(multipart/alternative(text/plain,text/html),image/png,image/jpeg)",
         "multipart/alternative"},
        {"rich with files, plain setting on", 0, false, true, true, "windows-1251", 2,
         "multipart/mixed(multipart/alternative(text/plain,text/html),application/octet-stream,"
         "application/octet-stream)",
         nullptr},
        {"rich with pictures and files, plain setting on", 0, true, true, true, "", 1,
         "multipart/mixed(multipart/related(multipart/alternative(text/plain,text/html),image/png,image/jpeg),"
         "application/octet-stream,application/octet-stream)",
         nullptr},
        {"plain alone", 1, false, false, false, "iso-2022-jp", 2, "text/plain", nullptr},
        {"plain with files", 1, false, true, true, "windows-1251", 0,
         "multipart/mixed(text/plain,application/octet-stream,application/octet-stream)", nullptr},
    };
    QJsonArray expected;
    int n = 0;
    for (const auto& c : cases) {
        // Japanese text only where its charset holds it; Cyrillic elsewhere.
        const bool japanese = QByteArray(c.charset) == "iso-2022-jp";
        const QString word = japanese ? kJapanese : kCyrillic;
        mail::TComposedMessage message;
        message.SetCharset(c.charset);
        message.SetPriority(MimePriority(c.priority));
        if (c.attachments) {
            for (auto it = files.begin(); it != files.end(); ++it)
                ASSERT_TRUE(message.AddAttachmentFile(dir.path() + '/' + it.key())) << c.name;
        }
        RichDocument document;
        document.items.addParagraph(QStringLiteral("Hello ") + word, 0);
        if (c.pictures) {
            // PNG goes in before JPEG and the build numbers pictures from 1 in that order, hence
            // the names "image1.png" and "image2.jpg" expected below; the format name "jpeg" gives
            // the extension "jpg".
            document.items.append(RichItem::makePicture(Picture{QStringLiteral("png"), png}), true);
            document.items.append(RichItem::makePicture(Picture{QStringLiteral("jpeg"), jpeg}), true);
        }
        mail::TComposeBody body;
        body.Format = c.format;
        body.Rich = &document;
        body.Plain = QStringLiteral("Hello ") + word + QStringLiteral("\nSecond line");
        body.IncludePlain = c.includePlain;
        const mail::TComposeFields fields{word + QStringLiteral(" Sender <me@example.org>"),
                                          QStringLiteral("you@example.net"), {}, {},
                                          QStringLiteral("Re ") + word};
        const QByteArray bytes = message.Build(fields, body, 1790000000);
        const QString file = dir.path() + QStringLiteral("/case%1.eml").arg(++n);
        WriteFile(file, bytes);
        const QByteArray charset = QByteArray(c.charset).isEmpty() ? QByteArray("utf-8") : QByteArray(c.charset);
        QJsonObject e{{"name", c.name},
                      {"file", file},
                      {"tree", c.tree},
                      {"charset", QString::fromLatin1(charset)},
                      {"texts", QJsonArray{QStringLiteral("Hello ") + word}},
                      {"subject", QStringLiteral("Re ") + word},
                      {"from_name", word + QStringLiteral(" Sender")}};
        e.insert("type_param", c.typeParam ? QJsonValue(c.typeParam) : QJsonValue());
        // The value expected is one more than the number in the table, so 0 becomes "1" and 4
        // becomes "5"; a 2 expects null instead.
        e.insert("priority", c.priority == 2 ? QJsonValue() : QJsonValue(QString::number(c.priority + 1)));
        if (c.pictures)
            e.insert("inline", QJsonArray{"image1.png", "image2.jpg"});
        if (c.attachments)
            e.insert("attachments", HexOf(files));
        expected.append(e);
        if (c.format == 0) {
            ASSERT_EQ(message.HtmlImages().size(), c.pictures ? 2u : 0u) << c.name;
        }
        // The message object lists the files it carries, not the pictures.
        EXPECT_EQ(message.FileAttachmentCount(), c.attachments ? 2 : 0) << c.name;
        if (QByteArray(c.name) == "plain with files") {
            const QByteArray header = bytes.left(bytes.indexOf("\r\n\r\n"));
            EXPECT_TRUE(header.contains("Content-Type: multipart/mixed;\tcharset=\"windows-1251\""))
                << header.toStdString();
        }
    }
    ExpectPythonAgrees(dir.path(), expected);
}

// The charset is given in capitals and expected in small letters, as SetCharset lowers it. The
// text then makes a full round: Build writes it in iso-8859-2, where each of the three Polish
// letters takes one byte instead of two, and the parser must give the same text back.
TEST(ComposedMessage, APlainMessageWithAFileNamesItsCharsetAfterATab)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WriteFile(dir.path() + "/a.txt", "abc");
    mail::TComposedMessage message;
    message.SetCharset("ISO-8859-2");
    ASSERT_TRUE(message.AddAttachmentFile(dir.path() + "/a.txt"));
    mail::TComposeBody body;
    body.Format = 1;
    body.Plain = QString::fromUtf8("\xc5\xbc\xc3\xb3\xc5\x82w");  // Polish letters iso-8859-2 holds
    const QByteArray bytes = message.Build({"me@example.org", "you@example.net", {}, {}, "s"}, body, 1790000000);
    const MimeMessage parsed = MimeMessage::parse(bytes, MimeMode::Decoded);
    EXPECT_TRUE(parsed.headers().rawValue("Content-Type").startsWith("multipart/mixed;\tcharset=\"iso-8859-2\""))
        << parsed.headers().rawValue("Content-Type").toStdString();
    EXPECT_EQ(parsed.parts()[1].charset, "iso-8859-2");
    EXPECT_EQ(parsed.parts()[1].text(), body.Plain);
}

// The breaks come in three shapes: CRLF in From and Subject, a bare LF in To, and in Cc a blank
// line, which would end the header early. The parsed message must show them as mere text of their
// fields.
TEST(ComposedMessage, LineBreaksInFieldsFromOutsideAddNoHeader)
{
    mail::TComposedMessage message;
    RichDocument document;
    document.items.addParagraph(QStringLiteral("text"), 0);
    mail::TComposeBody body;
    body.Rich = &document;
    const mail::TComposeFields fields{QStringLiteral("me@example.org\r\nBcc: spy@example.com"),
                                      QStringLiteral("you@example.net\nX-Evil: 1"),
                                      QStringLiteral("a@example.net\r\n\r\nbody"), {},
                                      QStringLiteral("Hi\r\nReply-To: spy@example.com")};
    const QByteArray bytes = message.Build(fields, body, 1790000000);
    const MimeMessage parsed = MimeMessage::parse(bytes, MimeMode::Decoded);
    EXPECT_FALSE(parsed.headers().contains("X-Evil"));
    EXPECT_FALSE(parsed.headers().contains("Bcc"));
    // One is right, not none: Build sets Reply-To from the From field, so a second one could come
    // only from the Subject.
    EXPECT_EQ(parsed.headers().rawValues("Reply-To").size(), 1);
    EXPECT_FALSE(parsed.replyTo().text().contains(QLatin1String("spy@example.com\n")));
    EXPECT_TRUE(parsed.subject().startsWith(QLatin1String("Hi ")) &&
                parsed.subject().endsWith(QLatin1String("Reply-To: spy@example.com")))
        << parsed.subject().toStdString();
    EXPECT_EQ(parsed.contentType(), QStringLiteral("text/html"));
}

TEST(ComposedMessage, AttachmentRowsKindsWinmailAndUnnamedParts)
{
    // Four parts: the text at index 0, then "winmail.dat", an attachment without a name, and a
    // picture whose name and content type disagree. Two mailer fields differ only in letter case,
    // so XHeaders must list the capital one and skip the other.
    const QByteArray stored =
        "From: a@example.org\r\nX-Mailer: Other\r\nx-mailer: lower\r\nX-Spam: no\r\n"
        "Content-Type: multipart/mixed; boundary=b\r\n\r\n"
        "--b\r\nContent-Type: text/plain\r\n\r\nbody\r\n"
        "--b\r\nContent-Type: application/ms-tnef\r\nContent-Disposition: attachment; filename=winmail.dat\r\n\r\nx\r\n"
        "--b\r\nContent-Type: application/octet-stream\r\nContent-Disposition: attachment\r\n\r\ny\r\n"
        "--b\r\nContent-Type: image/png\r\nContent-Disposition: attachment; filename=\"Photo.JPEG\"\r\n\r\nz\r\n"
        "--b--\r\n";
    mail::TComposedMessage message;
    ASSERT_TRUE(message.Load(stored));
    EXPECT_EQ(message.FileAttachmentCount(), 3);
    const std::vector<mail::TAttachmentRow> rows = message.AttachmentRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].FileName, QStringLiteral("Attachment 3"));  // the third part of the message
    EXPECT_EQ(rows[0].Kind, 0);
    EXPECT_EQ(rows[1].FileName, QStringLiteral("Photo.JPEG"));
    // The kind comes from the name, not from the content type: the extension of "Photo.JPEG" is
    // lowered to ".jpeg" and found in the row of kind 1, whose image is 370.
    EXPECT_EQ(rows[1].Kind, 1);
    EXPECT_EQ(rows[1].ImageIndex, 370);
    const std::vector<mail::THeaderRow> headers = message.XHeaders();
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0].Line, QStringLiteral("X-Mailer: Other"));
    EXPECT_EQ(headers[1].Name, QStringLiteral("X-Spam"));

    const struct {
        const char* name;
        int kind;
    } kinds[] = {{"a.ZIP", 5}, {"b.vcf", 6}, {"c.ics", 7}, {"d.exe", 4}, {"e.eml", 3}, {"f.txt", 2}, {"g", 0},
                 {"h.tar", 0}, {"i.jpeg", 1}};
    for (const auto& k : kinds)
        EXPECT_EQ(mail::AttachmentKind(QString::fromLatin1(k.name)), k.kind) << k.name;
    // Takes the part index held in the row, 2 here, and not the row's own place, 0. The other
    // row's index dates from before this removal, so nothing uses it afterwards.
    EXPECT_TRUE(message.RemoveAttachment(rows[0].PartIndex));
    EXPECT_EQ(message.FileAttachmentCount(), 2);
    message.RemoveAllAttachments();
    EXPECT_EQ(message.FileAttachmentCount(), 0);
}

// ChooseSendAccount gives a position in the list, or -1. A match of the whole address, without
// regard to letter case, is reported with byDomain false; if none fits, an account on the same
// domain is taken and byDomain is true.
TEST(ComposedMessage, TheAccountByAddressThenByDomain)
{
    mail::TMailAccounts accounts;
    auto add = [&accounts](const char* Name, const char* From) {
        auto account = std::make_unique<mail::TMailAccItemData>();
        account->Name = QString::fromLatin1(Name);
        account->FromAddress = QString::fromLatin1(From);
        accounts.push_back(std::move(account));
    };
    // Positions 0 and 1 have no "@" and must not match by domain, even for a sender without one.
    // The address of "Work" has blanks around it and mixed case, so its match at position 2 shows
    // that both are ignored.
    add("No at", "nobody");
    add("Empty", "");
    add("Work", " Ann@Work.example ");
    add("Home", "ann@home.example");
    const struct {
        const char* from;
        int account;
        bool byDomain;
    } cases[] = {
        {"\"Ann A.\" <ANN@HOME.EXAMPLE>", 3, false},  // other letter case inside a name and brackets
        {"ann@work.example", 2, false},
        {"Bob <bob@Home.Example>", 3, true},  // another mailbox on an account's domain
        {"bob@elsewhere.example", -1, false},  // no match
        {"example.org", -1, false},           // no "@" in the sender: no domain to compare
        {"me@example.org", -1, false},  // the account without "@" is passed over by domain
    };
    for (const auto& c : cases) {
        // Starts as true, so the cases that expect false pass only if the function writes it.
        bool byDomain = true;
        EXPECT_EQ(mail::ChooseSendAccount(accounts, QString::fromLatin1(c.from), byDomain), c.account) << c.from;
        EXPECT_EQ(byDomain, c.byDomain) << c.from;
    }
}

// Follows one draft through its life: stored as a new row, loaded, built again with a second
// paragraph, saved over itself, and then put in the Outbox. It holds both a file and a body
// picture because the two fare differently: the file is carried over from the stored draft, while
// the picture is made again from the document.
TEST_F(ComposeStore, ADraftSavedAgainReplacesItsRowAndKeepsItsFilesAndOneBody)
{
    WriteFile(dir_.path() + "/notes.txt", "the notes");
    mail::TComposedMessage message;
    ASSERT_TRUE(message.AddAttachmentFile(dir_.path() + "/notes.txt"));
    RichDocument document;
    document.items.addParagraph(QStringLiteral("first"), 0);
    document.items.append(RichItem::makePicture(Picture{QStringLiteral("png"), PictureBytes("PNG", 0xff00ff)}), true);
    mail::TComposeBody body;
    body.Rich = &document;
    // A draft needs no sender, recipient or subject.
    mail::TStored stored;
    bool added = false;
    ASSERT_TRUE(mail::StoreComposedMessage(*module_, mail::kTargetDrafts, -1, message.Build({}, body, 1790000000),
                                           stored, added));
    EXPECT_TRUE(added);
    const int draft = stored.ListId;
    EXPECT_EQ(Count(mail::kMailDrafts), 1);
    EXPECT_EQ(Items(mail::kMailDrafts), 1);

    // Opened again, changed and saved: the same row, one body, the file once.
    mail::TComposedMessage again;
    ASSERT_TRUE(again.Load(mail::StoredMessageBytes(*module_, draft)));
    // Only the file counts. The top level was built as "multipart/related", so the loaded picture,
    // inline and with a content ID, is taken for a part of the body; counted as a file, it would
    // be doubled by the next build.
    EXPECT_EQ(again.FileAttachmentCount(), 1);
    document.items.addParagraph(QStringLiteral("second"), 0);
    ASSERT_TRUE(mail::StoreComposedMessage(*module_, mail::kTargetDrafts, draft,
                                           again.Build({{}, {}, {}, {}, QStringLiteral("Now titled")}, body, 1790000100),
                                           stored, added));
    EXPECT_FALSE(added);
    EXPECT_EQ(stored.ListId, draft);
    EXPECT_EQ(Count(mail::kMailDrafts), 1);
    EXPECT_EQ(Items(mail::kMailDrafts), 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM EmailBody"), 1);
    EXPECT_EQ(Scalar("SELECT MailType FROM EmailList WHERE id = " + std::to_string(draft)), 1);
    const MimeMessage parsed = MimeMessage::parse(mail::StoredMessageBytes(*module_, draft), MimeMode::Decoded);
    EXPECT_EQ(parsed.subject(), QStringLiteral("Now titled"));
    int html = 0, files = 0, pictures = 0;
    for (const MimePart& part : parsed.parts()) {
        html += part.contentType == QLatin1String("text/html") ? 1 : 0;
        files += part.fileName == QLatin1String("notes.txt") ? 1 : 0;
        pictures += part.contentType == QLatin1String("image/png") ? 1 : 0;
    }
    EXPECT_EQ(html, 1);
    EXPECT_EQ(files, 1);
    EXPECT_EQ(pictures, 1);
    // Build adds the files after the body's parts, so the file stays last even though it was in
    // the message before the new body was made.
    EXPECT_TRUE(parsed.parts()[parsed.parts().size() - 1].fileName == QLatin1String("notes.txt"));

    // The Outbox always takes a new row; the draft stays.
    ASSERT_TRUE(mail::StoreComposedMessage(*module_, mail::kTargetOutbox, draft, again.Build({}, body, 1790000200),
                                           stored, added));
    EXPECT_TRUE(added);
    EXPECT_NE(stored.ListId, draft);
    EXPECT_EQ(Count(mail::kMailDrafts), 1);
    EXPECT_EQ(Count(mail::kMailOutbox), 1);
    // A missing draft row stores nothing.
    EXPECT_FALSE(mail::UpdateStoredMessage(*module_, 999999, 1, parsed));
}

// The template files: copies from System/, built-in texts, placeholders.
class MailTemplates : public ::testing::Test {
protected:
    // The program and user folders both lie in the temporary directory, and System/ starts empty,
    // so a test sees no template files except those it writes itself.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        environment_.Set("ZENTAVO_HOME", (dir_.path() + "/home").toStdString());
        QDir().mkpath(dir_.path() + "/program/System");
        SetProgramFolder(dir_.path() + "/program");
    }
    // The program folder outlives the fixture as a setting of the process, so it is reset for the
    // tests that follow.
    void TearDown() override { SetProgramFolder(QString()); }
    QString System(const QString& Name) const { return dir_.path() + "/program/System/" + Name; }

    QTemporaryDir dir_;
    ScopedEnvironment environment_;
};

TEST_F(MailTemplates, TheDefaultCopyIsCopiedToTheUserFolderAndUsed)
{
    WriteFile(System("defaults.nmtt"), "Hello |~subject~| and |~Subject~|,\r\n|~Unknown~| |~MailSender~|");
    ASSERT_FALSE(QDir(mail::TemplateUserFolder()).exists());
    mail::TTemplateValues values;
    // Header is still false, so the subject placeholders become empty although a subject is set,
    // in either letter case. Names that are not filled here, such as "|~Unknown~|", stay as they
    // are, and a line end is added to the text.
    values.Subject = QStringLiteral("ignored in a new message");
    EXPECT_EQ(mail::PlainTemplateText(mail::TTemplateKind::NewMail, values),
              QStringLiteral("Hello  and ,\r\n|~Unknown~| |~MailSender~|\r\n"));
    EXPECT_TRUE(QFile::exists(mail::TemplateUserFolder() + "/NewMailTemplateText.txt"));
    // The user copy wins from now on.
    WriteFile(mail::TemplateUserFolder() + "/NewMailTemplateText.txt", "\xEF\xBB\xBFMine |~Subject~|");
    // The user's file was written with a UTF-8 byte order mark, which must not show up in the
    // text. With Header on, the same placeholder now gives the subject.
    values.Header = true;
    EXPECT_EQ(mail::PlainTemplateText(mail::TTemplateKind::NewMail, values),
              QStringLiteral("Mine ignored in a new message\r\n"));
}

TEST_F(MailTemplates, BuiltInTextsAndTheHeaderPlaceholders)
{
    mail::TTemplateValues values;
    EXPECT_EQ(mail::PlainTemplateText(mail::TTemplateKind::NewMail, values),
              QStringLiteral("Dear NAME,\r\n\r\n\r\n\r\nWith kindest regards,\r\nYour Name\r\n\r\n"));
    values.Header = true;
    values.MailDate = QDateTime(QDate(2026, 12, 1), QTime(10, 30, 15));
    values.To = QStringLiteral("Ann Example <ann@example.org>");
    values.From = QStringLiteral("me@example.net");
    values.Subject = QStringLiteral("Plans");
    const QString line(60, QLatin1Char('-'));
    // The reply header puts the time before the date, whereas "|~MailDateAndTime~|" below gives
    // the date first. The expected text is made with the program's own date functions, so it holds
    // whatever format they use.
    const QString when = mail::LongTimeText(values.MailDate) + ", " + mail::LongDateText(values.MailDate);
    EXPECT_EQ(mail::PlainTemplateText(mail::TTemplateKind::ReplyHeader, values),
              line + "\r\nOn " + when + ", Ann Example <ann@example.org> wrote:\r\n" + line + "\r\n");
    // To fills the Sender placeholders and From the Recipient one, because a reply is addressed to
    // the one who wrote the quoted mail. SenderName and SenderAddress split that value at its
    // brackets, and letter case in a placeholder does not matter.
    const struct {
        const char* text;
        QString filled;
    } cases[] = {
        {"|~SenderName~|/|~SenderAddress~|", QStringLiteral("Ann Example/ann@example.org")},
        {"|~SENDER~| to |~Recipient~|", QStringLiteral("Ann Example <ann@example.org> to me@example.net")},
        {"|~MailDateOnly~| |~MailTimeOnly~|",
         mail::LongDateText(values.MailDate) + ' ' + mail::LongTimeText(values.MailDate)},
        {"|~MailDateAndTime~|", mail::LongDateText(values.MailDate) + ", " + mail::LongTimeText(values.MailDate)},
        {"|~subject~||~Subject~|", QStringLiteral("PlansPlans")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mail::FillTemplatePlaceholders(QString::fromLatin1(c.text), values), c.filled) << c.text;
}

// The filler works on the text of one item at a time, table cells included. A placeholder typed
// across a change of style is spread over two items, neither of which holds it whole, so both keep
// their text.
TEST_F(MailTemplates, ARichTemplateIsFilledInTableCellsButNotAcrossTwoFormats)
{
    RichDocument document;
    document.items.addParagraph(QStringLiteral("Re: |~Subject~|"), 0);
    RichItem table = RichItem::makeTable(1, 2);
    table.table->cell(0, 0).items[0].text = QStringLiteral("cell |~subject~|");
    document.items.append(std::move(table), true);
    // "|~Sub" in one style and "ject~|" in another.
    document.items.addParagraph(QStringLiteral("|~Sub"), 0);
    document.items.addText(QStringLiteral("ject~|"), 1);
    mail::TTemplateValues values;
    values.Header = true;
    values.Subject = QStringLiteral("Plans");
    mail::FillTemplatePlaceholders(document, values);
    EXPECT_EQ(document.items[0].text, QStringLiteral("Re: Plans"));
    EXPECT_EQ(document.items[1].table->cell(0, 0).items[0].text, QStringLiteral("cell Plans"));
    EXPECT_EQ(document.items[2].text, QStringLiteral("|~Sub"));
    EXPECT_EQ(document.items[3].text, QStringLiteral("ject~|"));
    EXPECT_TRUE(mail::RichTemplateFile(mail::TTemplateKind::NewMail).isEmpty());
    WriteFile(System("defaults.nmtr"), "-8 rich");
    EXPECT_EQ(mail::RichTemplateFile(mail::TTemplateKind::NewMail),
              mail::TemplateUserFolder() + "/NewMailTemplateRich.ztn");
}

// mailtool compose to Drafts, again over the draft, to the Outbox and sent
// to aiosmtpd, the plain setting on, in windows-1251.
TEST_F(ComposeStore, MailtoolComposesStoresAndSends)
{
    const QString spool = dir_.path() + "/spool";
    QDir().mkpath(spool);
    QProcess smtp;
    smtp.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(ZT_SOURCE_DIR "/platform/mailtransfer/testdata/mail_peers.py"), "smtp", spool});
    ASSERT_TRUE(smtp.waitForStarted());
    // The test server makes its port known through this file, so the test waits for the file
    // before it reads the number and puts it into the account.
    ASSERT_TRUE(PumpUntil([&] { return QFile::exists(spool + "/port"); }));
    QFile portFile(spool + "/port");
    ASSERT_TRUE(portFile.open(QIODevice::ReadOnly));
    mail::TMailAccItemData account;
    account.Name = QStringLiteral("Home");
    account.FromAddress = QStringLiteral("me@example.org");
    account.SMTPHost = QStringLiteral("127.0.0.1");
    account.SMTPport = portFile.readAll().toInt();
    int folder = 0;
    bool keyringMissing = false;
    ASSERT_GT(mail::InsertMailAccount(*module_, mail::MailOf(*module_)->Passwords, account, folder, -1,
                                      keyringMissing),
              0);
    // mailtool is a process of its own that opens the same database file, so the test lets go of
    // it first and calls Open again only after the last run.
    module_->CloseDatabase();
    QDir().mkpath(dir_.path() + "/home");
    // Turns the plain rendition on for mailtool, which is why both trees at the end hold a
    // "multipart/alternative".
    WriteFile(dir_.path() + "/home/ZentavoSettings.ini", "[App]\r\nMailMessageIncludePlainMsg=1\r\n");

    const QByteArray png = PictureBytes("PNG", qRgb(1, 2, 3));
    const QByteArray jpeg = PictureBytes("JPEG", qRgb(3, 2, 1));
    WriteFile(dir_.path() + "/a.png", png);
    WriteFile(dir_.path() + "/b.jpg", jpeg);
    const QString attachment = dir_.path() + '/' + kCyrillic + ".bin";
    WriteFile(attachment, "\x01\x02\x03");
    // The sender's address differs in letter case from the account's, and the request names no
    // account, so the send has to find one by comparing addresses.
    QJsonObject request{{"from", kCyrillic + " <ME@example.org>"},
                        {"to", "you@example.net"},
                        {"subject", kCyrillic},
                        {"date", "2026-12-01T10:00:00Z"},
                        {"body_text", "Hello " + kCyrillic},
                        {"pictures", QJsonArray{dir_.path() + "/a.png", dir_.path() + "/b.jpg"}},
                        {"attachments", QJsonArray{attachment}},
                        {"charset", "windows-1251"},
                        {"priority", 1},
                        {"target", "drafts"}};
    int status = -1;
    QByteArray out = RunTool(QStringLiteral(MAILTOOL), {db_, "compose"},
                             QJsonDocument(request).toJson(QJsonDocument::Compact), status);
    ASSERT_EQ(status, 0) << out.toStdString();
    // mailtool prints the number of the stored row; the next run passes it back as "draft" and
    // must print the same one.
    const int draft = out.trimmed().toInt();
    ASSERT_GT(draft, 0);
    request.insert("draft", draft);
    request.insert("subject", kCyrillic + " 2");
    request.remove("attachments");  // the draft keeps its own
    out = RunTool(QStringLiteral(MAILTOOL), {db_, "compose"}, QJsonDocument(request).toJson(), status);
    ASSERT_EQ(status, 0) << out.toStdString();
    EXPECT_EQ(out.trimmed().toInt(), draft);
    // The request still names the draft, so the draft's file must go along although "attachments"
    // was removed above. The draft itself stays in Drafts, as the counts below show.
    request.insert("target", "send");
    request.remove("pictures");  // the draft's pictures came from its body, which is new here
    out = RunTool(QStringLiteral(MAILTOOL), {db_, "compose"}, QJsonDocument(request).toJson(), status);
    ASSERT_EQ(status, 0) << out.toStdString();
    EXPECT_TRUE(out.contains("250 ")) << out.toStdString();
    smtp.kill();
    smtp.waitForFinished();
    int run = -1;
    out = RunTool(QStringLiteral(ZT_ZTSQL), {"-c", "SELECT COUNT(*) FROM EmailList", db_}, {}, run);
    EXPECT_TRUE(out.contains('2')) << out.toStdString();

    Open();
    EXPECT_EQ(Count(mail::kMailDrafts), 1);
    EXPECT_EQ(Count(mail::kMailSent), 1);
    WriteFile(dir_.path() + "/draft.eml", mail::StoredMessageBytes(*module_, draft));
    const QMap<QString, QByteArray> files = {{kCyrillic + ".bin", QByteArray("\x01\x02\x03")}};
    // Holds what the two messages share. The request's priority 1 is expected as "2", one more,
    // just as in the table of body structures.
    QJsonObject common{{"charset", "windows-1251"},
                       {"texts", QJsonArray{"Hello " + kCyrillic}},
                       {"priority", "2"},
                       {"from_name", kCyrillic},
                       {"attachments", HexOf(files)}};
    QJsonObject draftCase = common;
    draftCase.insert("name", "the draft");
    draftCase.insert("file", dir_.path() + "/draft.eml");
    draftCase.insert("subject", kCyrillic + " 2");
    draftCase.insert("inline", QJsonArray{"image1.png", "image2.jpg"});
    // The draft has pictures, a file and plain text, so it takes the deepest structure. The
    // message sent was built without pictures, so it has no "multipart/related" level and its
    // alternative sits directly in "multipart/mixed".
    draftCase.insert("tree", "multipart/mixed(multipart/related(multipart/alternative(text/plain,text/html),"
                             "image/png,image/jpeg),application/octet-stream)");
    QJsonObject sentCase = common;
    sentCase.insert("name", "the message sent");
    sentCase.insert("file", spool + "/001.eml");
    sentCase.insert("subject", kCyrillic + " 2");
    sentCase.insert("tree", "multipart/mixed(multipart/alternative(text/plain,text/html),application/octet-stream)");
    ExpectPythonAgrees(dir_.path(), {draftCase, sentCase});
}

}  // namespace
