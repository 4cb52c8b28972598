// The task list's quick-search rules (see task_quick_search.h).
#include "sections/tasks/details/task_quick_search.h"

#include <QRegularExpression>

// Fits the shared quick-search code to the task list: stored choices are brought into range by
// OperatorOf and FieldOf, and Matches puts both sides of a comparison into one Unicode form before
// the shared matcher sees them.
QString TTaskSearchRules::OperatorCaption(TQuickSearchOperator Operator)
{
    return QuickSearchOperatorCaption(Operator);
}

TQuickSearchOperator TTaskSearchRules::OperatorOf(int Stored)
{
    return Stored >= 0 && Stored <= 3 ? TQuickSearchOperator(Stored) : TQuickSearchOperator::Contains;
}

int TTaskSearchRules::FieldOf(int Stored)
{
    return Stored == AnyColumn || Stored == Comments || (Stored >= FirstColumn && Stored <= LastColumn) ? Stored
                                                                                                        : DefaultField;
}

QString TTaskSearchRules::CellText(const QString& Shown)
{
    return Shown.endsWith(QLatin1Char(' ')) ? Shown.left(Shown.size() - 1) : Shown;
}

bool TTaskSearchRules::ValidExpression(const QString& Term)
{
    return QRegularExpression(Term).isValid();
}

bool TTaskSearchRules::Matches(const QString& Text, const QString& Term, TQuickSearchOperator Operator)
{
    // Form C joins a letter and its combining accent, so "e" followed by U+0301 equals "é";
    // without it the two spellings of "Café" would differ.
    return QuickSearchMatches(Text.normalized(QString::NormalizationForm_C),
                              Term.normalized(QString::NormalizationForm_C), Operator);
}

bool TTaskSearchRules::CommentsHold(const QString& PlainText, const QString& Term)
{
    // An empty term is turned away first, so it finds no comments whatever the matcher would
    // answer.
    return !Term.isEmpty() && Matches(PlainText, Term, TQuickSearchOperator::Contains);
}
