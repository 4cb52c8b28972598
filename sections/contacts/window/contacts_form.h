// TContactsForm: the contacts section's window (code 2). On the left the
// shared folder navigator (vstContactsTree, driven by the data module's
// handlers); on the right, under the contacts list toolbar, the contacts of
// the chosen folders either as business cards (ContactGrid) or as a list of
// 43 columns (vstContactsList), and below them the record pane with its
// three record tabs.
//
// The window is thin: the statement, the entries and their cards, the
// column texts and comparisons, the list-and-cards sync and the settings of
// section "Contacts" are the plain classes beside it; the window runs them
// and writes what its commands change. Main thread only.
#pragma once

#include "app/sections/section_window.h"
#include "foundation/forms/section/base_sub_form.h"
#include "sections/contacts/window/contact_list_sync.h"
#include "sections/contacts/window/contacts_settings.h"
#include "sections/finance/frame/quick_search.h"

#include <QByteArray>
#include <QPoint>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QLineEdit;
class QMenu;
class QToolButton;
class TvelmRichView;
struct Picture;
class QSpinBox;
class QStackedLayout;
class QToolBar;
class TvelmRichViewEdit;
class QTreeView;
class TNoteEditForm;
class TCardViewCommands;
class TContactEntriesModel;
class TContactListPages;
struct TContactListRead;
class TNavigatorTree;
class TRelatedLinksList;
class TVelmDBQuery;
class TVelmSplitter;
class TvelmContactGrid;
class TvelmTabset;
struct TContactNodeData;
struct TNavNodeData;

class TContactsForm : public TBaseSubForm, public TSectionWindow, private TContactListSide {
public:
    explicit TContactsForm(QWidget* Owner = nullptr);
    ~TContactsForm() override;

    // ---- TSectionWindow.
    int SectionCode() const override { return 2; }
    void UpdateLook() override;
    TNavigatorTree* NavigatorTree() const override { return vstContactsTree; }
    TRelatedLinksList* RelatedLinksList() const override { return vstContactLinks; }
    QAbstractItemView* ItemList() const override;
    // The navigator's selection after its bookkeeping: LastContactFolderId,
    // the list loaded, then the current contact located (the preview
    // emptied when it is not listed).
    void NavigatorNodeChanged(TNavigatorTree* Tree, TNavNode* Node) override;
    // Contacts dropped onto another folder left this list and its cards.
    void RemoveListItems(const std::vector<int>& Ids) override;

    void ApplyTheme() override;

    // ---- The list and the cards.
    // Loads the entries of a folder node (types 600 and 601; nothing for
    // others or without an open database). An engine or server error is
    // shown and leaves an empty list.
    void LoadContactList(const TNavNodeData* FolderNode);
    // A long list is read a page at a time (ascending File As on the local
    // engine): reads every entry not read yet.
    void LoadWholeList();
    bool WholeListLoaded() const { return FPages == nullptr; }
    // The rows of the first page and of each further one.
    void SetListPageRows(int First, int Later);
    // Runs the navigator's change handling on the focused folder again.
    void ReloadContactList();
    // ---- The record pane (contacts_form_record.cpp).
    // Shows the contact in the record pane: the details card (tab 0) or its
    // comments (tab 1), and fills the Dial, Mail and Launch URL submenus; an
    // id <= 0 (or a contact not found) empties only the details view.
    void ShowContactPreview(int ContactId);
    // The card of the contact the Contacts table object stands on, made from
    // TemplatePath (or the page saying it is missing).
    void RenderContactPreview(const QString& TemplatePath, int ContactId);
    // The text of a placeholder for the current Contacts row.
    QString GetPreviewFieldText(const QString& Name) const;
    // Items of the three submenus for a "label<tab>value" line (nothing for
    // a line too short).
    void AddDialItem(const QString& Line);
    void AddMailItem(const QString& Line);
    void AddURLItem(const QString& Line);
    // The importer's picture request: the contact's picture for
    // "|~img=ContactImage~|", else (or when it cannot be read) a white
    // placeholder of the size asked for.
    void rvhiContactImageRequired2(const QString& Source, int Width, int Height, Picture& Graphic);
    // Prints (Mode 1) or previews (Mode 0) View's document for every selected
    // contact, one contact per page; View is rveContact or the comments
    // editor. A contact that fails is left out.
    void PrintContactDocuments(QWidget* View, int Mode);
    // "Save" of the comments (actSaveComments): only while the command is
    // enabled and the contact is found.
    void SaveComments();
    bool CommentsSaveAllowed() const;
    // The contact whose comments the comments editor holds (-1 none).
    int CommentsContact() const { return CommentsContactId; }
    QString PreviewTemplatePath() const { return FPreviewTemplatePath; }
    void SetPreviewTemplatePath(const QString& Path) { FPreviewTemplatePath = Path; }

    // ---- Letter tabs and quick search (contacts_form_search.cpp).
    void FillJumpBar();
    void ContactJumpBarChange(int NewIndex);
    // Find first (Next false) or find next (Next true).
    void QuickSearch(bool Next);
    // The column chooser's choice: kQuickSearchAnyColumn, a column, or
    // kQuickSearchComments (which forces "Contains" and greys the operator).
    void GridSearchFieldClick(int Tag);
    void GridSearchOperatorTypeClick(TQuickSearchOperator Operator);
    int QuickSearchField() const { return FSearchField; }
    TQuickSearchOperator QuickSearchOperator() const { return FSearchOperator; }
    void PasteAndSearch();
    void ClearSearchHistory();
    void FocusQuickSearch();
    TQuickSearchHistory QuickSearchHistory;

    // ---- Flag markers and card colours (contacts_form_marks.cpp).
    // Rebuilds the flag button's menu (on every drop-down).
    void TBXSubmenuItem31Popup();
    // Applies FlagId to the selected contacts (0 clears).
    void FlagMarkerClick(int FlagId);
    // The marker made last (the data module's PendingFlagId).
    void FlagMarkerClickNewest();
    // "Create a New Flag Marker:": a marker named Text, put on the selected
    // contacts. False when none was made.
    bool CreateFlagMarker(const QString& Text);
    // The flag column's click and the flag menu shown at a screen point.
    void vstContactsListMouseUp(Qt::MouseButton Button, const QPoint& At);
    void WMShowFlagMenu(const QPoint& Screen);
    // The flag balloon and the cursor over the list (viewport pixels).
    void vstContactsListMouseMove(Qt::MouseButtons Buttons, const QPoint& At);
    void ChangeColorOfContact();
    bool FlagMenuPending() const { return FFlagMenuPending; }
    void SyncGridFromList();
    void SyncListFromGrid();
    // The header's sort: a click on the sort column reverses the direction;
    // any click makes the column the sort column.
    void HeaderClick(int Column);
    void SortBy(int Column, bool Ascending);
    // The letter tab the list is filtered by (0 none, 1 "123", 2..27 A..Z);
    // setting it reloads the list.
    int LetterFilterIndex() const { return FLetterFilterIndex; }
    void SetLetterFilterIndex(int Index);
    TContactEntriesModel* ListModel() const { return FModel; }
    // The selected entries' contact ids in list order.
    std::vector<int> SelectedContactIds() const;
    // The load-timing text (the hint of the logo image).
    QString LoadTimingText() const { return FTimingText; }
    // Today as the list sees it (the program's clock).
    TDateTime ListToday() const;
    // Card view (0) or list view (1), as Tdm.CurrentContactListViewMode.
    void ShowCardView(bool Cards);
    bool CardViewShown() const;

    // ---- Contacts in and out as files (contacts_form_transfer.cpp).
    // "Export Contact to vCard file...": every selected contact, in list
    // order, as vCard 2.1 into the one file the save dialog names, written
    // whole or not at all. Nothing without a focused folder and a selected
    // entry.
    void ExportContactsToVCard();
    // "Import from File...": a CSV or tab-separated file to the CSV import
    // dialog, a vCard file to ImportVCardFile, into LastContactFolderId;
    // the list reloaded afterwards. Nothing while that id is 0 or below.
    void ImportContactsFromFile();
    // Every card of FileName as a new contact of LastContactFolderId, all in
    // one transaction. A file or card that cannot be read, or a contact that
    // cannot be written, is reported and adds nothing. The number added.
    int ImportVCardFile(const QString& FileName);
    // "Export Contacts List": the 43 columns as shown into a comma-separated
    // file.
    void ExportContactsList();
    // The Outlook commands of Step (13 contacts from Outlook, 23 contacts
    // to Outlook): with the right "Import" or "Export", the sentence that
    // Outlook is not available here.
    void RunImportExportWizard(int Step);
    QAction *actImportFromOutlook = nullptr, *actExportContactDetails = nullptr,
            *actExportContactComments = nullptr, *actExportContactsList = nullptr;
    // "Import from File..." and "Export Contact to vCard file...".
    QAction *SpTBXItem75 = nullptr, *SpTBXItem76 = nullptr;

    // ---- The navigator.
    void BuildFolderTree();

    // ---- Settings of section "Contacts".
    void LoadSettings();
    void SaveSettings();
    // Whether the window has a border of its own (a free window); the
    // placement keys are read and written only then.
    bool HasBorder() const;

    // The update step of the window's actions (menus run it as they open).
    void UpdateContactActions();
    // The spin edits of "Card View Spacing and Layout": 0 horizontal
    // spacing, 1 vertical spacing, 2 top, 3 left, 4 right, 5 bottom margin,
    // 6 card size.
    void speCardSpacingHValueChange(int Which, double Value);
    // The address items of "Card View Details Shown": 0 business, 1 home,
    // 2 other.
    void SpTBXItem81Click(int Which);
    void RecordTabsChange(int NewTab);
    // "Record Tabs Position": 0 top, 1 bottom, 2 left, 3 right.
    void SpTBXItem53Click(int Position);
    // Toggles the visibility of record tab Tab (1 and up).
    void ShowOrHideTabRecordTab(int Tab);
    // A toolbar may dock at one of the window's docks only when their tags
    // are equal.
    static bool TBXDock13RequestDock(int DockTag, int ToolbarTag) { return DockTag == ToolbarTag; }

    // The rich-text editor of CommentsEditor, none without one.
    TvelmRichViewEdit* GetCommentsEditor() const;

    // Parts other code and the tests reach.
    TNavigatorTree* vstContactsTree = nullptr;
    // The comments page's editor (its content comes with the record pane).
    TNoteEditForm* CommentsEditor = nullptr;
    QTreeView* vstContactsList = nullptr;
    TvelmContactGrid* ContactGrid = nullptr;
    TRelatedLinksList* vstContactLinks = nullptr;
    QWidget *PanelContactsNav = nullptr, *Panel3 = nullptr, *PanelContactCards = nullptr,
            *PanelContactsDet = nullptr, *PanelRecordTabs = nullptr;
    std::array<QWidget*, 3> PanelTabs{};
    TVelmSplitter *SplitterContacts = nullptr, *SplitterContactsDet = nullptr;
    TvelmTabset* RecordTabs = nullptr;
    QToolBar *tbNavigator = nullptr, *tbContactsList = nullptr, *tbRecordTabsToolbar = nullptr;
    QMenu *pmContactsTree = nullptr, *pmContactsList = nullptr, *pmContactsListHdr = nullptr,
          *pmRecordTabs = nullptr, *SpTBXSubmenuItem7 = nullptr, *smAddOtherLinkedItem = nullptr;
    QAction *actNavAddFolder = nullptr, *actNavAddSubFolder = nullptr, *actNavRename = nullptr,
            *actNavProperties = nullptr, *actNavMoveUp = nullptr, *actNavMoveDown = nullptr,
            *actNavDelete = nullptr, *actNavRefresh = nullptr;
    QAction *actAddContact = nullptr, *actEditContact = nullptr, *actDeleteContact = nullptr,
            *actMoveContacts = nullptr, *actCreateLinkTo = nullptr;
    QAction *actPrintPreviewContactsList = nullptr, *actPrintContactsList = nullptr;
    QAction *actShowNavigatorTree = nullptr, *actShowRecordCard = nullptr;
    QAction *actCardView = nullptr, *actListView = nullptr, *actCardViewShowImage = nullptr,
            *actCardViewArrangeVertical = nullptr, *actCardViewArrangeHorizontal = nullptr,
            *actAlternateListViewRowColors = nullptr;
    // "Business Address", "Home Address", "Other Address".
    QAction *SpTBXItem81 = nullptr, *SpTBXItem85 = nullptr, *SpTBXItem82 = nullptr;
    // The seven spin edits in the order of speCardSpacingHValueChange.
    std::array<QSpinBox*, 7> CardSpacingEdits{};
    // The tag of PanelRecordTabs: the record tab shown.
    int RecordTabsTag = 0;
    // The last used flag marker id ("TBXSubmenuItem31.tag").
    int FlagMarkerTag = 1;
    // The record pane's details view, its submenus and commands.
    TvelmRichView* rveContact = nullptr;
    QMenu *TBXSubmenuItem8 = nullptr, *TBXSubmenuItem9 = nullptr, *TBXSubmenuItem11 = nullptr;
    QAction *actPrintPreviewContactDetails = nullptr, *actPrintContactDetails = nullptr,
            *actPrintPreviewContactComments = nullptr, *actPrintContactComments = nullptr,
            *actPrintAddressLabels = nullptr, *actSaveComments = nullptr, *actShowFileAsFilter = nullptr;
    // The letter tabs and the quick-search bar.
    TvelmTabset* ContactJumpBar = nullptr;
    QToolBar* tbQuickSearch = nullptr;
    QToolButton *cbQuickSearchField = nullptr, *smiQuickSearchOperator = nullptr, *smiQuickSearchHistory = nullptr;
    QLineEdit* edQuickSearchTerm = nullptr;
    QMenu *pmQuickSearchField = nullptr, *pmQuickSearchOperator = nullptr, *MRUQuickSearch = nullptr;
    QAction *SpTBXItem80 = nullptr, *tbiFindQuickSearch = nullptr, *tbiFindNextQuickSearch = nullptr,
            *tbiQSPasteAndSearch = nullptr, *tbiQSClearSearchHistory = nullptr;
    // The flag button and its menu, the card colour command.
    QToolButton* TBXSubmenuItem31 = nullptr;
    QMenu* pmFlagMarkers = nullptr;
    QAction* actChangeColorOfContact = nullptr;
    // Files dropped on the related-links list.
    void DropFileTarget1Drop(const QStringList& FileNames);

protected:
    void FirstShow() override;
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    bool FormCloseQuery();

private:
    // TContactListSide (the list for the sync).
    int EntryCount() const override;
    TContactNodeData* EntryAt(int Row) const override;
    bool IsEntrySelected(int Row) const override;
    void SetEntrySelection(const std::vector<bool>& Selected, int FocusedRow) override;

    void buildBody();
    void buildNavigator();
    void buildList();
    void buildGrid();
    void buildDetails();
    void buildCommentsEditor();
    void buildActions();
    void buildViewActions();
    void buildMenus();
    void placeBody();
    void applyGridSettings();
    void restoreColumnLayout();
    void listSelectionChanged();
    void gridDoubleClick();
    void gridLaunchHyperLink(const QString& Text, int ImageIndex);
    void startGridDrag();
    void addFolder(bool Sub);
    void navMove(bool Up);
    void navDelete();
    void deleteContacts();
    void moveContacts();
    void createLinkTo();
    void toggleSplitter(TVelmSplitter* Splitter);
    void unavailable(const QString& What);
    void buildRecordCommands();
    void buildTransferCommands();
    void updateTransferActions();
    void buildQuickSearch();
    void buildJumpBar();
    void buildMarks();
    void buildRecordMenus(QMenu* ContactsMenu);
    void updateRecordActions();
    // The comments question before the comments editor's contact changes.
    void askSaveComments();
    void loadComments(const QString& Body);
    void showEngineError(const QString& Text);
    QString searchCellText(int Row, int Column) const;
    bool searchComments(int StartRow, const QString& Term);
    void selectFoundEntry(int Row);
    void setFlagButtonImage(int FlagId);
    bool pagedListFits(const TNavNodeData& Folder) const;
    void addContactEntries(TContactListRead& Read, bool Append);
    void readMoreContacts(int Rows);
    void fillCardView();
    bool loadUntilContact(int ContactId);
    // The last page was read: the folder's count is set.
    void endPages();

    TContactEntriesModel* FModel = nullptr;
    std::unique_ptr<TVelmDBQuery> FListQuery;
    // The pages of a list read a page at a time, until its last is read.
    std::unique_ptr<TContactListPages> FPages;
    std::vector<int> FPagedFolders;  // empty: every contact
    int FPagedCountFolder = 0;       // the folder counted after the last page
    // The first page fills a maximised window's list or cards.
    int FFirstPageRows = 100;
    int FPageRows = 400;
    bool FReadingPages = false;
    bool FCardMode = false;  // the cards stand in the list's place
    TContactListGridSync FSync;
    TContactsSettings FSettings;
    QStackedLayout* FListStack = nullptr;
    QStackedLayout* FPageStack = nullptr;
    int FLetterFilterIndex = 0;
    int CommentsContactId = 0;
    QString FPreviewTemplatePath;
    QString FTimingText;
    QPoint FGridPress;  // where the last press on the grid was
    TCardViewCommands* FCardView = nullptr;
    bool FLoading = false;
    int FSearchField = 1;
    TQuickSearchOperator FSearchOperator = TQuickSearchOperator::Contains;
    bool FFlagMenuPending = false;
    bool FJumpBarAttached = false;
    // The ContactImage bytes of the contact whose card is being made.
    QByteArray FCardPicture;
};

// Registers the window for the contacts section (code 2); once at start.
void RegisterContactsWindow();
