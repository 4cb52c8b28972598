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
#pragma once

#include "app/sections/section_window.h"
#include "foundation/forms/section/base_sub_form.h"
#include "sections/finance/frame/folder_commands.h"
#include "sections/finance/frame/item_section_settings.h"
#include "sections/finance/frame/list_card_sync.h"

#include <QString>
#include <QStringList>

#include <vector>

class QAbstractItemModel;
class QAction;
class QMenu;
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
};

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

    // ---- The frame's operations.
    // Puts the record model under the list (before LoadWindowSettings).
    void SetListModel(QAbstractItemModel* Model);
    void LoadWindowSettings();
    void SaveWindowSettings();
    bool HasBorder() const;
    // Runs the navigator's change handling on the focused folder again.
    void ReloadItemList();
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
    void PlaceBody();

    TItemSectionSettings FSettings;

private:
    // TItemListSide.
    int RowCount() const override;
    bool IsRowSelected(int Row) const override;
    void SetRowSelection(const std::vector<bool>& Selected, int FocusedRow) override;

    void buildBody();
    void buildActions();
    void buildMenus();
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
};
