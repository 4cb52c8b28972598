// TContactEditorForm: the window in which one contact is created or changed.
// It is modeless and free-standing (its own taskbar entry), frees itself
// when closed, and any number may be open at once; callers keep at most one
// per contact (the contacts slice looks for an open one first).
//
// The window is thin: the row mapping and the save are contact_store.h's,
// the names and File As texts contact_names.h's, the date labels
// contact_dates.h's, the four lists contact_list_model.h's, the choice
// lists with their files contact_editor_files.h's, the contact of a vCard
// contact_vcard.h's, the address copy texts contact_address_copy.h's and the
// picture rules contact_picture.h's. The window fills its
// controls from a TContactRecord under Loading (every change handler then
// returns at once) and builds the record back from them when it saves.
//
// Settings: "Top", "Left", "Height" and "Maximized" of section
// "ContactEditor"; the comments editor's layout under
// "ContactEditorComments".
#pragma once

#include "app/sections/item_editor.h"
#include "foundation/forms/win_magnet_form.h"
#include "sections/contacts/editor/contact_editor_files.h"
#include "sections/contacts/editor/contact_list_model.h"
#include "sections/contacts/editor/contact_names.h"
#include "sections/contacts/editor/contact_record.h"

#include <QImage>
#include <QPointer>

#include <array>
#include <functional>
#include <memory>

class QAction;
class QIODevice;
class TColorChoiceButton;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolBar;
class QToolButton;
class QTreeView;
class TMFComboEdit;
class TMFEdit;
class TNoteEditForm;
class TVSTEditDelegate;
class TVSTEditor;
class TVSTEditorLink;
class TvelmTabset;

class TContactEditorForm : public TWinMagnetForm, public TItemEditor {
public:
    // FormCreate: ContactId -1, no link request, the comments editor, the
    // choice lists from their files, the four lists, the settings and the
    // theme.
    explicit TContactEditorForm(QWidget* Owner = nullptr);
    ~TContactEditorForm() override;

    // ---- Editor state.
    int ContactId = -1;
    // Modified: unsaved changes in the editor's own controls; set by every
    // change handler, cleared by loading, showing and saving.
    bool Modified() const override { return FModified; }
    // Escape's question (TWinMagnetForm) asks on the editor's own mark.
    bool HasUnsavedInput() const override { return SaveEnabled(); }
    void SetModified(bool Value) override { FModified = Value; }
    bool Loading = false;
    int FolderId = 0;
    int FileAsIndex = 0;
    int FlagMarkerId = 0;
    int CardColor = kContactNoColor;
    bool HasImage = false;
    QString LastPrimaryEmail, LastPrimaryURL, LastPrimaryPhone;
    int LinkRequested = 0, LinkFromIdType = 0, LinkFromId = 0, LinkToIdType = 0;
    // The choice lists (titles, suffixes, File As formats, the page labels).
    TContactEditorLists Lists;
    QStringList& PrefixList() { return Lists[clfNamePrefixes]; }
    QStringList& SuffixList() { return Lists[clfNameSuffixes]; }
    QStringList& FileAsFormats() { return Lists[clfFileAsFormats]; }
    TNoteEditForm* CommentsEditor = nullptr;
    // The File As text (the caption of smFileAs shows it).
    QString FileAsText;

    // ---- The data module's item commands (app/sections/item_editor.h).
    int RecordId() const override { return ContactId; }
    // Its record, and only while the database the editor was prepared on is
    // the open one: after a close the same id is another database's row.
    bool HoldsRecord(int Id) const override;
    void SetRecordId(int Id) override { ContactId = Id; }
    void InitNewItem() override { InitNewContact(); }
    void LoadItem() override { LoadContact(); }
    // The link a new contact gets at its first save.
    void SetLinkRequest(const TItemLinkRequest& Request) override;

    // ---- Operations of the callers.
    // Fills the editor from the row of ContactId; when the row is gone the
    // window closes without a message (False). Nothing for ContactId below 0.
    bool LoadContact();
    // A new contact: the last used contacts folder, format 0.
    void InitNewContact();
    // The save command: the name check, then SaveContact.
    void actSaveExecute();
    bool SaveEnabled() const;
    // Writes the contact; True when it was written (the window then closes).
    bool SaveContact();

    // Fills a new contact (ContactId -1) from the first vCard of Stream, read
    // from its start: the last used contacts folder, the card's values under
    // Loading, the File As rule of the card's sort string, the note lines as
    // the comments; then Modified. False, after the reader's message, when
    // the stream holds no card that can be read (nothing changed).
    bool LoadFromVCard(QIODevice& Stream) override;

    // ---- Smart paste of a full name: the clipboard's text split into the
    // five name edits (ParsePersonName), set title, first, last, middle,
    // suffix so the name change handler follows. Enabled while the
    // clipboard holds text.
    QAction* actSmartPasteFullName = nullptr;
    void actSmartPasteFullNameExecute();
    void actSmartPasteFullNameUpdate();

    // ---- Address copy and paste (0 business, 1 home, 2 other page).
    // Copy: the five fields on the clipboard, one a line, and in the data
    // module's CopiedAddress. Paste: the copied address while the clipboard
    // still holds what Copy put there, else the clipboard's lines.
    void CopyFullAddress(int Page);
    void PasteAddress(int Page);
    void bBusinessAddressCopyClick() { CopyFullAddress(0); }
    void bBusinessAddressPasteClick() { PasteAddress(0); }
    void TeButton12Click() { CopyFullAddress(1); }
    void TeButton13Click() { PasteAddress(1); }
    void TeButton14Click() { CopyFullAddress(2); }
    void TeButton15Click() { PasteAddress(2); }

    // ---- The picture (55 x 75 in Image2; Image3 holds the placeholder).
    QAction *actAddImage = nullptr, *actPasteImage = nullptr, *actCapture = nullptr, *actRemoveImage = nullptr;
    // Add: a BMP, PNG or JPEG file chosen in "Art/Contact Images/" of the
    // program folder; a file that is no such picture is refused with a
    // message and changes nothing.
    void actAddImageExecute();
    // Takes FileName as Add does after the dialog; False when refused.
    bool AddImageFile(const QString& FileName);
    void actPasteImageExecute();
    void actPasteImageUpdate();
    // Capture: the confirmation, the main host window and the editor
    // minimised, the desktop capture, the clipboard's picture taken, the
    // windows restored.
    void actCaptureExecute();
    void actRemoveImageExecute();
    void actRemoveImageUpdate();
    // The common end of Add, Paste and Capture: the picture taken in
    // (TakeInPicture), shown, HasImage and Modified.
    void TakePicture(const QImage& Picture);
    // The contact's own picture as shown (null without one).
    QImage Picture() const { return FPicture; }

    // ---- The flag marker (tbiFlagMarker) and the card colour (ColorPicker).
    void tbiFlagMarkerPopup();
    void FlagMarkerClick(int FlagId);
    // "Edit Flag Markers": the flag markers editor, then the caption again.
    void SpTBXItem1Click();
    void ColorPickerChange();
    void ColorPickerClick();
    void ColorPickerDefaultSelect();

    // ---- Derived texts (see contact_names.h).
    TvelmPersonName PersonName() const;
    void RefreshFileAsCaption();
    void RefreshDateLabels();
    void RefreshAddressTabImages();
    void RefreshListCommands();
    // The File As menu rebuilt (smFileAsPopup) and an item chosen.
    void smFileAsPopup();
    void ChooseFileAs(int Index);
    // The title and suffix menus rebuilt.
    void smiTitlePopup();
    void smiSuffixPopup();
    // The folder chosen (the folder button after the chooser answered).
    void SetChosenFolder(int Id);

    // ---- The four lists: 0 telephones, 1 e-mail, 2 URLs, 3 custom fields.
    TContactListModel* ListModel(int Page) const { return FLists[size_t(Page)].Model; }
    QTreeView* ListView(int Page) const { return FLists[size_t(Page)].View; }
    // The page's commands, as its toolbar offers them.
    void ListAdd(int Page);
    void ListEdit(int Page);
    void ListDelete(int Page);
    void ListMove(int Page, bool Up);
    void ListMakePrimary(int Page);
    void ListLaunch(int Page, int Row);
    // The page's label choices (one entry a line on the page).
    QStringList& LabelChoices(int Page);
    // The label combo's history commands on its current text.
    void RemoveLabelFromHistory();
    void ClearLabelHistory();
    // Text dropped on a list, an edit or a memo of the window.
    bool DropText(QWidget* Target, const QString& Text);
    // The record tab shown (RecordTabsChange) and the address tab.
    void SelectRecordTab(int Index);
    void SelectAddressTab(int Index);
    int RecordTab() const;
    int AddressTab() const;
    // The record as the controls hold it.
    TContactRecord RecordFromControls();

    // ---- Controls (their object names are the control names).
    QWidget* pb = nullptr;
    QLineEdit *TeSEdit8 = nullptr, *TeSEdit1 = nullptr, *TeSEdit2 = nullptr, *TeSEdit3 = nullptr,
              *TeSEdit9 = nullptr;
    QToolButton *smiTitle = nullptr, *smiSuffix = nullptr, *btnSmartPaste = nullptr;
    TvelmTabset* RecordTabs = nullptr;
    QStackedWidget* RecordPages = nullptr;
    std::array<QWidget*, 6> Pages{};
    TvelmTabset* AddressTabs = nullptr;
    QStackedWidget* AddressPages = nullptr;
    struct TAddressControls {
        QPlainTextEdit* Street = nullptr;
        QLineEdit *City = nullptr, *State = nullptr, *PostalCode = nullptr, *Country = nullptr;
        QToolButton* CountryButton = nullptr;
    };
    std::array<TAddressControls, 3> Address;
    QLineEdit *edtMail = nullptr, *edtTitle = nullptr, *edtCompany = nullptr, *edtNetworkId = nullptr,
              *edtWebAddress = nullptr, *edtPhone1 = nullptr;
    QToolButton *jzButton1 = nullptr, *jzButton2 = nullptr, *TeButton7 = nullptr;
    QToolButton* smFileAs = nullptr;
    QPushButton* eb_ItemFolder = nullptr;
    TColorChoiceButton* ColorPicker = nullptr;
    QToolButton *tbiFlagMarker = nullptr, *SpTBXItem1 = nullptr;
    QMenu* FlagMarkerMenu = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel *Image2 = nullptr, *Image3 = nullptr;
    QToolButton *btnAddImage = nullptr, *btnPasteImage = nullptr, *btnCapture = nullptr, *btnRemoveImage = nullptr;
    QLineEdit *edtDept = nullptr, *edtOffice = nullptr, *edtProfession = nullptr, *edtManager = nullptr,
              *edtAssistant = nullptr, *edtNickname = nullptr, *edtSpouse = nullptr;
    QDateEdit *edtBirthday = nullptr, *edtAnniversary = nullptr;
    QLabel *BirthdayDaysDue = nullptr, *BirthdayAge = nullptr, *AnniversaryDaysDue = nullptr,
           *AnniversaryAge = nullptr;
    QWidget* PanelRichEditor = nullptr;
    QLineEdit* edtFullname = nullptr;
    QPlainTextEdit* memAddress = nullptr;
    QPushButton *btnSave = nullptr, *btnCancel = nullptr, *btnHelp = nullptr;
    QAction* actSave = nullptr;
    QMenu *FileAsMenu = nullptr, *TitleMenu = nullptr, *SuffixMenu = nullptr;
    QListWidget* CountryList = nullptr;
    TMFComboEdit* LabelCombo = nullptr;
    TMFEdit* ValueEdit = nullptr;

    // The date edits' value as a day count (0: no date) and back.
    static TDateTime DateOf(const QDateEdit* Edit);
    static void SetDate(QDateEdit* Edit, TDateTime Value);

protected:
    void DiscardUnsavedInput() override { discardChanges(); }
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    QMetaObject::Connection FFocusConnection;
    struct TListPage {
        TContactListModel* Model = nullptr;
        QTreeView* View = nullptr;
        TVSTEditDelegate* Delegate = nullptr;
        QToolBar* Toolbar = nullptr;
        QAction *Launch = nullptr, *Add = nullptr, *Edit = nullptr, *Delete = nullptr, *MoveUp = nullptr,
                *MoveDown = nullptr, *MakePrimary = nullptr;
    };

    void buildControls();
    QWidget* buildNamePanel();
    QWidget* buildGeneralPage();
    QWidget* buildAddressPage(int Page);
    QWidget* buildDetailsPage();
    QWidget* buildListPage(int Page);
    void buildListEditors();
    void connectHandlers();
    void fillControls(const TContactRecord& Record);
    void loadEditorSettings();
    void saveEditorSettings();
    void applyEditorTheme();
    bool formCloseQuery();
    void nameChanged();
    void plainChanged();
    void dateChanged();
    void primaryChanged(int Page);
    void focusChanged(QWidget* Now);
    void showCountryList(int Page);
    void popupMenuBelow(QMenu* Menu, QWidget* Edit);
    void labelEditEnded(int Page, int Row, const QString& Old, const QString& New);
    void valueEditEnded(int Page, int Row, const QString& Old, const QString& New);
    void endListEdit(int Page);
    QLineEdit* primaryEdit(int Page) const;
    QString& lastPrimary(int Page);
    void setModified() { FModified = true; }
    void discardChanges();
    void showPicture();
    void showFlagMarker();
    void refreshClipboardCommands();
    void setFileAsText(const QString& Text);
    void updatePrimaryButtons();

    std::array<TListPage, 4> FLists;
    TVSTEditor* FCellEditors = nullptr;
    QWidget* FEditorHome = nullptr;
    int FCountryPage = 0;
    // A stored File As that no format reproduces stays as it is until the
    // user picks a format (imported contacts keep their own text).
    bool FKeepStoredFileAs = false;
    // Unsaved changes in the editor's own controls (Modified).
    bool FModified = false;
    // Tdm::OpenDatabaseIdentity when the contact was prepared or loaded.
    QString FDatabaseIdentity;
    bool FShown = false;
    bool FSelectingTab = false;
    // The contact's own picture (HasImage), 32 bits a pixel.
    QImage FPicture;
    // A stored picture no reader decodes, kept unchanged while HasImage.
    QByteArray FStoredImage;
};

// The help topic of the "&Help" button.
inline constexpr const char* kContactEditorHelpTopic = "Managing Contacts";
