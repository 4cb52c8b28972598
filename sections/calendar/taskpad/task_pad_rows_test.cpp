// The task pad's rows: the cell texts and pictures, the due words in whole
// days, the order by a column and the hover balloon's text.
#include "sections/calendar/taskpad/task_pad_rows.h"

#include "base/datetime/datetime.h"
#include "foundation/utils/date_texts.h"

#include <gtest/gtest.h>

namespace {

// Checks the pad's row rules against a fixed Tuesday, 10 February 2026, without a data module. The
// helpers day, item and context supply dates, a partly done task and lookups that answer with the
// id they were given, so a mixed-up id shows in the text. Columns are addressed by plain numbers,
// which makes a change in their order fail here. Date formats are taken from the shared date
// functions rather than spelled out.
TDateTime day(int Month, int Day, int Hour = 0, int Minute = 0)
{
    return EncodeDate(2026, Month, Day) + EncodeTime(Hour, Minute, 0, 0);
}
// Midnight, and the same value goes into the text context and the due mark calls, so words and
// marks are judged against one day.
const TDateTime kToday = day(2, 10);

// Due 0 makes an undated task. In Progress is one of the statuses that show a percentage in the
// balloon, so the 30 matters there.
TTaskPadItem item(const char* Subject, TDateTime Due = 0, bool Done = false)
{
    TTaskPadItem task;
    task.Id = 1;
    task.Subject = QString::fromLatin1(Subject);
    task.Status = QStringLiteral("In Progress");
    task.Priority = QStringLiteral("Important");
    task.DueDate = Due;
    task.Done = Done;
    task.PercentComplete = 30;
    return task;
}

// The lookups build their answer from the id, so type 2 reads "Type 2" and no tables are needed.
TTaskTextContext context()
{
    TTaskTextContext c;
    c.Today = kToday;
    c.Lookups.TypeName = [](int Id) { return QStringLiteral("Type %1").arg(Id); };
    c.Lookups.CategoryName = [](int Id) { return QStringLiteral("Class %1").arg(Id); };
    c.Lookups.FlagName = [](int Id) { return QStringLiteral("Flag %1").arg(Id); };
    c.Lookups.FolderName = [](int Id) { return QStringLiteral("Folder %1").arg(Id); };
    return c;
}

TEST(TaskPadRows, TheColumnsTheirHeadersAndDefaults)
{
    // Written out again instead of read from the column table, so that an accidental edit there is
    // noticed.
    const char* headers[] = {"Mode", "Type", "Class", "Flag", "Status", "Subject", "Due Date", "Start Date",
                             "Resource", "Percentage", "Priority", "Completed On", "Work Time", "Time Spent",
                             "Due Duration", "Reminder Time", "Folder", "Last Activity", "Review", "Tickle"};
    const bool shown[] = {true, false, false, true, true, true, true, true, false, true,
                          true, true, false, false, true, false, false, false, false, false};
    for (int n = 0; n < kTaskPadColumnCount; ++n) {
        EXPECT_STREQ(TaskPadColumnInfo(n).Caption, headers[n]);
        EXPECT_EQ(TaskPadColumnInfo(n).Visible, shown[n]) << n;
    }
    EXPECT_STREQ(TaskPadColumnInfo(0).Hint, "Open or Closed");
    EXPECT_EQ(TaskPadColumnInfo(3).HeaderImage, 446);
    EXPECT_EQ(TaskPadColumnInfo(4).HeaderImage, 89);
    EXPECT_EQ(TaskPadColumnInfo(5).Width, 153);
    EXPECT_EQ(TaskPadColumnInfo(14).Width, 120);
    EXPECT_TRUE(TaskPadColumnInfo(9).RightAligned);
}

TEST(TaskPadRows, WhatARowShows)
{
    TTaskTextContext c = context();
    // Due at 9:30 two days after kToday; the time must not change the "Due in 2 days." expected of
    // column 14.
    TTaskPadItem task = item("Write the plan", day(2, 12, 9, 30));
    task.TypeId = 2;
    task.CategoryId = 3;
    task.FlagId = 4;
    task.FolderId = 5;
    task.ResourceName = QStringLiteral("Anna");
    task.PercentComplete = 37.5;
    task.WorkTime = QStringLiteral("2 hours");
    EXPECT_EQ(TaskPadCellText(task, 0, c), QStringLiteral("Open"));
    EXPECT_EQ(TaskPadCellText(task, 1, c), QStringLiteral("Type 2"));
    EXPECT_EQ(TaskPadCellText(task, 2, c), QStringLiteral("Class 3"));
    EXPECT_EQ(TaskPadCellText(task, 3, c), QStringLiteral("Flag 4"));
    // Asking for the cell text also stores the looked-up name in the item, which is why the item
    // is passed as non-const.
    EXPECT_EQ(task.FlagName, QStringLiteral("Flag 4"));
    EXPECT_EQ(TaskPadCellText(task, 5, c), QStringLiteral("Write the plan"));
    EXPECT_EQ(TaskPadCellText(task, 6, c), DateTimeToDisplayText(day(2, 12, 9, 30)));
    // No start date is set, so the cell is empty, and removing the trailing blank must cope with
    // that.
    EXPECT_EQ(TaskPadCellText(task, 7, c), QString());
    EXPECT_EQ(TaskPadCellText(task, 8, c), QStringLiteral("Anna"));
    // The fraction survives; rounding to whole percent would fail here.
    EXPECT_EQ(TaskPadCellText(task, 9, c), QStringLiteral("37.5%"));
    EXPECT_EQ(TaskPadCellText(task, 12, c), QStringLiteral("2 hours"));
    EXPECT_EQ(TaskPadCellText(task, 14, c), QStringLiteral("Due in 2 days."));
    EXPECT_EQ(TaskPadCellText(task, 16, c), QStringLiteral("Folder 5"));
    // The flag records that the folder lookup was done, apart from the name itself.
    EXPECT_TRUE(task.FolderNameLoaded);
    EXPECT_EQ(TaskPadCellImage(task, 0), 92);
    EXPECT_EQ(TaskPadCellImage(task, 4), 91);
    EXPECT_EQ(TaskPadCellImage(task, 10), 486);
    // With the status emptied the picture must go to -1 rather than to that of some default
    // status.
    task.Status.clear();
    EXPECT_EQ(TaskPadCellImage(task, 4), -1);
    // Closing the task changes three cells at once: the mode text, its picture from 92 to 88, and
    // the due words, which go blank although the due date is still set.
    task.Done = true;
    EXPECT_EQ(TaskPadCellText(task, 0, c), QStringLiteral("Closed"));
    EXPECT_EQ(TaskPadCellText(task, 14, c), QString());
    EXPECT_EQ(TaskPadCellImage(task, 0), 88);
}

// A task due yesterday afternoon is due yesterday and overdue, never "today".
TEST(TaskPadRows, DueWordsCountWholeDays)
{
    const TTaskTextContext c = context();
    struct TCase {
        TDateTime Due;
        const char* Text;
        TTaskPadDueMark Mark;
    };
    // The times sit close to midnight on purpose. 00:01 on the 11th is already tomorrow and 23:59
    // on the 10th is still today, while 15:00 on the 9th lies only nine hours before kToday and
    // still counts as a full day.
    const TCase cases[] = {
        {day(2, 9, 15), "Due yesterday.", TTaskPadDueMark::Overdue},
        {day(2, 8, 15), "Overdue by 2 days.", TTaskPadDueMark::Overdue},
        {day(2, 10, 23, 59), "Due today.", TTaskPadDueMark::Today},
        {day(2, 11, 0, 1), "Due tomorrow.", TTaskPadDueMark::None},
        {day(2, 20), "Due in 10 days.", TTaskPadDueMark::None},
    };
    for (const TCase& k : cases) {
        TTaskPadItem task = item("t", k.Due);
        EXPECT_EQ(TaskPadCellText(task, 14, c).toStdString(), k.Text);
        EXPECT_EQ(TaskPadDueMark(task, kToday), k.Mark) << k.Text;
    }
    // A closed task gets no mark even though its date, 1 February, has passed.
    EXPECT_EQ(TaskPadDueMark(item("done", day(2, 1), true), kToday), TTaskPadDueMark::None);
    EXPECT_EQ(TaskPadDueMark(item("undated"), kToday), TTaskPadDueMark::None);
}

TEST(TaskPadRows, TheOrderOfAColumn)
{
    const TTaskTextContext c = context();
    TTaskPadItem urgent = item("b"), low = item("A"), odd = item("c");
    urgent.Priority = QStringLiteral("Urgent");
    low.Priority = QStringLiteral("Low");
    // A priority outside the known names comes before Urgent, and Urgent comes before Low, so the
    // order is by rank and not by alphabet.
    odd.Priority = QStringLiteral("Whenever");
    EXPECT_LT(CompareTaskPadItems(odd, urgent, 10, c), 0);
    EXPECT_LT(CompareTaskPadItems(urgent, low, 10, c), 0);
    EXPECT_LT(CompareTaskPadItems(low, urgent, 5, c), 0);  // "A" before "b", case ignored
    TTaskPadItem soon = item("soon", day(2, 11)), closed = item("closed", day(2, 1), true);
    // The open task comes first although the closed one has the earlier date, so this column does
    // not sort by due date alone.
    EXPECT_LT(CompareTaskPadItems(soon, closed, 14, c), 0);
    soon.PercentComplete = 10;
    // 10 against the 30 that item sets.
    EXPECT_LT(CompareTaskPadItems(soon, closed, 9, c), 0);
}

TEST(TaskPadRows, TheBalloonOfATaskWithEveryDate)
{
    TTaskPadItem task = item("Quarterly report", day(2, 12, 14, 0));
    task.StartDate = day(2, 2);
    // Done stays false, so the balloon shows a completion date and the due words together: the
    // date line depends on the date alone.
    task.CompletedDate = day(2, 3, 10, 15);
    task.LastActivityDate = day(2, 4);
    task.ReviewDate = day(2, 5);
    task.TickleDate = day(2, 6);
    task.PercentComplete = 40;
    task.WorkTime = QStringLiteral("3 hours");
    task.TimeSpent = QStringLiteral("1 hour");
    // Tests the entity and the wrapping together. With "&amp;" turned into "and", the text up to
    // "draft the " is 85 characters; "summary" would bring it to 92, past the limit of 90, so the
    // break falls before it.
    const QString notes = QStringLiteral("Ask Finance &amp; Sales for the figures. ") + QString(30, QLatin1Char('x')) +
                          QStringLiteral(" then draft the summary and send it round before Friday's meeting with the board.");
    const TTaskPadBalloon balloon = TaskPadBalloonText(task, notes, kToday);
    EXPECT_EQ(balloon.Title, QStringLiteral("Quarterly report"));
    const QString expected =
        QStringLiteral("Priority:\t\tImportant\r\n") +
        QStringLiteral("Due Date:\t") + DateTimeToLongText(day(2, 12, 14, 0)) + QStringLiteral("     Due in 2 days.\r\n") +
        QStringLiteral("Start Date:\t") + DateTimeToLongText(day(2, 2)) + QStringLiteral("\r\n") +
        QStringLiteral("Completed:\t") + DateTimeToLongText(day(2, 3, 10, 15)) + QStringLiteral("\r\n") +
        QStringLiteral("Last Activity:\t") + DateTimeToLongText(day(2, 4)) + QStringLiteral("\r\n") +
        QStringLiteral("Review Date:\t") + DateTimeToLongText(day(2, 5)) + QStringLiteral("\r\n") +
        QStringLiteral("Tickle Date:\t") + DateTimeToLongText(day(2, 6)) + QStringLiteral("\r\n") +
        QStringLiteral("Task Status:\tIn Progress 40%\r\n") +
        QStringLiteral("Work Time:\t3 hours\r\n") +
        QStringLiteral("Time Spent:\t1 hour\r\n") +
        QStringLiteral("\r\n") +
        QStringLiteral("Ask Finance and Sales for the figures. xxxxxxxxxxxxxxxxxxxxxxxxxxxxxx then draft the \r\n"
                       "summary and send it round before Friday's meeting with the board.\r\n");
    EXPECT_EQ(balloon.Text.toStdString(), expected.toStdString());
}

TEST(TaskPadRows, LongNotesAreCutAndRichTextIsReadAsText)
{
    TTaskPadItem task = item("Notes");
    // Deferred has no letter a, which the count below relies on.
    task.Status = QStringLiteral("Deferred");
    const TTaskPadBalloon cut = TaskPadBalloonText(task, QString(401, QLatin1Char('a')), kToday);
    EXPECT_TRUE(cut.Text.endsWith(QString(10, QLatin1Char('a')) + QStringLiteral(".....\r\n")));
    // Counts from the status word on, because "Important" and "Task Status" before it contain the
    // letter too.
    EXPECT_EQ(cut.Text.mid(cut.Text.indexOf(QLatin1String("Deferred"))).count(QLatin1Char('a')), 400);
    // Exactly 400 characters is the longest text left uncut.
    const TTaskPadBalloon exact = TaskPadBalloonText(task, QString(400, QLatin1Char('b')), kToday);
    EXPECT_FALSE(exact.Text.contains(QLatin1String(".....")));
    // Another status than the three with a percentage ends its line with nothing.
    EXPECT_TRUE(exact.Text.startsWith(QStringLiteral("Priority:\t\tImportant\r\nTask Status:\tDeferred\r\n")));
    const TTaskPadBalloon rich =
        TaskPadBalloonText(task, QStringLiteral("<?xml version=\"1.0\"?><rvxml><p>Call <b>Anna</b></p></rvxml>"), kToday);
    EXPECT_TRUE(rich.Text.endsWith(QStringLiteral("\r\nCall Anna\r\n"))) << rich.Text.toStdString();
    // Without notes there is neither the separating blank line nor a line for them.
    const TTaskPadBalloon none = TaskPadBalloonText(task, QString(), kToday);
    EXPECT_EQ(none.Text, QStringLiteral("Priority:\t\tImportant\r\nTask Status:\tDeferred"));
}

}  // namespace
