// The vault window (see passwords_form.h).
#include "sections/vault/passwords/passwords_form.h"

#include "foundation/controls/program_resources.h"
#include "app/datamodule/dm.h"
#include "app/folders/nav_node_data.h"
#include "app/links/related_links_list.h"
#include "app/navigator/navigator_tree.h"
#include "app/sections/window_helpers.h"
#include "app/settings/app_options.h"
#include "app/settings/database_state.h"
#include "data/front/velm_db.h"
#include "data/front/query_columns.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "platform/cardgrid/contact_grid.h"
#include "foundation/folders/folders.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/finance/frame/item_list_statement.h"
#include "app/dialogs/passwd_change_form.h"
#include "sections/vault/passwords/vault_imports.h"
#include "sections/vault/passwords/vault_item_form.h"
#include "sections/vault/passwords/vault_item_types.h"
#include "sections/vault/passwords/vault_list_model.h"
#include "sections/vault/passwords/vault_lock_password.h"
#include "sections/vault/passwords/vault_secrets.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <memory>

namespace {

// Gives null unless the data module exists, has a database object and is connected, so callers
// test one pointer instead of three conditions. The data module stays the owner. A non-null result
// also proves that dm is set, which several methods below rely on.
TVelmDB* mainDb() { return dm && dm->Zentv && dm->Connected() ? dm->Zentv.get() : nullptr; }

// Without a connected database the answer is false, the same as for a vault that has no password.
bool hasLockPassword()
{
    TVelmDB* db = mainDb();
    return db && vault::HasVaultPassword(*db);
}

const TItemListShape& vaultShape()
{
    // The columns a list entry reads (ReadVaultEntry without the secrets
    // only its card shows, which the card reads when it first shows), quoted
    // as both back ends quote names (Password is a word of the engine's SQL).
    static const TItemListShape shape{
        "Vault", "FolderId", "Name",
        "`id`, `flag1`, `flag2`, `flag3`, `flag4`, `flag5`, `FolderId`, `EntryID`, `Name`, `Description`, "
        "`ItemType`, `CreationDate`, `ExpiryDate`, `UserName`, `Password`"};
    return shape;
}

}  // namespace

namespace {
// The default until the user's own width is loaded.
constexpr int kVaultCardWidth = 200;
// The section CancelAccess goes to when the vault itself was the section before.
constexpr int kHomeSectionCode = 0;
// VaultInstance and RegisterPasswordsWindow write the same 11 out as a number, so the three have
// to change together.
constexpr int kVaultSectionCode = 11;
}

// Describes the vault to the general section form, which takes its names, folder types, rights and
// columns from here. It runs while the base is still being constructed, so it must not touch
// members of this window.
TItemSectionInstance TPasswordsForm::VaultInstance()
{
    TItemSectionInstance i;
    i.SectionCode = 11;
    i.Caption = QStringLiteral("Velm Zentavo  - Passwords");
    i.Word = QStringLiteral("Passwords");
    i.ItemWord = QStringLiteral("Password");
    // These names are the keys the window's layout is stored under. Renaming one leaves the values
    // a user already has unread.
    i.Settings.Section = QStringLiteral("Passwords");
    i.Settings.ListPrefix = QStringLiteral("vstPasswordsList");
    i.Settings.LinksPrefix = QStringLiteral("vstPasswordLinks");
    i.Settings.NavSplitter = QStringLiteral("SplitterPasswords");
    i.Settings.NavPanel = QStringLiteral("PanelPasswordsNav");
    i.Settings.DetSplitter = QStringLiteral("SplitterPasswordsDet");
    i.Settings.DetPanel = QStringLiteral("PanelPasswordsDet");
    i.Settings.GridPrefix = QStringLiteral("PasswordGrid.");
    i.Settings.HasThumbnails = false;
    i.Settings.WritesPlacement = true;
    i.TreeName = QStringLiteral("vstPasswordsTree");
    i.ListName = QStringLiteral("vstPasswordsList");
    i.JumpBarName = QStringLiteral("PasswordJumpBar");
    i.DetailsName = QStringLiteral("rvePasswordsDet");
    i.LinksName = QStringLiteral("vstPasswordLinks");
    // The same two types that LoadItemList accepts and MakeVaultFolders creates; a folder of
    // another type lists nothing here.
    i.TopFolderType = kVaultTopFolderType;
    i.FolderType = kVaultFolderType;
    i.ItemTable = QStringLiteral("Vault");
    // OpenVault reads the expanded nodes back under this key.
    i.ExpandedNodesKey = QStringLiteral("VaultTreeExpandedNodes");
    i.HasCardView = true;
    i.HasTogglePanels = true;
    i.AddRight = kAddVault;
    i.EditRight = kEditVault;
    i.DeleteRight = kDeleteVault;
    i.RootRight = kAccessVaultRoot;
    i.DeleteWording = TFolderDeleteWording::SubItems;
    i.RecordTabCaptions = {QStringLiteral("&Details"), QStringLiteral("&Comments")};
    // Pointers to members, so the base can reach the option in the data module without knowing
    // which section it serves. OpenVault reads the same field directly, where 0 stands for the
    // card view.
    i.ViewMode = &TAppOptions::CurrentPasswordListViewMode;
    i.CurrentFolder = &TDatabaseStateOptions::LastPasswordFolderId;
    i.ItemTableObject = &Tdm::Vault;
    i.HasItemFlags = true;
    i.HasCommentsEditor = true;
    // The comments tab is stored in this column of the Vault table, despite the different word.
    i.CommentsColumn = QStringLiteral("Notes");
    return i;
}

// The order matters: the lock and the model come first, then the actions and the access panel that
// use them, then the defaults, and only then the saved settings, which overwrite the defaults and
// need the actions to exist. Nothing is listed here; the first items are read when FirstShow leads
// to OpenVault.
TPasswordsForm::TPasswordsForm(QWidget* Owner) : TItemSectionForm(VaultInstance(), Owner)
{
    if (dm) {
        FLock.Clock = [] { return dm ? std::int64_t(dm->MonotonicSeconds()) : std::int64_t(0); };
        // The leave time lives in the data module and is handed out by reference, so it outlasts
        // this window: a vault window created later goes on from the same value.
        FLock.LeaveTime = []() -> double& { return dm->VaultLeaveTime; };
        FLock.Create({dm->Options.VaultLockTimed, dm->Options.VaultTimeout_value});
    }
    // With no database yet the query stays empty, and LoadItemList creates it when it is first
    // needed.
    if (TVelmDB* db = mainDb())
        FQuery = std::make_unique<TVelmDBQuery>(db);
    FModel = new TVaultListModel(this);
    // The grid asks for a card's contents through this function, so cards are filled one by one as
    // needed and not all at loading.
    Grid->FillCell = [this](TcgCellObject& Card) { fillCard(Card); };
    // The model calls back here when it needs secrets that LoadItemList left unread because stars
    // were shown.
    FModel->ReadListSecrets = [this] { readListSecrets(); };
    if (dm) {
        FModel->FlagName = [](int FlagId) {
            QString name;
            if (dm)
                dm->GetFlagName(FlagId, false, name);
            return name;
        };
        // -1 means no picture.
        FModel->FlagImage = [](int FlagId) { return dm ? dm->GetFlagImageIndex(FlagId) : -1; };
        FModel->TypeImages = dm->ImageListSmall;
        FModel->FlagImages = dm->ImageListFlagMarkers;
    }
    // The header has no sections until it has a model, so the column widths are set only after
    // this.
    SetListModel(FModel);
    for (int column = 0; column < kVaultColumnCount; ++column)
        List->header()->resizeSection(column, VaultColumnWidth(column));
    // The first picture is the default; a stored choice replaces it in LoadOwnSettings.
    GuardianImageFile = GuardianImageFolder() + QStringLiteral("001.png");
    buildVaultActions();
    buildItemCommands();
    buildAccessPanel();
    // Until the user sets them: cards wide enough for an item's name and
    // its user name, and secrets shown as stars.
    FSettings.CardWidth = kVaultCardWidth;
    // setChecked does not emit triggered, so the action's handler does not run and the model has
    // to be told separately on the next line.
    actHidePasswords->setChecked(true);
    FModel->Stars = true;
    LoadWindowSettings();
    // Needs both the label made by buildAccessPanel and the file name that the settings may have
    // changed.
    LoadGuardianImage();
    // The section's folders exist before the data module fills the tree.
    if (dm && TableOpen(dm->Folders))
        MakeVaultFolders(*dm);
    placeAccessPanel();
}

TPasswordsForm::~TPasswordsForm()
{
    // The entries point into the grid's cards: they go first, overwritten.
    FModel->Clear();
}

// ---- Building

void TPasswordsForm::buildVaultActions()
{
    actLockVault = new QAction(QStringLiteral("Lock Vault"), this);
    actLockVault->setObjectName(QStringLiteral("actLockVault"));
    actLockVault->setShortcut(QKeySequence(QStringLiteral("Ctrl+L")));
    // The shortcut works only while the focus is in this window or one of its children, and for
    // that the action also has to be added to the window itself.
    actLockVault->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    actLockVault->setToolTip(QStringLiteral("Locks the Vault and goes back to the password screen"));
    addAction(actLockVault);
    connect(actLockVault, &QAction::triggered, this, [this] { LockVault(); });
    actChangeVaultPassword = new QAction(QStringLiteral("Set or Change Vault Password"), this);
    actChangeVaultPassword->setObjectName(QStringLiteral("actChangeVaultPassword"));
    addAction(actChangeVaultPassword);
    connect(actChangeVaultPassword, &QAction::triggered, this, [this] { ChangeVaultPassword(); });
    actHidePasswords = new QAction(QStringLiteral("Show Passwords as Stars"), this);
    actHidePasswords->setObjectName(QStringLiteral("actHidePasswords"));
    actHidePasswords->setToolTip(QStringLiteral("Shows Passwords as Stars (*)"));
    actHidePasswords->setCheckable(true);
    addAction(actHidePasswords);
    // Connected to triggered and not to toggled, so that only the user's click reloads the list
    // and setting the mark from the settings does not. The model gets the new state before the
    // reload, which decides by the action's mark whether secrets are read.
    connect(actHidePasswords, &QAction::triggered, this, [this] {
        FModel->Stars = actHidePasswords->isChecked();
        ReloadItemList();
    });

    // The base's File menu carries the lock commands first.
    QMenuBar* bar = tbMainMenu();
    // The File menu is taken to be the first entry of the bar. An empty bar, or a first entry
    // without a menu, gives null and a new menu is made.
    smFile = bar->actions().isEmpty() ? nullptr : bar->actions().first()->menu();
    if (!smFile) {
        smFile = new QMenu(QStringLiteral("&File"), this);
        bar->insertMenu(bar->actions().isEmpty() ? nullptr : bar->actions().first(), smFile);
    }
    // The old first entry is remembered before anything is inserted. Each insertion goes in front
    // of it, so the new entries keep the order of the calls; with an empty menu it is null and
    // they are appended.
    QAction* first = smFile->actions().isEmpty() ? nullptr : smFile->actions().first();
    smFile->insertAction(first, actLockVault);
    smFile->insertAction(first, actChangeVaultPassword);
    smFile->insertSeparator(first);
    buildImportCommands(first);
    smView->addSeparator();
    smView->addAction(actHidePasswords);
    tbList->addSeparator();
    tbList->addAction(actHidePasswords);
    tbMain()->addAction(actLockVault);
    // The lock state and the rights may have changed since the menu was last open, so the entries
    // are refreshed just before it shows.
    for (QMenu* menu : {smFile, smView})
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateFrameActions(); });
}

// Builds the password screen as a child widget laid over the section's area, not as a dialog, so
// the rest of the program stays usable while the vault is locked. The box holds the picture, the
// password row and the picture chooser.
void TPasswordsForm::buildAccessPanel()
{
    PanelAccess = new QWidget(this);
    PanelAccess->setObjectName(QStringLiteral("PanelAccess"));
    // A child widget paints no background of its own by default, and the section beneath would
    // show through.
    PanelAccess->setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(PanelAccess);
    outer->addStretch(1);
    velmPanel1 = new QWidget(PanelAccess);
    velmPanel1->setObjectName(QStringLiteral("velmPanel1"));
    velmPanel1->setAutoFillBackground(true);
    velmPanel1->setFixedWidth(460);
    auto* inner = new QVBoxLayout(velmPanel1);
    Image2 = new QLabel(velmPanel1);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setAlignment(Qt::AlignCenter);
    Image2->setMinimumHeight(96);
    inner->addWidget(Image2);
    auto* title = new QLabel(QStringLiteral("Protected Vault Access"), velmPanel1);
    QFont big = title->font();
    big.setBold(true);
    big.setPointSize(big.pointSize() + 4);
    title->setFont(big);
    inner->addWidget(title);
    auto* text = new QLabel(QStringLiteral("A password is required to unlock and enter the Vault. Please enter your "
                                           "Vault Password in the input box below, then click on OK."),
                            velmPanel1);
    text->setWordWrap(true);
    inner->addWidget(text);
    auto* group = new QGroupBox(QStringLiteral(" Enter Vault Password "), velmPanel1);
    auto* row = new QHBoxLayout(group);
    edPass = new QLineEdit(group);
    edPass->setObjectName(QStringLiteral("edPass"));
    edPass->setEchoMode(QLineEdit::Password);
    // 42 is the character code of the asterisk, so the box shows stars instead of the style's own
    // dots.
    edPass->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    // eventFilter handles Enter and Escape typed in this box.
    edPass->installEventFilter(this);
    velmButton1 = new QPushButton(QStringLiteral("&OK"), group);
    velmButton1->setObjectName(QStringLiteral("velmButton1"));
    // Cancel (and Escape anywhere on the panel) leaves the vault locked and
    // goes back to the section shown before it.
    btnCancelAccess = new QPushButton(QStringLiteral("&Cancel"), group);
    btnCancelAccess->setObjectName(QStringLiteral("btnCancelAccess"));
    row->addWidget(edPass, 1);
    row->addWidget(velmButton1);
    row->addWidget(btnCancelAccess);
    connect(velmButton1, &QPushButton::clicked, this, [this] { velmButton1Click(); });
    connect(btnCancelAccess, &QPushButton::clicked, this, [this] { CancelAccess(); });
    // Covers the rest of the panel, such as the buttons, while it or one of its children has the
    // focus.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), PanelAccess);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, [this] { CancelAccess(); });
    inner->addWidget(group);
    auto* pictures = new QToolBar(velmPanel1);
    pictures->setObjectName(QStringLiteral("tbGuardian"));
    SpTBXSubmenuItem3 = new QMenu(QStringLiteral("Change image below:"), pictures);
    SpTBXSubmenuItem3->setObjectName(QStringLiteral("SpTBXSubmenuItem3"));
    // The entries are made anew at each opening, so pictures added to or removed from the folder
    // show up and the mark is on the current one.
    connect(SpTBXSubmenuItem3, &QMenu::aboutToShow, this, [this] { rebuildGuardianMenu(); });
    auto* chooser = new QToolButton(pictures);
    chooser->setText(SpTBXSubmenuItem3->title());
    chooser->setMenu(SpTBXSubmenuItem3);
    chooser->setPopupMode(QToolButton::InstantPopup);
    pictures->addWidget(chooser);
    SpTBXItem33 = pictures->addAction(QStringLiteral("Previous"));
    SpTBXItem33->setObjectName(QStringLiteral("SpTBXItem33"));
    SpTBXItem33->setToolTip(QStringLiteral("Previous Guardian Image"));
    SpTBXItem32 = pictures->addAction(QStringLiteral("Next"));
    SpTBXItem32->setObjectName(QStringLiteral("SpTBXItem32"));
    SpTBXItem32->setToolTip(QStringLiteral("Next Guardian Image"));
    // True steps backwards.
    connect(SpTBXItem33, &QAction::triggered, this, [this] { StepGuardianImage(true); });
    connect(SpTBXItem32, &QAction::triggered, this, [this] { StepGuardianImage(false); });
    inner->addWidget(pictures);
    auto* centre = new QHBoxLayout;
    centre->addStretch(1);
    centre->addWidget(velmPanel1);
    centre->addStretch(1);
    outer->addLayout(centre);
    // Twice the stretch below as above places the box a little higher than the middle.
    outer->addStretch(2);
    // Locked() reads FLock, which the constructor has set up by now.
    PanelAccess->setVisible(Locked());
    // The panel is no child of this area and gets no layout from it. Watching the area's events
    // lets the panel follow its size and position.
    if (PanelBodyBack())
        PanelBodyBack()->installEventFilter(this);
}

void TPasswordsForm::placeAccessPanel()
{
    if (!PanelAccess)
        return;
    // Over the section's own area only: the menus, the toolbars and the
    // section bar around it stay in reach while the vault is locked.
    QWidget* area = PanelBodyBack();
    // The area's corner is translated into the window's coordinates, because the panel's parent is
    // the window. Without an area the panel covers the whole window.
    PanelAccess->setGeometry(area ? QRect(area->mapTo(this, QPoint(0, 0)), area->size()) : rect());
    // Brings the panel in front of its sibling widgets, which could otherwise cover it.
    PanelAccess->raise();
}

// Leaves the vault locked and changes the section; it does nothing when the vault is open. If the
// section before was the vault itself (11), going back would only show this panel again, so
// section 0 is shown instead.
void TPasswordsForm::CancelAccess()
{
    if (!Locked() || !dm)
        return;
    edPass->clear();
    const int before = dm->SectionBefore();
    dm->ShowSection(before == kVaultSectionCode ? kHomeSectionCode : before);
}

// Does two jobs: it handles the keys of the password box, and it keeps the access panel over the
// section's area when that area is resized or moved. Other events go on to the base, which has its
// own use for the filter.
bool TPasswordsForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == edPass && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter is the OK button; the key goes no further.
            velmButton1Click();
            return true;
        }
        // Returning true ends the key here, so one press cancels once.
        if (key == Qt::Key_Escape) {
            CancelAccess();
            return true;
        }
    }
    if ((Event->type() == QEvent::Resize && Watched == this) ||
        ((Event->type() == QEvent::Resize || Event->type() == QEvent::Move) && Watched == PanelBodyBack()))
        placeAccessPanel();
    return TItemSectionForm::eventFilter(Watched, Event);
}

// Minimising locks the vault only if the window has no parent, FormsMode is not 0 and the
// VaultLockMinimize option is on. LockVault can still answer with the offer to set a password
// instead of locking.
void TPasswordsForm::changeEvent(QEvent* Event)
{
    TItemSectionForm::changeEvent(Event);
    // Without a main window holding the sections, the vault's own window
    // counts as the one minimised.
    if (Event->type() == QEvent::WindowStateChange && isMinimized() && !parentWidget() && dm &&
        dm->FormsMode() != 0 && dm->Options.VaultLockMinimize && !Locked())
        LockVault();
}

// ---- Settings

void TPasswordsForm::LoadOwnSettings(TvelmRegistry& Registry)
{
    // Each value is read only if it was stored, so on a first run the constructor's defaults stay.
    if (Registry.ValueExists(QStringLiteral("VaultGuardianImageFile")))
        GuardianImageFile = Registry.ReadString(QStringLiteral("VaultGuardianImageFile"));
    if (Registry.ValueExists(QStringLiteral("HidePasswords")))
        actHidePasswords->setChecked(Registry.ReadBool(QStringLiteral("HidePasswords")));
    // Copied even when nothing was stored, so the action and the model cannot disagree.
    FModel->Stars = actHidePasswords->isChecked();
}

// The counterpart of LoadOwnSettings; the value names have to be the same in both.
void TPasswordsForm::SaveOwnSettings(TvelmRegistry& Registry)
{
    Registry.WriteString(QStringLiteral("VaultGuardianImageFile"), GuardianImageFile);
    Registry.WriteBool(QStringLiteral("HidePasswords"), actHidePasswords->isChecked());
}

// ---- Lists and cards

bool TPasswordsForm::StarsShown() const { return actHidePasswords->isChecked(); }

// The current item is kept in the data module and not in this window; without a data module the
// answer is -1, no item.
int TPasswordsForm::CurrentItemId() const { return dm ? dm->CurrentVaultItemID : -1; }

void TPasswordsForm::SetCurrentItemId(int Id)
{
    if (dm)
        dm->CurrentVaultItemID = Id;
}

// The card belongs to the grid and is gone after EmptyContent, so the pointer must not be kept. A
// row without an entry gives null.
TcgCellObject* TPasswordsForm::CardOfRow(int Row) const
{
    TVaultNodeData* entry = FModel->EntryAt(Row);
    return entry ? entry->Card : nullptr;
}

void TPasswordsForm::SortList(int Column, bool Ascending) { TItemSectionForm::SortList(Column, Ascending); }

// Takes all item content out of the window: list, cards, preview and comments. Changed comments
// are dropped without a question, so LoadItemList and ShowAccessPanel call askSaveComments before
// it.
void TPasswordsForm::EmptyContent()
{
    // The entries point to their cards, so the model is emptied before the grid removes the cards.
    FModel->Clear();
    Grid->ClearCells();
    Grid->Refresh();
    DetailsView->clear();
    if (LinksList)
        LinksList->clearSelection();
    // The comments editor held a deciphered document.
    if (CommentsEditor) {
        CommentsEditor->LoadFromXMLStringClean(std::string());
        // Emptying the editor must not count as the user's change, or the next question about
        // saving would concern a blank text.
        CommentsEditor->setIsModified(false);
    }
    // -1 means that no item's comments are loaded.
    CommentsItemId = -1;
}

// Reads the rows of a folder into entries, gives each entry a card, hands the entries to the model
// and sorts them. It returns early, reading nothing, while the vault is locked, the table is
// closed or the folder is of another type.
void TPasswordsForm::LoadItemList(const TNavNodeData* FolderNode)
{
    TVelmDB* db = mainDb();
    if (Locked() || !db || !TableOpen(dm->Vault) || !FolderNode ||
        (FolderNode->FolderType != kVaultTopFolderType && FolderNode->FolderType != kVaultFolderType))
        return;
    // Copied before the question about comments comes up, so the rest does not depend on the
    // tree's node still being there.
    const TNavNodeData node = *FolderNode;
    const bool top = node.FolderType == kVaultTopFolderType;
    askSaveComments();
    EmptyContent();
    // The list has already been emptied, so without the right the top folder shows nothing instead
    // of the former folder's items.
    if (top && !dm->HasPermission(kAccessVaultRoot))
        return;
    // The top folder passes no folder ids and relies on the flag instead; other folders pass the
    // ids ListFolderIds gives for them. The jump bar narrows the result further.
    const TItemListStatement statement =
        BuildItemListStatement(vaultShape(), top, top ? std::vector<int>{} : ListFolderIds(node), JumpBarIndex());
    vault::TVaultKeyChain& keys = vault::VaultKeysFor(*db);
    // This may leave the chain without a key. The reading below then passes null instead of a key.
    keys.OpenWithKeyring();
    // Rows collect in a local vector, so an error halfway leaves the window empty and not half
    // filled.
    std::vector<std::unique_ptr<TVaultNodeData>> entries;
    try {
        if (!FQuery)
            FQuery = std::make_unique<TVelmDBQuery>(db);
        // On the local engine the rows are read where they are stored and
        // put in name order here: its ORDER BY would first copy every row,
        // secrets and comments with it, into a sorted table.
        const bool local = db->Kind() == dbkLocal;
        TItemListStatement run = statement;
        if (local)
            run.Sql = run.UnorderedSql;
        // Set on each run, because the same query object is used again; it is put back to false
        // after closing.
        FQuery->SetReadInPlace(local);
        PrepareItemListQuery(*FQuery, run);
        FQuery->Open();
        TVaultColumnKinds kinds;
        // With stars shown the list shows no secret: none is read yet.
        const bool stars = StarsShown();
        // Records for each row whether the stored name is NULL. It is filled in step with entries,
        // so the same index means the same row in both when the names are sorted.
        std::vector<bool> unnamed;
        // The column is looked up once here instead of once for each row.
        const TQueryColumn name(*FQuery, "Name");
        {
            // The table's lock and page maps are taken once for the walk.
            const TVelmDBReadBatch batch(*FQuery);
            for (FQuery->First(); !FQuery->GetEof(); FQuery->Next()) {
                // The last argument asks for the list's secrets only when they will be shown in
                // clear. With stars on, readListSecrets fetches them later if the model needs
                // them.
                entries.push_back(ReadVaultEntry(*FQuery, keys.HasKey() ? &keys.Key() : nullptr, kinds, false, !stars));
                unnamed.push_back(name.IsNull());
            }
        }
        FQuery->Close();
        FQuery->SetReadInPlace(false);
        if (local)
            SortVaultEntriesByStoredName(entries, unnamed);
    } catch (const std::exception& e) {
        // An exception can leave the query open or still reading in place, so a fresh one takes
        // its place for the next load.
        FQuery = std::make_unique<TVelmDBQuery>(db);
        DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
        return;
    }
    const TVaultCardOptions options = cardOptions();
    // The cards are added while the entries are still in this vector. Each entry is a heap object
    // of its own, so its address stays the same when the vector is moved into the model.
    for (auto& entry : entries) {
        // A Flag1 of 0 means no flag, so no picture is looked up.
        if (entry->Flag1 > 0)
            entry->FlagImageIndex = dm->GetFlagImageIndex(entry->Flag1);
        AddVaultCard(*Grid, *entry, options);
    }
    // Counted before the move below leaves the vector empty.
    const int loaded = int(entries.size());
    FModel->Stars = StarsShown();
    // Painting is held back until the sort is done, so the rows never appear in the order they
    // were loaded.
    List->setUpdatesEnabled(false);
    FModel->Load(std::move(entries));
    FModel->Sort(SortColumn(), SortAscending());
    List->setUpdatesEnabled(true);
    Grid->ArrangeCells(true);
    Grid->Refresh();
    // Only a whole folder's listing says how many items it holds.
    if (!top && JumpBarIndex() == 0)
        CorrectFolderCount(node, loaded);
}

void TPasswordsForm::ShowItemPreview(int ItemId) { ShowVaultItemPreview(ItemId); }

// ---- Navigator

void TPasswordsForm::InitNavigatorTree()
{
    if (!dm || !TableOpen(dm->Folders))
        return;
    // Repeated here although the constructor does it too, since the folders table may not have
    // been open then. When the top folder exists the call returns at once.
    MakeVaultFolders(*dm);
    ShowTopFolderNode(QStringLiteral("Vault"), kVaultTopFolderImage);
}

// ---- Lock and access panel

void TPasswordsForm::FirstShow()
{
    UpdateLook();
    placeAccessPanel();
    // The lock decides between three ways: open and then offer to set a password, ask for the
    // password, or simply open. It is told only whether a password exists.
    switch (FLock.FirstShow(hasLockPassword())) {
    case TVaultLock::TFirstShow::OpenAndOffer:
        OpenVault();
        // The offer comes once the window is up.
        QTimer::singleShot(0, this, [this] { WMOfferVaultPassword(); });
        break;
    case TVaultLock::TFirstShow::ShowPanel: ShowAccessPanel(); break;
    case TVaultLock::TFirstShow::Open: OpenVault(); break;
    }
}

// Shows what fits the lock's state, so it can be called after either result of a password try: an
// open vault goes on to OpenVault, a locked one is emptied and covered.
void TPasswordsForm::ShowAccessPanel()
{
    if (!Locked()) {
        OpenVault();
        return;
    }
    askSaveComments();
    EmptyContent();
    // The panel only covers the section for the eye. Disabling it also keeps the keyboard and
    // focus away from the widgets underneath.
    Body->setEnabled(false);
    PanelAccess->show();
    // The area may have changed its size while the panel was hidden.
    placeAccessPanel();
    if (edPass->isVisible())
        edPass->setFocus(Qt::OtherFocusReason);
    UpdateFrameActions();
}

// Brings the section up once the lock is open; it never unlocks by itself. The tree is filled
// before its nodes are expanded and a folder is selected, since both steps look for existing
// nodes.
void TPasswordsForm::OpenVault()
{
    if (Locked())
        return;
    PanelAccess->hide();
    Body->setEnabled(true);
    FLock.Stamp();
    InitNavigatorTree();
    if (dm) {
        dm->LoadTreeExpandedNodes(Instance().ExpandedNodesKey, NavTree);
        // The remembered folder may be unset or deleted. If 57 was stored and the tree has no node
        // 57, the top folder is selected instead.
        int folder = dm->DatabaseState.LastPasswordFolderId;
        if (folder <= 0 || !dm->FindNodeById(NavTree, folder))
            folder = dm->GetFolderIdByType(kVaultTopFolderType);
        dm->SelectNodeById(NavTree, folder);
    }
    ShowCardView(dm && dm->Options.CurrentPasswordListViewMode == 0);
    // There are two tabs, so a stored value is forced into 0 to 1: 5 becomes 1 and -1 becomes 0.
    RecordTabs->SetTabIndex(std::clamp(RecordTabsTag, 0, 1));
    // isVisibleTo answers for the chosen view even before the window itself is on screen, where
    // isVisible would still say no.
    if (List->isVisibleTo(this))
        List->setFocus(Qt::OtherFocusReason);
    else
        Grid->setFocus(Qt::OtherFocusReason);
    UpdateFrameActions();
}

// Checks the typed password and passes the result to the lock; ShowAccessPanel then either opens
// the vault or shows the box again for another try. An empty box is ignored without an error.
void TPasswordsForm::velmButton1Click()
{
    QString typed = edPass->text();
    if (typed.isEmpty())
        return;
    TVelmDB* db = mainDb();
    // Without a database the try counts as wrong.
    const bool verified = db && vault::VerifyVaultPassword(*db, typed);
    // The copy is overwritten before any message comes up, because a message can stay open as long
    // as the user likes.
    vault::WipeText(typed);
    // The box never keeps a try.
    edPass->clear();
    if (!verified)
        DynaMessOK(mkError, QStringLiteral("The password you have entered is incorrect."));
    FLock.Unlock(verified);
    ShowAccessPanel();
}

// Asks whether to set a password and goes on to ChangeVaultPassword if the user agrees. It does
// nothing when the option is off or a question is already open.
void TPasswordsForm::offerPassword()
{
    // Asked once at a time: a section change while the question or the
    // dialog is up runs the lock command again.
    if (!dm || !dm->Options.ConfirmVaultPasswordIsNeeded || FAskingPassword)
        return;
    // The program may close this window while the question is open.
    const QPointer<TPasswordsForm> self(this);
    // The flag also turns ChangeVaultPassword away, so the command cannot open its dialog on top
    // of this question.
    FAskingPassword = true;
    bool ticked = false;
    const bool set =
        DynaMessCustom2DontShow(dm->Options.ConfirmVaultPasswordIsNeeded, mkWarning,
                                QStringLiteral("You have not set a password for your Vault section. In order to protect "
                                               "your confidential information in Vault, you need to set a password"),
                                QString(), QStringLiteral("&Set Password..."), QStringLiteral("&Cancel"),
                                &ticked) == mrYesSlot;
    // "Don't show this again." holds whichever button closed the warning:
    // it is a reminder, and Cancel is the usual answer to one.
    if (ticked && dm)
        dm->Options.ConfirmVaultPasswordIsNeeded = false;
    // From here on members are used, so the window has to be still there. The option above is
    // written first because it belongs to the data module and not to the window.
    if (!self)
        return;
    // Must be cleared before the call below, which returns at once while the flag is set.
    FAskingPassword = false;
    if (set)
        ChangeVaultPassword();
}

void TPasswordsForm::WMOfferVaultPassword()
{
    // The offer at opening is queued: a user who has already gone on to
    // another section is not asked about the vault there.
    if (isVisible())
        offerPassword();
}

// The lock itself changes state in LockCommand. When that answers with an offer, the vault stays
// open and the user is asked to set a password; otherwise the content is removed and the panel
// shown.
void TPasswordsForm::LockVault()
{
    if (Locked())
        return;
    if (FLock.LockCommand(hasLockPassword()) == TVaultLock::TLockCommand::Offer) {
        offerPassword();
        return;
    }
    // Removes anything left in the box, so the panel comes up empty.
    edPass->clear();
    ShowAccessPanel();
}

// Runs in steps: show the dialog, take its three texts, compare the new ones, verify the existing
// one, store. Each way out after the texts are taken overwrites them first, and a refusal leaves
// the stored password as it was.
void TPasswordsForm::ChangeVaultPassword()
{
    TVelmDB* db = mainDb();
    if (Locked() || !db || FAskingPassword)
        return;
    // The dialog lives on the heap as this window's child: when the program
    // closes the window while the dialog is open (quitting, a database
    // handed over), the window takes the dialog with it and nothing below
    // runs on either.
    const QPointer<TPasswordsForm> self(this);
    const QPointer<TPasswdChangeForm> dialog(new TPasswdChangeForm(this));
    dialog->Label7->setText(QStringLiteral("Vault"));
    dialog->CheckExistingPassword = [db](const QString& Existing) { return vault::VerifyVaultPassword(*db, Existing); };
    dialog->setWindowTitle(QStringLiteral("Zentavo - Assign or Change Vault Password"));
    dialog->HideOptions();
    FAskingPassword = true;
    // Returns only when the dialog is closed, and the program goes on handling events meanwhile.
    // That is why the window and the dialog are each checked before they are used again.
    const int answer = PresentPasswdChange(*dialog);
    if (!self)
        return;
    FAskingPassword = false;
    if (!dialog)
        return;
    // From here each return deletes the dialog through this owner, without waiting for the window
    // to go.
    const std::unique_ptr<TPasswdChangeForm> owned(dialog.data());
    if (answer != QDialog::Accepted)
        return;
    QString existing = dialog->TeEdit1->text(), fresh = dialog->TeEdit2->text(), again = dialog->TeEdit3->text();
    // The boxes are emptied once their texts are copied, so only the three local strings remain to
    // be overwritten.
    dialog->TeEdit1->clear();
    dialog->TeEdit2->clear();
    dialog->TeEdit3->clear();
    const auto wipe = [&] {
        for (QString* text : {&existing, &fresh, &again})
            vault::WipeText(*text);
    };
    if (fresh != again) {
        // Overwritten before the message, which waits for the user.
        wipe();
        DynaMessOK(mkError, QStringLiteral("Both of the NEW Vault passwords must be the same. The existing Vault "
                                           "password has not been changed."));
        return;
    }
    // Verified here again, whatever the dialog's own check has said: storing depends on this
    // result alone.
    if (!vault::VerifyVaultPassword(*db, existing)) {
        wipe();
        DynaMessOK(mkError, QStringLiteral("You must enter the EXISTING Vault password in order to change it to a new "
                                           "one. The existing Vault password has not been changed."));
        return;
    }
    bool stored = false;
    QString refusal;
    {
        // Override cursors form a stack, so this needs its matching restore, which comes before
        // any message is shown.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        stored = vault::SetVaultPassword(*db, fresh, &refusal);
        QApplication::restoreOverrideCursor();
    }
    // An empty new password means removing the password. This is noted before wipe() overwrites
    // the text it is read from.
    const bool removed = fresh.isEmpty();
    wipe();
    if (!stored) {
        // If storing gave a reason, the message shows that reason; otherwise it uses the general
        // wording.
        DynaMessOK(mkError, refusal.isEmpty() ? QStringLiteral("Error occurred on changing the Vault password.")
                                              : refusal + QStringLiteral(" The existing Vault password has not been "
                                                                         "changed."));
        return;
    }
    DynaMessOK(mkInformation, QStringLiteral("New Vault password was set successfully."));
    if (removed)
        DynaMessOK(mkInformation, QStringLiteral("The Vault has no password now: it opens only for this user on this "
                                                 "computer, through the desktop's keyring."));
    // The messages above also let events run, so the window is checked once more.
    if (self)
        UpdateFrameActions();
}

// ---- Guardian pictures

QString TPasswordsForm::GuardianImageFolder() const
{
    // Ends with a slash, so a file name can be appended directly.
    return ProgramFolder() + QStringLiteral("/System/PreviewCards/Vault/Guardian Images/");
}

// Gives full paths in the form GuardianImageFile uses, so the two can be compared as they stand.
// Sorting without regard to case fixes the order of both the menu and the stepping.
QStringList TPasswordsForm::GuardianImageFiles() const
{
    QStringList names = QDir(GuardianImageFolder()).entryList({QStringLiteral("*.png")}, QDir::Files);
    std::sort(names.begin(), names.end(),
              [](const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
    QStringList paths;
    for (const QString& name : names)
        paths << GuardianImageFolder() + name;
    return paths;
}

void TPasswordsForm::rebuildGuardianMenu()
{
    // clear() also deletes the actions the menu owns, and their connections with them, so repeated
    // openings do not pile up entries.
    SpTBXSubmenuItem3->clear();
    // Only the file name is compared, in lower case: a stored path to 003.PNG in another folder
    // still marks the entry 003.
    const QString chosen = QFileInfo(GuardianImageFile).fileName().toLower();
    for (const QString& path : GuardianImageFiles()) {
        const QString base = QFileInfo(path).completeBaseName();
        QAction* item = SpTBXSubmenuItem3->addAction(base);
        item->setCheckable(true);
        item->setChecked((base + QStringLiteral(".png")).toLower() == chosen);
        // The name is captured by value, since the loop's variable is gone by the time of the
        // click.
        connect(item, &QAction::triggered, this, [this, base] { GuardianImageClick(base); });
    }
    SpTBXSubmenuItem3->addSeparator();
    // Has no handler; choosing it just closes the menu.
    SpTBXSubmenuItem3->addAction(QStringLiteral("Cancel"));
}

void TPasswordsForm::GuardianImageClick(const QString& BaseName)
{
    // Built the same way as the paths of GuardianImageFiles, so StepGuardianImage can find the
    // chosen picture in its list.
    GuardianImageFile = GuardianImageFolder() + BaseName + QStringLiteral(".png");
    LoadGuardianImage();
}

void TPasswordsForm::StepGuardianImage(bool Backwards)
{
    const QStringList files = GuardianImageFiles();
    // An exact comparison of the paths. A picture that is not in the folder's list gives -1, and
    // stepping does nothing.
    const qsizetype at = files.indexOf(GuardianImageFile);
    if (at < 0 || files.isEmpty())
        return;
    const qsizetype count = files.size();
    // Going back adds count - 1 instead of subtracting 1, which keeps the number from turning
    // negative. With 5 files, back from 0 gives (0 + 4) % 5 = 4, and forward from 4 gives 5 % 5 =
    // 0.
    GuardianImageFile = files[(at + (Backwards ? count - 1 : 1)) % count];
    LoadGuardianImage();
}

// Puts the chosen picture into the panel. If the file is missing or cannot be read, the former
// picture and its marks stay.
void TPasswordsForm::LoadGuardianImage()
{
    QPixmap picture;
    if (QFileInfo::exists(GuardianImageFile) && picture.load(GuardianImageFile)) {
        // Fitted into a square of 96, the label's minimum height, without distorting it.
        Image2->setPixmap(picture.scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        // The shipped pictures are the program's own drawings, named so that
        // what the panel shows can be traced to them.
        const QFileInfo file(GuardianImageFile);
        // The file 001.png gives GUARDIAN_001. The mark is set only if the file lies in the
        // program's own folder and such a resource exists; otherwise an empty list removes the
        // mark of the picture before.
        const QString name = QStringLiteral("GUARDIAN_") + file.completeBaseName();
        if (QDir(file.path()) == QDir(GuardianImageFolder()) &&
            ProgramResourceExists(QStringLiteral("PNGGRAPHIC"), name))
            MarkProgramPictures(Image2, {{QStringLiteral("PNGGRAPHIC"), name}});
        else
            MarkProgramPictures(Image2, {});
    }
}

// ---- Look, update rules, closing

void TPasswordsForm::UpdateLook()
{
    TItemSectionForm::UpdateLook();
    // The box takes the window colour and the panel around it the button face colour, so the box
    // stands out. Both fill their background, which is what makes the palette's Window colour
    // show.
    QPalette palette = velmPanel1->palette();
    palette.setColor(QPalette::Window, ToQColor(ThemePalette.Window));
    velmPanel1->setPalette(palette);
    QPalette back = PanelAccess->palette();
    back.setColor(QPalette::Window, ToQColor(ThemePalette.BtnFace));
    PanelAccess->setPalette(back);
}

// Sets the vault's own actions by the lock's state. While locked, the two lock commands disappear
// altogether, but the stars action only turns grey.
void TPasswordsForm::UpdateOwnActions()
{
    const bool open = !Locked();
    for (QAction* action : {actLockVault, actChangeVaultPassword}) {
        action->setEnabled(open);
        action->setVisible(open);
    }
    actHidePasswords->setEnabled(open);
    // The import actions may not exist, so each pointer is tested first.
    for (QAction* import : {SpTBXItem37, SpTBXItem38})
        if (import)
            import->setEnabled(MayImport());
    updateItemCommands();
}

// Notes the time for the lock, then takes the content out, so a closed window keeps no deciphered
// items.
void TPasswordsForm::FormClose()
{
    FLock.Stamp();
    EmptyContent();
}

// Finds or creates the section's top folder and returns its id; a result of 0 or less means it
// could not be made. An existing top folder is returned at once, so repeated calls add nothing,
// and a General folder the user deleted is not created again.
int MakeVaultFolders(Tdm& Module)
{
    int top = Module.GetFolderIdByType(kVaultTopFolderType);
    if (top > 0)
        return top;
    top = Module.AddFolder(0, kVaultTopFolderType, QString(), 0, 0, kVaultTopFolderImage, QStringLiteral("Vault"));
    if (top <= 0)
        return top;
    const int general =
        Module.AddFolder(top, kVaultFolderType, QString(), 1, 0, kVaultFolderImage, QStringLiteral("General"));
    // The first opening then lands in General. If it could not be added, the old value stays and
    // OpenVault falls back to the top folder.
    if (general > 0)
        Module.DatabaseState.LastPasswordFolderId = general;
    return top;
}

// Registers the parts of the program the vault provides: the CSV protectors, the section's window
// and the item editor. The window is only created when the registered function is called.
void RegisterPasswordsWindow()
{
    RegisterVaultCsvProtectors();
    RegisterSectionWindow(11, [](int) -> TBaseSubForm* { return new TPasswordsForm; });
    RegisterVaultItemEditor();
}

// Needs a data module. Both callers reach it only after mainDb() gave a database, which includes
// that test.
TVaultCardOptions TPasswordsForm::cardOptions() const
{
    TVaultCardOptions options;
    options.Stars = StarsShown();
    options.LineImages = dm->ImageListSmall;
    options.FlagImages = dm->ImageListFlagMarkers;
    return options;
}

// Fills one card when the grid asks for it. The secrets shown only on cards are read at the first
// request and kept in the entry, so later paints do not read the table again.
void TPasswordsForm::fillCard(TcgCellObject& Card)
{
    TVelmDB* db = mainDb();
    // Card.Number holds the item's id, not its row, so the card still finds its entry after the
    // list was sorted. If the entry is gone, the card is left as it is.
    const int row = FModel->RowOfId(Card.Number);
    TVaultNodeData* entry = row >= 0 ? FModel->EntryAt(row) : nullptr;
    if (Locked() || !db || !entry)
        return;
    if (!entry->CardSecretsRead) {
        vault::TVaultKeyChain& keys = vault::VaultKeysFor(*db);
        try {
            ReadVaultCardSecrets(*db, keys.HasKey() ? &keys.Key() : nullptr, *entry);
        } catch (const std::exception& e) {
            // Painting goes on; the card shows what the list showed.
            qWarning("A vault card's secrets could not be read: %s", e.what());
            return;
        }
    }
    // The options are made anew each time, so the card follows the current star setting.
    FillVaultCard(Card, *entry, cardOptions());
}

// Catches up on the secrets that LoadItemList skipped, for all listed entries in one call. A
// locked vault reads nothing.
void TPasswordsForm::readListSecrets()
{
    TVelmDB* db = mainDb();
    if (Locked() || !db)
        return;
    // Borrowed pointers for this one call; the model keeps the entries.
    std::vector<TVaultNodeData*> entries;
    for (int row = 0; row < FModel->Count(); ++row)
        entries.push_back(FModel->EntryAt(row));
    vault::TVaultKeyChain& keys = vault::VaultKeysFor(*db);
    try {
        ReadVaultListSecrets(*db, keys.HasKey() ? &keys.Key() : nullptr, entries);
    } catch (const std::exception& e) {
        // Shown once: the entries not read keep their secrets empty.
        for (TVaultNodeData* entry : entries)
            entry->ListSecretsRead = true;
        DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
    }
}
