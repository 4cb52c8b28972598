// The related links through the program, as a user works with them: two
// quick todos in the tasks window, one linked to the other and to a file
// with a Cyrillic name and a folder (dropped), the list on the task's
// "Related Links" page (and a screenshot of it), the other end's list, and
// the link removed after the question; the rows read back by ztsql.
#include "program/drive/drive_test_support.h"

#include "testing/support/python_reference.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::string linksZtsql(const std::string& File, const std::string& Sql)
{
    const ProgramResult result = RunProgram({ZT_ZTSQL, "-c", Sql, File});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

TEST(DriveRelatedLinks, ATaskIsLinkedToATaskAndToFilesAndALinkIsRemoved)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + "/office.zt3";
    ASSERT_TRUE(CopyDriveTemplate(file));
    const QString document = dir.path() + QStringLiteral("/счёт.txt");
    QFile(document).open(QIODevice::WriteOnly);
    const TDriveRun run = RunDrive(dir.path() + "/home",
                                   "clock 2026-12-18 10:30\nsection 3\nnewfolder Errands\ntasks todo buy milk\n"
                                   "tasks todo call the plumber\ntasks select buy milk\nlinks show\nlinks add 4000 2\n"
                                   "links files " + document + "|" + dir.path() + "\n"
                                   "screenshot tasks-related-links\n"
                                   "tasks select call the plumber\nlinks\nanswer 6\nlinks remove 0 0\n"
                                   "tasks select buy milk\nlinks\nquit\n",
                                   {file, "-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.ErrorOutput.toStdString() << run.Lines.join('\n').toStdString();
    const QStringList lines = run.Lines.filter(QRegularExpression("^(HEADER|  ROW|LINKS|DIALOG: .*remove)"));
    const QString folder = dir.path();
    EXPECT_EQ(lines.join('\n'),
              QStringList({
                  "LINKS 0 headers",
                  "HEADER Tasks (1) <section://3>",
                  "  ROW call the plumber | Not Started, Due today. | 18 Dec 2026 <task://2/2>",
                  "LINKS 1 headers",
                  "HEADER Local Files (2) <>",
                  "  ROW " + folder + " |  |  <file://" + folder + ">",
                  "  ROW " + document + " |  |  <file://" + document + ">",
                  "HEADER Tasks (1) <section://3>",
                  "  ROW call the plumber | Not Started, Due today. | 18 Dec 2026 <task://2/2>",
                  "LINKS 2 headers",
                  // The other task shows the same link from its end.
                  "HEADER Tasks (1) <section://3>",
                  "  ROW buy milk | Not Started, Due today. | 18 Dec 2026 <task://2/1>",
                  "LINKS 1 headers",
                  "DIALOG: Velm Zentavo  - Confirmation|Are you sure you want to remove this link? This doesn't "
                  "delete the actual records.",
                  "LINKS 0 headers",
                  "HEADER Local Files (2) <>",
                  "  ROW " + folder + " |  |  <file://" + folder + ">",
                  "  ROW " + document + " |  |  <file://" + document + ">",
                  "LINKS 1 headers",
              }).join('\n'));
    EXPECT_EQ(run.LinesStartingWith("SCREENSHOT ").size(), 1);
    EXPECT_EQ(linksZtsql(file.toStdString(), "SELECT FromIdType, FromId, ToIdType, ToId FROM Links ORDER BY id"),
              "FromIdType\tFromId\tToIdType\tToId\n4000\t1\t60000\t1\n4000\t1\t60000\t2\n");
    EXPECT_EQ(QString::fromStdString(linksZtsql(file.toStdString(),
                                                "SELECT LinkedFileName FROM FileLinkProperties ORDER BY id")),
              "LinkedFileName\n" + document + "\n" + folder + "\n");
}

} // namespace
