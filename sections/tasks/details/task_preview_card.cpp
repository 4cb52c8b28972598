// The task's preview card (see task_preview_card.h).
#include "sections/tasks/details/task_preview_card.h"

#include "data/front/velm_db_table.h"
#include "foundation/utils/date_texts.h"
#include "foundation/utils/locale_dates.h"
#include "base/dataset/field_type.h"
#include "sections/finance/frame/preview_card.h"
#include "sections/tasks/list/task_columns.h"

#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace {

// Turns the lines of a card's template into HTML for one task row. Render gives the shared token
// scan two callbacks: FieldName cuts the name out of a placeholder's text, and FieldHtml turns
// that name into finished HTML. FieldHtml tests the card's own names first and falls back to the
// table's columns, so a column that shares one of those names would not be reached. Times left and
// due texts are measured from Now, which has to be set before rendering.
bool isNameCharacter(QChar C)
{
    const char16_t c = C.unicode();
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '/' || c == ':' || c == '\\' || c == '_';
}

// An absent column reads as 0, the same as a date that is not set, so the callers need no test of
// their own.
TDateTime readDate(const TVelmDBTable& Task, const char* Column)
{
    return Task.FieldExists(Column) ? Task.GetAsDateTime(Column) : 0;
}

}  // namespace

QString TTaskPreviewCard::FieldName(const QString& Body)
{
    qsizetype at = 0;
    while (at < Body.size() && Body[at] == QLatin1Char(' '))
        ++at;
    if (at < Body.size() && (Body[at] == QLatin1Char('"') || Body[at] == QLatin1Char('\''))) {
        const QChar quote = Body[at];
        const qsizetype end = Body.indexOf(quote, at + 1);
        // A length of -1 makes mid take the rest of the text, which is how an unclosed quote runs
        // to the end. For "'my field' x" the quotes stand at 0 and 9, which leaves 8 characters.
        return Body.mid(at + 1, end < 0 ? -1 : end - at - 1);
    }
    qsizetype end = at;
    while (end < Body.size() && isNameCharacter(Body[end]))
        ++end;
    return Body.mid(at, end - at);
}

QString TTaskPreviewCard::TimeLeftHtml(TDateTime When, TDateTime Now)
{
    // A When equal to Now passes neither this test nor the next and gives an empty text, as does
    // 0.
    if (When > Now && When > 1)
        return EscapePreviewText(FormatDateTimeText(QStringLiteral("t, ddddd"), When)) + QStringLiteral("<br>(") +
               EscapePreviewText(ElapsedTimeText(Now, When)) + QLatin1Char(')');
    if (When > 0 && When < Now)
        return EscapePreviewText(DueText(true, When, Now).toLower());
    return QString();
}

QString TTaskPreviewCard::DueMessage(bool Done, TDateTime DueDate, TDateTime Today)
{
    if (Done)
        return QStringLiteral("Task is Closed");
    if (DueDate <= 1)
        return QStringLiteral("Open");
    // A throwaway node with just the due date and an open state lets the card use the list's own
    // wording; closed and undated tasks have already returned above.
    TTaskNodeData task;
    task.DueDate = DueDate;
    task.Done = false;
    return TaskDueText(task, Today);
}

QString TTaskPreviewCard::AttachmentLinks(const QString& Attachments, bool FullPath)
{
    QString html;
    for (const QString& line : Attachments.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // The index is 0 for a line that opens with a TAB and -1 for a line without one, so this
        // one test drops both, and the empty line after a last line break too.
        if (tab <= 0)
            continue;
        const QString path = line.left(tab);
        QString target = path;
        target.replace(QLatin1Char(':'), QLatin1Char('|')).replace(QLatin1Char('\\'), QLatin1Char('/'));
        // A path of this system already starts with the slash the address
        // puts after "file://".
        if (target.startsWith(QLatin1Char('/')))
            target.remove(0, 1);
        // QFileInfo splits at backslashes on Windows only, so they are turned into slashes first;
        // elsewhere a Windows path would otherwise be shown whole.
        const QString shown = FullPath ? path : QFileInfo(QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
        html += QStringLiteral("<a href=\"file:///") + EscapePreviewText(target) + QStringLiteral("\">") +
                EscapePreviewText(shown) + QStringLiteral("</a><br>");
    }
    return html;
}

QString TTaskPreviewCard::FieldHtml(const TVelmDBTable& Task, const QString& Field) const
{
    // Calling an empty std::function throws, so a card without TypeName or CategoryName shows an
    // empty text instead.
    if (Field == QLatin1String("Type.Text"))
        return EscapePreviewText(TypeName ? TypeName(Task.GetAsInteger("GenericType")) : QString());
    if (Field == QLatin1String("Class.Text"))
        return EscapePreviewText(CategoryName ? CategoryName(Task.GetAsInteger("GenericCategory")) : QString());
    if (Field == QLatin1String("Done.Text"))
        return Task.GetAsBoolean("Done") ? QStringLiteral("Closed") : QStringLiteral("Open");
    if (Field == QLatin1String("ReminderText")) {
        const TDateTime when = readDate(Task, "ReminderDate");
        return when > 1 ? EscapePreviewText(FormatDateTimeText(QStringLiteral("t, ddddd"), when)) : QString();
    }
    if (Field == QLatin1String("ReminderLeft"))
        return TimeLeftHtml(readDate(Task, "ReminderDate"), Now);
    if (Field == QLatin1String("TickleLeft"))
        return TimeLeftHtml(readDate(Task, "TickleDate"), Now);
    // Now is cut to its midnight because the due text counts whole days; noon on the 16th counts
    // as the 16th.
    if (Field == QLatin1String("Due.Msg"))
        return DueMessage(Task.GetAsBoolean("Done"), readDate(Task, "DueDate"), std::floor(Now));
    if (Field == QLatin1String("Talvex.Version"))
        return QStringLiteral("Zentavo 3.1");
    if (Field == QLatin1String("AttachmentsHL") || Field == QLatin1String("AttachmentsHLNP"))
        return AttachmentLinks(Task.GetWideMemo("Attachments"), Field == QLatin1String("AttachmentsHL"));
    // Percentages and colours are whole numbers: shown without decimals.
    const std::string column = Field.toStdString();
    // The 'g' format drops trailing zeros: 40.0 reads "40", while 2.5 keeps its fraction.
    if (Task.FieldExists(column) && (Task.GetFieldType(column) == ftFloat || Task.GetFieldType(column) == ftCurrency))
        return EscapePreviewText(QLocale().toString(Task.GetAsFloat(column), 'g', 15));
    return EscapePreviewText(PreviewFieldText(Task, Field, {}));
}

QString TTaskPreviewCard::Render(const QStringList& Lines, const TVelmDBTable& Task) const
{
    // The second callback refers to this card and to Task, so it is good only while both exist.
    return FillPreviewTokensHtml(
        Lines, [](const QString& Body) { return FieldName(Body); },
        [this, &Task](const QString& Name) { return FieldHtml(Task, Name); }, Qt::CaseInsensitive);
}
