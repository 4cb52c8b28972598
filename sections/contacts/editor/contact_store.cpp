// Loading and saving one contact (see contact_store.h).
#include "sections/contacts/editor/contact_store.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"

#include <stdexcept>

namespace {

// Locates ContactId; a server that fails to answer throws with its text,
// so a lost connection is never taken for a deleted row.
bool locate(Tdm& Module, int ContactId)
{
    TVelmDBTable& contacts = *Module.Contacts;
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
    if (ContactId < 0 || !Module.Contacts || !Module.Contacts->GetActive())
        return false;
    try {
        return locate(Module, ContactId);
    } catch (const std::exception&) {
        return false;
    }
}

bool LoadContactRecord(Tdm& Module, int ContactId, TContactRecord& Record)
{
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
    TVelmDBTable& contacts = *Module.Contacts;
    const bool isNew = Record.Id < 0;
    CutToColumns(Record);
    int newId = Record.Id;
    bool started = false;
    try {
        Module.StartTransaction();
        started = true;
        if (isNew) {
            contacts.Append();
        } else {
            if (!locate(Module, Record.Id)) {
                Module.RollbackTransaction();
                return TContactSaveResult::RowGone;
            }
            contacts.Edit();
        }
        const TDateTime now = Now();
        WriteContactRecord(contacts, Record, isNew, now);
        Module.Zentv->LastError.clear();
        if (!contacts.Post())
            throw std::runtime_error(Module.Zentv->LastError);
        if (isNew)
            newId = int(contacts.GetLastAutoIncValue("id"));
        if (isNew && Link.Kind != 0 && newId > 0)
            if (!Module.AddLinkRecord(Link.FromIdType, Link.FromId, newId, Link.ToIdType))
                throw std::runtime_error(Module.Zentv->LastError);
        started = false;
        if (!Module.CommitTransaction())
            throw std::runtime_error(Module.Zentv->LastError);
        Module.MarkFullTextChange(QStringLiteral("Contacts"), now);
    } catch (const std::exception& failure) {
        const std::string text = failure.what();
        try {
            contacts.Cancel();
            if (started)
                Module.RollbackTransaction();
        } catch (const std::exception&) {
            // The first failure is the one the user is told about.
        }
        Error = failureText(text);
        return TContactSaveResult::Failed;
    }
    Record.Id = newId;
    if (isNew && Link.Kind != 0 && newId > 0)
        Module.RefreshAllRelatedLinks();
    if (Module.Options.IndexBuildMode == 1)
        Module.UpdateFullTextIndex(QStringLiteral("Contacts"), newId, !isNew);
    return TContactSaveResult::Saved;
}
