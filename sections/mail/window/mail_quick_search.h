// The mail window's quick search without a screen: the field chooser's
// tags and captions, the cell test of the four match kinds (case ignored
// through the program's collation service, so names in any script are
// found; "Ends With" looks at the end of the text), the walk over the
// listed rows from the row a search starts at, and the search of a
// message body that finds where the term stands. The bar, its menus, the
// history menu and the messages are the window's (mail_quick_search_form.cpp);
// the history and the expression check are the item sections' shared ones
// (sections/finance/frame/quick_search.h).
#pragma once

#include "sections/finance/frame/quick_search.h"

#include <QString>

#include <functional>
#include <vector>

namespace mail {

// The field chooser's tags beside a column index.
inline constexpr int kMailSearchAnyColumn = -1;
inline constexpr int kMailSearchMessage = -2;

// Where a search starts.
enum class TMailSearchStart { FocusedOnly = -1, First = 0, Next = 1 };

// "Any Column", the column's caption, or "Message".
QString MailSearchFieldCaption(int Field);
// A stored field tag made valid (anything unknown: "Any Column").
int MailSearchFieldOf(int Tag);

// The columns a field tag covers: every column for "Any Column", the one
// column, none for "Message".
std::vector<int> MailSearchColumns(int Field);

// The text a cell is tested on: the shown text without the blank every
// message cell ends in.
QString MailSearchCellText(const QString& Shown);

// The 0-based position of the first place Text holds Term, letters
// compared as the collation service compares them with case ignored;
// -1 when Term does not occur or is empty.
int MailCollatedIndexOf(const QString& Text, const QString& Term, int From = 0);

// Whether a cell text matches Term under Operator, case ignored through the
// collation service: "Starts With" the text begins with the term,
// "Contains" it occurs, "Ends With" the text ends with it, "RegExpr"
// MatchRegExpr (case-insensitive) finds it.
bool MailSearchMatches(const QString& Text, const QString& Term, TQuickSearchOperator Operator);

// The rows a search looks at, in list order: [From, To). FocusedOnly the
// focused row alone (nothing when none), First every row, Next the rows
// after the focused one (every row when none is focused).
struct TMailSearchRange {
    int From = 0, To = 0;
};
TMailSearchRange MailSearchRangeOf(TMailSearchStart Start, int FocusedRow, int RowCount);

// The first row of Range with a cell of Columns that matches; -1 when none.
int FindMailSearchRow(const TMailSearchRange& Range, const std::vector<int>& Columns, const QString& Term,
                      TQuickSearchOperator Operator, const std::function<QString(int Row, int Column)>& CellText);

}  // namespace mail
