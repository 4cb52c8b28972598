// A general transaction in the database (see general_save_plan.h).
#include "sections/finance/transactions/general_save_plan.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "sections/finance/transactions/sales_save_plan.h"
#include "sections/finance/transactions/trans_row_writer.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string>

namespace {

// The columns count from 1 and the arrays from 0, so callers pass n + 1: index 1 of CustomTexts
// belongs to CustomText2.
std::string numbered(const char* Column, int Number) { return Column + std::to_string(Number); }

}  // namespace

bool LoadGeneralTransaction(Tdm& Module, int TransactionId, TGeneralRecord& Record)
{
    // The reads below use the table's current row, so the row has to be found before anything
    // else; when it is not, Record keeps what it held.
    if (!LocateTransRow(Module, TransactionId))
        return false;
    TVelmDBTable& table = *Module.FinanceTrans;
    Record.TransactionId = TransactionId;
    Record.FolderId = table.GetAsInteger("FolderId");
    Record.Reference = table.GetAsWideString("TransactionRef");
    Record.Description = table.GetAsWideString("Description");
    Record.ItemReference = table.GetAsWideString("ItemReference");
    Record.TransDate = table.GetAsDateTime("TransDate");
    for (int n = 0; n < 3; ++n) {
        Record.CustomDates[size_t(n)] = table.GetAsDateTime(numbered("CustomDate", n + 1));
        Record.CustomTexts[size_t(n)] = table.GetAsWideString(numbered("CustomText", n + 1));
        Record.CustomAmounts[size_t(n)] = table.GetAsFloat(numbered("CustomAmount", n + 1));
    }
    // The column is read as a float and cut toward zero, so 2.9 loads as 2 and -2.9 as -2.
    // Infinity and NaN become 0, since converting them to int is undefined. Saving the record
    // afterwards writes the whole number back.
    const double quantity = table.GetAsFloat("Quantity");
    // The unit cost comes from the cut quantity: a stored Net of 29 with quantity 2.9 shows 14.5,
    // not 10.
    Record.Amounts = AmountsOfStoredRow(table.GetAsFloat("NetAmount"), table.GetAsFloat("TaxAmount"),
                                        table.GetAsFloat("GrossAmount"),
                                        std::isfinite(quantity) ? int(std::trunc(quantity)) : 0);
    Record.Importance = table.GetAsInteger("Importance");
    Record.ContactId = table.GetAsInteger("ContactId");
    Record.ResourceId = table.GetAsInteger("ResourceId");
    Record.TransType = table.GetAsInteger("TransType");
    Record.BackColor = table.GetAsInteger("BackColor");
    // A negative flag loads as 0, matching what the save writes for one.
    Record.FlagId = std::max(0, table.GetAsInteger("flag01"));
    return true;
}

TSaveResult SaveGeneralTransaction(Tdm& Module, const TGeneralRecord& Record, const TPendingLink& Link)
{
    TSaveResult result;
    // Any negative id means a new row, not just the default -1; 0 counts as an existing row.
    const bool isNew = Record.TransactionId < 0;
    // The edited row already carries its own reference, so its id is handed over to keep the row
    // from clashing with itself. For a new row the set stays empty.
    std::set<int> own;
    if (!isNew)
        own.insert(Record.TransactionId);
    // The checks run before the transaction begins, and a refusal is already described in result,
    // so it is returned unchanged.
    if (!ReadyToSave(Module, result, isNew, Record.FolderId, Record.Reference, own))
        return result;

    TVelmDBTable& table = *Module.FinanceTrans;
    // The lambda fills id and linked by reference. They reach the result only after the outcome is
    // known to be Saved, so a failed write reports neither a row id nor a link.
    int id = Record.TransactionId;
    bool linked = false;
    WriteInOneTransaction(Module, result, [&] {
        OpenTransRow(table, Record.TransactionId);
        table.SetAsInteger("FolderId", Record.FolderId);
        table.SetAsWideString("TransactionRef", Record.Reference.left(kTransactionRefWidth));
        table.SetAsDateTime("TransDate", StoredTransDate(Record.TransDate));
        for (int n = 0; n < 3; ++n) {
            table.SetAsDateTime(numbered("CustomDate", n + 1), StoredTransDate(Record.CustomDates[size_t(n)]));
            table.SetAsFloat(numbered("CustomAmount", n + 1), Record.CustomAmounts[size_t(n)]);
            table.SetAsWideString(numbered("CustomText", n + 1), Record.CustomTexts[size_t(n)].left(kCustomTextWidth));
        }
        table.SetAsFloat("Quantity", Record.Amounts.Quantity);
        // An importance outside the range is pulled to its nearest end, not refused: 150 is stored
        // as 100 and -5 as 0.
        table.SetAsInteger("Importance", std::clamp(Record.Importance, 0, 100));
        table.SetAsFloat("GrossAmount", Record.Amounts.Gross);
        table.SetAsFloat("TaxAmount", Record.Amounts.Tax);
        table.SetAsFloat("NetAmount", Record.Amounts.Net);
        table.SetAsWideString("ItemReference", Record.ItemReference.left(kItemReferenceWidth));
        table.SetAsWideString("Description", Record.Description.left(kDescriptionWidth));
        // Negative ids are stored as 0 here and in the next two columns, so "none" has one stored
        // form.
        table.SetAsInteger("ContactId", Record.ContactId > 0 ? Record.ContactId : 0);
        table.SetAsInteger("ResourceId", Record.ResourceId > 0 ? Record.ResourceId : 0);
        table.SetAsInteger("TransType", Record.TransType > 0 ? Record.TransType : 0);
        table.SetAsInteger("BackColor", Record.BackColor);
        table.SetAsInteger("flag01", Record.FlagId > 0 ? Record.FlagId : 0);
        PostTransRow(Module, table);
        // An edited row ends here, which means Link is ignored for it even when OnSave is set.
        if (!isNew)
            return;
        // The new id can be read only after the row is posted, and the link below needs it as its
        // target.
        id = int(table.GetLastAutoIncValue("id"));
        if (Link.OnSave && id > 0) {
            // Cleared first so that a message found after a failed call belongs to this link and
            // not to an earlier operation.
            Module.Zentv->LastError.clear();
            if (!Module.AddLinkRecord(Link.FromType, Link.FromId, id, Link.ToType)) {
                if (Module.Links)
                    Module.Links->Cancel();
                // Throwing, not returning, is what makes the whole write fail, so the row just
                // posted is not kept without its link. The fixed text stands in when the database
                // left no message.
                throw std::runtime_error(Module.Zentv->LastError.empty() ? std::string("The link was not written.")
                                                                         : Module.Zentv->LastError);
            }
            linked = true;
        }
    });
    if (result.Outcome != TSaveOutcome::Saved)
        return result;
    result.TransactionId = id;
    result.Created = isNew;
    result.Linked = linked;
    return result;
}
