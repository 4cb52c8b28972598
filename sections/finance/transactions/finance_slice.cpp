// The finance section's part of the data module (see finance_slice.h).
#include "sections/finance/transactions/finance_slice.h"

#include "app/datamodule/dm.h"
#include "app/folders/folder_types.h"
#include "app/settings/database_state.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"

#include <algorithm>

// Finds, creates and deletes the finance section's folders through the data module, whose
// CurrentFolders slot 12 holds the open finance folder. The set-up records the fixed ledgers it
// makes as special folder ids, and the lookup by kind reads those ids, so a ledger already known
// is not made twice. The delete gathers the sub-folders level by level, then works through that
// list backwards inside one transaction.
int CurrentFinanceFolderType(const Tdm& Module) { return Module.CurrentFolders[12].Type; }

int LedgerFolderId(const Tdm& Module, TLedgerKind Kind)
{
    const TLedgerKindInfo* info = LedgerKindInfo(Kind);
    // A kind without a table entry gives 0, the same answer as a ledger that is missing.
    return info ? Module.SpecialFolderId(TFolderType(info->LedgerType)) : 0;
}

void EnsureFixedFinanceFolders(Tdm& Module)
{
    if (!Module.Folders || !Module.Folders->GetActive())
        return;
    int top = Module.GetFolderIdByType(TFolderType(kFinanceTopFolderType));
    // A new top folder's ledgers stand in the order they were made.
    std::vector<int> made;
    if (top <= 0) {
        top = Module.AddFolder(0, TFolderType(kFinanceTopFolderType), QString(), 0, 0, kFinanceTopFolderImage,
                               QStringLiteral("Finance"));
        // The ledgers need a parent id, so the set-up stops when the top folder could not be made.
        if (top <= 0)
            return;
        const int transactions = Module.AddFolder(top, TFolderType(kGeneralLedgerType), QString(), 1, 0,
                                                  kGeneralLedgerImage, QStringLiteral("Transactions"));
        if (transactions > 0) {
            Module.DatabaseState.LastFinanceFolderId = transactions;
            made.push_back(transactions);
        }
    }
    // Taken before the loop below adds to made. Read after it, the flag would also be true for an
    // old top folder that merely lacked one ledger, and that ledger would then be given order 1.
    const bool newTop = !made.empty();
    for (const TLedgerKindInfo& kind : LedgerKinds()) {
        if (LedgerFolderId(Module, kind.Kind) > 0)
            continue;
        const int id = Module.AddFolder(top, TFolderType(kind.LedgerType), QString(), 1, 0, kind.FixedImage,
                                        QString::fromLatin1(kind.FixedName));
        if (id > 0) {
            Module.SetSpecialFolderId(TFolderType(kind.LedgerType), id);
            made.push_back(id);
        }
    }
    if (!newTop)
        return;
    TVelmDBTable& folders = *Module.Folders;
    for (std::size_t n = 0; n < made.size(); ++n)
        if (folders.Locate("id", TVariant::FromInteger(made[n]))) {
            folders.Edit();
            // Order counts from 1: the general ledger gets 1 and the ledgers made after it follow
            // from 2.
            folders.SetAsInteger("order", int(n) + 1);
            folders.Post();
        }
}

std::vector<int> FinanceSubFolderIds(Tdm& Module, int FolderId)
{
    std::vector<int> ids;
    if (!Module.Connected())
        return ids;
    TVelmDBQuery query(Module.Zentv.get());
    std::vector<int> pending{FolderId};
    // A cycle in a damaged table must not run for ever.
    while (!pending.empty() && ids.size() < 100000) {
        // Taking the front of the queue reads a whole level before the next, which puts parents
        // before their children in ids.
        const int parent = pending.front();
        pending.erase(pending.begin());
        // Closed, a query of the server forgets its text and parameters.
        query.Close();
        query.GetSQL()->SetText("SELECT id FROM Folders WHERE ParentId = :ParentId");
        query.ParamByName("ParentId").SetAsInteger(parent);
        query.Open();
        for (query.First(); !query.GetEof(); query.Next()) {
            const int id = query.GetAsInteger("id");
            // Skipping known ids and the start folder ends a loop in the table: from 5, with 6
            // below it and 5 below 6, the result is 6 alone.
            if (id > 0 && id != FolderId && std::find(ids.begin(), ids.end(), id) == ids.end()) {
                ids.push_back(id);
                pending.push_back(id);
            }
        }
        query.Close();
    }
    return ids;
}

bool DeleteLedgerFolderTree(Tdm& Module, int FolderId)
{
    std::vector<int> folders = FinanceSubFolderIds(Module, FolderId);
    // Children go before their parents, the folder itself last.
    std::reverse(folders.begin(), folders.end());
    folders.push_back(FolderId);
    Module.StartTransaction();
    try {
        for (int id : folders)
            if (!Module.DeleteFolderAndItems(id, QStringLiteral("FinanceTrans"))) {
                Module.RollbackTransaction();
                return false;
            }
    } catch (...) {
        Module.RollbackTransaction();
        throw;
    }
    // False can therefore also mean that the commit failed, not just that a folder could not be
    // deleted.
    return Module.CommitTransaction();
}
