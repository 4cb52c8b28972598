// The mail check and a reply on a database of the MariaDB test server (label
// mysql): two messages fetched from the scripted POP3 server, one carrying a
// 5 MB attachment, stored byte for byte as the server's own client reads
// them back; the reply to the other goes out through aiosmtpd and stands in
// Sent with the folder counts right.
#include "app/datamodule/dm_mysql_test_support.h"
#include "app/datamodule/dm.h"
#include "app/datamodule/dm_mysql_test_main.h"
#include "data/front/mariadb_test_environment.h"
#include "data/front/velm_db.h"
#include "data/schema/schema.h"
#include "engine/components/session.h"
#include "platform/richtext/document/rich_document.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "sections/mail/engine/mail_accounts.h"
#include "sections/mail/engine/mail_check.h"
#include "sections/mail/engine/mail_compose.h"
#include "sections/mail/engine/mail_rules_store_test_support.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/engine/mail_test_peers.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

using mariadb_test::Server;

// Hands back the bytes it wrote, so a test can later compare what was stored with what lay in the
// box. The file object goes out of scope at the return, which closes and flushes it before the
// caller goes on.
QByteArray WriteMessage(const QString& Name, const QByteArray& Bytes)
{
    QFile file(Name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes);
    return Bytes;
}

// A message with an attachment of Size pseudo-random bytes in Base64 lines
// of 76 characters.
QByteArray AttachmentMessage(int Size)
{
    // A fixed seed gives the same bytes on each run, so a failure can be repeated. The 32-bit
    // state wraps on overflow, and the byte is taken from its top because the low bits of such a
    // generator repeat after short periods. The first step turns 12345 into 3554416254, whose top
    // byte is 211.
    QByteArray data(Size, '\0');
    quint32 state = 12345;
    for (char& byte : data) {
        state = state * 1103515245u + 12345u;
        byte = char(state >> 24);
    }
    // For 5 MB, 5242880 bytes become 6990508 Base64 characters, cut into 91981 lines. The last one
    // has 28 characters, as mid() stops at the end of the data.
    const QByteArray base64 = data.toBase64();
    QByteArray lines;
    for (int at = 0; at < base64.size(); at += 76)
        lines += base64.mid(at, 76) + "\r\n";
    // The short boundary cannot clash with the attachment: Base64 has no "-", so no encoded line
    // can look like "--mix".
    return "From: Ann <ann@example.org>\r\nTo: me@example.org\r\nSubject: The photos\r\n"
           "Message-ID: <big-1@example.org>\r\nDate: Tue, 01 Dec 2026 09:00:00 +0000\r\nMIME-Version: 1.0\r\n"
           "Content-Type: multipart/mixed; boundary=mix\r\n\r\n--mix\r\nContent-Type: text/plain\r\n\r\n"
           "Here they are.\r\n--mix\r\nContent-Type: application/octet-stream\r\n"
           "Content-Disposition: attachment; filename=\"photos.bin\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
           lines + "--mix--\r\n";
}

// Runs one mail from end to end: files in a box, a POP3 check into the server's tables, a reply
// over SMTP, and the peer's copy read back by Python. The checks go through separate readers (SQL
// on the server, Python's parser), so an error that the mail code makes alike in writing and
// reading still shows.
TEST(MailMySQL, ACheckStoresAFiveMegabyteMessageAndAReplyGoesOut)
{
    REQUIRE_MARIADB_SERVER();
    // Later checks count whole tables, such as pop3UIDL, so rows left by another test would break
    // them.
    ASSERT_TRUE(FreshServerSchema());
    QTemporaryDir dir;
    // The environment is set before the module exists. The directory and the environment are also
    // declared ahead of the module, so they are destroyed after it.
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    environment.Set("XDG_CONFIG_HOME", (dir.path() + "/config").toStdString());

    const QString box = dir.path() + "/box";
    QDir().mkpath(box);
    const QByteArray big = WriteMessage(box + "/m1.eml", AttachmentMessage(5 * 1024 * 1024));
    const QByteArray lunch = WriteMessage(
        box + "/m2.eml",
        "From: Bob <bob@example.net>\r\nTo: me@example.org\r\nReply-To: replies@example.net\r\n"
        "Subject: Lunch plans\r\nMessage-ID: <orig-2@example.net>\r\nDate: Tue, 01 Dec 2026 11:00:00 +0000\r\n\r\n"
        "Shall we meet at noon?\r\n");
    ScriptedPop3 pop3(box);
    const QString spool = dir.path() + "/spool";
    QDir().mkpath(spool);
    QProcess smtp;
    smtp.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(ZT_SOURCE_DIR "/platform/mailtransfer/testdata/mail_peers.py"), "smtp", spool});
    // The peer tells its port through a file in the spool directory, so the test waits for that
    // file before it reads the number.
    ASSERT_TRUE(smtp.waitForStarted());
    ASSERT_TRUE(PumpUntil([&] { return QFile::exists(spool + "/port"); }));
    QFile portFile(spool + "/port");
    ASSERT_TRUE(portFile.open(QIODevice::ReadOnly));
    const int smtpPort = portFile.readAll().toInt();

    Tdm module;
    // The connection must point at the test server before the tables are opened.
    mariadb_test::ConnectAsTestUser(*module.Zentv);
    ASSERT_TRUE(module.OpenTables());
    module.StartAdministratorSession();
    // The engine is registered before MailOf asks for the module's slice. The default folders must
    // exist before the check, since the Inbox, Sent and Outbox are looked up further down.
    mail::RegisterMailEngine();
    mail::TdmMail& slice = *mail::MailOf(module);
    slice.EnsureDefaultMailFolders();
    mail::TMailAccItemData account;
    account.Name = QStringLiteral("Home");
    account.FromAddress = QStringLiteral("me@example.org");
    account.POP3Host = QStringLiteral("127.0.0.1");
    account.POP3port = pop3.port;
    account.POP3username = QStringLiteral("mailuser");
    account.POP3password.Assign("right-password");
    account.SMTPHost = QStringLiteral("127.0.0.1");
    account.SMTPport = smtpPort;
    int folder = 0;
    // The flag is not checked, so the test accepts an account whose password went to a keyring as
    // well as one held in memory. In the second case slice.Passwords has the sole copy, so the
    // check must run on this same slice.
    bool keyringMissing = false;
    ASSERT_GT(mail::InsertMailAccount(module, slice.Passwords, account, folder, -1, keyringMissing), 0);

    // The empty optional doubles as the "not finished yet" flag. The hook fills it by reference
    // while PumpUntil runs, so it has to outlive the check.
    std::optional<mail::TCheckCounts> checked;
    mail::TdmMail::TCheckHooks checkHooks;
    checkHooks.Finished = [&](const mail::TCheckCounts& Counts) { checked = Counts; };
    // Started says just that the check is under way; its counts arrive through the Finished hook.
    ASSERT_EQ(slice.StartCheckingMails(std::move(checkHooks)), mail::TdmMail::TStart::Started);
    ASSERT_TRUE(PumpUntil([&] { return checked.has_value(); }, 120));
    EXPECT_EQ(checked->Stored, 2) << checked->ErrorTexts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(checked->Errors, 0);

    // The server's client reads every stored body as it came.
    const auto md5 = [](const QByteArray& Bytes) {
        return QCryptographicHash::hash(Bytes, QCryptographicHash::Md5).toHex().toStdString();
    };
    const std::string inbox = std::to_string(mail::SpecialMailFolderId(module, mail::kMailInbox));
    // The server computes length and MD5 itself, so the large body need not travel back. Ordering
    // by subject fixes the expected text: "Lunch plans" comes before "The photos". LENGTH counts
    // bytes, which matches QByteArray::size().
    EXPECT_EQ(Server().Value("SELECT GROUP_CONCAT(CONCAT(l.Subject, ' ', LENGTH(b.Body), ' ', MD5(b.Body)) "
                             "ORDER BY l.Subject SEPARATOR '|') FROM EmailList l JOIN EmailBody b ON b.id = l.BodyId "
                             "WHERE l.FolderId = " + inbox),
              "Lunch plans " + std::to_string(lunch.size()) + " " + md5(lunch) + "|The photos " +
                  std::to_string(big.size()) + " " + md5(big));
    // Two items, none read by user 1. IFNULL is needed because CONCAT with a NULL gives NULL for
    // the whole text.
    EXPECT_EQ(Server().Value("SELECT CONCAT(NumOfItems, ' ', IFNULL(numofread_user1, 0)) FROM Folders WHERE id = " + inbox),
              "2 0");
    EXPECT_EQ(Server().Value("SELECT HasAttachments FROM EmailList WHERE Subject = 'The photos'"), "1");
    // One row for each of the two fetched messages.
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM pop3UIDL"), "2");

    const int lunchId = std::stoi(Server().Value("SELECT id FROM EmailList WHERE Subject = 'Lunch plans'"));
    // Same pattern as the check: a true return from ReplyNow is not yet a sent mail. Its error
    // text covers a refused start, while sent->Error covers a failure during sending.
    std::optional<mail::TSendResult> sent;
    mail::TdmMail::TSendHooks sendHooks;
    sendHooks.Finished = [&](const mail::TSendResult& Result) { sent = Result; };
    QString error;
    ASSERT_TRUE(slice.ReplyNow(lunchId, QStringLiteral("Noon is fine."), false, std::move(sendHooks), error))
        << error.toStdString();
    ASSERT_TRUE(PumpUntil([&] { return sent.has_value(); }, 60));
    EXPECT_TRUE(sent->Sent) << sent->Error.toStdString();
    // The peer has its message by now. Waiting after the kill lets the process end before its
    // QProcess object is destroyed.
    smtp.kill();
    smtp.waitForFinished();

    int status = -1;
    QProcess python;
    // Python's parser reads the message the peer stored and prints its defect count, the threading
    // header, subject, recipient, and how often the typed text stands in the plain body. The final
    // 1 proves that the text is there and not doubled.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {"-c",
                  "import email, email.policy, sys\n"
                  "m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)\n"
                  "print(len(m.defects), m['In-Reply-To'], '|', m['Subject'], '|', m['To'], '|',"
                  " m.get_body(('plain',)).get_content().count('Noon is fine.'))\n",
                  spool + "/001.eml"});
    ASSERT_TRUE(python.waitForFinished(30000));
    // A missing file or a message without a plain body raises an exception in the script, which
    // shows here as a non-zero exit code.
    status = python.exitCode();
    EXPECT_EQ(status, 0);
    EXPECT_EQ(python.readAllStandardOutput().trimmed().toStdString(),
              "0 <orig-2@example.net> | Re: Lunch plans | replies@example.net | 1");
    // The sent copy counts as one item that is already read ("1 1"), and nothing is left waiting
    // in the Outbox ("0 0").
    const std::string sentFolder = std::to_string(mail::SpecialMailFolderId(module, mail::kMailSent));
    const std::string outbox = std::to_string(mail::SpecialMailFolderId(module, mail::kMailOutbox));
    EXPECT_EQ(Server().Value("SELECT CONCAT(NumOfItems, ' ', IFNULL(numofread_user1, 0)) FROM Folders WHERE id = " + sentFolder),
              "1 1");
    EXPECT_EQ(Server().Value("SELECT CONCAT(NumOfItems, ' ', IFNULL(numofread_user1, 0)) FROM Folders WHERE id = " + outbox),
              "0 0");
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM EmailList WHERE FolderId = " + sentFolder), "1");
    // The mark belongs on the message that was answered, not on the reply.
    EXPECT_EQ(Server().Value("SELECT HasRepliedTo FROM EmailList WHERE id = " + std::to_string(lunchId)), "1");
    module.CloseDatabase();
}

// A draft saved and saved again over its row, an Outbox copy, and the
// address completion, on the server.
TEST(MailMySQL, ADraftIsSavedOverItsRowAndTheCompletionFindsContacts)
{
    REQUIRE_MARIADB_SERVER();
    // The counts over EmailList and EmailBody below take in the whole tables, so both must start
    // out empty.
    ASSERT_TRUE(FreshServerSchema());
    QTemporaryDir dir;
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    Tdm module;
    mariadb_test::ConnectAsTestUser(*module.Zentv);
    ASSERT_TRUE(module.OpenTables());
    module.StartAdministratorSession();
    mail::RegisterMailEngine();
    mail::MailOf(module)->EnsureDefaultMailFolders();
    const std::string drafts = std::to_string(mail::SpecialMailFolderId(module, mail::kMailDrafts));

    WriteMessage(dir.path() + "/notes.txt", "the notes");
    mail::TComposedMessage message;
    ASSERT_TRUE(message.AddAttachmentFile(dir.path() + "/notes.txt"));
    RichDocument document;
    // The non-ASCII letter makes the body need a charset beyond us-ascii. The body holds a pointer
    // to the document, which therefore has to live through each Build below.
    document.items.addParagraph(QString::fromUtf8("Entwurf \xc3\xa4"), 0);
    mail::TComposeBody body;
    body.Rich = &document;
    mail::TStored stored;
    bool added = false;
    // -1 stands for no earlier row, so this save inserts one.
    ASSERT_TRUE(mail::StoreComposedMessage(module, mail::kTargetDrafts, -1, message.Build({}, body, 1790000000),
                                           stored, added));
    // The id is copied now because the next save writes into the same stored variable.
    const int draft = stored.ListId;
    // The second version is built from the stored bytes instead of the first object, so the
    // attachment has to survive storing, loading and building again.
    mail::TComposedMessage again;
    ASSERT_TRUE(again.Load(mail::StoredMessageBytes(module, draft)));
    // Passing the draft's id replaces that row: added turns false and the folder still counts one
    // item.
    ASSERT_TRUE(mail::StoreComposedMessage(module, mail::kTargetDrafts, draft,
                                           again.Build({"me@example.org", "you@example.net", {}, {}, "Later"}, body,
                                                       1790000100),
                                           stored, added));
    EXPECT_FALSE(added);
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM EmailList WHERE FolderId = " + drafts), "1");
    EXPECT_EQ(Server().Value("SELECT CONCAT(Subject, ' ', MailType) FROM EmailList WHERE id = " + std::to_string(draft)),
              "Later 1");
    EXPECT_EQ(Server().Value("SELECT NumOfItems FROM Folders WHERE id = " + drafts), "1");
    // A single body row shows that the old body did not stay behind beside the new one. LOCATE
    // gives 0 when the text is absent, so the next check proves the attachment's name is still in
    // it.
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM EmailBody"), "1");
    EXPECT_EQ(Server().Value("SELECT LOCATE('notes.txt', b.Body) > 0 FROM EmailBody b"), "1");
    // The draft's id is passed here too, but the target is the Outbox: the copy gets its own row
    // and the draft stays, hence two rows.
    ASSERT_TRUE(mail::StoreComposedMessage(module, mail::kTargetOutbox, draft, again.Build({}, body, 1790000200),
                                           stored, added));
    EXPECT_EQ(Server().Value("SELECT COUNT(*) FROM EmailList"), "2");

    Server().Sql("INSERT INTO Contacts (FileAs, PrimaryEmailAddress) VALUES ('Ann Archer', 'archer@example.org'),"
                     " ('Bob Brown', 'joann@example.org'), ('Dana 100% Done', 'dana@example.org'),"
                     " ('Erin Annex', '')");
    std::vector<QString> names;
    for (const auto& [name, address] : mail::AddressCompletions(module, QStringLiteral("ann")))
        names.push_back(name);
    EXPECT_EQ(names, (std::vector<QString>{"Ann Archer", "Bob Brown"}));
    // "%" is a wildcard in SQL LIKE. Typed by the user it must still find the contact whose name
    // holds "0%", here Dana 100% Done.
    const auto percent = mail::AddressCompletions(module, QStringLiteral("0%"));
    // Has to be an ASSERT, since the next line indexes the first element.
    ASSERT_EQ(percent.size(), 1u);
    EXPECT_EQ(percent[0].second, QStringLiteral("dana@example.org"));
    module.CloseDatabase();
}

// Runs one scenario on both engines and compares the lines it returns, so the local engine serves
// as the expected result for the server.
TEST(MailMySQL, TheRulesAreSavedAndKeptAlikeOnTheServer)
{
    QStringList local, server;
    RunOnBothEngines([](Tdm& Module) { return mail::MailRulesStoreScenario(Module); }, local, server);
    EXPECT_EQ(server, local) << server.join(QStringLiteral(" | ")).toStdString();
    // Without a fixed count, two runs that both returned nothing would pass as equal.
    EXPECT_EQ(local.size(), 13);
}

} // namespace

// Supplies the program's own main; the test runner's result becomes the exit code.
int main(int argc, char** argv) { return RunWindowTestsWithMariaDbServer(argc, argv); }
