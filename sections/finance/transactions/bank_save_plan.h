// A bank transaction in the database: its header values (the columns every
// line row shares), how it is loaded (the row the editor was opened on and
// every bank line row of its reference in its folder) and the save plan.
// A bank transaction has no header row: each line with content is one
// FinanceTrans row of FinanceType 3 with TransLineNum 1, 2, ... over the
// lines written, and they share TransactionRef, FolderId, TransDate,
// ContactId (the bank), BackColor and flag01. The plan writes every row
// inside one transaction of the main database, or none. The bank editor
// (finance_trans_editor_bank_form.h) and financeprobe use these; nothing
// here shows anything. Main thread only.
#pragma once

#include "base/datetime/datetime.h"
#include "sections/finance/transactions/bank_lines.h"
#include "sections/finance/transactions/trans_editor_rules.h"

#include <QString>

#include <vector>

class Tdm;

struct TBankHeader {
    int TransactionId = -1;  // the row the editor works on; -1 for a new transaction
    int FolderId = 0;
    QString Reference;
    TDateTime TransDate = 0;
    int ContactId = 0;           // the bank
    int BackColor = 0x1FFFFFFF;  // no colour
    int FlagId = 0;
};

// The row TransactionId and the lines of its transaction: False (nothing
// filled) when the row is gone. The lines are the bank line rows with the
// row's reference (a bound parameter) in its folder, the opened row among
// them, in line-number order; type and category names are read.
bool LoadBankTransaction(Tdm& Module, int TransactionId, TBankHeader& Header, std::vector<TBankLineData>& Lines);

// Writes the lines. Refuses (nothing written) a save without right 104
// (new) or 105 (existing), a folder below 1 and a reference that another
// transaction's rows carry. A deleted line with a stored row, and a stored
// line left without content, lose that row; a line with content is
// rewritten or appended. The result's TransactionId is the row appended
// last when the last row written was new (Created is then set); otherwise
// the opened row, or the last row written when the opened row was deleted.
// One transaction: a failure anywhere rolls every row back.
TSaveResult SaveBankTransaction(Tdm& Module, const TBankHeader& Header, const std::vector<TBankLineData>& Lines);
