// TItemSectionForm: the frame the item-section windows share (resources,
// finance, vault, bookmarks). A navigator of the section's folders on the
// left (tbNavigator over the window's TNavigatorTree), on the right the
// list toolbar, the jump bar ("ALL", "123", "A" .. "Z") and the item list (a
// QTreeView over the window's record model, whose rows give their item id
// under kItemIdRole) or, where the window has one, the card grid, and below
// them the record card with its record tabs. Each window configures the one
// class by its instance table (TItemSectionInstance): names, folder types,
// item table, rights, settings section, wording and which parts it has.
//
// The frame runs creation, first show, close query and close; the folder
// commands (with the section's rights), Card View and List View with the
// selection copied both ways, the jump bar, the four toggle-panel actions,
// header-click sorting and the settings of the window's section. What a
// window lists and shows is its own: LoadItemList, ShowItemPreview and the
// current item. The plain rules live beside it (folder_commands.h,
// list_card_sync.h, item_section_settings.h, item_list_statement.h).
//
// Parts a window switches on in its instance table (the vault has none):
// the quick-search bar with its history (quick_search.h); the Flag button
// of the items and the flag submenu of the folders; the rating submenu, the
// item colour command and the rating-colours switch (rating_bands.h); the
// card-view commands (card_view_commands.h); the comments editor in record
// tab 1 with "Save" and the question on leaving changed comments; the
// related links of tab 2 with their count in its caption; the record tabs'
// menus (record_tabs.h); and the URL column, whose cells show the hand
// cursor and open the item's address on a release. The flag, rating and
// colour writes need the section's edit right (in the update rule and again
// when they run) and go row by row through the data module's transaction
// calls: one pair around the whole batch (a failure anywhere leaves every
// row as it was) or one per row, as the window's table says.
#pragma once

#include "app/sections/section_window.h"
#include "foundation/forms/section/base_sub_form.h"
#include "sections/finance/frame/folder_commands.h"
#include "sections/finance/frame/item_section_settings.h"
#include "sections/finance/frame/list_card_sync.h"

#include "sections/finance/frame/quick_search.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAbstractItemModel;
class QModelIndex;
class QAction;
class QLineEdit;
class QMenu;
class QToolButton;
class TCardViewCommands;
class TNoteEditForm;
class TVelmDBTable;
class Tdm;
class QStackedLayout;
class QTextBrowser;
class QToolBar;
class QTreeView;
class TRelatedLinksList;
class TvelmContactGrid;
class TvelmTabset;
class TVelmSplitter;
struct TAppOptions;
struct TDatabaseStateOptions;
struct TNavNodeData;

struct TItemSectionInstance {
    int SectionCode = 0;
    QString Caption;          // "Velm Zentavo  - Passwords"
    QString Word;             // "Passwords": names of the controls
    QString ItemWord;         // "Password": names of the item controls
    TItemSectionSettingsNames Settings;
    QString TreeName, ListName, JumpBarName, DetailsName, LinksName;
    int TopFolderType = 0, FolderType = 0;
    QString ItemTable;        // "Vault"
    QString ExpandedNodesKey; // "VaultTreeExpandedNodes"
    bool HasCardView = false;
    bool HasTogglePanels = false;
    int AddRight = 0, EditRight = 0, DeleteRight = 0;
    int RootRight = 0;        // items of the top folder; 0 none needed
    TFolderDeleteWording DeleteWording = TFolderDeleteWording::Folder;
    QStringList RecordTabCaptions;
    // The data module's view mode of the section (0 cards, 1 list).
    int TAppOptions::*ViewMode = nullptr;
    // The per-database current folder of the section.
    int TDatabaseStateOptions::*CurrentFolder = nullptr;

    // ---- Further parts of the frame (off unless the window asks).
    // The section's item table object of the data module (flags, ratings,
    // colours and comments are written through it).
    std::unique_ptr<TVelmDBTable> Tdm::*ItemTableObject = nullptr;
    bool HasQuickSearch = false;
    QString CommentsFieldCaption;  // "Bookmark Comments"
    bool HasItemFlags = false;     // the Flag button (column flag1)
    bool HasFolderFlags = false;   // "Flag Selected Item" on folders
    bool HasRating = false;        // rating submenu (flag2), colour (flag5), colours switch
    QString RatingName, RatingCaption;            // "actBookmarkRating", "Rating of Bookmark"
    QString ColorName, ColorCaption;              // "actChangeColorOfBookmark", "Change ... Color..."
    QString RatingColorsName;                     // "actUseRatingColors"
    bool BatchWrites = false;      // one transaction around a whole batch
    bool HasCardViewCommands = false;
    QString ShowImageCaption;      // "Show Thumbnail in Card View"
    std::array<const char*, 7> SpinNames{"speCardSpacingH", "speCardSpacingV", "speCVPageMarginTop",
                                         "speCVPageMarginLeft", "speCVPageMarginRight", "speCVPageMarginBottom",
                                         "speCVDefaultCell_Width"};
    bool HasCommentsEditor = false;
    QString CommentsColumn;        // "Comments"
    int LinkItemType = 0;          // related links of tab 2 (31000 bookmarks)
    int UrlColumn = -1;            // the list column drawn as a link
};

// What a flag, rating or colour write changed.
enum class TItemValueKind { Flag, Rating, Color };

class TItemSectionForm : public TBaseSubForm, public TSectionWindow, private TItemListSide {
public:
    TItemSectionForm(const TItemSectionInstance& Instance, QWidget* Owner = nullptr);
    ~TItemSectionForm() override;

    const TItemSectionInstance& Instance() const { return FInstance; }

    // ---- TSectionWindow.
    int SectionCode() const override { return FInstance.SectionCode; }
    void UpdateLook() override;
    TNavigatorTree* NavigatorTree() const override { return NavTree; }
    TRelatedLinksList* RelatedLinksList() const override { return LinksList; }
    QAbstractItemView* ItemList() const override;
    // A folder of the section's types was selected: the section's current
    // folder, the list loaded, the current item located (the preview
    // emptied when it is not listed).
    void NavigatorNodeChanged(TNavigatorTree* Tree, TNavNode* Node) override;

    // ---- What the window gives.
    // Fills list and cards for a folder node of the section's two types.
    virtual void LoadItemList(const TNavNodeData* FolderNode) = 0;
    // The record card's preview of an item (-1: empty).
    virtual void ShowItemPreview(int /*ItemId*/) {}
    // The section's current item id in the data module (-1 none).
    virtual int CurrentItemId() const = 0;
    virtual void SetCurrentItemId(int Id) = 0;
    // CurrentItemId when the list shows that item, else -1: the record card
    // shows only an item of the folder on view.
    int ListedCurrentItemId() const;
    // True while the window's content may not be reached (the vault's lock):
    // every update rule but the toggle-panel actions is then off.
    virtual bool ContentBlocked() const { return false; }
    // The card of list row Row, or null.
    virtual TcgCellObject* CardOfRow(int Row) const override = 0;
    // Sorts the list's model by Column.
    virtual void SortList(int Column, bool Ascending);
    // The window's own keys of its settings section (the section is open).
    virtual void LoadOwnSettings(TvelmRegistry& /*Registry*/) {}
    virtual void SaveOwnSettings(TvelmRegistry& /*Registry*/) {}
    // The window's own update rules, run after the frame's.
    virtual void UpdateOwnActions() {}
    // The list's or the grid's double click on an item.
    virtual void EditFocusedItem() {}
    // The text the quick search tests in a cell (the flag column: the flag's
    // name); the list's text by default.
    virtual QString QuickSearchCellText(int Row, int Column) const;
    // The rows the quick search walks, in list order: the list's rows by
    // default; a list of groups numbers its group rows and their rows.
    virtual int QuickSearchRowCount() const;
    virtual QModelIndex QuickSearchRowIndex(int Row) const;
    virtual int QuickSearchRowOf(const QModelIndex& Index) const;
    // After a flag, rating or colour of the item of Row was written (or, row
    // by row, tried): the window's entry and card follow.
    virtual void ItemValueChanged(int /*Row*/, TItemValueKind /*Kind*/, int /*Value*/) {}
    // A release over the URL column of an item with an address (a queued
    // call): the window opens it ("actLaunchURL").
    virtual void LaunchItemUrl() {}
    // The address the URL column shows for Row (empty: no link).
    virtual QString ItemUrlOfRow(int /*Row*/) const { return {}; }
    // After Card View or List View was chosen.
    virtual void CardViewChanged(bool /*Cards*/) {}
    // Record tab changes beyond the three pages of the frame.
    virtual void OwnRecordTabChange(int /*NewTab*/) {}
    // Whether "Flag Selected Item" may flag Folder (the section's ordinary
    // folders by default).
    virtual bool MayFlagFolder(const TNavNodeData& Folder) const;

    // ---- The frame's operations.
    // Puts the record model under the list (before LoadWindowSettings).
    void SetListModel(QAbstractItemModel* Model);
    void LoadWindowSettings();
    void SaveWindowSettings();
    // The frame's keys (list layout, panels, card grid, ...) read from or
    // written to another section than the window's own (layouts of their
    // own); the read values are applied at once.
    void LoadSettingsFrom(const QString& Section);
    void SaveSettingsTo(const QString& Section);
    // Where SaveWindowSettings writes the frame's keys (the window's section
    // by default); the quick search and the window's own keys always go to
    // the window's section.
    virtual QString LayoutSettingsSection() const { return FInstance.Settings.Section; }
    bool HasBorder() const;
    // Runs the navigator's change handling on the focused folder again.
    void ReloadItemList();
    // The tree's one root: the section's top folder (its Folders row read
    // over the given caption and picture), expanded. Nothing without one.
    void ShowTopFolderNode(const QString& Caption, int ImageIndex);
    void BuildJumpBar();
    int JumpBarIndex() const { return FJumpBarIndex; }
    void SetJumpBarIndex(int Index);
    void ShowCardView(bool Cards);
    bool CardViewShown() const;
    void SyncCardSelection();
    void SyncListSelection();
    void HeaderClick(int Column);
    int SortColumn() const { return FSortColumn; }
    bool SortAscending() const { return FSortAscending; }
    // The update step of the frame's actions (menus run it as they open).
    void UpdateFrameActions();
    // Selects and focuses list row Row alone (the list's change follows).
    void FocusAndSelectRow(int Row);
    // The list rows selected, in list order, and their item ids.
    std::vector<int> SelectedRows() const;
    std::vector<int> SelectedItemIds() const;
    // The folder ids the list is for: the focused node first, then every
    // selected node in tree order (at most kMaxItemListFolders).
    std::vector<int> ListFolderIds(const TNavNodeData& FolderNode) const;
    // After a list of exactly one folder: a stored count that differs is
    // corrected, in the node and in Folders.
    void CorrectFolderCount(const TNavNodeData& FolderNode, int Loaded);
    void RecordTabsChange(int NewTab);
    // The four toggle-panel actions (0 navigator, 1 details, 2 both, 3 details in full).
    void TogglePanel(int Which);
    // A toolbar may dock at a dock only when their tags are equal.
    static bool RequestDock(int DockTag, int ToolbarTag) { return DockTag == ToolbarTag; }
    // A page after the three of the record card (the fourth tab's).
    void AddRecordPage(QWidget* Page);
    // "Record Tabs Position": 0 top, 1 bottom, 2 left, 3 right.
    void SetRecordTabsPosition(int Position);
    // Shows the related links of the current item in tab 2, its caption
    // counting them.
    void LoadItemLinks();
    // Refreshing the details after a command: tabs 0 and 1 the preview of
    // the current item, tab 2 its related links.
    void RefreshDetails();

    // ---- The quick search.
    // Find First (Next false) or Find Next over the list.
    void QuickSearch(bool Next);
    // The field chooser: kQuickSearchAnyColumn, kQuickSearchComments or a
    // column index; the operator is forced to Contains for the comments.
    void ChooseQuickSearchField(int Tag);
    void ChooseQuickSearchOperator(TQuickSearchOperator Operator);
    void PasteAndSearch();
    void ClearSearchHistory();
    int QuickSearchField() const { return FQuickSearchField; }
    TQuickSearchOperator QuickSearchOperator() const { return FQuickSearchOperator; }
    TQuickSearchHistory QuickSearchHistory;

    // ---- Flags, rating and colour of the selected items.
    // A flag id (0 clears): the Flag button takes an id above 0 and the
    // selected items get it.
    void FlagMarkerClick(int FlagId);
    // The selected folders' flag.
    void FlagSelNavItemClick(int FlagId);
    void SetRatingOfSelected(int Rating);
    // Asks the data module's colour dialog, then colours the selected items.
    void ChangeColorOfSelected();
    void SetColorOfSelected(int Color);
    // Whether the user holds the section's edit right (flag, rating, colour).
    bool MayEditItems() const;
    // Deleting the selected items of Table: Question (the text for their
    // count) asked with "&Delete" and NoCaption under the ask-before-deleting
    // switch; then the entry after them becomes the current item, every
    // selected row with an id above 0 is deleted and the folder listed
    // again. False when nothing was asked for or the question was declined.
    bool DeleteSelectedItems(TVelmDBTable& Table, const std::function<QString(int Count)>& Question,
                             const QString& NoCaption);
    // Called before each row of a flag, rating or colour write is posted
    // (tests throw from it to see a failure).
    std::function<void(int ItemId)> BeforeItemPost;

    // ---- Comments.
    // Loads the comments of item Id into the editor (nothing when it holds
    // them already); read-only without the edit right.
    void LoadCommentsOf(int Id);
    // The comments text of the item table's current row (the window's
    // column as it is stored by default).
    virtual QString StoredComments(const TVelmDBTable& Table) const;
    // Shows Stored (the editor's document text, else plain text) in the
    // comments editor with its modified mark cleared.
    void LoadCommentsText(const QString& Stored);
    bool CommentsSaveAllowed() const;
    // "Save": the comments as the editor's document text, the row marked
    // for the full-text index; the editor's mark cleared.
    virtual void SaveComments();
    // Changed comments that may be saved are offered for saving (the common
    // question); "&Save Comments" saves them.
    void offerToSaveComments();
    int CommentsItemId = -1;
    TNoteEditForm* CommentsEditor = nullptr;

    // ---- Controls and commands other code and the tests reach.
    TNavigatorTree* NavTree = nullptr;
    QTreeView* List = nullptr;
    TvelmContactGrid* Grid = nullptr;
    TvelmTabset* JumpBar = nullptr;
    TvelmTabset* RecordTabs = nullptr;
    QTextBrowser* DetailsView = nullptr;
    TRelatedLinksList* LinksList = nullptr;
    QWidget *PanelNav = nullptr, *PanelItems = nullptr, *PanelCards = nullptr, *PanelDet = nullptr,
            *PanelRecordTabs = nullptr, *Body = nullptr;
    std::vector<QWidget*> PanelTabs;
    TVelmSplitter *SplitterNav = nullptr, *SplitterDet = nullptr;
    QToolBar *tbNavigator = nullptr, *tbList = nullptr, *tbRecordTabsToolbar = nullptr;
    QMenu *pmTree = nullptr, *pmList = nullptr, *smNavigator = nullptr, *smView = nullptr;
    QAction *actNavAddFolder = nullptr, *actNavAddSubFolder = nullptr, *actNavRename = nullptr,
            *actNavProperties = nullptr, *actNavMoveUp = nullptr, *actNavMoveDown = nullptr,
            *actNavDelete = nullptr, *actNavRefresh = nullptr;
    QAction *actCardView = nullptr, *actListView = nullptr;
    QAction *actShowNavigatorTree = nullptr, *actShowRecordCard = nullptr, *actShowFileAsFilter = nullptr;
    QAction *actTogglePanel_Nav = nullptr, *actTogglePanel_Details = nullptr, *actTogglePanel_Both = nullptr,
            *actTogglePanel_DetailsFull = nullptr;
    int RecordTabsTag = 0;
    int FlagMarkerTag = 1;
    // The quick-search bar.
    QToolBar* tbQuickSearch = nullptr;
    QToolButton *cbQuickSearchField = nullptr, *smiQuickSearchOperator = nullptr, *smiQuickSearchHistory = nullptr;
    QLineEdit* edQuickSearchTerm = nullptr;
    QMenu *pmQuickSearchField = nullptr, *pmQuickSearchOperator = nullptr, *MRUQuickSearch = nullptr;
    QAction *tbiFocusQuickSearch = nullptr, *tbiFindQuickSearch = nullptr, *tbiFindNextQuickSearch = nullptr,
            *tbiQSPasteAndSearch = nullptr, *tbiQSClearSearchHistory = nullptr;
    // Flags, rating and colour.
    QToolButton* TBXSubmenuItem31 = nullptr;
    QMenu *pmFlagItems = nullptr, *sbmFlagSelectedNavItem = nullptr, *SpTBXSubmenuItem11 = nullptr;
    QAction *actFlagSelectedItem = nullptr, *actRating = nullptr, *actChangeColor = nullptr,
            *actRatingColors = nullptr;
    TCardViewCommands* CardViewCommands = nullptr;
    // The record tabs' popup.
    QMenu *pmRecordTabs = nullptr, *SpTBXSubmenuItem7 = nullptr;
    QAction* actSaveComments = nullptr;

    // The folder commands (also run by the actions).
    void AddFolder(bool Sub);
    void RenameFolder();
    void MoveFolder(bool Up);
    void DeleteFolder();

protected:
    void FirstShow() override;
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    // Close query: the settings written; True lets the window close.
    virtual bool FormCloseQuery();
    // After the window accepted its close.
    virtual void FormClose() {}
    // Called by the list's change; Id -1 when no row is focused.
    virtual void ListChanged(int Id);
    // The item id of list row Row (kItemIdRole), -1 without one.
    int ItemIdOfRow(int Row) const;
    TFolderCommandState FolderState() const;
    virtual void PlaceBody();

    TItemSectionSettings FSettings;

private:
    // TItemListSide.
    int RowCount() const override;
    bool IsRowSelected(int Row) const override;
    void SetRowSelection(const std::vector<bool>& Selected, int FocusedRow) override;

    void buildBody();
    void buildActions();
    void buildMenus();
    void buildQuickSearch();
    void buildFlagsAndRating();
    void buildRecordTabCommands();
    void rebuildFlagMenu(QMenu* Menu, bool Items);
    void rebuildRatingMenu();
    void rebuildFieldMenu();
    void rebuildHistoryMenu();
    void updateExtraActions();
    // Writes Value into Column of every selected item (id above 0) under
    // the batch or per-row rule; ItemValueChanged for the rows that follow.
    void writeSelected(const char* Column, int Value, TItemValueKind Kind);
    bool searchComments(int StartRow, const QString& Term);
    void listMouseMove(const QPoint& At);
    void listMouseRelease(const QPoint& At);
    int urlRowAt(const QPoint& At) const;
    void applyLoadedSettings();
    void captureSettings();
    void loadQuickSearchSettings(TvelmRegistry& Registry);
    void saveQuickSearchSettings(TvelmRegistry& Registry) const;
    void listSelectionChanged();
    void toggleSplitter(TVelmSplitter* Splitter);
    bool mayRun(int Right) const;

    TItemSectionInstance FInstance;
    TListCardSync FSync;
    QStackedLayout* FListStack = nullptr;
    QStackedLayout* FPageStack = nullptr;
    QAbstractItemModel* FModel = nullptr;
    int FJumpBarIndex = 0;
    int FSortColumn = 1;
    bool FSortAscending = true;
    int FDetailsFullHeight = 0;  // the record card's height while it fills the window
    bool FDetailsFull = false;
    int FQuickSearchField = 1;
    TQuickSearchOperator FQuickSearchOperator = TQuickSearchOperator::Contains;
    QElapsedTimer FLastUrlRelease;
    int FChangedItemId = -2;  // the item the list's change ran for last
};
