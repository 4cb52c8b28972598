// The frame around every section window on the sample database at
// 1280x800: each menu title once with "Help" last, the first commands of
// each section toolbar row in view; a renamed notebook's new name in the
// section header.
#include "program/drive/drive_test_support.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Lies in the build tree, so a test that changes data works on a copy of it.
const QString kShippedSample = QStringLiteral(ZT_BINARY_DIR "/bin/System/Zentavo Sample Database.zt3");

// Joins the printed lines and the error output, so that a failed check shows the whole run.
QString transcriptOf(const TDriveRun& Run) { return Run.Lines.join('\n') + '\n' + Run.ErrorOutput; }

// Visits the sections in one run at a fixed window size, then checks the MENUS and TOOLBAR lines
// from the transcript. The size matters because a toolbar's width decides which commands overflow.
TEST(DriveFrame, EverySectionWindowHasOneMenuBarAndItsFirstCommandsInView)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    // The size is set once, before the loop: "windowsize" resizes the top-level window, not just
    // the section inside it.
    QString script = "clock 2027-01-03 12:00\nlink ztsys://OpenSampleDatabase\nwindowsize 1280 800\n";
    for (int section = 0; section < 14; ++section)
        script += QString("section %1\nwait 200\nmenus\ntoolbars\n").arg(section);
    const TDriveRun run = RunDrive(home, script + "quit\n", {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << transcriptOf(run).toStdString();
    const QStringList menus = run.LinesStartingWith("MENUS ");
    // One MENUS line per section visited; a section without a menu bar makes "menus" fail instead
    // of printing one.
    ASSERT_EQ(menus.size(), 14) << transcriptOf(run).toStdString();
    for (const QString& line : menus) {
        const QStringList titles = line.mid(6).split('|');
        // The set drops repeats, so equal sizes mean no title occurs twice: File|Edit|File would
        // give 2 against 3.
        EXPECT_EQ(QSet<QString>(titles.begin(), titles.end()).size(), titles.size()) << line.toStdString();
        EXPECT_EQ(titles.value(0), "File") << line.toStdString();
        EXPECT_EQ(titles.last(), "Help") << line.toStdString();
    }
    // The section toolbars that sit in the window's toolbar rows.
    const QSet<QString> rows{"tbCalendarAppControl", "tbContactsList", "tbTasksToolbar", "tbNoteControlBar",
                             "tbMindscapeControlBar", "tbrveFontFormat", "tbrveParagraph", "tbMailsList",
                             "tbBookmarksList", "tbPasswordsList", "tbFinanceList", "tbResourcesList",
                             "tbReports", "tbReport"};
    // Counts matching lines, not distinct names: a toolbar shown in two sections adds two.
    int seen = 0;
    for (const QString& line : run.LinesStartingWith("TOOLBAR ")) {
        // After the eight characters of "TOOLBAR ", part 0 is the toolbar's name and the commands
        // start at part 1. Splitting is reliable because the driver turns a "|" within a caption
        // into "/".
        const QStringList parts = line.mid(8).split('|');
        if (!rows.contains(parts.value(0)))
            continue;
        ++seen;
        // Looks at no more than the first three commands; the size check covers toolbars that have
        // fewer.
        for (int command = 1; command <= 3 && command < parts.size(); ++command)
            EXPECT_TRUE(parts[command].endsWith(":visible")) << line.toStdString();
    }
    // Without this floor the loop above would also pass if none of the listed toolbars had been
    // printed.
    EXPECT_GE(seen, int(rows.size())) << transcriptOf(run).toStdString();
    // The folder panes' own toolbars show every command, however narrow.
    int panes = 0;
    // Matches by prefix, so it takes in any toolbar whose name begins with tbNavigator.
    for (const QString& line : run.LinesStartingWith("TOOLBAR tbNavigator")) {
        ++panes;
        EXPECT_FALSE(line.contains(":overflow")) << line.toStdString();
    }
    EXPECT_GE(panes, 10) << transcriptOf(run).toStdString();
}

// "shortcuts" prints just the commands bound to one of the six keys, so a line here whose name and
// caption both lack the key's word means that another command has taken the key.
TEST(DriveFrame, TheClipboardSaveUndoAndPrintKeysRunOnlyTheirOwnCommands)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    QString script = "clock 2027-01-03 12:00\nlink ztsys://OpenSampleDatabase\n";
    for (int section = 0; section < 14; ++section)
        script += QString("section %1\nwait 100\nshortcuts\n").arg(section);
    const TDriveRun run = RunDrive(home, script + "quit\n", {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << transcriptOf(run).toStdString();
    // Each key with the word its commands carry in their name or caption.
    const QList<QPair<QString, QString>> owners{{"Ctrl+S", "Save"}, {"Ctrl+C", "Copy"}, {"Ctrl+V", "Paste"},
                                                {"Ctrl+X", "Cut"},  {"Ctrl+Z", "Undo"}, {"Ctrl+P", "Print"}};
    const QStringList lines = run.LinesStartingWith("SHORTCUT ");
    for (const QString& line : lines) {
        // Past the nine characters of "SHORTCUT ", the parts are the key, the action's name and
        // its caption.
        const QStringList parts = line.mid(9).split('|');
        for (const auto& [key, word] : owners) {
            // Either the name or the caption may carry the word:
            // "Ctrl+P|actPrintContactDetails|Contact Details" passes by its name, though its
            // caption lacks "Print".
            if (parts.value(0) == key) {
                EXPECT_TRUE(parts.value(1).contains(word, Qt::CaseInsensitive) ||
                            parts.value(2).contains(word, Qt::CaseInsensitive))
                    << line.toStdString();
            }
        }
    }
    // Contacts print with Ctrl+P.
    EXPECT_TRUE(lines.contains("SHORTCUT Ctrl+P|actPrintContactDetails|Contact Details")) << lines.join('\n').toStdString();
}

// Reads the header before and after the rename within one run, so the new name has to appear
// without reopening the database.
TEST(DriveFrame, ARenamedNotebookShowsItsNewNameInTheSectionHeader)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString sample = dir.path() + "/sample.zt3";
    ASSERT_TRUE(QFile::copy(kShippedSample, sample));
    // QFile::copy carries over the source's permissions, so a read-only sample would give a
    // read-only copy and the rename could not be stored.
    QFile::setPermissions(sample, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Notebook 2 of the sample is "Welcome".
    const TDriveRun run = RunDrive(home,
                                   "file " + sample + "\naction actOpenDatabase\nsection 4\nselect 2\nheader\n"
                                   "rename Ideas\nheader\nquit\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << transcriptOf(run).toStdString();
    const QStringList headers = run.LinesStartingWith("HEADER ");
    // One line for each "header" command; fewer would make the indexing below run past the end.
    ASSERT_EQ(headers.size(), 2) << transcriptOf(run).toStdString();
    EXPECT_EQ(headers[0], "HEADER SCRIBE - Welcome") << transcriptOf(run).toStdString();
    EXPECT_EQ(headers[1], "HEADER SCRIBE - Ideas") << transcriptOf(run).toStdString();
}

// The search window's own "Build Complete Full Text Index" link asks only
// the index question, whose time fits a database of a few kilobytes.
TEST(DriveFrame, TheSearchWindowsIndexLinkRunsWithoutTheOutsideLinkQuestion)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    // "answer 7" is queued before the link is followed because the question comes up while that
    // command runs. It declines the index question, so no index is built.
    const TDriveRun run = RunDrive(home,
                                   CreateDatabaseScript(dir.path() + "/new") +
                                       "action actLaunchQuerySearcher\nanswer 7\nsearch link ztsys://BuildFTindex\n"
                                       "search close\nquit\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << transcriptOf(run).toStdString();
    EXPECT_EQ(run.LinesStartingWith("SEARCH link").size(), 1) << transcriptOf(run).toStdString();
    const QStringList dialogs = run.LinesStartingWith("DIALOG: ");
    // Exactly one dialog: an outside-link question asked first would add a second and would also
    // use up the queued answer.
    ASSERT_EQ(dialogs.size(), 1) << transcriptOf(run).toStdString();
    EXPECT_TRUE(dialogs[0].contains("This will build the Full Search Index.")) << dialogs[0].toStdString();
    EXPECT_TRUE(dialogs[0].contains("allow less than a minute")) << dialogs[0].toStdString();
    EXPECT_FALSE(dialogs[0].contains("A link from a document")) << dialogs[0].toStdString();
}

} // namespace
