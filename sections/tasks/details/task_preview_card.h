// The task's preview card without a screen: the field name a placeholder of
// the card's template names, the value of each field for a TaskEvents row,
// and the card made from the template's lines. The tasks window
// (tasks_form_details.cpp) reads the template file, imports the card into
// its read-only view and keeps the record tabs; the token scan itself is
// the one every section's card uses (preview_card.h of the section frame).
//
// Values reach the card as HTML: every text taken from the row is escaped
// ("&", "<", ">", both quotes) with a carriage return as "<br>", so a task
// from an import or another computer never brings markup or links of its
// own; only the template and the few values built here (the reminder's line
// break, the attachment links) carry tags.
#pragma once

#include "base/datetime/datetime.h"

#include <QString>
#include <QStringList>

#include <functional>

class TVelmDBTable;

class TTaskPreviewCard {
public:
    // The names of the task's type and category ids (empty for unknown).
    std::function<QString(int Id)> TypeName, CategoryName;
    // The moment the reminders are measured from (the program's clock).
    TDateTime Now = 0;

    // The field name in a placeholder's text after "|~Field=" (up to, not
    // including, the closing "|"): blanks skipped; a name opened by a double
    // or single quote runs to the next such quote; otherwise letters,
    // digits and "-", ".", "/", ":", "\", "_" up to the first other
    // character.
    static QString FieldName(const QString& Body);

    // The HTML of Field for Task's current row: the card's own fields
    // ("Type.Text", "Class.Text", "Done.Text", "ReminderText",
    // "ReminderLeft", "TickleLeft", "Due.Msg", "Talvex.Version",
    // "AttachmentsHL", "AttachmentsHLNP"), else the column of that name
    // (dates through DateTimeToDisplayText, empty when not set), else
    // "Unknown Field:" and the name.
    QString FieldHtml(const TVelmDBTable& Task, const QString& Field) const;

    // The card: Lines with every placeholder (found without regard to case)
    // replaced by its field's HTML. A placeholder without its closing "|"
    // ends the work on its line; values are never read as placeholders.
    QString Render(const QStringList& Lines, const TVelmDBTable& Task) const;

    // The date of When ("t, ddddd"), a line break and the time left in
    // brackets while When lies after Now; the time since it with the
    // overdue mark, in lower case, once it has passed; empty when not set.
    static QString TimeLeftHtml(TDateTime When, TDateTime Now);
    // "Task is Closed", "Open" without a due date, else the list's due text
    // by whole days from Today ("Due today.", "Overdue by 3 days.", ...).
    static QString DueMessage(bool Done, TDateTime DueDate, TDateTime Today);
    // One "file:///" link per line of the Attachments text (the path before
    // the line's first TAB; lines without a TAB or a path are skipped),
    // showing the full path or only the file name, each followed by "<br>".
    static QString AttachmentLinks(const QString& Attachments, bool FullPath);
};
