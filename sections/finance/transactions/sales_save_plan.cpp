// A sales or purchase transaction in the database (see sales_save_plan.h).
#include "sections/finance/transactions/sales_save_plan.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "sections/finance/transactions/ledger_rules.h"
#include "sections/finance/transactions/trans_editor_rules.h"

namespace {

// The resource of the query's current row.
TLineResource resourceOfRow(const TVelmDBQuery& Query)
{
    // A column read here must also be in kResourceColumns, since both resource lookups read their
    // rows through this function.
    TLineResource resource;
    resource.Id = Query.GetAsInteger("id");
    resource.Serial = Query.GetAsWideString("SerialNum");
    resource.Caption = Query.GetAsWideString("Caption");
    resource.UnitCost = Query.GetAsFloat("Customvalue1");
    resource.TaxRate = Query.GetAsFloat("Customvalue2");
    resource.TaxValue = Query.GetAsFloat("Customvalue3");
    return resource;
}

// Ends with a space, as each lookup appends its WHERE straight after it.
const char kResourceColumns[] = "SELECT id, SerialNum, Caption, Customvalue1, Customvalue2, Customvalue3 FROM Resources ";

// The columns the header and every line share.
void writeSharedColumns(TVelmDBTable& Table, const TSalesHeader& Header, const TSalesTotals& Totals)
{
    // LoadSalesTransaction finds the lines again by folder and reference, so the header and its
    // lines must carry the same two values; writing them in one place keeps them equal.
    Table.SetAsInteger("FolderId", Header.FolderId);
    Table.SetAsWideString("TransactionRef", Header.Reference.left(kTransactionRefWidth));
    Table.SetAsDateTime("TransDate", StoredTransDate(Header.TransDate));
    Table.SetAsDateTime("CustomDate1", StoredTransDate(Header.DispatchDate));
    Table.SetAsWideString("CustomText1", Header.DespatchMethod.left(kCustomTextWidth));
    Table.SetAsWideString("CustomText2", Header.PaymentMethod.left(kCustomTextWidth));
    Table.SetAsWideString("CustomText3", Header.PaymentStatus.left(kCustomTextWidth));
    Table.SetAsFloat("CustomAmount1", Header.AmountPaid);
    // The balance of the whole transaction: a line's row repeats it and has none of its own.
    Table.SetAsFloat("CustomAmount2", Totals.Outstanding);
    Table.SetAsWideString("ItemReference", Header.PaymentReference.left(kItemReferenceWidth));
    Table.SetAsInteger("ContactId", Header.ContactId > 0 ? Header.ContactId : 0);
    Table.SetAsInteger("BackColor", Header.BackColor);
    Table.SetAsInteger("flag01", Header.FlagId > 0 ? Header.FlagId : 0);
}

}  // namespace

// Maps a header's kind to the kind its line rows carry. 0 means neither a sale nor a purchase:
// loading then gives no lines and saving is refused.
int SalesLineKind(int HeaderKind)
{
    return HeaderKind == ftSalesHeader ? ftSalesLine : HeaderKind == ftPurchaseHeader ? ftPurchaseLine : 0;
}

// An id of 0 or below, a closed connection and a missing row all give no value, so a caller cannot
// tell them apart.
std::optional<TLineResource> ResourceById(Tdm& Module, int Id)
{
    if (Id <= 0 || !Module.Connected())
        return std::nullopt;
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText(std::string(kResourceColumns) + "WHERE id = :Id");
    query.ParamByName("Id").SetAsInteger(Id);
    query.Open();
    query.First();
    if (query.GetEof())
        return std::nullopt;
    return resourceOfRow(query);
}

std::optional<TLineResource> ResourceBySerial(Tdm& Module, const QString& Serial)
{
    if (Serial.isEmpty() || !Module.Connected())
        return std::nullopt;
    TVelmDBQuery query(Module.Zentv.get());
    // Ordered by id, so that of several resources with the same serial the one with the lowest id
    // is taken.
    query.GetSQL()->SetText(std::string(kResourceColumns) + "WHERE SerialNum = :Serial ORDER BY id");
    query.ParamByName("Serial").SetAsWideString(Serial.toStdU16String());
    query.Open();
    // The column may compare without case; the serial must match exactly.
    for (query.First(); !query.GetEof(); query.Next())
        if (query.GetAsWideString("SerialNum") == Serial)
            return resourceOfRow(query);
    return std::nullopt;
}

// Tells whether another row carries exactly this reference. The lines of a transaction store its
// reference too, so OwnIds must hold the ids of the header and of its stored lines, or a
// transaction saved again would collide with itself.
bool ReferenceTaken(Tdm& Module, const QString& Reference, const std::set<int>& OwnIds)
{
    if (!Module.Connected())
        return false;
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText("SELECT id, TransactionRef FROM FinanceTrans WHERE TransactionRef = :Ref");
    query.ParamByName("Ref").SetAsWideString(Reference.toStdU16String());
    query.Open();
    // Compared again here because the database may match without case: with only "ab1" stored,
    // "AB1" is still free.
    for (query.First(); !query.GetEof(); query.Next())
        if (query.GetAsWideString("TransactionRef") == Reference && !OwnIds.count(query.GetAsInteger("id")))
            return true;
    return false;
}

// Header.FinanceType must be set before the call: it is not read from the row, and it decides
// which lines are looked for. When LocateTransRow fails the result is false, with Header and Lines
// untouched. Otherwise the header is filled from the located row, and the lines are the rows with
// the same folder and reference and the matching line kind.
bool LoadSalesTransaction(Tdm& Module, int TransactionId, TSalesHeader& Header, std::vector<TSalesLineData>& Lines)
{
    if (!LocateTransRow(Module, TransactionId))
        return false;
    TVelmDBTable& table = *Module.FinanceTrans;
    Header.TransactionId = TransactionId;
    Header.FolderId = table.GetAsInteger("FolderId");
    Header.Reference = table.GetAsWideString("TransactionRef");
    Header.TransDate = table.GetAsDateTime("TransDate");
    Header.DispatchDate = table.GetAsDateTime("CustomDate1");
    Header.BackColor = table.GetAsInteger("BackColor");
    Header.FlagId = std::max(0, table.GetAsInteger("flag01"));
    Header.PaymentReference = table.GetAsWideString("ItemReference");
    Header.AmountPaid = table.GetAsFloat("CustomAmount1");
    Header.DespatchMethod = table.GetAsWideString("CustomText1");
    Header.PaymentMethod = table.GetAsWideString("CustomText2");
    Header.PaymentStatus = table.GetAsWideString("CustomText3");
    Header.ContactId = table.GetAsInteger("ContactId");

    Lines.clear();
    // Without a kind there are no lines of it to take.
    if (SalesLineKind(Header.FinanceType) == 0)
        return true;
    TVelmDBQuery query(Module.Zentv.get());
    // TransLineNum brings the lines back in the order they were saved; id settles rows with the
    // same number.
    query.GetSQL()->SetText("SELECT id, ResourceId, Description, Quantity, NetAmount, TaxAmount, GrossAmount, "
                            "TransType, TransCategory, TransactionRef FROM FinanceTrans WHERE TransactionRef = :Ref "
                            "AND FinanceType = :Kind AND FolderId = :Folder ORDER BY TransLineNum, id");
    query.ParamByName("Ref").SetAsWideString(Header.Reference.toStdU16String());
    query.ParamByName("Kind").SetAsInteger(SalesLineKind(Header.FinanceType));
    query.ParamByName("Folder").SetAsInteger(Header.FolderId);
    query.Open();
    // The rows are gathered and the query closed before the names are looked up, so ResourceById
    // does not run its own queries while this one is open.
    std::vector<TStoredLine> rows;
    for (query.First(); !query.GetEof(); query.Next()) {
        // The reference must match exactly, not only as the database compares it, and the header's
        // own row is never taken as a line.
        if (query.GetAsWideString("TransactionRef") != Header.Reference || query.GetAsInteger("id") == TransactionId)
            continue;
        TStoredLine row;
        row.Id = query.GetAsInteger("id");
        row.ResourceId = query.GetAsInteger("ResourceId");
        row.Description = query.GetAsWideString("Description");
        row.Quantity = query.GetAsFloat("Quantity");
        row.Net = query.GetAsFloat("NetAmount");
        row.Tax = query.GetAsFloat("TaxAmount");
        row.Gross = query.GetAsFloat("GrossAmount");
        row.TransType = query.GetAsInteger("TransType");
        row.TransCategory = query.GetAsInteger("TransCategory");
        rows.push_back(row);
    }
    query.Close();
    for (const TStoredLine& row : rows) {
        const std::optional<TLineResource> resource = ResourceById(Module, row.ResourceId);
        // The resource's cost matters only where the quantity comes to 0; otherwise the unit cost
        // is net divided by quantity. A resource that is gone gives cost 0 and leaves the name and
        // serial empty, while the line keeps its ResourceId.
        TSalesLineData line = LineOfStoredRow(row, resource ? resource->UnitCost : 0);
        if (resource) {
            line.ResourceName = resource->Caption;
            line.ResourceSerial = resource->Serial;
        }
        if (line.TransType > 0)
            Module.GetTypeName(Module.FinanceTransTypes.get(), line.TransType, line.TypeName, true);
        if (line.TransCategory > 0)
            Module.GetTypeName(Module.FinanceTransCategories.get(), line.TransCategory, line.CategoryName, true);
        Lines.push_back(line);
    }
    return true;
}

// Runs the checks first, then writes the header and the lines in one database transaction. New ids
// are gathered in local variables and copied into the result only once the outcome is Saved, so a
// failed save never hands out ids of rows that were not kept.
TSaveResult SaveSalesTransaction(Tdm& Module, const TSalesHeader& Header, const std::vector<TSalesLineData>& Lines)
{
    TSaveResult result;
    // Sized before the first return, so LineIds has one entry for each line even when nothing is
    // saved.
    result.LineIds.assign(Lines.size(), 0);
    if (!FinanceTableOpen(Module)) {
        result.Outcome = TSaveOutcome::NotConnected;
        return result;
    }
    const int lineKind = SalesLineKind(Header.FinanceType);
    if (lineKind == 0) {
        result.Outcome = TSaveOutcome::Refused;
        result.Message = QStringLiteral("This transaction has no kind (sale or purchase) and cannot be saved.");
        return result;
    }
    const bool isNew = Header.TransactionId <= 0;
    // The rows that already belong to this transaction. Deleted lines are included, since their
    // rows still exist and carry the reference until the save removes them.
    std::set<int> own;
    if (!isNew)
        own.insert(Header.TransactionId);
    for (const TSalesLineData& line : Lines)
        if (line.Id > 0)
            own.insert(line.Id);
    if (!ReadyToSave(Module, result, isNew, Header.FolderId, Header.Reference, own))
        return result;

    const TSalesTotals totals = SalesTotals(Lines, Header.AmountPaid);
    TVelmDBTable& table = *Module.FinanceTrans;
    std::vector<int> lineIds(Lines.size(), 0);
    int headerId = Header.TransactionId;
    WriteInOneTransaction(Module, result, [&] {
        OpenTransRow(table, Header.TransactionId);
        writeSharedColumns(table, Header, totals);
        table.SetAsInteger("FinanceType", Header.FinanceType);
        // The header is number 0; its lines count from 1.
        table.SetAsInteger("TransLineNum", 0);
        table.SetAsFloat("Quantity", 0);
        table.SetAsFloat("NetAmount", totals.Net);
        table.SetAsFloat("TaxAmount", totals.Tax);
        table.SetAsFloat("GrossAmount", totals.Gross);
        PostTransRow(Module, table);
        // Read before the lines are posted: they go into the same table, and a new line would give
        // a later id.
        if (isNew)
            headerId = int(table.GetLastAutoIncValue("id"));
        // Counts only the lines that are written: with the second of three lines emptied, the
        // other two get 1 and 2.
        int lineNumber = 0;
        for (std::size_t n = 0; n < Lines.size(); ++n) {
            const TSalesLineData& line = Lines[n];
            if (!LineHasContent(line)) {
                // A deleted line, or one the user emptied: its row goes.
                DeleteTransRow(Module, table, line.Id);
                continue;
            }
            OpenTransRow(table, line.Id);
            writeSharedColumns(table, Header, totals);
            table.SetAsInteger("FinanceType", lineKind);
            table.SetAsInteger("TransLineNum", ++lineNumber);
            table.SetAsFloat("Quantity", line.Quantity);
            table.SetAsFloat("NetAmount", line.Net);
            table.SetAsFloat("TaxAmount", line.Tax);
            table.SetAsFloat("GrossAmount", line.Gross);
            table.SetAsWideString("Description", line.Description.left(kDescriptionWidth));
            table.SetAsInteger("ResourceId", line.ResourceId > 0 ? line.ResourceId : 0);
            table.SetAsInteger("TransType", line.TransType);
            table.SetAsInteger("TransCategory", line.TransCategory);
            PostTransRow(Module, table);
            // A row that was already stored keeps its id; only a new one takes the id the table
            // just gave. Lines skipped above stay 0, so the positions still match Lines.
            lineIds[n] = line.Id > 0 ? line.Id : int(table.GetLastAutoIncValue("id"));
        }
    });
    if (result.Outcome != TSaveOutcome::Saved)
        return result;
    result.TransactionId = headerId;
    result.Created = isNew;
    result.LineIds = lineIds;
    return result;
}
