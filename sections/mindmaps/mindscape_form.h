// TMindscapeForm: the mind maps section's window (code 6). On the left the
// navigator tree of map folders and maps (the data module's shared tree and
// handlers) above the record tabs; on the right either the folder view (the
// selected folder's maps and folders as blocks on mmfolder) or the open map
// on the editing canvas mm.
//
// The window is thin: a map's rows go through TMindMapStore, the folder
// view's rows through the overview reader of the notes section, the
// settings through mindscape_layout.h. A changed map is saved or dropped
// when the user leaves it (the save question), at the Save command and at
// close; a save that fails keeps the map open and modified. Main thread only.
#pragma once

#include "app/sections/section_window.h"
#include "foundation/forms/section/base_sub_form.h"
#include "sections/finance/frame/quick_search.h"
#include "sections/mindmaps/mindscape_layout.h"

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QFontComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QToolButton;
class QTreeWidget;
class TColorChoiceButton;
class TRelatedLinksList;
class TVelmRVE;
struct ItemHit;
class RichEditActions;
class TMindscapePages;
class QToolBar;
class TMindMapStore;
class TMindscape;
class TmmObjectBase;
class TNavigatorTree;
class TNavNode;
class TVelmPngImageList;
class TVelmSplitter;
class TvelmTabset;
struct TNavNodeData;

// What the add commands make.
enum class TMindscapeAdd { Folder, SubFolder, Map };

class TMindscapeForm : public TBaseSubForm, public TSectionWindow {
public:
    explicit TMindscapeForm(QWidget* Owner = nullptr);
    ~TMindscapeForm() override;

    // ---- TSectionWindow.
    int SectionCode() const override { return 6; }
    void UpdateLook() override { ApplyTheme(); }
    TNavigatorTree* NavigatorTree() const override { return vstMindscapeTree; }
    // The data module's change handler: the save question with the old
    // state, then (after its bookkeeping) the node shown.
    void NavigatorNodeChanging(TNavigatorTree* Tree, TNavNode* Node) override;
    void NavigatorNodeChanged(TNavigatorTree* Tree, TNavNode* Node) override;
    TMindscape* MindscapeCanvas() const override { return mm; }
    // The canvas's view, the status text, the block page, the line page
    // (the cells list comes with its own part), then the commands' states.
    void RefreshViews() override;

    // The base theme, then the record-tab panel in the face colour less 32
    // per channel.
    void ApplyTheme() override;

    // ---- The navigator.
    // The root "Zurezuvid" (type 400, image 14) completed from its Folders
    // row, expanded, the saved expanded nodes restored. Nothing while
    // Folders is closed.
    void BuildNavigatorRoot();
    // Shows what a node stands for: 400 and 401 the folder view, 402 the
    // map; any other type empties both views. Null: both views emptied.
    void ShowNavigatorNode(const TNavNodeData* NodeData);
    // The node's child folders and maps that the signed-in user may see,
    // as blocks of mmfolder in their order.
    void ShowFolderView(const TNavNodeData& NodeData);
    // A folder view block's double click: its folder or map selected.
    void OpenFolderViewBlock(const TmmObjectBase* Block);

    // The navigator commands (also in "&Navigator", tbNavigator and
    // pmNavigator). Each does nothing while Folders is closed or no node is
    // focused. An empty Name takes the default name and opens the caption
    // for editing; the new node, selected, or null.
    TNavNode* AddNavigatorNode(TMindscapeAdd Command, const QString& Name = {});
    bool MoveFocusedNode(bool Up);
    // Refused with a message for a folder that holds anything (read from
    // the database); else asked, and on "&Delete <kind>" the folder or the
    // map with its blocks and connectors deleted in one transaction.
    bool DeleteFocusedNode();
    void UpdateNavigatorActions();

    // ---- The open map.
    // The map of CurrentMindscapeId loaded into mm; nothing without one.
    void LoadMindMap();
    // Writes the open map; True when it is safe (written, or nothing open).
    // A failed save tells the user and keeps the map modified.
    bool SaveMindMap();
    // The save question for a changed map (AlwaysAskIfMindscapeChanged);
    // both marks cleared afterwards whatever the answer.
    void QuerySaveChanges();
    // A change made through the window: both marks set.
    void MarkChanged();
    bool ChangePending() const;
    int OpenMapId() const { return FOpenMapId; }
    int ShownType() const { return FShownType; }
    TMindMapStore& Store() { return *FStore; }
    // The front panel on the right: PanelFolder or PanelMindscape.
    QWidget* FrontPanel() const;

    // ---- Settings of section "Zurezuvid".
    void LoadLayout();
    void SaveLayout();
    const TMindscapeLayout& Layout() const { return FLayout; }

    // Parts other code and the tests reach.
    TNavigatorTree* vstMindscapeTree = nullptr;
    TMindscape *mm = nullptr, *mmfolder = nullptr;
    // "No Zurezuvid here yet — Add a New Zurezuvid" over an empty folder view.
    QLabel* labEmptyFolder = nullptr;
    QWidget *PanelMindscapeNav = nullptr, *PanelCellsNav = nullptr, *PanelRecordTabs = nullptr,
            *PanelRight = nullptr, *PanelFolder = nullptr, *PanelMindscape = nullptr;
    std::array<QWidget*, 4> PanelTabs{};
    TvelmTabset* RecordTabs = nullptr;
    TVelmSplitter *SplitterMindscape = nullptr, *SplitterCellsNav = nullptr;
    QToolBar *tbNavigator = nullptr, *tbBlock = nullptr;
    QMenu *pmNavigator = nullptr, *pmMindscape = nullptr, *pmCell = nullptr, *smNavigator = nullptr;
    TVelmPngImageList* ImageListCells = nullptr;
    QAction *actAddNewFolder = nullptr, *actAddSubFolder = nullptr, *actAddMindscape = nullptr,
            *actRename = nullptr, *actMoveUp = nullptr, *actMoveDown = nullptr, *actNavProperties = nullptr,
            *actDelete = nullptr, *actSaveMindscapeToDB = nullptr;
    // The cells list and panels are being filled: editor changes are not
    // the user's.
    bool PanelUpdating = false;
    static constexpr int NudgeStep = 4;

    // ==== The map commands, the window's menus and toolbars, and the block
    // and line pages (mindscape_form_commands.cpp, mindscape_pages.h).
    // Each command does nothing without an open map (or without the block or
    // connector it needs), marks the map changed when it changes it and
    // ends with RefreshViews unless its rule says otherwise.
    QAction *actAddNoteBlock = nullptr, *actAddLinkedNoteBlock = nullptr, *actPasteAsNewBlock = nullptr,
            *actDeleteBlock = nullptr, *actBringToFront = nullptr, *actSendToBack = nullptr,
            *actScatterAll = nullptr, *actScatterSelected = nullptr, *actRotateAroundBlock = nullptr,
            *actArrangeInColumns = nullptr, *actConnectBlock = nullptr, *actCancelConnectionLine = nullptr,
            *actDeleteConnectorLine = nullptr, *actSetConnectorAsDefault = nullptr,
            *actApplyConnectorStyleToAll = nullptr, *actSetAsDefaultNoteBlockStyle = nullptr,
            *actLockCellMove = nullptr, *actLockBlockSizing = nullptr, *actSelectAllCells = nullptr,
            *actShowGrid = nullptr, *actSnapToGrid = nullptr, *actChangeMindscapeCanvasColor = nullptr,
            *actMindscapeCanvasImage = nullptr, *actIsVezavuruzUtat = nullptr, *actClearCanvasImage = nullptr,
            *actShowNavigator = nullptr, *actShowMindscapeDetail = nullptr, *actDocStats = nullptr;
    QToolBar *tbMindscapeControlBar = nullptr, *tbrveFontFormat = nullptr, *tbrveParagraph = nullptr,
             *tvrveTableToolbar = nullptr;
    QMenu *smNoteBlocks = nullptr, *smConnector = nullptr, *smFormat = nullptr, *smBackImagePosition = nullptr;
    // The rich-text standard actions; they act on the block editor that has
    // (or last had) the focus.
    RichEditActions* RichActions = nullptr;
    TMindscapePages* Pages = nullptr;
    // The enabled and checked states of the map commands.
    void UpdateMapActions();
    // Algorithm 1: a block at the default place, its row written at once,
    // focused with its editor shown. Null without an open map.
    TmmObjectBase* AddNoteBlock();
    // Algorithm 2: a block below the focused one, connected from the other
    // selected blocks; no row until the next save.
    TmmObjectBase* AddLinkedNoteBlock();
    // Algorithm 3: a block titled "Note Block 00005" (the new count), its row
    // written at once, then "Paste As..." on its editor.
    TmmObjectBase* PasteAsNewBlock();
    // Algorithm 4: asked (ConfirmDeleteItem), then the selected blocks go;
    // stored ones are deleted at the next save. False when nothing went.
    bool DeleteSelectedBlocks();
    // Algorithm 8: the canvas's OnPickingCell.
    void PickingCell();
    // The block editors' keys: Alt with an arrow moves the focused block,
    // Alt+Ctrl sizes it. True when the key was one of these (consumed).
    bool NudgeKey(const QKeyEvent& Event);
    // The order "Arrange Blocks In Columns" follows: the cells list's order
    // (the canvas's list order before the list is filled).
    std::vector<TmmObjectBase*> ArrangeOrder() const;

    // ==== The cells list, the in-place title editor, the quick search, the
    // Flag button, the related links, the block editors' hints and links,
    // the font boxes and the drops (mindscape_form_list.cpp; the rules in
    // mindscape_cells_list.h, mindscape_block_search.h, mindscape_drop_rules.h
    // and mindscape_link_hint.h).
    TRelatedLinksList* RelatedLinksList() const override { return vstMindscapeLinks; }
    void RunQuickSearch(const QString& Text) override;
    QTreeWidget* vstCells = nullptr;
    TRelatedLinksList* vstMindscapeLinks = nullptr;
    QLineEdit* edtInPlace = nullptr;
    TmmObjectBase* TitleEditCell = nullptr;
    bool TitleEditing = false;
    bool CellsListUpdating = false, FontBoxesUpdating = false;
    bool CellsListDescending = false;
    QToolBar* tbQuickSearch = nullptr;
    QLineEdit* edQuickSearchTerm = nullptr;
    QMenu* pmQuickSearchHistory = nullptr;
    TQuickSearchHistory MRUQuickSearch;
    QAction *tbiFindQuickSearch = nullptr, *tbiFindNextQuickSearch = nullptr, *tbiFocusQuickSearch = nullptr,
            *tbiQSPasteAndSearch = nullptr, *tbiQSClearSearchHistory = nullptr;
    QAction *actEditCellTitle = nullptr, *actLinkToDatabaseItem = nullptr;
    QMenu *smAddOtherLinkedItem = nullptr, *pmFlag = nullptr;
    QToolButton* TBXSubmenuItem31 = nullptr;  // "Flag"
    QFontComboBox* lstFonts = nullptr;
    QComboBox* cmbFontSize = nullptr;
    TColorChoiceButton *cpTextColor = nullptr, *cpTextBackColor = nullptr;
    // The status text: "Selected: n   Total Cells: m".
    void UpdateStatusText();
    // Refills vstCells from mm (algorithm of mindscape_cells_list.h).
    void RefreshCellsList();
    // The list node of a row focused by the user: its block focused and the
    // only one selected.
    void CellsListNodeFocused(int Index);
    // Starts editing the focused block's title over the canvas (when its
    // title shows); False when nothing started.
    bool EditCellTitle();
    // Ends the editing; Refresh as leaving the editor does.
    void EndTitleEditing(bool Refresh);
    // The canvas scrolled: the editor follows the title, or the editing ends
    // when the title leaves the canvas.
    void FollowTitleEditor();
    // "Find First" (Tag 0) and "Find Next Match" (Tag 1).
    void tbiFindQuickSearchClick(int Tag);
    // Rebuilds the Flag button's menu (FlagMarkers in Position order).
    void FillFlagMenu();
    // A flag chosen: Tag > 0 a flag marker's id, 0 "Clear Flag Marker".
    void FlagClick(int Tag);
    // "Link Current Block To Database".
    void LinkToDatabaseItem();
    // The "Links" tab's list for the focused block.
    void ReloadLinks();
    // The block editors' hint over Hit and the link it launches.
    QString CellItemHint(TVelmRVE& Editor, const ItemHit& Hit);
    void CellJump(TVelmRVE& Editor, const ItemHit& Hit);
    // The text background colour chosen (clNone: transparent): remembered,
    // then applied to the focused block's selection.
    void ApplyTextBackColor(std::uint32_t Color);
    // The font boxes from the focused block's editor.
    void UpdateFontBoxes();
    // Whether the canvas takes Data, and what dropping it at canvas point
    // At does; True when the map changed.
    bool CanvasAcceptsDrop(const QMimeData& Data) const;
    bool DropOnCanvas(const QMimeData& Data, const QPoint& At);
    // Files dropped on the window beside the canvas: linked to the current item.
    void DropFilesOnWindow(const QStringList& Files);

    // ==== Printing and export (mindscape_form_print.cpp, the rules in
    // mindscape_output.h).
    QAction *actPrintPreviewMindscape = nullptr, *actPrintMindscape = nullptr,
            *actPrintPreviewSelectedBlock = nullptr, *actPrintSelectedBlocks = nullptr,
            *actExportMindscapeCanvas = nullptr, *actExportCurrentBlock = nullptr;
    // The map as a picture: Mode 0 previewed, 1 printed at once.
    void PrintMindscape(int Mode);
    // The selected blocks' text, each after the first on a new page.
    void PrintBlocks(int Mode);
    // "Export Zurezuvid Canvas...": True when a file was written.
    bool ExportMindscapeCanvas();
    // "Export Current Note Block...": True when a file was written.
    bool ExportCurrentBlock();

protected:
    void FirstShow() override;
    void closeEvent(QCloseEvent* Event) override;
    // The window's file drop target: files linked to the current item.
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    // The save question, then the settings.
    bool FormCloseQuery();

private:
    void buildBody();
    void buildNavigator();
    void buildRecordTabs();
    void buildCanvases();
    void buildActions();
    void buildMapActions();
    void buildMapMenus();
    void buildPages();
    void buildListParts();
    void buildQuickSearch();
    void buildFlagAndLinks();
    void buildFontBoxes();
    void buildPrintActions();
    void attachEditorHints(TmmObjectBase& Cell);
    bool canvasEvent(QEvent* Event);
    bool titleEditorKey(QKeyEvent* Event);
    void runMapCommand(QAction* Action);
    bool openMap() const;
    void showCellEditor(TmmObjectBase& Cell);
    void loadCanvasImage();
    // Deletes the rows of the blocks made since the last save (a change the
    // user dropped); tells the user when that fails.
    void dropAppendedRows();
    void placeBody();
    void placeLeft();
    void recordTabsChange(int Tab);
    void attachCellEditor(TmmObjectBase& Cell);
    void clearMap();
    bool foldersOpen() const;
    void renameFocusedNode();

    std::unique_ptr<TMindMapStore> FStore;
    TMindscapeLayout FLayout;
    bool FMapModified = false;
    int FOpenMapId = -1;
    QString FOpenMapName;
    int FShownType = 0;
    bool FKeepOpenMap = false;
    bool FGoingBack = false;
    QPoint FLastMouse;
    std::vector<int> FListOrder;  // the list's top-level cells, as shown
};

// Registers the window for the mind maps section (code 6); once at start.
void RegisterMindMapsSection();
