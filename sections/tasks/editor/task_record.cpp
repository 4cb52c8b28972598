// The task editor's values and rules (see task_record.h).
#include "sections/tasks/editor/task_record.h"

#include "sections/tasks/list/task_columns.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Works out the task editor's values from one another without a window: status and percent drive
// each other and the dates, the reminder day follows a task date, and colours and attachments pass
// between stored and shown forms. The caller hands in the settings and the current moment with
// each call, so the rules keep no state beyond the record they change. Moments are cut to whole
// days before they become a start, completed or reminder day.
const QString kNotStarted = u"Not Started"_s;
const QString kInProgress = u"In Progress"_s;
const QString kCompleted = u"Completed"_s;

// Dates are day counts, and 1 or less means not set, so 0 and 1 both read as no date.
bool isSet(TDateTime Date) { return Date > 1; }

// Rounding down drops the time of day: 46000.7 becomes 46000.
TDateTime wholeDay(TDateTime Value) { return std::floor(Value); }

} // namespace

const std::vector<QString>& TaskEditorStatusTexts()
{
    static const std::vector<QString> texts{kNotStarted,           kInProgress,
                                            kCompleted,            u"Waiting on someone"_s,
                                            u"Waiting for something"_s, u"Deferred"_s};
    return texts;
}

int TaskEditorStatusImage(const QString& Status)
{
    // Paired by position with TaskEditorStatusTexts, so a text added or moved there needs the same
    // change here, or the loop below picks the wrong picture or reads past the array.
    static const int images[] = {93, 91, 88, 94, 95, 86};
    const std::vector<QString>& texts = TaskEditorStatusTexts();
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == Status)
            return images[i];
    return 0;
}

int TaskEditorPriorityImage(const QString& Priority)
{
    static const struct {
        const char* text;
        int image;
    } priorities[] = {{"Normal", 104}, {"Important", 486}, {"Low", 487}, {"Urgent", 488}};
    for (const auto& priority : priorities)
        if (Priority == QLatin1String(priority.text))
            return priority.image;
    return 0;
}

std::vector<TTaskAttachment> AttachmentsFromText(const QString& Text)
{
    std::vector<TTaskAttachment> attachments;
    // CR LF stands first in the pattern so that the pair is taken as one break instead of two.
    static const QRegularExpression lineBreak(u"\r\n|\r|\n"_s);
    for (const QString& line : Text.split(lineBreak)) {
        if (line.trimmed().isEmpty())
            continue;
        // Only the first TAB divides the line; a later one stays inside the second text.
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0)
            attachments.push_back({QString(), line.trimmed()});
        else
            attachments.push_back({line.left(tab).trimmed(), line.mid(tab + 1).trimmed()});
    }
    return attachments;
}

QString AttachmentsToText(const std::vector<TTaskAttachment>& Attachments)
{
    QString text;
    for (const TTaskAttachment& attachment : Attachments)
        text += attachment.Path + QLatin1Char('\t') + attachment.Extra + u"\r\n"_s;
    return text;
}

TColor TaskShownBackColor(int32_t Stored, TColor ThemeWindow)
{
    const TColor value = TColor(Stored);
    // The stored number is compared both raw and as a colour, because the system window colour is
    // negative as a signed 32-bit value.
    if (Stored == kTaskAutoColor || Stored == 0 || value == ThemeWindow || value == kSystemWindowColor)
        return ThemeWindow;
    return value;
}

TColor TaskShownFontColor(int32_t Stored, TColor ThemeText)
{
    // A stored 0 means the theme's text colour here, not black.
    if (Stored == kTaskAutoColor || Stored == 0)
        return ThemeText;
    return TColor(Stored);
}

int32_t TaskStoredBackColor(TColor Shown, TColor ThemeWindow)
{
    // Storing the automatic value instead of the theme's present colour lets the task follow a
    // later change of theme.
    return Shown == kSystemWindowColor || Shown == ThemeWindow ? kTaskAutoColor : int32_t(Shown);
}

int32_t TaskStoredFontColor(TColor Shown, TColor ThemeText)
{
    return Shown == kSystemWindowTextColor || Shown == ThemeText ? kTaskAutoColor : int32_t(Shown);
}

void TaskRecord::InitNew(const TTaskEditorSettings& Settings, TDateTime Today)
{
    Status = kNotStarted;
    Priority = u"Normal"_s;
    Flag = 0;
    PercentComplete = 0;
    Done = false;
    Reminder = false;
    ReminderDay = 0;
    ReminderDayLocked = false;
    // With the setting off both dates keep what the record already held, so a new task has none
    // only when the record is fresh.
    if (Settings.AutoStartDate)
        StartDate = DueDate = wholeDay(Today);
    // Keeps only the time of day, should the setting carry a day as well: 46000.25 gives 0.25,
    // which ReminderMoment can then add to a day.
    ReminderTime = Settings.DefReminderTime - std::floor(Settings.DefReminderTime);
}

void TaskRecord::ChooseStatus(const QString& Value, const TTaskEditorSettings& Settings, TDateTime Today)
{
    Status = Value;
    if (Value == kNotStarted) {
        PercentComplete = 0;
    } else if (Value == kInProgress || Value == u"Waiting on someone"_s || Value == u"Waiting for something"_s) {
        // Progress already entered is kept: 0 becomes 20, but 35 stays 35.
        if (PercentComplete == 0)
            PercentComplete = 20;
    } else if (Value == kCompleted) {
        PercentComplete = 100;
        // A completed date already there wins, so choosing the status again does not move it to
        // today.
        if (CompletedDate < 1)
            CompletedDate = wholeDay(Today);
        if (Settings.AutoClosedOnComplete)
            Done = true;
    }
}

void TaskRecord::SetPercent(int Percent, TDateTime Today)
{
    // Clamped first, so 130 takes the path for 100 and -5 becomes 0, which changes neither status
    // nor dates.
    PercentComplete = std::clamp(Percent, 0, 100);
    if (PercentComplete > 0 && PercentComplete < 100) {
        // Only "Not Started" gives way; a task that is waiting or deferred keeps its status while
        // its percent moves.
        if (Status == kNotStarted)
            Status = kInProgress;
        if (!isSet(StartDate))
            StartDate = wholeDay(Today);
    } else if (PercentComplete == 100) {
        if (Status != kCompleted)
            Status = kCompleted;
        if (CompletedDate < 1)
            CompletedDate = wholeDay(Today);
    }
}

void TaskRecord::applyReminderRule(const TTaskEditorSettings& Settings, TDateTime Today, bool JustChecked)
{
    // Locks the reminder day to a set task date; without one it falls back to today and leaves the
    // day open to typing.
    auto follow = [this, Today](TDateTime Date) {
        if (isSet(Date)) {
            ReminderDay = wholeDay(Date);
            ReminderDayLocked = true;
        } else {
            ReminderDay = wholeDay(Today);
            ReminderDayLocked = false;
        }
    };
    switch (Settings.AlarmMode) {
    case TTaskAlarmMode::BestGuess: follow(isSet(DueDate) ? DueDate : StartDate); break;
    case TTaskAlarmMode::AsDueDate: follow(DueDate); break;
    case TTaskAlarmMode::AsStartDate: follow(StartDate); break;
    case TTaskAlarmMode::Custom:
        // Today is filled in only at the click on the box, so a day typed later is not
        // overwritten.
        if (JustChecked)
            ReminderDay = wholeDay(Today);
        ReminderDayLocked = false;
        break;
    }
}

void TaskRecord::SetReminderChecked(bool Checked, const TTaskEditorSettings& Settings, TDateTime Today)
{
    Reminder = Checked;
    if (Checked)
        applyReminderRule(Settings, Today, true);
}

void TaskRecord::TaskDateChanged(const TTaskEditorSettings& Settings, TDateTime Today)
{
    // An unchecked reminder is left alone here; its day is worked out when the box is checked.
    if (Reminder && Settings.AlarmMode != TTaskAlarmMode::Custom)
        applyReminderRule(Settings, Today, false);
}

QString TaskRecord::DueLine(TDateTime Today) const
{
    if (Done || !isSet(DueDate))
        return {};
    // Whole days, as the task list counts them: due yesterday at 10:00 is
    // due yesterday, not today.
    const int days = TaskDueDays(DueDate, Today);
    if (days == 0)
        return u" Due today."_s;
    if (days == 1)
        return u" Due tomorrow."_s;
    if (days >= 2)
        return u" Due in %1 Days "_s.arg(days);
    if (days == -1)
        return u" Due yesterday."_s;
    // Only -2 and below get this far, so the sign is turned for display: -4 reads as 4 days.
    return u" Overdue by %1 Days "_s.arg(-days);
}

void TaskRecord::CutToColumns()
{
    Subject.truncate(kTaskSubjectWidth);
    // Comments and attachments are not in the list and keep their full length; truncate leaves
    // shorter texts as they are.
    for (QString* text : {&Contact, &WorkTime, &TimeSpent, &MileageRequired, &MileageOccurred, &Billing, &Companies,
                          &Individuals, &Status})
        text->truncate(kTaskFreeTextWidth);
    Priority.truncate(40);
    FontStyle.truncate(40);
    ResourceID.truncate(40);
    AlarmFileName.truncate(200);
}
