// The mail list's quick-search rules (see mail_quick_search.h).
#include "sections/mail/window/mail_quick_search.h"

#include "engine/collation/collation.h"
#include "sections/contacts/window/contact_quick_search.h"
#include "sections/mail/window/mail_rows.h"

namespace mail {

namespace {

// Decides what the mail quick search matches and which rows it looks at. A field tag becomes a
// list of columns, MailSearchRangeOf turns the kind of start and the focused row into a half-open
// row range, and FindMailSearchRow walks that range, passing each cell through MailSearchCellText
// to MailSearchMatches. Nothing is kept between calls; the cell texts come from the caller's
// callback.
bool isAscii(const QString& Text)
{
    for (QChar c : Text)
        if (c.unicode() > 127)
            return false;
    return true;
}

// Whether the Length units of Text from At equal Term as the collation
// service sees them, case ignored.
bool collatedEqualAt(const QString& Text, qsizetype At, const QString& Term)
{
    // The offset counts UTF-16 units and nothing here checks it, so callers must make sure that At
    // plus Term's length stays within Text.
    const auto* text = reinterpret_cast<const char16_t*>(Text.utf16()) + At;
    const auto* term = reinterpret_cast<const char16_t*>(Term.utf16());
    return ruv::CompareTextW(text, int32_t(Term.size()), term, int32_t(Term.size()), true) == 0;
}

}  // namespace

QString MailSearchFieldCaption(int Field)
{
    if (Field == kMailSearchMessage)
        return QStringLiteral("Message");
    if (Field >= 0 && Field < kMailColumnCount)
        return MailColumnCaption(Field);
    return QStringLiteral("Any Column");
}

int MailSearchFieldOf(int Tag)
{
    // A tag such as 99 with fewer columns than that falls through to "Any Column".
    if (Tag == kMailSearchMessage || (Tag >= 0 && Tag < kMailColumnCount))
        return Tag;
    return kMailSearchAnyColumn;
}

std::vector<int> MailSearchColumns(int Field)
{
    std::vector<int> columns;
    if (Field == kMailSearchAnyColumn)
        for (int column = 0; column < kMailColumnCount; ++column)
            columns.push_back(column);
    else if (Field >= 0 && Field < kMailColumnCount)
        columns.push_back(Field);
    // Still empty for kMailSearchMessage, with which FindMailSearchRow finds nothing.
    return columns;
}

QString MailSearchCellText(const QString& Shown)
{
    // Takes off one blank at most. Left in place, it would make every "Ends With" on such a cell
    // fail.
    return Shown.endsWith(QLatin1Char(' ')) ? Shown.left(Shown.size() - 1) : Shown;
}

int MailCollatedIndexOf(const QString& Text, const QString& Term, int From)
{
    if (Term.isEmpty() || Text.size() < Term.size())
        return -1;
    // Plain ASCII on both sides compares alike either way; the fast path
    // keeps searches over long lists quick.
    if (isAscii(Text) && isAscii(Term))
        return int(Text.indexOf(Term, From, Qt::CaseInsensitive));
    // A negative From starts at 0. With 5 units of text and a term of 2, the positions tried are 0
    // to 3, so the compare never reads past the end.
    for (qsizetype at = std::max(0, From); at + Term.size() <= Text.size(); ++at)
        if (collatedEqualAt(Text, at, Term))
            return int(at);
    return -1;
}

bool MailSearchMatches(const QString& Text, const QString& Term, TQuickSearchOperator Operator)
{
    if (Term.isEmpty())
        return false;
    switch (Operator) {
    case TQuickSearchOperator::StartsWith:
        // The length test must come first: collatedEqualAt reads Term's length from Text
        // unchecked.
        return Text.size() >= Term.size() && collatedEqualAt(Text, 0, Term);
    case TQuickSearchOperator::Contains:
        return MailCollatedIndexOf(Text, Term) >= 0;
    case TQuickSearchOperator::EndsWith:
        // Only the tail is compared, so an earlier occurrence does not matter: for "Report on the
        // annual report" (27) and "REPORT" (6) the compare starts at 21.
        return Text.size() >= Term.size() && collatedEqualAt(Text, Text.size() - Term.size(), Term);
    case TQuickSearchOperator::RegExpr: {
        int length = 0;
        return MatchRegExpr(Term, Text, length) > 0;
    }
    }
    return false;
}

TMailSearchRange MailSearchRangeOf(TMailSearchStart Start, int FocusedRow, int RowCount)
{
    const bool focused = FocusedRow >= 0 && FocusedRow < RowCount;
    switch (Start) {
    case TMailSearchStart::FocusedOnly:
        // Focused row 3 gives [3, 4); without a focused row the range is [0, 0), which is empty.
        return focused ? TMailSearchRange{FocusedRow, FocusedRow + 1} : TMailSearchRange{};
    case TMailSearchStart::Next:
        // With the last of 7 rows focused this is [7, 7), so the search ends at once without a
        // hit.
        return {focused ? FocusedRow + 1 : 0, RowCount};
    case TMailSearchStart::First:
        break;
    }
    return {0, RowCount};
}

int FindMailSearchRow(const TMailSearchRange& Range, const std::vector<int>& Columns, const QString& Term,
                      TQuickSearchOperator Operator, const std::function<QString(int Row, int Column)>& CellText)
{
    if (Term.isEmpty() || !CellText)
        return -1;
    // Rows are the outer loop: the topmost matching row wins, whichever column matched.
    for (int row = std::max(0, Range.From); row < Range.To; ++row)
        for (int column : Columns)
            if (MailSearchMatches(MailSearchCellText(CellText(row, column)), Term, Operator))
                return row;
    return -1;
}

}  // namespace mail
