// A long mail folder through the program: 1,500 messages in two folders with
// equal and missing sent dates and senders differing in case or accents only,
// made with ztsql; the Inbox lists its rows in the order of ztsql's ORDER BY
// on the sent date (missing dates first, equal ones by id), and its counts.
#include "program/drive/drive_test_support.h"

#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace {

QStringList sqlColumn(const QString& File, const std::string& Sql)
{
    QStringList lines = QString::fromStdString(DriveSql(File, Sql)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!lines.isEmpty())
        lines.removeFirst();  // the column's name
    return lines;
}

TEST(DriveMailList, ALongFolderListsItsRowsInTheSentDateOrderOfTheEngine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.path() + "/home";
    const QString file = dir.path() + "/office.zt3";
    ASSERT_TRUE(CopyDriveTemplate(file));
    ASSERT_TRUE(MakeQuietDriveHome(home, file));
    // The first run makes the mail folders.
    const TDriveRun first = RunDrive(home, "section 9\nquit\n", {file, "-nosplash"});
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join('\n').toStdString() << first.ErrorOutput.toStdString();
    const QStringList inbox = sqlColumn(file, "SELECT id FROM Folders WHERE FolderType = 1310");
    const QStringList sent = sqlColumn(file, "SELECT id FROM Folders WHERE FolderType = 1340");
    ASSERT_EQ(inbox.size(), 1);
    ASSERT_EQ(sent.size(), 1);
    const char* senders[] = {"ann@example.org", "ANN@example.org", "émile@example.org", "emile@example.org",
                             "Zoë <zoe@example.org>", "bob@example.org"};
    std::string values;
    const auto insert = [&] {
        DriveSql(file, "INSERT INTO EmailList (FolderId, Subject, SentFrom, RawSentFrom, EmailSentDate, "
                       "EmailRecdDate, EmailSize, HasReadMU, MailType, Priority) VALUES " + values);
        values.clear();
    };
    for (int n = 0; n < 1500; ++n) {
        const std::string folder = (n % 5 == 0 ? sent : inbox).front().toStdString();
        // Twenty days with several messages each, and some without a date.
        const int day = 10 + (n * 7) % 20;
        const std::string date = n % 17 == 0 ? "NULL" : "'03/" + std::to_string(day) + "/2026 08:00:00'";
        const std::string from = senders[n % std::size(senders)];
        values += (values.empty() ? "(" : ", (") + folder + ", 'm" + std::to_string(n) + "', '" + from + "', '" +
                  from + "', " + date + ", " + date + ", 1000, 0, 0, 2)";
        // A command line holds a few hundred rows at a time.
        if (n % 300 == 299)
            insert();
    }
    const TDriveRun run = RunDrive(home, "section 9\nmailbox show Inbox\nmail list\nquit\n", {file, "-nosplash"});
    ASSERT_EQ(run.ExitCode, 0) << run.Lines.join('\n').toStdString() << run.ErrorOutput.toStdString();
    QStringList listed;
    static const QRegularExpression row(QStringLiteral("^(m[0-9]+) \\| "));
    for (const QString& line : run.Lines)
        if (const QRegularExpressionMatch match = row.match(line); match.hasMatch())
            listed << match.captured(1);
    const QStringList expected = sqlColumn(
        file, "SELECT Subject FROM EmailList WHERE FolderId = " + inbox.front().toStdString() +
                  " ORDER BY EmailSentDate, id");
    ASSERT_EQ(expected.size(), 1200);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(run.LinesStartingWith("COUNTS "), QStringList{"COUNTS 1200 1200 1200"});
}

}  // namespace
