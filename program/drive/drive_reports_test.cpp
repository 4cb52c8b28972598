// A report run from the running program: a database made with "Create
// Database...", contacts written by ztsql, a report settings file in the
// data folder, then "report run" twice; the document's text, the print
// preview showing it (its picture), the settings file's record of the runs
// read by configparser, and no question on the second run. Then the reports
// window: a report made in it, run, printed and exported.
#include "program/drive/drive_test_support.h"

#include "testing/support/python_reference.h"

#include <QRegularExpression>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QUrl>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A quiet home in Dir and the database Dir/Name.zt3 made by "Create Database...".
void makeReportsDatabase(const QTemporaryDir& Dir, const QString& Name)
{
    ASSERT_TRUE(Dir.isValid());
    ASSERT_TRUE(MakeQuietDriveHome(Dir.path() + "/home"));
    const TDriveRun run =
        RunDrive(Dir.path() + "/home", "file " + Dir.path() + "/" + Name + "\naction actCreateDatabase\n", {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString();
}

TEST(DriveReports, AReportRunsInTheProgramAndItsDocumentShows)
{
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(makeReportsDatabase(dir, "reports"));
    const QString home = dir.path() + "/home";
    const QString file = dir.path() + "/reports.zt3";
    DriveSql(file, "INSERT INTO Contacts (FileAs, CompanyName, Body) VALUES ('Ann Archer', 'Acme', 'Met at the fair')");
    DriveSql(file, "INSERT INTO Contacts (FileAs, CompanyName, Body) VALUES ('Bob Brown', '', 'Owes a call')");
    const QString reports = home + "/Data Files/Reports";
    QDir().mkpath(reports);
    QFile settings(reports + "/ReportSettings.ztr");
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[ReportsConfig]\r\nNumOfReports=1\r\n"
                   "[ReportsDefs_1]\r\nReportName=People\r\nReportTable=Contacts\r\nReportTitle=People I know\r\n"
                   "ReportSortColumn=FileAs\r\nStartOfReportText=[Count] people\r\nNumOfColumns=3\r\n"
                   "HeaderText=[ReportTitle]\r\n"
                   "[ReportsDefs_1_Column_1]\r\nDataField=FileAs\r\nColumnTitle=Name\r\n"
                   "[ReportsDefs_1_Column_2]\r\nDataField=CompanyName\r\nColumnTitle=Company\r\n"
                   "[ReportsDefs_1_Column_3]\r\nDataField=Body\r\nColumnTitle=Notes\r\n");
    settings.close();

    const TDriveRun second = RunDrive(home,
                                      "report list\n"
                                      "preview status|shot reports-preview\n"
                                      "report run 1\n"
                                      "preview status\n"
                                      "report run 1 vertical\n",
                                      {"-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString();
    EXPECT_EQ(second.LinesStartingWith("REPORTS "), QStringList({"REPORTS 1|People|Contacts"}));
    // The status tells the run's time as measured, to the hundredth of a second.
    const QRegularExpression status(QStringLiteral(R"(^REPORT Reported 2 matching record\(s\) in \d+\.\d\d second\(s\)\.$)"));
    const QStringList statuses = second.LinesStartingWith("REPORT ");
    ASSERT_EQ(statuses.size(), 2) << second.Lines.join('\n').toStdString();
    for (const QString& line : statuses)
        EXPECT_TRUE(status.match(line).hasMatch()) << line.toStdString();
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
    EXPECT_EQ(RunPython("import configparser\n"
                        "c = configparser.ConfigParser(interpolation=None)\n"
                        "c.read(r'''" + (reports + "/ReportSettings.ztr").toStdString() + "''')\n"
                        "print(c['ReportsDefs_1']['NumOfItems'], c['ReportsDefs_1']['TimeTaken'])\n"),
              "2 1\n");
    EXPECT_TRUE(QFile::exists(reports + "/People_Report_1.ztn"));
}

// In the reports window: a user makes a report of the tasks due this week in
// the Tasks group, runs it, prints it to a PDF file and exports it as HTML.
TEST(DriveReports, ATasksReportMadeInTheReportsWindowRunsPrintsAndExports)
{
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(makeReportsDatabase(dir, "week"));
    const QString home = dir.path() + "/home";
    const QString file = dir.path() + "/week.zt3";
    for (const char* row : {"('Pay the rent', '12/17/2026 12:00:00')", "('Call the plumber', '12/19/2026 09:00:00')",
                            "('Renew the passport', '01/20/2027 12:00:00')"})
        DriveSql(file, std::string("INSERT INTO TaskEvents (Subject, DueDate) VALUES ") + row);

    const QString pdf = dir.path() + "/week.pdf";
    const TDriveRun run = RunDrive(home,
                                   "clock 2026-12-16 10:00\n"
                                   "section 8\n"
                                   "report select -2\n"
                                   "report new\n"
                                   "report condition Due Date|Less Than Or Equal To|End of Week\n"
                                   "report compile\n"
                                   "report print " + pdf + "\n"
                                   "report export 5 " + dir.path() + "/week\n"
                                   "report export 7 " + dir.path() + "/weekly\n"
                                   "screenshot reports-window-driven\n"
                                   "report select -2\n"
                                   "quit\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    const QString all = run.Lines.join('\n');
    EXPECT_EQ(run.LinesStartingWith("SECTION "), QStringList{"SECTION current=8 window=TReportsForm"}) << all.toStdString();
    // A first start has the ten default reports; the new one comes after them.
    EXPECT_EQ(run.LinesStartingWith("REPORTNEW "), QStringList{"REPORTNEW 11 Tasks Report 11"});
    EXPECT_EQ(run.LinesStartingWith("REPORTCONDITION "),
              QStringList{"REPORTCONDITION Due Date less or equal = End of Week"});
    const QStringList view = run.LinesStartingWith("REPORTVIEW ");
    EXPECT_TRUE(view.join('\n').contains("Pay the rent")) << all.toStdString();
    EXPECT_TRUE(view.join('\n').contains("Call the plumber"));
    EXPECT_FALSE(view.join('\n').contains("passport"));
    ASSERT_EQ(run.LinesStartingWith("REPORTPRINT ").size(), 1) << all.toStdString();
    EXPECT_NE(run.LinesStartingWith("REPORTPRINT ").first(), "REPORTPRINT 0");
    EXPECT_EQ(run.LinesStartingWith("REPORTEXPORT "), (QStringList{"REPORTEXPORT week.htm", "REPORTEXPORT weekly.pdf"}))
        << all.toStdString();
    EXPECT_TRUE(QFile::exists(pdf));
    // The PDF export: titled with the report's name, its rows, and the page
    // header's date naming the day once (16 December 2026 is a Wednesday).
    const std::string exported = (dir.path() + "/weekly.pdf").toStdString();
    const ProgramResult info = RunProgram({"pdfinfo", exported});
    const QString name = run.LinesStartingWith("REPORTNEW ").value(0).section(' ', 2);
    EXPECT_TRUE(name.startsWith("Tasks Report ")) << name.toStdString();
    EXPECT_TRUE(QString::fromStdString(info.output).contains(QRegularExpression("Title:\\s+" + name + "\n")))
        << info.output;
    const QString exportedText = QString::fromStdString(RunProgram({"pdftotext", exported, "-"}).output);
    EXPECT_TRUE(exportedText.contains("Pay the rent")) << exportedText.toStdString();
    EXPECT_TRUE(exportedText.contains("Call the plumber"));
    EXPECT_FALSE(exportedText.contains("passport"));
    const QString header = exportedText.section('\n', 0, 0);
    EXPECT_TRUE(header.contains("2026 ")) << header.toStdString();
    EXPECT_EQ(header.count("Wed"), 1) << header.toStdString();
    const ProgramResult lint = RunProgram({"xmllint", "--html", "--noout", (dir.path() + "/week.htm").toStdString()});
    EXPECT_EQ(lint.exitCode, 0) << lint.output;
    // The group's overview shows the default tasks report and the new one.
    EXPECT_EQ(run.LinesStartingWith("REPORTSELECTED ").last(), "REPORTSELECTED -2 kind=2 overview=2 groups=");
    EXPECT_EQ(run.LinesStartingWith("SCREENSHOT ").size(), 1);
}

// The rows of an exported report's table and its links, as Python's
// html.parser reads them: "links=<n> <href>..." first, then one line per
// table row, its cells joined by "|".
QStringList reportHtml(const QString& File)
{
    const char* script = R"(
import sys
from html.parser import HTMLParser
class Reader(HTMLParser):
    def __init__(self):
        super().__init__()
        self.links, self.rows, self.cell = [], [], None
    def handle_starttag(self, tag, attrs):
        if tag == 'a':
            self.links.append(dict(attrs).get('href', ''))
        elif tag == 'tr':
            self.rows.append([])
        elif tag in ('td', 'th'):
            self.cell = ''
    def handle_endtag(self, tag):
        if tag in ('td', 'th') and self.cell is not None and self.rows:
            self.rows[-1].append(' '.join(self.cell.split()))
            self.cell = None
    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data
reader = Reader()
reader.feed(open(sys.argv[1], encoding='utf-8', errors='replace').read())
print('links=%d %s' % (len(reader.links), ' '.join(reader.links)))
for row in reader.rows:
    print('|'.join(row))
)";
    QTemporaryDir dir;
    const QString path = dir.filePath("read.py");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(script) < 0)
        return {};
    out.close();
    const ProgramResult result = RunPythonFile(path.toStdString(), {File.toStdString()});
    return QString::fromStdString(result.output).split('\n', Qt::SkipEmptyParts);
}

// A field chosen twice shows twice with the same values; the notes report's
// cells are no links in its HTML, HTML with stylesheet and RTF exports, nor
// are a contacts report's record links in its HTML.
TEST(DriveReports, AFieldChosenTwiceShowsTwiceAndOnlyRecordsAreLinks)
{
    const bool officeThere = !QStandardPaths::findExecutable("soffice").isEmpty();
    if (!officeThere && qEnvironmentVariable("CI") == "true")
        FAIL() << "soffice (Debian libreoffice-writer-nogui) is missing";
    QTemporaryDir dir;
    ASSERT_NO_FATAL_FAILURE(makeReportsDatabase(dir, "twice"));
    const QString home = dir.path() + "/home", file = dir.path() + "/twice.zt3", out = dir.path();
    DriveSql(file, "INSERT INTO Folders (ParentId, FolderType, Name) VALUES (0, 200, 'Notes')");
    DriveSql(file, "INSERT INTO Folders (ParentId, FolderType, Name, CreationDate) VALUES "
                   "((SELECT MAX(id) FROM Folders), 202, 'Groceries', '12/25/2026 12:11:56')");
    DriveSql(file, "INSERT INTO TaskEvents (Subject, DueDate) VALUES ('Pay the rent', '12/18/2026 12:00:00')");
    DriveSql(file, "INSERT INTO Contacts (FileAs, FullName) VALUES ('Ann Lee', 'Ann Lee')");
    const TDriveRun run = RunDrive(home,
                                   "clock 2026-12-16 10:00\n"
                                   "section 8\n"
                                   "report select -4\nreport new\nreport column Name\nreport compile\n"
                                   "report print " + out + "/notes.pdf\n"
                                   "report export 5 " + out + "/notes\n"
                                   "report export 6 " + out + "/notescss\n"
                                   "report export 2 " + out + "/notes\n"
                                   "report select -2\nreport new\n"
                                   "report column Due Duration\nreport column Due Duration\nreport compile\n"
                                   "report print " + out + "/tasks.pdf\n"
                                   "report export 5 " + out + "/tasks\n"
                                   "report select -1\nreport new\nreport compile\n"
                                   "report export 5 " + out + "/contacts\n"
                                   "quit\n",
                                   {"-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    const QString all = run.Lines.join('\n');
    EXPECT_FALSE(all.contains("Error in report")) << all.toStdString();
    EXPECT_EQ(run.LinesStartingWith("REPORTEXPORT "),
              (QStringList{"REPORTEXPORT notes.htm", "REPORTEXPORT notescss.htm", "REPORTEXPORT notes.rtf",
                           "REPORTEXPORT tasks.htm", "REPORTEXPORT contacts.htm"}))
        << all.toStdString();

    // The notes: "Name" twice, each row's name in both, no link anywhere.
    for (const char* name : {"/notes.htm", "/notescss.htm"}) {
        const QStringList notes = reportHtml(out + name);
        ASSERT_GE(notes.size(), 3) << name;
        EXPECT_EQ(notes[0], "links=0 ") << name;
        EXPECT_EQ(notes[1], "Name|Creation Date|Name") << name;
        EXPECT_TRUE(notes[2].startsWith("Groceries|")) << notes[2].toStdString();
        EXPECT_TRUE(notes[2].endsWith("|Groceries")) << notes[2].toStdString();
    }
    const ProgramResult notesPdf = RunProgram({"pdftotext", "-layout", (out + "/notes.pdf").toStdString(), "-"});
    ASSERT_EQ(notesPdf.exitCode, 0);
    EXPECT_EQ(QString::fromStdString(notesPdf.output).count("Groceries"), 2) << notesPdf.output;

    // The tasks: "Due Duration" twice with the same words.
    const QStringList tasks = reportHtml(out + "/tasks.htm");
    ASSERT_GE(tasks.size(), 3);
    EXPECT_TRUE(tasks[1].endsWith("|Due Duration|Due Duration")) << tasks[1].toStdString();
    bool rent = false;
    for (const QString& row : tasks)
        if (row.startsWith("Pay the rent|")) {
            rent = true;
            EXPECT_TRUE(row.endsWith("|Due in 2 days.|Due in 2 days.")) << row.toStdString();
        }
    EXPECT_TRUE(rent) << tasks.join('\n').toStdString();
    const ProgramResult tasksPdf = RunProgram({"pdftotext", (out + "/tasks.pdf").toStdString(), "-"});
    EXPECT_EQ(QString::fromStdString(tasksPdf.output).count("Due Duration"), 2) << tasksPdf.output;
    EXPECT_EQ(QString::fromStdString(tasksPdf.output).count("Due in 2 days."), 2) << tasksPdf.output;

    // A contacts report's record links stay in the window: its HTML, read
    // outside the program, has the names and no contact:// link.
    const QStringList contacts = reportHtml(out + "/contacts.htm");
    ASSERT_FALSE(contacts.isEmpty());
    EXPECT_EQ(contacts[0], "links=0 ") << contacts[0].toStdString();
    EXPECT_TRUE(contacts.join('\n').contains("Ann Lee")) << contacts.join('\n').toStdString();

    // The RTF export as LibreOffice reads it: the names, and no link.
    if (!officeThere)
        GTEST_SKIP() << "soffice (Debian libreoffice-writer-nogui) is missing";
    QTemporaryDir profile;
    const ProgramResult office = RunProgram(
        {"soffice", ("-env:UserInstallation=" + QUrl::fromLocalFile(profile.path()).toString()).toStdString(),
         "--headless", "--convert-to", "html", "--outdir", profile.path().toStdString(),
         (out + "/notes.rtf").toStdString()});
    ASSERT_EQ(office.exitCode, 0) << office.output;
    const QStringList rtf = reportHtml(QDir(profile.path()).filePath("notes.html"));
    ASSERT_FALSE(rtf.isEmpty()) << office.output;
    EXPECT_EQ(rtf[0], "links=0 ") << rtf.join('\n').toStdString();
    EXPECT_TRUE(rtf.join('\n').contains("Groceries|")) << rtf.join('\n').toStdString();
}

}  // namespace
