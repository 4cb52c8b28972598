// The plain-text viewer as a user reaches it in the running program: a
// message's source shown from the mail window, its status bar, its address
// followed, a selection made with the keyboard and saved, wrapping turned on
// and still on when the source is shown again, an RTF attachment viewed
// formatted, and a picture of the viewer.
#include "program/drive/drive_test_support.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void writeFile(const QString& Path, const QByteArray& Bytes)
{
    QFile file(Path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes);
}

TEST(DriveTextViewer, MessageSourceIsViewedFollowedSavedAndWrapped)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/office.zt3";
    ASSERT_TRUE(CopyDriveTemplate(file));
    const QByteArray source =
        "From: Ann <ann@example.org>\r\nTo: me@example.org\r\nSubject: Source please\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"bb\"\r\n\r\n--bb\r\nContent-Type: text/plain\r\n\r\n"
        "Details at www.example.org today.\r\n--bb\r\nContent-Type: application/rtf\r\n"
        "Content-Disposition: attachment; filename=\"letter.rtf\"\r\n\r\n"
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Dear {\\b Ann}\\par}\r\n--bb--\r\n";
    writeFile(dir.path() + "/source.eml", source);
    const QString saved = dir.path() + "/whole.txt";
    const QString shots = dir.path() + "/shots";

    ASSERT_TRUE(MakeQuietDriveHome(dir.path() + "/home"));
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ZENTAVO_SCREENSHOTS"), shots);
    const TDriveRun run = RunDrive(
        dir.path() + "/home",
        "section 9\nmail store " + dir.path() + "/source.eml\nmail select \"Source please\"\n"
        "mailpreview source\ntextview state\ntextview menu\ntextview links\n"
        "textview command Save Selection As...\n"
        "textview key Ctrl+A\ntextview state\n"
        "file " + saved + "\ntextview command Save As...\n"
        "textview click www.example.org\n"
        "textview command Word Wrapping\ntextview state\ntextview shot text-viewer-driven\ntextview close\n"
        "mailpreview source\ntextview state\ntextview key Escape\n"
        "mailpreview view letter.rtf\ntextview state\ntextview shot text-viewer-rtf\nquit\n",
        {file, "-nosplash"}, environment);
    const QString all = run.Lines.join('\n');
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << all.toStdString();

    // The saved file is the source as the program stored it, read back by
    // Python: its size and its line count are what the status bar showed.
    QProcess python;
    python.start("/usr/bin/python3", {"-c", "import sys; d = open(sys.argv[1], 'rb').read(); "
                                            "print(len(d), len(d.decode('utf-8').splitlines()), d.startswith(b'From: Ann'))",
                                      saved});
    ASSERT_TRUE(python.waitForFinished(30000));
    const QStringList figures = QString::fromUtf8(python.readAllStandardOutput()).trimmed().split(' ');
    ASSERT_EQ(figures.size(), 3) << all.toStdString();
    EXPECT_GE(figures[0].toInt(), source.size() - 4);
    EXPECT_EQ(figures[2], QStringLiteral("True"));

    const QStringList states = run.LinesStartingWith("TEXTVIEW ");
    ASSERT_EQ(states.size(), 6) << all.toStdString();
    EXPECT_EQ(states[0], "TEXTVIEW lines=" + figures[1] + " Lines size=" + figures[0] +
                             " bytes wrap=off selection=no copy=off saveselection=off");
    EXPECT_TRUE(states[1].endsWith("wrap=off selection=yes copy=on saveselection=on")) << states[1].toStdString();
    EXPECT_TRUE(states[2].contains("wrap=on")) << states[2].toStdString();
    EXPECT_EQ(states[3], QStringLiteral("TEXTVIEW closed"));
    EXPECT_TRUE(states[4].contains("wrap=on")) << states[4].toStdString();  // kept over closing
    EXPECT_TRUE(states[5].startsWith("TEXTVIEW lines=1 Lines size=")) << states[5].toStdString();

    EXPECT_EQ(run.LinesStartingWith("MENU "),
              (QStringList{"MENU Copy Selection to Clipboard", "MENU Select All", "MENU Select All and Copy",
                           "MENU Word Wrapping", "MENU Save As...", "MENU Save Selection As...", "MENU Cancel"}));
    EXPECT_TRUE(run.Lines.contains("TEXTLINK www.example.org")) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains("TEXTLINK ann@example.org")) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains("COMMAND Save Selection As... disabled")) << all.toStdString();
    EXPECT_TRUE(run.Lines.contains("FILE: Velm Zentavo  - Export Text as File|" + saved)) << all.toStdString();
    const QStringList launched = run.LinesStartingWith("LAUNCH ");
    ASSERT_EQ(launched.size(), 1) << all.toStdString();
    EXPECT_TRUE(launched[0].contains("www.example.org")) << launched[0].toStdString();

    // The RTF attachment: formatted, its one paragraph; the pictures show the viewer.
    EXPECT_TRUE(run.Lines.contains("VIEW text " + QString::number(QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Dear {\\b Ann}\\par}").size())))
        << all.toStdString();
    QImage shot(shots + "/text-viewer-driven.png");
    ASSERT_FALSE(shot.isNull());
    EXPECT_GT(shot.width(), 200);
    EXPECT_TRUE(QFile::exists(shots + "/text-viewer-rtf.png"));
}

}  // namespace
