// "Find First" and "Find Next" over the calendar's appointments as plain
// rules: the range searched, the order, and what matches. The subject and
// the notes' plain text (the document's text, never its markup) are
// compared as Unicode text without regard to case. The window hands in the
// events of the range; tests hand in tables.
#pragma once

#include "base/datetime/datetime.h"

#include <QString>

#include <optional>
#include <vector>

// The search boxes' entries ("cbAppSearchField", "cbAppSearchOperator");
// the operators are numbered as the section windows' quick search numbers
// them (quick_search.h).
enum class TAppSearchField { Subject = 0, Comments = 1 };
enum class TAppSearchOperator { StartsWith = 0, Contains = 1, EndsWith = 2 };

// Whether Text matches Term under Operator (the quick search's test); an
// empty Term never matches.
bool AppSearchMatches(const QString& Text, const QString& Term, TAppSearchOperator Operator);

// The days searched: from the navigator's first visible date (Find First)
// or from the first selected day + 1 (Find Next), to the navigator's last
// visible date (that day included). Days are whole day numbers.
struct TFindRange {
    TDateTime From = 0;
    TDateTime To = 0;  // exclusive
};
TFindRange AppFindRange(bool Next, TDateTime NavigatorFirst, TDateTime NavigatorLast, TDateTime FirstSelectedDay);

// One event of the range as the search reads it.
struct TFindCandidate {
    QString Subject;
    QString Notes;  // as stored (a rich-text document's XML, or plain text)
    TDateTime Start = 0;
};
// The index of the first candidate (by start, ascending; equal starts in
// the order given) whose field matches, or none.
std::optional<size_t> FindAppointment(const std::vector<TFindCandidate>& Candidates, TAppSearchField Field,
                                      const QString& Term, TAppSearchOperator Operator);

// The plain text of stored notes: a rich-text document's text, or the
// text as stored when it is not one.
QString NotesPlainText(const QString& Stored);

inline constexpr const char* kNoMatchMessage = "No matching result was found.";
