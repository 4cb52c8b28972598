// The quick search's plain rules (see quick_search.h).
#include "sections/finance/frame/quick_search.h"

#include "foundation/settings/velm_registry.h"

#include <QRegularExpression>

// Tests cell texts against a search term and keeps the list of recent terms. FindQuickSearchRow
// hands each cell to the scan's own test or to QuickSearchMatches, which uses RegExprMatch for
// regular expressions. An expression that does not compile leaves its message in this shared
// variable, and a later success does not clear it. During a scan such an expression merely looks
// like no match, so CheckQuickSearchExpression has to run first if the user is to be told.
QString QuickSearchRegExprError;

QString QuickSearchOperatorCaption(TQuickSearchOperator Operator)
{
    switch (Operator) {
    case TQuickSearchOperator::StartsWith: return QStringLiteral("Starts With");
    case TQuickSearchOperator::Contains: return QStringLiteral("Contains");
    case TQuickSearchOperator::EndsWith: return QStringLiteral("Ends With");
    case TQuickSearchOperator::RegExpr: return QStringLiteral("RegExpr");
    }
    return QStringLiteral("Contains");
}

int RegExprMatch(int& MatchLength, const QString& Expression, const QString& Text)
{
    MatchLength = 0;
    // This return comes before the expression is compiled, so with an empty Text even a malformed
    // expression gives 0.
    if (Text.isEmpty())
        return 0;
    const QRegularExpression expression(Expression, QRegularExpression::CaseInsensitiveOption);
    if (!expression.isValid()) {
        QuickSearchRegExprError = expression.errorString();
        return -1;
    }
    const QRegularExpressionMatch match = expression.match(Text);
    if (!match.hasMatch())
        return 0;
    MatchLength = int(match.capturedLength());
    // Qt counts from 0, so one is added to keep 0 free for "no match". "o+" in "Foo" returns 2
    // with length 2. An expression such as "x*" can match with length 0, so the result tells a
    // hit, not the length.
    return int(match.capturedStart()) + 1;
}

bool CheckQuickSearchExpression(const QString& Expression, QString& Message)
{
    static const QString sample = QStringLiteral("\"The quick brown fox jumped\" over the lazy dog.");
    int length = 0;
    // Only -1 is an error. An expression that reads well but does not occur in the sample returns
    // 0 and passes.
    if (RegExprMatch(length, Expression, sample) >= 0)
        return true;
    Message = QStringLiteral("There is an error in the regular expression search syntax:\r\n") +
              QuickSearchRegExprError +
              QStringLiteral("\r\n\r\nRead the help documentation for information on regular expressions.");
    return false;
}

bool QuickSearchMatches(const QString& Text, const QString& Term, TQuickSearchOperator Operator)
{
    switch (Operator) {
    case TQuickSearchOperator::StartsWith: return Text.startsWith(Term, Qt::CaseInsensitive);
    case TQuickSearchOperator::Contains: return Text.contains(Term, Qt::CaseInsensitive);
    case TQuickSearchOperator::EndsWith: return Text.endsWith(Term, Qt::CaseInsensitive);
    case TQuickSearchOperator::RegExpr: {
        int length = 0;
        return RegExprMatch(length, Term, Text) > 0;
    }
    }
    return false;
}

int FindQuickSearchRow(const TQuickSearchScan& Scan, const QString& Term, TQuickSearchOperator Operator)
{
    if (Term.isEmpty() || !Scan.CellText)
        return -1;
    // The two choices differ in type, so the result is a temporary std::function, which the const
    // reference keeps alive until the function ends.
    const auto& matches = Scan.Matches ? Scan.Matches : QuickSearchMatches;
    // The walk does not wrap round to the top. To go on after a hit in row 4, the caller passes 5
    // as StartRow.
    for (int row = std::max(0, Scan.StartRow); row < Scan.RowCount; ++row)
        for (int column : Scan.Columns)
            if (matches(Scan.CellText(row, column), Term, Operator))
                return row;
    return -1;
}

void TQuickSearchHistory::Add(const QString& Term, Qt::CaseSensitivity Sensitivity)
{
    // Removing the equal entry first keeps a repeated term from pushing out the oldest one.
    // Ignoring case, adding "RENT" to "Tax", "rent" gives "RENT", "Tax".
    FEntries.removeIf([&](const QString& Entry) { return Entry.compare(Term, Sensitivity) == 0; });
    FEntries.prepend(Term);
    while (FEntries.size() > kQuickSearchHistoryMax)
        FEntries.removeLast();
}

namespace {

QString trimControls(const QString& Text)
{
    qsizetype first = 0, last = Text.size();
    while (first < last && Text[first].unicode() < 33)
        ++first;
    while (last > first && Text[last - 1].unicode() < 33)
        --last;
    return Text.mid(first, last - first);
}

}  // namespace

void TQuickSearchHistory::Load(TvelmRegistry& Registry)
{
    if (!Registry.ValueExists(QStringLiteral("MRUQuickSearchs.Count")))
        return;
    // The held entries are dropped only once a stored count is known to exist, so a section
    // without one leaves the history as it is.
    FEntries.clear();
    const int count = Registry.ReadInteger(QStringLiteral("MRUQuickSearchs.Count"));
    for (int n = count - 1; n >= 0; --n) {
        const QString term = trimControls(Registry.ReadString(QStringLiteral("MRUQuickSearch%1").arg(n)));
        if (!term.isEmpty())
            Add(term);
    }
}

void TQuickSearchHistory::Save(TvelmRegistry& Registry) const
{
    Registry.WriteInteger(QStringLiteral("MRUQuickSearchs.Count"), int(FEntries.size()));
    // The number in the key is the entry's position, so an empty entry leaves a gap in the
    // numbering and still counts in the total.
    for (int n = 0; n < FEntries.size(); ++n)
        if (!FEntries[n].isEmpty())
            Registry.WriteString(QStringLiteral("MRUQuickSearch%1").arg(n), FEntries[n]);
}
