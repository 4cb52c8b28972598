// The recurrence dialog: a plain appointment made weekly on three days, the
// records of every kind shown and read back unchanged, input that describes
// nothing refused with a message while the dialog stays, the duration kept
// when the start moves, "Remove Recurrence", and its picture.
#include "platform/scheduler/recurrence_dialog.h"

#include "foundation/dialogs/dyna_mess.h"
#include "platform/scheduler/recurrence_text.h"
#include "platform/scheduler/scheduler_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>

#include <gtest/gtest.h>

namespace {

// Drives the dialog through its own controls and checks what comes out. Tests of a full run
// install a presenter that fills the controls and presses a button, then call EditRecurrence and
// look at the outcome and at the values it wrote back. The round-trip and picture tests build the
// dialog directly and read its controls without a run. All of them start from the same Monday
// appointment, 9:00 to 10:30, so weekday index 1 and a duration of 90 minutes recur in the
// expectations.
TSchedulerEventData mondayMeeting()
{
    TSchedulerEventData data;
    data.Caption = "Planning";
    data.Start = At(2026, 1, 5, 9);
    data.Finish = At(2026, 1, 5, 10, 30);
    data.ReminderMinutesBeforeStart = 15;
    data.SetReminder(true);
    return data;
}

struct RecurrenceDialog : ::testing::Test {
    void SetUp() override
    {
        // Message texts are collected here instead of waiting for a user. The lambda captures the
        // fixture, so the scoped presenter is held as a member and ends with it.
        presenter_ = std::make_unique<TScopedDynaMessPresenter>([this](TteDynaMess& dialog) {
            messages << dialog.MessageLabel->text();
            return 6;
        });
    }
    // The presenter is static; left set, it would carry over into the next test, along with
    // references to locals that no longer exist.
    void TearDown() override { TRecurrenceDialog::SetPresenter({}); }
    QStringList messages;
    std::unique_ptr<TScopedDynaMessPresenter> presenter_;
};

TEST_F(RecurrenceDialog, APlainAppointmentBecomesAWeeklySeries)
{
    TSchedulerEventData values = mondayMeeting();
    TRecurrenceDialog::SetPresenter([](TRecurrenceDialog& dialog) {
        // It starts as a weekly pattern on the start's weekday, no end.
        EXPECT_TRUE(dialog.rbWeekly->isChecked());
        // The boxes are indexed Sunday first whatever StartOfWeek is, so 1 is Monday even though
        // the run passes 2.
        EXPECT_TRUE(dialog.cbWeekDays[1]->isChecked());
        EXPECT_TRUE(dialog.rbNoEnd->isChecked());
        EXPECT_FALSE(dialog.btnRemove->isEnabled());
        EXPECT_EQ(dialog.cbDuration->currentText(), "90 minutes");
        dialog.cbWeekDays[3]->setChecked(true);
        dialog.cbWeekDays[5]->setChecked(true);
        dialog.rbEndAfter->setChecked(true);
        dialog.seOccurrences->setValue(12);
        dialog.Ok();
    });
    EXPECT_EQ(EditRecurrence(values, 2), TRecurrenceDialogResult::Accepted);
    EXPECT_EQ(values.EventType, etPattern);
    EXPECT_EQ(values.Recurrence.Kind, rkWeekly);
    // One bit per weekday with Sunday as bit 0: Monday 1<<1, Wednesday 1<<3 and Friday 1<<5 give
    // 42.
    EXPECT_EQ(values.Recurrence.OccurDays, 2 | 8 | 32);
    EXPECT_EQ(values.Recurrence.Periodicity, 1);
    EXPECT_EQ(values.Recurrence.OccurrenceCount, 12);
    // The record's start is compared as a bare date, while the event's own Start keeps its 9
    // o'clock.
    EXPECT_EQ(values.Recurrence.Start, At(2026, 1, 5));
    EXPECT_EQ(values.Start, At(2026, 1, 5, 9));
    EXPECT_EQ(values.Finish, At(2026, 1, 5, 10, 30));
    EXPECT_EQ(RecurrencePatternText(values.Recurrence), "every Monday, Wednesday and Friday");
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(RecurrenceDialog, EveryKindOfRecordReadsBackUnchanged)
{
    auto record = [](uint8_t Kind, int Period, int DayNumber, uint8_t DayType, uint8_t Days, int Years) {
        TRecurrenceInfo info = TRecurrenceInfo::Default(At(2026, 1, 5));
        info.Kind = Kind;
        info.Periodicity = Period;
        info.DayNumber = DayNumber;
        info.DayType = DayType;
        info.OccurDays = Days;
        info.YearPeriodicity = Years;
        info.OccurrenceCount = 0;
        return info;
    };
    // Columns follow the lambda: kind, period, day number, day type, weekday bits, years. A yearly
    // row carries its interval in Years, so the last row has period 9 but years 2.
    std::vector<TRecurrenceInfo> records = {
        record(rkDaily, 3, 1, 0, 0, 1),          record(rkDaily, 1, 1, 2, 0, 1),
        record(rkWeekly, 2, 1, 0, 2 | 8 | 32, 1), record(rkMonthly, 1, 31, 0, 0, 1),
        record(rkMonthly, 1, 5, 2, 0, 1),        record(rkMonthly, 2, 2, 6, 0, 1),
        record(rkYearly, 2, 14, 0, 0, 1),        record(rkYearly, 9, 1, 5, 0, 2),
    };
    // These indexes count from 0 and depend on the row order: the monthly row on day 31 gets an
    // end date, the next one a count of 7. A row inserted above them would shift both.
    records[3].Finish = At(2027, 6, 30);
    records[4].OccurrenceCount = 7;
    for (const TRecurrenceInfo& info : records) {
        TSchedulerEventData values = mondayMeeting();
        values.EventType = etPattern;
        values.Recurrence = info;
        TRecurrenceDialog dialog(values, 2);
        // Read straight after construction, so a difference comes from loading the record into the
        // controls or reading it back, not from OK.
        TRecurrenceInfo read = dialog.Info();
        EXPECT_TRUE(read == info) << RecurrencePatternText(info).toStdString() << " read as "
                                  << RecurrencePatternText(read).toStdString();
        EXPECT_TRUE(dialog.btnRemove->isEnabled());
    }
}

TEST_F(RecurrenceDialog, InputThatDescribesNothingIsRefusedAndTheDialogStays)
{
    // Each case spoils one thing in the otherwise valid weekly default, so exactly one message is
    // expected.
    struct TCase {
        const char* Message;
        std::function<void(TRecurrenceDialog&)> Fill;
    } cases[] = {
        {"The appointment must recur at least every 1 period; 0 describes no recurrence.",
         [](TRecurrenceDialog& d) { d.seWeeklyWeeks->setValue(0); }},
        {"Choose at least one day of the week on which the appointment recurs.",
         [](TRecurrenceDialog& d) { d.cbWeekDays[1]->setChecked(false); }},
        {"The end date of the recurrence lies before its start date.",
         [](TRecurrenceDialog& d) {
             d.rbEndBy->setChecked(true);
             d.deEndBy->setDate(QDate(2026, 1, 4));
         }},
        {"The day of the month must be from 1 to 31.",
         [](TRecurrenceDialog& d) {
             // The monthly pattern has to be chosen first; under the weekly one the day number
             // would not matter.
             d.rbMonthly->setChecked(true);
             d.seMonthlyDay->setValue(0);
         }},
        {"The pattern and range you chose give no occurrence of the appointment.",
         [](TRecurrenceDialog& d) {
             d.rbYearly->setChecked(true);
             // The month list counts from 0, so index 1 is February. Day 30 is within 1 to 31, yet
             // no February has it, which leaves a pattern without occurrences.
             d.cbYearlyMonth->setCurrentIndex(1);
             d.seYearlyDay->setValue(30);
         }},
    };
    for (const TCase& c : cases) {
        messages.clear();
        TSchedulerEventData values = mondayMeeting();
        bool stayed = false;
        TRecurrenceDialog::SetPresenter([&](TRecurrenceDialog& dialog) {
            c.Fill(dialog);
            dialog.Ok();
            // Visibility is recorded inside the presenter, before Cancel closes the dialog.
            stayed = dialog.isVisible();
            dialog.btnCancel->click();
        });
        EXPECT_EQ(EditRecurrence(values, 2), TRecurrenceDialogResult::Cancelled) << c.Message;
        EXPECT_TRUE(stayed) << c.Message;
        // Comparing the whole list also catches a second message; it is cleared for each case.
        EXPECT_EQ(messages, QStringList{QString::fromLatin1(c.Message)});
        EXPECT_EQ(values.EventType, etNone);
    }
}

TEST_F(RecurrenceDialog, TheDurationStaysWhenTheStartMovesAndRemoveMakesItPlain)
{
    TSchedulerEventData values = mondayMeeting();
    values.EventType = etPattern;
    values.Recurrence = TRecurrenceInfo::Default(values.Start);
    values.Recurrence.Kind = rkDaily;
    values.Recurrence.Periodicity = 2;
    TRecurrenceDialog::SetPresenter([](TRecurrenceDialog& dialog) {
        dialog.teStart->setTime(QTime(14, 0));
        // 14:00 plus the loaded 90 minutes.
        EXPECT_EQ(dialog.teEnd->time(), QTime(15, 30));
        dialog.cbDuration->setCurrentText("2 hours");
        // Setting the text from code does not emit editingFinished, so the signal is raised by
        // hand, as leaving the field would do. Two hours from 14:00 then give 16:00.
        dialog.cbDuration->lineEdit()->editingFinished();
        EXPECT_EQ(dialog.teEnd->time(), QTime(16, 0));
        dialog.deRangeStart->setDate(QDate(2026, 1, 7));
        dialog.Ok();
    });
    ASSERT_EQ(EditRecurrence(values, 2), TRecurrenceDialogResult::Accepted);
    EXPECT_EQ(values.Start, At(2026, 1, 7, 14));
    // Compared with a tolerance because a computed finish can differ in its last bits from one
    // built directly.
    EXPECT_NEAR(values.Finish, At(2026, 1, 7, 16), 1e-9);
    EXPECT_EQ(RecurrencePatternText(values.Recurrence), "every 2 days");
    // Works on the values the first run left behind, so the moved start must survive the removal.
    TRecurrenceDialog::SetPresenter([](TRecurrenceDialog& dialog) { dialog.btnRemove->click(); });
    EXPECT_EQ(EditRecurrence(values, 2), TRecurrenceDialogResult::Removed);
    EXPECT_EQ(values.EventType, etNone);
    EXPECT_EQ(values.Start, At(2026, 1, 7, 14));
}

TEST_F(RecurrenceDialog, Picture)
{
    TSchedulerEventData values = mondayMeeting();
    values.EventType = etPattern;
    values.Recurrence = TRecurrenceInfo::Default(values.Start);
    values.Recurrence.Kind = rkWeekly;
    values.Recurrence.OccurDays = 2 | 8 | 32;
    values.Recurrence.OccurrenceCount = 20;
    TRecurrenceDialog dialog(values, 2);
    dialog.show();
    dialog.adjustSize();
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    // QImage::save does not create missing folders.
    QDir().mkpath(folder);
    const QImage image = dialog.grab().toImage();
    ASSERT_TRUE(image.save(folder + "/calendar-recurrence-dialog.png"));
    EXPECT_GT(image.width(), 300);
    // What the picture shows: the weekly page with the three days ticked.
    EXPECT_TRUE(dialog.rbWeekly->isChecked());
    // A box on a stacked page is visible only while its page is the current one, so this also
    // proves the weekly page is showing.
    EXPECT_TRUE(dialog.cbWeekDays[1]->isVisible());
    EXPECT_EQ(dialog.cbWeekDays[1]->text(), "Monday");
    EXPECT_TRUE(dialog.cbWeekDays[3]->isChecked() && dialog.cbWeekDays[5]->isChecked());
    EXPECT_EQ(dialog.seOccurrences->value(), 20);
}

}  // namespace
