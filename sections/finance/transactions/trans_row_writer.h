// What the transaction editors' save plans share (sales_save_plan.h,
// bank_save_plan.h, general_save_plan.h): whether the finance table can be
// written, the rights a save needs, the opening, posting and deleting of one
// FinanceTrans row with the stamps every written row gets, and the one
// transaction of the main database (through the data module's wrappers)
// that a plan's rows are written in, so that a save writes every row or
// none. Main thread only; nothing here shows anything.
#pragma once

#include "base/datetime/datetime.h"
#include "sections/finance/transactions/trans_editor_rules.h"

#include <QString>

#include <functional>
#include <set>

class Tdm;
class TVelmDBTable;

// The finance rights a save needs.
inline constexpr int kAddFinanceTransactions = 104;
inline constexpr int kEditFinanceTransactions = 105;

// The database is connected and FinanceTrans open.
bool FinanceTableOpen(Tdm& Module);
// Why the signed-in user may not save a new (IsNew) or an existing
// transaction; empty when the right is held.
QString SaveRightRefusal(Tdm& Module, bool IsNew);

// The checks before a plan writes anything: the connection (NotConnected),
// the right 104 for a new transaction or 105 for an existing one, a folder
// above 0 and a reference no row outside OwnIds carries (Refused with the
// message). False with Result filled when the save must stop.
bool ReadyToSave(Tdm& Module, TSaveResult& Result, bool IsNew, int FolderId, const QString& Reference,
                 const std::set<int>& OwnIds);
// The finance table positioned on row Id; False when it is gone (or the
// table is not open).
bool LocateTransRow(Tdm& Module, int Id);

// A date as it is stored: the value when above 1, else 0.
inline TDateTime StoredTransDate(TDateTime Value) { return Value > 1 ? Value : 0; }

// Thrown inside a plan's writing when a row to rewrite is gone.
struct TTransRowGone {};

// Appends a row with CreationDate := now (Id <= 0) or finds row Id and
// edits it with ModifiedDate := now; throws TTransRowGone when it is gone.
// Either way the row gets LastModificationTime := now and LastIndexTime := 0.
void OpenTransRow(TVelmDBTable& Table, int Id);
// Posts the open row; throws std::runtime_error with the database's reason
// when it is refused.
void PostTransRow(Tdm& Module, TVelmDBTable& Table);
// Deletes row Id; one someone deleted already is no failure, a refused
// statement throws std::runtime_error.
void DeleteTransRow(Tdm& Module, TVelmDBTable& Table, int Id);

// Runs Write inside one transaction of the main database: Saved when it
// returns and the commit goes through; Vanished (TTransRowGone) or Failed
// (any other exception, the commit refused) with everything rolled back.
// Result's other fields are Write's to fill.
void WriteInOneTransaction(Tdm& Module, TSaveResult& Result, const std::function<void()>& Write);
