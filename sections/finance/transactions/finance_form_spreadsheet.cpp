// The finance window's spreadsheet part (see finance_form.h): the pane of
// a spreadsheet folder (sections/finance/spreadsheets/spreadsheet_pane.h)
// put in the page beside the list, its menus in the window's, its workbook
// loaded when the folder opens and stored before another finance folder
// opens and when the window closes, and "Add New Spreadsheet" in the
// navigator.
#include "sections/finance/transactions/finance_form.h"

#include "app/datamodule/dm.h"
#include "app/folders/folder_types.h"
#include "app/folders/nav_node_data.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db_table.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "sections/finance/spreadsheets/spreadsheet_pane.h"
#include "sections/finance/transactions/finance_slice.h"
#include "sections/finance/xls/xls_write_error.h"

#include <QAction>
#include <QBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

using zentavo::finance::TFinanceSpreadsheetPane;

// Puts the pane of a spreadsheet folder into the finance window and connects the two in both
// directions. The builder makes the pane, its menus and the window's own actions; afterwards the
// pane asks the window for the focused folder's name and reports command changes, which run
// UpdateFrameActions. Loading and saving go to that one pane, while adding a folder works on the
// navigator's focused node. The builder has to run before a workbook is loaded or a spreadsheet
// folder is added.
void TFinanceForm::buildSpreadsheetPane()
{
    auto* layout = new QVBoxLayout(PanelSpreadSheet);
    layout->setContentsMargins(0, 0, 0, 0);
    SpreadsheetPane = new TFinanceSpreadsheetPane(PanelSpreadSheet);
    layout->addWidget(SpreadsheetPane);
    SpreadsheetPane->Host.FocusedCaption = [this]() -> std::optional<QString> {
        const TNavNode* node = NavTree->FocusedNode();
        if (!node || !node->Data())
            return std::nullopt;
        return node->Data()->Name;
    };
    SpreadsheetPane->Host.CommandsChanged = [this] { UpdateFrameActions(); };
    QMenuBar* bar = tbMainMenu();
    QAction* before = nullptr;
    // The menu is found by its title without the mnemonic mark, so "&Tools" matches as well. If
    // there is none, AddMenus gets a null position.
    for (QAction* entry : bar->actions())
        if (entry->menu() && entry->menu()->title().remove(QLatin1Char('&')) == QLatin1String("Tools"))
            before = entry;
    SpreadsheetPane->AddMenus(bar, before, bar->findChild<QMenu*>(QStringLiteral("smEdit")), smView,
                              bar->findChild<QMenu*>(QStringLiteral("smFile")));
    actNavAddSpreadsheet = new QAction(QStringLiteral("Add New Spreadsheet"), this);
    actNavAddSpreadsheet->setObjectName(QStringLiteral("actNavAddSpreadsheet"));
    addAction(actNavAddSpreadsheet);
    connect(actNavAddSpreadsheet, &QAction::triggered, this, [this] { AddNewSpreadsheet(); });
    tbNavigator->insertAction(actNavRename, actNavAddSpreadsheet);
    pmTree->insertAction(actNavRename, actNavAddSpreadsheet);
    // An action that already exists is kept, so the toolbar does not get a second Save.
    if (!actSaveComments) {
        actSaveComments = new QAction(QStringLiteral("Save"), this);
        actSaveComments->setObjectName(QStringLiteral("actSaveComments"));
        actSaveComments->setToolTip(QStringLiteral("Save comments to record"));
        addAction(actSaveComments);
        connect(actSaveComments, &QAction::triggered, this, [this] {
            SaveSpreadsheetComments();
            UpdateFrameActions();
        });
        // On an empty toolbar value(0) is null, and insertAction then appends; otherwise Save goes
        // in front of the first action.
        tbRecordTabsToolbar->insertAction(tbRecordTabsToolbar->actions().value(0), actSaveComments);
    }
}

void TFinanceForm::updateSpreadsheetCommands()
{
    if (!SpreadsheetPane)
        return;
    SpreadsheetPane->UpdateCommands();
    const zentavo::finance::TSpreadsheetCommandState state = SpreadsheetPane->CommandState();
    // With no rule for this name the action keeps the state it had.
    if (const auto rule = zentavo::finance::SpreadsheetCommandRule(QStringLiteral("actNavAddSpreadsheet"), state)) {
        actNavAddSpreadsheet->setEnabled(rule->Enabled);
        actNavAddSpreadsheet->setVisible(rule->Shown);
    }
    if (actSaveComments) {
        // The data module is tested before its permission is read, so a missing one simply hides
        // Save.
        const bool allowed = IsSpreadsheetFolder() && SpreadsheetCommentsModified() && dm &&
                             dm->HasPermission(zentavo::finance::kRightEditSpreadsheets);
        actSaveComments->setEnabled(allowed);
        actSaveComments->setVisible(allowed);
    }
}

void TFinanceForm::LoadSpreadsheet(const TNavNodeData* FolderNode)
{
    // A null folder leaves the pane's workbook as it is.
    if (FolderNode)
        SpreadsheetPane->LoadSpreadsheet(FolderNode->Id);
}

// Gives the pane's own result, or false when there is no pane or the write threw. Both caught
// kinds of exception end in an error message here, so the caller learns of them only through the
// false.
bool TFinanceForm::SaveSpreadsheet()
{
    if (!SpreadsheetPane)
        return false;
    try {
        return SpreadsheetPane->SaveSpreadsheet();
    } catch (const zentavo::finance::xls::XlsWriteError& error) {
        DynaMessOK(mkError, error.message());
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
    }
    return false;
}

void TFinanceForm::AddNewSpreadsheet()
{
    // The enabled state is tested again because this method can also be called without going
    // through the action.
    if (!dm || !actNavAddSpreadsheet->isEnabled())
        return;
    TNavNode* node = NavTree->FocusedNode();
    if (!node || !node->Data())
        return;
    // The children must be loaded before they are counted: with three sub folders the new name is
    // made for number 4, and an unloaded node would give too low a number.
    NavTree->Model()->LoadChildren(node);
    QString name;
    dm->MakeNewFolderName(TFolderType(kSpreadSheetFolderType), node->Count() + 1, name);
    dm->AddSubFolderNode(NavTree, node, QString(), 0, true, name, TFolderType(kSpreadSheetFolderType));
}
