// The rows of a transaction editor's save (see trans_row_writer.h).
#include "sections/finance/transactions/trans_row_writer.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "sections/finance/transactions/sales_save_plan.h"

#include <exception>
#include <stdexcept>

// Checks whether a finance save may go ahead, then carries out its row writes on the data module's
// finance table. A plan passes the checks first, which fill the result when they refuse, and then
// hands its writing to the function that starts the transaction. Inside it each row is opened,
// filled by the plan and posted, or deleted. The row helpers report trouble by throwing, and the
// transaction function turns that into an outcome and a message, so they belong inside it. They
// share the table's current row and the connection's LastError text.
bool FinanceTableOpen(Tdm& Module)
{
    return Module.Connected() && Module.FinanceTrans && Module.FinanceTrans->GetActive();
}

QString SaveRightRefusal(Tdm& Module, bool IsNew)
{
    if (Module.HasPermission(IsNew ? kAddFinanceTransactions : kEditFinanceTransactions))
        return {};
    return IsNew ? QStringLiteral("You do not have the permission to add finance transactions.")
                 : QStringLiteral("You do not have the permission to change finance transactions.");
}

bool ReadyToSave(Tdm& Module, TSaveResult& Result, bool IsNew, int FolderId, const QString& Reference,
                 const std::set<int>& OwnIds)
{
    if (!FinanceTableOpen(Module)) {
        Result.Outcome = TSaveOutcome::NotConnected;
        return false;
    }
    // The first refusal wins: right, folder, then reference. Each later check runs only while the
    // text is still empty, so the reference is not looked up for a save already refused.
    QString refusal = SaveRightRefusal(Module, IsNew);
    if (refusal.isEmpty() && FolderId <= 0)
        refusal = QStringLiteral("Choose a folder for this transaction.");
    if (refusal.isEmpty() && ReferenceTaken(Module, Reference, OwnIds))
        refusal = ReferenceTakenMessage();
    if (refusal.isEmpty())
        return true;
    Result.Outcome = TSaveOutcome::Refused;
    Result.Message = refusal;
    return false;
}

bool LocateTransRow(Tdm& Module, int Id)
{
    return Id >= 0 && FinanceTableOpen(Module) && Module.FinanceTrans->Locate("id", TVariant::FromInteger(Id));
}

void OpenTransRow(TVelmDBTable& Table, int Id)
{
    if (Id <= 0) {
        Table.Append();
        Table.SetAsDateTime("CreationDate", Now());
    } else {
        // The throw comes before Edit, so no other row is left open for editing when Id is gone.
        if (!Table.Locate("id", TVariant::FromInteger(Id)))
            throw TTransRowGone{};
        Table.Edit();
        Table.SetAsDateTime("ModifiedDate", Now());
    }
    Table.SetAsDateTime("LastModificationTime", Now());
    Table.SetAsDateTime("LastIndexTime", 0);
}

void PostTransRow(Tdm& Module, TVelmDBTable& Table)
{
    // Cleared first, so that the text thrown below cannot be left over from an earlier statement.
    Module.Zentv->LastError.clear();
    if (!Table.Post())
        throw std::runtime_error(Module.Zentv->LastError.empty() ? std::string("The row was not written.")
                                                                 : Module.Zentv->LastError);
}

void DeleteTransRow(Tdm& Module, TVelmDBTable& Table, int Id)
{
    // LocateAndDelete answers false both for a missing row and for a refused statement. With
    // LastError emptied beforehand, text in it afterwards marks the refusal.
    Module.Zentv->LastError.clear();
    if (Id > 0 && !Table.LocateAndDelete("id", TVariant::FromInteger(Id)) && !Module.Zentv->LastError.empty())
        throw std::runtime_error(Module.Zentv->LastError);
}

void WriteInOneTransaction(Tdm& Module, TSaveResult& Result, const std::function<void()>& Write)
{
    TVelmDBTable& table = *Module.FinanceTrans;
    Module.StartTransaction();
    try {
        // TTransRowGone has no std::exception base, so it needs its own catch. Both catches cancel
        // the open edit before rolling back.
        Write();
    } catch (const TTransRowGone&) {
        table.Cancel();
        Module.RollbackTransaction();
        Result.Outcome = TSaveOutcome::Vanished;
        Result.Message = QStringLiteral("Unable to save this record because it no longer exists in the database.");
        return;
    } catch (const std::exception& failure) {
        table.Cancel();
        Module.RollbackTransaction();
        Result.Outcome = TSaveOutcome::Failed;
        Result.Message = QString::fromUtf8(failure.what());
        return;
    }
    // A refused commit is reported by the return value, not by an exception, so it is tested apart
    // from the catches.
    if (!Module.CommitTransaction()) {
        Result.Outcome = TSaveOutcome::Failed;
        Result.Message = QString::fromStdString(Module.Zentv->LastError);
        return;
    }
    Result.Outcome = TSaveOutcome::Saved;
}
