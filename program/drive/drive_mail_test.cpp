// HTML mail through the program, as a user sees it: a message with an HTML
// part and an inline picture stored into the Inbox, selected in the mail
// window, its preview laid out formatted (the runs, the table, only the
// message's own picture) and shot; pictures it names by file and by address
// are never read (a Python HTTP server on loopback sees no request). While
// a check hangs on a silent POP3 server the query searcher is disabled, and
// once it ends the counts agree with a recount.
#include "program/drive/drive_test_support.h"


#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A plain picture of one colour, encoded in memory. The size matters to the callers: it is how a
// test tells which picture was really loaded. The buffer must be open for writing before the image
// is saved into it.
QByteArray png(int Width, int Height, QColor Color)
{
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The message names three pictures: one it carries, one on disk and one on a loopback server. The
// sizes the program reports show which were loaded, and the server's log shows whether anything
// was fetched.
TEST(DriveMail, AnHtmlMessageShowsFormattedWithOnlyItsOwnPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/office.zt3";
    ASSERT_TRUE(CopyDriveTemplate(file));

    // A loopback server that logs every request it gets.
    const QString log = dir.path() + "/requests.log";
    // Port 0 lets the system pick a free port, which the script prints as its first line. The
    // flush is needed because output to a pipe is buffered and would not arrive while the server
    // runs. The log is opened only inside the request handler, so the file does not exist until a
    // first GET.
    QProcess server;
    server.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import http.server,sys\n"
                                 "class H(http.server.BaseHTTPRequestHandler):\n"
                                 "  def do_GET(self):\n"
                                 "    open(sys.argv[1],'a').write(self.path+'\\n'); self.send_response(404); self.end_headers()\n"
                                 "s=http.server.HTTPServer(('127.0.0.1',0),H)\n"
                                 "print(s.server_address[1],flush=True)\n"
                                 "s.serve_forever()\n"),
                  log});
    ASSERT_TRUE(server.waitForReadyRead(30000));
    const int port = server.readLine().trimmed().toInt();
    ASSERT_GT(port, 0);

    // A real, readable picture of 5x5, so that loading it would show as "5x5" and could not be
    // mistaken for a missing file. The block closes the file, and so writes it out, before the
    // program starts.
    const QString local = dir.path() + "/local.png";
    {
        QFile picture(local);
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        picture.write(png(5, 5, Qt::red));
    }
    // The style sheet and the last picture both point at the loopback server, so fetching either
    // one leaves a trace in the log.
    const QByteArray html = "<html><head><link rel=\"stylesheet\" href=\"http://127.0.0.1:" + QByteArray::number(port) +
                            "/style.css\"></head><body><h2>Quarterly <i>news</i></h2>"
                            "<p>Dear reader, this is <b>important</b>: see <a href=\"http://example.org/report\">the report</a>.</p>"
                            "<table border=1><tr><td>Item</td><td>Count</td></tr><tr><td>Apples</td><td>3</td></tr></table>"
                            "<p><img src=\"cid:logo@example\"><img src=\"file://" + local.toUtf8() + "\">"
                            "<img src=\"http://127.0.0.1:" + QByteArray::number(port) + "/x.png\"></p></body></html>";
    // The picture's Content-ID has angle brackets, the "cid:" address in the HTML does not; the
    // two must otherwise agree for the picture to be found.
    const QByteArray message =
        "From: News <news@example.org>\r\nTo: me@example.org\r\nSubject: Formatted news\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/related; boundary=\"b1\"\r\n\r\n--b1\r\nContent-Type: text/html; charset=utf-8\r\n\r\n" +
        html + "\r\n--b1\r\nContent-Type: image/png\r\nContent-ID: <logo@example>\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
        png(48, 24, Qt::blue).toBase64() + "\r\n--b1--\r\n";
    const QString eml = dir.path() + "/news.eml";
    {
        QFile out(eml);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(message);
    }

    ASSERT_TRUE(MakeQuietDriveHome(dir.path() + "/home"));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ZENTAVO_SCREENSHOTS"), DriveScreenshotFolder());
    const TDriveRun run = RunDrive(dir.path() + "/home",
                                   "section 9\nmail store " + eml + "\nmail select \"Formatted news\"\nmail preview\n"
                                   "mail formatted\nscreenshot mail-html-preview\nquit\n",
                                   {file, "-nosplash"}, environment);
    // The server has been up for the whole run, so a missing log cannot come from a server that
    // stopped early. The handler logs a request before answering it, so killing it here loses
    // none.
    server.kill();
    server.waitForFinished();
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join('\n').toStdString();
    const QString all = run.Lines.join('\n');
    EXPECT_EQ(run.LinesStartingWith("STORED ").size(), 1) << all.toStdString();
    // The letters before each text are its styles. "news" is "bi" because the heading adds bold to
    // its own italics.
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("TEXT b important"))) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("TEXT bi news"))) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("TEXT ul the report"))) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("TABLE 2 2"))) << all.toStdString();
    // The message's own picture, and placeholders for the file and the
    // address, neither of which is read.
    EXPECT_EQ(run.LinesStartingWith("PICTURE "),
              (QStringList{QStringLiteral("PICTURE cid:logo@example 48x24"),
                           QStringLiteral("PICTURE file://") + local + QStringLiteral(" 32x32"),
                           QStringLiteral("PICTURE http://127.0.0.1:%1/x.png 32x32").arg(port)}))
        << all.toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("Dear reader, this is important: see the report."))) << all.toStdString();
    EXPECT_EQ(run.LinesStartingWith("SCREENSHOT ").size(), 1);
    EXPECT_FALSE(QFile::exists(log)) << "the server was asked for something";
}

// The program is started with its input left open instead of through RunDrive, because the server
// has to be killed halfway: the first commands run while the check hangs, the rest after it has
// ended.
TEST(DriveMail, TheQuerySearcherWaitsForAHangingCheck)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString box = dir.path() + "/box";
    ASSERT_TRUE(QDir().mkpath(box));
    for (int n = 1; n <= 2; ++n) {
        QFile file(box + QStringLiteral("/m%1.eml").arg(n));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("From: Ann <ann@example.org>\r\nTo: me@example.org\r\nSubject: Waiting %1\r\n\r\n"
                                  "Hello %1\r\n")
                       .arg(n)
                       .toUtf8());
    }
    QProcess pop3;
    pop3.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral(ZT_SOURCE_DIR "/sections/mail/engine/testdata/pop3_server.py"), box, "--hang", "2"});
    ASSERT_TRUE(pop3.waitForStarted());
    // Waits up to 15 seconds (300 times 50 ms) for the server to write its port. If the file never
    // comes, opening it below ends the test.
    for (int i = 0; i < 300 && !QFile::exists(box + "/port"); ++i)
        QThread::msleep(50);
    QFile portFile(box + "/port");
    ASSERT_TRUE(portFile.open(QIODevice::ReadOnly));
    const std::string port = portFile.readAll().trimmed().toStdString();
    const QString file = dir.path() + "/office.zt3";
    ASSERT_TRUE(CopyDriveTemplate(file));
    // The account receives but does not send, so the check depends on the POP3 server alone.
    DriveSql(file, "INSERT INTO EmailAccounts (Name, FromAddress, POP3Host, POP3port, POP3login, POP3username, "
                   "POP3password, Active, ActiveSend) VALUES ('Home', 'me@example.org', '127.0.0.1', " +
                       port + ", TRUE, 'mailuser', 'right-password', TRUE, FALSE)");
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    QProcessEnvironment environment;
    // A socket path that does not exist keeps the program off the session bus of the desktop
    // running the tests.
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.path() + "/no-bus");
    QProcess drive;
    StartDrive(drive, home, {file, "-nosplash"}, environment);
    ASSERT_TRUE(drive.waitForStarted());
    // The wait gives the check time to fetch the first message and get stuck before the action is
    // tried. "state" comes last, so its line tells that the action has been dealt with.
    drive.write("section 9\nmail checkstart\nwait 1500\naction actLaunchQuerySearcher\nstate\n");
    QByteArray output;
    // Gives up after about a minute. The output is collected and searched as a whole, since "STATE
    // " may arrive split over two reads. Running out of time is not reported here; the missing
    // lines fail the checks below.
    for (int i = 0; i < 600 && !output.contains("STATE "); ++i) {
        drive.waitForReadyRead(100);
        output += drive.readAllStandardOutput();
    }
    // The server stops hanging by going away; the check ends with its error.
    pop3.kill();
    pop3.waitForFinished();
    // The counts may be read only after "checkwait", when the check no longer changes the folders.
    drive.write("mail checkwait\nmailbox counts\nquit\n");
    drive.closeWriteChannel();
    ASSERT_TRUE(drive.waitForFinished(120000));
    output += drive.readAllStandardOutput();
    const QStringList lines = QString::fromUtf8(output).split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(drive.exitCode(), 0) << output.toStdString();
    EXPECT_TRUE(lines.contains("CHECK started running=1")) << output.toStdString();
    EXPECT_TRUE(lines.contains("ACTION actLaunchQuerySearcher disabled")) << output.toStdString();
    EXPECT_TRUE(lines.contains("CHECK done")) << output.toStdString();
    // The first message came in; the counts of every folder agree with a recount.
    QMap<QString, QStringList> byFolder;
    for (const QString& line : lines)
        for (const char* kind : {"ROWCOUNTS ", "RECOUNT "})
            if (line.startsWith(QLatin1String(kind))) {
                // A folder's name may contain spaces, so the line is cut from its end: the last 11
                // words are the values, the first is the kind, and the rest is the name. With a
                // name of two words there are 14 words, and mid(1, 2) takes just the name.
                const QStringList words = line.split(' ');
                byFolder[words.mid(1, words.size() - 12).join(' ')] << words.mid(words.size() - 11).join(' ');
            }
    // Without this the loop below would pass with nothing compared.
    ASSERT_FALSE(byFolder.isEmpty()) << output.toStdString();
    for (auto at = byFolder.begin(); at != byFolder.end(); ++at) {
        // A folder that has only one of the two lines stops here, before the second entry is read.
        ASSERT_EQ(at.value().size(), 2) << at.key().toStdString();
        EXPECT_EQ(at.value()[0], at.value()[1]) << at.key().toStdString();
    }
    // Read from the database after the program has ended: the message fetched before the hang was
    // kept although the check itself failed.
    EXPECT_NE(DriveSql(file, "SELECT Subject FROM EmailList").find("Waiting 1"), std::string::npos);
}

}  // namespace
