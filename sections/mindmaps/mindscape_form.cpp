// The mind maps window (see mindscape_form.h).
#include "sections/mindmaps/mindscape_form.h"

#include "app/datamodule/dm.h"
#include "app/folders/nav_node_data.h"
#include "app/links/related_links_list.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/pngimagelist/png_loading.h"
#include "foundation/controls/splitter.h"
#include "foundation/controls/tabset/tabset.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/forms/section/section_frame_parts.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/winutils/tree_nodes.h"
#include "platform/canvas/mindmap_cell.h"
#include "platform/canvas/mindscape.h"
#include "foundation/folders/folders.h"
#include "platform/richtext/embeddednote/embedded_note.h"
#include "sections/finance/frame/list_layout.h"
#include "sections/finance/frame/navigator_folders.h"
#include "sections/finance/frame/section_layout.h"
#include "sections/mindmaps/mindmap_descriptions.h"
#include "sections/mindmaps/mindmap_store.h"
#include "sections/mindmaps/mindscape_pages.h"
#include "sections/notes/window/navigator_node_commands.h"
#include "sections/notes/window/notebook_overview.h"
#include "sections/notes/window/notes_commands.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStackedLayout>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

namespace {

// Builds the mind maps window and moves maps between the database and the canvas. A new selection
// in the tree first passes NavigatorNodeChanging, which settles unsaved changes, then
// NavigatorNodeChanged, which lets ShowNavigatorNode show a folder's blocks or load a map through
// FStore. FShownType and FOpenMapId tell what is shown, and FMapModified together with
// mm->Modified tells whether it needs saving. Selecting, closing and deleting rely on these four
// values, so they have to change together.
constexpr int kTopType = 400;
constexpr int kFolderType = 401;
constexpr int kMapType = 402;
constexpr int kSplitterSize = 5;

// Owner only owns the action. A shortcut limited to a widget and its children works where the
// action is added, which buildActions does for the tree.
QAction* makeAction(QWidget* Owner, const char* Name, const QString& Caption, const QString& Shortcut = {})
{
    auto* action = new QAction(Caption, Owner);
    action->setObjectName(QString::fromLatin1(Name));
    action->setToolTip(Caption);
    if (!Shortcut.isEmpty()) {
        action->setShortcut(QKeySequence(Shortcut));
        // On the tree only: Ctrl+A and Ctrl+N mean other things on the canvas.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    return action;
}

TColor32 argbOf(TColor Color)
{
    return ToQColor(Color).rgba();
}

// The top folder, type 400, is left out, which is what keeps it from being renamed or deleted.
bool isEditableType(int Type)
{
    return Type == kFolderType || Type == kMapType;
}

}  // namespace

// The order of the build steps matters. buildActions fills the toolbar and tree made by buildBody,
// and buildCanvases hands the map canvas a popup menu made by buildActions. LoadLayout comes after
// all the parts because it writes stored values into canvases, toolbars, lists and the search box.
// placeBody is last, when the stored sizes are known.
TMindscapeForm::TMindscapeForm(QWidget* Owner) : TBaseSubForm(Owner)
{
    setObjectName(QStringLiteral("TMindscapeForm"));
    setWindowTitle(QStringLiteral("Velm Zentavo  - Zurezuvid"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Without a data module the store gets null tables, so the window can still be built.
    FStore = std::make_unique<TMindMapStore>(TMindMapTables{dm ? dm->Zentv.get() : nullptr,
                                                            dm ? dm->MindMapProperties.get() : nullptr,
                                                            dm ? dm->MindMapRecs.get() : nullptr,
                                                            dm ? dm->CellLinks.get() : nullptr});
    TMindMapCalls& calls = FStore->Calls;
    calls.FlagImage = [](int FlagId) -> int {
        // Only an id of a flag-marker row is a flag; its picture may still
        // be the empty flag when its icon cannot be read.
        if (!dm || !dm->FlagMarkers || !dm->FlagMarkers->GetActive() ||
            !dm->FlagMarkers->Locate("id", TVariant::FromInteger(FlagId)))
            return -1;
        return std::max(0, dm->GetFlagImageIndex(FlagId));
    };
    // The picture is appended, so its index is the new count less one. Bytes that are no readable
    // image answer -1 and leave the list alone.
    calls.AddCellIcon = [this](const QByteArray& Icon) -> int {
        QImage picture;
        if (!picture.loadFromData(Icon))
            return -1;
        ImageListCells->AddIcon(&picture, true, true);
        return ImageListCells->Count() - 1;
    };
    // Descriptions come in two forms, told apart by their first characters: XML is read as a
    // formatted document, anything else as plain text.
    calls.LoadDescription = [](TmmObjectBase& Cell, const QString& Text) {
        if (Text.startsWith(QLatin1String("<?xml")))
            LoadDescription(Cell, Text);
        else
            LoadPlainDescription(Cell, Text);
    };
    calls.SaveDescription = [](TmmObjectBase& Cell) { return SaveDescription(Cell); };
    calls.CellLoaded = [this](TmmObjectBase& Cell) { attachCellEditor(Cell); };

    buildBody();
    buildActions();
    buildCanvases();
    buildMapActions();
    buildMapMenus();
    buildPages();
    buildListParts();
    LoadLayout();
    BuildNavigatorRoot();
    placeBody();
}

TMindscapeForm::~TMindscapeForm()
{
    // Hiding the window moves the focus: the title editor's leaving must not
    // refresh a window that is going.
    if (edtInPlace) {
        edtInPlace->disconnect(this);
        edtInPlace->hide();
    }
    // Deleting a child widget takes it out of its parent's list, so the base class does not delete
    // it a second time.
    delete mmfolder;
    mmfolder = nullptr;
}

// ---- Building

void TMindscapeForm::buildBody()
{
    QWidget* body = AddSectionBody(*this, QStringLiteral("MindscapeBody"), this);
    PanelMindscapeNav = new QWidget(body);
    PanelMindscapeNav->setObjectName(QStringLiteral("PanelMindscapeNav"));
    PanelMindscapeNav->installEventFilter(this);
    SetControlAlign(PanelMindscapeNav, alLeft);
    SplitterMindscape = new TVelmSplitter(body);
    SplitterMindscape->setObjectName(QStringLiteral("SplitterMindscape"));
    SplitterMindscape->SetAlign(alLeft);
    // The width is kept only while the navigator is open. Shrinking one of 240 pixels leaves
    // NavWidth at 240, so opening it again restores that width instead of the 1 pixel it has while
    // shrunken.
    SplitterMindscape->OnMoved = [this] {
        if (!SplitterMindscape->Shrunken() && PanelMindscapeNav->width() > 1)
            FLayout.NavWidth = PanelMindscapeNav->width();
        FLayout.NavShrunken = SplitterMindscape->Shrunken();
        placeBody();
    };
    PanelRight = new QWidget(body);
    PanelRight->setObjectName(QStringLiteral("PanelRight"));
    // FrontPanel, ShowNavigatorNode and ShowFolderView find this stack again through PanelRight's
    // layout, so PanelRight must keep a QStackedLayout.
    auto* stack = new QStackedLayout(PanelRight);
    PanelFolder = new QWidget(PanelRight);
    PanelFolder->setObjectName(QStringLiteral("PanelFolder"));
    PanelMindscape = new QWidget(PanelRight);
    PanelMindscape->setObjectName(QStringLiteral("PanelMindscape"));
    stack->addWidget(PanelFolder);
    stack->addWidget(PanelMindscape);
    buildNavigator();
    buildRecordTabs();
}

void TMindscapeForm::buildNavigator()
{
    tbNavigator = new QToolBar(PanelMindscapeNav);
    tbNavigator->setObjectName(QStringLiteral("tbNavigator"));
    tbNavigator->setWindowTitle(QStringLiteral("Navigator Toolbar"));
    vstMindscapeTree = new TNavigatorTree(6, PanelMindscapeNav);
    vstMindscapeTree->setObjectName(QStringLiteral("vstMindscapeTree"));
    vstMindscapeTree->SetTag(6);
    vstMindscapeTree->setContextMenuPolicy(Qt::CustomContextMenu);
    if (dm) {
        vstMindscapeTree->SetHandlers(dm);
        vstMindscapeTree->SetImageLists(dm->ImageListFolders, dm->ImageListFlagMarkers);
    }
    // The action states are refreshed before the menu opens. pmNavigator does not exist yet at
    // this point; the handler reads the member only when it runs.
    connect(vstMindscapeTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        UpdateNavigatorActions();
        pmNavigator->popup(vstMindscapeTree->viewport()->mapToGlobal(At));
    });
    // The connection is to the selection model the tree has now. Giving the tree another model
    // would replace it, and this would have to be connected again.
    connect(vstMindscapeTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { UpdateNavigatorActions(); });
    SplitterCellsNav = new TVelmSplitter(PanelMindscapeNav);
    SplitterCellsNav->setObjectName(QStringLiteral("SplitterCellsNav"));
    SplitterCellsNav->SetAlign(alBottom);
    // As with the navigator's splitter, the height is recorded only while the panel is open, so a
    // shrunken panel reopens at its former height.
    SplitterCellsNav->OnMoved = [this] {
        if (!SplitterCellsNav->Shrunken() && PanelCellsNav->height() > 1)
            FLayout.CellsNavHeight = PanelCellsNav->height();
        FLayout.CellsNavShrunken = SplitterCellsNav->Shrunken();
        placeLeft();
    };
    PanelCellsNav = new QWidget(PanelMindscapeNav);
    PanelCellsNav->setObjectName(QStringLiteral("PanelCellsNav"));
    SetControlAlign(PanelCellsNav, alBottom);
}

void TMindscapeForm::buildRecordTabs()
{
    auto* layout = new QVBoxLayout(PanelCellsNav);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PanelRecordTabs = new QWidget(PanelCellsNav);
    PanelRecordTabs->setObjectName(QStringLiteral("PanelRecordTabs"));
    PanelRecordTabs->setAutoFillBackground(true);
    PanelRecordTabs->setFixedHeight(24);
    auto* tabsLayout = new QHBoxLayout(PanelRecordTabs);
    tabsLayout->setContentsMargins(0, 0, 0, 0);
    RecordTabs = new TvelmTabset(PanelRecordTabs);
    RecordTabs->setObjectName(QStringLiteral("RecordTabs"));
    RecordTabs->SetTabStyle(tsSingleSlant);
    // The order of the captions is the order of PanelTabs: tab n shows page n. Index 2, "Links",
    // is also tested by number in recordTabsChange and RefreshViews, so a new tab placed before it
    // would shift those tests.
    for (const char* caption : {"Block", "Line", "Links", "List"})
        RecordTabs->TabItems()->Add()->SetCaption(QString::fromLatin1(caption));
    // Connected after the tabs are added, so filling the tab set does not run the page change.
    RecordTabs->OnChange = [this](TvelmTabset*, int NewTab, bool&) { recordTabsChange(NewTab); };
    tabsLayout->addWidget(RecordTabs);
    layout->addWidget(PanelRecordTabs);
    auto* pages = new QWidget(PanelCellsNav);
    auto* stack = new QStackedLayout(pages);
    for (size_t n = 0; n < PanelTabs.size(); ++n) {
        PanelTabs[n] = new QWidget(pages);
        PanelTabs[n]->setObjectName(QStringLiteral("PanelTab%1").arg(n + 1));
        stack->addWidget(PanelTabs[n]);
    }
    stack->setCurrentWidget(PanelTabs[0]);
    layout->addWidget(pages, 1);
}

void TMindscapeForm::buildCanvases()
{
    ImageListCells = new TVelmPngImageList(this);
    ImageListCells->setObjectName(QStringLiteral("ImageListCells"));
    LoadSmallIcon(ImageListCells, QStringLiteral("MMC_0000"));

    mmfolder = new TMindscape(PanelFolder);
    mmfolder->setObjectName(QStringLiteral("mmfolder"));
    auto* folderLayout = new QVBoxLayout(PanelFolder);
    folderLayout->setContentsMargins(0, 0, 0, 0);
    // An empty folder says what goes there and offers the command for it.
    labEmptyFolder = MakeEmptyPaneLine(PanelFolder, QStringLiteral("labEmptyFolder"),
                                       QStringLiteral("No Zurezuvid here yet"), QStringLiteral("Add a New Zurezuvid"),
                                       [this] { return actAddMindscape; },
                                       [this] { UpdateNavigatorActions(); },
                                       QStringLiteral("You may not add a Zurezuvid here."));
    folderLayout->addWidget(labEmptyFolder);
    folderLayout->addWidget(mmfolder);
    SetUpFolderBlockCanvas(*mmfolder, dm ? dm->ImageListFolders : nullptr);
    mmfolder->DefaultCell_TitleBackground = 0xFFFFFFAAu;
    mmfolder->DefaultCell_BodyBackground = 0xFFFFFFFFu;
    mmfolder->DefaultCell_BorderColor = 0xFF000000u;
    mmfolder->DefaultCell_ShadowVisible = false;
    // A double click on the empty canvas can leave no focused cell; OpenFolderViewBlock accepts
    // null for that.
    mmfolder->OnDoubleClick = [this](TMindscape&) { OpenFolderViewBlock(mmfolder->FocusedCell); };

    auto* mapLayout = new QVBoxLayout(PanelMindscape);
    mapLayout->setContentsMargins(0, 0, 0, 0);
    mapLayout->setSpacing(0);
    tbBlock = new QToolBar(PanelMindscape);
    tbBlock->setObjectName(QStringLiteral("tbBlock"));
    tbBlock->setWindowTitle(QStringLiteral("Block Control Toolbar"));
    mapLayout->addWidget(tbBlock);
    mm = new TMindscape(PanelMindscape);
    mm->setObjectName(QStringLiteral("mm"));
    mapLayout->addWidget(mm, 1);
    UseMapEditorSettings(*mm);
    mm->EditorOwner = this;
    // A block's editor is made when it is first shown or edited.
    mm->OnEditorMade = [this](TmmObjectBase& Cell) { attachCellEditor(Cell); };
    // A loaded block's description is read when it is first shown or used.
    mm->OnReadDescription = [](TmmObjectBase& Cell, const QString& Text) { ReadStoredDescription(Cell, Text); };
    mm->CanvasColor = TMindscapeModel::PaletteWindowColor();
    mm->CellImages = ImageListCells;
    if (dm) {
        mm->SmallImages = dm->ImageListSmall;
        mm->FlagImages = dm->ImageListFlagMarkers;
    }
    mm->SetPopupMenu(pmMindscape);
    mm->SizeAllCells = false;
    mm->ShowGrid = mm->SnapToGrid = false;
    mm->DefConnector_LineColor = 0xFF0000FFu;
    mm->DefConnector_LineWidth = 1;
    mm->DefConnector_ConnectorType = 5;
    mm->DefConnector_ToArrowHeadSize = 10;
    mm->DefConnector_ToArrowHeadTailSize = 5;
    mm->DefConnector_ToArrowHeadType = 1;
    mm->DefConnector_FromArrowHeadSize = 10;
    mm->DefConnector_FromArrowHeadTailSize = 5;
    mm->DefConnector_FromArrowHeadType = 2;
    mm->DefConnector_StaticFromPos = mm->DefConnector_StaticToPos = false;
    mm->DefConnector_ToArrowColor = mm->DefConnector_FromArrowColor = 0xFF0000FFu;
    // Canvas changes raise the window's flag here, while edits inside a block's editor arrive
    // through attachCellEditor and MarkChanged.
    mm->OnModified = [this](TMindscape&) { FMapModified = true; };
    // Pressing or releasing the mouse can change the focused block or the selection, so the
    // panels, lists and actions are brought up to date after both.
    mm->OnMouseDown = [this](TMindscape&, TmmButton, TmmShiftState, int, int) { RefreshViews(); };
    mm->OnMouseUp = [this](TMindscape&, TmmButton, TmmShiftState, int, int) { RefreshViews(); };
    // ChangePending reads this flag, so the settings made above must not leave it raised.
    mm->Modified = false;
}

void TMindscapeForm::buildActions()
{
    pmNavigator = new QMenu(this);
    pmNavigator->setObjectName(QStringLiteral("pmNavigator"));
    pmMindscape = new QMenu(this);
    pmMindscape->setObjectName(QStringLiteral("pmMindscape"));
    pmCell = new QMenu(this);
    pmCell->setObjectName(QStringLiteral("pmCell"));
    actAddNewFolder = makeAction(this, "actAddNewFolder", QStringLiteral("Add Folder"), QStringLiteral("Ctrl+A"));
    actAddSubFolder =
        makeAction(this, "actAddSubFolder", QStringLiteral("Add Sub Folder"), QStringLiteral("Shift+Ctrl+A"));
    actAddMindscape =
        makeAction(this, "actAddMindscape", QStringLiteral("Add a New Zurezuvid"), QStringLiteral("Ctrl+N"));
    actRename = makeAction(this, "actRename", QStringLiteral("Rename"), QStringLiteral("F2"));
    actMoveUp = makeAction(this, "actMoveUp", QStringLiteral("Move Up"), QStringLiteral("Alt+Up"));
    actMoveDown = makeAction(this, "actMoveDown", QStringLiteral("Move Down"), QStringLiteral("Alt+Down"));
    actNavProperties = makeAction(this, "actNavProperties", QStringLiteral("Properties..."), QStringLiteral("Ctrl+R"));
    // The Delete key reaches it through the tree's shared key handler.
    actDelete = makeAction(this, "actDelete", QStringLiteral("Delete"));
    actSaveMindscapeToDB = new QAction(QStringLiteral("Save"), this);
    actSaveMindscapeToDB->setObjectName(QStringLiteral("actSaveMindscapeToDB"));
    actSaveMindscapeToDB->setToolTip(QStringLiteral("Save Zurezuvid To DataBase"));
    actSaveMindscapeToDB->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    // Unlike the tree's shortcuts, Ctrl+S has to work wherever the focus is in this window,
    // including the canvas and the block editors.
    actSaveMindscapeToDB->setShortcutContext(Qt::WindowShortcut);
    // A shortcut needs its action on a widget; being the action's parent is not enough.
    addAction(actSaveMindscapeToDB);

    connect(actAddNewFolder, &QAction::triggered, this, [this] { AddNavigatorNode(TMindscapeAdd::Folder); });
    connect(actAddSubFolder, &QAction::triggered, this, [this] { AddNavigatorNode(TMindscapeAdd::SubFolder); });
    connect(actAddMindscape, &QAction::triggered, this, [this] { AddNavigatorNode(TMindscapeAdd::Map); });
    connect(actRename, &QAction::triggered, this, [this] { renameFocusedNode(); });
    connect(actMoveUp, &QAction::triggered, this, [this] { MoveFocusedNode(true); });
    connect(actMoveDown, &QAction::triggered, this, [this] { MoveFocusedNode(false); });
    connect(actNavProperties, &QAction::triggered, this, [this] {
        if (dm)
            dm->ShowFolderProperties(vstMindscapeTree, vstMindscapeTree->FocusedNode());
    });
    connect(actDelete, &QAction::triggered, this, [this] { DeleteFocusedNode(); });
    // The condition is tested again because the enabled state dates from the last
    // UpdateNavigatorActions, and the map may have been saved or changed since.
    connect(actSaveMindscapeToDB, &QAction::triggered, this, [this] {
        if (FShownType == kMapType && FOpenMapId >= 0 && ChangePending())
            SaveMindMap();
    });

    smNavigator = new QMenu(QStringLiteral("&Navigator"), this);
    smNavigator->setObjectName(QStringLiteral("smNavigator"));
    // Both menus hold the same action objects, so one update of the states serves the main menu,
    // the context menu, the toolbar and the tree.
    for (QMenu* menu : {smNavigator, pmNavigator}) {
        menu->addAction(actAddNewFolder);
        menu->addAction(actAddSubFolder);
        menu->addSeparator();
        menu->addAction(actAddMindscape);
        menu->addAction(actRename);
        menu->addSeparator();
        menu->addAction(actMoveUp);
        menu->addAction(actMoveDown);
        menu->addSeparator();
        menu->addAction(actNavProperties);
        menu->addSeparator();
        menu->addAction(actDelete);
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateNavigatorActions(); });
    }
    tbMainMenu()->addMenu(smNavigator);
    for (QAction* action : {actAddNewFolder, actAddSubFolder, actAddMindscape, actMoveUp, actMoveDown, actDelete})
        tbNavigator->addAction(action);
    // This is what makes the shortcuts of makeAction work while the tree or its name editor has
    // the focus.
    vstMindscapeTree->addActions(pmNavigator->actions());
    pmMindscape->addAction(actSaveMindscapeToDB);
    pmCell->addAction(actSaveMindscapeToDB);
    UpdateNavigatorActions();
    // The callback is kept in the data module, which may outlive this window. QPointer becomes
    // null when the window is destroyed, and the call then does nothing.
    if (dm)
        dm->ActionUpdates.push_back([window = QPointer<TMindscapeForm>(this)] {
            if (window)
                window->UpdateNavigatorActions();
        });
}

// ---- Layout

bool TMindscapeForm::eventFilter(QObject* Watched, QEvent* Event)
{
    // The map canvas is asked first and may consume the event. Everything else falls through to
    // the tests below, which act on resizes, on keys in a block's editor and on focus entering
    // one.
    if (Watched == mm && canvasEvent(Event))
        return true;
    // The panels are placed by hand, not by a layout, so a resize of the navigator or of the
    // section body has to place them again.
    if (Event->type() == QEvent::Resize) {
        if (Watched == PanelMindscapeNav)
            placeLeft();
        else if (PanelMindscapeNav && Watched == PanelMindscapeNav->parentWidget())
            placeBody();
    } else if (Event->type() == QEvent::KeyPress && mm && Watched != mm) {
        // A block editor's Alt+arrow keys nudge its block instead of the caret.
        for (const auto& cell : mm->Cells)
            if (cell->MadeEditor() == Watched)
                return NudgeKey(*static_cast<QKeyEvent*>(Event)) || TBaseSubForm::eventFilter(Watched, Event);
    } else if (Event->type() == QEvent::FocusIn && mm) {
        // A block's editor took the focus: its block becomes the focused one.
        for (const auto& cell : mm->Cells)
            if (cell->MadeEditor() == Watched && mm->FocusedCell != cell.get()) {
                // Reached only when the block is not yet the focused one, so moving within the
                // same block causes no refresh. The refresh also ends an open title editor.
                mm->FocusedCell = cell.get();
                RefreshViews();
                break;
            }
    }
    return TBaseSubForm::eventFilter(Watched, Event);
}

// In a body 1000 wide, a NavWidth of 240 puts the navigator at 0, the splitter at 240 and the
// right panel at 245 with 755 pixels. A stored width of 990 is cut to 940, so the right side
// cannot disappear when the window becomes smaller. FLayout.NavWidth itself is not cut, so the
// wish returns with the space.
void TMindscapeForm::placeBody()
{
    QWidget* body = PanelMindscapeNav->parentWidget();
    const QRect r = body->rect();
    const int width = SplitterMindscape->Shrunken() ? 1 : std::clamp(FLayout.NavWidth, 1, std::max(1, r.width() - 60));
    PanelMindscapeNav->setGeometry(0, 0, width, r.height());
    SplitterMindscape->setGeometry(width, 0, kSplitterSize, r.height());
    PanelRight->setGeometry(width + kSplitterSize, 0, std::max(0, r.width() - width - kSplitterSize), r.height());
    // Called directly because setting an unchanged geometry sends no resize event, and the left
    // side may still need placing.
    placeLeft();
}

// Stacks toolbar, tree, splitter and cells panel, measured from the bottom. With a height of 700,
// a toolbar of 30 and a CellsNavHeight of 250, the panel starts at 450, the splitter at 445, and
// the tree gets the 415 pixels between 30 and 445. The panel may take at most 700 - 30 - 60 = 610.
void TMindscapeForm::placeLeft()
{
    const QRect r = PanelMindscapeNav->rect();
    const int toolbar = tbNavigator->sizeHint().height();
    tbNavigator->setGeometry(0, 0, r.width(), toolbar);
    const int height = SplitterCellsNav->Shrunken()
                           ? 1
                           : std::clamp(FLayout.CellsNavHeight, 1, std::max(1, r.height() - toolbar - 60));
    PanelCellsNav->setGeometry(0, r.height() - height, r.width(), height);
    SplitterCellsNav->setGeometry(0, r.height() - height - kSplitterSize, r.width(), kSplitterSize);
    vstMindscapeTree->setGeometry(0, toolbar, r.width(), std::max(0, r.height() - height - kSplitterSize - toolbar));
}

QWidget* TMindscapeForm::FrontPanel() const
{
    auto* stack = qobject_cast<QStackedLayout*>(PanelRight->layout());
    return stack ? stack->currentWidget() : nullptr;
}

void TMindscapeForm::recordTabsChange(int Tab)
{
    // Painting waits until exactly the new page is visible.
    setUpdatesEnabled(false);
    PanelRecordTabs->setProperty("Tag", Tab);
    FLayout.RecordTab = Tab;
    // A tab outside the four pages, such as -1, leaves the present page in front.
    if (auto* stack = qobject_cast<QStackedLayout*>(PanelTabs[0]->parentWidget()->layout()))
        if (Tab >= 0 && Tab < int(PanelTabs.size()))
            stack->setCurrentWidget(PanelTabs[size_t(Tab)]);
    setUpdatesEnabled(true);
    // The links are read only while their page is in front; RefreshViews skips them on other tabs,
    // so they have to be loaded on arrival.
    if (Tab == 2)
        ReloadLinks();
}

void TMindscapeForm::ApplyTheme()
{
    TBaseSubForm::ApplyTheme();
    ShadeRecordTabsPanel(PanelRecordTabs);
}

// The one place that brings everything around the canvas up to date after a change of focus,
// content or scroll position. It may run while the window is still being built, hence the tests
// for mm, edtInPlace and Pages.
void TMindscapeForm::RefreshViews()
{
    if (!mm)
        return;
    mm->UpdateView();
    UpdateStatusText();
    // The title editor lives only until the next refresh.
    if (edtInPlace && edtInPlace->isVisible()) {
        edtInPlace->hide();
        TitleEditCell = nullptr;
        TitleEditing = false;
    }
    if (Pages) {
        Pages->RefreshBlockPanel();
        if (RecordTabs->TabIndex() == 2)
            ReloadLinks();
        Pages->RefreshLinePanel();
    }
    RefreshCellsList();
    UpdateMapActions();
}

// ---- Settings

void TMindscapeForm::LoadLayout()
{
    // A frameless window is marked as having no placement of its own before anything is read.
    FLayout.HasPlacement = !(windowFlags() & Qt::FramelessWindowHint);
    try {
        TvelmRegistry registry(MainSettingsFile());
        const QString section = QString::fromLatin1(kMindscapeSection);
        ReadToolbarVisibility(registry, section,
                              {tbNavigator, tbBlock, tbMindscapeControlBar, tbrveFontFormat, tbrveParagraph,
                               tvrveTableToolbar, tbQuickSearch});
        // The key is opened without being created; when nothing has been saved yet, FLayout keeps
        // its built-in values and the code below applies those.
        if (registry.OpenKey(section, false)) {
            ReadMindscapeLayout(registry, FLayout, *mm, *mmfolder);
            // The list's present layout is captured first, so a value absent from the settings
            // keeps the present one when the layout is applied.
            TListLayout links = CaptureListLayout(*vstMindscapeLinks, FLayout.LinksSortColumn,
                                                  FLayout.LinksSortDirection);
            ReadListLayout(registry, QStringLiteral("vstMindscapeLinks"), links);
            ApplyListLayout(*vstMindscapeLinks, links);
        }
    } catch (const std::exception& e) {
        // The start-up told the user about the settings file: built-in values.
        qWarning("The mind maps window's settings could not be read: %s", e.what());
    }
    ApplyWindowPlacement(*this, FLayout);
    PanelSectionHeader()->setVisible(FLayout.SectionHeaderVisible);
    tbStatusBar()->setVisible(FLayout.StatusBarVisible);
    MRUQuickSearch.Clear();
    // Add puts an entry at the top, so the stored list is added from its end: for a, b, c the
    // calls are c, b, a, and a is on top again.
    for (auto entry = FLayout.QuickSearchHistory.crbegin(); entry != FLayout.QuickSearchHistory.crend(); ++entry)
        MRUQuickSearch.Add(*entry);
    edQuickSearchTerm->setText(FLayout.QuickSearchText);
    TBXSubmenuItem31->setProperty("Tag", FLayout.FlagTag);
    if (dm && FLayout.FlagTag > 0) {
        const int image = dm->GetFlagImageIndex(FLayout.FlagTag);
        // The stored flag may have been deleted since, so its image index is checked against the
        // list before the icon is taken.
        if (image >= 0 && image < dm->ImageListFlagMarkers->Count())
            TBXSubmenuItem31->setIcon(dm->ImageListFlagMarkers->Icon(image));
    }
    SplitterMindscape->SetShrunken(FLayout.NavShrunken);
    SplitterCellsNav->SetShrunken(FLayout.CellsNavShrunken);
    // A stored tab number may lie outside the pages, so it is brought into 0 to 3 before use.
    const int tab = std::clamp(FLayout.RecordTab, 0, int(PanelTabs.size()) - 1);
    RecordTabs->SetTabIndex(tab);
    // Called directly as well, so the page and its data are right even if setting the index raised
    // no change, as when it is already the current one.
    recordTabsChange(tab);
}

void TMindscapeForm::SaveLayout()
{
    SaveToolbarsAndExpandedNodes(this, vstMindscapeTree, QStringLiteral("MindscapeTreeExpandedNodes"), QStringLiteral("mind maps"));
    CaptureWindowPlacement(*this, FLayout);
    // isVisibleTo asks whether the bar would show if the window did. A plain isVisible would store
    // the bars as hidden whenever the window itself is hidden.
    FLayout.SectionHeaderVisible = PanelSectionHeader()->isVisibleTo(this);
    FLayout.StatusBarVisible = tbStatusBar()->isVisibleTo(this);
    // Only the shrunken states are taken here; the sizes are already in FLayout, kept by the
    // splitters' OnMoved handlers.
    FLayout.NavShrunken = SplitterMindscape->Shrunken();
    FLayout.CellsNavShrunken = SplitterCellsNav->Shrunken();
    FLayout.QuickSearchHistory = MRUQuickSearch.Entries();
    FLayout.QuickSearchText = edQuickSearchTerm->text();
    FLayout.FlagTag = TBXSubmenuItem31->property("Tag").toInt();
    try {
        TvelmRegistry registry(MainSettingsFile());
        const QString section = QString::fromLatin1(kMindscapeSection);
        WriteToolbarVisibility(registry, section,
                               {tbNavigator, tbMindscapeControlBar, tbrveFontFormat, tbrveParagraph, tvrveTableToolbar,
                                tbQuickSearch},
                               this);
        // The block toolbar lies on the map's page, which is hidden while a
        // folder is shown: its own state counts, not its page's.
        WriteToolbarVisibility(registry, section, {tbBlock}, PanelMindscape);
        if (!registry.OpenKey(section, true))
            return;
        WriteMindscapeLayout(registry, FLayout, *mm, *mmfolder);
        WriteListLayout(registry, QStringLiteral("vstMindscapeLinks"),
                        CaptureListLayout(*vstMindscapeLinks, FLayout.LinksSortColumn, FLayout.LinksSortDirection));
        registry.UpdateFile();
    } catch (const std::exception& e) {
        // A close is never refused for its settings.
        qWarning("The mind maps window's settings were not saved: %s", e.what());
    }
}

// ---- Showing and closing

void TMindscapeForm::FirstShow()
{
    ApplyTheme();
    // The constructor's call does nothing while the folders table is closed, so the tree is set up
    // again here before a folder is selected.
    BuildNavigatorRoot();
    if (!dm || !foldersOpen())
        return;
    SelectLastOrTopFolder(*vstMindscapeTree, dm->DatabaseState.LastMindscapeFolderId, kTopType);
    UpdateNavigatorActions();
}

bool TMindscapeForm::FormCloseQuery()
{
    // QuerySaveChanges clears the change flags both after a save and when the user declines one,
    // so a change still pending afterwards can only mean failure.
    QuerySaveChanges();
    if (ChangePending())
        return false;  // the save failed and the user was told
    // Saved only once the window is sure to close; a refused close leaves the stored layout as it
    // was.
    SaveLayout();
    return true;
}

void TMindscapeForm::dragEnterEvent(QDragEnterEvent* Event)
{
    // Anything with URLs is let in here; dropEvent then keeps only those that name local files.
    if (Event->mimeData() && Event->mimeData()->hasUrls())
        Event->acceptProposedAction();
}

void TMindscapeForm::dropEvent(QDropEvent* Event)
{
    QStringList files;
    for (const QUrl& url : Event->mimeData()->urls())
        if (url.isLocalFile())
            files << url.toLocalFile();
    DropFilesOnWindow(files);
    Event->acceptProposedAction();
}

void TMindscapeForm::closeEvent(QCloseEvent* Event)
{
    // Accepting also destroys the window, because the constructor set WA_DeleteOnClose. Ignoring
    // keeps it open with its unsaved map.
    if (FormCloseQuery())
        Event->accept();
    else
        Event->ignore();
}

// ---- The navigator

bool TMindscapeForm::foldersOpen() const
{
    return dm && dm->Folders && dm->Folders->GetActive();
}

void TMindscapeForm::BuildNavigatorRoot()
{
    if (!foldersOpen())
        return;
    // The folder pictures, the top folder (made once when the database has
    // none), the root and the expanded nodes, as for every section's tree.
    SetUpNavigatorRoot(*this, *vstMindscapeTree, 6, QStringLiteral("Zurezuvid"), kTopType, 14);
}

// Runs while the map being left is still on the canvas, the last moment it can be saved. It cannot
// stop the selection from moving, so a failed save is noted in FKeepOpenMap and
// NavigatorNodeChanged moves the selection back.
void TMindscapeForm::NavigatorNodeChanging(TNavigatorTree*, TNavNode*)
{
    if (FGoingBack)
        return;
    QuerySaveChanges();
    // A save that failed keeps the map: the selection goes back to it.
    FKeepOpenMap = FShownType == kMapType && FOpenMapId >= 0 && ChangePending();
}

void TMindscapeForm::NavigatorNodeChanged(TNavigatorTree*, TNavNode* Node)
{
    if (FGoingBack)
        return;
    if (FKeepOpenMap) {
        FKeepOpenMap = false;
        // Selecting the old node raises both selection handlers again. FGoingBack makes them
        // return at once; otherwise the user would be asked to save again and the kept map would
        // be cleared and reloaded.
        FGoingBack = true;
        dm->SelectLoadedNodeById(vstMindscapeTree, FOpenMapId);
        FGoingBack = false;
        return;
    }
    ShowNavigatorNode(Node ? Node->Data() : nullptr);
    UpdateNavigatorActions();
}

void TMindscapeForm::clearMap()
{
    mm->BeginUpdate();
    mm->Clear();
    mm->BackImage = QImage();
    mm->EndUpdate();
    // The removed ids and the extras belong to the map being left and must not be carried into the
    // next one.
    FStore->RemovedCellIds.clear();
    FStore->ClearCellExtras();
    // The flags are cleared last because emptying the canvas can itself count as a modification.
    FMapModified = false;
    mm->Modified = false;
}

// Empties the canvas without asking, so unsaved changes have to be settled before the call, as
// NavigatorNodeChanging does.
void TMindscapeForm::ShowNavigatorNode(const TNavNodeData* NodeData)
{
    clearMap();
    FOpenMapId = -1;
    FOpenMapName.clear();
    // A null node gives type 0, which matches neither a folder nor a map, so NodeData is not used
    // below without being set.
    FShownType = NodeData ? NodeData->FolderType : 0;
    auto* stack = qobject_cast<QStackedLayout*>(PanelRight->layout());
    if (FShownType == kTopType || FShownType == kFolderType) {
        ShowFolderView(*NodeData);
        return;
    }
    mmfolder->Clear();
    mmfolder->UpdateView();
    labEmptyFolder->hide();
    if (FShownType != kMapType)
        return;
    stack->setCurrentWidget(PanelMindscape);
    // With a data module the id comes from its current-map state; only without one is the node's
    // own id taken.
    FOpenMapId = dm ? dm->DatabaseState.CurrentMindscapeId : NodeData->Id;
    FOpenMapName = NodeData->Name;
    LoadMindMap();
    // Scrolling needs the blocks in place, so it follows the load, and the views are refreshed
    // once more for the new position.
    mm->ScrollToContentOrigin(-10);
    RefreshViews();
}

void TMindscapeForm::ShowFolderView(const TNavNodeData& NodeData)
{
    if (auto* stack = qobject_cast<QStackedLayout*>(PanelRight->layout()))
        stack->setCurrentWidget(PanelFolder);
    mmfolder->Clear();
    mmfolder->Modified = false;
    // The folder row's id becomes the block's InternalId, which OpenFolderViewBlock later uses to
    // find the node. Folders and maps differ by the colour of their title.
    const auto style = [](TmmObjectBase& Cell, const TOverviewEntry& Entry) {
        Cell.InternalId = Entry.Id;
        Cell.BorderWidth = 1;
        Cell.ShadowVisible = false;
        Cell.TitleBackground = argbOf(Entry.FolderType == kFolderType ? ThemePalette.BtnFace : ThemePalette.Highlight);
        Cell.BodyBackground = argbOf(ThemePalette.Window);
        Cell.BorderColor = argbOf(ThemePalette.WindowFrame);
        Cell.TitleVisible = true;
    };
    ShowFolderBlockCells(
        *mmfolder, *vstMindscapeTree, NodeData.Id, [](int Type) { return Type == kFolderType || Type == kMapType; },
        style);
    labEmptyFolder->setVisible(mmfolder->Cells.empty());
}

void TMindscapeForm::OpenFolderViewBlock(const TmmObjectBase* Block)
{
    // Goes through the tree, so opening a block takes the same path as choosing its node there,
    // including the question about unsaved changes.
    if (Block && dm)
        dm->LoadAndSelectNodeById(vstMindscapeTree, Block->InternalId);
}

void TMindscapeForm::UpdateNavigatorActions()
{
    // The tree's selection signal is connected before buildActions runs, so this can be called
    // while the actions are still null.
    if (!actAddNewFolder)
        return;
    TNavNode* node = vstMindscapeTree->FocusedNode();
    const TNavNodeData* data = node ? node->Data() : nullptr;
    const bool focused = foldersOpen() && data;
    const bool editable = focused && isEditableType(data->FolderType);
    actAddNewFolder->setEnabled(focused);
    actAddSubFolder->setEnabled(focused);
    actAddMindscape->setEnabled(true);
    actRename->setEnabled(editable);
    actNavProperties->setEnabled(focused);
    // Only a node without children may be deleted. When the children have not been loaded, the
    // tree's CanExpand stands in for the count; DeleteFocusedNode asks the database before acting.
    actDelete->setEnabled(editable && (node->ChildrenLoaded() ? node->Count() == 0 : !node->CanExpand()));
    const TNavNode* parent = node ? node->Parent() : nullptr;
    actMoveUp->setEnabled(focused && node->Row() > 0);
    // The last row cannot move down: in a parent of three, row 2 gives 2 + 1 < 3, which is false.
    actMoveDown->setEnabled(focused && parent && node->Row() + 1 < parent->Count());
    actSaveMindscapeToDB->setEnabled(FShownType == kMapType && FOpenMapId >= 0 && ChangePending());
}

// Folder adds beside the focused node and SubFolder under it. Returns null when the folders table
// is closed or no node with data is focused, which matters because Add a New Zurezuvid is always
// enabled.
TNavNode* TMindscapeForm::AddNavigatorNode(TMindscapeAdd Command, const QString& Name)
{
    if (!foldersOpen())
        return nullptr;
    TNavNode* focused = vstMindscapeTree->FocusedNode();
    if (!focused || !focused->HasData())
        return nullptr;
    TNavNode* receiver = focused;
    int type = kFolderType;
    switch (Command) {
    case TMindscapeAdd::Folder:
        receiver = focused->Parent();
        break;
    case TMindscapeAdd::SubFolder:
        break;
    case TMindscapeAdd::Map:
        type = kMapType;
        // A map is not placed inside another map: with a map focused, the new one goes beside it,
        // under the same parent.
        if (focused->Data()->FolderType == kMapType)
            receiver = focused->Parent();
        break;
    }
    // Beside the root, a folder goes under the root (the data module's rule
    // for a missing parent).
    TNavNode* node = AddNumberedFolderNode(*vstMindscapeTree, receiver, Command == TMindscapeAdd::Folder, type, Name);
    UpdateNavigatorActions();
    return node;
}

void TMindscapeForm::renameFocusedNode()
{
    TNavNode* node = vstMindscapeTree->FocusedNode();
    if (!foldersOpen() || !node || !node->HasData() || !isEditableType(node->Data()->FolderType))
        return;
    RenameNavigatorNode(*vstMindscapeTree, node, KindWord(node->Data()->FolderType));
}

bool TMindscapeForm::MoveFocusedNode(bool Up)
{
    if (!foldersOpen())
        return false;
    if (!MoveNavigatorNode(*vstMindscapeTree, vstMindscapeTree->FocusedNode(), Up))
        return false;
    UpdateNavigatorActions();
    return true;
}

bool TMindscapeForm::DeleteFocusedNode()
{
    // While a node's name is being edited, deleting is refused, so the key cannot remove the node
    // under the editor.
    if (!foldersOpen() || vstMindscapeTree->NodeEditor())
        return false;
    TNavNode* node = vstMindscapeTree->FocusedNode();
    const TNavNodeData* data = node ? node->Data() : nullptr;
    if (!data || !isEditableType(data->FolderType))
        return false;
    vstMindscapeTree->SetExpanded(node, true);
    // Copied now because they are needed after RemoveNode and the database calls, when data may no
    // longer be valid.
    const int id = data->Id;
    const int type = data->FolderType;
    // The database decides here; the action's enabled state rested on the tree alone.
    if (dm->FolderHasChildren(id)) {
        DynaMessOK(mkInformation, DeleteRefusedText(type));
        return false;
    }
    // Answer 6 belongs to the first caption, the delete button; with another answer the node
    // stays.
    if (DynaMessThreeButtons(mkWarning, DeleteWarningText(data->Name, type), QString(), DeleteButtonCaption(type),
                             QStringLiteral("Do &Not Delete"), QStringLiteral("&Cancel")) != 6)
        return false;
    // Looked up before the removal, since afterwards the node has no position to look above.
    TNavNode* above = vstMindscapeTree->NodeAt(vstMindscapeTree->indexAbove(vstMindscapeTree->IndexOf(node)));
    bool deleted = false;
    QString error;
    std::vector<int> blocks;
    TVelmDB& database = *dm->Zentv;
    try {
        // The map's blocks and connectors go with its folder row, or nothing goes.
        database.StartTransaction();
        // For a map the content goes first and its block ids are collected in blocks; if that
        // fails, the folder row is not touched. A plain folder goes straight to its row.
        deleted = (type != kMapType || FStore->DeleteMapContent(id, blocks)) && dm->DeleteFolderAndItems(id, QString());
        if (deleted)
            deleted = database.Commit();
        else
            database.Rollback();
    } catch (const std::exception& e) {
        database.Rollback();
        deleted = false;
        error = QString::fromLocal8Bit(e.what());
    }
    if (!deleted) {
        DynaMessOK(mkError, QStringLiteral("The %1 could not be deleted.%2")
                                .arg(KindWord(type).toLower(), error.isEmpty() ? QString() : "\n\n" + error));
        return false;
    }
    // The index entries go only after the delete has succeeded, so a rolled-back delete leaves its
    // blocks indexed. For a folder the list is empty.
    for (int block : blocks)
        dm->DeleteIndexEntries(403, block);
    // The deleted map is not written back as the selection moves on.
    if (FOpenMapId == id) {
        clearMap();
        FOpenMapId = -1;
        FShownType = 0;
    }
    vstMindscapeTree->Model()->RemoveNode(node);
    if (above)
        vstMindscapeTree->FocusAndSelect(above);
    UpdateNavigatorActions();
    return true;
}

// ---- The open map

void TMindscapeForm::attachCellEditor(TmmObjectBase& Cell)
{
    // MadeEditor gives null for a block whose editor does not exist yet. Nothing is lost then:
    // OnEditorMade calls this again once the editor is made.
    TVelmRVE* editor = Cell.MadeEditor();
    if (!editor)
        return;
    // While PanelUpdating is set the program itself is writing, and that must not mark the map as
    // changed.
    editor->onChange = [this] {
        if (!PanelUpdating)
            MarkChanged();
    };
    // eventFilter needs this for the Alt+arrow keys and for making the block the focused one when
    // its editor is entered.
    editor->installEventFilter(this);
    editor->SetPopupMenu(pmCell);
    attachEditorHints(Cell);
}

void TMindscapeForm::MarkChanged()
{
    FMapModified = true;
    mm->Modified = true;
}

bool TMindscapeForm::ChangePending() const
{
    // Either flag is enough: the canvas raises its own, the window raises FMapModified. Code that
    // clears one has to clear the other too, or the map stays pending.
    return FMapModified || mm->Modified;
}

void TMindscapeForm::LoadMindMap()
{
    if (FOpenMapId < 0)
        return;
    LoadSmallIcon(ImageListCells, QStringLiteral("MMC_0000"));
    // After a failed read the blocks read so far stay on the canvas, and the user is told that the
    // map is incomplete.
    try {
        FStore->Load(FOpenMapId, *mm);
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QStringLiteral("The Zurezuvid could not be read completely.\n\n%1")
                                .arg(QString::fromLocal8Bit(error.what())));
    }
    mm->UpdateView();
    // Filling the canvas can raise the flags, so a freshly loaded map is marked unchanged here,
    // before RefreshViews works out the action states.
    FMapModified = false;
    mm->Modified = false;
    RefreshViews();
}

// Answers false only when the write threw; without an open map or a connected database it answers
// true and writes nothing. On failure both change flags stay raised, and the callers read the
// failure from them.
bool TMindscapeForm::SaveMindMap()
{
    if (FOpenMapId < 0 || !dm || !dm->Connected())
        return true;
    try {
        FStore->Save(FOpenMapId, FOpenMapName, *mm);
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QStringLiteral("The Zurezuvid could not be saved; it stays open with your changes.\n\n%1")
                                .arg(QString::fromLocal8Bit(error.what())));
        return false;
    }
    FMapModified = false;
    mm->Modified = false;
    dm->MarkFullTextChange(QStringLiteral("MindMapRecs"), Now());
    UpdateNavigatorActions();
    return true;
}

// Settles the open map before it is left. Afterwards ChangePending is false if the map was saved
// or its changes were declined, and still true if the save failed; NavigatorNodeChanging and
// FormCloseQuery depend on this.
void TMindscapeForm::QuerySaveChanges()
{
    if (FShownType != kMapType || FOpenMapId < 0 || !ChangePending())
        return;
    // Saving is the default; the question is put only when the user's option asks for it.
    bool save = true;
    if (dm && dm->Options.AlwaysAskIfMindscapeChanged)
        save = DynaMessCustom2(mkConfirmation, QStringLiteral("Do you want to save changes to this Zurezuvid"),
                               QString(), QStringLiteral("&Save"), QStringLiteral("Do &Not Save")) == 6;
    // A failed save keeps the change pending (the user was told).
    if (save && !SaveMindMap())
        return;
    if (!save)
        dropAppendedRows();
    FMapModified = false;
    mm->Modified = false;
}

void TMindscapeForm::dropAppendedRows()
{
    // The blocks the user chose not to keep must not come back at the next
    // load just because their rows were written when they were made.
    if (FStore->AppendedRecordIds().empty() || !dm || !dm->Connected())
        return;
    // A failure here is only reported. The changes still count as declined, so the window can
    // close or move on.
    try {
        FStore->DropAppendedRows();
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QStringLiteral("The new note blocks of the Zurezuvid could not be taken back.\n\n%1")
                                .arg(QString::fromLocal8Bit(error.what())));
    }
}

void RegisterMindMapsSection()
{
    // The number 6 is the section's throughout: the navigator tree is made with it and its root is
    // set up with it.
    RegisterSectionWindow(6, [](int) -> TBaseSubForm* { return new TMindscapeForm; });
}
