// The resources window's commands that change or carry resources as a
// whole (see resources_form.h): Delete Resource, Move to..., Import
// Resources from file... and List of Resources to file.... Each tests its
// right when it is enabled and again when it runs; a delete that would
// leave the database without a resource or without an administrator is
// refused before anything is asked (resource_permissions.h).
#include "sections/finance/resources/resources_form.h"

#include "app/datamodule/dm.h"
#include "app/folders/folder_types.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db_table.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "sections/finance/frame/item_section_parts.h"
#include "sections/finance/resources/resource_permissions.h"
#include "sections/finance/resources/resource_records.h"
#include "app/csv/csv_import_form.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QTreeView>

namespace {

constexpr int kImportRight = 13;
constexpr int kExportRight = 14;

bool resourceTableOpen() { return dm && dm->Connected() && dm->Resources && dm->Resources->GetActive(); }
bool holds(int Right) { return dm && dm->HasPermission(Right); }

}  // namespace

const std::vector<TResourceImportField>& ResourceImportFields()
{
    static const std::vector<TResourceImportField> fields{
        {"Caption", ""},        {"URL", ""},           {"Email", ""},         {"ContactName", ""},
        {"Username", ""},       {"Username2", ""},     {"Password", ""},      {"StartDate", ""},
        {"LastVisit", ""},      {"LastCheck", ""},     {"ExpiryDate", ""},    {"flag2", "Rating"},
        {"flag3", "Num of Visits"}, {"flag4", "Quantity"}, {"Status", ""},   {"Notes", ""},
    };
    return fields;
}

bool TResourcesForm::MayDeleteResources() const { return holds(kDeleteResources); }
bool TResourcesForm::MayMoveResources() const { return holds(kEditResources); }
bool TResourcesForm::MayImportResources() const { return holds(kImportRight) && holds(kAddResources); }
bool TResourcesForm::MayExportResources() const { return holds(kExportRight); }

void TResourcesForm::actDeleteResourceExecute()
{
    if (!resourceTableOpen() || !NavTree->FocusedNode() || !MayDeleteResources())
        return;
    std::vector<int> ids;
    for (int id : SelectedItemIds())
        if (id > 0)
            ids.push_back(id);
    if (ids.empty())
        return;
    // 1. Never the last resource, never the last administrator.
    if (ResourceRowCount(*dm->Zentv) - int(ids.size()) < 1) {
        DynaMessOK(mkError, QStringLiteral("You cannot delete this Resource because there must be at least one "
                                           "Resource in your database."));
        return;
    }
    if (LeavesNoAdministrator(ResourceAdministratorIds(*dm->Zentv), QList<int>(ids.begin(), ids.end()))) {
        DynaMessOK(mkError, kOnlyAdministratorMessage);
        return;
    }
    // 3. The warning, then 4. the question (which may be switched off).
    if (DynaMessThreeButtons(mkWarning,
                             QStringLiteral("Deleting this resource may affect appointments in the calendar as well as "
                                            "SignIn security for this item. Do you wish to abort the deletion?"),
                             QString(), QStringLiteral("&Do Not Delete"), QStringLiteral("D&elete Resource"),
                             QStringLiteral("&Cancel")) != mrNoSlot)
        return;
    // 5. - 7. The neighbour made current, the rows deleted by id, the folder
    // listed again.
    DeleteSelectedItems(
        *dm->Resources,
        [](int Count) {
            return Count == 1 ? QStringLiteral("Are you sure you want to delete the selected resource? Once deleted, you "
                                               "will not be able to retrieve the data.")
                              : QStringLiteral("Are you sure you want to delete all the %1 selected resources? Once "
                                               "deleted, you will not be able to retrieve these resources.")
                                    .arg(Count);
        },
        QStringLiteral("&Cancel"));
}

void TResourcesForm::actMoveResourcesExecute()
{
    if (!resourceTableOpen() || !NavTree->FocusedNode() || !List->currentIndex().isValid() || !MayMoveResources())
        return;
    const int target =
        dm->ChooseFolder(TFolderType(kResourceTopFolderType), -1, TFolderType(kResourceFolderType));
    if (target < 0)
        return;
    for (int id : SelectedItemIds())
        if (id > 0)
            dm->MoveItemToFolder(QStringLiteral("Resources"), id, target);
    if (dm->Options.FocuseDestinationFolderAfterDD)
        dm->SelectNodeById(NavTree, target);
    else
        ReloadItemList();
    NavTree->viewport()->update();
}

void TResourcesForm::ImportResourcesClick()
{
    if (!resourceTableOpen() || !MayImportResources())
        return;
    QString fileName;
    if (!AskCsvImportFile(QStringLiteral("Velm Zentavo  - Import Resources from CSV"), fileName))
        return;
    repaint();
    TImportCSVForm form(*dm, nullptr);
    for (const TResourceImportField& field : ResourceImportFields()) {
        // The sign-in columns are an administrator's: nobody else may make a
        // user (or an administrator) by importing one.
        const QString name = QString::fromLatin1(field.FieldName);
        if (!dm->CurrentUser.IsAdministrator &&
            (name == QLatin1String("Username") || name == QLatin1String("Password") || name == QLatin1String("Status")))
            continue;
        form.AddField(name, QString::fromLatin1(field.Caption), 0);
    }
    form.TargetTable = dm->Resources.get();
    form.BuildFieldMenu();
    form.FileName = fileName;
    form.FolderId = dm->CurrentFolders[size_t(kResourcesSection)].Id;
    if (form.exec() == 1)
        ReloadItemList();
}

void TResourcesForm::ExportResourcesClick()
{
    if (!dm || !MayExportResources())
        return;
    dm->CallExportTreeListToCSV(List, dm->sd.FilterIndex);
}
