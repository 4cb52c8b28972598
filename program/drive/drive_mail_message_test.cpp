// The message window on received messages through the program, as a user
// does it: a message with two attachments opened from the list (read-only,
// its attachments counted, a picture previewed), answered, forwarded from
// the list and from its window to aiosmtpd, moved to a chosen folder,
// deleted and sent to Spam, previewed for printing and printed into a PDF;
// then a compose window whose templates panel puts a stored draft in place
// of the message. Python's email reads what arrived, pdftotext the PDF, and
// ztsql recounts every mail folder's counts.
#include "program/drive/drive_mail_test_support.h"

#include "testing/support/python_reference.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace {

QByteArray roadMessage(const QByteArray& Subject, const QByteArray& Id, QRgb Colour)
{
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return "MIME-Version: 1.0\r\nFrom: Zed <zed@example.org>\r\nTo: Me <me@example.org>\r\n"
           "Reply-To: answers@example.org\r\nSubject: " +
           Subject + "\r\nDate: Mon, 01 Jun 2026 09:00:00 +0000\r\nMessage-ID: <" + Id +
           "@example.org>\r\nContent-Type: multipart/mixed; boundary=\"rb\"\r\n\r\n"
           "--rb\r\nContent-Type: text/plain; charset=\"us-ascii\"\r\n\r\nRoad body of " +
           Subject +
           "\r\n--rb\r\nContent-Type: image/png\r\nContent-Disposition: attachment; filename=\"chart.png\"\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" +
           png.toBase64() +
           "\r\n--rb\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; filename=\"notes.txt\"\r\n\r\n"
           "notes\r\n--rb--\r\n";
}

std::string mailSqlValue(const QString& File, const std::string& Sql)
{
    const ProgramResult result = RunProgram({ZT_ZTSQL, "-c", Sql, File.toStdString()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const QStringList lines = QString::fromStdString(result.output).trimmed().split(QLatin1Char('\n'));
    return lines.size() > 1 ? lines.back().trimmed().toStdString() : std::string();
}

// ztsql's rows of Sql (the header line left out; a NULL is an empty text).
std::vector<QStringList> ztsqlRows(const QString& File, const std::string& Sql)
{
    const ProgramResult result = RunProgram({ZT_ZTSQL, "-c", Sql, File.toStdString()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    std::vector<QStringList> rows;
    const QStringList lines = QString::fromStdString(result.output).split(QLatin1Char('\n'));
    for (qsizetype i = 1; i < lines.size(); ++i)
        if (!lines[i].isEmpty())
            rows.push_back(lines[i].split(QLatin1Char('\t')));
    return rows;
}

TEST(DriveMailMessage, ReadForwardMoveDeletePrintAndATemplateAsAUserDoes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TDriveSmtpAccount account;
    ASSERT_TRUE(account.Start(dir.path()));
    const QString& file = account.File;
    const QString& spool = account.Spool;
    QStringList emls;
    const std::pair<const char*, QRgb> messages[] = {
        {"Quarterly plans", qRgb(0, 160, 0)}, {"Fwd: numbers", qRgb(0, 0, 200)}, {"Spam offer", qRgb(200, 0, 0)}};
    for (const auto& [subject, colour] : messages) {
        const QString path = dir.path() + QStringLiteral("/m%1.eml").arg(emls.size() + 1);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(roadMessage(subject, "road" + QByteArray::number(emls.size() + 1), colour));
        emls << path;
    }
    ASSERT_TRUE(MakeQuietDriveHome(dir.path() + "/home"));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ZENTAVO_SCREENSHOTS"), DriveScreenshotFolder());

    // The first run makes the mail folders and stores the messages.
    TDriveRun run = RunDrive(dir.path() + "/home",
                             "section 9\nmail store " + emls[0] + "\nmail store " + emls[1] + "\nmail store " +
                                 emls[2] + "\nquit\n",
                             {file, "-nosplash"}, environment);
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join('\n').toStdString();
    ASSERT_EQ(run.LinesStartingWith("STORED ").size(), 3);
    const QString first = run.LinesStartingWith("STORED ")[0].mid(7), second = run.LinesStartingWith("STORED ")[1].mid(7),
                  third = run.LinesStartingWith("STORED ")[2].mid(7);
    const QString general = QString::fromStdString(mailSqlValue(file, "SELECT id FROM Folders WHERE FolderType = 1301"));
    ASSERT_FALSE(general.isEmpty());

    const QString pdf = dir.path() + "/printed.pdf";
    const QString script =
        "section 9\n"
        // A draft that serves as a template.
        "compose new\n"
        "compose field from me@example.org\n"
        "compose field to team@example.org\n"
        "compose field subject Team template\n"
        "compose body \"Template words for the team\"\n"
        "compose drafts\n"
        // Reading: read-only, attachments counted, the picture previewed.
        "message open " + first + "\n"
        "message state\n"
        "message attachment 1\n"
        "message shot mail-read-drive\n"
        "message reply\n"
        "message open " + first + "\n"
        // Printing: the preview shown and looked at, then a PDF.
        "preview status|shot mail-print-preview\n"
        "message preview\n"
        "printto " + pdf + "\n"
        "message print\n"
        // Forward from the list, and from a reading window.
        "message forward " + first + "\n"
        "message state\n"
        "message to friend@example.org\n"
        "message send\n"
        "message open " + second + "\n"
        "message forwardwindow\n"
        "message to friend@example.org\n"
        "message send\n"
        // Move keeps the window; Delete and Spam close it.
        "message open " + first + "\n"
        "choosefolder " + general + "\n"
        "message move\n"
        "message delete\n"
        "message open " + third + "\n"
        "message spam\n"
        "mail list\n"
        // The templates panel of a new message.
        "message compose\n"
        "message templates on\n"
        "message template Team template\n"
        "message state\n"
        "message replace\n"
        "message shot mail-templates-drive\n"
        "message state\n"
        "quit\n";
    run = RunDrive(dir.path() + "/home", script, {file, "-nosplash"}, environment);
    account.Stop();
    const QString all = run.Lines.join('\n');
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << all.toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("MESSAGE Zentavo - Mailer Message mode=2"))) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("TAB &Attachments (2)"))) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("MODE 2 readonly=1"))) << all.toStdString();
    EXPECT_EQ(run.LinesStartingWith("ATTACHMENT chart.png picture=1 folder=/").size(), 1) << all.toStdString();
    EXPECT_EQ(run.LinesStartingWith("MESSAGE Zentavo - Reply to Mail Message mode=1").size(), 1) << all.toStdString();
    EXPECT_EQ(run.LinesStartingWith("PREVIEW Page 1 of 1").size(), 1) << all.toStdString();
    EXPECT_EQ(run.LinesStartingWith("PRINT offered=").size(), 1) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("MESSAGE Zentavo - Forward Message mode=0"))) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("FIELD subject Fw: Quarterly plans"))) << all.toStdString();
    EXPECT_EQ(run.LinesStartingWith("MESSAGE Zentavo - Forwarded Mail Message mode=0").size(), 1) << all.toStdString();
    EXPECT_EQ(run.LinesStartingWith("MESSAGE sent").size(), 2) << all.toStdString();
    EXPECT_EQ(run.LinesStartingWith("MESSAGE moved").size(), 3) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("TEMPLATE Team template|team@example.org|"))) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("TREE   Team template"))) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("FIELD subject Team template"))) << all.toStdString();
    EXPECT_EQ(run.LinesStartingWith("SCREENSHOT ").size(), 3) << all.toStdString();

    const char* check = R"(
import email, email.policy, sys
for name in sys.argv[1:]:
    m = email.message_from_bytes(open(name, 'rb').read(), policy=email.policy.default)
    files = sum(1 for p in m.walk() if p.get_filename())
    print(m['Subject'], '|', m['From'], '|', files)
)";
    const ProgramResult python = RunProgram(
        {"/usr/bin/python3", "-c", check, (spool + "/001.eml").toStdString(), (spool + "/002.eml").toStdString()});
    EXPECT_EQ(python.output, "Fw: Quarterly plans | me@example.org | 0\nFW: Fwd: numbers | me@example.org | 0\n");
    const ProgramResult text = RunProgram({"pdftotext", pdf.toStdString(), "-"});
    EXPECT_NE(text.output.find("Road body of Quarterly plans"), std::string::npos) << text.output;

    // Every mail folder's stored counts equal a recount of EmailList.
    std::map<int, std::pair<int, int>> recount;  // folder: items, read by group 0
    for (const QStringList& row : ztsqlRows(file, "SELECT FolderId, HasReadMU FROM EmailList")) {
        auto& counts = recount[row.value(0).toInt()];
        ++counts.first;
        counts.second += row.value(1).toUInt() & 1u;
    }
    const std::vector<QStringList> folders =
        ztsqlRows(file, "SELECT id, NumOfItems, numofread_user1 FROM Folders WHERE FolderType >= 1300 AND "
                        "FolderType < 1400");
    ASSERT_GE(folders.size(), 7u);
    for (const QStringList& folder : folders) {
        const auto counts = recount[folder.value(0).toInt()];
        EXPECT_EQ(folder.value(1).toInt(), counts.first) << "folder " << folder.value(0).toStdString();
        EXPECT_EQ(folder.value(2).toInt(), counts.second) << "folder " << folder.value(0).toStdString();
    }
    EXPECT_EQ(mailSqlValue(file, "SELECT COUNT(*) AS n FROM EmailList WHERE FolderId = " + general.toStdString()), "0");
}

}  // namespace
