// The resources window and the tax rates dialog through the driver, as a
// new user meets them: section 13 opens on a new database with "Resources"
// and "General"; a folder is added; resources made by SQL are listed as
// cards; comments are written; a second run finds the same folder, view and
// comments. The tax rates dialog shows its defaults, saves a file Python
// reads as UTF-8 lines, keeps a typed rate and a rate saved ten times,
// names an added row, shows a restricted user only Cancel and Help, and
// reports a folder it cannot write to with its rows kept.
#include "program/drive/drive_test_support.h"

#include "app/users/password_forms.h"
#include "testing/support/python_reference.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Three runs of the driver share one home folder and one database file, and between them the test
// reads and writes that database directly through SQL. Only the first script creates the database.
// The later ones begin at section 13 without naming a file, so they depend on the program coming
// up with the same database again.
TEST(DriveResources, ANewUsersFolderCardsAndCommentsLastAcrossRuns)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home", file = dir.path() + "/new.zt3";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString script = CreateDatabaseScript(dir.path() + "/new") +
                           "section 13\nresources list\nresources add-folder Staff\nresources list\nquit\n";
    const TDriveRun first = RunDrive(home, script, {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString() << first.ErrorOutput.toStdString();
    EXPECT_EQ(DriveSql(file, "SELECT Name FROM Folders WHERE FolderType = 1500"), "Name\nResources\n");
    EXPECT_EQ(DriveSql(file, "SELECT Name FROM Folders WHERE FolderType = 1501 ORDER BY Name"), "Name\nGeneral\nStaff\n");
    // Exactly one FOLDER line may appear, the one for the added folder. The size is asserted
    // before the line is indexed, and mid(7) cuts off the seven characters of "FOLDER " so that
    // only the folder's id remains.
    const QStringList folderLines = first.LinesStartingWith("FOLDER ");
    ASSERT_EQ(folderLines.size(), 1) << first.Lines.join('\n').toStdString();
    const std::string staff = folderLines[0].mid(7).toStdString();

    // The rows go in while no run is open, so the second run reads them fresh. The folder id is
    // joined in unquoted, as a number, which puts both rows in Staff.
    DriveSql(file, "INSERT INTO Resources (FolderId, Caption, ItemType, Status, ShortDesc, Otherref1, Email) VALUES (" +
                       staff + ", 'Ann Smith', 0, 3, 'Night shift', 'Room 4', 'ann@example.org'), (" + staff +
                       ", 'Drill', 20, 0, 'Cordless & light', 'Store', '')");
    const std::string ids = DriveSql(file, "SELECT id FROM Resources WHERE Caption = 'Ann Smith'");
    // DriveSql answers with a heading line and then the value. For "id\n12\n", six characters
    // long, substr(3, 2) skips the heading and leaves out the last line break, giving "12".
    const std::string ann = ids.substr(3, ids.size() - 4);
    // The order counts: the folder is selected before its rows are listed, and Ann is selected
    // before the comments are written and the card is printed. The last view chosen is the list,
    // which the third run has to find again.
    const TDriveRun second = RunDrive(home,
                                      "section 13\nresources select-folder Resources/Staff\nresources view cards\n"
                                      "resources list\nresources select " + QString::fromStdString(ann) +
                                          "\nresources comments Keys at the front desk\nresources card\n"
                                          "screenshot resources-drive\nresources view list\nresources list\nquit\n",
                                      {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString() << second.ErrorOutput.toStdString();
    const QStringList entries = second.LinesStartingWith("ENTRY ");
    // Two resources are listed twice, once in the card view and once in the list view, which makes
    // four entries. Entries 0 and 1 therefore come from the card listing.
    ASSERT_EQ(entries.size(), 4) << second.Lines.join('\n').toStdString();
    EXPECT_TRUE(entries[0].contains("\tAnn Smith\t")) << entries[0].toStdString();
    EXPECT_TRUE(entries[0].endsWith("\tSign-In")) << entries[0].toStdString();
    EXPECT_TRUE(entries[1].contains("\tDrill\t")) << entries[1].toStdString();
    EXPECT_TRUE(second.Lines.contains("VIEW cards")) << second.Lines.join('\n').toStdString();
    EXPECT_TRUE(second.Lines.contains("COMMENTS saved")) << second.Lines.join('\n').toStdString();
    const QString card = second.LinesStartingWith("CARD ").join('\n');
    EXPECT_TRUE(card.contains("Ann Smith")) << card.toStdString();
    EXPECT_TRUE(card.contains("Room 4")) << card.toStdString();
    // The answer starts with the column heading, so the stored text begins after "Notes\n".
    // Calling rfind with position 0 can match only at the very start, which makes it a prefix
    // test: the comments must be kept as XML, not as the bare words typed.
    const std::string notes = DriveSql(file, "SELECT Notes FROM Resources WHERE id = " + ann);
    EXPECT_EQ(notes.rfind("Notes\n<?xml", 0), 0u) << notes;
    EXPECT_NE(notes.find("Keys at the front desk"), std::string::npos) << notes;

    // Nothing is selected in this script, so the folder, view, current resource and comments in
    // its single header line can only come from what the second run left behind. The comments come
    // back as plain text although they are stored as XML.
    const TDriveRun third = RunDrive(home, "section 13\nresources list\nquit\n", {"-nosplash"});
    ASSERT_EQ(third.ExitCode, 0) << third.Lines.join('\n').toStdString() << third.ErrorOutput.toStdString();
    const QStringList headers = third.LinesStartingWith("RESOURCES ");
    ASSERT_EQ(headers.size(), 1) << third.Lines.join('\n').toStdString();
    EXPECT_EQ(headers[0].toStdString(), "RESOURCES folder=" + staff + " view=list current=" + ann +
                                            " comments=Keys at the front desk");
}

// Reads the file as bytes and decodes it strictly, so a byte that is not UTF-8 makes Python fail
// and the comparison with it. The repr keeps quotes and stray blanks visible. Since splitlines
// drops the line ends, the result does not show which kind of line end was written.
std::string pythonLines(const QString& Path)
{
    return RunProgram({"/usr/bin/python3", "-c",
                       "import sys\nprint(repr(open(sys.argv[1],'rb').read().decode('utf-8').splitlines()))",
                       Path.toStdString()})
        .output;
}

// The runs share one home folder, so each one starts from the rates file the previous run saved.
// The scripts have no quit: reaching the end of a script closes the main window.
TEST(DriveResources, TheTaxRatesDialogThroughTheToolsMenu)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const QString rates = home + "/Data Files/Defaults/Tax Rates.txt";
    // Signed in as the administrator of a new database.
    const TDriveRun first = RunDrive(home, CreateDatabaseScript(dir.path() + "/new") + "taxrates\ntaxrates save\n",
                                     {"-nosplash"});
    EXPECT_EQ(first.LinesStartingWith("BUTTONS ").value(0),
              QStringLiteral("BUTTONS &Add,&Rename,&Delete,&Up,D&own,&Help,&Save,&Cancel"));
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString() << first.ErrorOutput.toStdString();
    EXPECT_EQ(first.LinesStartingWith("SHOWN "),
              (QStringList{"SHOWN Standard\t17.5%", "SHOWN Reduced\t5%", "SHOWN Zero\t0%"}));
    // RATE lines hold thousandths of a percent: 17.5% is 17500 and 5% is 5000. The dialog left
    // without saving gives result=2 and the saved one gives result=1.
    EXPECT_EQ(first.LinesStartingWith("RATE "),
              (QStringList{"RATE Standard\t17500", "RATE Reduced\t5000", "RATE Zero\t0"}));
    EXPECT_EQ(first.LinesStartingWith("TAXRATES "), (QStringList{"TAXRATES result=2", "TAXRATES result=1"}));
    EXPECT_EQ(pythonLines(rates), "['Standard=17.5%', 'Reduced=5%', 'Zero=0%']\n");

    // A typed rate, then a rate saved and read back ten times.
    QString script = "taxrates rate 1 12.5 %; rate 2 2.01%\ntaxrates rate 1 12.5 %; rate 2 2.01%; save\n";
    // Each round loads what the round before wrote and saves it again, so a rounding error in a
    // rate such as 2.01% would build up and show in the file compared below.
    for (int round = 0; round < 10; ++round)
        script += "taxrates save\n";
    script += "taxrates add\n";
    const TDriveRun second = RunDrive(home, script, {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString() << second.ErrorOutput.toStdString();
    // Rows are numbered from 0, so rate 1 is Reduced and rate 2 is Zero. The rate typed as "12.5
    // %" must be shown without its blank.
    EXPECT_TRUE(second.Lines.contains("SHOWN Reduced\t12.5%")) << second.Lines.join('\n').toStdString();
    EXPECT_TRUE(second.Lines.contains("RATE Zero\t2010")) << second.Lines.join('\n').toStdString();
    // Three rows exist already, so the added one is named as the fourth. It is never saved, and
    // the file below still has three lines.
    EXPECT_TRUE(second.Lines.contains("SHOWN Item 4\t0%")) << second.Lines.join('\n').toStdString();
    EXPECT_EQ(pythonLines(rates), "['Standard=17.5%', 'Reduced=12.5%', 'Zero=2.01%']\n");
    // One save with the typed rates and ten repeated ones make eleven.
    EXPECT_EQ(second.LinesStartingWith("TAXRATES result=1").size(), 11);

    // Where the file cannot be written: the Error, and the rows stay. Root
    // writes into any folder, so there the folder's place holds a file.
    const QString defaults = home + "/Data Files/Defaults";
    // The file must go first, because an existing writable file can be rewritten even inside a
    // read-only folder. Without it the dialog also falls back on its three default rows.
    QFile::remove(rates);
    if (geteuid() == 0) {
        ASSERT_TRUE(QDir(defaults).removeRecursively());
        // Opening for writing creates an empty file under the folder's name, and the end of the
        // block closes it before the program starts.
        QFile blocker(defaults);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    } else {
        ASSERT_TRUE(QFile::setPermissions(defaults, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    }
    const TDriveRun third = RunDrive(home, "taxrates save\n", {"-nosplash"});
    // Write permission is given back before any assertion can leave the test, so that the
    // temporary folder can still be cleared away.
    QFile::setPermissions(defaults, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ASSERT_EQ(third.ExitCode, 0) << third.Lines.join('\n').toStdString() << third.ErrorOutput.toStdString();
    // The bar after the caption makes the prefix match the whole window title. No answer is queued
    // for this dialog, so the driver presses its first visible button.
    const QStringList dialogs = third.LinesStartingWith("DIALOG: Velm Zentavo  - Error|");
    ASSERT_EQ(dialogs.size(), 1) << third.Lines.join('\n').toStdString();
    EXPECT_TRUE(dialogs[0].contains("Tax Rates.txt")) << dialogs[0].toStdString();
    EXPECT_EQ(third.LinesStartingWith("SHOWN ").size(), 3) << third.Lines.join('\n').toStdString();
    EXPECT_EQ(third.LinesStartingWith("TAXRATES "), QStringList{"TAXRATES result=2"});
}

// The database asks for a sign-in and holds two users who differ in Status, 1 for the boss and 3
// for the clerk. The run signs in as the clerk, whose rights the dialog must follow.
TEST(DriveResources, ARestrictedUserSeesOnlyCancelAndHelp)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/office.zt3";
    ASSERT_TRUE(CopyDriveTemplate(file));
    // Fixed inputs give the same hash on each run, and one hash serves both rows.
    const std::string hash = users::HashPasswordWith(ruv::TSecretText("clerk pass"), std::string(16, '\x21'), 1000);
    DriveSql(file, "INSERT INTO dbBoss (MsgId, WStringValue01) VALUES ('dbmode', 'signin');"
                   "INSERT INTO Resources (Username, Password, Status, Caption) VALUES ('boss', '" + hash +
                       "', 1, 'The Boss');"
                       "INSERT INTO Resources (Username, Password, Status, Caption) VALUES ('clerk', '" + hash +
                       "', 3, 'Clerk');");
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const TDriveRun run = RunDrive(home, "file " + file + "\naction actOpenDatabase\nsignin clerk clerk pass\n"
                                   "taxrates\ntaxrates add; save\n");
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    EXPECT_TRUE(run.Lines.contains("SIGNIN ok")) << run.Lines.join('\n').toStdString();
    // Nothing to press but Cancel and Help: the steps change nothing.
    EXPECT_EQ(run.LinesStartingWith("BUTTONS "), (QStringList{"BUTTONS &Help,&Cancel", "BUTTONS &Help,&Cancel"}));
    // Two dialogs with three rows each give six lines. A seventh would mean that the add step had
    // worked for the clerk.
    EXPECT_EQ(run.LinesStartingWith("SHOWN ").size(), 6);
    EXPECT_FALSE(QFile::exists(home + "/Data Files/Defaults/Tax Rates.txt"));
}

}  // namespace
