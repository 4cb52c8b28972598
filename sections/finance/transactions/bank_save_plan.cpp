// A bank transaction in the database (see bank_save_plan.h).
#include "sections/finance/transactions/bank_save_plan.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "sections/finance/transactions/ledger_rules.h"
#include "sections/finance/transactions/sales_save_plan.h"
#include "sections/finance/transactions/trans_row_writer.h"

#include <set>

// Moves a bank transaction between its FinanceTrans rows and plain values, in both directions.
// Loading locates the opened row, takes the shared header values from it and then collects the
// bank line rows with the same reference and folder. Saving gathers the ids the transaction owns,
// lets ReadyToSave accept or refuse them, and then deletes, rewrites or appends one row per line
// through the module's one FinanceTrans table. Ids and the final TransactionId reach the caller
// only when the outcome is Saved.
bool LoadBankTransaction(Tdm& Module, int TransactionId, TBankHeader& Header, std::vector<TBankLineData>& Lines)
{
    if (!LocateTransRow(Module, TransactionId))
        return false;
    TVelmDBTable& table = *Module.FinanceTrans;
    Header.TransactionId = TransactionId;
    Header.FolderId = table.GetAsInteger("FolderId");
    Header.Reference = table.GetAsWideString("TransactionRef");
    Header.TransDate = table.GetAsDateTime("TransDate");
    Header.BackColor = table.GetAsInteger("BackColor");
    Header.FlagId = std::max(0, table.GetAsInteger("flag01"));
    Header.ContactId = table.GetAsInteger("ContactId");

    Lines.clear();
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText("SELECT id, ItemReference, Description, GrossAmount, TransType, TransCategory, "
                            "TransactionRef FROM FinanceTrans WHERE TransactionRef = :Ref AND FinanceType = :Kind "
                            "AND FolderId = :Folder ORDER BY TransLineNum, id");
    query.ParamByName("Ref").SetAsWideString(Header.Reference.toStdU16String());
    query.ParamByName("Kind").SetAsInteger(ftBankLine);
    query.ParamByName("Folder").SetAsInteger(Header.FolderId);
    query.Open();
    for (query.First(); !query.GetEof(); query.Next()) {
        // The column may compare without case; a line's reference is exact.
        if (query.GetAsWideString("TransactionRef") != Header.Reference)
            continue;
        // The sign picks the side: a GrossAmount of 100 loads as a deposit of 100, one of -40 as a
        // withdrawal of 40.
        Lines.push_back(BankLineOfStoredRow(query.GetAsInteger("id"), query.GetAsWideString("ItemReference"),
                                            query.GetAsWideString("Description"), query.GetAsFloat("GrossAmount"),
                                            query.GetAsInteger("TransType"), query.GetAsInteger("TransCategory")));
    }
    query.Close();
    // Names are looked up once the query is closed. A type or category of 0 or below keeps its
    // empty name.
    for (TBankLineData& line : Lines) {
        if (line.TransType > 0)
            Module.GetTypeName(Module.FinanceTransTypes.get(), line.TransType, line.TypeName, true);
        if (line.TransCategory > 0)
            Module.GetTypeName(Module.FinanceTransCategories.get(), line.TransCategory, line.CategoryName, true);
    }
    return true;
}

// The result's LineIds run parallel to Lines, with 0 for a line that has no row after the save.
// They are gathered in a local vector and handed over only after success, so a rolled back save
// does not give out ids of rows that no longer exist.
TSaveResult SaveBankTransaction(Tdm& Module, const TBankHeader& Header, const std::vector<TBankLineData>& Lines)
{
    TSaveResult result;
    result.LineIds.assign(Lines.size(), 0);
    const bool isNew = Header.TransactionId < 0;
    // The rows that already belong to this transaction, so that its own reference does not count
    // as taken. Deleted lines with an id are included, because their rows are still stored at this
    // point.
    std::set<int> own;
    if (!isNew)
        own.insert(Header.TransactionId);
    for (const TBankLineData& line : Lines)
        if (line.Id > 0)
            own.insert(line.Id);
    if (!ReadyToSave(Module, result, isNew, Header.FolderId, Header.Reference, own))
        return result;

    TVelmDBTable& table = *Module.FinanceTrans;
    std::vector<int> lineIds(Lines.size(), 0);
    // The two marks: whether the last row written was new, and whether a
    // row was appended at all.
    bool lastWasNew = isNew;
    bool appended = false;
    int lastAppended = -1, lastWritten = -1;
    bool openedRowDeleted = false;
    WriteInOneTransaction(Module, result, [&] {
        int lineNumber = 0;
        for (std::size_t n = 0; n < Lines.size(); ++n) {
            const TBankLineData& line = Lines[n];
            if (!BankLineHasContent(line)) {
                // A deleted line, or a stored one the user emptied: its row
                // goes, so that it does not come back with its old texts.
                DeleteTransRow(Module, table, line.Id);
                // Notes that the row the editor was opened on is gone, since the result must then
                // name another row.
                openedRowDeleted = openedRowDeleted || (line.Id > 0 && line.Id == Header.TransactionId);
                continue;
            }
            OpenTransRow(table, line.Id);
            table.SetAsInteger("FolderId", Header.FolderId);
            table.SetAsWideString("TransactionRef", Header.Reference.left(kTransactionRefWidth));
            table.SetAsInteger("FinanceType", ftBankLine);
            // Counts only the lines written, so the numbers have no gaps: of three lines with an
            // empty one in the middle, the others get 1 and 2.
            table.SetAsInteger("TransLineNum", ++lineNumber);
            table.SetAsDateTime("TransDate", StoredTransDate(Header.TransDate));
            table.SetAsFloat("GrossAmount", BankLineGross(line));
            table.SetAsWideString("Description", line.Description.left(kDescriptionWidth));
            table.SetAsWideString("ItemReference", line.Payee.left(kItemReferenceWidth));
            table.SetAsInteger("ContactId", Header.ContactId > 0 ? Header.ContactId : 0);
            table.SetAsInteger("TransType", line.TransType);
            table.SetAsInteger("TransCategory", line.TransCategory);
            table.SetAsInteger("BackColor", Header.BackColor);
            table.SetAsInteger("flag01", Header.FlagId > 0 ? Header.FlagId : 0);
            PostTransRow(Module, table);
            if (line.Id > 0) {
                lineIds[n] = lastWritten = line.Id;
                lastWasNew = false;
            } else {
                // A new row has its id only after the post, and the next append would replace this
                // value, so it is read here.
                lineIds[n] = lastWritten = lastAppended = int(table.GetLastAutoIncValue("id"));
                lastWasNew = appended = true;
            }
        }
    });
    if (result.Outcome != TSaveOutcome::Saved)
        return result;
    result.LineIds = lineIds;
    result.Created = lastWasNew && appended;
    if (result.Created)
        result.TransactionId = lastAppended;
    else
        result.TransactionId = openedRowDeleted && lastWritten > 0 ? lastWritten : Header.TransactionId;
    return result;
}
