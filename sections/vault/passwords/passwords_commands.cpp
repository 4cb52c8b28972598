// The vault window's record card (the preview card and the comments) and
// its item commands: add, edit, delete, move, colour, flag and the copies
// to the clipboard (see passwords_form.h). Every command that reads or
// writes vault content is off while the vault is locked; writing needs the
// user's right: 55 to add, 56 to move, colour, flag and change comments,
// 57 to delete, tested in the update rule and again when the command runs.
#include "sections/vault/passwords/passwords_form.h"

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "app/sections/item_editor.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/cardgrid/cardgrid_model.h"
#include "platform/cardgrid/contact_grid.h"
#include "sections/finance/frame/rating_bands.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/vault/passwords/vault_clipboard.h"
#include "sections/vault/passwords/vault_entries.h"
#include "sections/vault/passwords/vault_item_form.h"
#include "sections/vault/passwords/vault_item_pages.h"
#include "sections/vault/passwords/vault_item_types.h"
#include "sections/vault/passwords/vault_list_model.h"
#include "sections/vault/passwords/vault_preview.h"
#include "sections/vault/passwords/vault_secrets.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <stdexcept>

namespace {

// The handle stays owned by the data module; callers borrow the raw pointer and must test it,
// since it is null without a data module, without a handle or while disconnected.
TVelmDB* vaultDb() { return dm && dm->Zentv && dm->Connected() ? dm->Zentv.get() : nullptr; }

// The tests run left to right, so this may be called before the data module or the table object
// exists; both cases read as closed.
bool vaultOpen() { return dm && dm->Vault && dm->Vault->GetActive(); }

bool foldersOpen() { return dm && dm->Folders && dm->Folders->GetActive(); }

// Without a data module no right is granted, so a command that asks here is refused during
// start-up or shutdown instead of crashing.
bool allowed(int Right) { return dm && dm->HasPermission(Right); }

// Owner becomes the Qt parent and also gets the action registered on it, which lets the shortcut
// work even when no menu or toolbar shows the action.
QAction* vaultAction(QWidget* Owner, const char* Name, const QString& Caption, const QString& Hint,
                     const QKeySequence& Keys = {})
{
    auto* action = new QAction(Caption, Owner);
    action->setObjectName(QString::fromLatin1(Name));
    action->setToolTip(Hint);
    // With keys given, the shortcut reacts while the focus is in Owner or one of its children.
    // buildItemCommands narrows this for delete and the two copies.
    if (!Keys.isEmpty()) {
        action->setShortcut(Keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    Owner->addAction(action);
    return action;
}

// The title is compared as stored, with its ampersand, so a caller passes "&Edit" and not "Edit".
// Null means that the bar has no such menu.
QMenu* menuOf(QMenuBar* Bar, const QString& Title)
{
    for (QAction* action : Bar->actions())
        if (action->menu() && action->text() == Title)
            return action->menu();
    return nullptr;
}

}  // namespace

// ---- Building

void TPasswordsForm::buildItemCommands()
{
    actAddPassword = vaultAction(this, "actAddPassword", QStringLiteral("Add Password"),
                                 QStringLiteral("Add a New Password"), QKeySequence(QStringLiteral("Ctrl+N")));
    actEditPassword = vaultAction(this, "actEditPassword", QStringLiteral("Edit Password"),
                                  QStringLiteral("Edit Current Password"), QKeySequence(QStringLiteral("Ctrl+E")));
    actDeletePassword = vaultAction(this, "actDeletePassword", QStringLiteral("Delete Password"),
                                    QStringLiteral("Delete Selected Passwords"), QKeySequence(Qt::Key_Delete));
    // Del belongs to the list: in the navigator it deletes the folder.
    actDeletePassword->setShortcutContext(Qt::WidgetShortcut);
    // A widget-context shortcut fires only while a widget holding the action has the focus. The
    // registration on the form does not cover its children, so the list needs its own.
    List->addAction(actDeletePassword);
    actMovePasswords = vaultAction(this, "actMovePasswords", QStringLiteral("Move to..."),
                                   QStringLiteral("Move selected Passwords to a different folder"),
                                   QKeySequence(QStringLiteral("Ctrl+M")));
    actChangeColorOfPassword = vaultAction(this, "actChangeColorOfPassword", QStringLiteral("Change Password Color..."),
                                           QStringLiteral("Change Color of Password"));
    actCopyPlainUsernames = vaultAction(this, "actCopyPlainUsernames", QStringLiteral("Copy Username to Clipboard"),
                                        QStringLiteral("Copy Username to clipboard"),
                                        QKeySequence(QStringLiteral("Ctrl+C")));
    actCopyPlainPasswords = vaultAction(this, "actCopyPlainPasswords", QStringLiteral("Copy Password to Clipboard"),
                                        QStringLiteral("Copy Selected Passwords to Clipboard"),
                                        QKeySequence(QStringLiteral("Shift+Ctrl+C")));
    // The copies are the list's and the cards' keys: in the comments editor
    // Ctrl+C copies the selected text.
    for (QAction* copy : {actCopyPlainUsernames, actCopyPlainPasswords}) {
        copy->setShortcutContext(Qt::WidgetShortcut);
        List->addAction(copy);
        Grid->addAction(copy);
    }
    connect(actAddPassword, &QAction::triggered, this, [this] { AddPassword(); });
    connect(actEditPassword, &QAction::triggered, this, [this] { EditPassword(); });
    connect(actDeletePassword, &QAction::triggered, this, [this] { DeletePasswords(); });
    connect(actMovePasswords, &QAction::triggered, this, [this] { MovePasswords(); });
    connect(actChangeColorOfPassword, &QAction::triggered, this, [this] { ChangeColorOfPasswords(); });
    // Both copies share one method; the argument picks the field, false for the user names and
    // true for the passwords.
    connect(actCopyPlainUsernames, &QAction::triggered, this, [this] { CopyPlainValues(false); });
    connect(actCopyPlainPasswords, &QAction::triggered, this, [this] { CopyPlainValues(true); });

    // "&Passwords", also on the record-tab toolbar.
    QMenuBar* bar = tbMainMenu();
    SpTBXSubmenuItem2 = new QMenu(QStringLiteral("&Passwords"), this);
    SpTBXSubmenuItem2->setObjectName(QStringLiteral("SpTBXSubmenuItem2"));
    SpTBXSubmenuItem2->addAction(actAddPassword);
    SpTBXSubmenuItem2->addAction(actEditPassword);
    SpTBXSubmenuItem2->addAction(actDeletePassword);
    SpTBXSubmenuItem2->addSeparator();
    SpTBXSubmenuItem2->addAction(actMovePasswords);
    SpTBXSubmenuItem2->addSeparator();
    SpTBXSubmenuItem2->addAction(actChangeColorOfPassword);
    // The menu goes in front of the View menu, so smView must already exist when this runs.
    bar->insertMenu(smView->menuAction(), SpTBXSubmenuItem2);
    QAction* passwordsMenu = tbRecordTabsToolbar->addAction(QStringLiteral("Passwords Menu"));
    passwordsMenu->setMenu(SpTBXSubmenuItem2);
    if (QMenu* edit = menuOf(bar, QStringLiteral("&Edit"))) {
        // Every insertion below uses this same anchor, so the entries end up in call order above
        // the old first entry. In an empty menu value(0) gives null, and Qt then appends instead.
        QAction* first = edit->actions().value(0);
        if (actSaveComments) {
            // The menu gets its own action with its own caption. It forwards the click to
            // actSaveComments and copies that action's enabled state each time it reports a
            // change.
            auto* saveComments = new QAction(QStringLiteral("Save Comments"), this);
            connect(saveComments, &QAction::triggered, actSaveComments, &QAction::trigger);
            connect(actSaveComments, &QAction::changed, saveComments,
                    [this, saveComments] { saveComments->setEnabled(actSaveComments->isEnabled()); });
            edit->insertAction(first, saveComments);
            edit->insertSeparator(first);
        }
        edit->insertAction(first, actCopyPlainUsernames);
        edit->insertAction(first, actCopyPlainPasswords);
        edit->insertSeparator(first);
        // The states are refreshed as the menu opens, because the focus or the selection may have
        // changed since the last refresh.
        connect(edit, &QMenu::aboutToShow, this, [this] { UpdateFrameActions(); });
    }
    connect(SpTBXSubmenuItem2, &QMenu::aboutToShow, this, [this] { UpdateFrameActions(); });

    // The list's popup: the copies first, the views, the colour, the item
    // commands, the move.
    QList<QAction*> views = pmList->actions();
    // The list must be taken before clear(), which empties the menu and deletes actions that the
    // menu alone owns. The old pointers are therefore merely compared with the two view actions
    // below and not dereferenced.
    pmList->clear();
    pmList->addAction(actCopyPlainUsernames);
    pmList->addAction(actCopyPlainPasswords);
    pmList->addSeparator();
    for (QAction* action : views)
        if (action == actCardView || action == actListView)
            pmList->addAction(action);
    pmList->addSeparator();
    pmList->addAction(actChangeColorOfPassword);
    pmList->addSeparator();
    pmList->addAction(actAddPassword);
    pmList->addAction(actEditPassword);
    pmList->addAction(actDeletePassword);
    pmList->addSeparator();
    pmList->addAction(actMovePasswords);
    if (pmFlagItems) {
        pmList->addSeparator();
        pmList->addMenu(pmFlagItems);
    }
    pmList->addSeparator();
    // No slot is connected to this entry, so choosing it just closes the popup.
    pmList->addAction(QStringLiteral("Cancel"));

    // The list toolbar: the views and the Flag button are the frame's.
    tbList->addAction(actMovePasswords);
    tbList->addAction(actAddPassword);
    tbList->addAction(actEditPassword);
    tbList->addAction(actDeletePassword);
}

// ---- Update rules

void TPasswordsForm::updateItemCommands()
{
    const bool open = !Locked();
    const bool folder = NavTree->FocusedNode() != nullptr;
    // Focus and selection are separate conditions: with a focused row but nothing selected, edit
    // and delete can be enabled while move, colour and the copies stay off. Adding needs neither,
    // just a focused folder to put the item in.
    const bool focused = List->currentIndex().isValid();
    const bool selected = !SelectedRows().empty();
    actAddPassword->setEnabled(open && folder && allowed(kAddVault));
    actEditPassword->setEnabled(open && focused && allowed(kEditVault));
    actDeletePassword->setEnabled(open && focused && allowed(kDeleteVault));
    actMovePasswords->setEnabled(open && selected && allowed(kEditVault));
    actChangeColorOfPassword->setEnabled(open && selected && allowed(kEditVault));
    actCopyPlainUsernames->setEnabled(open && selected);
    actCopyPlainPasswords->setEnabled(open && selected);
}

// ---- The record card

void TPasswordsForm::askSaveComments()
{
    // The save test comes first, so the user is not asked when there is nothing that may be saved.
    // SaveComments writes to the item in CommentsItemId, so callers must ask before they change
    // that id or the editor's text.
    if (CommentsSaveAllowed() &&
        DynaMessCustom2(mkConfirmation, QStringLiteral("Do you want to save changes to the Comments"), QString(),
                        QStringLiteral("&Save Comments"), QStringLiteral("Do &Not Save")) == mrYesSlot)
        SaveComments();
}

// Leads to one of two results: an id of zero or below, or a locked vault, empties the card and the
// comments; otherwise the vault table is moved to the item and RenderPreviewCard draws from that
// row.
void TPasswordsForm::ShowVaultItemPreview(int VaultId)
{
    if (VaultId <= 0 || Locked()) {
        DetailsView->clear();
        askSaveComments();
        if (CommentsEditor) {
            CommentsEditor->LoadFromXMLStringClean(std::string());
            // Clearing the editor is not the user's edit; without this reset the next item change
            // could offer to save an empty comment.
            CommentsEditor->setIsModified(false);
        }
        CommentsItemId = VaultId;
        FCommentsUnreadable = false;
        return;
    }
    // Locate moves the shared table's current row, on which the template choice here and the
    // drawing afterwards depend. If the row is not found, the display is left as it is.
    if (!vaultOpen() || !dm->Vault->Locate("id", TVariant::FromInteger(VaultId)))
        return;
    RenderPreviewCard(VaultTemplatePath(dm->Vault->GetAsInteger("ItemType")), VaultId);
}

// Expects the vault table to stand on VaultId already, since the card and the comments are read
// from the current row. RecordTabsTag decides the work: 1 loads the comments, 0 draws the card,
// other values do nothing.
void TPasswordsForm::RenderPreviewCard(const QString& TemplateFile, int VaultId)
{
    if (VaultId <= 0 || Locked()) {
        // The id -1 takes the clearing branch there and returns, so the two methods calling each
        // other cannot loop.
        ShowVaultItemPreview(-1);
        return;
    }
    TVelmDB* db = vaultDb();
    if (!db || !vaultOpen())
        return;
    if (RecordTabsTag == 1) {
        // A refresh of the same item must not reload the editor, or text being typed would be
        // lost. With item 7 loaded, a call for 7 does nothing here; a call for 9 first offers to
        // save 7, then finds 9 again and loads it.
        if (VaultId != CommentsItemId) {
            askSaveComments();
            // The prompt's save moved the table: the row is found again.
            if (!dm->Vault->Locate("id", TVariant::FromInteger(VaultId)))
                return;
            CommentsItemId = VaultId;
            LoadCommentsText(StoredComments(*dm->Vault));
            if (CommentsEditor && CommentsEditor->rve)
                CommentsEditor->rve->setReadOnly(!MayEditItems());
        }
        return;
    }
    if (RecordTabsTag != 0)
        return;
    // Qt stacks override cursors, so each set needs exactly one restore. The handler below
    // swallows the exception so that control reaches the restore.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        DetailsView->setHtml(VaultPreviewHtml(*db, *dm->Vault, TemplateFile, StarsShown()));
    } catch (const std::exception&) {
        // What was imported stays; the cursor comes back in any case.
    }
    QApplication::restoreOverrideCursor();
}

// Reads the field from the table's current row, so the caller must have positioned it. Without a
// connection or an open table the result is an empty string.
QString TPasswordsForm::GetPreviewFieldText(const QString& FieldName) const
{
    TVelmDB* db = vaultDb();
    return db && vaultOpen() ? VaultPreviewFieldText(*db, *dm->Vault, FieldName, StarsShown()) : QString();
}

// Returns the deciphered comments of the table's current row and wipes the enciphered copy. As a
// side effect it records whether the value could be opened, which is why a const method casts its
// constness away. Without a connection that record stays unchanged.
QString TPasswordsForm::StoredComments(const TVelmDBTable& Table) const
{
    TVelmDB* db = vaultDb();
    if (!db)
        return QString();
    bool unreadable = false;
    QString stored = ReadVaultColumn(Table, "Notes");
    QString plain = vault::VaultDecipher(*db, stored, QStringLiteral("Notes"), &unreadable);
    vault::WipeText(stored);
    const_cast<TPasswordsForm*>(this)->FCommentsUnreadable = unreadable;
    return plain;
}

// Takes the editor's document, enciphers it and writes it to the item in CommentsItemId, which
// need not be the row focused in the list. The vault table is left on that item, so a caller that
// needs another row must locate it again.
void TPasswordsForm::SaveComments()
{
    TVelmDB* db = vaultDb();
    if (!db || !CommentsSaveAllowed() || !vaultOpen())
        return;
    // The editor changed: what the user typed replaces even a value that
    // did not open.
    QString document;
    CommentsEditor->SaveToXMLString(document);
    QString stored;
    // Enciphering comes before the table enters edit mode, so a failure here leaves the stored row
    // untouched and the editor still marked as modified for another try.
    try {
        stored = vault::VaultEncipher(*db, document, QStringLiteral("Notes"));
    } catch (const vault::TVaultSecretNotStored& failure) {
        vault::WipeText(document);
        DynaMessOK(mkError, QString::fromUtf8(failure.what()));
        return;
    }
    vault::WipeText(document);
    TVelmDBTable& table = *dm->Vault;
    if (!table.Locate("id", TVariant::FromInteger(CommentsItemId)))
        return;
    table.Edit();
    WriteVaultColumn(table, "Notes", stored);
    // A refused post must be cancelled, or the table would stay in edit mode. The modified mark is
    // kept as well, so the text can be saved again.
    if (!table.Post()) {
        table.Cancel();
        DynaMessOK(mkError, QStringLiteral("The comments were not saved.\r\n\r\n") + QString::fromStdString(db->LastError));
        return;
    }
    // Reached only after a successful post: the stored value now comes from the editor, so neither
    // the unreadable mark nor the modified mark applies any longer.
    FCommentsUnreadable = false;
    CommentsEditor->setIsModified(false);
    UpdateFrameActions();
}

QString TPasswordsForm::CardText() const { return DetailsView->toPlainText(); }

// ---- The item commands

void TPasswordsForm::EditFocusedItem()
{
    // The action's state dates from its last refresh and may lag behind, so the lock and the right
    // are also asked directly. EditPassword makes the remaining checks, such as a focused row.
    if (actEditPassword->isEnabled() || (!Locked() && allowed(kEditVault)))
        EditPassword();
}

void TPasswordsForm::AddPassword()
{
    if (Locked() || !foldersOpen() || !allowed(kAddVault))
        return;
    QWidget* window = MakeItemEditor(QStringLiteral("TVaultItemForm"));
    TItemEditor* editor = AsItemEditor(window);
    if (!editor) {
        // The factory may have returned null or a window that is no item editor; deleting null
        // does nothing, so one path serves both.
        delete window;
        DynaMessOK(mkInformation, QStringLiteral("The vault item editor is not available yet."));
        return;
    }
    // No pointer to the window is kept here, so it has to free itself when closed. It is not
    // modal: this method returns while the editor is still open.
    window->setAttribute(Qt::WA_DeleteOnClose);
    editor->SetHidePasswords(StarsShown());
    editor->SetRecordId(-1);
    editor->InitNewItem();
    window->show();
    window->raise();
    window->activateWindow();
}

void TPasswordsForm::EditPassword()
{
    if (Locked() || !foldersOpen() || !List->currentIndex().isValid() || !allowed(kEditVault) || !dm)
        return;
    // No id is passed along, so the data module has to work out for itself which item is meant.
    dm->EditItem(Tdm::TEditCommand::VaultItem);
}

void TPasswordsForm::DeletePasswords()
{
    if (Locked() || !dm || !NavTree->FocusedNode() || !vaultOpen() || !allowed(kDeleteVault))
        return;
    // The question is passed as a function because the count is not known here. For 1 it gives the
    // singular sentence; for 3 it reads "delete 3 selected records".
    DeleteSelectedItems(
        *dm->Vault,
        [](int Count) {
            return Count == 1 ? QStringLiteral("Are you sure you want to delete the selected record? Once deleted, you "
                                               "will not be able to retrieve the data.")
                              : QStringLiteral("Are you sure you want to delete %1 selected records? Once deleted, you "
                                               "will not be able to retrieve the data.")
                                    .arg(Count);
        },
        QStringLiteral("Do &Not Delete"));
}

void TPasswordsForm::MovePasswords()
{
    if (Locked() || !dm || !vaultOpen() || !NavTree->FocusedNode() || !List->currentIndex().isValid() ||
        !allowed(kEditVault))
        return;
    // A negative result means that no folder was chosen, and nothing has been changed up to this
    // point.
    const int target = dm->ChooseFolder(kVaultTopFolderType, -1, kVaultFolderType);
    if (target < 0)
        return;
    // Works by id and not by list row, since each item has to be located in the table. Every item
    // is posted on its own, so one that is missing or refused does not stop the others.
    for (int id : SelectedItemIds()) {
        if (id <= 0 || !dm->Vault->Locate("id", TVariant::FromInteger(id)))
            continue;
        dm->Vault->Edit();
        dm->Vault->SetAsInteger("FolderId", target);
        if (!dm->Vault->Post())
            dm->Vault->Cancel();
    }
    // Depending on the user's option the navigator follows the items to the target folder;
    // otherwise it stays, and the list is reloaded because the moved items have left the folder.
    if (dm->Options.FocuseDestinationFolderAfterDD)
        dm->SelectNodeById(NavTree, target);
    else
        ReloadItemList();
    NavTree->viewport()->update();
}

void TPasswordsForm::ChangeColorOfPasswords()
{
    if (Locked() || !dm || !foldersOpen() || !allowed(kEditVault) || SelectedRows().empty())
        return;
    // The dialog opens with the focused item's own colour if it has one, otherwise with the
    // theme's window colour. The choice then goes to the whole selection, not just to the focused
    // item.
    int32_t color = int32_t(ThemePalette.Window);
    if (const QModelIndex focused = List->currentIndex(); focused.isValid())
        if (TVaultNodeData* entry = Model()->EntryAt(focused.row()); entry && entry->Id > 0)
            color = IsItemColor(entry->Flag5) ? entry->Flag5 : color;
    if (dm->ExecuteColorDialog(color, this))
        SetColorOfSelected(color);
}

// Brings the loaded entry and its card in line with a new colour or flag without reading the list
// again. Nothing is written to the database here.
void TPasswordsForm::ItemValueChanged(int Row, TItemValueKind Kind, int Value)
{
    TVaultNodeData* entry = Model()->EntryAt(Row);
    if (!entry)
        return;
    TcgCellObject* card = entry->Card;
    if (Kind == TItemValueKind::Color) {
        entry->Flag5 = Value;
        if (card && IsItemColor(Value)) {
            const TColor colour = TColor(uint32_t(Value));
            // Header and border share a shade shifted by -32 from the item's colour, so they stand
            // out against the body, which takes the colour itself.
            const TColor32 dark = TcgGridModel::PaletteColor(ShiftColor(colour, -32));
            card->HeaderColor = dark;
            card->BorderColor = dark;
            card->BodyColor = TcgGridModel::PaletteColor(colour);
        }
    } else if (Kind == TItemValueKind::Flag) {
        entry->Flag1 = Value;
        // The name belonged to the previous flag and must not outlive it. A value of 0 or below
        // means no flag and gives image index -1, which the card's header takes over too.
        entry->FlagName.clear();
        entry->FlagImageIndex = Value > 0 && dm ? dm->GetFlagImageIndex(Value) : -1;
        if (card)
            card->HeaderImageIndex = entry->FlagImageIndex;
    }
    // The signal spans the row from column 0 to the last one, so the views refresh all its cells
    // and not just a single one.
    const QModelIndex first = Model()->index(Row, 0), last = Model()->index(Row, kVaultColumnCount - 1);
    emit Model()->dataChanged(first, last);
}

void TPasswordsForm::CopyPlainValues(bool Passwords)
{
    if (Locked())
        return;
    // Must run before the loop, which reads the user names and passwords straight from the
    // entries. Rows without an entry are skipped and add no value to the joined text.
    Model()->EnsureListSecrets();
    std::vector<QString> values;
    for (int row : SelectedRows())
        if (TVaultNodeData* entry = Model()->EntryAt(row))
            values.push_back(Passwords ? entry->Password : entry->UserName);
    QString text = JoinClipboardValues(values);
    for (QString& value : values)
        vault::WipeText(value);
    CopySecretToClipboard(text);
    vault::WipeText(text);
}
