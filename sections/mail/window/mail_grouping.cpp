/*
 * Arranges the message list into groups by one column, each group being a header row followed by
 * its messages. MailGroupText gives the text that decides which group a row belongs to;
 * ArrangeMailRows gathers rows by it, and MailGroupHeader makes a header from the first row of
 * each group. Headers live in the same vector as the messages, so the remaining functions find
 * groups by scanning for header rows: a group runs from its header to the next header or the end.
 */
#include "sections/mail/window/mail_grouping.h"

#include "base/datetime/datetime_format.h"
#include "foundation/utils/date_texts.h"

#include <QHash>

namespace mail {

namespace {

QString longDate(TDateTime Value)
{
    // Values up to 1 count as no date and give an empty text, so undated rows share one group.
    return Value <= 1 ? QString() : QString::fromStdString(FormatDateTime("dddddd", Value));
}

}  // namespace

QString MailGroupText(const TMailNodeData& Row, int Column, const TMailTextContext& Context)
{
    switch (Column) {
    case mcFlag:
        return Row.FlagName;
    case mcAttachments:
        return Row.HasAttachments ? QStringLiteral("Contains File Attachments") : QStringLiteral("No File Attachments");
    case mcSubject:
        return Row.SortSubject;
    case mcFrom:
        return Row.RawFrom;
    case mcSent:
        return longDate(Row.SentDate);
    case mcReceived:
        return longDate(Row.RecdDate);
    case mcAge:
        // Depends on Context.Now, so the same row can fall under another text when the context is
        // newer.
        return Row.SentDate > 1 ? DurationText(Context.Now, Row.SentDate).trimmed() : QString();
    case mcTo:
        return Row.RawTo;
    case mcPriority:
    case mcSize:
    case mcFolder:
        // The list's own text of the column, less its trailing blank.
        return MailColumnText(Row, Column, Context).trimmed();
    default:
        return {};
    }
}

// A message's text while the list is grouped by Column: empty where it would only repeat the
// header, and just the time of day for the two date columns, whose header already carries the
// date.
QString MailGroupedRowText(const TMailNodeData& Row, int Column, const TMailTextContext& Context)
{
    switch (Column) {
    case mcFlag:
    case mcFrom:
    case mcAge:
    case mcTo:
    case mcFolder:
        return {};
    case mcSent:
    case mcReceived: {
        const TDateTime value = Column == mcSent ? Row.SentDate : Row.RecdDate;
        return value > 1 ? TimeToDisplayText(value) + QLatin1Char(' ') : QString();
    }
    default:
        return MailColumnText(Row, Column, Context);
    }
}

// Copies only the fields behind the grouping column, so MailGroupText and the sort can treat the
// header like a message for that column; the other fields keep their defaults.
TMailNodeData MailGroupHeader(const TMailNodeData& Row, int Column)
{
    TMailNodeData header;
    header.Id = kGroupHeaderId;
    header.ReadMarks = 0xFFFFFFFFu;  // never drawn as unread
    switch (Column) {
    case mcFlag:
        header.FlagId = Row.FlagId;
        header.FlagName = Row.FlagName;
        header.FlagImage = -1;
        break;
    case mcPriority:
        header.Priority = Row.Priority;
        break;
    case mcAttachments:
        header.HasAttachments = Row.HasAttachments;
        break;
    case mcSubject:
        header.Subject = Row.Subject;
        header.SortSubject = Row.SortSubject;
        break;
    case mcFrom:
        header.SentFrom = Row.SentFrom;
        header.RawFrom = Row.RawFrom;
        break;
    case mcSent:
    case mcAge:
        header.SentDate = Row.SentDate;
        break;
    case mcReceived:
        header.RecdDate = Row.RecdDate;
        break;
    case mcTo:
        header.SentTo = Row.SentTo;
        header.RawTo = Row.RawTo;
        break;
    case mcSize:
        header.Size = Row.Size;
        break;
    case mcFolder:
        header.FolderId = Row.FolderId;
        header.FolderName = Row.FolderName;
        header.FolderNameCached = Row.FolderNameCached;
        break;
    default:
        break;
    }
    return header;
}

QString MailGroupCountText(int Count)
{
    return Count == 1 ? QStringLiteral("1 message") : QStringLiteral("%1 messages").arg(Count);
}

// Rows may already hold headers from an earlier grouping: they are dropped and built anew, so the
// function can be called again after a change of column or order. A GroupColumn out of range means
// no grouping.
void ArrangeMailRows(std::vector<TMailNodeData>& Rows, int GroupColumn, int SortColumn, bool Ascending,
                     const TMailTextContext& Context)
{
    if (GroupColumn < 0 || GroupColumn >= kMailColumnCount) {
        // Old headers must go before sorting, or they would be sorted in among the messages.
        std::erase_if(Rows, [](const TMailNodeData& Row) { return IsGroupHeader(Row); });
        for (TMailNodeData& row : Rows)
            row.GroupIndex = -1;
        SortMailRows(Rows, SortColumn, Ascending, Context);
        return;
    }
    // The groups hold row numbers; each row is moved once, to its place.
    std::vector<TMailNodeData> headers;
    std::vector<std::vector<size_t>> groups;
    QHash<QString, size_t> groupOfText;
    size_t messages = 0;
    for (size_t i = 0; i < Rows.size(); ++i) {
        const TMailNodeData& row = Rows[i];
        if (IsGroupHeader(row))
            continue;
        ++messages;
        const QString text = MailGroupText(row, GroupColumn, Context);
        auto found = groupOfText.constFind(text);
        size_t group = 0;
        if (found == groupOfText.cend()) {
            group = headers.size();
            groupOfText.insert(text, group);
            headers.push_back(MailGroupHeader(row, GroupColumn));
            // Sorting moves the headers but not groups. If the header made third is sorted to the
            // front, its GroupIndex of 2 still leads to groups[2].
            headers.back().GroupIndex = int(group);  // the group's slot until sorted
            groups.emplace_back();
        } else {
            group = found.value();
        }
        groups[group].push_back(i);
    }
    SortMailRows(headers, SortColumn, Ascending, Context);
    std::vector<TMailNodeData> arranged;
    arranged.reserve(messages + headers.size());
    for (TMailNodeData& header : headers) {
        std::vector<size_t>& members = groups[size_t(header.GroupIndex)];
        header.GroupIndex = -1;
        header.Texts.clear();
        arranged.push_back(std::move(header));
        // Sorts the row numbers only. Rows already moved out belong to earlier groups, so the rows
        // compared here are still whole.
        SortMailRowOrder(Rows, members, SortColumn, Ascending, Context);
        int index = 0;
        for (size_t member : members) {
            // Numbers the messages within their group from 0; headers, and all rows of an
            // ungrouped list, have -1.
            Rows[member].GroupIndex = index++;
            arranged.push_back(std::move(Rows[member]));
        }
    }
    Rows = std::move(arranged);
}

// Drops each header with no message right after it: header, message, header, header, message loses
// its second header. Messages keep their order.
void DropEmptyGroups(std::vector<TMailNodeData>& Rows)
{
    // In place: a row moves down only past a header dropped before it (the
    // rows at i and after are not moved yet when row i is looked at).
    size_t kept = 0;
    for (size_t i = 0; i < Rows.size(); ++i) {
        const bool empty = IsGroupHeader(Rows[i]) && (i + 1 == Rows.size() || IsGroupHeader(Rows[i + 1]));
        if (empty)
            continue;
        // Skips moving a row onto itself while nothing has been dropped yet.
        if (kept != i)
            Rows[kept] = std::move(Rows[i]);
        ++kept;
    }
    Rows.erase(Rows.begin() + std::ptrdiff_t(kept), Rows.end());
}

// Column must be the one the rows are grouped by, as headers carry no other column's fields. Gives
// -1 when no header has the text.
int FindGroupRow(const std::vector<TMailNodeData>& Rows, int Column, const QString& Text,
                 const TMailTextContext& Context)
{
    for (size_t i = 0; i < Rows.size(); ++i)
        if (IsGroupHeader(Rows[i]) && MailGroupText(Rows[i], Column, Context) == Text)
            return int(i);
    return -1;
}

// Counts up to the next header; a row that is not a header, or is out of range, gives 0.
int GroupChildCount(const std::vector<TMailNodeData>& Rows, int HeaderRow)
{
    if (HeaderRow < 0 || size_t(HeaderRow) >= Rows.size() || !IsGroupHeader(Rows[size_t(HeaderRow)]))
        return 0;
    int count = 0;
    for (size_t i = size_t(HeaderRow) + 1; i < Rows.size() && !IsGroupHeader(Rows[i]); ++i)
        ++count;
    return count;
}

int GroupHeaderOf(const std::vector<TMailNodeData>& Rows, int Row)
{
    // A Row past the end starts at the last row, and a header is its own answer. An empty list, a
    // negative Row or an ungrouped list ends in -1.
    for (int i = std::min(Row, int(Rows.size()) - 1); i >= 0; --i)
        if (IsGroupHeader(Rows[size_t(i)]))
            return i;
    return -1;
}

}  // namespace mail
