// The Expression Calculator's rules (see quick_calc.h).
#include "tools/desktop/calculator/quick_calc.h"

#include "base/codepage/codepage.h"

#include <exception>

// Runs an expression through the parser and stores its text together with a mark, so PutResult can
// tell a value from an error message. The Insert menu helpers keep no state: the text of
// FunctionMenuText is both the menu entry and the key by which FunctionDescription finds the
// function again.
void TQuickCalc::Calculate(const QString& Expression)
{
    try {
        // Emptying the parser first keeps old expressions from piling up in parser_ between calls.
        parser_.ClearExpressions();
        const int index = parser_.AddExpression(utf16ToAnsi(Expression.toStdU16String()));
        result_ = QString::fromStdString(parser_.ExpressionValue(index));
        // Reached only when nothing above threw, so a failed run cannot clear the mark.
        errorMark_ = false;
    } catch (const EExpressionError& error) {
        result_ = QString::fromStdString(error.what());
        errorMark_ = true;
    } catch (const std::exception&) {
        result_ = QString::fromLatin1(kUnableToCalculate);
        errorMark_ = true;
    }
}

std::optional<QString> TQuickCalc::PutResult() const
{
    if (errorMark_)
        return std::nullopt;
    return result_;
}

QStringList TQuickCalc::FunctionEntries()
{
    QStringList entries;
    for (const TParserFunction& function : TExpressionParser::Functions())
        if (!function.Description.empty())
            entries << QString::fromStdString(FunctionMenuText(function));
    return entries;
}

QString TQuickCalc::FunctionDescription(const QString& Entry)
{
    for (const TParserFunction& function : TExpressionParser::Functions())
        if (QString::fromStdString(FunctionMenuText(function)) == Entry)
            return QString::fromStdString(function.Description);
    return {};
}

QString TQuickCalc::InsertItem(const QString& Expression, const QString& Entry)
{
    return Expression + QLatin1Char(' ') + Entry;
}
