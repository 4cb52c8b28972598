// The task editor's values and rules without a window: the edge cases of
// the rules between status, percent, dates and the reminder as one table,
// the due line in whole days, the colour and attachment encodings, the
// sound history and the "Sounds" folder list.
#include "sections/tasks/editor/task_record.h"
#include "sections/tasks/editor/task_sounds.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks the task rules, the stored forms and the sound lists by calling them directly, with a
// fixed day in place of the clock. Each rule case gets a fresh record, changes it through its
// first function and inspects it through its second, so cases cannot influence one another. The
// later tests compare due lines, colours, attachment text and column cuts with fixed results, and
// the sound tests use made-up paths or a temporary folder. Expected values are offsets from the
// fixed day, which keeps the results the same on any date.
constexpr TDateTime kToday = 46000;  // a Monday in 2025

// Starts from the struct's defaults and changes only the three choices the rules branch on, so the
// default reminder time stays at 8.0 / 24.0.
TTaskEditorSettings settings(TTaskAlarmMode Mode = TTaskAlarmMode::Custom, bool AutoStart = true,
                             bool AutoClose = true)
{
    TTaskEditorSettings s;
    s.AlarmMode = Mode;
    s.AutoStartDate = AutoStart;
    s.AutoClosedOnComplete = AutoClose;
    return s;
}

// The name appears in a failure's trace; the check takes a const record, so it can only look at
// what the act left behind.
struct RuleCase {
    const char* name;
    std::function<void(TaskRecord&)> act;
    std::function<void(const TaskRecord&)> check;
};

TEST(TaskRecordRules, EdgeCases)
{
    // Some acts hold expectations of their own, because a case with two steps must look at the
    // record between them.
    const RuleCase cases[] = {
        {"new task with TaskAutoStartDate on starts and is due today",
         [](TaskRecord& r) { r.InitNew(settings(), kToday + 0.7); },
         [](const TaskRecord& r) {
             // The act passed 46000.7, so an exact match with 46000 shows that the time of day was
             // dropped.
             EXPECT_EQ(r.StartDate, kToday);
             EXPECT_EQ(r.DueDate, kToday);
             EXPECT_EQ(r.Status, "Not Started");
             EXPECT_EQ(r.Priority, "Normal");
             EXPECT_FALSE(r.Done);
             EXPECT_FALSE(r.Reminder);
             EXPECT_DOUBLE_EQ(r.ReminderTime, 8.0 / 24.0);
         }},
        {"new task with TaskAutoStartDate off has no dates",
         [](TaskRecord& r) { r.InitNew(settings(TTaskAlarmMode::Custom, false), kToday); },
         [](const TaskRecord& r) {
             // The fresh record starts with both dates at 0, and InitNew does not write them when
             // the setting is off.
             EXPECT_EQ(r.StartDate, 0);
             EXPECT_EQ(r.DueDate, 0);
         }},
        {"100 % on a Not Started task completes it today and leaves it open",
         [](TaskRecord& r) { r.SetPercent(100, kToday + 0.5); },
         [](const TaskRecord& r) {
             EXPECT_EQ(r.Status, "Completed");
             EXPECT_EQ(r.CompletedDate, kToday);
             // SetPercent takes no settings and so never applies the automatic closing; only
             // ChooseStatus does.
             EXPECT_FALSE(r.Done);
         }},
        {"Completed from the status button with TaskAutoClosedOnComplete closes it",
         [](TaskRecord& r) { r.ChooseStatus("Completed", settings(), kToday); },
         [](const TaskRecord& r) {
             EXPECT_EQ(r.PercentComplete, 100);
             EXPECT_EQ(r.CompletedDate, kToday);
             // The settings helper turns automatic closing on by default, which is what sets Done
             // here.
             EXPECT_TRUE(r.Done);
         }},
        {"Completed with TaskAutoClosedOnComplete off keeps it open and an earlier completed date",
         [](TaskRecord& r) {
             // Set before the status is chosen, so that the rule meets a date that is already
             // there.
             r.CompletedDate = kToday - 3;
             r.ChooseStatus("Completed", settings(TTaskAlarmMode::Custom, true, false), kToday);
         },
         [](const TaskRecord& r) {
             EXPECT_FALSE(r.Done);
             EXPECT_EQ(r.CompletedDate, kToday - 3);
         }},
        {"In Progress on 0 % gives 20 %", [](TaskRecord& r) { r.ChooseStatus("In Progress", settings(), kToday); },
         [](const TaskRecord& r) { EXPECT_EQ(r.PercentComplete, 20); }},
        {"In Progress on 35 % keeps 35 %",
         [](TaskRecord& r) {
             // Any percent other than 0 would do; the rule puts in 20 only when it finds 0.
             r.PercentComplete = 35;
             r.ChooseStatus("In Progress", settings(), kToday);
         },
         [](const TaskRecord& r) { EXPECT_EQ(r.PercentComplete, 35); }},
        {"Waiting on someone on 0 % gives 20 %",
         [](TaskRecord& r) { r.ChooseStatus("Waiting on someone", settings(), kToday); },
         [](const TaskRecord& r) { EXPECT_EQ(r.PercentComplete, 20); }},
        {"Not Started sets 0 %",
         [](TaskRecord& r) {
             // Starts above 0 so that the reset can be seen; a fresh record would pass without any
             // change.
             r.PercentComplete = 60;
             r.ChooseStatus("Not Started", settings(), kToday);
         },
         [](const TaskRecord& r) { EXPECT_EQ(r.PercentComplete, 0); }},
        {"Deferred changes nothing else",
         [](TaskRecord& r) {
             // A percent other than 0 shows that "Deferred" neither resets it nor raises it to 20.
             r.PercentComplete = 40;
             r.ChooseStatus("Deferred", settings(), kToday);
         },
         [](const TaskRecord& r) {
             EXPECT_EQ(r.PercentComplete, 40);
             EXPECT_EQ(r.Status, "Deferred");
         }},
        {"a percent between 0 and 100 starts a Not Started task today",
         [](TaskRecord& r) { r.SetPercent(30, kToday + 0.25); },
         [](const TaskRecord& r) {
             EXPECT_EQ(r.Status, "In Progress");
             // The start date was 0, so the rule fills it with 46000.25 rounded down to 46000.
             EXPECT_EQ(r.StartDate, kToday);
         }},
        {"a percent keeps a start date already set",
         [](TaskRecord& r) {
             // The date lies before the day passed in, so a rule that overwrote it would show
             // 46000 instead of 45990.
             r.StartDate = kToday - 10;
             r.SetPercent(50, kToday);
         },
         [](const TaskRecord& r) { EXPECT_EQ(r.StartDate, kToday - 10); }},
        {"TaskAlarmAsDueDate locks the reminder date to the due date and follows it",
         [](TaskRecord& r) {
             // The half day must not reach the reminder: 46005.5 gives the reminder day 46005.
             r.DueDate = kToday + 5.5;
             r.SetReminderChecked(true, settings(TTaskAlarmMode::AsDueDate), kToday);
             EXPECT_EQ(r.ReminderDay, kToday + 5);
             EXPECT_TRUE(r.ReminderDayLocked);
             r.DueDate = kToday + 9;
             // Changing the field alone moves nothing; the reminder day follows only once this
             // call is made.
             r.TaskDateChanged(settings(TTaskAlarmMode::AsDueDate), kToday);
         },
         [](const TaskRecord& r) {
             EXPECT_EQ(r.ReminderDay, kToday + 9);
             EXPECT_TRUE(r.ReminderDayLocked);
             // The box is checked, so it is the lock alone that stops typing here.
             EXPECT_FALSE(r.ReminderDayEditable());
         }},
        {"TaskAlarmAsDueDate without a due date gives today, editable",
         [](TaskRecord& r) { r.SetReminderChecked(true, settings(TTaskAlarmMode::AsDueDate), kToday + 0.4); },
         [](const TaskRecord& r) {
             // No due date is set, so the rule falls back to today, 46000.4 rounded down, and
             // leaves the lock off.
             EXPECT_EQ(r.ReminderDay, kToday);
             EXPECT_TRUE(r.ReminderDayEditable());
         }},
        {"TaskAlarmBestGuess takes the due date, else the start date",
         [](TaskRecord& r) {
             r.StartDate = kToday + 2;
             r.SetReminderChecked(true, settings(TTaskAlarmMode::BestGuess), kToday);
             // With the due date still 0 the start date is used; once a due date is set below, it
             // takes over although the start date remains.
             EXPECT_EQ(r.ReminderDay, kToday + 2);
             r.DueDate = kToday + 4;
             r.TaskDateChanged(settings(TTaskAlarmMode::BestGuess), kToday);
         },
         [](const TaskRecord& r) { EXPECT_EQ(r.ReminderDay, kToday + 4); }},
        {"TaskAlarmAsCustom leaves a chosen reminder date alone",
         [](TaskRecord& r) {
             r.SetReminderChecked(true, settings(), kToday);
             EXPECT_EQ(r.ReminderDay, kToday);
             // Stands for the user typing a day of their own after the box was checked.
             r.ReminderDay = kToday + 12;
             r.DueDate = kToday + 3;
             r.TaskDateChanged(settings(), kToday);
         },
         [](const TaskRecord& r) {
             // TaskDateChanged does nothing in custom mode, so the typed day 46012 outlives the
             // new due date 46003.
             EXPECT_EQ(r.ReminderDay, kToday + 12);
             EXPECT_TRUE(r.ReminderDayEditable());
         }},
        {"the reminder rule never changes the reminder time",
         [](TaskRecord& r) {
             // The day rule writes only the day and its lock, so this time of day must come
             // through unchanged.
             r.ReminderTime = 0.75;
             r.DueDate = kToday + 1;
             r.SetReminderChecked(true, settings(TTaskAlarmMode::AsDueDate), kToday);
         },
         [](const TaskRecord& r) { EXPECT_DOUBLE_EQ(r.ReminderTime, 0.75); }},
        {"no check that the start lies before the due date",
         [](TaskRecord& r) {
             // Start is nine days after due on purpose; SetPercent sees a start date that is
             // already set and leaves both alone.
             r.StartDate = kToday + 10;
             r.DueDate = kToday + 1;
             r.SetPercent(10, kToday);
         },
         [](const TaskRecord& r) {
             EXPECT_EQ(r.StartDate, kToday + 10);
             EXPECT_EQ(r.DueDate, kToday + 1);
         }},
        {"Waiting is kept as it stands with icon 0",
         [](TaskRecord& r) { r.Status = "Waiting"; },
         [](const TaskRecord& r) {
             // The status is assigned directly, as a loaded row might hold it. Texts are compared
             // whole, so the shared beginning with "Waiting on someone" finds no picture.
             EXPECT_EQ(r.Status, "Waiting");
             EXPECT_EQ(TaskEditorStatusImage(r.Status), 0);
             EXPECT_EQ(TaskEditorStatusImage("Deferred"), 86);
             EXPECT_EQ(TaskEditorPriorityImage("Urgent"), 488);
         }},
    };
    for (const RuleCase& c : cases) {
        // Adds the case's name to every failure raised inside act or check, which would otherwise
        // show only a line.
        SCOPED_TRACE(c.name);
        TaskRecord record;
        c.act(record);
        c.check(record);
    }
}

TEST(TaskRecordRules, DueLineCountsWholeDays)
{
    // Today is passed as 46000.6, so these rows tell a count of whole days from a plain
    // difference: 46001.1 is only half a day away and still counts as tomorrow.
    const struct {
        TDateTime due;
        bool done;
        const char* line;
    } cases[] = {
        {kToday + 0.9, false, " Due today."},
        {kToday + 1.1, false, " Due tomorrow."},
        {kToday + 3, false, " Due in 3 Days "},
        // Due yesterday at 10:00 is yesterday, not "today" as a truncated
        // difference would say.
        {kToday - 1 + 10.0 / 24, false, " Due yesterday."},
        {kToday - 4, false, " Overdue by 4 Days "},
        {kToday + 3, true, ""},
        {0, false, ""},
    };
    for (const auto& c : cases) {
        TaskRecord record;
        record.DueDate = c.due;
        record.Done = c.done;
        // A hidden line comes back as a null string, which Qt treats as equal to the empty
        // expected text.
        EXPECT_EQ(record.DueLine(kToday + 0.6), QString::fromLatin1(c.line)) << c.due;
    }
}

TEST(TaskRecordEncodings, ThemeColoursAreStoredAsAutomatic)
{
    // The theme's text is black here, the same number as a stored 0, so white is used below as the
    // colour that must stay as it is.
    const TColor themeWindow = 0xFFFFFF, themeText = 0x000000;
    EXPECT_EQ(TaskStoredBackColor(themeWindow, themeWindow), kTaskAutoColor);
    EXPECT_EQ(TaskStoredBackColor(kSystemWindowColor, themeWindow), kTaskAutoColor);
    EXPECT_EQ(TaskStoredFontColor(themeText, themeText), kTaskAutoColor);
    EXPECT_EQ(TaskStoredFontColor(kSystemWindowTextColor, themeText), kTaskAutoColor);
    // White text on the default theme is a colour of its own.
    EXPECT_EQ(TaskStoredFontColor(0xFFFFFF, themeText), 0xFFFFFF);
    EXPECT_EQ(TaskShownFontColor(0xFFFFFF, themeText), 0xFFFFFFu);
    // A colour that is neither the theme's nor the system's is stored unchanged.
    EXPECT_EQ(TaskStoredBackColor(0x00C0FF, themeWindow), 0x00C0FF);
    // Three different stored numbers stand for the theme's window colour; the cast gives the
    // system colour the signed form a column value has.
    for (int32_t automatic : {kTaskAutoColor, 0, int32_t(kSystemWindowColor)})
        EXPECT_EQ(TaskShownBackColor(automatic, themeWindow), themeWindow) << automatic;
    EXPECT_EQ(TaskShownFontColor(0, themeText), themeText);
}

TEST(TaskRecordEncodings, AttachmentsRoundTripAndTrim)
{
    // Comes back letter for letter only because it is already in the written form: one TAB, no
    // outer blanks and CR LF at the end.
    const QString line = QStringLiteral("/home/u/plan.odt\tkept text\r\n");
    EXPECT_EQ(AttachmentsToText(AttachmentsFromText(line)), line);
    // Mixes LF, CR LF and CR as line ends. The empty line, the line of blanks and the empty rest
    // after the last break are dropped, which leaves three entries.
    const std::vector<TTaskAttachment> read =
        AttachmentsFromText(QStringLiteral("  /a/b.txt \t  note  \n\r\n   \r/c.pdf\t\rno tab here\r\n"));
    // An assertion, not an expectation, because the lines below index the list and must not run
    // when it is shorter.
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0], (TTaskAttachment{QStringLiteral("/a/b.txt"), QStringLiteral("note")}));
    EXPECT_EQ(read[1], (TTaskAttachment{QStringLiteral("/c.pdf"), QString()}));
    // Without a TAB the whole line becomes the second text and the path stays empty.
    EXPECT_EQ(read[2], (TTaskAttachment{QString(), QStringLiteral("no tab here")}));
    EXPECT_TRUE(AttachmentsFromText(QString()).empty());
}

TEST(TaskRecordEncodings, TextsAreCutToTheirColumns)
{
    TaskRecord record;
    // Both texts are longer than their columns, so the cut must bring 250 down to 200 and 130 down
    // to 100.
    record.Subject = QString(250, QLatin1Char('s'));
    record.Billing = QString(130, QLatin1Char('b'));
    record.CutToColumns();
    EXPECT_EQ(record.Subject.size(), 200);
    EXPECT_EQ(record.Billing.size(), 100);
}

TEST(TaskSoundHistory, RestoresInOrderWithoutMissingFilesAndCaps)
{
    QStringList stored;
    for (int i = 0; i < 20; ++i)
        stored << QStringLiteral("/s/%1.wav").arg(i);
    // An empty entry in the middle shows that a gap is skipped and the entries after it are still
    // restored.
    stored[5] = QString();
    TTaskSoundHistory history;
    // The test supplies the check for existing files, so no sound file is needed on disk; here
    // only one path counts as missing.
    history.Restore(stored, [](const QString& Path) { return Path != QLatin1String("/s/2.wav"); });
    QStringList expected = stored;
    // Qt counts null and empty strings as equal, so this removes the blank entry. With the missing
    // file gone too, 18 of the 20 remain in their old order.
    expected.removeAll(QString());
    expected.removeAll(QStringLiteral("/s/2.wav"));
    EXPECT_EQ(history.Entries(), expected);
    history.Add(QStringLiteral("/s/9.wav"));
    EXPECT_EQ(history.Entries().front(), QStringLiteral("/s/9.wav"));
    // Adding a path already in the list moves it to the front instead of listing it twice.
    EXPECT_EQ(history.Entries().count(QStringLiteral("/s/9.wav")), 1);
    // Thirty new paths on top of the 18 kept ones push the list to its limit, where it must stop
    // growing.
    for (int i = 0; i < 30; ++i)
        history.Add(QStringLiteral("/n/%1.wav").arg(i));
    EXPECT_EQ(history.Entries().size(), kTaskSoundHistoryMax);
}

TEST(TaskSoundHistory, FolderListLeavesOutTheHistory)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The upper-case ending must still count as a sound, while the text file must not; the names
    // are created out of order to show the sorting.
    for (const char* name : {"b.wav", "a.WAV", "c.wav", "notes.txt"}) {
        QFile file(dir.path() + QLatin1Char('/') + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const QString b = QDir(dir.path()).absoluteFilePath(QStringLiteral("b.wav"));
    // The history holds b.wav, so of the three sounds only a.WAV and c.wav are left to list.
    const QStringList files = SoundFolderFiles(dir.path(), {b});
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files[0].endsWith(QLatin1String("/a.WAV")));
    EXPECT_TRUE(files[1].endsWith(QLatin1String("/c.wav")));
    // The caption is the file name without its folder and ending.
    EXPECT_EQ(SoundCaption(b), QStringLiteral("b"));
}

} // namespace
