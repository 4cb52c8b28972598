// What the Expression Calculator window does, without the window: the
// calculation into the result field with its error mark, "&Put" and "Last
// Result", the entries of the "&Insert" menu and what choosing one does to
// the expression. The window (quick_calc_form.h) calls it and shows its
// answers; tests call it headless.
#pragma once

#include "tools/desktop/calculator/expression_parser.h"

#include <QString>
#include <QStringList>

#include <optional>

// The result field's text when a failure is none of the parser's own.
inline constexpr char kUnableToCalculate[] = "Unable to calculate.";

class TQuickCalc {
public:
    // Calculates Expression (taken as Windows-1252 text): the result field
    // then holds its value with the mark clear, or the failure's message with
    // the mark set.
    void Calculate(const QString& Expression);

    const QString& ResultText() const { return result_; }
    // Set while the result field holds an error text, or nothing at all
    // (before the first calculation).
    bool ErrorMark() const { return errorMark_; }

    // "&Put" and "Last Result": the result as the new expression, or nothing
    // when the mark is set.
    std::optional<QString> PutResult() const;

    // The Insert menu's function entries, from the parser: "sin()", "min(,)".
    static QStringList FunctionEntries();
    // The description of the function whose entry is Entry (empty for none).
    static QString FunctionDescription(const QString& Entry);
    // Choosing a function entry or "pi": a space and the entry appended.
    static QString InsertItem(const QString& Expression, const QString& Entry);

private:
    TExpressionParser parser_;
    QString result_;
    bool errorMark_ = true;
};
