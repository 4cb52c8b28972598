// The multi-value text of the contact columns (see contact_multi_value.h).
#include "sections/contacts/editor/contact_multi_value.h"

#include "foundation/utils/text_utils.h"

// Converts between a column's text and its rows in one scan by index: each pass cuts a line,
// splits it at its first TAB and steps over the line end. ListToText writes CR LF whatever end was
// read, and leaves Reserved out of the text.
void ListFromText(const QString& Text, TContactListRows& Rows)
{
    if (Text.isEmpty())
        return;
    Rows.clear();
    qsizetype start = 0;
    const qsizetype size = Text.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && Text[end] != QLatin1Char('\r') && Text[end] != QLatin1Char('\n'))
            ++end;
        const QStringView line = QStringView(Text).mid(start, end - start);
        TContactListRow row;
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        if (tab < 0) {
            row.Value = TrimBlanks(line);
        } else {
            row.Label = TrimBlanks(line.left(tab));
            row.Value = TrimBlanks(line.mid(tab + 1));
        }
        Rows.push_back(std::move(row));
        // CR LF counts as one end: in "a\r\nb" end moves from 1 to 2 and start becomes 3.
        // Otherwise the LF would add an empty row.
        if (end < size && Text[end] == QLatin1Char('\r') && end + 1 < size && Text[end + 1] == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
}

QString ListToText(const TContactListRows& Rows)
{
    QString text;
    for (const TContactListRow& row : Rows)
        text += row.Label + QLatin1Char('\t') + row.Value + QStringLiteral("\r\n");
    return text;
}
