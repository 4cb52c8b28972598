// HTML mail through the program, as a user sees it: a message with an HTML
// part and an inline picture stored into the Inbox, selected in the mail
// window, its preview laid out formatted (the runs, the table, only the
// message's own picture) and shot; pictures it names by file and by address
// are never read (a Python HTTP server on loopback sees no request).
#include "program/drive/drive_test_support.h"


#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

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

TEST(DriveMail, AnHtmlMessageShowsFormattedWithOnlyItsOwnPicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/office.zt3";
    ASSERT_TRUE(CopyDriveTemplate(file));

    // A loopback server that logs every request it gets.
    const QString log = dir.path() + "/requests.log";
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

    const QString local = dir.path() + "/local.png";
    {
        QFile picture(local);
        ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
        picture.write(png(5, 5, Qt::red));
    }
    const QByteArray html = "<html><head><link rel=\"stylesheet\" href=\"http://127.0.0.1:" + QByteArray::number(port) +
                            "/style.css\"></head><body><h2>Quarterly <i>news</i></h2>"
                            "<p>Dear reader, this is <b>important</b>: see <a href=\"http://example.org/report\">the report</a>.</p>"
                            "<table border=1><tr><td>Item</td><td>Count</td></tr><tr><td>Apples</td><td>3</td></tr></table>"
                            "<p><img src=\"cid:logo@example\"><img src=\"file://" + local.toUtf8() + "\">"
                            "<img src=\"http://127.0.0.1:" + QByteArray::number(port) + "/x.png\"></p></body></html>";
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
    server.kill();
    server.waitForFinished();
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join('\n').toStdString();
    const QString all = run.Lines.join('\n');
    EXPECT_EQ(run.LinesStartingWith("STORED ").size(), 1) << all.toStdString();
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

}  // namespace
