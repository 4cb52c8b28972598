// The calendar's preview cards (see calendar_cards.h).
#include "sections/calendar/window/calendar_cards.h"

#include "data/front/velm_db_table.h"
#include "foundation/utils/date_texts.h"
#include "foundation/utils/locale_dates.h"
#include "foundation/utils/web_texts.h"
#include "platform/scheduler/recurrence_info.h"
#include "platform/scheduler/recurrence_text.h"
#include "platform/scheduler/scheduler_event.h"
#include "sections/contacts/window/contact_preview.h"
#include "sections/finance/frame/item_entry_texts.h"
#include "sections/finance/frame/preview_card.h"
#include "sections/tasks/details/task_preview_card.h"

namespace {

// A column the table lacks reads as 0, which dateText shows as empty text and the reminder test
// below takes as no reminder.
TDateTime dateOf(const TVelmDBTable& Row, const char* Column)
{
    return Row.FieldExists(Column) ? Row.GetAsDateTime(Column) : 0;
}

// A date (long) or time text of Value, empty up to 1.
QString dateText(TDateTime Value, const char* Format)
{
    // The bound also covers an all-day end worked out from a missing EndDate: 0 less one day is
    // -1, so the card shows nothing instead of a date before the calendar's start.
    return Value > 1 ? EscapePreviewText(FormatDateTimeText(QString::fromLatin1(Format), Value)) : QString();
}

// Only a pattern or a customized event has its record decoded; a single occurrence, an exception
// and a plain event return fixed words first. Those words hold no special characters, so they go
// out unescaped.
QString recurrenceText(const TVelmDBTable& Events)
{
    const int type = Events.GetAsInteger("EventType");
    if (type == etOccurrence || type == etException)
        return QStringLiteral("recurring event ");
    if (type != etPattern && type != etCustom)
        return QStringLiteral("Not a recurring event.");
    const TDateTime start = dateOf(Events, "StartDate"), finish = dateOf(Events, "EndDate");
    const TRecurrenceInfo info = TRecurrenceInfo::Decode(ItemBlobBytes(Events, "RecurrenceInfo"), start);
    // The opening words end with a space and the next piece begins with one, so the raw text has
    // two spaces before "occurs"; the tests compare it that way.
    QString text = type == etPattern ? QStringLiteral("A recurring event ") : QStringLiteral("Customized recurring event ");
    text += QStringLiteral(" occurs ") + RecurrencePatternText(info);
    // Options is a set of bits, so the all-day bit is masked out and other bits may be set beside
    // it.
    if (Events.GetAsInteger("Options") & eoAllDay)
        text += QStringLiteral(" for the whole day ");
    else
        text += QStringLiteral(" from ") + FormatDateTimeText(QStringLiteral("t"), start) + QStringLiteral(" to ") +
                FormatDateTimeText(QStringLiteral("t"), finish);
    // Escaping waits until the sentence is whole, so each piece is escaped exactly once.
    return EscapePreviewText(text);
}

// Calling an empty std::function throws, so a context that leaves a lookup unset gets an empty
// name here.
QString nameOf(const std::function<QString(int)>& Names, int Id)
{
    return Names ? Names(Id) : QString();
}

}  // namespace

// Names with a special meaning are tested first and the rest fall through to the row's own
// columns. Every branch must return finished HTML, because nothing escapes the answer later.
QString AppointmentCardFieldHtml(const TVelmDBTable& Events, const QString& Name, const TCalendarCardContext& Context)
{
    const bool allDay = (Events.GetAsInteger("Options") & eoAllDay) != 0;
    // Both the flag and a date are needed: a date left in the row with the flag off shows no
    // reminder.
    const bool reminder = Events.GetAsBoolean("Reminder") && dateOf(Events, "ReminderDate") > 0;
    // An all-day event is stored as ending at midnight after its last day. One stored to end on 4
    // March therefore shows 3 March.
    const TDateTime end = dateOf(Events, "EndDate") - (allDay ? 1 : 0);
    if (Name == QLatin1String("Recurrence"))
        return recurrenceText(Events);
    if (Name == QLatin1String("GenericTypeColor"))
        return ColorToHtml(Context.AppTypeColor ? Context.AppTypeColor(Events.GetAsInteger("GenericType")) : 0);
    if (Name == QLatin1String("GenericClassColor"))
        return ColorToHtml(Context.AppCategoryColor ? Context.AppCategoryColor(Events.GetAsInteger("GenericCategory")) : 0);
    if (Name == QLatin1String("GenericType"))
        return EscapePreviewText(nameOf(Context.AppTypeName, Events.GetAsInteger("GenericType")));
    if (Name == QLatin1String("GenericClass"))
        return EscapePreviewText(nameOf(Context.AppCategoryName, Events.GetAsInteger("GenericCategory")));
    if (Name == QLatin1String("ReminderDate"))
        return reminder ? dateText(dateOf(Events, "ReminderDate"), "dddddd") : QString();
    if (Name == QLatin1String("ReminderTime"))
        return reminder ? dateText(dateOf(Events, "ReminderDate"), "tt") : QString();
    if (Name == QLatin1String("StartDate"))
        return dateText(dateOf(Events, "StartDate"), "dddddd");
    if (Name == QLatin1String("StartTime"))
        return dateText(dateOf(Events, "StartDate"), "tt");
    if (Name == QLatin1String("EndDate"))
        return dateText(end, "dddddd");
    if (Name == QLatin1String("EndTime"))
        return dateText(end, "tt");
    if (Name == QLatin1String("Reference"))
        return EscapePreviewText(Events.GetAsWideString("Contact"));
    // The stored end is used here, not the shortened one, which would make a one-day all-day event
    // last no time.
    if (Name == QLatin1String("Duration"))
        return EscapePreviewText(ElapsedTimeText(dateOf(Events, "StartDate"), dateOf(Events, "EndDate")));
    // The links are already HTML and must not be escaped again. With the flag true the link's text
    // is the full path, otherwise just the file name.
    if (Name == QLatin1String("AttachmentsHL") || Name == QLatin1String("AttachmentsHLNP"))
        return TTaskPreviewCard::AttachmentLinks(Events.GetWideMemo("Attachments"), Name == QLatin1String("AttachmentsHL"));
    return EscapePreviewText(PreviewFieldText(Events, Name, {}));
}

QString CalendarTaskCardFieldHtml(const TVelmDBTable& Tasks, const QString& Name, const TCalendarCardContext& Context)
{
    // Answered before the card is asked, since this field name belongs to the calendar's template.
    if (Name == QLatin1String("Kestrav.Version"))
        return QStringLiteral("Zentavo 3.1");
    TTaskPreviewCard card;
    card.Now = Context.Now;
    card.TypeName = Context.TaskTypeName;
    card.CategoryName = Context.TaskCategoryName;
    return card.FieldHtml(Tasks, Name);
}

QString CalendarContactCardFieldHtml(const TVelmDBTable& Contacts, const QString& Name, TDateTime Today)
{
    QString text = ContactPreviewFieldText(Contacts, Name, Today);
    // The four lists are rows the list builder escaped piece by piece; the
    // extra fields without a row give one row of two empty cells that hold
    // their height.
    if (Name == QLatin1String("ExtraFields") && text == ContactPreviewRowsHtml(QString(), TContactPreviewRows::ExtraFields))
        return text.replace(QStringLiteral("> <"), QStringLiteral(">&nbsp;<"));
    // The list rows carry their own tags, which a second escape would turn into visible text;
    // every other field arrives as plain text and is escaped here.
    return IsContactPreviewRowsName(Name) ? text : EscapePreviewText(text);
}

QString CalendarRowCardFieldHtml(const TVelmDBTable& Row, const QString& Name)
{
    return EscapePreviewText(PreviewFieldText(Row, Name, {}));
}

// FieldHtml's answers go into the card as HTML, so a callback has to escape row text itself, as
// the field functions above do.
QString RenderCalendarCard(const QStringList& Lines, const std::function<QString(const QString& Name)>& FieldHtml,
                           Qt::CaseSensitivity TokenCase)
{
    return FillPreviewTokensHtml(Lines, TTaskPreviewCard::FieldName, FieldHtml, TokenCase);
}
