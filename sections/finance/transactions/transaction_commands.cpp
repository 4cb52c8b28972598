// The writes behind the finance window's transaction commands (see
// transaction_commands.h).
#include "sections/finance/transactions/transaction_commands.h"

#include "app/datamodule/dm.h"
#include "app/folders/folder_types.h"
#include "app/links/link_types.h"
#include "app/navigator/navigator_drag.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"

#include <stdexcept>

namespace {

// The commands test this before they touch the table, because the code after it dereferences
// FinanceTrans without a further check.
bool tableOpen(Tdm& Module) { return Module.Connected() && Module.FinanceTrans && Module.FinanceTrans->GetActive(); }

// A copy of the fields that tie lines to their header. It is taken out of the table because later
// Locate calls move the current row.
struct TRowKey {
    int Folder = 0;
    int FinanceType = 0;
    QString Reference;
};

// Leaves the table on row Id when it succeeds; on False, Key keeps what it held.
bool readRow(Tdm& Module, int Id, TRowKey& Key)
{
    TVelmDBTable& trans = *Module.FinanceTrans;
    if (Id <= 0 || !trans.Locate("id", TVariant::FromInteger(Id)))
        return false;
    Key.Folder = trans.GetAsInteger("FolderId");
    Key.FinanceType = trans.GetAsInteger("FinanceType");
    Key.Reference = trans.GetAsWideString("TransactionRef");
    return true;
}

// The lines of a header: its reference, its line kind and its folder.
std::vector<int> linesOf(Tdm& Module, const TRowKey& Key)
{
    // Kind 0 means the row has no lines, so no query is run. For a header of type 10 with
    // reference S-7 in folder 4, the query below finds the rows of type 1 with reference S-7 in
    // folder 4.
    const int kind = LineKindOfHeader(Key.FinanceType);
    std::vector<int> ids;
    if (kind == 0)
        return ids;
    TVelmDBQuery query(Module.Zentv.get());
    // The folder is part of the match, so two headers with the same reference in different folders
    // keep their own lines.
    query.GetSQL()->SetText(
        "SELECT id FROM FinanceTrans WHERE TransactionRef = :Ref AND FinanceType = :Kind AND FolderId = :Folder");
    query.ParamByName("Ref").SetAsWideString(Key.Reference.toStdU16String());
    query.ParamByName("Kind").SetAsInteger(kind);
    query.ParamByName("Folder").SetAsInteger(Key.Folder);
    query.Open();
    for (query.First(); !query.GetEof(); query.Next())
        ids.push_back(query.GetAsInteger("id"));
    query.Close();
    return ids;
}

}  // namespace

int LineKindOfHeader(int FinanceType)
{
    switch (FinanceType) {
    case 10: return 1;
    case 20: return 2;
    default: return 0;
    }
}

std::vector<int> HeaderLineIds(Tdm& Module, int Id)
{
    TRowKey key;
    if (!tableOpen(Module) || !readRow(Module, Id, key))
        return {};
    return linesOf(Module, key);
}

std::vector<int> DeleteTransactions(Tdm& Module, const std::vector<int>& Ids)
{
    std::vector<int> deleted;
    if (!tableOpen(Module))
        return deleted;
    TVelmDBTable& trans = *Module.FinanceTrans;
    for (int id : Ids) {
        TRowKey key;
        if (id <= 0 || !readRow(Module, id, key))
            continue;
        Module.StartTransaction();
        try {
            std::vector<int> rows = linesOf(Module, key);
            rows.push_back(id);
            // Locate separates the two cases: a row already gone is passed over, while a row that
            // is there but cannot be deleted throws and undoes the whole header.
            for (int row : rows)
                if (trans.Locate("id", TVariant::FromInteger(row)) && !trans.LocateAndDelete("id", TVariant::FromInteger(row)))
                    throw std::runtime_error("A transaction row was not deleted.");
            // The links of the lines and of the header go in the same transaction, so a failure
            // here also brings the rows back.
            if (!Module.DeleteItemLinks(ltFinanceTransaction, rows))
                throw std::runtime_error("The links of a transaction were not deleted.");
            if (!Module.CommitTransaction())
                continue;
            // Reached only after a successful commit, so the result names no row whose deletion
            // was undone.
            deleted.push_back(id);
        } catch (const std::exception&) {
            Module.RollbackTransaction();
        }
    }
    return deleted;
}

bool TransactionFitsFolder(int FinanceType, int FolderType)
{
    return LedgerFitsFolder(FinanceType, TFolderType(FolderType));
}

TMoveOutcome MoveTransactions(Tdm& Module, const std::vector<int>& Ids, int FolderId, std::vector<int>* Moved)
{
    // This Locate also places Folders on the target row, from which the folder type is read next.
    if (!tableOpen(Module) || !Module.Folders || !Module.Folders->GetActive() ||
        !Module.Folders->Locate("id", TVariant::FromInteger(FolderId)))
        return TMoveOutcome::NoFolder;
    const int folderType = Module.Folders->GetAsInteger("FolderType");
    // Every row is checked before the first one moves.
    std::vector<std::pair<int, TRowKey>> rows;
    for (int id : Ids) {
        TRowKey key;
        if (id <= 0 || !readRow(Module, id, key))
            continue;
        // One row of the wrong kind stops the whole move, and nothing has been written yet. Ids
        // that are gone were dropped above and do not block the others.
        if (!TransactionFitsFolder(key.FinanceType, folderType))
            return TMoveOutcome::WrongKind;
        rows.emplace_back(id, key);
    }
    TVelmDBTable& trans = *Module.FinanceTrans;
    for (const auto& [id, key] : rows) {
        // A row already in the target folder is neither written nor listed in Moved.
        if (key.Folder == FolderId)
            continue;
        Module.StartTransaction();
        try {
            // The lines are found by the old folder held in key, and the full list is taken before
            // the loop below changes the folder of the first one.
            const std::vector<int> lines = linesOf(Module, key);
            if (!Module.MoveItemToFolder(QStringLiteral("FinanceTrans"), id, FolderId))
                throw std::runtime_error("A transaction was not moved.");
            // The lines are not counted in their folder: only the header is listed.
            for (int line : lines) {
                if (!trans.Locate("id", TVariant::FromInteger(line)))
                    continue;
                trans.Edit();
                trans.SetAsInteger("FolderId", FolderId);
                if (!trans.Post())
                    throw std::runtime_error("A line was not moved.");
            }
            if (!Module.CommitTransaction())
                continue;
            if (Moved)
                Moved->push_back(id);
        } catch (const std::exception&) {
            // A failed post leaves the line open for editing, so the edit is dropped before the
            // rollback.
            trans.Cancel();
            Module.RollbackTransaction();
        }
    }
    // This says that the checks passed, not that every row was moved; rows that failed are missing
    // from Moved.
    return TMoveOutcome::Moved;
}

std::vector<int> WriteTransactionRows(Tdm& Module, const std::vector<int>& Ids,
                                      const std::function<void(TVelmDBTable& Trans)>& Write)
{
    std::vector<int> written;
    if (!tableOpen(Module))
        return written;
    TVelmDBTable& trans = *Module.FinanceTrans;
    for (int id : Ids) {
        if (id <= 0)
            continue;
        Module.StartTransaction();
        try {
            // The row is gone and nothing was written, but the transaction started above still has
            // to be ended before the next id.
            if (!trans.Locate("id", TVariant::FromInteger(id))) {
                Module.CommitTransaction();
                continue;
            }
            trans.Edit();
            // Write runs between Edit and Post, so it should only set fields and leave the table
            // on this row. An exception derived from std::exception undoes this row alone.
            Write(trans);
            if (!trans.Post())
                throw std::runtime_error("The transaction was not written.");
            if (Module.CommitTransaction())
                written.push_back(id);
        } catch (const std::exception&) {
            trans.Cancel();
            Module.RollbackTransaction();
        }
    }
    return written;
}

std::vector<int> SetTransactionColumn(Tdm& Module, const std::vector<int>& Ids, const char* Column, int Value)
{
    return WriteTransactionRows(Module, Ids, [Column, Value](TVelmDBTable& Trans) { Trans.SetAsInteger(Column, Value); });
}

std::vector<int> RecalculateGross(Tdm& Module, const std::vector<int>& Ids)
{
    // Both amounts are read from the row being edited, and the sum is not rounded here: net 100
    // and tax 20 give gross 120.
    return WriteTransactionRows(Module, Ids, [](TVelmDBTable& Trans) {
        Trans.SetAsFloat("GrossAmount", Trans.GetAsFloat("NetAmount") + Trans.GetAsFloat("TaxAmount"));
    });
}
