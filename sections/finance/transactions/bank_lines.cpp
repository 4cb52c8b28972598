// The rules of a bank line (see bank_lines.h).
#include "sections/finance/transactions/bank_lines.h"

#include <cmath>

namespace {

// Reads the text by the given locale's number format. Empty or unreadable text gives 0, and so do
// infinity and NaN, which QLocale can accept as numbers.
double amountOfText(const QString& Text, const QLocale& Locale)
{
    bool ok = false;
    const double value = Locale.toDouble(Text.trimmed(), &ok);
    return ok && std::isfinite(value) ? value : 0;
}

}  // namespace

void SetBankDepositText(TBankLineData& Line, const QString& Text, const QLocale& Locale)
{
    Line.Deposit = amountOfText(Text, Locale);
    Line.Withdrawal = 0;
}

void SetBankWithdrawalText(TBankLineData& Line, const QString& Text, const QLocale& Locale)
{
    Line.Withdrawal = amountOfText(Text, Locale);
    Line.Deposit = 0;
}

bool BankLineHasContent(const TBankLineData& Line)
{
    // Any single field is enough, but a deleted line has no content whatever it holds.
    return !Line.Deleted && (!Line.Payee.isEmpty() || !Line.Description.isEmpty() || Line.ResourceId > 0 ||
                             !Line.ResourceName.isEmpty() || Line.Deposit != 0 || Line.Withdrawal != 0);
}

double BankLineGross(const TBankLineData& Line)
{
    // The deposit wins if both amounts are set; the two setters above prevent that by clearing the
    // other side.
    if (Line.Deposit != 0)
        return Line.Deposit;
    if (Line.Withdrawal != 0)
        return -Line.Withdrawal;
    return 0;
}

TBankLineData BankLineOfStoredRow(int Id, const QString& Payee, const QString& Description, double Gross,
                                  int TransType, int TransCategory)
{
    TBankLineData line;
    line.Id = Id;
    line.Payee = Payee;
    line.Description = Description;
    // A gross of 0 takes the else branch and leaves both columns at 0.
    if (Gross > 0)
        line.Deposit = Gross;
    else
        line.Withdrawal = std::fabs(Gross);
    line.TransType = TransType;
    line.TransCategory = TransCategory;
    return line;
}
