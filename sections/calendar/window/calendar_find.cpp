// "Find First" and "Find Next" as plain rules (see calendar_find.h).
#include "sections/calendar/window/calendar_find.h"

#include "platform/richtext/document/document_text.h"
#include "platform/richtext/document/rich_document.h"
#include "platform/richtext/xml/rich_xml.h"
#include "sections/finance/frame/quick_search.h"

#include <algorithm>
#include <cmath>
#include <numeric>

// Decides which days a search covers and which appointment it lands on, working on plain values
// alone. FindAppointment visits the candidates by start, takes the subject or the notes as
// NotesPlainText gives them, and stops at the first that AppSearchMatches accepts. It checks no
// dates, so the caller has to gather the candidates of the AppFindRange result first.
bool AppSearchMatches(const QString& Text, const QString& Term, TAppSearchOperator Operator)
{
    return !Term.isEmpty() && QuickSearchMatches(Text, Term, static_cast<TQuickSearchOperator>(Operator));
}

TFindRange AppFindRange(bool Next, TDateTime NavigatorFirst, TDateTime NavigatorLast, TDateTime FirstSelectedDay)
{
    TFindRange range;
    // With a selection at 100.4, Find Next starts at 101, so the selected day is skipped whole; if
    // 100 is also the navigator's last date, To is 101 too and the range is empty.
    range.From = Next ? std::floor(FirstSelectedDay) + 1 : std::floor(NavigatorFirst);
    range.To = std::floor(NavigatorLast) + 1;
    return range;
}

QString NotesPlainText(const QString& Stored)
{
    const QString trimmed = Stored.trimmed();
    if (!trimmed.startsWith(QLatin1Char('<')))
        return Stored;
    const QByteArray bytes = Stored.toUtf8();
    if (!looksLikeXml(bytes))
        return Stored;
    RichDocument document;
    if (!loadRichXml(bytes, document))
        return Stored;
    return plainText(document);
}

std::optional<size_t> FindAppointment(const std::vector<TFindCandidate>& Candidates, TAppSearchField Field,
                                      const QString& Term, TAppSearchOperator Operator)
{
    // Sorting positions, not candidates, lets the result index the caller's own vector.
    std::vector<size_t> order(Candidates.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t A, size_t B) { return Candidates[A].Start < Candidates[B].Start; });
    for (size_t index : order) {
        const TFindCandidate& candidate = Candidates[index];
        const QString text = Field == TAppSearchField::Subject ? candidate.Subject : NotesPlainText(candidate.Notes);
        if (AppSearchMatches(text, Term, Operator))
            return index;
    }
    return std::nullopt;
}
