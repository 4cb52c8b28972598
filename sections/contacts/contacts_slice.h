// The contacts section's slice of the data module (app/datamodule/
// contacts_slice.h) and the section's registration at program start: the
// openers of the contact editor (new, linked and existing contacts) and the
// contacts window brought up to date after an editor saved.
#pragma once

#include "app/datamodule/contacts_slice.h"

#include <QList>

class TContactEditorForm;

class TdmContacts : public TContactsSlice {
public:
    explicit TdmContacts(Tdm& Module) : FModule(Module) {}
    // The contact editors still open are freed with the slice.
    ~TdmContacts() override;

    QWidget* AddNewContact() override;
    QWidget* AddLinkedContact(int LinkKind, int FromIdType, int FromId) override;
    QWidget* EditContact(int ContactId) override;
    QWidget* FindContactEditor(int ContactId) const override;
    void ContactSaved(int ContactId) override;

    // The id of the contact saved last (ContactSaved), -1 before.
    int LastSavedContactId = -1;
    // The contact editors still open, oldest first.
    QList<TContactEditorForm*> Editors() const;

private:
    Tdm& FModule;
};

// Once at program start: the contacts slice, and the contact editor in the
// registry of item editors (app/sections/item_editor.h) under
// "TContactEditorForm", so the data module's contact commands open it.
void RegisterContactsSection();
