// The quick search of the item-section windows as plain code: how one cell
// text is tested against the term for each operator, the regular-expression
// engine the "RegExpr" operator uses (case-insensitive) with its syntax
// check, the walk over the list that finds the next hit, and the history of
// the last twenty terms with its settings keys ("MRUQuickSearchs.Count",
// "MRUQuickSearch<n>", entry 0 the newest). The window's bar, field and
// operator choosers and messages are TItemSectionForm's.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class TvelmRegistry;

enum class TQuickSearchOperator { StartsWith = 0, Contains = 1, EndsWith = 2, RegExpr = 3 };

// The operator menu's caption of Operator: "Starts With", "Contains",
// "Ends With" or "RegExpr".
QString QuickSearchOperatorCaption(TQuickSearchOperator Operator);

// The field chooser's tags beside a column index.
inline constexpr int kQuickSearchAnyColumn = -1;
inline constexpr int kQuickSearchComments = -2;
inline constexpr int kQuickSearchHistoryMax = 20;

// The engine's message for the last expression RegExprMatch could not read.
extern QString QuickSearchRegExprError;

// The 1-based position of the first match of Expression in Text, its
// length in MatchLength; 0 when none or Text is empty; -1 for an expression
// that does not read (QuickSearchRegExprError then holds why).
int RegExprMatch(int& MatchLength, const QString& Expression, const QString& Text);

// The syntax check before a search: Expression is tried on the fixed sample
// sentence. True when it reads; otherwise Message is the error the user is
// shown.
bool CheckQuickSearchExpression(const QString& Expression, QString& Message);

// Whether Text matches Term under Operator, case ignored. "Ends With" tests
// that the text ends with the term (not where its first occurrence lies).
bool QuickSearchMatches(const QString& Text, const QString& Term, TQuickSearchOperator Operator);

// One search over a list: rows from StartRow on, for each row the columns
// in order; the first row with a matching cell, -1 when none.
struct TQuickSearchScan {
    int RowCount = 0;
    int StartRow = 0;
    std::vector<int> Columns;
    std::function<QString(int Row, int Column)> CellText;
    // The cell test; unset: QuickSearchMatches.
    std::function<bool(const QString& Text, const QString& Term, TQuickSearchOperator Operator)> Matches;
};
int FindQuickSearchRow(const TQuickSearchScan& Scan, const QString& Term, TQuickSearchOperator Operator);

// The history: newest first, at most kQuickSearchHistoryMax, no two equal.
class TQuickSearchHistory {
public:
    // Term to the front; an equal entry already held (compared as
    // Sensitivity says) moves there and takes Term's letters.
    void Add(const QString& Term, Qt::CaseSensitivity Sensitivity = Qt::CaseSensitive);
    void Clear() { FEntries.clear(); }
    const QStringList& Entries() const { return FEntries; }
    // Reads the keys of the open section: from the last entry to entry 0,
    // each trimmed of characters below 33 and added to the front when not
    // empty, so entry 0 ends first.
    void Load(TvelmRegistry& Registry);
    // Writes the count and every entry that is not empty.
    void Save(TvelmRegistry& Registry) const;

private:
    QStringList FEntries;
};
