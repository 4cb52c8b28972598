// The contacts window's quick search without a screen: the column test
// (case-sensitive on the program's Unicode text, so contacts in any script
// are found; "Ends With" compares the cell's tail), the regular-expression
// test (MatchRegExpr, case-insensitive), the columns a chooser tag covers,
// and the walk over the loaded entries from a start entry. The bar, the
// history menu and the messages are the window's (contacts_form.h); the
// history and the expression check are the item sections' own
// (sections/finance/frame/quick_search.h).
#pragma once

#include "sections/finance/frame/quick_search.h"

#include <QString>

#include <functional>
#include <vector>

struct TContactNodeData;

// The 1-based position of the first match of Expression in Text (case
// ignored), its length in MatchLength (the expression's length when there
// is none); 0 for no match or an empty Text; -1 for an expression that does
// not read, QuickSearchRegExprError then holding the library's message.
int MatchRegExpr(const QString& Expression, const QString& Text, int& MatchLength);

// Whether a cell text matches Term under Operator, case-sensitive: "Starts
// With" the text begins with it, "Contains" it occurs, "Ends With" the
// text ends with it, "RegExpr" MatchRegExpr finds it.
bool ContactSearchMatches(const QString& Text, const QString& Term, TQuickSearchOperator Operator);

// The list columns a column chooser tag covers: kQuickSearchAnyColumn every
// column 0 to 42 (hidden ones too), 0 to 42 that column, anything else none.
std::vector<int> ContactSearchColumns(int FieldTag);

// The first entry from StartRow on (list order) with a cell of Columns that
// matches; -1 when none. CellText gives a cell as the list shows it.
int FindContactEntry(int RowCount, int StartRow, const std::vector<int>& Columns, const QString& Term,
                     TQuickSearchOperator Operator, const std::function<QString(int Row, int Column)>& CellText);
