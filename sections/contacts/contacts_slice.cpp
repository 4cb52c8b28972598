// The contacts slice and the contacts section's registration (see
// contacts_slice.h).
#include "sections/contacts/contacts_slice.h"

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "app/sections/item_editor.h"
#include "foundation/forms/section/base_sub_form.h"
#include "foundation/dialogs/dyna_mess.h"
#include "sections/contacts/editor/contact_editor_form.h"
#include "sections/contacts/editor/contact_store.h"

#include <QAbstractItemView>

namespace {

// Opens contact editor windows through the registry of item editors and remembers each one built.
// RegisterContactsSection installs two callbacks: one makes the slice for a data module, the other
// builds an editor and adds it to the list that Editors and the destructor read. That list is
// static, so it belongs to the process and not to one slice.
const QString kContactEditorClass = QStringLiteral("TContactEditorForm");

// Every editor the registry made for the program, oldest first.
QList<QPointer<TContactEditorForm>>& madeEditors()
{
    // A QPointer turns null when its editor is deleted elsewhere, so entries may be null and
    // readers have to allow for that.
    static QList<QPointer<TContactEditorForm>> editors;
    return editors;
}

} // namespace

TdmContacts::~TdmContacts()
{
    // Deleting an editor only nulls its entry and leaves the list's length alone, so the loop
    // stays valid; deleting a null entry does nothing.
    for (const QPointer<TContactEditorForm>& editor : std::as_const(madeEditors()))
        delete editor.data();
    madeEditors().clear();
}

QList<TContactEditorForm*> TdmContacts::Editors() const
{
    QList<TContactEditorForm*> open;
    for (const QPointer<TContactEditorForm>& editor : std::as_const(madeEditors()))
        if (editor)
            open << editor.data();
    return open;
}

QWidget* TdmContacts::AddNewContact() { return FModule.OpenNewItemEditor(kContactEditorClass, false); }

QWidget* TdmContacts::AddLinkedContact(int LinkKind, int FromIdType, int FromId)
{
    // Kind 0 stands for no link and is refused before an editor is made.
    if (LinkKind == 0)
        return nullptr;
    TNewItemSetup setup;
    setup.Link = {LinkKind, FromIdType, FromId, 2000};
    return FModule.OpenNewItemEditor(kContactEditorClass, true, setup);
}

QWidget* TdmContacts::FindContactEditor(int ContactId) const
{
    return FindItemEditor(kContactEditorClass, ContactId);
}

QWidget* TdmContacts::EditContact(int ContactId)
{
    // The row is checked before the search for an open editor, so a contact deleted while its
    // editor is open gives the message, not the window.
    if (!ContactRowExists(FModule, ContactId)) {
        DynaMessOK(mkError, QStringLiteral("Unable to edit this record because it no longer exists in the database."));
        return nullptr;
    }
    if (QWidget* open = FindContactEditor(ContactId)) {
        // Only the minimized bit is cleared, so a maximized editor comes back maximized.
        open->setWindowState(open->windowState() & ~Qt::WindowMinimized);
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }
    auto* editor = dynamic_cast<TContactEditorForm*>(MakeItemEditor(kContactEditorClass));
    if (!editor)
        return nullptr;
    editor->ContactId = ContactId;
    if (!editor->LoadContact())
        return nullptr;
    editor->show();
    editor->raise();
    editor->activateWindow();
    return editor;
}

void TdmContacts::ContactSaved(int ContactId)
{
    // Recorded before the window check, so the id is kept even when the contacts window does not
    // exist.
    LastSavedContactId = ContactId;
    QWidget* window = FModule.SectionWindow(2);
    if (!window)
        return;
    if (TNavigatorTree* tree = FModule.SectionTree(2))
        FModule.ActivateNavigatorNode(tree, tree->FocusedNode());
    if (auto* list = window->findChild<QAbstractItemView*>(QStringLiteral("vstContactsList")))
        FModule.LocateContactNode(list, ContactId);
}

void RegisterContactsSection()
{
    SetContactsSliceFactory([](Tdm& Module) { return std::make_unique<TdmContacts>(Module); });
    RegisterItemEditor(kContactEditorClass, [] {
        auto* editor = new TContactEditorForm;
        // Entries of deleted editors are dropped here, which keeps the list from growing;
        // appending keeps it oldest first.
        madeEditors().removeAll(nullptr);
        madeEditors() << editor;
        return editor;
    });
}
