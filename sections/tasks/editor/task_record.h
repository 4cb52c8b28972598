// TaskRecord: one task as the task editor holds it, apart from the window.
// It carries every TaskEvents column the editor reads and writes, in the
// form the controls show them (dates as day counts with 0 for "not set",
// status and priority as their texts, the subject's colours as colours, the
// attachments as a list), and the five rules between those values that run
// while the user types: status to percent and dates, percent to status and
// dates, the reminder date by the "TaskAlarm..." choice, the due line, and
// (by leaving it out) no start-before-due check.
//
// Reading and writing the row, with the column encodings (the attachment
// text, the automatic colour 0x1FFFFFFF, dates of 1 or less as not set), are
// in task_store.h; the window (task_editor_form.h) only copies values
// between a TaskRecord and its controls.
#pragma once

#include "foundation/controls/palette.h"
#include "base/datetime/datetime.h"

#include <QString>

#include <vector>

// The automatic colour of the colour columns: the theme's own.
inline constexpr int32_t kTaskAutoColor = 0x1FFFFFFF;
// The system colours the subject's look is compared with.
inline constexpr TColor kSystemWindowColor = 0xFF000005u;
inline constexpr TColor kSystemWindowTextColor = 0xFF000008u;

// The widths of the text columns: typing stops there, pasted text is cut.
inline constexpr int kTaskSubjectWidth = 200;
inline constexpr int kTaskFreeTextWidth = 100;

// The six status texts in the status button's order, and their pictures of
// the shared small image list; a text that is none of them shows icon 0.
const std::vector<QString>& TaskEditorStatusTexts();
int TaskEditorStatusImage(const QString& Status);
// The four priority texts ("Normal", "Important", "Low", "Urgent") and their
// pictures; another text shows icon 0.
int TaskEditorPriorityImage(const QString& Priority);

// Which task date a new reminder follows (the "TaskAlarm..." settings, of
// which exactly one is on).
enum class TTaskAlarmMode { AsDueDate, AsStartDate, BestGuess, Custom };

// The settings the rules and a new task read (section "App").
struct TTaskEditorSettings {
    bool AutoStartDate = true;
    bool AutoClosedOnComplete = true;
    TTaskAlarmMode AlarmMode = TTaskAlarmMode::Custom;
    TDateTime DefReminderTime = 8.0 / 24.0;
};

// One attached file: its full path and the second text kept as loaded
// (written empty for files attached in the editor).
struct TTaskAttachment {
    QString Path;
    QString Extra;
    bool operator==(const TTaskAttachment&) const = default;
};
// The text form of the Attachments column: "path TAB text CR LF" a line.
// Reading splits at CR, LF or CR LF and at each line's first TAB, trims both
// parts, and drops lines that are blank; a line without a TAB gives an empty
// path and the whole line as its text.
std::vector<TTaskAttachment> AttachmentsFromText(const QString& Text);
QString AttachmentsToText(const std::vector<TTaskAttachment>& Attachments);

// The subject's look: the colour shown for a stored value, and the value
// stored for a colour shown. The background is the theme's window colour
// for the automatic value, 0, the theme's window colour itself and
// 0xFF000005, and is stored as automatic when it is 0xFF000005 or the
// theme's window colour. The text colour likewise with 0xFF000008 and the
// theme's text colour (0 and automatic read as the theme's).
TColor TaskShownBackColor(int32_t Stored, TColor ThemeWindow);
TColor TaskShownFontColor(int32_t Stored, TColor ThemeText);
int32_t TaskStoredBackColor(TColor Shown, TColor ThemeWindow);
int32_t TaskStoredFontColor(TColor Shown, TColor ThemeText);

class TaskRecord {
public:
    int Id = -1;  // -1: not stored yet
    int FolderId = 0;
    QString ResourceID;
    int Flag = 0;
    int ParentId = 0;
    QString Subject;
    QString Contact;
    bool Private = false;
    TDateTime StartDate = 0, DueDate = 0, CompletedDate = 0, LastActivityDate = 0, ReviewDate = 0, TickleDate = 0;
    QString Status = QStringLiteral("Not Started");
    int PercentComplete = 0;
    QString Priority = QStringLiteral("Normal");
    bool Done = false;
    // The reminder box, its date box (a whole day) and its time box (a time
    // of day); ReminderDayLocked: the date follows a task date and cannot be
    // typed.
    bool Reminder = false;
    TDateTime ReminderDay = 0;
    TDateTime ReminderTime = 0;
    bool ReminderDayLocked = false;
    QString AlarmFileName;
    QString Notes;  // the comments as rich-text XML
    std::vector<TTaskAttachment> Attachments;
    QString WorkTime, TimeSpent, MileageRequired, MileageOccurred, Billing, Companies, Individuals;
    int GenericType = 0, GenericCategory = 0;
    // The subject's look as shown (stored through TaskStored...Color).
    TColor BackColor = 0;
    TColor FontColor = 0;
    QString FontStyle;  // letters B, U, I, S in any order
    int FontSize = 8;

    // The moment of the reminder: its day plus its time of day.
    TDateTime ReminderMoment() const { return ReminderDay + ReminderTime; }
    // Whether the reminder date box takes typing (checked and not locked).
    bool ReminderDayEditable() const { return Reminder && !ReminderDayLocked; }

    // A new task (steps 4 to 6 of preparing one): "Not Started", "Normal",
    // not flagged, 0 %, open, no reminder; with AutoStartDate, start and due
    // date Today (its whole day); the reminder time the default one.
    void InitNew(const TTaskEditorSettings& Settings, TDateTime Today);

    // Rule 1: a status chosen from the status button.
    void ChooseStatus(const QString& Status, const TTaskEditorSettings& Settings, TDateTime Today);
    // Rule 2: percent complete typed, spun or chosen (cut to 0..100).
    void SetPercent(int Percent, TDateTime Today);
    // Rule 3: the reminder box clicked, and a start, due, last-activity or
    // review date changed (the reminder day follows the task date chosen by
    // the setting while the box is checked; a custom reminder stays).
    void SetReminderChecked(bool Checked, const TTaskEditorSettings& Settings, TDateTime Today);
    void TaskDateChanged(const TTaskEditorSettings& Settings, TDateTime Today);
    // Rule 4: the due line for an open task with a due date, in whole days
    // from Today ("Due today.", "Overdue by 3 Days ", ...); empty (the line
    // hidden) for a closed task or one without a due date.
    QString DueLine(TDateTime Today) const;

    // The texts cut to their column widths.
    void CutToColumns();

private:
    void applyReminderRule(const TTaskEditorSettings& Settings, TDateTime Today, bool JustChecked);
};
