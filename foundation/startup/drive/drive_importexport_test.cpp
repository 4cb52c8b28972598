// The import/export wizard through the driver, as a user meets it: the
// contacts window's "Import or Export Data..." opens it at its start page;
// "Export data out of Zentavo" and Next lead to the contacts export, whose
// range options count the folder's contacts and the list's rows; Start
// writes the chosen folder's contacts to a CSV file that Python's csv
// module reads back, and the finished page leads back and on. An Outlook
// step shows the start page and says why.
#include "foundation/startup/drive/drive_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fstream>

#include <gtest/gtest.h>

namespace {

// Two program runs share one home. The first creates the database and its folders and quits, SQL
// then adds contacts while no program has the file open, and the second run works on them. The
// second script names no database, so it depends on the program reopening the one the first run
// left current.
TEST(DriveImportExport, TheContactsOfAFolderToACsvFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString file = dir.path() + "/new.zt3";
    const TDriveRun first = RunDrive(home,
                                     "file " + dir.path() + "/new\naction actCreateDatabase\n"
                                     "section 2\ncontacts add-folder Friends\ncontacts add-folder Work\nquit\n",
                                     {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString() << first.ErrorOutput.toStdString();
    // The 7 skipped characters are "FOLDER " with its space. What remains goes straight into the
    // SQL and into the select step, so it must be the bare folder id. The lines come in the order
    // the folders were added, Friends before Work.
    const QStringList folders = first.LinesStartingWith("FOLDER ");
    ASSERT_EQ(folders.size(), 2);
    const std::string friends = folders[0].mid(7).toStdString();
    const std::string work = folders[1].mid(7).toStdString();
    // Ann's row has quotes and a comma, which CSV must quote and double; the second row has text
    // outside ASCII, which tests the encoding. Walter sits in Work so that the counts differ: 3
    // contacts in all, 2 in Friends.
    DriveSql(file, "INSERT INTO Contacts (Folder, FileAs, CompanyName, flag5) VALUES (" + friends +
                       ", 'Ann \"A\" Lee', 'Velm, Works', 536870911), (" + friends +
                       ", 'Борис', 'Переделкино', 536870911), (" + work + ", 'Walter', '', 536870911)");
    const QString csv = dir.path() + "/friends.txt";
    // Selecting Friends first sets both the folder the wizard proposes and the rows in the list,
    // so it has to come before the wizard opens.
    const TDriveRun run = RunDrive(home,
                                   "section 2\nselect " + QString::fromStdString(friends) +
                                       "\nimportexport open\nimportexport state\nimportexport begin export\n"
                                       "importexport next\nimportexport options\nimportexport file " + csv +
                                       "\nimportexport shot wizard-drive-export\nimportexport start\n"
                                       "importexport back\nimportexport start\nimportexport next\nimportexport close\n"
                                       "importexport open 13\nimportexport state\nimportexport close\nquit\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    const QStringList states = run.LinesStartingWith("WIZARD ");
    // The eight lines come from state, begin export, next, start, back, start, next, and the state
    // after "open 13"; opening and closing print none. The count is asserted first because the
    // checks below index into the list.
    ASSERT_EQ(states.size(), 8) << run.Lines.join('\n').toStdString();
    // A value of -1 means there is no page in that direction. The file page also has next=-1: only
    // start leads on from there, to the finished page, whose next=0 returns to the start page.
    EXPECT_EQ(states[0], "WIZARD step=0 page=tsBegin back=-1 next=-1|This will enable you to import or export data "
                         "into, or out of, your Zentavo database.");
    EXPECT_TRUE(states[1].startsWith("WIZARD step=59 page=tsGenExport back=0 next=59|")) << states[1].toStdString();
    EXPECT_TRUE(states[2].startsWith("WIZARD step=62 page=tsGenExportFile back=59 next=-1|Export of Contacts"));
    EXPECT_TRUE(states[3].startsWith("WIZARD step=1 page=tsImportFinished back=62 next=0|")) << states[3].toStdString();
    EXPECT_TRUE(states[4].startsWith("WIZARD step=62 page=tsGenExportFile"));
    EXPECT_TRUE(states[5].startsWith("WIZARD step=1 page=tsImportFinished back=62 next=0|"));
    EXPECT_TRUE(states[6].startsWith("WIZARD step=0 page=tsBegin back=-1 next=-1|")) << states[6].toStdString();
    EXPECT_TRUE(states[7].startsWith("WIZARD step=0 page=tsBegin back=-1 next=-1|")) << states[7].toStdString();
    const QStringList options = run.LinesStartingWith("OPTION ");
    ASSERT_EQ(options.size(), 4);
    EXPECT_EQ(options[0], "OPTION rbExportSpecificFolder enabled=1 checked=1|All Records in a Specific Folder:");
    // This option counts the whole database, Walter included, while the list grid option counts
    // only the 2 rows of the selected folder.
    EXPECT_EQ(options[1], "OPTION rbExportAllRecords enabled=1 checked=0|All 3 Contacts");
    EXPECT_EQ(options[3], "OPTION rbExportShownRecords enabled=1 checked=0|All 2 Contacts in the List Grid");
    EXPECT_EQ(run.LinesStartingWith("FOLDER "), QStringList{"FOLDER " + QString::fromStdString(friends) + "|Friends"});
    EXPECT_EQ(run.LinesStartingWith("FORMAT "), QStringList{"FORMAT 1|CSV"});
    // The one message belongs to "open 13". The comparison covers the whole run, so it also
    // requires that the second start, which exports to the same file again, asks nothing.
    EXPECT_EQ(run.LinesStartingWith("DIALOG: "),
              QStringList{"DIALOG: Velm Zentavo  - Information|Outlook is not available on this system."});
    EXPECT_EQ(run.LinesStartingWith("IMPORTEXPORT "), (QStringList{"IMPORTEXPORT closed", "IMPORTEXPORT closed"}));

    // The extension became ".csv"; Python reads the folder's two contacts.
    const QString written = dir.path() + "/friends.csv";
    ASSERT_TRUE(QFile::exists(written));
    const std::string script = dir.path().toStdString() + "/read.py";
    // The stream is a temporary, destroyed at the end of this statement, which flushes and closes
    // the script before Python runs it. Columns are found by header name, so their order and any
    // further columns don't matter, but a missing header makes the script fail and the output
    // differ.
    std::ofstream(script) << "import csv, sys\n"
                             "rows = list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))\n"
                             "h = rows[0]\n"
                             "for r in rows[1:]: print(r[h.index('FileAs')] + '|' + r[h.index('CompanyName')])\n";
    const ProgramResult read = RunProgram({"/usr/bin/python3", script, written.toStdString()});
    // Walter's absence shows that only the chosen folder was exported; Ann's quotes and comma come
    // back as they were inserted.
    EXPECT_EQ(read.output, "Ann \"A\" Lee|Velm, Works\nБорис|Переделкино\n");
}

} // namespace
