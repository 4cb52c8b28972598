// A general transaction in the database: the one FinanceTrans row the
// general editor (finance_trans_editor_general_form.h) adds or edits, how
// it is loaded and the save plan, which writes the row inside one
// transaction of the main database. FinanceType and TransLineNum are never
// written: a new row keeps FinanceType empty (read as general) and an
// edited row keeps its own. The editor and financeprobe use these; nothing
// here shows anything. Main thread only.
#pragma once

#include "base/datetime/datetime.h"
#include "sections/finance/transactions/general_amounts.h"
#include "sections/finance/transactions/trans_editor_rules.h"

#include <QString>

#include <array>

class Tdm;

struct TGeneralRecord {
    int TransactionId = -1;  // -1 for a new transaction
    int FolderId = 0;
    QString Reference;
    QString Description;
    QString ItemReference;  // "Other Reference"
    TDateTime TransDate = 0;
    std::array<TDateTime, 3> CustomDates{};
    std::array<QString, 3> CustomTexts;
    std::array<double, 3> CustomAmounts{};  // "Paid", "Outstanding", "Other"
    TGeneralAmounts Amounts;
    int Importance = 0;  // 0 to 100
    int ContactId = 0;
    int ResourceId = 0;
    int TransType = 0;
    int BackColor = 0x1FFFFFFF;  // no colour
    int FlagId = 0;
};

// The row TransactionId: False (nothing filled) when it is gone. The
// quantity loads as a whole number, the unit cost and the rate derived.
bool LoadGeneralTransaction(Tdm& Module, int TransactionId, TGeneralRecord& Record);

// The link a new transaction gets when it is first saved ("Add Linked
// Transaction"): from item FromId of link type FromType to the new row with
// link type ToType.
struct TPendingLink {
    bool OnSave = false;
    int FromType = 0, FromId = 0, ToType = 0;
};

// Writes the row, and for a new row the pending link, in one transaction:
// a refused link leaves no row either (Linked tells that it was added).
// Refuses (nothing written) a save without right 104 (new) or 105
// (existing), a folder below 1 and a reference that another transaction's
// rows carry. The result's TransactionId is the row's id (Created for a new
// row). The texts are cut to their columns' widths.
TSaveResult SaveGeneralTransaction(Tdm& Module, const TGeneralRecord& Record, const TPendingLink& Link = {});
