// The contacts slice and the contacts section's registration (see
// contacts_slice.h).
#include "sections/contacts/contacts_slice.h"

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "foundation/forms/section/base_sub_form.h"
#include "foundation/dialogs/dyna_mess.h"
#include "sections/contacts/editor/contact_editor_form.h"
#include "sections/contacts/editor/contact_store.h"

#include <QAbstractItemView>

TdmContacts::~TdmContacts()
{
    for (const QPointer<TContactEditorForm>& editor : std::as_const(FEditors))
        delete editor.data();
}

QList<TContactEditorForm*> TdmContacts::Editors() const
{
    QList<TContactEditorForm*> open;
    for (const QPointer<TContactEditorForm>& editor : FEditors)
        if (editor)
            open << editor.data();
    return open;
}

TContactEditorForm* TdmContacts::makeEditor()
{
    FEditors.removeAll(nullptr);
    auto* editor = new TContactEditorForm;
    FEditors << editor;
    return editor;
}

void TdmContacts::show(TContactEditorForm* Editor)
{
    Editor->show();
    Editor->raise();
    Editor->activateWindow();
}

QWidget* TdmContacts::AddNewContact()
{
    TContactEditorForm* editor = makeEditor();
    editor->ContactId = -1;
    editor->InitNewContact();
    show(editor);
    return editor;
}

QWidget* TdmContacts::AddLinkedContact(int LinkKind, int FromIdType, int FromId)
{
    if (LinkKind == 0)
        return nullptr;
    TContactEditorForm* editor = makeEditor();
    editor->ContactId = -1;
    editor->LinkRequested = LinkKind;
    editor->LinkFromIdType = FromIdType;
    editor->LinkFromId = FromId;
    editor->LinkToIdType = 2000;
    editor->InitNewContact();
    show(editor);
    return editor;
}

QWidget* TdmContacts::FindContactEditor(int ContactId) const
{
    const QList<TContactEditorForm*> open = Editors();
    for (auto it = open.rbegin(); it != open.rend(); ++it)
        if ((*it)->ContactId == ContactId && (*it)->isVisible())
            return *it;
    return nullptr;
}

QWidget* TdmContacts::EditContact(int ContactId)
{
    if (!ContactRowExists(FModule, ContactId)) {
        DynaMessOK(mkError, QStringLiteral("Unable to edit this record because it no longer exists in the database."));
        return nullptr;
    }
    if (QWidget* open = FindContactEditor(ContactId)) {
        open->setWindowState(open->windowState() & ~Qt::WindowMinimized);
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }
    TContactEditorForm* editor = makeEditor();
    editor->ContactId = ContactId;
    if (!editor->LoadContact())
        return nullptr;
    show(editor);
    return editor;
}

void TdmContacts::ContactSaved(int ContactId)
{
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
}
