// TResourceItemEditor2Form: the window in which one resource is added or
// edited ("Add/Edit Resource"), a top-level window with a taskbar button of
// its own, opened by the data module's "Add New Resource", "Add Linked
// Resource" and "Edit Resource Details" (registered as
// "TResourceItemEditor2Form", see app/sections/item_editor.h). Several may
// be open at once, one per resource.
//
// The header holds the name, folder, flag marker, type, category,
// reference, kind and list colour; the page list on the left leads to the
// pages of the kind (Details, Comments, Calendar, Other, and for products
// and services Prices, Levels and Locations), with the resource's picture
// below it. The rules the window follows are plain code beside it
// (resource_editor_rules.h), the values it loads and saves
// resource_editor_values.h, the calendar's refresh after a save
// resource_calendar_update.h. The window's code is split by page:
// resource_editor_form.cpp (frame, header, Details, Other, loading and
// saving), resource_editor_hours.cpp (Calendar), resource_editor_prices.cpp
// (Prices, Levels, Locations), resource_editor_picture.cpp and
// resource_editor_permissions.cpp (sign-in and permissions, over the rules
// of resource_permissions.h).
//
// Every change the user makes marks the editor changed, so closing it
// unsaved asks first. The sign-in columns are read and written only while
// the signed-in user is an administrator; for anybody else the Permissions
// page is absent. A typed password is kept in a self-wiping buffer until
// the save has hashed it, and is never shown. Main thread only.
#pragma once

#include "app/sections/item_editor.h"
#include "crypto/engine/secure_buffer.h"
#include "foundation/forms/unsaved_editor.h"
#include "foundation/forms/win_magnet_form.h"
#include "sections/finance/resources/resource_editor_values.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>

class QCheckBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabBar;
class QTreeWidgetItem;
class QTimeEdit;
class QToolButton;
class QTreeWidget;
class TColorChoiceButton;
class TNoteEditForm;
class TResourceCalendarHost;
class TResourceIconPalette;
class TTaskDateBox;

class TResourceItemEditor2Form : public TWinMagnetForm, public TItemEditor, public TUnsavedEditor {
public:
    explicit TResourceItemEditor2Form(QWidget* Owner = nullptr);
    ~TResourceItemEditor2Form() override;

    // ---- TItemEditor.
    int RecordId() const override { return ResourceId; }
    void SetRecordId(int Id) override { ResourceId = Id; }
    void InitNewItem() override { InitNewResource(); }
    void LoadItem() override { LoadResource(); }
    // Its record id in the database it was prepared or loaded in only.
    bool HoldsRecord(int Id) const override;
    void SetLinkRequest(const TItemLinkRequest& Request) override { LinkRequest = Request; }
    bool Modified() const override;
    // Escape's question (TWinMagnetForm) asks on the editor's own mark.
    bool HasUnsavedInput() const override { return Modified(); }
    void SetModified(bool Value) override;
    bool HasUnsavedChanges() const override { return Modified(); }

    // Fills every page from the row of ResourceId; a row that is gone
    // closes the window without asking.
    void LoadResource();
    // A new resource: the resources section's current folder, the kind
    // "Person/User" and the window's design values; not changed.
    void InitNewResource();
    // "&Save": the name check, then SaveResource, then the window closes
    // through its close question (which asks only while values are unsaved).
    void TeButton1Click();
    // Writes the row and what follows from it (the folder chooser without a
    // folder, the pending link, the full-text mark, the signed-in user's
    // record, the calendar, the resources window). True when the row was
    // written. Refuses with a message without the right to add (25) or to
    // change (26) resources.
    bool SaveResource();

    // ---- The header.
    void ChooseFolderClick();
    void ChooseFlag(int FlagId);
    void EditFlagMarkers();
    void ChooseType(int TypeId);
    void ChooseCategory(int CategoryId);
    void EditTypesClick(bool Categories);
    void ChooseKind(int ItemType);
    // "Generate a New Reference Number".
    void GenerateReference();
    // Shows the kind of the current ItemType and rebuilds the page list.
    void ApplyResourceKind();
    void FillPageList();
    // The page list's choice: the page of that number is shown.
    void SelectPage(int Page);
    int CurrentPage() const;
    // The page numbers of the page list, in order.
    QList<int> PageListPages() const;
    int ItemType() const { return FItemType; }
    int FolderId() const { return FFolderId; }
    int FlagId() const { return FFlagId; }
    int TypeId() const { return FTypeId; }
    int CategoryId() const { return FCategoryId; }

    // ---- Comments.
    void SetComments(const QString& Text);
    QString GetComments() const;

    // ---- Calendar (resource_editor_hours.cpp).
    TWorkingWeek Week() const;
    void ShowWeek(const TWorkingWeek& Week);
    // The time field of a day's start or end (Day 0 Monday .. 6 Sunday).
    QTimeEdit* TimeField(int Day, bool End) const;
    QCheckBox* WorkDayBox(int Day) const;
    void UpdateAllSameHint();
    void ChooseIcon(int Icon);
    int IconIndex() const { return FImageIndex; }
    TResourceIconPalette* IconPalette() const { return FIconPalette; }
    void ChooseHeaderColor();
    void ChooseDayColor();

    // ---- Prices, Levels, Locations (resource_editor_prices.cpp).
    TResourceCosts Costs() const;
    void ShowCosts(const TResourceCosts& Costs);
    // The tax code menu rebuilt from the tax rates file, as on opening.
    void cbTaxCodePopup();
    // A tax code menu line chosen ("Standard=17.50%").
    void ChooseTaxLine(const QString& Line);
    void EditTaxRates();
    // A department chosen for Row (0 storage .. 3 dispatch).
    void ChooseDepartment(int Row, const QString& Entry);
    // A unit chosen for Measure (0 length .. 3 size/weight).
    void ChooseUnit(int Measure, const QString& Entry);
    QDoubleSpinBox* LocationCell(int Row, int Column) const;

    // ---- The picture (resource_editor_picture.cpp).
    void LoadPictureFile(const QString& FileName);
    // Takes Bitmap unless it is wider or higher than Limit (2,000 from the
    // clipboard and the screen capture).
    void SetPictureFromBitmap(const QImage& Bitmap, int Limit = kClipboardPictureLimit);
    void RemovePictureClick();
    void ReplacePictureClick();
    void SavePictureClick();
    void PasteFromClipboardClick();
    void CaptureDesktopClick();
    // The picture shown (null: none) and its JPEG as it would be stored.
    QImage Picture() const { return FPicture; }
    QByteArray PictureJpeg() const { return FJpeg; }

    // The values as the controls hold them.
    TResourceValues CollectValues() const;
    // Puts Values into the controls (as loading does; not a change).
    void ShowValues(const TResourceValues& Values);

    void LoadPlacement();
    void SavePlacement();

    // ---- Sign-in and permissions (resource_editor_permissions.cpp). Only
    // while the signed-in user is an administrator.
    // The rights list from the editor's rights block (all fifteen groups).
    void FillRightsList();
    QTreeWidgetItem* AddRightNode(QTreeWidgetItem* Parent, const QString& Caption, int Icon, int Code, bool CheckBox);
    // The checked rights into the block (byte 3 + code), other bytes kept.
    void CollectRights();
    // The folders list from the editor's folder ids (ids that are gone are
    // left out).
    void FillFoldersList();
    QTreeWidgetItem* AddFolderNode(QTreeWidgetItem* Parent, const QString& Name, int Icon, int FolderId, int FolderType);
    // The calendars list (the calendar's resources in reverse caption
    // order), nothing checked.
    void FillCalendarsList();
    QTreeWidgetItem* AddCalendarNode(QTreeWidgetItem* Parent, const QString& Caption, int Icon, int Position,
                                     const QString& ResourceID);
    // Checks the first node of each ResourceID line of Text.
    void CheckAccessibleCalendars(const QString& Text);
    // An access type's click (Status 0 .. 3), as the user makes it.
    void ChooseAccessType(int Status);
    int AccessType() const;
    // A mail group (0 .. 9) chosen from the "Mailer UnRead" menu.
    void ChooseMailGroup(int Group);
    int MailGroup() const { return FMailGroup; }
    // "Assign Folder"'s menu item Section (index into AssignFolderSections()).
    void AssignFolder(int Section);
    // Adds a folder as loading does, selected alone and made current; False
    // when the folder does not exist.
    bool AddAssignedFolder(int FolderId);
    void RemoveFolderClick();
    void SelectAllClick();
    void SelectNoneClick();
    void SetPermissionsTab(int Tab);
    int PermissionsTab() const;
    // Re-evaluates the lists' and buttons' enabling (run on every change of
    // the editor's state; there is no idle step to wait for).
    void UpdatePermissionActions();
    // What the lists hold: the rights block, the assigned folder ids in list
    // order, the checked calendars' ResourceIDs in list order.
    QByteArray RightsBlock() const { return FRights; }
    QList<int> AssignedFolderIds() const;
    QStringList CheckedCalendarIds() const;
    QTreeWidgetItem* RightNode(int Code) const;
    QTreeWidgetItem* CalendarNode(const QString& ResourceID) const;

    int ResourceId = -1;
    QString ResourceIDText;
    TItemLinkRequest LinkRequest;
    // The three lists made with the window.
    QStringList MeasureUnits, TaxRateLines, Departments;
    // Where the calendar's refresh goes after a save (the program's
    // calendar unless a test replaces it).
    std::unique_ptr<TResourceCalendarHost> CalendarHost;

    // ---- Controls, by their form names.
    QWidget* PanelHeader = nullptr;
    QLineEdit* edName = nullptr;
    QToolButton* eb_ItemFolder = nullptr;
    QToolButton* TBXSubmenuItem31 = nullptr;
    QMenu* FlagMenu = nullptr;
    QToolButton* SpTBXItem1 = nullptr;
    QToolButton* cbType = nullptr;
    QMenu* TypeMenu = nullptr;
    QToolButton* SpTBXItem2 = nullptr;
    QToolButton* cbClass = nullptr;
    QMenu* CategoryMenu = nullptr;
    QToolButton* SpTBXItem3 = nullptr;
    QLineEdit* edSerialNum = nullptr;
    QToolButton* velmButton6 = nullptr;
    QToolButton* smiResourceKind = nullptr;
    QMenu* KindMenu = nullptr;
    TColorChoiceButton* cpColor = nullptr;
    QLabel *ImagePeople = nullptr, *ImageProduct = nullptr, *ImageService = nullptr;
    QTreeWidget* vstNav = nullptr;
    QGroupBox* ImageGroup = nullptr;
    QLabel* ImageView = nullptr;
    QToolButton *MMButton8 = nullptr, *MMButton9 = nullptr, *MMButton12 = nullptr, *MMButton10 = nullptr,
                *SpTBXItem11 = nullptr;
    QStackedWidget* Pages = nullptr;
    // Details.
    QLineEdit *edDesc = nullptr, *edContactName = nullptr, *edOtherref1 = nullptr, *edMail = nullptr, *edURL = nullptr;
    QToolButton *btnLaunchMail = nullptr, *btnLaunchURL = nullptr;
    TTaskDateBox *edLastVisit = nullptr, *edLastCheck = nullptr, *edStartDate = nullptr, *edExpiresOn = nullptr,
                 *edCustomDate1 = nullptr;
    QLabel* lblLastVisit = nullptr;
    QLineEdit* edExpiryReason = nullptr;
    QGroupBox *DimensionsGroup = nullptr, *StatusGroup = nullptr;
    std::array<QDoubleSpinBox*, 4> edMeasures{};    // edLength, edWidth, edHeight, edWeight
    std::array<QLineEdit*, 4> edMeasureUnits{};     // edLengthDesc ...
    std::array<QToolButton*, 4> smiMeasures{};      // smiLength ...
    std::array<QRadioButton*, 3> rbStatus{};
    // Other.
    std::array<QLineEdit*, 5> edCustomtexts{};
    // Comments.
    TNoteEditForm* CommentsEditor = nullptr;
    // Calendar.
    std::array<QCheckBox*, 7> TeCheckBoxDays{};  // TeCheckBox1 .. TeCheckBox7
    std::array<QTimeEdit*, 14> cxTimeEdits{};    // cxTimeEdit1 .. cxTimeEdit14
    QCheckBox *TeCheckBox8 = nullptr, *TeCheckBox9 = nullptr, *TeCheckBox10 = nullptr;
    QLabel* lblAllSameHint = nullptr;
    QToolButton *clrColor = nullptr, *dyColor = nullptr, *smUserIcon = nullptr;
    QCheckBox* cbShowInCalendar = nullptr;
    // Prices.
    std::array<QDoubleSpinBox*, 5> edCustomvalues{};  // edCustomvalue1 .. 5
    QToolButton* cbTaxCode = nullptr;
    QMenu* TaxCodeMenu = nullptr;
    QDoubleSpinBox* cxSpinEdit6 = nullptr;
    QDoubleSpinBox *edStorageCost = nullptr, *edProductionCost = nullptr, *edAdvertisingCost = nullptr,
                   *edDispatchCost = nullptr, *edComponentCosts = nullptr, *edOtherCosts1 = nullptr,
                   *edOtherCosts2 = nullptr, *edGrossPurchasePrice = nullptr, *edTotalProductCost = nullptr;
    // Levels.
    std::array<QSpinBox*, 5> edStock{};  // edInStock, edReorderLevel, edMinimumLevel, edMaximumLevel, edAllocatedStock
    TTaskDateBox* edLastStockTake = nullptr;
    // Locations.
    std::array<QToolButton*, 4> smiLocations{};
    std::array<std::array<QDoubleSpinBox*, 4>, 4> edLocationCells{};
    QWidget* PermissionsPanel = nullptr;
    QRadioButton *rbAdmin = nullptr, *rbManager = nullptr, *rbUser = nullptr, *rbNoSignIn = nullptr;
    QGroupBox *AccessGroup = nullptr, *SignInGroup = nullptr;
    QLineEdit *edUsername = nullptr, *edPassword = nullptr;
    QToolButton* edMailGroupNumber = nullptr;
    QMenu* MailGroupMenu = nullptr;
    QTabBar* PermsTabs = nullptr;
    QTreeWidget *vstPerms = nullptr, *vstFolders = nullptr, *vstCalendars = nullptr;
    QToolButton* btnAssignFolder = nullptr;  // actAddFolder
    QMenu* AssignFolderMenu = nullptr;
    QPushButton *btnRemoveFolder = nullptr, *btnSelectAll = nullptr, *btnSelectNone = nullptr;
    QPushButton *TeButton1 = nullptr, *btnCancel = nullptr, *btnHelp = nullptr;

protected:
    void DiscardUnsavedInput() override { SetModified(false); }
    void showEvent(QShowEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool FormCloseQuery();

private:
    void buildHeader();
    void buildSide();
    QWidget* buildDetailsPage();
    QWidget* buildOtherPage();
    QWidget* buildCalendarPage();
    QWidget* buildPricesPage();
    QWidget* buildLevelsPage();
    QWidget* buildLocationsPage();
    QWidget* buildPermissionsPage();
    void wireChanges();
    void markChanged();
    void showFolder();
    void showFlag();
    void showTypeCaptions();
    void fillTypeMenu(bool Categories);
    void fillKindMenu();
    void fillUnitMenu(int Measure);
    void fillDepartmentMenu(int Row);
    void showPicture();
    void refreshPictureButtons();
    void refreshLinkButtons();
    // Calendar rules run by the time fields and boxes.
    void startChanged();
    void endChanged();
    void daysAllSameClicked();
    void mondayClicked();
    void startsAllSameClicked();
    void endsAllSameClicked();
    void enableAllSameFields();
    void showColorPanel(QToolButton* Panel, int Color);
    // The recalculations.
    void recalculatePrices();
    void recalculateCosts();
    void recalculateLocations();
    void afterSave(bool IsNew, bool OldVisible, const TResourceValues& Saved);
    // Sign-in (resource_editor_permissions.cpp).
    bool administratorEditing() const;
    void loadSignIn(const TResourceSignInValues& Values);
    void newSignIn();
    // The checks before a save (the sign-in choice, the last administrator);
    // False after telling the user, the focus put where the fault is.
    bool checkSignInBeforeSave();
    void updateSignInFields();
    void refreshOwnCalendarNode();
    void wirePermissions();
    void permissionNodeChanged(QTreeWidgetItem* Node);
    void setAllChecks(QTreeWidget* List, bool Checked);
    void wipeTypedPassword();
    QString writeSignInColumns(TVelmDBTable& Table, bool IsNew);
    void writeSignInValues(const QString& StoredPassword);

    int FItemType = 0;
    int FFolderId = 0;
    int FFlagId = 0;
    int FTypeId = 0;
    int FCategoryId = 0;
    int FImageIndex = 0;
    int FTitleColor = 0;
    int FDayColor = 0;
    bool FModified = false;
    bool FLoading = false;
    bool FRuleRunning = false;
    bool FRecalculating = false;
    // The last save was refused (no right, a failed write): the window
    // stays open.
    bool FSaveRefused = false;
    // Tdm::OpenDatabaseIdentity when the resource was prepared or loaded.
    QString FDatabaseIdentity;
    QString FTaxCodeName;
    // Sign-in.
    QByteArray FRights;      // the 308-byte block being edited
    QList<int> FFolderIds;   // the loaded folder ids, then the list's
    int FMailGroup = 0;
    int FLoadedStatus = 0;
    bool FPasswordStored = false;
    bool FQuietChecks = false;  // "All" and "None" check without marking
    ruv::TSecretText FTypedPassword;
    QImage FPicture;
    QByteArray FJpeg;
    TResourceIconPalette* FIconPalette = nullptr;
};

// The users-icon palette of "Icon": 20 by 10 cells over the data module's
// users image list; a click on a cell with an icon chooses it.
class TResourceIconPalette : public QWidget {
public:
    TResourceIconPalette(QWidget* Parent, int IconCount);
    int IconCount() const { return FIconCount; }
    void SetIconCount(int Count) { FIconCount = Count; }
    // The cell's click, as the mouse makes it.
    void ClickCell(int Row, int Column);
    std::function<void(int Icon)> OnChoose;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void leaveEvent(QEvent* Event) override;

private:
    int FIconCount = 0;
    int FHighlighted = -1;
};

// Registers the editor under "TResourceItemEditor2Form" (the resources
// window's registration does it at start).
void RegisterResourceEditor();
// The open resource editors, oldest first.
QList<TResourceItemEditor2Form*> OpenResourceEditors();
// The id of the row the last save of any resource editor wrote (-1 none
// yet) and how many saves wrote a row; the driver reports them after the
// editor has closed.
int LastSavedResourceId();
int ResourceSaveCount();
