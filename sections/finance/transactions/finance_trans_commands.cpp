// The finance window's transaction commands (see finance_form.h): their
// actions with the enabled and visible rules, the "T&ransactions" menu,
// the list toolbar, the list's popup and the record-tab toolbar's "Finance
// Menu", and what each does. The writes are transaction_commands.h's; the
// list records follow in place and the list repaints, and only delete,
// move and import list the folder again.
#include "sections/finance/transactions/finance_form.h"

#include "app/datamodule/contacts_slice.h"
#include "app/datamodule/dm.h"
#include "app/datamodule/flag_marker_menu.h"
#include "app/folders/folder_types.h"
#include "app/links/link_types.h"
#include "app/navigator/item_roles.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/winutils/tree_nodes.h"
#include "sections/finance/frame/item_section_parts.h"
#include "sections/finance/transactions/finance_list_model.h"
#include "sections/finance/transactions/ledger_rules.h"
#include "sections/finance/transactions/record_visits.h"
#include "sections/finance/transactions/transaction_commands.h"
#include "app/csv/csv_import_kinds.h"
#include "app/choosers/choose_folder_form.h"
#include "app/choosers/item_chooser.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

namespace {

// The rights the commands test.
constexpr int kAddTransactionsRight = 104;
// Editing covers more than the edit command: moving, flagging, colouring, importance, the gross
// recalculation and changes of contact or resource are all tested against this right.
constexpr int kEditTransactionsRight = 105;
constexpr int kDeleteTransactionsRight = 106;
constexpr int kLinksRight = 23;
constexpr int kContactsRight = 2;
// Editing a contact's details is tested against this right, while choosing or visiting a contact
// uses kContactsRight. Resources have no such split: kResourcesRight covers choosing, visiting and
// editing.
constexpr int kEditContactsRight = 35;
constexpr int kResourcesRight = 12;
constexpr int kImportRight = 13;
constexpr int kExportRight = 14;

// Each step guards the next, so a true result also proves that dm and FinanceTrans are not null.
// The handlers below rely on that when they dereference dm right after the test.
bool transTableOpen() { return dm && dm->Connected() && dm->FinanceTrans && dm->FinanceTrans->GetActive(); }
bool folderTableOpen() { return dm && dm->Folders && dm->Folders->GetActive(); }
// Without a data module no right is held, so the commands that depend on one come out disabled.
bool holds(int Right) { return dm && dm->HasPermission(Right); }

// Builds an action with an object name to find it by and registers it on Owner. A Qt shortcut only
// works while its action belongs to a widget, so the addAction call is needed even for commands
// that also appear in menus. An empty Keys leaves the action without a shortcut.
QAction* commandAction(QWidget* Owner, const char* Name, const QString& Caption, const QString& Keys = {})
{
    auto* action = new QAction(Caption, Owner);
    action->setObjectName(QString::fromLatin1(Name));
    if (!Keys.isEmpty()) {
        action->setShortcut(QKeySequence(Keys));
        // The keys work while the focus is on Owner or a widget inside it, so the same combination
        // can serve other parts of the application.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    Owner->addAction(action);
    return action;
}

void setRule(QAction* Action, bool Enabled, bool Visible)
{
    Action->setEnabled(Enabled);
    Action->setVisible(Visible);
}

// The CSV import's target fields, in the order the menu offers them.
std::vector<TCsvImportField> importFields()
{
    return {{"ItemReference", "", 0},  {"TransactionRef", "", 0}, {"TransType", "", 2},    {"GrossAmount", "", 6},
            {"TaxAmount", "", 6},      {"NetAmount", "", 6},      {"TransDate", "", 1},    {"Description", "", 0},
            {"CustomText1", "", 0},    {"CustomText2", "", 0},    {"CustomText3", "", 0},  {"CustomAmount1", "", 6},
            {"CustomAmount2", "", 6},  {"CustomAmount3", "", 6},  {"CustomDate1", "", 1},  {"CustomDate2", "", 1},
            {"CustomDate3", "", 1},    {"Importance", "", 2},     {"Quantity", "", 2},     {"Status", "", 2}};
}

}  // namespace

// ---- Building

void TFinanceForm::buildTransactionCommands()
{
    // The window's own action only forwards to the data module's "actAddNewTransaction". That
    // action is looked up at each trigger, and if it is missing the command does nothing.
    actAddFinance = commandAction(this, "actAddFinance", QStringLiteral("Add New General Transaction"),
                                  QStringLiteral("Ctrl+N"));
    connect(actAddFinance, &QAction::triggered, this, [this] {
        QAction* add = dm ? dm->Action(QStringLiteral("actAddNewTransaction")) : nullptr;
        // A non-null add already implies a non-null dm, which makes *dm valid here. The folder
        // kind is tested again at trigger time because the enabled state is only as fresh as the
        // last update of the rules.
        if (add && MayRunTransactionCommand(kAddTransactionsRight) &&
            LedgerKindOfFolderType(CurrentFinanceFolderType(*dm)) == TLedgerKind::General)
            add->trigger();
    });
    actEditFinance = commandAction(this, "actEditFinance", QStringLiteral("Edit Transaction"), QStringLiteral("Ctrl+E"));
    connect(actEditFinance, &QAction::triggered, this, [this] { EditFocusedItem(); });
    actDeleteFinance = commandAction(this, "actDeleteFinance", QStringLiteral("Delete Transaction"), QStringLiteral("Del"));
    // Del belongs to the list: in the navigator it deletes the folder.
    actDeleteFinance->setShortcutContext(Qt::WidgetShortcut);
    // With Qt::WidgetShortcut the key fires only when a widget holding the action has the focus
    // itself, so the list must hold the action too. Being added to the form alone would not make
    // Del work in the list.
    List->addAction(actDeleteFinance);
    connect(actDeleteFinance, &QAction::triggered, this, [this] { DeleteSelectedTransactions(); });
    actMoveFinance = commandAction(this, "actMoveFinance", QStringLiteral("Move to..."), QStringLiteral("Ctrl+M"));
    connect(actMoveFinance, &QAction::triggered, this, [this] { MoveSelectedTransactions(); });
    actCreateLinkTo = commandAction(this, "actCreateLinkTo", QStringLiteral("Link to..."), QStringLiteral("Ctrl+L"));
    connect(actCreateLinkTo, &QAction::triggered, this, [this] { LinkCurrentTransaction(); });
    smAddOtherLinkedItem = MakeAddOtherLinkedItemMenu(this);

    // The flag list under the toolbar's button and under the main menu.
    actFlagMark = commandAction(this, "actFlagMark", QStringLiteral("Flag Transactions"));
    pmFlagTransactions = new QMenu(QStringLiteral("Flag Transactions"), this);
    pmFlagTransactions->setObjectName(QStringLiteral("pmFlagTransactions"));
    // The entries are filled in on each opening rather than once here. This one menu serves the
    // toolbar button and the list's popup, while the main menu gets a second one with the same
    // contents.
    connect(pmFlagTransactions, &QMenu::aboutToShow, this, [this] { rebuildTransactionFlagMenu(pmFlagTransactions); });
    actFlagMark->setMenu(pmFlagTransactions);
    tbiFlagTransactions = new QToolButton(tbList);
    tbiFlagTransactions->setObjectName(QStringLiteral("tbiFlagTransactions"));
    tbiFlagTransactions->setDefaultAction(actFlagMark);
    // A click on the button opens the flag list at once; actFlagMark has no triggered handler
    // here. As the button's default action it still supplies the icon, which
    // FlagSelectedTransactions changes to the last flag chosen.
    tbiFlagTransactions->setPopupMode(QToolButton::InstantPopup);
    tbiFlagTransactions->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    smFlagTransactionsMain = new QMenu(QStringLiteral("Flag Transactions"), this);
    smFlagTransactionsMain->setObjectName(QStringLiteral("smFlagTransactionsMain"));
    connect(smFlagTransactionsMain, &QMenu::aboutToShow, this,
            [this] { rebuildTransactionFlagMenu(smFlagTransactionsMain); });

    actChangeColorOfFinance = commandAction(this, "actChangeColorOfFinance",
                                            QStringLiteral("Change Transaction's Back Color..."));
    connect(actChangeColorOfFinance, &QAction::triggered, this, [this] { ChangeColorOfSelectedTransactions(); });
    smFinanceRating = new QMenu(QStringLiteral("Importance of Transaction"), this);
    smFinanceRating->setObjectName(QStringLiteral("smFinanceRating"));
    // The submenu's own action stands for the command, so updateTransactionCommands can apply a
    // rule to it and the toolbar can show it like any other action.
    actFinanceRating = smFinanceRating->menuAction();
    actFinanceRating->setObjectName(QStringLiteral("actFinanceRating"));
    connect(smFinanceRating, &QMenu::aboutToShow, this,
            [this] { FillRatingMenu(smFinanceRating, [this](int Value) { SetImportanceOfSelected(Value); }); });
    actSetGrossCalc = commandAction(this, "actSetGrossCalc", QStringLiteral("Recalculate Gross to Net+Tax"));
    connect(actSetGrossCalc, &QAction::triggered, this, [this] { RecalculateSelectedGross(); });
    actChangeContact = commandAction(this, "actChangeContact", QStringLiteral("Change Contact..."));
    connect(actChangeContact, &QAction::triggered, this, [this] { ChangeContactOfSelected(); });
    actLocateContact = commandAction(this, "actLocateContact", QStringLiteral("Go To Contact"));
    connect(actLocateContact, &QAction::triggered, this, [this] { GoToContact(); });
    actEditContact = commandAction(this, "actEditContact", QStringLiteral("Edit Contact Details"));
    connect(actEditContact, &QAction::triggered, this, [this] { EditContactDetails(); });
    actChangeResource = commandAction(this, "actChangeResource", QStringLiteral("Change Resource..."));
    connect(actChangeResource, &QAction::triggered, this, [this] { ChangeResourceOfSelected(); });
    actLocateResource = commandAction(this, "actLocateResource", QStringLiteral("Go To Resource"));
    connect(actLocateResource, &QAction::triggered, this, [this] { GoToResource(); });
    actEditResource = commandAction(this, "actEditResource", QStringLiteral("Edit Resource Details"));
    connect(actEditResource, &QAction::triggered, this, [this] { EditResourceDetails(); });
    actFinanceatingColors = commandAction(this, "actFinanceatingColors",
                                          QStringLiteral("Show List View Text Importance Colors"));
    actFinanceatingColors->setCheckable(true);
    // Connected to triggered, which setChecked does not emit. updateTransactionCommands can
    // therefore copy the option into the check mark without writing the option back or repainting
    // the list.
    connect(actFinanceatingColors, &QAction::triggered, this, [this](bool Checked) {
        if (dm)
            dm->Options.UseListRatingTextColor = Checked;
        List->viewport()->update();
    });
    actExportTrans = commandAction(this, "actExportTrans", QStringLiteral("Export List of Transactions to CSV file..."));
    connect(actExportTrans, &QAction::triggered, this, [this] { ExportTransactions(); });
    actImportTrans = commandAction(this, "actImportTrans", QStringLiteral("Import Transactions from CSV..."));
    connect(actImportTrans, &QAction::triggered, this, [this] { ImportTransactions(); });

    // "T&ransactions".
    smTransactions = new QMenu(QStringLiteral("T&ransactions"), this);
    smTransactions->setObjectName(QStringLiteral("smTransactions"));
    smTransactions->addAction(actAddFinance);
    // These three actions belong to the data module and are shared, not created here. Any that
    // cannot be found is left out of the menu, and without dm all three are.
    for (const char* name : {"actAddNewSalesTransaction", "actAddNewPurchaseTransaction", "actAddNewBankTransaction"})
        if (QAction* add = dm ? dm->Action(QString::fromLatin1(name)) : nullptr)
            smTransactions->addAction(add);
    smTransactions->addSeparator();
    for (QAction* action : {actEditFinance, actDeleteFinance, actMoveFinance})
        smTransactions->addAction(action);
    smTransactions->addSeparator();
    smTransactions->addAction(actCreateLinkTo);
    smTransactions->addMenu(smAddOtherLinkedItem);
    smTransactions->addSeparator();
    smTransactions->addMenu(smFlagTransactionsMain);
    smTransactions->addMenu(smFinanceRating);
    smTransactions->addAction(actChangeColorOfFinance);
    smTransactions->addAction(actSetGrossCalc);
    smTransactions->addSeparator();
    for (QAction* action : {actChangeContact, actLocateContact, actEditContact})
        smTransactions->addAction(action);
    smTransactions->addSeparator();
    for (QAction* action : {actChangeResource, actLocateResource, actEditResource})
        smTransactions->addAction(action);
    smTransactions->addSeparator();
    // The three group actions are not created in this method, so they must exist before it runs.
    // The same goes for List, pmList, tbList and tbRecordTabsToolbar.
    for (QAction* action : {actAlwaysExpandAllGroups, actExpandAllGroups, actCollapseAllGroups, actFinanceatingColors})
        smTransactions->addAction(action);
    smTransactions->addSeparator();
    smTransactions->addAction(actImportTrans);
    smTransactions->addAction(actExportTrans);
    tbMainMenu()->addMenu(smTransactions);
    // aboutToShow comes just before the menu appears, so the actions are refreshed for the folder
    // and selection of that moment.
    connect(smTransactions, &QMenu::aboutToShow, this, [this] { UpdateFrameActions(); });

    // The list's popup, its toolbar and the record tabs' "Finance Menu".
    pmList->setObjectName(QStringLiteral("pmFinanceList"));
    // The popup may already hold actions, and the transaction commands go ahead of them. Every
    // insertion is placed before this same action, so the commands keep the order they are written
    // in. For an empty popup value(0) gives null, and inserting before null appends.
    QAction* first = pmList->actions().value(0);
    for (QAction* action : {actAddFinance, actEditFinance, actDeleteFinance, actMoveFinance, actCreateLinkTo})
        pmList->insertAction(first, action);
    pmList->insertMenu(first, smAddOtherLinkedItem);
    pmList->insertSeparator(first);
    pmList->insertMenu(first, pmFlagTransactions);
    pmList->insertMenu(first, smFinanceRating);
    for (QAction* action : {actChangeColorOfFinance, actSetGrossCalc, actChangeContact, actLocateContact,
                            actEditContact, actChangeResource, actLocateResource, actEditResource, actExportTrans})
        pmList->insertAction(first, action);
    connect(pmList, &QMenu::aboutToShow, this, [this] { UpdateFrameActions(); });
    for (QAction* action : {actAddFinance, actEditFinance, actDeleteFinance, actMoveFinance})
        tbList->addAction(action);
    tbList->addSeparator();
    tbList->addWidget(tbiFlagTransactions);
    tbList->addAction(actFinanceRating);
    actFinanceMenu = commandAction(this, "actFinanceMenu", QStringLiteral("Finance Menu"));
    // The toolbar action opens the very menu that sits in the menu bar, so a command added to
    // smTransactions shows up in both places.
    actFinanceMenu->setMenu(smTransactions);
    tbRecordTabsToolbar->addAction(actFinanceMenu);

    // Whole rows are dragged onto the navigator.
    List->setDragEnabled(true);
    // The list is a drag source only and takes no drops itself. What happens to a dropped
    // transaction is decided in MoveDroppedItem.
    List->setDragDropMode(QAbstractItemView::DragOnly);
    List->setDefaultDropAction(Qt::MoveAction);
}

// ---- Update rules

bool TFinanceForm::MayRunTransactionCommand(int Right) const
{
    // The common gate for commands that write: both tables open, a folder focused in the navigator
    // and the right held. Its first test fails without dm, so callers may use *dm once it returns
    // true.
    return transTableOpen() && folderTableOpen() && NavTree->FocusedNode() && holds(Right);
}

// Works out the folder kind, focus, selection and rights once and derives every command's state
// from them. Enabled and visible are mostly set apart: a missing right or the wrong kind of folder
// hides a command, while a missing selection only greys it. The handlers test their conditions
// again, since they can also be reached without this update.
void TFinanceForm::updateTransactionCommands()
{
    const bool ledger = !IsSpreadsheetFolder();
    const bool general = dm && LedgerKindOfFolderType(CurrentFinanceFolderType(*dm)) == TLedgerKind::General;
    const bool focusedNode = NavTree->FocusedNode() != nullptr;
    const bool focusedRow = List->currentIndex().isValid();
    // Counts only real transactions, so a selection made up of group rows leaves delete, move and
    // the other selection commands disabled.
    const bool selected = ledger && !SelectedTransactionIds().empty();
    const bool mayAdd = holds(kAddTransactionsRight), mayEdit = holds(kEditTransactionsRight),
               mayDelete = holds(kDeleteTransactionsRight);
    // For example, in a general ledger with the right held but no focused folder the command is
    // visible and greyed; in a sales ledger it is hidden altogether.
    setRule(actAddFinance, general && focusedNode && mayAdd, general && mayAdd);
    setRule(actEditFinance, ledger && focusedNode && focusedRow && mayEdit, ledger && mayEdit);
    setRule(actDeleteFinance, selected && mayDelete, ledger && mayDelete);
    setRule(actMoveFinance, selected && mayEdit, ledger && mayEdit);
    // Linking works on the focused row and the current item rather than on the selection, and
    // whether it is visible depends on the right alone.
    setRule(actCreateLinkTo, focusedRow && CurrentItemId() >= 0 && holds(kLinksRight), holds(kLinksRight));
    // The flag action stays enabled so that its menu can be opened at any time. The folder and the
    // edit right are tested in FlagSelectedTransactions when a flag is picked.
    setRule(actFlagMark, true, true);
    for (QAction* action : {actChangeColorOfFinance, actFinanceRating, actSetGrossCalc})
        setRule(action, selected && mayEdit, ledger && mayEdit);
    // For commands that disappear when they cannot be used instead of being greyed.
    const auto asEnabled = [](QAction* Action, bool Enabled) { setRule(Action, Enabled, Enabled); };
    asEnabled(actChangeContact, selected && mayEdit && holds(kContactsRight));
    asEnabled(actLocateContact, selected && holds(kContactsRight));
    asEnabled(actEditContact, selected && holds(kEditContactsRight));
    asEnabled(actChangeResource, selected && mayEdit && holds(kResourcesRight));
    asEnabled(actLocateResource, selected && holds(kResourcesRight));
    asEnabled(actEditResource, selected && holds(kResourcesRight));
    asEnabled(actFinanceatingColors, ledger);
    actFinanceatingColors->setChecked(dm && dm->Options.UseListRatingTextColor);
    // Export needs no selection, because ExportTransactions hands over the whole list view.
    asEnabled(actExportTrans, ledger && holds(kExportRight));
    // Imported rows are general transactions: only a general ledger lists them.
    asEnabled(actImportTrans, ledger && general && holds(kImportRight));
    smTransactions->menuAction()->setEnabled(ledger);
    smTransactions->menuAction()->setVisible(ledger);
    actFinanceMenu->setEnabled(ledger);
}

// ---- The rows

std::vector<int> TFinanceForm::SelectedTransactionIds() const
{
    std::vector<int> ids;
    // Walking the model's nodes gives the ids in the model's order, whatever order the rows were
    // clicked in. Group rows and rows without a positive id are skipped, so the result can be
    // empty even though something is selected.
    for (TFinanceListNode* node : FModel->NodesInOrder())
        if (!node->IsGroup() && node->Id > 0 && List->selectionModel()->isRowSelected(FModel->IndexOf(node).row(),
                                                                                       FModel->IndexOf(node).parent()))
            ids.push_back(node->Id);
    return ids;
}

// Brings the loaded rows into line with a write to the table without listing the folder again.
// Callers pass the ids returned by the writing function, so only those rows change. Scroll
// position, focus and selection stay as they are.
void TFinanceForm::applyToRows(const std::vector<int>& Ids, const std::function<void(TFinanceListNode&)>& Apply)
{
    for (TFinanceListNode* node : FModel->NodesInOrder())
        if (!node->IsGroup() && std::find(Ids.begin(), Ids.end(), node->Id) != Ids.end())
            Apply(*node);
    // Apply changes the node fields directly and nothing here signals the view, so the repaint is
    // what makes the new values appear.
    List->viewport()->update();
}

// ---- Edit, delete, move, link

void TFinanceForm::EditFocusedItem()
{
    // The focused row decides whether editing is possible, not the selection. A null node or a
    // group row ends the command quietly.
    const TFinanceListNode* node = FModel->NodeOf(List->currentIndex());
    if (!dm || !node || node->IsGroup() || IsSpreadsheetFolder() || !MayRunTransactionCommand(kEditTransactionsRight))
        return;
    // Only the kind of command is passed, no id, so the record to edit is settled by the data
    // module's own state.
    dm->EditItem(Tdm::TEditCommand::Transaction);
}

void TFinanceForm::DeleteSelectedTransactions()
{
    if (IsSpreadsheetFolder() || !MayRunTransactionCommand(kDeleteTransactionsRight))
        return;
    // The ids are taken once, before the question, so the number the user confirms is the number
    // handed to DeleteTransactions. Three selected rows give "all the 3 selected transactions".
    const std::vector<int> ids = SelectedTransactionIds();
    if (ids.empty())
        return;
    const QString question =
        ids.size() == 1 ? QStringLiteral("Are you sure you want to delete the selected transaction? Once deleted, you "
                                         "will not be able to retrieve the data.")
                        : QStringLiteral("Are you sure you want to delete all the %1 selected transactions? Once "
                                         "deleted, you will not be able to retrieve these records.")
                              .arg(ids.size());
    // Any answer other than the Delete button's slot, such as Cancel, leaves everything as it was.
    if (DynaMessCustom2DontShow(dm->Options.ConfirmDeleteItem, mkWarning, question, QString(),
                                QStringLiteral("&Delete"), QStringLiteral("&Cancel")) != mrYesSlot)
        return;
    // The neighbour has to be found while the doomed rows are still in the list. Its id becomes
    // the current item before the folder is listed again; if there is no such row, or it has no
    // positive id, the current item is left alone.
    const QModelIndex after = GetNodeAfterDeletion(List);
    if (const TFinanceListNode* node = after.isValid() ? FModel->NodeOf(after) : nullptr; node && node->Id > 0)
        SetCurrentItemId(node->Id);
    DeleteTransactions(*dm, ids);
    // Activating the same folder again lists it afresh, which takes the deleted rows away and
    // rebuilds the groups.
    dm->ActivateNavigatorNode(NavTree, NavTree->FocusedNode());
}

void TFinanceForm::MoveSelectedTransactions()
{
    if (IsSpreadsheetFolder() || !List->currentIndex().isValid() || !MayRunTransactionCommand(kEditTransactionsRight))
        return;
    // The chooser's result goes on unchecked, because MoveSelectedTransactionsTo ignores a
    // negative folder id.
    MoveSelectedTransactionsTo(
        dm->ChooseFolder(TFolderType(kFinanceTopFolderType), -1, TFolderType(kGeneralFolderType)));
}

// The part of the move that needs no chooser, so it repeats the right check and reads the
// selection for itself.
void TFinanceForm::MoveSelectedTransactionsTo(int FolderId)
{
    if (FolderId < 0 || !MayRunTransactionCommand(kEditTransactionsRight))
        return;
    const std::vector<int> ids = SelectedTransactionIds();
    if (ids.empty())
        return;
    // A folder of the wrong ledger kind is the one outcome reported to the user, and the list is
    // then left as it stands. Every other outcome goes on to the refresh below.
    if (MoveTransactions(*dm, ids, FolderId) == TMoveOutcome::WrongKind) {
        DynaMessOK(mkError, QString::fromLatin1(kMoveKindRefusal));
        return;
    }
    // Depending on the option, the window either follows the transactions to their new folder or
    // stays and lists the current one again without them.
    if (dm->Options.FocuseDestinationFolderAfterDD)
        dm->SelectNodeById(NavTree, FolderId);
    else
        dm->ActivateNavigatorNode(NavTree, NavTree->FocusedNode());
    // The item counts both folders show.
    NavTree->viewport()->update();
}

// Moves one transaction dropped on a navigator folder and tells the caller whether it really
// moved. OldFolderId is set only if the record is found, so it means nothing after a failed
// lookup.
bool TFinanceForm::MoveDroppedItem(int Id, int FolderId, int& OldFolderId, bool& Handled)
{
    // Set before any test, so the caller sees the drop as dealt with here even when the move
    // fails.
    Handled = true;
    if (!transTableOpen() || !dm->FinanceTrans->Locate("id", TVariant::FromInteger(Id)))
        return false;
    // Read before the move, since afterwards the record's FolderId would no longer name the source
    // folder.
    OldFolderId = dm->FinanceTrans->GetAsInteger("FolderId");
    std::vector<int> moved;
    // Success takes both the Moved outcome and an id in the list of moved records; an outcome of
    // Moved with nothing in that list counts as failure.
    return MoveTransactions(*dm, {Id}, FolderId, &moved) == TMoveOutcome::Moved && !moved.empty();
}

// The rows are not taken out one by one: the list is loaded again, which also brings groups and
// totals up to date. An empty Ids avoids a needless reload.
void TFinanceForm::RemoveListItems(const std::vector<int>& Ids)
{
    if (!Ids.empty())
        ReloadItemList();
}

void TFinanceForm::LinkCurrentTransaction()
{
    if (!folderTableOpen() || !List->currentIndex().isValid() || CurrentItemId() < 0 || !holds(kLinksRight))
        return;
    // The related links are refreshed only when a link was made, not when the choice was
    // abandoned.
    if (dm->ChooseAndLinkItem(ltFinanceTransaction, CurrentItemId()))
        dm->RefreshAllRelatedLinks();
}

// ---- Flag, colour, importance, gross

void TFinanceForm::rebuildTransactionFlagMenu(QMenu* Menu)
{
    FillFlagMarkerMenu(Menu, true, FlagMarkerTag, [this](int FlagId) { FlagSelectedTransactions(FlagId); });
}

void TFinanceForm::FlagSelectedTransactions(int FlagId)
{
    if (IsSpreadsheetFolder() || !MayRunTransactionCommand(kEditTransactionsRight))
        return;
    // An id of 0 or less clears the flag: image becomes -1 and the rows lose their icon, while
    // FlagMarkerTag and the toolbar icon keep the last real flag.
    const int image = FlagId > 0 ? dm->GetFlagImageIndex(FlagId) : -1;
    if (FlagId > 0) {
        FlagMarkerTag = FlagId;
        // The index is checked against the image list's bounds, so a flag without a usable image
        // leaves the button's icon unchanged.
        if (image >= 0 && image < dm->ImageListFlagMarkers->Count())
            actFlagMark->setIcon(dm->ImageListFlagMarkers->Icon(image));
    }
    applyToRows(SetTransactionColumn(*dm, SelectedTransactionIds(), "flag01", FlagId), [FlagId, image](TFinanceListNode& Row) {
        Row.FlagId = FlagId;
        // The row's name belonged to the former flag, and no new one is looked up here, so it is
        // emptied rather than left wrong.
        Row.FlagName.clear();
        Row.FlagImageIndex = image;
    });
}

void TFinanceForm::ChangeColorOfSelectedTransactions()
{
    // The selection is tested here as well so that the colour dialog does not open when there is
    // nothing to colour.
    if (IsSpreadsheetFolder() || !MayRunTransactionCommand(kEditTransactionsRight) || SelectedTransactionIds().empty())
        return;
    int32_t color = 0;
    if (dm->ExecuteColorDialog(color, this))
        SetColorOfSelectedTransactions(color);
}

void TFinanceForm::SetColorOfSelectedTransactions(int Color)
{
    if (IsSpreadsheetFolder() || !MayRunTransactionCommand(kEditTransactionsRight))
        return;
    applyToRows(SetTransactionColumn(*dm, SelectedTransactionIds(), "BackColor", Color),
                [Color](TFinanceListNode& Row) { Row.BackColor = Color; });
}

void TFinanceForm::SetImportanceOfSelected(int Importance)
{
    if (IsSpreadsheetFolder() || !MayRunTransactionCommand(kEditTransactionsRight))
        return;
    applyToRows(SetTransactionColumn(*dm, SelectedTransactionIds(), "Importance", Importance),
                [Importance](TFinanceListNode& Row) { Row.Importance = Importance; });
}

void TFinanceForm::RecalculateSelectedGross()
{
    if (IsSpreadsheetFolder() || !MayRunTransactionCommand(kEditTransactionsRight))
        return;
    const std::vector<int> ids = SelectedTransactionIds();
    // The confirmation comes after the test for an empty selection, so no question is asked when
    // no row would change.
    if (ids.empty() ||
        DynaMessCustom2(mkWarning, QStringLiteral("Are you sure you want to recalculate the Gross to Net + Tax."),
                        QString(), QStringLiteral("&Recalculate Gross"), QStringLiteral("&Cancel")) != mrYesSlot)
        return;
    // The balances and totals keep their values until the list is loaded again.
    applyToRows(RecalculateGross(*dm, ids), [](TFinanceListNode& Row) { Row.Gross = Row.Net + Row.Tax; });
}

// ---- Contact and resource

bool TFinanceForm::chooseRecord(int Section, const QString& Heading, int& Id, int& FolderType)
{
    // Runs the chooser locked to one section. Section 600 lets contacts be picked and 1500
    // resources; any other value allows neither. Id and FolderType are written only when the
    // dialog is accepted, and a negative id still counts as no choice.
    TChooseFolderForm chooser(*dm);
    chooser.AllowContacts = Section == 600;
    chooser.AllowResources = Section == 1500;
    chooser.LockToSection(Section);
    chooser.SetHeading(Heading);
    if (RunChooseFolderForm(chooser) != QDialog::Accepted)
        return false;
    Id = chooser.SelectedId;
    FolderType = chooser.SelectedType;
    return Id >= 0;
}

namespace {

// What "Change Contact..." and "Change Resource..." choose and write.
struct TRecordChange {
    int Section;         // the chooser's section
    const char* Heading;
    int Kind;            // the folder type of a chosen record
    int Right;           // the section's right
    const char* Column;  // of FinanceTrans
    // The column of the contacts or resources table that supplies the name shown in the list.
    const char* NameColumn;
};
// The section numbers must match those chooseRecord compares with, as they decide which records
// the chooser lets the user pick.
const TRecordChange kContactChange{600, "Choose a Contact", 602, kContactsRight, "ContactId", "FileAs"};
const TRecordChange kResourceChange{1500, "Choose a Resource", 1502, kResourcesRight, "ResourceId", "Caption"};

}  // namespace

void TFinanceForm::ChangeContactOfSelected() { changeRecordOfSelected(true); }
void TFinanceForm::ChangeResourceOfSelected() { changeRecordOfSelected(false); }
void TFinanceForm::SetContactOfSelected(int ContactId) { setRecordOfSelected(true, ContactId); }
void TFinanceForm::SetResourceOfSelected(int ResourceId) { setRecordOfSelected(false, ResourceId); }

void TFinanceForm::changeRecordOfSelected(bool Contact)
{
    const TRecordChange& change = Contact ? kContactChange : kResourceChange;
    if (IsSpreadsheetFolder() || CurrentItemId() < 0 || !MayRunTransactionCommand(kEditTransactionsRight) ||
        !holds(change.Right))
        return;
    int id = -1, type = -1;
    // The chooser can return something other than a record of the wanted kind. Only type 602 for
    // contacts or 1502 for resources is written; anything else is dropped without a message.
    if (chooseRecord(change.Section, QString::fromLatin1(change.Heading), id, type) && type == change.Kind)
        setRecordOfSelected(Contact, id);
    List->viewport()->update();
}

void TFinanceForm::setRecordOfSelected(bool Contact, int Id)
{
    const TRecordChange& change = Contact ? kContactChange : kResourceChange;
    TVelmDBTable* records = Contact ? dm->Contacts.get() : dm->Resources.get();
    if (Id <= 0 || !MayRunTransactionCommand(kEditTransactionsRight) || !holds(change.Right) || !records ||
        !records->GetActive() || !records->Locate("id", TVariant::FromInteger(Id)))
        return;
    // Read while the table still stands on the record just located. The name goes into the
    // window's name map and into the changed rows, so they can show it without a reload.
    const QString name = records->GetAsWideString(change.NameColumn);
    (Contact ? FContactNames : FResourceNames).insert(Id, name);
    applyToRows(SetTransactionColumn(*dm, SelectedTransactionIds(), change.Column, Id),
                [Contact, Id, name](TFinanceListNode& Row) {
                    if (Contact) {
                        Row.ContactId = Id;
                        Row.ContactName = name;
                        // Set together with the name, so the row counts as having its name loaded
                        // and keeps the one given here.
                        Row.ContactNameLoaded = true;
                    } else {
                        Row.ResourceId = Id;
                        Row.ResourceName = name;
                        Row.ResourceNameLoaded = true;
                    }
                });
}

namespace {

// The focused row's record, none for a group row.
const TFinanceListNode* focusedRow(const TFinanceListModel& Model, const QTreeView& List)
{
    // Yields null for a group row or no focus, so the callers need a single null test. The contact
    // and resource commands below use this focused row even though their enabled state follows the
    // selection.
    const TFinanceListNode* node = Model.NodeOf(List.currentIndex());
    return node && !node->IsGroup() ? node : nullptr;
}

}  // namespace

void TFinanceForm::GoToContact()
{
    const TFinanceListNode* row = focusedRow(*FModel, *List);
    // A contact id of 0 or less means the transaction has no contact, and the command then does
    // nothing. The message is for a contact that is set but cannot be found.
    if (row && row->ContactId > 0 && folderTableOpen() && holds(kContactsRight))
        VisitContact(row->ContactId, QStringLiteral("Contact cannot be found in the Contacts section."));
}

void TFinanceForm::GoToResource()
{
    const TFinanceListNode* row = focusedRow(*FModel, *List);
    if (row && row->ResourceId > 0 && folderTableOpen() && holds(kResourcesRight))
        VisitResource(row->ResourceId, QStringLiteral("Resource cannot be found in the Resources section."));
}

void TFinanceForm::EditContactDetails()
{
    const TFinanceListNode* row = focusedRow(*FModel, *List);
    if (!row || row->ContactId <= 0 || !folderTableOpen() || !holds(kEditContactsRight))
        return;
    // The transaction can still carry the id of a contact that has since been deleted, so the
    // record is looked up before an editor is opened. A closed contacts table gives the same
    // message.
    if (!dm->Contacts || !dm->Contacts->GetActive() || !dm->Contacts->Locate("id", TVariant::FromInteger(row->ContactId))) {
        DynaMessOK(mkError, QStringLiteral("Unable to edit this contact because it no longer exists in the database."));
        return;
    }
    // The contacts slice may be absent, in which case the user is told so instead of the command
    // failing silently.
    if (TContactsSlice* contacts = dm->ContactsSlice())
        contacts->EditContact(row->ContactId);
    else
        DynaMessOK(mkInformation, QStringLiteral("The contact editor is not available in this version of Zentavo yet."));
}

void TFinanceForm::EditResourceDetails()
{
    const TFinanceListNode* row = focusedRow(*FModel, *List);
    // Unlike the contact version there is no lookup here; EditResourceRecord receives the message
    // for a resource that no longer exists.
    if (row && row->ResourceId > 0 && folderTableOpen() && holds(kResourcesRight))
        EditResourceRecord(row->ResourceId,
                           QStringLiteral("Unable to edit this Resource because it no longer exists in the database."));
}

// ---- Export and import

void TFinanceForm::ExportTransactions()
{
    if (!dm || IsSpreadsheetFolder() || !holds(kExportRight))
        return;
    // The view itself is passed, not a list of ids, so the export starts from the list as shown
    // rather than from the selection.
    dm->CallExportTreeListToCSV(List, dm->sd.FilterIndex);
}

void TFinanceForm::ImportTransactions()
{
    // transTableOpen comes first because it proves dm is valid for the folder kind test at the end
    // of the condition.
    if (!transTableOpen() || IsSpreadsheetFolder() || !holds(kImportRight) ||
        LedgerKindOfFolderType(CurrentFinanceFolderType(*dm)) != TLedgerKind::General)
        return;
    QString fileName;
    if (!AskCsvImportFile(QStringLiteral("Velm Zentavo  - Import Transactions from CSV"), fileName))
        return;
    // repaint() draws at once, whereas update() would wait for the event loop, so the area the
    // file dialog covered is redrawn before the import starts.
    repaint();
    TCsvImportRequest request;
    request.Kind = TCsvImportKind::FinanceTransactions;
    request.FileName = fileName;
    // New rows go to the last finance folder recorded in the database state, which is not read
    // from the navigator's focus here.
    request.FolderId = dm->DatabaseState.LastFinanceFolderId;
    request.Fields = importFields();
    // Only a result of 1 lists the folder again; after any other result the list stays as it was.
    if (RunCsvImport(*dm, request, this) == 1)
        dm->ActivateNavigatorNode(NavTree, NavTree->FocusedNode());
}
