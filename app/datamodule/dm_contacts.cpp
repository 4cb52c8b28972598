// The data module's contacts members (see dm.h): the slice made by the
// factory the contacts section registered (contacts_slice.h), the current
// contact and the Defaults folder of the contact editor's list files.
#include "app/datamodule/dm.h"

#include "app/datamodule/contacts_slice.h"
#include "app/settings/app_settings.h"

namespace {

TContactsSliceFactory& contactsSliceFactory()
{
    static TContactsSliceFactory factory;
    return factory;
}

} // namespace

void SetContactsSliceFactory(TContactsSliceFactory Factory) { contactsSliceFactory() = std::move(Factory); }

TContactsSlice* Tdm::ContactsSlice()
{
    if (!FContacts && contactsSliceFactory())
        FContacts = contactsSliceFactory()(*this);
    return FContacts.get();
}

QString Tdm::DefaultsFolder() const { return DataFilesFolder() + QStringLiteral("/Defaults"); }
