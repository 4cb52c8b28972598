// Forwards and printing through the engine and mailtool: the subject rules
// of both windows as a table, the sender chosen among the recipients,
// "mailtool forward" of a message with two attachments to aiosmtpd read back
// by Python's email, "mailtool print" of a rich and a plain message read
// back by pdftotext, and the folder counts kept while a check runs.
#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "engine/components/session.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "platform/mime/mime_message.h"
#include "sections/mail/engine/mail_accounts.h"
#include "sections/mail/engine/mail_commands.h"
#include "sections/mail/engine/mail_forward.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/engine/mail_test_peers.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(ForwardSubjects, EachWindowsPrefixUnlessFwColonIsThere)
{
    // "Fwd: numbers" still gets a prefix because "fwd:" does not contain "fw:", the "d" standing
    // before the colon. An empty subject becomes the bare prefix, its trailing space included.
    const struct {
        const char* Subject;
        const char* List;
        const char* Window;
    } cases[] = {
        {"plans", "Fw: plans", "FW: plans"},
        {"Re: fw: plans", "Re: fw: plans", "Re: fw: plans"},
        {"FW: sent on", "FW: sent on", "FW: sent on"},
        {"Fwd: numbers", "Fw: Fwd: numbers", "FW: Fwd: numbers"},
        {"", "Fw: ", "FW: "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mail::ForwardSubject(QString::fromLatin1(c.Subject), mail::kListForwardPrefix),
                  QString::fromLatin1(c.List));
        EXPECT_EQ(mail::ForwardSubject(QString::fromLatin1(c.Subject), mail::kWindowForwardPrefix),
                  QString::fromLatin1(c.Window));
    }
}

TEST(ForwardSenders, TheRecipientThatIsASendingAccountElseTheFirst)
{
    const MimeMessage message = MimeMessage::parse(
        "From: Zed <zed@example.org>\r\nTo: Ann <ann@example.org>, Me <ME@example.org>\r\nSubject: s\r\n\r\nbody\r\n",
        MimeMode::Decoded);
    // Not the whole list: one address.
    EXPECT_EQ(mail::PrepareForward(message, {QStringLiteral("me@example.org")}).From, QStringLiteral("ME@example.org"));
    // Without a sending address to match, the first recipient is taken, which is also what the
    // message window's rule gives for this message.
    EXPECT_EQ(mail::PrepareForward(message, {}).From, QStringLiteral("ann@example.org"));
    EXPECT_EQ(mail::WindowForwardFrom(message), QStringLiteral("ann@example.org"));
    // 1 + 100 + 12 characters make 113, past the limit of fewer than 100, so no sender is offered.
    const QByteArray longName = "x" + QByteArray(100, 'y') + "@example.org";
    EXPECT_TRUE(mail::WindowForwardFrom(MimeMessage::parse("To: " + longName + "\r\n\r\nb\r\n", MimeMode::Decoded))
                    .isEmpty());
    const mail::TForward forward = mail::PrepareForward(message, {});
    EXPECT_LT(forward.Quoted.indexOf(QStringLiteral("Zed <zed@example.org> wrote:")),
              forward.Quoted.indexOf(QStringLiteral("body")));
}

// Gives each test a database of its own in a temporary directory, opened in this process through
// module_. Tests store messages and accounts that way, close the database and then run mailtool on
// the same file; the count test stays in this process throughout.
class MailForwardTool : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir_.isValid());
        // Both variables are set before the engine starts and the data module is created, so that
        // what reads them from then on is led into the temporary directory.
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
        environment_.Set("XDG_CONFIG_HOME", (dir_.path() + "/config").toStdString());
        ruv::StartDatabaseEngine();
        mail::RegisterMailEngine();
        db_ = dir_.path() + "/forward.ds3";
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZT_BINARY_DIR "/bin/System/Defaults.ds3"), db_));
        // QFile::copy takes over the permissions of its source, so a read-only Defaults.ds3 would
        // otherwise give a copy that the tests could not write to.
        QFile::setPermissions(db_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        module_ = std::make_unique<Tdm>();
        TVelmDB& base = *module_->Zentv;
        base.UseLocalEngine("Zentv");
        base.SetDatabaseFileName(db_.toStdString());
        base.SetConnected(true);
        ASSERT_TRUE(module_->OpenTables());
        module_->UserSignedIn = true;
        // store() asks for the inbox's id, so the default folders have to be there before a test
        // body runs.
        mail::MailOf(*module_)->EnsureDefaultMailFolders();
    }
    void TearDown() override
    {
        // TearDown also runs after a failed assertion in SetUp, when module_ may still be null,
        // and after tests that have closed the database themselves.
        if (module_ && module_->Connected())
            module_->CloseDatabase();
        // The data module goes before the engine it works with is stopped.
        module_.reset();
        ruv::StopDatabaseEngine();
    }
    // Puts a message into the inbox and returns its list id, the number mailtool takes. The
    // counter gives each stored message a different last argument, "f1", "f2" and so on.
    // EXPECT_TRUE is used because the ASSERT macros do not compile in a function that returns a
    // value.
    int store(const QByteArray& Bytes)
    {
        mail::TStored stored;
        EXPECT_TRUE(mail::StoreReceivedMessage(*module_, stored, mail::SpecialMailFolderId(*module_, mail::kMailInbox),
                                               -1, false, 0, MimeMessage::parse(Bytes, MimeMode::Raw), 0,
                                               "f" + std::to_string(++stores_)));
        return stored.ListId;
    }
    // Runs mailtool with the database path in front, so tests pass just the command and its
    // arguments; the exit code comes back in Status.
    QByteArray tool(const QStringList& Arguments, int& Status)
    {
        return RunTool(QStringLiteral(MAILTOOL), QStringList{db_} + Arguments, {}, Status);
    }

    // Declared first and therefore destroyed last, so the directory outlives the module and the
    // environment settings that refer to it.
    QTemporaryDir dir_;
    ScopedEnvironment environment_;
    QString db_;
    std::unique_ptr<Tdm> module_;
    int stores_ = 0;
};

// The subject holds "fw:" already and must stay unchanged. The second attachment is plain text
// like the body, so a part's type alone does not tell the two apart; its disposition does.
const QByteArray kForwardedWithTwoFiles =
    "MIME-Version: 1.0\r\nFrom: Zed <zed@example.org>\r\nTo: Me <me@example.org>\r\nSubject: Re: fw: plans\r\n"
    "Date: Mon, 01 Jun 2026 09:00:00 +0000\r\nMessage-ID: <two@example.org>\r\n"
    "Content-Type: multipart/mixed; boundary=\"bx\"\r\n\r\n"
    "--bx\r\nContent-Type: text/plain; charset=\"us-ascii\"\r\n\r\nThe plans themselves\r\n"
    "--bx\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"plan.pdf\"\r\n"
    "Content-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n"
    "--bx\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; filename=\"notes.txt\"\r\n\r\n"
    "some notes\r\n--bx--\r\n";

TEST_F(MailForwardTool, AForwardGoesOutWithoutTheAttachmentsFromTheAccountsAddress)
{
    const int id = store(kForwardedWithTwoFiles);
    const QString spool = dir_.path() + "/spool";
    QDir().mkpath(spool);
    QProcess smtp;
    smtp.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(ZT_SOURCE_DIR "/platform/mailtransfer/testdata/mail_peers.py"), "smtp", spool});
    ASSERT_TRUE(smtp.waitForStarted());
    // The peer script puts the port it listens on into this file, so the account below can only be
    // filled in once the file is there.
    ASSERT_TRUE(PumpUntil([&] { return QFile::exists(spool + "/port"); }));
    QFile portFile(spool + "/port");
    ASSERT_TRUE(portFile.open(QIODevice::ReadOnly));
    mail::TMailAccItemData account;
    account.Name = QStringLiteral("Home");
    account.FromAddress = QStringLiteral("me@example.org");
    account.SMTPHost = QStringLiteral("127.0.0.1");
    account.SMTPport = portFile.readAll().trimmed().toInt();
    int folder = 0;
    bool keyringMissing = false;
    ASSERT_GT(mail::InsertMailAccount(*module_, mail::MailOf(*module_)->Passwords, account, folder, -1, keyringMissing),
              0);
    // The tool process opens the same file, so the message and the account are stored and the
    // database closed before it starts.
    module_->CloseDatabase();

    int status = -1;
    QByteArray out =
        tool({"forward", QString::number(id), "--to", "friend@example.org", "--text", "Look at this"}, status);
    EXPECT_EQ(status, 0) << out.toStdString();
    smtp.kill();
    smtp.waitForFinished();
    // Prints one line to compare: subject, sender, recipient, the number of parts with a file
    // name, the number of attachments, and whether the added text, the forward header and the
    // forwarded text follow each other in this order.
    const char* script = R"(
import email, email.policy, sys
m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)
body = m.get_body(('plain',)).get_content()
names = [p.get_filename() for p in m.walk() if p.get_filename()]
print(m['Subject'], '|', m['From'], '|', m['To'], '|', len(names), len(list(m.iter_attachments())), '|',
      body.find('Look at this') < body.find('wrote:') < body.find('The plans themselves'))
)";
    out = RunTool(QStringLiteral("/usr/bin/python3"), {"-c", script, spool + "/001.eml"}, {}, status);
    // The sender is the recipient address that is also the stored account's, and "0 0" shows that
    // neither plan.pdf nor notes.txt went along.
    EXPECT_EQ(out.trimmed(), "Re: fw: plans | me@example.org | friend@example.org | 0 0 | True");
}

TEST_F(MailForwardTool, PrintWritesTheBodyOfARichAndAPlainMessageIntoAPdf)
{
    const int rich = store("MIME-Version: 1.0\r\nFrom: Ann <ann@example.org>\r\nTo: me@example.org\r\nSubject: Rich\r\n"
                           "Content-Type: text/html; charset=\"utf-8\"\r\n\r\n"
                           "<html><body><h1>Quarterly</h1><p>Rich <b>bold</b> paragraph words</p></body></html>\r\n");
    const int plain = store("From: Bob <bob@example.org>\r\nTo: me@example.org\r\nSubject: Plain\r\n\r\n"
                            "Plain printed line\r\n");
    module_->CloseDatabase();
    for (const auto& [id, words] : {std::pair<int, const char*>{rich, "Rich bold paragraph words"},
                                    std::pair<int, const char*>{plain, "Plain printed line"}}) {
        // The id in the name keeps the two outputs apart, so the second check cannot read the
        // first one's PDF.
        const QString pdf = dir_.path() + QStringLiteral("/out-%1.pdf").arg(id);
        int status = -1;
        const QByteArray out = tool({"print", QString::number(id), pdf}, status);
        ASSERT_EQ(status, 0) << out.toStdString();
        // The "-" makes pdftotext write to its standard output, which RunTool returns.
        const QByteArray text = RunTool(QStringLiteral("pdftotext"), {pdf, "-"}, {}, status);
        EXPECT_EQ(status, 0);
        // simplified() turns each run of white space into one space, so a line break in the page
        // layout does not split the expected words.
        EXPECT_TRUE(text.simplified().contains(words)) << text.toStdString();
    }
    int status = -1;
    // No message has this id, and the tool has to report that through its exit code.
    tool({"print", "999999", dir_.path() + "/none.pdf"}, status);
    EXPECT_NE(status, 0);
}

// While a check runs, folder counts are held back in memory and the stored ones stay as they were;
// once the check stops they are written in the order they were asked for.
TEST_F(MailForwardTool, CountsWrittenWhileACheckRunsWaitForItsEnd)
{
    const int id = store("From: Zed <zed@example.org>\r\nTo: me@example.org\r\nSubject: moved\r\n\r\nb\r\n");
    const int inbox = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
    const int spam = mail::SpecialMailFolderId(*module_, mail::kMailSpam);
    mail::TdmMail& slice = *mail::MailOf(*module_);
    // A server that takes the connection and never greets: the check runs
    // until it is stopped.
    QTcpServer silent;
    // Port 0 lets the system pick a free port, which is why serverPort() is read only after
    // listen().
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    mail::TMailAccItemData account;
    account.Name = QStringLiteral("Silent");
    account.POP3Host = QStringLiteral("127.0.0.1");
    account.POP3port = silent.serverPort();
    account.POP3username = QStringLiteral("user");
    account.Active = true;
    int folder = 0;
    bool keyringMissing = false;
    ASSERT_GT(mail::InsertMailAccount(*module_, slice.Passwords, account, folder, -1, keyringMissing), 0);
    ASSERT_EQ(slice.StartCheckingMails({}), mail::TdmMail::TStart::Started);
    // The rest of the test depends on a check still being under way; otherwise the counts would
    // have no reason to wait.
    ASSERT_TRUE(slice.MailCheckRunning());

    // Taken before the move, as the value the stored inbox counts must keep until the check ends.
    const mail::TFolderCounts before = mail::StoredFolderCounts(*module_, inbox);
    const mail::TMoveResult moved = slice.MoveMessageKeepingCounts(id, spam);
    ASSERT_EQ(moved.Moved.size(), 1u);
    EXPECT_TRUE(slice.HoldsCounts());
    EXPECT_EQ(mail::StoredFolderCounts(*module_, inbox), before);
    // The data module's own count writes wait in the same list, so what was
    // asked last is what stays: the inbox set to 7 after the move.
    module_->SetFolderItemCount(inbox, 7);
    // Together with the one message moved, this makes the 3 expected for the spam folder at the
    // end.
    module_->AddToFolderItemCount(spam, 2);
    EXPECT_EQ(mail::StoredFolderCounts(*module_, inbox), before);
    // Ending the check releases the held counts, so the stored values may be compared with the new
    // ones from here on.
    slice.StopMailThreads();
    EXPECT_FALSE(slice.HoldsCounts());
    // The move took one off before the count was set to 7. Written in the reverse order, the
    // result would be 6.
    EXPECT_EQ(mail::StoredFolderCounts(*module_, inbox).Items, 7);
    EXPECT_EQ(mail::StoredFolderCounts(*module_, spam).Items, 3);
}

}  // namespace
