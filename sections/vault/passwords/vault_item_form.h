// TVaultItemForm: the window in which one vault item is added or edited
// ("Add/Edit Vault Item"), a top-level window with a taskbar button of its
// own, opened by the vault window's "Add Password" and by the data
// module's "Edit Vault Item" (registered as "TVaultItemForm", see
// app/sections/item_editor.h). The header holds the name, the folder
// chooser, the type menu with the seven types, the colour button and the
// flag menu; the record tabs show the shown type's page (vault_item_pages.h
// says which box writes which column) or the comments editor. Several
// editors may be open at once, one per item; they stay open when the vault
// locks.
//
// Secret columns are read through VaultDecipher and written through
// VaultEncipher. A stored value that does not open on this computer loads
// as an empty box, the editor names those boxes when it opens, and such a
// column is written again only when the user typed into its box. Every
// change the user makes (a box, the folder, the type, the colour, the flag
// or the comments) marks the editor changed, so closing it asks first.
// Main thread only.
#pragma once

#include "app/sections/item_editor.h"
#include "foundation/forms/unsaved_editor.h"
#include "foundation/forms/win_magnet_form.h"

#include <QString>
#include <QStringList>

#include <set>
#include <vector>

class QLineEdit;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TColorChoiceButton;
class TNoteEditForm;
class TTaskDateBox;
class TvelmTabset;
struct TVaultBox;

class TVaultItemForm : public TWinMagnetForm, public TItemEditor, public TUnsavedEditor {
public:
    explicit TVaultItemForm(QWidget* Owner = nullptr);
    ~TVaultItemForm() override;

    // ---- TItemEditor.
    int RecordId() const override { return ItemId; }
    void SetRecordId(int Id) override { ItemId = Id; }
    void InitNewItem() override { InitNew(); }
    void LoadItem() override;
    // Its record id in the database it was prepared or loaded in only.
    bool HoldsRecord(int Id) const override;
    void SetHidePasswords(bool Hide) override { StarPasswords = Hide; }
    bool Modified() const override;
    // Escape's question (TWinMagnetForm) asks on the editor's own mark.
    bool HasUnsavedInput() const override { return Modified(); }
    void SetModified(bool Value) override;
    bool HasUnsavedChanges() const override { return Modified(); }

    // A new item: the data module's current vault folder, "Date added"
    // today on every page, the General page; not changed.
    void InitNew();
    // "&Save": the name check, then SaveItem; the editor closes when the
    // row was written.
    void OkButtonClick();
    // Writes the item; True when the row was written. Refuses (with a
    // message, nothing written, the editor left as it is) without the right
    // to add (55) or change (56) vault items, for a box holding more than it
    // takes, for a value whose protected form does not fit its column, and
    // when no key can be had to encipher the secrets.
    bool SaveItem();
    // The type menu's choice: that type's page is the one shown; the other
    // pages keep what was typed in them.
    void ChooseType(int Code);
    // The folder chooser's click ("Choose a folder").
    void ChooseFolderClick();
    void ChooseFlag(int FlagId);
    // "Edit Flag Markers": the flag markers editor, then the flag's caption.
    void EditFlagMarkers();
    void SelectRecordTab(int Index);

    // ---- What the editor holds.
    int Page() const;
    int TypeCode() const { return FTypeCode; }
    int FolderId() const { return FFolderId; }
    int FlagId() const { return FFlagId; }
    // The box of Column on Page (a QLineEdit, QPlainTextEdit or date box)
    // and its link button (null for a box without one).
    QWidget* Box(int Page, const QString& Column) const;
    QToolButton* LinkButton(int Page, const QString& Column) const;
    QString BoxText(int Page, const QString& Column) const;
    // Sets a box as the user's typing would (dates as day counts in text).
    bool SetBoxText(int Page, const QString& Column, const QString& Text);
    // The secret columns of the loaded item whose stored value did not open.
    const std::set<QString>& UnreadableColumns() const { return FUnreadable; }
    // The warning naming the boxes whose values did not open (empty when
    // every value opened).
    QString UnreadableWarning() const;

    TNoteEditForm* GetCommentsEditor() const { return CommentsEditor; }
    QString GetCommentsXML() const;
    void LoadComments(const QString& Xml);
    void LoadPlacement();
    void SavePlacement();

    int ItemId = -1;
    // Tdm::OpenDatabaseIdentity when the item was prepared or loaded.
    QString FDatabaseIdentity;
    bool StarPasswords = false;

    // ---- Controls, by their form names.
    QWidget* PanelHeader = nullptr;
    QLineEdit* edName = nullptr;
    QToolButton* eb_ItemFolder = nullptr;
    QToolButton* SpTBXSubmenuItem1 = nullptr;  // the type menu
    QMenu* TypeMenu = nullptr;
    TColorChoiceButton* ColorPicker = nullptr;
    QToolButton* TBXSubmenuItem31 = nullptr;   // the flag menu
    QMenu* FlagMenu = nullptr;
    QPushButton* btnEditFlagMarkers = nullptr;
    QWidget* PanelRecordTabs = nullptr;
    TvelmTabset* RecordTabs = nullptr;
    QStackedWidget* Tabs = nullptr;
    QWidget* tsGeneral = nullptr;
    QWidget* tsNotes = nullptr;
    QStackedWidget* PageStack = nullptr;
    TNoteEditForm* CommentsEditor = nullptr;
    QPushButton *btnHelp = nullptr, *btnSave = nullptr, *btnCancel = nullptr;

protected:
    void DiscardUnsavedInput() override { SetModified(false); }
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool FormCloseQuery();

private:
    struct TBoxControl {
        const TVaultBox* Box = nullptr;
        QWidget* Edit = nullptr;
        TTaskDateBox* Date = nullptr;
        QToolButton* Link = nullptr;
    };
    void buildHeader();
    void buildPages();
    QWidget* buildPage(int Page);
    const TBoxControl* control(int Page, const QString& Column) const;
    void dataChanged(int Page, const QString& Column);
    void userChanged();
    void showType(int Code);
    void showFolder();
    void showFlag();
    void fillFlagMenu();
    void applyStars();
    void clearBoxes();
    void refreshLinkButtons();
    QString plainText(const TBoxControl& Control) const;
    void setPlainText(const TBoxControl& Control, const QString& Text);

    std::vector<std::vector<TBoxControl>> FPages;
    int FTypeCode = 0;
    int FFolderId = 0;
    int FFlagId = 0;
    bool FModified = false;
    bool FLoading = false;
    bool FNotesUnreadable = false;
    bool FWarned = false;
    std::set<QString> FUnreadable;
    // (page, column) of the boxes the user typed into since loading.
    std::set<std::pair<int, QString>> FTouched;
};

// Registers the editor under "TVaultItemForm" (the vault window's
// registration does it at start).
void RegisterVaultItemEditor();
// The open vault item editors, oldest first.
QList<TVaultItemForm*> OpenVaultItemEditors();
