// A report run from the running program: a database made with "Create
// Database...", contacts written by ztsql, a report settings file in the
// data folder, then "report run" twice; the document's text, the print
// preview showing it (its picture), the settings file's record of the runs
// read by configparser, and no question on the second run.
#include "foundation/startup/drive/drive_test_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The database is made in one run and the report is made in another; the contacts and the settings
// file are written in between, so the second run finds both at its start.
TEST(DriveReports, AReportRunsInTheProgramAndItsDocumentShows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    const QString file = dir.path() + "/reports.zt3";
    ASSERT_TRUE(MakeQuietDriveHome(home));
    const TDriveRun first = RunDrive(home, "file " + dir.path() + "/reports\naction actCreateDatabase\n", {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString();
    DriveSql(file, "INSERT INTO Contacts (FileAs, CompanyName, Body) VALUES ('Ann Archer', 'Acme', 'Met at the fair')");
    DriveSql(file, "INSERT INTO Contacts (FileAs, CompanyName, Body) VALUES ('Bob Brown', '', 'Owes a call')");
    const QString reports = home + "/Data Files/Reports";
    // QFile creates a file but not its folders, so the path has to exist before the open below.
    QDir().mkpath(reports);
    QFile settings(reports + "/ReportSettings.ztr");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    // The counts must agree with the numbered sections, which start at 1: one ReportsDefs section,
    // and three Column sections under it. "report run 1" picks ReportsDefs_1, and [Count] in the
    // start text becomes the number of records, giving "2 people".
    settings.write("[ReportsConfig]\r\nNumOfReports=1\r\n"
                   "[ReportsDefs_1]\r\nReportName=People\r\nReportTable=Contacts\r\nReportTitle=People I know\r\n"
                   "ReportSortColumn=FileAs\r\nStartOfReportText=[Count] people\r\nNumOfColumns=3\r\n"
                   "HeaderText=[ReportTitle]\r\n"
                   "[ReportsDefs_1_Column_1]\r\nDataField=FileAs\r\nColumnTitle=Name\r\n"
                   "[ReportsDefs_1_Column_2]\r\nDataField=CompanyName\r\nColumnTitle=Company\r\n"
                   "[ReportsDefs_1_Column_3]\r\nDataField=Body\r\nColumnTitle=Notes\r\n");
    // Closing flushes the buffered text to disk; the second run reads the file from there.
    settings.close();

    // Preview steps are queued before the report that opens the preview, because the report
    // command itself shows it. The first run gets a status and a picture, the second only a
    // status, hence two PREVIEW lines and one SCREENSHOT line below.
    const TDriveRun second = RunDrive(home,
                                      "report list\n"
                                      "preview status|shot reports-preview\n"
                                      "report run 1\n"
                                      "preview status\n"
                                      "report run 1 vertical\n",
                                      {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString();
    EXPECT_EQ(second.LinesStartingWith("REPORTS "), QStringList({"REPORTS 1|People|Contacts"}));
    // The space in the prefix keeps REPORTS and REPORTLINE lines out. The 2 is the number of
    // contacts inserted above; the 1 is the same time that the settings file records.
    EXPECT_EQ(second.LinesStartingWith("REPORT "),
              QStringList({"REPORT Reported 2 matching record(s) in 1 second(s).",
                           "REPORT Reported 2 matching record(s) in 1 second(s)."}));
    // Lines of both runs are collected here, with empty ones already dropped by the command, so
    // the first three belong to the first run. They hold the count and the two Body texts but no
    // names, which is why Ann Archer is looked for in the whole output.
    const QStringList lines = second.LinesStartingWith("REPORTLINE ");
    ASSERT_GE(lines.size(), 6) << second.Lines.join('\n').toStdString();
    EXPECT_EQ(lines[0], "REPORTLINE 2 people");
    EXPECT_EQ(lines[1], "REPORTLINE Met at the fair");
    EXPECT_EQ(lines[2], "REPORTLINE Owes a call");
    EXPECT_TRUE(second.Lines.join('\n').contains("Ann Archer")) << second.Lines.join('\n').toStdString();
    EXPECT_EQ(second.LinesStartingWith("PREVIEW ").size(), 2);
    EXPECT_EQ(second.LinesStartingWith("SCREENSHOT ").size(), 1);
    // Neither run asks: the second one follows the first within the second.
    EXPECT_TRUE(second.LinesStartingWith("DIALOG: ").isEmpty()) << second.Lines.join('\n').toStdString();
    // configparser ignores the case of option names, and with interpolation off a percent sign in
    // a value is plain text. The expected "2 1" is the record count and the seconds of the last
    // run.
    EXPECT_EQ(RunPython("import configparser\n"
                        "c = configparser.ConfigParser(interpolation=None)\n"
                        "c.read(r'''" + (reports + "/ReportSettings.ztr").toStdString() + "''')\n"
                        "print(c['ReportsDefs_1']['NumOfItems'], c['ReportsDefs_1']['TimeTaken'])\n"),
              "2 1\n");
    EXPECT_TRUE(QFile::exists(reports + "/People_Report_1.ztn"));
}

}  // namespace
