// The calendar's preview cards without a screen: the field values of the
// five kinds of item the detail pane shows (an appointment, a task, a
// contact's birthday or anniversary, a journal page, a calendar resource),
// each read from the current row of the item's table, and the card made of a
// template's lines. The calendar window (calendar_form_details.cpp) reads
// the template file, imports the card into its details view and answers the
// pictures the card asks for.
//
// Values reach the card as HTML: every text taken from a row is escaped
// ("&", "<", ">", both quotes; a carriage return as "<br>"), because
// appointments, tasks and contacts come from imports and other computers
// and the card's links open through the link dispatcher. Only the template
// and the few values built here (attachment links, the contact's list rows)
// carry tags, and their addresses are built from escaped values with the
// schemes "file:///", "dialer://", "mailto:" and a web address's own.
#pragma once

#include "base/datetime/datetime.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TVelmDBTable;

// The picture sources of the resource's and the contact's picture.
inline constexpr char kResourceImageSource[] = "|~img=ResourceImage~|";

// The card templates below the program's "System" folder.
inline constexpr char kAppointmentCardFile[] = "PreviewCards/Appointment/Details.html";
inline constexpr char kTaskCardFile[] = "PreviewCards/Task/CalendarDetails.html";
inline constexpr char kContactCardFile[] = "PreviewCards/Contact/CalendarDetails.html";
inline constexpr char kResourceCardFile[] = "PreviewCards/Resources/CalendarDetails.html";
inline constexpr char kJournalCardFile[] = "PreviewCards/Journal/CalendarDetails.html";

// What the cards need beyond the row: the clock and the names and colours
// of the appointment and task types and categories (empty and 0 when the
// id names none).
struct TCalendarCardContext {
    TDateTime Now = 0;
    std::function<QString(int Id)> AppTypeName, AppCategoryName, TaskTypeName, TaskCategoryName;
    std::function<uint32_t(int Id)> AppTypeColor, AppCategoryColor;
};

// The appointment's field HTML for the current DayViewEvents row (names
// compared exactly): "Recurrence" in words, the colours and names of its
// type and category, the reminder's date and time, the start and end dates
// and times (the end one day earlier for an all-day appointment),
// "Reference", "Location", "Duration", the attachment links, any other
// column's text, else "Unknown Field:" and the name.
QString AppointmentCardFieldHtml(const TVelmDBTable& Events, const QString& Name, const TCalendarCardContext& Context);

// The task's field HTML for the current TaskEvents row: the tasks window's
// card fields with the version field named "Kestrav.Version".
QString CalendarTaskCardFieldHtml(const TVelmDBTable& Tasks, const QString& Name, const TCalendarCardContext& Context);

// The contact's field HTML for the current Contacts row: the date fields
// ("Age", "BirthdayDue", "Zodiac" and the three anniversary ones, counted
// from Today), the four lists as table rows, any other column's text.
QString CalendarContactCardFieldHtml(const TVelmDBTable& Contacts, const QString& Name, TDateTime Today);

// A resource's or journal page's field HTML: any column's text of the
// current row, else "Unknown Field:" and the name.
QString CalendarRowCardFieldHtml(const TVelmDBTable& Row, const QString& Name);

// The card: every "|~Field=...|" token of Lines replaced by FieldHtml's
// answer for the name it holds, the token found without regard to case
// unless TokenCase says otherwise; values are never read as tokens again.
QString RenderCalendarCard(const QStringList& Lines, const std::function<QString(const QString& Name)>& FieldHtml,
                           Qt::CaseSensitivity TokenCase = Qt::CaseInsensitive);
