// Links in a note as a user meets them: addresses typed into a new note
// become links by themselves two seconds later, "Clear Auto Marked URLs"
// turns them back, the Hyperlinks page lists them, a note link's hint names
// the note, and with strict domains an unknown top-level domain stays plain.
#include "program/drive/drive_test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void writeSettings(const QString& Home, const QString& Lines)
{
    QDir().mkpath(Home);
    QFile settings(Home + QStringLiteral("/ZentavoSettings.ini"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write((QStringLiteral("[App]\nConfirmZentvExit=0\n") + Lines).toUtf8());
}

TEST(DriveEditorLinks, TypedAddressesBecomeLinksAndClearingTurnsThemBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    writeSettings(home, "AutoScanDocForHyperLinks=1\n");
    const TDriveRun first = RunDrive(home,
                                     CreateDatabaseScript(dir.path() + "/links") +
                                         "section 4\nnotes add-notebook Web\nnotes add-note Addresses\n"
                                         "notes edit\ntype See www.example.com, then mail ann@example.org\n"
                                         "editor links\nwait 2600\neditor links\n"
                                         "editor clear-links\neditor links\nnotes text\nquit\n",
                                     {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString() << first.ErrorOutput.toStdString();
    // Nothing before the timer ran out; both addresses after it, the comma plain.
    EXPECT_EQ(first.LinesStartingWith("LINK "),
              (QStringList{"LINK 12 www.example.com", "LINK 8 ann@example.org"}))
        << first.Lines.join('\n').toStdString();
    EXPECT_EQ(first.LinesStartingWith("LINKS "), QStringList{"LINKS count=0"});
    EXPECT_EQ(first.LinesStartingWith("TEXT "), QStringList{"TEXT See www.example.com, then mail ann@example.org"});
    const QStringList added = first.LinesStartingWith("NOTES added ");
    ASSERT_EQ(added.size(), 2);
    const QString note = added[1].mid(12);

    // A second run: a note link names the note; strict domains leave .zz plain.
    writeSettings(home, "WantStrictDomains=1\nCurrentDatabaseFileName=" + dir.path() + "/links.zt3\n");
    const TDriveRun second = RunDrive(home,
                                      "section 4\nselect " + note +
                                          "\nnotes add-note Links\nnotes edit\ntype plennick://id." + note +
                                          "#harbour www.example.zz\neditor scan-links\neditor links\n"
                                          "editor hint item 0\nquit\n",
                                      {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString() << second.ErrorOutput.toStdString();
    EXPECT_EQ(second.LinesStartingWith("LINKS "), QStringList{"LINKS count=1"}) << second.Lines.join('\n').toStdString();
    EXPECT_EQ(second.LinesStartingWith("LINK "), QStringList{"LINK 100 Addresses"});
    EXPECT_EQ(second.LinesStartingWith("HINT "), QStringList{"HINT Ctrl+LeftClick to launch \\nAddresses (harbour)"});
    EXPECT_EQ(second.LinesStartingWith("STATUS "), QStringList{"STATUS Ctrl+LeftClick to launch: Addresses (harbour)"});
}

}  // namespace
