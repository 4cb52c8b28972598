// The finance section's part of the data module: its current position (the
// open folder's type, the four fixed ledgers' ids found when the database
// opened) read from where the data module keeps them, the fixed folders a
// database gets when the finance window is first made on it, and the
// delete of a user ledger folder with every sub-folder below it and all
// their transactions. LastFinanceFolderId, CurrentFinanceTransID and
// CurrentSpreadSheetID are the data module's per-database state; the
// selected row's kind is Tdm::CurrentFinanceType.
#pragma once

#include "sections/finance/transactions/ledger_rules.h"

#include <vector>

class Tdm;

// The folder type the finance window has open (0 before any).
int CurrentFinanceFolderType(const Tdm& Module);
// The id of the first folder of the fixed ledger of Kind (0 when missing).
int LedgerFolderId(const Tdm& Module, TLedgerKind Kind);

// With the Folders table open: the top folder "Finance" with the general
// ledger "Transactions" (which becomes the last opened finance folder) when
// the database has no top folder, then each fixed ledger whose id is 0
// under the top folder. Nothing while Folders is closed.
void EnsureFixedFinanceFolders(Tdm& Module);

// The ids of every folder below FolderId, parents before their children.
std::vector<int> FinanceSubFolderIds(Tdm& Module, int FolderId);

// Deletes FolderId, the folders below it and every FinanceTrans row of them
// (with their links and a spreadsheet's workbook), in one transaction: a
// failure anywhere leaves everything as it was (False, or the engine's
// error).
bool DeleteLedgerFolderTree(Tdm& Module, int FolderId);
