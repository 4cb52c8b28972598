// TContactsSlice: the data module's members that belong to the contacts
// section. The data module cannot include sections/, so the contacts section
// registers a factory at program start (SetContactsSliceFactory) and Tdm
// makes the slice on first use and owns it (Tdm::ContactsSlice); the slice
// itself is sections/contacts/contacts_slice.h.
#pragma once

#include <functional>
#include <memory>

class QWidget;
class Tdm;

class TContactsSlice {
public:
    virtual ~TContactsSlice() = default;

    // A new contact editor (ContactId -1, InitNewContact), shown modeless.
    virtual QWidget* AddNewContact() = 0;
    // The same with the link request: the contact, at its first save, gets
    // one Links row from the item (FromIdType, FromId) to it, kind 2000.
    // LinkKind is the kind AskLinkNewItem answered (not 0).
    virtual QWidget* AddLinkedContact(int LinkKind, int FromIdType, int FromId) = 0;
    // The open editor of ContactId restored and brought to the front, else
    // a new one loaded with that contact and shown. When the row is gone:
    // "Unable to edit this record because it no longer exists in the
    // database." (Error) and null.
    virtual QWidget* EditContact(int ContactId) = 0;
    // The open editor of ContactId (searched from the newest), or null.
    virtual QWidget* FindContactEditor(int ContactId) const = 0;
    // An editor saved contact ContactId: the open contacts window shows it
    // (its folder tree's focused node activated again, then the contact
    // located in its list "vstContactsList").
    virtual void ContactSaved(int ContactId) = 0;
};

using TContactsSliceFactory = std::function<std::unique_ptr<TContactsSlice>(Tdm& Module)>;
// Registers (or, empty, removes) the factory; data modules made later use it.
void SetContactsSliceFactory(TContactsSliceFactory Factory);
