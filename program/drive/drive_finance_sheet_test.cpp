// A new user's spreadsheet through the driver: "Add New Spreadsheet" makes a
// 1740 folder with its SpreadSheets row, which an unchanged visit leaves
// empty; typed values and their sum are stored when another folder opens,
// read by xlrd from what the database holds, and shown again in a new run;
// the pages' commands; and an import of a file that is no workbook leaves
// the stored bytes as they were.
#include "program/drive/drive_test_support.h"
#include "testing/support/python_reference.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The stored workbook of folder Id, through financeprobe.
QByteArray sheetBody(const QString& Database, const std::string& Id, const QString& Out)
{
    // The probe writes the workbook into the file Out, and that file stays on disk, so callers can
    // hand the same path to xlrd afterwards.
    const ProgramResult result = RunProgram({ZT_BINARY_DIR "/tests/financeprobe", "sheet-body",
                                             Database.toStdString(), Id, Out.toStdString()});
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so can't
    // be used in a function that returns something.
    EXPECT_EQ(result.exitCode, 0) << result.output;
    QFile file(Out);
    // An unopenable file gives an empty array, which a caller has to rule out before using the
    // workbook.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Three runs share one home folder and one database. Each run builds on what the one before it
// stored, and between runs the database is queried directly, so the blocks can't be reordered.
TEST(DriveFinanceSheet, ANewSpreadsheetKeepsWhatWasTypedAndSummedAcrossRuns)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    // The script names the database without an extension, and the program creates it as new.zt3.
    const QString file = dir.path() + "/new.zt3";
    const TDriveRun first = RunDrive(home,
                                     "file " + dir.path() + "/new\naction actCreateDatabase\nanswer 7\n"
                                     "section 12\nsheet new Budget\nsheet state\n"
                                     "finance select-folder Finance/Transactions\nquit\n",
                                     {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString() << first.ErrorOutput.toStdString();
    const QStringList made = first.LinesStartingWith("SHEET new ");
    ASSERT_EQ(made.size(), 1) << first.Lines.join('\n').toStdString();
    EXPECT_TRUE(made[0].endsWith(" pages=1"));
    // Fields are counted from 0, so "SHEET new 12 pages=1" gives "12". The id is used in the SQL
    // below and in the link check at the end.
    const std::string id = made[0].section(' ', 2, 2).toStdString();
    EXPECT_EQ(DriveSql(file, "SELECT FolderType, Name FROM Folders WHERE id = " + id), "FolderType\tName\n1740\tBudget\n");
    EXPECT_EQ(DriveSql(file, "SELECT DocumentSize FROM SpreadSheets WHERE SpreadSheetId = " + id),
              "DocumentSize\n0\n");
    EXPECT_EQ(first.LinesStartingWith("SHEET STATE"),
              QStringList{"SHEET STATE id=" + QString::fromStdString(id) +
                          " changed=0 readonly=0 editable=1 pages=1 active=1"});

    // Only the home folder ties this run to the database, as no file is passed. A3 is read before
    // the last select-folder, while the sheet is still open.
    const TDriveRun second = RunDrive(home,
                                      "section 12\nfinance select-folder Finance/Transactions/Budget\n"
                                      "sheet set A1 10\nsheet set A2 32.5\nsheet select A1:A2\n"
                                      "sheet command actFunctionSum\nsheet cell A3\n"
                                      "finance select-folder Finance/Transactions\nquit\n",
                                      {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString() << second.ErrorOutput.toStdString();
    EXPECT_EQ(second.LinesStartingWith("COMMAND "), QStringList{"COMMAND actFunctionSum enabled visible"});
    // The sum goes into the cell below the selection: 10 + 32.5 = 42.5 in A3.
    EXPECT_EQ(second.LinesStartingWith("SHEET CELL"), QStringList{"SHEET CELL A3 number 42.5|right"});
    const QString bodyFile = dir.path() + "/body.xls";
    const QByteArray body = sheetBody(file, id, bodyFile);
    ASSERT_GT(body.size(), 0);
    // The recorded size must equal the byte count of the workbook as the probe extracts it.
    EXPECT_EQ(DriveSql(file, "SELECT DocumentSize FROM SpreadSheets WHERE SpreadSheetId = " + id),
              "DocumentSize\n" + std::to_string(body.size()) + "\n");
    // xlrd doesn't calculate formulas, so 42.5 can only come from the result saved beside the
    // formula. It returns numbers as floats, hence 10.0, and printing every row shows that nothing
    // was stored below A3.
    const ProgramResult xlrd = RunProgram({"/usr/bin/python3", "-c",
                                           "import sys, xlrd\n"
                                           "s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)\n"
                                           "print([s.cell_value(r, 0) for r in range(s.nrows)])\n",
                                           bodyFile.toStdString()});
    EXPECT_EQ(xlrd.output, "[10.0, 32.5, 42.5]\n");

    // A contact to link the spreadsheet to.
    DriveSql(file, "INSERT INTO Folders (ParentId, FolderType, Name) VALUES (0, 600, 'Contacts')");
    // substr(3) drops the header line "id" and its newline: "id\n57\n" becomes "57\n". The last
    // newline is cut where the id goes into the next statement.
    const std::string contacts = DriveSql(file, "SELECT id FROM Folders WHERE FolderType = 600").substr(3);
    DriveSql(file, "INSERT INTO Folders (ParentId, FolderType, Name) VALUES (" +
                       contacts.substr(0, contacts.size() - 1) + ", 601, 'Friends')");
    const std::string friends = DriveSql(file, "SELECT id FROM Folders WHERE FolderType = 601").substr(3);
    DriveSql(file, "INSERT INTO Contacts (FileAs, Folder) VALUES ('Ann', " + friends.substr(0, friends.size() - 1) +
                       ")");
    // The trailing newline is kept here on purpose, since this value ends the expected Links
    // output in the last check.
    const std::string ann = DriveSql(file, "SELECT id FROM Contacts WHERE FileAs = 'Ann'").substr(3);

    // A new run shows the same cells; the pages; a file that is no workbook.
    QFile junk(dir.path() + "/junk.xls");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a workbook at all");
    // Closing flushes the text to disk before the program tries to import it.
    junk.close();
    // Answers and the chosen item are queued before the command that asks for them. The dump comes
    // first, so it shows the cells as the second run stored them.
    const TDriveRun third = RunDrive(home,
                                     "section 12\nfinance select-folder Finance/Transactions/Budget\nsheet dump\n"
                                     "sheet page add\nsheet page add\nsheet page add\nsheet page next\n"
                                     "sheet page delete\nsheet page move 1 4\nsheet page prev\n"
                                     "answer 7\nsheet page delete\nanswer 6\nsheet page delete\n"
                                     "sheet import " + junk.fileName() + "\nsheet state\n"
                                     "chooseitem 600|Friends|Ann\nsheet command actCreateLinkToSS\n"
                                     "finance select-folder Finance/Transactions\nquit\n",
                                     {"-nosplash"});
    ASSERT_EQ(third.ExitCode, 0) << third.Lines.join('\n').toStdString() << third.ErrorOutput.toStdString();
    EXPECT_TRUE(third.Lines.contains("CELL 0 A1 number 10")) << third.Lines.join('\n').toStdString();
    EXPECT_TRUE(third.Lines.contains("CELL 0 A3 formula number 42.5"));
    // The formula itself has to survive storage, not just its value.
    EXPECT_TRUE(third.Lines.contains("FORMULA 0 A3 =SUM(A1:A2)"));
    // One line for each of the nine page commands. Moving page 1 to place 4 keeps it active, prev
    // goes to 3, the delete answered with 7 changes nothing, and the one answered with 6 removes
    // Sheet4 and leaves page 2 active. The parentheses keep the macro from splitting the list at
    // its commas.
    EXPECT_EQ(third.LinesStartingWith("SHEET PAGES"),
              (QStringList{"SHEET PAGES active=2 Sheet1,Sheet2", "SHEET PAGES active=3 Sheet1,Sheet2,Sheet3",
                           "SHEET PAGES active=4 Sheet1,Sheet2,Sheet3,Sheet4",
                           // after the last, the first; its delete does nothing
                           "SHEET PAGES active=1 Sheet1,Sheet2,Sheet3,Sheet4",
                           "SHEET PAGES active=1 Sheet1,Sheet2,Sheet3,Sheet4",
                           "SHEET PAGES active=4 Sheet2,Sheet3,Sheet4,Sheet1",
                           "SHEET PAGES active=3 Sheet2,Sheet3,Sheet4,Sheet1",
                           "SHEET PAGES active=3 Sheet2,Sheet3,Sheet4,Sheet1",
                           "SHEET PAGES active=2 Sheet2,Sheet3,Sheet1"}));
    const QStringList dialogs = third.LinesStartingWith("DIALOG: ");
    // Three deletes but two questions: the one on the first page doesn't ask.
    EXPECT_EQ(dialogs.filter("delete this spreadsheet page").size(), 2) << dialogs.join('\n').toStdString();
    EXPECT_EQ(dialogs.filter("|Unable to import this file.").size(), 1) << dialogs.join('\n').toStdString();
    // The pages' changes were stored; the failed import stored nothing.
    const QByteArray after = sheetBody(file, id, dir.path() + "/after.xls");
    // Sheet1 is now the third page, so it is looked up by name. Row 2, column 0 is A3, counted
    // from zero.
    const ProgramResult pages = RunProgram({"/usr/bin/python3", "-c",
                                            "import sys, xlrd\n"
                                            "b = xlrd.open_workbook(sys.argv[1])\n"
                                            "print(b.sheet_names(), b.sheet_by_name('Sheet1').cell_value(2, 0))\n",
                                            (dir.path() + "/after.xls").toStdString()});
    EXPECT_EQ(pages.output, "['Sheet2', 'Sheet3', 'Sheet1'] 42.5\n");
    // The state is printed before the folder is left, so the page changes are still pending.
    // value(0) gives an empty string if the line is absent, which fails the check without a crash.
    EXPECT_TRUE(third.LinesStartingWith("SHEET STATE").value(0).contains(" changed=1 "));
    // With no WHERE clause, this also proves that the command made exactly one link, from the
    // spreadsheet to Ann.
    EXPECT_EQ(DriveSql(file, "SELECT FromIdType, FromId, ToIdType, ToId FROM Links"),
              "FromIdType\tFromId\tToIdType\tToId\n82000\t" + id + "\t2000\t" + ann);
}

}  // namespace
