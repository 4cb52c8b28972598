// The flag markers editor through the program: markers added, renamed,
// moved and deleted (its question answered) and saved, read back by ztsql,
// and seen again by the editor of a second run; then tasks flagged from the
// tasks window's drop-down, pushed a week on with the due palette, made bold
// and coloured, and the list exported; and the whole road with many tasks
// at once, printing and a CSV import; the Outlook items.
#include "program/drive/drive_test_support.h"

#include "testing/support/python_reference.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::string flagRows(const std::string& File)
{
    const ProgramResult result = RunProgram({ZT_ZTSQL, "-c", "SELECT * FROM FlagMarkers ORDER BY Position", File});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    const QStringList lines = QString::fromUtf8(result.output).split('\n', Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return {};
    const QStringList header = lines[0].split('\t');
    QStringList rows;
    for (qsizetype n = 1; n < lines.size(); ++n) {
        const QStringList fields = lines[n].split('\t');
        rows << fields.value(header.indexOf("Name")) + ":" + fields.value(header.indexOf("Position"));
    }
    return rows.join(',').toStdString();
}

// A new database of the program's template and a quiet home beside it.
class DriveFlagMarkers : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.path() + "/office.zt3";
        ASSERT_TRUE(CopyDriveTemplate(file));
        home = dir.path() + "/home";
        ASSERT_TRUE(MakeQuietDriveHome(home));
    }
    QTemporaryDir dir;
    QString file, home;
};

TEST_F(DriveFlagMarkers, MarkersMadeInTheEditorAreStoredAndSeenAgain)
{
    const TDriveRun first = RunDrive(home,
                                     "flags add \"Follow up\"\nflags add Waiting\nflags add Someday\n"
                                     "flags add Scrap\nflags up Waiting\n"
                                     "answer 6\nflags delete Scrap\n"
                                     "flags rename Someday \"Some day\"\nflags list\nflags save\nquit\n",
                                     {file, "-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.ErrorOutput.toStdString() << first.Lines.join('\n').toStdString();
    EXPECT_EQ(first.LinesStartingWith("FLAG "), QStringList({"FLAG Waiting", "FLAG Follow up", "FLAG Some day"}));
    EXPECT_EQ(first.LinesStartingWith("FLAGS "), QStringList{"FLAGS saved"});
    const QStringList asked = first.LinesStartingWith("DIALOG: ");
    ASSERT_EQ(asked.size(), 1) << first.Lines.join('\n').toStdString();
    EXPECT_TRUE(asked[0].contains("Are you sure you want to delete this Flag Marker?"));
    EXPECT_EQ(flagRows(file.toStdString()), "Waiting:0,Follow up:1,Some day:2");

    const TDriveRun second = RunDrive(home, "flags list\nquit\n", {file, "-nosplash"});
    ASSERT_EQ(second.ExitCode, 0) << second.ErrorOutput.toStdString();
    EXPECT_EQ(second.LinesStartingWith("FLAG "), QStringList({"FLAG Waiting", "FLAG Follow up", "FLAG Some day"}));
}

std::string taskRows(const std::string& File)
{
    const ProgramResult result = RunProgram(
        {ZT_ZTSQL, "-c", "SELECT Subject, flag1, DueDate, FontStyle, BackColor FROM TaskEvents ORDER BY Subject", File});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

TEST_F(DriveFlagMarkers, TasksAreFlaggedRescheduledAndStyledFromTheTasksWindow)
{
    const TDriveRun run = RunDrive(home,
                                   "clock 2026-05-01 10:00\n"
                                   "flags add \"Follow up\"\nflags add Waiting\nflags save\n"
                                   "section 3\nnewfolder Work\n"
                                   "tasks todo \"call bob\"\ntasks todo \"pay rent\"\ntasks todo \"write report\"\n"
                                   "tasks flag \"call bob\" Waiting\ntasks flag \"pay rent\" Waiting\n"
                                   "tasks flag \"write report\" \"Follow up\"\ntasks flag \"write report\" none\n"
                                   "tasks schedule due \"call bob\" 7\n"
                                   "tasks style bold \"pay rent\"\ntasks style italic \"pay rent\"\n"
                                   "tasks color back \"write report\" FF8000\n"
                                   "tasks export " + dir.path() + "/tasks.csv\nquit\n",
                                   {file, "-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join('\n').toStdString();
    EXPECT_EQ(run.LinesStartingWith("FLAGGED ").size(), 4);
    EXPECT_EQ(run.LinesStartingWith("SCHEDULE due ").size(), 1);
    // The export writes the list without a question.
    EXPECT_EQ(run.LinesStartingWith("DIALOG: ").size(), 0) << run.Lines.join('\n').toStdString();
    QFile exported(dir.path() + "/tasks.csv");
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QByteArray listed = exported.readAll();
    for (const char* subject : {",\"call bob\",", ",\"pay rent\",", ",\"write report\","})
        EXPECT_TRUE(listed.contains(subject)) << subject;
    EXPECT_EQ(taskRows(file.toStdString()),
              "Subject\tflag1\tDueDate\tFontStyle\tBackColor\n"
              "call bob\t2\t5/8/2026\t\t0\n"
              "pay rent\t2\t5/1/2026\tBI\t0\n"
              "write report\t0\t5/1/2026\t\t33023\n");
}

// The whole road of the tasks commands in one run: markers made, three
// tasks flagged and pushed a week on at once, the list printed to a PDF
// file and exported, and tasks imported from a CSV file through the CSV
// dialog into the folder shown.
TEST_F(DriveFlagMarkers, ManyTasksAtOnceThenPrintExportAndImport)
{
    const QString csv = dir.path() + "/more tasks.csv";
    {
        QFile out(csv);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QString::fromUtf8("Subject,Due\r\n\"Book flights, hotel\",5/20/2026\r\nΑναφορά 报告,5/21/2026\r\n")
                      .toUtf8());
    }
    const QString pdf = dir.path() + "/tasks.pdf";
    // The import reads dates in the user's short date form.
    QProcessEnvironment english;
    english.insert("LC_ALL", "en_US.UTF-8");
    const TDriveRun run = RunDrive(home,
                                   "clock 2026-05-01 10:00\n"
                                   "flags add \"Follow up\"\nflags add Waiting\nflags save\n"
                                   "section 3\nnewfolder Work\n"
                                   "tasks todo \"call bob\"\ntasks todo \"pay rent\"\ntasks todo \"write report\"\n"
                                   "tasks select \"call bob\"\ntasks select +\"pay rent\"\ntasks select +\"write report\"\n"
                                   "tasks flag * Waiting\ntasks schedule due * 7\n"
                                   "printto " + pdf + "\nsectionaction actPrintListofTasks\n"
                                   "tasks export " + dir.path() + "/tasks.csv\n"
                                   "tasks import " + csv + "\nwait 300\ncsvimport map 1 Subject\n"
                                   "csvimport map 2 DueDate\ncsvimport begin\nwait 300\ntasks list\nquit\n",
                                   {file, "-nosplash"}, english);
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join('\n').toStdString();
    EXPECT_EQ(run.LinesStartingWith("FLAGGED ").size(), 1);
    EXPECT_EQ(run.LinesStartingWith("TASKS import closed").size(), 1) << run.Lines.join('\n').toStdString();
    EXPECT_EQ(run.LinesStartingWith("FILE: Velm Zentavo  - Import Tasks from File|").size(), 1)
        << run.Lines.join('\n').toStdString();
    const QString listed = run.Lines.join('\n');
    for (const char* subject : {"Book flights, hotel", "Αναφορά 报告", "call bob"})
        EXPECT_TRUE(listed.contains(QString::fromUtf8(subject))) << subject << "\n" << listed.toStdString();
    const ProgramResult printed = RunProgram({"pdftotext", pdf.toStdString(), "-"});
    ASSERT_EQ(printed.exitCode, 0);
    // The narrow subject column wraps "write report" onto two lines.
    for (const char* subject : {"call bob", "pay rent", "write"})
        EXPECT_NE(printed.output.find(subject), std::string::npos) << subject << "\n" << printed.output;
    EXPECT_EQ(taskRows(file.toStdString()),
              "Subject\tflag1\tDueDate\tFontStyle\tBackColor\n"
              "Book flights, hotel\t\t5/20/2026\t\t-16777211\n"
              "call bob\t2\t5/8/2026\t\t0\n"
              "pay rent\t2\t5/8/2026\t\t0\n"
              "write report\t2\t5/8/2026\t\t0\n"
              "Αναφορά 报告\t\t5/21/2026\t\t-16777211\n");
}

// Both Outlook items say that Outlook is missing here and open nothing: no
// wizard is left for the script to close.
TEST_F(DriveFlagMarkers, TheOutlookItemsSaySoAndOpenNothing)
{
    const TDriveRun run = RunDrive(home,
                                   "section 3\nnewfolder Work\n"
                                   "tasks outlook import\nwait 300\n"
                                   "tasks outlook export\nwait 300\n"
                                   "quit\n",
                                   {file, "-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join('\n').toStdString();
    EXPECT_EQ(run.LinesStartingWith("DIALOG: "),
              QStringList(2, "DIALOG: Velm Zentavo  - Information|Outlook is not available on this system."));
    EXPECT_TRUE(run.LinesStartingWith("WIZARD ").isEmpty()) << run.Lines.join('\n').toStdString();
    EXPECT_EQ(run.LinesStartingWith("TASKS outlook closed").size(), 2);
}

}  // namespace
