// The mail preview's web pictures and attachments as a user reaches them in
// the running program: a message whose pictures are held back until
// "Allow Download of Images", then fetched from a loopback server; an
// attachment saved, viewed and its message's source shown; a header line
// turned on; the body's links. A GIF of the message plays with "Play
// Animated Images" and stops with "Do Not Play Animated Images".
#include "program/drive/drive_test_support.h"
#include "testing/support/python_reference.h"


#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The ASSERT leaves only this helper when the file cannot be opened: the failure is recorded, yet
// the calling test goes on. The function returns void because gtest's fatal assertions need that.
// The local QFile closes on return, which flushes the bytes, so the program started later reads a
// complete message.
void writeFile(const QString& Path, const QByteArray& Bytes)
{
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes);
}

// One run of the program covers the whole story. The messages are built and written first, a
// single script drives the window, and the assertions then read the printed lines in the order the
// script caused them.
TEST(DriveMailPreview, PicturesHeldBackThenAllowedAttachmentsSavedAndViewed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/office.zt3";
    ASSERT_TRUE(CopyDriveTemplate(file));

    // The server has to be up before the messages are built, because the picture addresses inside
    // them carry the port it prints on its first line.
    QProcess server;
    server.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(ZT_SOURCE_DIR "/sections/mail/window/testdata/picture_server.py")});
    ASSERT_TRUE(server.waitForReadyRead(30000));
    const QByteArray portLine = server.readLine().trimmed();
    ASSERT_TRUE(portLine.startsWith("PORT "));
    const QByteArray base = "http://127.0.0.1:" + portLine.mid(5);

    // The two pictures differ in size and in outcome: 24x16 is one the server delivers, 40x30 one
    // it does not. That lets the PICTURE lines below be told apart. The X-Mailer header and the
    // plain www address in the text serve the header and link commands of the script.
    const QByteArray pictures =
        "From: News <news@example.org>\r\nTo: me@example.org\r\nSubject: Web pictures\r\nX-Mailer: DriveMailer 2\r\n"
        "MIME-Version: 1.0\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
        "<html><body><p>See www.example.org today.</p><p><img src=\"" + base + "/pic/ff8800/a.png\" width=24 height=16>"
        "<img src=\"" + base + "/missing/b.png\" width=40 height=30></p></body></html>\r\n";
    const QByteArray files =
        "From: Dave <dave@example.org>\r\nTo: me@example.org\r\nSubject: Files for you\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"bb\"\r\n\r\n--bb\r\nContent-Type: text/plain\r\n\r\nThe files.\r\n"
        "--bb\r\nContent-Type: text/plain\r\nContent-Disposition: attachment; filename=\"notes.txt\"\r\n\r\n"
        "Some notes\r\n--bb--\r\n";
    writeFile(dir.path() + "/pictures.eml", pictures);
    writeFile(dir.path() + "/files.eml", files);
    const QString saved = dir.path() + "/saved-notes.txt";

    ASSERT_TRUE(MakeQuietDriveHome(dir.path() + "/home"));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ZENTAVO_SCREENSHOTS"), DriveScreenshotFolder());
    // Order matters here. Warning and pictures are printed once before the download is allowed and
    // once after waitpictures, so both states can be compared. Each "answer" or "file" line stands
    // ahead of the command whose question it serves. The save is scripted twice with the same path
    // to cover a target that already exists.
    const TDriveRun run = RunDrive(
        dir.path() + "/home",
        "section 9\nmail store " + dir.path() + "/pictures.eml\nmail select \"Web pictures\"\n"
        "mailpreview warning\nmailpreview pictures\n"
        "answer 6\nmailpreview allowimages\nmailpreview waitpictures\nmailpreview pictures\nmailpreview warning\n"
        "mailpreview links\nmailpreview header Mailer\nmail preview\nmailpreview source\n"
        "screenshot mail-preview-driven\n"
        "mail store " + dir.path() + "/files.eml\nmail select \"Files for you\"\nmailpreview attachments\n"
        "answer 6\nfile " + saved + "\nmailpreview save notes.txt\n"
        "answer 6\nfile " + saved + "\nmailpreview save notes.txt\n"
        "mailpreview view notes.txt\nquit\n",
        {file, "-nosplash"}, environment);
    const QString all = run.Lines.join('\n');
    // The server is needed until the run is over, since the pictures are fetched during it.
    // Stopping it ahead of the assertions means that a failing one, which returns at once, does
    // not leave a running process to the QProcess destructor.
    server.kill();
    server.waitForFinished();
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << all.toStdString();
    const QStringList warnings = run.LinesStartingWith("WARNING ");
    // The size is asserted, not just expected, because the lines below index into the list. The
    // same holds for the four picture lines.
    ASSERT_EQ(warnings.size(), 2) << all.toStdString();
    EXPECT_EQ(warnings[0], QStringLiteral("WARNING For your security, the 2 web images are not shown."));
    EXPECT_EQ(warnings[1], QStringLiteral("WARNING none"));
    const QStringList shown = run.LinesStartingWith("PICTURE ");
    // Two pictures printed twice make four lines: indexes 0 and 1 come from before the permission,
    // 2 and 3 from after it, in the order of the img tags.
    ASSERT_EQ(shown.size(), 4) << all.toStdString();
    EXPECT_TRUE(shown[0].startsWith(QStringLiteral("PICTURE waiting 24x16 "))) << shown[0].toStdString();
    EXPECT_EQ(shown[2], QStringLiteral("PICTURE shown 24x16 ") + QString::fromLatin1(base) + "/pic/ff8800/a.png");
    EXPECT_EQ(shown[3], QStringLiteral("PICTURE failed 40x30 ") + QString::fromLatin1(base) + "/missing/b.png");
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("ALWAYS on"))) << all.toStdString();
    EXPECT_FALSE(run.LinesStartingWith("DIALOG: ").filter(QStringLiteral("privacy")).isEmpty());
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("LINK www.example.org"))) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("HEADER Mailer on")));
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("HEADER Mailer: DriveMailer 2"))) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("SOURCELINE From: News <news@example.org>"))) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("ATTACHMENT notes.txt|text/plain|2"))) << all.toStdString();
    // The first save creates the file. The second meets it under the same name and must report
    // that nothing was written.
    EXPECT_EQ(run.LinesStartingWith("SAVE "),
              (QStringList{QStringLiteral("SAVE written"), QStringLiteral("SAVE not written")}));
    QFile written(saved);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("Some notes"));  // the line end before a boundary is the boundary's
    // The 10 is the length of "Some notes", the same text the saved file holds, so viewing and
    // saving agree on where the attachment ends.
    EXPECT_TRUE(run.Lines.contains(QStringLiteral("VIEW text 10"))) << all.toStdString();
}

TEST(DriveMailPreview, AnAnimatedPicturePlaysAndStopsWithItsCommands)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/office.zt3";
    ASSERT_TRUE(CopyDriveTemplate(file));
    const QString gif = dir.path() + "/moving.gif";
    // The GIF is made at test time by a script. Its exit code is checked before the file is
    // opened, so a failed script is reported here and not as a missing picture.
    ASSERT_EQ(RunProgram({"/usr/bin/python3", ZT_SOURCE_DIR "/platform/richtext/view/testdata/make_gif.py",
                          gif.toStdString(), "60", "40", "5", "ff0000", "0000ff"})
                  .exitCode,
              0);
    QFile picture(gif);
    ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
    // The picture travels inside the message: the img tag's "cid:" address names the part whose
    // Content-ID is the same text in angle brackets. No server and no download permission are
    // needed, unlike in the test above. Base64 keeps the binary GIF from clashing with the line
    // ends and boundaries around it.
    const QByteArray message =
        "From: Ann <ann@example.org>\r\nTo: me@example.org\r\nSubject: Moving picture\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/related; boundary=\"rr\"\r\n\r\n--rr\r\nContent-Type: text/html; charset=utf-8\r\n\r\n"
        "<html><body><p>It moves:</p><p><img src=\"cid:moving@example.org\"></p></body></html>\r\n"
        "--rr\r\nContent-Type: image/gif; name=\"moving.gif\"\r\nContent-Transfer-Encoding: base64\r\n"
        "Content-ID: <moving@example.org>\r\n\r\n" +
        picture.readAll().toBase64() + "\r\n--rr--\r\n";
    writeFile(dir.path() + "/moving.eml", message);
    ASSERT_TRUE(MakeQuietDriveHome(dir.path() + "/home"));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ZENTAVO_SCREENSHOTS"), QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    // The state is printed three times, untouched, after the off command and after the on command,
    // which gives the three ANIMATIONS lines expected below. Turning playback on again last also
    // leaves the picture moving for the screenshot.
    const TDriveRun run = RunDrive(dir.path() + "/home",
                                   "section 9\nmail store " + dir.path() +
                                       "/moving.eml\nmail select \"Moving picture\"\nmailpreview animations\n"
                                       "action actMessAnimateOff\nmailpreview animations\n"
                                       "action actMessAnimateOn\nmailpreview animations\n"
                                       "screenshot mail-preview-animated\nquit\n",
                                   {file, "-nosplash"}, environment);
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join('\n').toStdString();
    // Playing is the setting's default.
    EXPECT_EQ(run.LinesStartingWith("ANIMATIONS "),
              (QStringList{"ANIMATIONS playing=1 colours=2", "ANIMATIONS playing=0 colours=1",
                           "ANIMATIONS playing=1 colours=2"}))
        << run.Lines.join('\n').toStdString();
}

}  // namespace
