// Loading and saving one contact (see contact_store.h).
#include "sections/contacts/editor/contact_store.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/item_row_write.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"

#include <stdexcept>

namespace {

// Locates ContactId; a server that fails to answer throws with its text,
// so a lost connection is never taken for a deleted row.
bool locate(Tdm& Module, int ContactId)
{
    TVelmDBTable& contacts = *Module.Contacts;
    // Emptied first, so a text found after a failed locate comes from this call and not from an
    // earlier one.
    Module.Zentv->LastError.clear();
    if (contacts.Locate("id", TVariant::FromInteger(ContactId)))
        return true;
    if (!Module.Zentv->LastError.empty())
        throw std::runtime_error(Module.Zentv->LastError);
    return false;
}

QString failureText(const std::string& Text)
{
    return Text.empty() ? QStringLiteral("The contact could not be written to the database.")
                        : QString::fromStdString(Text);
}

} // namespace

bool ContactRowExists(Tdm& Module, int ContactId)
{
    // A record never saved has a negative id, so it is answered without a query.
    if (ContactId < 0 || !Module.Contacts || !Module.Contacts->GetActive())
        return false;
    try {
        return locate(Module, ContactId);
    } catch (const std::exception&) {
        // An error counts as "not there" in this function; the caller gets no text to tell the two
        // apart.
        return false;
    }
}

bool LoadContactRecord(Tdm& Module, int ContactId, TContactRecord& Record)
{
    // This check also positions the table on the row that is read next.
    if (!ContactRowExists(Module, ContactId))
        return false;
    ReadContactRecord(*Module.Contacts, Record);
    return true;
}

TContactSaveResult SaveContactRecord(Tdm& Module, TContactRecord& Record, const TContactLinkRequest& Link,
                                     QString& Error)
{
    if (!Module.Connected() || !Module.Contacts || !Module.Contacts->GetActive())
        return TContactSaveResult::NotConnected;
    // Cuts the caller's own record, so after the save it holds the same texts as the row.
    CutToColumns(Record);
    TItemRowWrite row;
    row.Table = Module.Contacts.get();
    row.TableName = QStringLiteral("Contacts");
    row.Id = Record.Id;
    // Record is captured by reference: the callback sees the cut texts, and it must not be run
    // after this function has returned.
    row.Write = [&Record](TVelmDBTable& Contacts, bool IsNew, TDateTime Now) {
        WriteContactRecord(Contacts, Record, IsNew, Now);
    };
    row.LinkKind = Link.Kind;
    row.FromIdType = Link.FromIdType;
    row.FromId = Link.FromId;
    row.ToIdType = Link.ToIdType;
    std::string failure;
    switch (WriteItemRow(Module, row, failure)) {
    case TItemRowWriteResult::RowGone: return TContactSaveResult::RowGone;
    // Error is set only here; the other results leave it as the caller passed it.
    case TItemRowWriteResult::Failed: Error = failureText(failure); return TContactSaveResult::Failed;
    case TItemRowWriteResult::Saved: break;
    }
    // Reached only after a successful save. The next save then edits this row instead of adding
    // another, while a failed first save leaves the id negative.
    Record.Id = row.Id;
    return TContactSaveResult::Saved;
}
