// The journals section tried as a new user would: a database made with
// "Create Database...", the journals window by section code with its date
// navigator, a page added on 14 March 2031 and written in, the day marked,
// the text back after closing the window and after a second run; the view
// modes and a re-dating drop through the driver. The rows are read back
// with ztsql.
#include "program/drive/drive_test_support.h"

#include "base/datetime/datetime_format.h"
#include "foundation/utils/locale_dates.h"

#include <QLocale>

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString journalsZtsqlValue(const QString& File, const QString& Sql)
{
    QProcess process;
    process.start(QStringLiteral(ZT_ZTSQL), {QStringLiteral("-c"), Sql, File});
    process.waitForFinished(60000);
    const QStringList lines = QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.size() >= 2 ? lines[1] : QString();
}

QStringList journalsLines(const TDriveRun& Run, const QString& Prefix)
{
    QStringList lines;
    for (const QString& line : Run.Lines)
        if (line.startsWith(Prefix))
            lines << line;
    return lines;
}

TEST(DriveJournals, ANewUsersPageIsMarkedKeptAndMovedToAnotherDay)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    const QString file = dir.path() + "/diary.zt3";

    const TDriveRun first = RunDrive(home,
                                     "file " + dir.path() + "/diary\naction actCreateDatabase\n"
                                     "clock 2031-03-20 09:30\n"
                                     "section 5\n"
                                     "journals goto 2031-03-14\njournals add-page Trip\n"
                                     "notes edit\ntype Train to the coast\n"
                                     "journals goto today\njournals marks\njournals range\n"
                                     "close-section\n",
                                     {"-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString() << first.ErrorOutput.toStdString();
    EXPECT_EQ(journalsLines(first, "SECTION "), QStringList{"SECTION current=5 window=TNotesAndJournalsForm"});
    const QStringList added = journalsLines(first, "JOURNALS added ");
    ASSERT_EQ(added.size(), 1);
    const QString trip = added[0].mid(15);
    EXPECT_EQ(journalsLines(first, "JOURNALS date ").value(1).section(' ', 2, 2), "2031-03-20");
    EXPECT_EQ(journalsLines(first, "MARK "), QStringList{"MARK 2031-03-14"});
    EXPECT_EQ(journalsLines(first, "RANGE "), QStringList{"RANGE All"});
    EXPECT_EQ(journalsLines(first, "STATUS ").value(0).section("Selected: ", 1), "All");
    EXPECT_EQ(journalsZtsqlValue(file, "SELECT COUNT(*) AS n FROM Folders WHERE FolderType=100"), "1");
    EXPECT_TRUE(journalsZtsqlValue(file, "SELECT CreationDate FROM Folders WHERE id=" + trip).startsWith("3/14/2031"));
    EXPECT_TRUE(journalsZtsqlValue(file, "SELECT DiaryDate FROM DiaryProperties WHERE DiaryId=" + trip).startsWith("3/14/2031"));
    EXPECT_EQ(journalsZtsqlValue(file, "SELECT FolderType FROM Folders WHERE id=" + trip), "102");

    // A second run: the day still marked, the text back; the selected-days
    // view with and without a day; the page dropped on the 16th.
    const TDriveRun second = RunDrive(home,
                                      "clock 2031-03-20 09:30\nsection 5\njournals marks\n"
                                      "select " + trip + "\nnotes text\n"
                                      "journals view 1\njournals select-days 2031-03-14 2031-03-15\njournals range\n"
                                      "journals select-days\njournals range\n"
                                      "journals view 0\nselect " + trip + "\njournals drop-on 2031-03-16\njournals marks\n"
                                      "journals drop-on 1990-01-01\nquit\n",
                                      // Home first: the test clock is set after the start.
                                      {"-nosplash", "-s0"});
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString() << second.ErrorOutput.toStdString();
    EXPECT_EQ(journalsLines(second, "MARK "), (QStringList{"MARK 2031-03-14", "MARK 2031-03-16"}));
    EXPECT_EQ(journalsLines(second, "TEXT "), QStringList{"TEXT Train to the coast"});
    const QStringList ranges = journalsLines(second, "RANGE ");
    ASSERT_EQ(ranges.size(), 2);
    // In the short date format the program takes from the system.
    const TFormatSettings program = FormatSettingsFromLocale(QLocale::system());
    auto shortDate = [&program](int Day) {
        return QString::fromStdString(FormatDateTime(program.shortDateFormat, EncodeDate(2031, 3, Day), program));
    };
    EXPECT_EQ(ranges[0], "RANGE " + shortDate(14) + " to " + shortDate(15));
    EXPECT_EQ(ranges[1].trimmed(), "RANGE");
    EXPECT_EQ(journalsLines(second, "JOURNALS moved "), QStringList{"JOURNALS moved " + trip});
    EXPECT_EQ(journalsLines(second, "JOURNALS not-moved"), QStringList{"JOURNALS not-moved"});
    EXPECT_TRUE(journalsZtsqlValue(file, "SELECT CreationDate FROM Folders WHERE id=" + trip).startsWith("3/16/2031"));
    EXPECT_TRUE(journalsZtsqlValue(file, "SELECT DiaryDate FROM DiaryProperties WHERE DiaryId=" + trip).startsWith("3/16/2031"));
}

}  // namespace
