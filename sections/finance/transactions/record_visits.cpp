// Visiting and editing a transaction's contact or resource (see
// record_visits.h).
#include "sections/finance/transactions/record_visits.h"

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "app/sections/item_editor.h"
#include "app/sections/section_window.h"
#include "data/front/velm_db_table.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/forms/section/base_sub_form.h"
#include "foundation/winutils/window_utils.h"

#include <QAbstractItemView>

namespace {

// Finds a record's row in a data module table, then shows its section, folder and list row, or
// opens its editor. Each public function goes through locateRow first and stops with the caller's
// message when that fails. locateRow also makes the row current, and the visits read the folder id
// from that current row, so the locate must come before the read.
bool locateRow(TVelmDBTable* Table, int Id)
{
    return Id > 0 && Table && Table->GetActive() && Table->Locate("id", TVariant::FromInteger(Id));
}

// The section shown, its folder selected and the row of Id located.
void visit(int Section, int Folder, int Id, QModelIndex (Tdm::*Locate)(QAbstractItemView*, int))
{
    dm->ShowSection(Section);
    TSectionWindow* window = AsSectionWindow(dm->SectionWindow(Section));
    // VisitContact and VisitResource still return true when this stops here: their result tells
    // that the record was found, not that it was selected.
    if (!window)
        return;
    TNavigatorTree* tree = window->NavigatorTree();
    QAbstractItemView* list = window->ItemList();
    // The folder is selected before the row is looked for; a folder that cannot be selected leaves
    // the list alone.
    if (tree && dm->LoadAndSelectNodeById(tree, Folder) && list)
        (dm->*Locate)(list, Id);
}

}  // namespace

bool VisitContact(int ContactId, const QString& Missing)
{
    // A null dm becomes a null table, which locateRow treats as a record not found.
    if (!locateRow(dm ? dm->Contacts.get() : nullptr, ContactId)) {
        DynaMessOK(mkError, Missing);
        return false;
    }
    visit(2, dm->Contacts->GetAsInteger("Folder"), ContactId, &Tdm::LocateContactNode);
    return true;
}

bool VisitResource(int ResourceId, const QString& Missing)
{
    if (!locateRow(dm ? dm->Resources.get() : nullptr, ResourceId)) {
        DynaMessOK(mkError, Missing);
        return false;
    }
    visit(13, dm->Resources->GetAsInteger("FolderId"), ResourceId, &Tdm::LocateResourceNode);
    return true;
}

QWidget* EditResourceRecord(int ResourceId, const QString& Missing)
{
    static const QString editorClass = QStringLiteral("TResourceItemEditor2Form");
    if (!locateRow(dm ? dm->Resources.get() : nullptr, ResourceId)) {
        DynaMessOK(mkError, Missing);
        return nullptr;
    }
    // An editor already open for this id is reused without LoadItem, so what it holds is not
    // loaded again.
    if (QWidget* open = FindItemEditor(editorClass, ResourceId)) {
        if (open->isMinimized())
            open->showNormal();
        open->show();
        ForceForegroundWindow(open);
        return open;
    }
    QWidget* window = MakeItemEditor(editorClass);
    if (!window) {
        DynaMessOK(mkInformation, QStringLiteral("The resource editor is not available in this version of Zentavo yet."));
        return nullptr;
    }
    // The window deletes itself when closed, so the returned pointer is good only until then.
    window->setAttribute(Qt::WA_DeleteOnClose);
    TItemEditor* editor = AsItemEditor(window);
    editor->SetRecordId(ResourceId);
    editor->LoadItem();
    window->show();
    return window;
}
