// Writing an item's comments (see item_comments.h).
#include "app/datamodule/item_comments.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/module_transaction.h"
#include "data/front/velm_db_table.h"
#include "base/datetime/datetime.h"

#include <QtGlobal>

#include <stdexcept>

// Stores a document in one row and reports the outcome through the return value and Error
// together. The row is located before the transaction opens, so a missing row needs no rollback
// and leaves Error empty. When a step inside the try block throws, the transaction is unwound
// first and the pending edit is cancelled after it. The full-text index hears of the change only
// once the commit has gone through.
bool WriteItemComments(Tdm& Module, TVelmDBTable& Table, const QString& TableName, int ItemId,
                       const std::string& Column, const QString& Document, QString& Error)
{
    Error.clear();
    if (!Table.Locate("id", TVariant::FromInteger(ItemId)))
        return false;
    const TDateTime now = Now();
    try {
        TModuleTransaction transaction(Module, "The comments could not be written.");
        Table.Edit();
        Table.SetWideMemo(Column, Document);
        Table.SetAsDateTime("LastModificationTime", now);
        // Zero lies before the modification time just set, so by its two times the row reads as
        // changed since it was last indexed.
        Table.SetAsDateTime("LastIndexTime", 0);
        if (!Table.Post())
            throw std::runtime_error("The comments could not be written.");
        transaction.Commit();
    } catch (const std::exception& e) {
        try {
            Table.Cancel();
        } catch (const std::exception& again) {
            qWarning("The table could not be put back to browsing: %s", again.what());
        }
        Error = QString::fromLocal8Bit(e.what());
        return false;
    }
    Module.MarkFullTextChange(TableName, now);
    if (Module.Options.IndexBuildMode == 1)
        Module.UpdateFullTextIndex(TableName, ItemId, true);
    return true;
}
