// The text form of a contact's four multi-value columns (TelephoneNumbers,
// EmailAddresses, URLs, ExtraFields): one row a line, the label, a TAB and
// the value, every line ended by CR LF. The editor's lists and the contacts
// window's card and detail panes read the columns through ListFromText.
#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// One row of a contact's list: a reserved number (always 0), the label and
// the value.
struct TContactListRow {
    int32_t Reserved = 0;
    QString Label;
    QString Value;
    bool operator==(const TContactListRow& Other) const
    {
        return Reserved == Other.Reserved && Label == Other.Label && Value == Other.Value;
    }
};
using TContactListRows = std::vector<TContactListRow>;

// An empty Text leaves Rows unchanged. Otherwise Rows is replaced by one row
// for each line (lines end at CR LF, a lone CR or a lone LF; a final line
// end adds no line; an empty line gives an empty row): the label is the text
// before the first TAB, the value the text after it (a line without TAB: an
// empty label and the whole line), each trimmed of characters up to 32.
void ListFromText(const QString& Text, TContactListRows& Rows);
// Label + TAB + value + CR LF for each row in order, joined; empty for none.
QString ListToText(const TContactListRows& Rows);
