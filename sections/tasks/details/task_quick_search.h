// The match rules of the task list's quick search: the bar's field and
// operator choices as the settings keep them, the text a cell is tested by,
// and the test of one text against the search text. Texts are compared as
// Unicode with case folding (after composing accents the same way on both
// sides), so any script matches; "Ends With" tests the end of the text and
// "RegExpr" searches with a case-insensitive regular expression. The walk
// over the rows, the history and the messages are the window's
// (tasks_form_search.cpp) over the shared quick-search code of the section
// frame (quick_search.h).
#pragma once

#include "sections/finance/frame/quick_search.h"

#include <QString>

class TTaskSearchRules {
public:
    // The field tags: a list column 0 .. 20, or these.
    static constexpr int AnyColumn = kQuickSearchAnyColumn;
    static constexpr int Comments = kQuickSearchComments;
    static constexpr int FirstColumn = 0, LastColumn = 20;
    static constexpr int DefaultField = 5;

    // The operator menu's captions and their stored values: "Starts With"
    // 0, "Contains" 1, "Ends With" 2, "RegExpr" 3 (a value of its own, so a
    // stored choice reads back as a regular expression).
    static QString OperatorCaption(TQuickSearchOperator Operator);
    // A stored value; anything unknown reads as "Contains".
    static TQuickSearchOperator OperatorOf(int Stored);
    // A stored field; anything but -2, -1 and 0 .. 20 reads as the default.
    static int FieldOf(int Stored);

    // A cell's shown text without the one blank the list appends.
    static QString CellText(const QString& Shown);
    // Whether Term is a regular expression that can be searched with.
    static bool ValidExpression(const QString& Term);
    // Whether Text matches Term under Operator.
    static bool Matches(const QString& Text, const QString& Term, TQuickSearchOperator Operator);
    // Whether a task's comments (their plain text) hold Term.
    static bool CommentsHold(const QString& PlainText, const QString& Term);
};
