// The lines of a bank transaction as plain values: the line record the bank
// editor's grid shows (TBankLineData), what typing a deposit or a withdrawal
// does to the other amount, the test of whether a line has content, what a
// stored row loads as and the GrossAmount a line is written with. The editor
// window (finance_trans_editor_bank_form.h) calls these and the save plan
// (bank_save_plan.h) writes what they hold; nothing here touches a database
// or a screen.
#pragma once

#include <QLocale>
#include <QString>

struct TBankLineData {
    int Id = 0;  // the line's FinanceTrans row; 0 while not stored
    int TransType = 0;
    QString TypeName;  // as the menus show it ("&" doubled)
    int TransCategory = 0;
    QString CategoryName;
    // Bank lines carry no resource; the hidden columns show these empty.
    int ResourceId = 0;
    QString ResourceSerial, ResourceName;
    QString Payee;  // stored in ItemReference
    QString Description;
    // At most one of them is not 0.
    double Deposit = 0;
    double Withdrawal = 0;
    // Deleted by the user: hidden in the grid until the window closes, so
    // that the next save deletes its stored row.
    bool Deleted = false;
};

// A deposit typed: the text as a decimal number in Locale's format (0 when
// it is not one); the withdrawal becomes 0.
void SetBankDepositText(TBankLineData& Line, const QString& Text, const QLocale& Locale = QLocale());
// A withdrawal typed; the deposit becomes 0.
void SetBankWithdrawalText(TBankLineData& Line, const QString& Text, const QLocale& Locale = QLocale());

// A line that is not deleted has content when it has a payee or a
// description, a resource, or an amount.
bool BankLineHasContent(const TBankLineData& Line);

// The GrossAmount of a line: the deposit when it is not 0, else minus the
// withdrawal, else 0.
double BankLineGross(const TBankLineData& Line);

// A stored row as it loads: a GrossAmount above 0 is the deposit, any other
// the withdrawal as its absolute value (0 shows both empty).
TBankLineData BankLineOfStoredRow(int Id, const QString& Payee, const QString& Description, double Gross,
                                  int TransType, int TransCategory);
