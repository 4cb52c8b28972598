// Composing mail through the program, as a user does it: "Compose Mail
// Message" with the sender, recipients, CC, subject, typed text, a picture,
// a file and High priority; saved to Drafts, opened again, saved to the
// Outbox and sent from there with "Send Selected Mail" to aiosmtpd; what
// arrived read by Python's email, the folders' rows counted by ztsql. A
// common phrase added in "Quotes and Phrases" reaches From, To and the plain
// body from their pop-up menus. A reply kept in the Outbox and sent from it
// after a restart marks its original replied.
#include "program/drive/drive_mail_test_support.h"

#include "testing/support/python_reference.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Runs the real program from a text script against a local mail server, then judges it from
// outside: by the lines it printed, the message the server spooled and the rows left in the
// database file. Each test starts the account first, because its file is what the program opens,
// and prepares a home folder before the run. Within a script the commands depend on each other
// through the driver's current window and last stored id, so their order matters. Database and
// spool are read after the program has ended, when the sending is over.
TEST(DriveMailCompose, AComposedMessageGoesThroughDraftsAndTheOutboxToTheServer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TDriveSmtpAccount account;
    ASSERT_TRUE(account.Start(dir.path()));
    // References into the account, so it must outlive them.
    const QString& file = account.File;
    const QString& spool = account.Spool;

    QImage image(60, 40, QImage::Format_RGB32);
    image.fill(QColor(30, 120, 200));
    const QString picture = dir.path() + "/chart.png";
    ASSERT_TRUE(image.save(picture));
    // The inner block closes the file at its end, which writes the buffered bytes out before the
    // program attaches it.
    const QString attachment = dir.path() + "/figures.csv";
    {
        QFile out(attachment);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("year,value\n2026,3\n");
    }

    ASSERT_TRUE(MakeQuietDriveHome(dir.path() + "/home"));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ZENTAVO_SCREENSHOTS"), DriveScreenshotFolder());
    // The order carries state: "drafts" closes the window and records its id, which "open last"
    // then needs, as that id starts at 0. "outbox" must come before "sendselected", which looks
    // for an Outbox row whose subject equals the text exactly. The quotes around the body text
    // keep its trailing space, since the driver trims its arguments before it removes the quotes.
    const QString script = "section 9\n"
                           "compose new\n"
                           "compose field from \"Me <me@example.org>\"\n"
                           "compose field to you@example.net\n"
                           "compose field cc copy@example.net\n"
                           "compose field subject Drive compose\n"
                           "compose body \"Hello from the driver. \"\n"
                           "compose picture " + picture + "\n"
                           "compose attach " + attachment + "\n"
                           "compose priority 1\n"
                           "compose state\n"
                           "screenshot mail-compose-drive\n"
                           "compose drafts\n"
                           "compose open last\n"
                           "compose state\n"
                           "compose outbox\n"
                           "compose sendselected \"Drive compose\"\n"
                           "mail folders\n"
                           "quit\n";
    const TDriveRun run = RunDrive(dir.path() + "/home", script, {file, "-nosplash"}, environment);
    account.Stop();
    const QString all = run.Lines.join('\n');
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << all.toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("COMPOSE Zentavo - Compose New Mail Message"))) << all.toStdString();
    // Two, one from each "compose state": before the draft is stored and after it is opened again.
    // The caption counts 1 although a picture was inserted too, so the inline picture must not
    // turn into an attachment on the way through Drafts.
    EXPECT_EQ(run.LinesStartingWith("TAB &Attachments (1)").size(), 2) << all.toStdString();
    // Three: the echo of "compose priority" and one line from each of the two states. The CC line
    // below adds up the same way, with the echo of "compose field".
    EXPECT_EQ(run.LinesStartingWith("PRIORITY This message is High Priority").size(), 3) << all.toStdString();
    EXPECT_EQ(run.LinesStartingWith("FIELD cc copy@example.net").size(), 3) << all.toStdString();
    // One for "drafts" and one for "outbox"; a failed store prints "COMPOSE not stored" and is
    // missing from the count.
    EXPECT_EQ(run.LinesStartingWith("COMPOSE stored ").size(), 2) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("COMPOSE Zentavo - Edit Draft Mail Message"))) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("SENDSELECTED started"))) << all.toStdString();
    EXPECT_EQ(run.LinesStartingWith("SCREENSHOT ").size(), 1);

    // The tree function writes a multipart type with its children in brackets, recursively, so the
    // nesting is compared along with the types. The angle brackets are stripped from Content-ID
    // because the HTML names the picture as "cid:" and the bare id. A message without an HTML body
    // makes the script raise, which shows as a nonzero exit code.
    const char* check = R"(
import email, email.policy, sys
m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)
def tree(p):
    return p.get_content_type() + ('(' + ','.join(tree(c) for c in p.iter_parts()) + ')' if p.is_multipart() else '')
html = m.get_body(('html',)).get_content()
inline = [p for p in m.walk() if p.get_content_disposition() == 'inline']
files = [p.get_filename() for p in m.walk() if p.get_content_disposition() == 'attachment']
print(sum(len(p.defects) for p in m.walk()), tree(m), m['Subject'], m['X-Priority'], m['Cc'],
      'Hello from the driver.' in html, [p.get_filename() for p in inline],
      all(('cid:' + p['Content-ID'].strip('<>')) in html for p in inline), files)
)";
    const ProgramResult python = RunProgram({"/usr/bin/python3", "-c", check, (spool + "/001.eml").toStdString()});
    EXPECT_EQ(python.exitCode, 0) << python.output;
    // Priority command 1 counts from 0, so it arrives as X-Priority 2. The picture arrives as
    // image1.png and not chart.png, because the driver hands the editor just the format and bytes
    // of the file, without its name.
    EXPECT_EQ(python.output,
              "0 multipart/related(text/html,image/png,application/octet-stream) Drive compose 2 copy@example.net True "
              "['image1.png'] True ['figures.csv']\n");
    // The element type of the list is deduced from the first pair, so that one is spelled out and
    // the others can be plain braces.
    for (const auto& [sql, expected] :
         {std::pair<std::string, std::string>{"SELECT COUNT(*) AS n FROM EmailList l, Folders f WHERE f.id = l.FolderId "
                                              "AND f.FolderType = 1320",
                                              "1"},
          {"SELECT COUNT(*) AS n FROM EmailList l, Folders f WHERE f.id = l.FolderId AND f.FolderType = 1340", "1"},
          {"SELECT COUNT(*) AS n FROM EmailList l, Folders f WHERE f.id = l.FolderId AND f.FolderType = 1330", "0"}}) {
        const ProgramResult counted = RunProgram({ZT_ZTSQL, "-c", sql, file.toStdString()});
        ASSERT_EQ(counted.exitCode, 0) << counted.output;
        // The count is the last line of the trimmed output; whatever is printed above it is
        // ignored.
        EXPECT_EQ(QString::fromStdString(counted.output).trimmed().split('\n').back().trimmed().toStdString(), expected)
            << sql << "\n" << counted.output;
    }
}

TEST(DriveMailCompose, ACommonPhraseReachesFromToAndThePlainBody)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TDriveSmtpAccount account;
    ASSERT_TRUE(account.Start(dir.path()));
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    {
        // Appended after the home is made, so that settings already there stay. The body must be
        // plain here, because "compose phrase body" opens the context menu of the plain editor.
        QFile settings(home + "/ZentavoSettings.ini");
        ASSERT_TRUE(settings.open(QIODevice::Append));
        settings.write("MailMessageFormat_Plain=1\n");
    }
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ZENTAVO_SCREENSHOTS"), QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    // The empty quotes clear the sender, so the phrase found in From later comes from the menu.
    // "Kind regards" is just the start of the entry, which is how the driver searches.
    const TDriveRun run = RunDrive(home,
                                   "phrases open\nphrases select Writing\nphrases add |Kind regards from the team\n"
                                   "phrases close\nsection 9\ncompose new\ncompose field from \"\"\n"
                                   "compose phrase from Kind regards\ncompose phrase to Kind regards\n"
                                   "compose phrase body Kind regards\ncompose state\n"
                                   "screenshot mail-compose-phrases\nquit\n",
                                   {account.File, "-nosplash"}, environment);
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join('\n').toStdString();
    const QString all = run.Lines.join('\n');
    // Comparing the whole list also catches a "PHRASE none" line, which names the entries seen
    // instead.
    EXPECT_EQ(run.LinesStartingWith("PHRASE "), (QStringList{"PHRASE chosen", "PHRASE chosen", "PHRASE chosen"}))
        << all.toStdString();
    const QStringList fields = run.LinesStartingWith("FIELD ");
    // The echo of "compose field from" is among these lines too, without the phrase, so a match
    // has to come from "compose state". The full sentence is looked for, which shows that the
    // entry was pasted and not the shorter search text.
    EXPECT_FALSE(fields.filter(QRegularExpression("^FIELD from .*Kind regards from the team")).isEmpty())
        << all.toStdString();
    EXPECT_FALSE(fields.filter(QRegularExpression("^FIELD to .*Kind regards from the team")).isEmpty())
        << all.toStdString();
    EXPECT_FALSE(run.LinesStartingWith("BODYTEXT ").filter("Kind regards from the team").isEmpty())
        << all.toStdString();
}

TEST(DriveMailCompose, AReplySentFromTheOutboxAfterARestartMarksItsOriginal)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TDriveSmtpAccount account;
    ASSERT_TRUE(account.Start(dir.path()));
    const QString original = dir.path() + "/question.eml";
    {
        QFile out(original);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // Written in binary mode, so the CRLF line ends stay as they are. The Message-ID is what
        // the reply's In-Reply-To is compared with at the end.
        out.write("From: Ann <ann@example.org>\r\nTo: me@example.org\r\nSubject: A question\r\n"
                  "Message-ID: <question-7@example.org>\r\nDate: Tue, 1 Dec 2026 10:00:00 +0000\r\n\r\n"
                  "Shall we meet?\r\n");
    }
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const TDriveRun first = RunDrive(home,
                                     "section 9\nmail store " + original +
                                         "\nmail select \"A question\"\nmail replyoutbox \"Yes, at noon. \"\nquit\n",
                                     {account.File, "-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.ErrorOutput.toStdString() << first.Lines.join('\n').toStdString();
    EXPECT_EQ(first.LinesStartingWith("REPLY "), QStringList{"REPLY outbox"}) << first.Lines.join('\n').toStdString();
    // Still unreplied after the first run: putting a reply in the Outbox must not mark the
    // original.
    EXPECT_NE(DriveSql(account.File, "SELECT HasRepliedTo FROM EmailList WHERE Subject = 'A question'").find("False"),
              std::string::npos);
    // A new start: the reply goes from the Outbox.
    const TDriveRun second = RunDrive(home, "section 9\ncompose sendselected \"Re: A question\"\nquit\n",
                                      {account.File, "-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.ErrorOutput.toStdString() << second.Lines.join('\n').toStdString();
    EXPECT_EQ(second.LinesStartingWith("SENDSELECTED "), QStringList{"SENDSELECTED started"})
        << second.Lines.join('\n').toStdString();
    account.Stop();
    // The driver prints "started" after waiting for the send and running its last events, so the
    // mark should be in the file by now.
    const std::string marked = DriveSql(account.File, "SELECT HasRepliedTo FROM EmailList WHERE Subject = 'A question'");
    EXPECT_NE(marked.find("True"), std::string::npos) << marked;
    // The server got the reply once, answering the original.
    const QStringList spooled = QDir(account.Spool).entryList({"*.eml"}, QDir::Files);
    // One file also shows that the first run sent nothing, as the server ran through both. It is
    // an assertion because the name is taken from the first entry below.
    ASSERT_EQ(spooled.size(), 1);
    const std::string parsed = RunPython(
        "import email, email.policy\nm = email.message_from_binary_file(open('" +
        (account.Spool + "/" + spooled[0]).toStdString() +
        "', 'rb'), policy=email.policy.default)\nprint(len(m.defects), m['In-Reply-To'], m['Subject'])\n");
    EXPECT_EQ(parsed, "0 <question-7@example.org> Re: A question\n");
}

}  // namespace
