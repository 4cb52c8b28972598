// TPasswordsForm: the vault's section window (code 11), the item-section
// frame's vault instance. While Locked, the access panel (PanelAccess)
// covers the whole window, every command that reads or changes vault
// content is off and the list, the cards and the record card hold nothing;
// opening fills the navigator and lists the chosen folder with the secret
// columns deciphered. The lock rules are TVaultLock's (vault_lock.h), the
// lock password's vault_lock_password.h's, the entries and cards
// vault_entries.h's. Main thread only.
#pragma once

#include "sections/finance/frame/item_section_form.h"
#include "sections/vault/passwords/vault_lock.h"

#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TcgCellObject;
class TVaultListModel;
struct TVaultCardOptions;
class TVelmDBQuery;
class TVelmDBTable;
class Tdm;

class TPasswordsForm : public TItemSectionForm {
public:
    explicit TPasswordsForm(QWidget* Owner = nullptr);
    ~TPasswordsForm() override;

    // The frame's instance table of the vault.
    static TItemSectionInstance VaultInstance();

    bool Locked() const { return FLock.Locked(); }
    TVaultLock& Lock() { return FLock; }

    // ---- The frame's hooks.
    void LoadItemList(const TNavNodeData* FolderNode) override;
    void ShowItemPreview(int ItemId) override;
    int CurrentItemId() const override;
    void SetCurrentItemId(int Id) override;
    bool ContentBlocked() const override { return Locked(); }
    TcgCellObject* CardOfRow(int Row) const override;
    void SortList(int Column, bool Ascending) override;
    void LoadOwnSettings(TvelmRegistry& Registry) override;
    void SaveOwnSettings(TvelmRegistry& Registry) override;
    void UpdateOwnActions() override;
    void UpdateLook() override;

    // ---- The vault's operations.
    void LoadVaultList(const TNavNodeData* FolderNode) { LoadItemList(FolderNode); }
    void InitNavigatorTree();
    void ShowAccessPanel();
    // The access panel's Cancel and Escape: back to the section shown before.
    void CancelAccess();
    void OpenVault();
    // The typed password's check (the OK button and Enter in edPass).
    void velmButton1Click();
    void LockVault();
    void ChangeVaultPassword();
    void WMOfferVaultPassword();
    // Empties the list, the cards and the record card, overwriting every
    // deciphered value they held.
    void EmptyContent();

    // ---- The record card (tab 0 the preview card, tab 1 the comments).
    void ShowVaultItemPreview(int VaultId);
    void RenderPreviewCard(const QString& TemplateFile, int VaultId);
    // The text of one placeholder for the positioned Vault row.
    QString GetPreviewFieldText(const QString& FieldName) const;
    QString StoredComments(const TVelmDBTable& Table) const override;
    // "Save" (Ctrl+S): Notes := the comments enciphered; nothing else of
    // the row changes. A row that is gone keeps the editor's mark.
    void SaveComments() override;
    // The details view's text (what the card shows, as plain text).
    QString CardText() const;

    // ---- The item commands.
    void AddPassword();
    void EditPassword();
    void DeletePasswords();
    void MovePasswords();
    // Asks the colour dialog (starting on the focused item's colour), then
    // colours the selected items row by row.
    void ChangeColorOfPasswords();
    // Copies the selected items' user names (or passwords) deciphered,
    // joined by CR LF, as a secret (vault_clipboard.h).
    void CopyPlainValues(bool Passwords);
    QAction *actAddPassword = nullptr, *actEditPassword = nullptr, *actDeletePassword = nullptr,
            *actMovePasswords = nullptr, *actChangeColorOfPassword = nullptr, *actCopyPlainUsernames = nullptr,
            *actCopyPlainPasswords = nullptr;
    QMenu* SpTBXSubmenuItem2 = nullptr;  // "&Passwords"
    void EditFocusedItem() override;
    void ItemValueChanged(int Row, TItemValueKind Kind, int Value) override;

    // ---- The guardian pictures of the access panel.
    QString GuardianImageFolder() const;
    // The folder's "*.png" files, sorted by name without regard to case.
    QStringList GuardianImageFiles() const;
    void StepGuardianImage(bool Backwards);
    void GuardianImageClick(const QString& BaseName);
    void LoadGuardianImage();
    QString GuardianImageFile;

    // ---- The imports (vault_imports.cpp): File > "Import".
    QMenu* smImport = nullptr;
    QAction *SpTBXItem37 = nullptr, *SpTBXItem38 = nullptr;  // from CSV..., from Keplar...
    // Both need the vault open and the rights to add vault items and to import.
    bool MayImport() const;
    void SpTBXItem37Click();
    void SpTBXItem38Click();
    // Imports a Keplar password file into the vault; its messages are shown.
    // True when the file was read to its end.
    bool ImportKeplarFile(const QString& FileName);

    TVaultListModel* Model() const { return FModel; }
    bool StarsShown() const;

    QWidget* PanelAccess = nullptr;
    QWidget* velmPanel1 = nullptr;
    QLabel* Image2 = nullptr;
    QLineEdit* edPass = nullptr;
    QPushButton* velmButton1 = nullptr;
    QPushButton* btnCancelAccess = nullptr;
    QMenu* SpTBXSubmenuItem3 = nullptr;
    QAction *SpTBXItem32 = nullptr, *SpTBXItem33 = nullptr;  // Next, Previous
    QAction *actLockVault = nullptr, *actChangeVaultPassword = nullptr, *actHidePasswords = nullptr;
    QMenu* smFile = nullptr;

protected:
    void FirstShow() override;
    void FormClose() override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    void buildAccessPanel();
    void buildVaultActions();
    void buildItemCommands();
    void buildImportCommands(QAction* Before);
    void updateItemCommands();
    // The comments question before the editor's item changes.
    void askSaveComments();
    void placeAccessPanel();
    void offerPassword();
    void rebuildGuardianMenu();
    TVaultCardOptions cardOptions() const;
    // The grid's FillCell: a card coming into view gets the secrets only it
    // shows, read and deciphered then.
    void fillCard(TcgCellObject& Card);
    // The model's ReadListSecrets: the user names and passwords of the
    // entries listed with stars, read when first needed.
    void readListSecrets();

    TVaultLock FLock;
    bool FKeplarAdded = false;  // the last Keplar import made a folder or an item
    bool FCommentsUnreadable = false;
    // The "set password" question or dialog is up: neither is opened again.
    bool FAskingPassword = false;
    TVaultListModel* FModel = nullptr;
    std::unique_ptr<TVelmDBQuery> FQuery;
};

// The section's folders when the database has none: "Vault" with a first
// folder "General", which becomes the current vault folder. The top
// folder's id (-1 when it could not be made).
int MakeVaultFolders(Tdm& Module);

// Registers the window for the vault section (code 11); once at start.
void RegisterPasswordsWindow();
