// The contacts window's quick search (see contact_quick_search.h).
#include "sections/contacts/window/contact_quick_search.h"

#include "sections/contacts/window/contact_columns.h"

// Tests cell texts against a term and finds the first matching entry. FindContactEntry hands the
// shared scan ContactSearchMatches as its cell test, which passes regular expressions on to
// MatchRegExpr. Positions there count from 1, so 0 and below mean no hit, and the length is then
// set to the expression's own.
int MatchRegExpr(const QString& Expression, const QString& Text, int& MatchLength)
{
    const int position = RegExprMatch(MatchLength, Expression, Text);
    if (position <= 0)
        MatchLength = int(Expression.size());
    return position;
}

bool ContactSearchMatches(const QString& Text, const QString& Term, TQuickSearchOperator Operator)
{
    switch (Operator) {
    case TQuickSearchOperator::StartsWith: return Text.startsWith(Term);
    case TQuickSearchOperator::Contains: return Text.contains(Term);
    case TQuickSearchOperator::EndsWith: return Text.endsWith(Term);
    case TQuickSearchOperator::RegExpr: {
        int length = 0;
        // An expression that can't be read gives -1 and so counts as no match, just like 0.
        return MatchRegExpr(Term, Text, length) > 0;
    }
    }
    return false;
}

std::vector<int> ContactSearchColumns(int FieldTag)
{
    std::vector<int> columns;
    // A tag that is neither the any-column tag nor a column leaves the list empty.
    if (FieldTag == kQuickSearchAnyColumn)
        for (int column = 0; column < kContactColumnCount; ++column)
            columns.push_back(column);
    else if (FieldTag >= 0 && FieldTag < kContactColumnCount)
        columns.push_back(FieldTag);
    return columns;
}

int FindContactEntry(int RowCount, int StartRow, const std::vector<int>& Columns, const QString& Term,
                     TQuickSearchOperator Operator, const std::function<QString(int Row, int Column)>& CellText)
{
    TQuickSearchScan scan;
    scan.RowCount = RowCount;
    scan.StartRow = StartRow;
    scan.Columns = Columns;
    scan.CellText = CellText;
    scan.Matches = ContactSearchMatches;
    return FindQuickSearchRow(scan, Term, Operator);
}
