// The task pad's rows (see task_pad_rows.h).
#include "sections/calendar/taskpad/task_pad_rows.h"

#include "foundation/utils/date_texts.h"
#include "foundation/utils/text_utils.h"
#include "foundation/utils/web_texts.h"

namespace {

// Keeps the pad's column defaults and turns one task record into cell texts, picture numbers, a
// due mark and a balloon. Most of the work is handed to the tasks list's own functions; the code
// here adds the pad's differences, such as the percentage text and the missing trailing blank. An
// entry's place in the array is its column number, which the tc constants and callers use as well,
// so entries cannot be moved on their own.
constexpr TTaskColumnInfo kColumns[kTaskPadColumnCount] = {
    {"Mode", "Open or Closed", 20, true, -1, false},
    {"Type", "Type", 50, false, -1, false},
    {"Class", "Class", 50, false, -1, false},
    {"Flag", "Flag", 20, true, 446, false},
    {"Status", "Status", 20, true, 89, false},
    {"Subject", "Subject", 153, true, -1, false},
    {"Due Date", "Due Date", 95, true, -1, false},
    {"Start Date", "Start Date", 95, true, -1, false},
    {"Resource", "Resource", 75, false, -1, false},
    {"Percentage", "Percentage", 60, true, -1, true},
    {"Priority", "Priority", 50, true, -1, false},
    {"Completed On", "Completed On", 80, true, -1, false},
    {"Work Time", "Work Time", 50, false, -1, false},
    {"Time Spent", "Time Spent", 50, false, -1, false},
    {"Due Duration", "Due Duration", 120, true, -1, false},
    {"Reminder Time", "Reminder Time", 95, false, -1, false},
    {"Folder", "Folder", 75, false, -1, false},
    {"Last Activity", "Last Activity", 95, false, -1, false},
    {"Review", "Review", 95, false, -1, false},
    {"Tickle", "Tickle", 95, false, -1, false},
};

// Up to 15 significant digits without padding zeros: 37.5 gives "37.5%" and 40 gives "40%".
QString percentText(double Percent) { return QString::number(Percent, 'g', 15) + QLatin1Char('%'); }

}  // namespace

const TTaskColumnInfo& TaskPadColumnInfo(int Column) { return kColumns[Column]; }

QString TaskPadCellText(TTaskPadItem& Item, int Column, const TTaskTextContext& Context)
{
    // Has to return before the chop below: this text has no trailing blank and would lose its
    // percent sign.
    if (Column == tcPercentage)
        return percentText(Item.PercentComplete);
    QString text = TaskCellText(Item, Column, Context);  // the first 20 columns are the list's
    text.chop(1);                                       // its trailing blank
    return text;
}

int TaskPadCellImage(const TTaskPadItem& Item, int Column)
{
    switch (Column) {
    case tcMode: return TaskModeImage(Item.Done);
    // A status outside the known list, an empty one included, gets no picture, so the index is
    // tested before the picture is asked for.
    case tcStatus: return TaskStatusIndex(Item.Status) < 0 ? -1 : TaskStatusImage(Item.Status);
    case tcPriority: return TaskPriorityImage(Item.Priority);
    default: return -1;
    }
}

int CompareTaskPadItems(TTaskPadItem& A, TTaskPadItem& B, int Column, const TTaskTextContext& Context)
{
    return CompareTaskColumn(A, B, Column, Context);
}

TTaskPadDueMark TaskPadDueMark(const TTaskPadItem& Item, TDateTime Today)
{
    // Due dates of 0 and 1.0 both count as undated here.
    if (Item.Done || Item.DueDate <= 1)
        return TTaskPadDueMark::None;
    // Whole days decide, not hours: due on the 9th at 15:00 and seen on the 10th gives -1, which
    // is overdue.
    const int days = TaskDueDays(Item.DueDate, Today);
    if (days < 0)
        return TTaskPadDueMark::Overdue;
    return days == 0 ? TTaskPadDueMark::Today : TTaskPadDueMark::None;
}

TTaskPadBalloon TaskPadBalloonText(const TTaskPadItem& Item, const QString& Notes, TDateTime Today)
{
    const QString br = QStringLiteral("\r\n");
    TTaskPadBalloon balloon;
    balloon.Title = Item.Subject;
    QString& text = balloon.Text;
    text = QStringLiteral("Priority:\t\t") + Item.Priority + br;
    if (Item.DueDate > 1) {
        text += QStringLiteral("Due Date:\t") + DateTimeToLongText(Item.DueDate) + QStringLiteral("     ");
        if (!Item.Done)
            text += TaskDueText(Item, Today);
        text += br;
    }
    const std::pair<const char*, TDateTime> dates[] = {
        {"Start Date:", Item.StartDate},         {"Completed:", Item.CompletedDate}, {"Last Activity:", Item.LastActivityDate},
        {"Review Date:", Item.ReviewDate},       {"Tickle Date:", Item.TickleDate},
    };
    for (const auto& [caption, date] : dates)
        if (date > 1)
            text += QLatin1String(caption) + QLatin1Char('\t') + DateTimeToLongText(date) + br;
    text += QStringLiteral("Task Status:\t") + Item.Status;
    // These three show the stored percentage; Completed prints a fixed 100% whatever
    // PercentComplete holds.
    if (Item.Status == QLatin1String("In Progress") || Item.Status == QLatin1String("Waiting on someone") ||
        Item.Status == QLatin1String("Waiting for something"))
        text += QLatin1Char(' ') + percentText(Item.PercentComplete) + br;
    else if (Item.Status == QLatin1String("Completed"))
        text += QStringLiteral(" 100%") + br;
    if (!Item.WorkTime.isEmpty())
        text += QStringLiteral("Work Time:\t") + Item.WorkTime + br;
    if (!Item.TimeSpent.isEmpty())
        text += QStringLiteral("Time Spent:\t") + Item.TimeSpent + br;

    // Counts stored characters, markup included, so rich text can end up with far fewer to show.
    QString notes = Notes.left(1024);
    if (notes.startsWith(QLatin1String("<?xml")))
        notes = HtmlToPlainText(notes);
    // Measured after the conversion, so tags do not use up the limit. 400 characters stay whole;
    // 401 become 400 and five dots.
    if (notes.size() >= 401)
        notes = notes.left(400) + QStringLiteral(".....");
    notes.replace(QLatin1String("&amp;"), QLatin1String("and"));
    // Wrapping comes last so that the added line breaks do not count towards the 400.
    notes = WrapBalloonText(notes, 90);
    if (!notes.isEmpty())
        text += br + notes + br;
    return balloon;
}
