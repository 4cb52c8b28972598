// Grouping of the message list by one column: the group text of a row (the
// text that decides its group and that its header shows), the header rows
// (Id -2, only the grouping column's field filled), the list arranged as
// each header followed by its messages, and the search for a group's
// header. The list stays one flat run of rows, so a row number means the
// same to every command whether the list is grouped or not; collapsing a
// group only hides its rows in the view. Plain functions over the rows of
// mail_rows.h.
#pragma once

#include "sections/mail/window/mail_rows.h"

#include <QString>
#include <Qt>

#include <vector>

namespace mail {

constexpr int kGroupHeaderId = -2;

inline bool IsGroupHeader(const TMailNodeData& Row) { return Row.Id == kGroupHeaderId; }

// The group text of Row in Column: the flag marker's name, the priority
// word, "Contains File Attachments" / "No File Attachments", the sort
// subject, the lower-cased sender or recipient address, the long date of
// the sent or received date (empty at 1 or less), the age, the size text
// or the folder name. No trailing blank.
QString MailGroupText(const TMailNodeData& Row, int Column, const TMailTextContext& Context);

// The text a message row shows in the grouping column Column: nothing for
// the flag marker, sender, age, recipient and folder (the header says it),
// only the time for the two dates, else the column's own text.
QString MailGroupedRowText(const TMailNodeData& Row, int Column, const TMailTextContext& Context);

// The header row of Row's group in Column.
TMailNodeData MailGroupHeader(const TMailNodeData& Row, int Column);

// The static text after a header's group text: "1 message", "<n> messages".
QString MailGroupCountText(int Count);

// Arranges Rows (message rows in load order; header rows in it are dropped
// and made anew) for the list: not grouped (GroupColumn < 0) they are only
// sorted; grouped, one header per group text in the order the groups first
// appear, each followed by its rows. Headers compare by the sort column's
// key as rows do, then rows within each group; equal keys keep their order.
void ArrangeMailRows(std::vector<TMailNodeData>& Rows, int GroupColumn, int SortColumn, bool Ascending,
                     const TMailTextContext& Context);

// Removes the header rows left without message rows below them.
void DropEmptyGroups(std::vector<TMailNodeData>& Rows);

// The first header row whose group text in Column equals Text exactly
// (-1 when there is none).
int FindGroupRow(const std::vector<TMailNodeData>& Rows, int Column, const QString& Text,
                 const TMailTextContext& Context);

// The number of message rows below the header at HeaderRow.
int GroupChildCount(const std::vector<TMailNodeData>& Rows, int HeaderRow);

// The header row above Row (Row itself when it is one; -1 none).
int GroupHeaderOf(const std::vector<TMailNodeData>& Rows, int Row);

// Roles the list's header rows answer for their painter: the group text and
// the static count text after it.
constexpr int kGroupTextRole = Qt::UserRole + 40;
constexpr int kGroupCountRole = Qt::UserRole + 41;

}  // namespace mail

