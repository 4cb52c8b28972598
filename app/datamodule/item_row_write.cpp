// One item row written in a transaction (see item_row_write.h).
#include "app/datamodule/item_row_write.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "foundation/dialogs/dyna_mess.h"

#include <exception>
#include <stdexcept>

namespace {

// The row of Id made current; false when there is none, an engine failure
// raised.
bool locate(Tdm& Module, TVelmDBTable& Table, int Id)
{
    // Locate answers false both for a missing row and for an engine failure. The error text tells
    // them apart, so text left by an earlier call has to go first, or a plain miss would be raised
    // as an error.
    Module.Zentv->LastError.clear();
    if (Table.Locate("id", TVariant::FromInteger(Id)))
        return true;
    if (!Module.Zentv->LastError.empty())
        throw std::runtime_error(Module.Zentv->LastError);
    return false;
}

}  // namespace

namespace {
TItemRowWriteResult writeItemRowOnce(Tdm& Module, TItemRowWrite& Row, std::string& Failure);
}  // namespace

bool IsLockedByAnotherSession(const std::string& EngineText)
{
    // Matches part of the engine's message, so these words must stay in step with the engine's
    // own. Any other text, an empty one included, counts as an ordinary failure and brings no
    // Retry question.
    return EngineText.find("cannot lock table in") != std::string::npos ||
           EngineText.find("cannot lock record in") != std::string::npos;
}

TItemRowWriteResult WriteItemRow(Tdm& Module, TItemRowWrite& Row, std::string& Failure)
{
    // Another session holding the table or the row is a wait, not a fault:
    // the user may try again once it is done, and the editor keeps what was
    // typed either way.
    for (;;) {
        const TItemRowWriteResult result = writeItemRowOnce(Module, Row, Failure);
        // Only a lock refusal goes on to the question; Saved, RowGone and other failures return at
        // once.
        if (result != TItemRowWriteResult::Failed || !IsLockedByAnotherSession(Failure))
            return result;
        if (DynaMessCustom2(mkWarning,
                            QStringLiteral("Another user or another Zentavo window is changing this item or its list "
                                           "at the moment, so it could not be saved.\n\nWait a moment and choose "
                                           "Retry. What you typed is kept either way."),
                            {}, QStringLiteral("&Retry"), QStringLiteral("&Cancel")) != mrYesSlot) {
            // This replaces the engine's lock text, so IsLockedByAnotherSession answers false for
            // the Failure a caller gets after Cancel.
            Failure = "This item has not been saved yet: another user or window is still changing it. What you "
                      "typed is still in the window; save it again later.";
            return TItemRowWriteResult::Failed;
        }
    }
}

namespace {

TItemRowWriteResult writeItemRowOnce(Tdm& Module, TItemRowWrite& Row, std::string& Failure)
{
    TVelmDBTable& table = *Row.Table;
    const bool isNew = Row.Id < 0;
    // An edit of an existing row adds no link, even when LinkKind is set.
    const bool linked = isNew && Row.LinkKind != 0;
    int newId = Row.Id;
    bool started = false;
    try {
        Module.StartTransaction();
        started = true;
        if (isNew) {
            table.Append();
        } else {
            if (!locate(Module, table, Row.Id)) {
                // Cleared before the rollback, so if that call throws, the handler below does not
                // roll back a second time.
                started = false;
                Module.RollbackTransaction();
                return TItemRowWriteResult::RowGone;
            }
            table.Edit();
        }
        const TDateTime now = Now();
        Row.Write(table, isNew, now);
        // Emptied after Write has run, so the text raised when Post fails does not stem from the
        // column setting before it.
        Module.Zentv->LastError.clear();
        if (!table.Post())
            throw std::runtime_error(Module.Zentv->LastError);
        // The new id is asked for after Post, and the link below needs it as its target.
        if (isNew)
            newId = int(table.GetLastAutoIncValue("id"));
        // The link belongs to the same transaction as the row, so a link that cannot be added
        // takes the new row back with it.
        if (linked && newId > 0 && !Module.AddLinkRecord(Row.FromIdType, Row.FromId, newId, Row.ToIdType))
            throw std::runtime_error(Module.Zentv->LastError);
        // The commit ends the transaction in either case. With the flag already cleared, a commit
        // that fails reaches the handler without another rollback being tried.
        started = false;
        if (!Module.CommitTransaction())
            throw std::runtime_error(Module.Zentv->LastError);
        Module.MarkFullTextChange(Row.TableName, now);
    } catch (const std::exception& failure) {
        Failure = failure.what();
        try {
            table.Cancel();
            if (started)
                Module.RollbackTransaction();
        } catch (const std::exception&) {
            // The first failure is the one the user is told about.
        }
        return TItemRowWriteResult::Failed;
    }
    // Row.Id changes only on success. A failed new row keeps its negative id, so a retry appends
    // again and does not search for an id that was rolled back.
    Row.Id = newId;
    if (linked && newId > 0)
        Module.RefreshAllRelatedLinks();
    // The last argument is true for an edited row and false for a newly added one.
    if (Module.Options.IndexBuildMode == 1)
        Module.UpdateFullTextIndex(Row.TableName, newId, !isNew);
    return TItemRowWriteResult::Saved;
}

}  // namespace
