// The item-section frame (see item_section_form.h).
#include "sections/finance/frame/item_section_form.h"

#include "app/datamodule/dm.h"
#include "app/folders/nav_node_data.h"
#include "app/links/related_links_list.h"
#include "app/navigator/item_roles.h"
#include "app/navigator/locate.h"
#include "app/navigator/navigator_tree.h"
#include "app/sections/window_helpers.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/panel.h"
#include "foundation/controls/splitter.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "platform/cardgrid/contact_grid.h"
#include "foundation/folders/folders.h"
#include "sections/finance/frame/card_view_commands.h"
#include "sections/finance/frame/item_list_statement.h"
#include "sections/finance/frame/navigator_folders.h"
#include "sections/finance/frame/section_layout.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTextBrowser>
#include <QToolBar>
#include <QTreeView>

#include <algorithm>

namespace {

// Builds a named host widget with a margin-free layout holding one toolbar. The host is the return
// value and goes into the caller's layout, while the toolbar comes back through the Toolbar
// reference, so a member such as tbNavigator is set by the call itself.
QWidget* makeDock(QWidget* Parent, const char* Name, int Tag, QToolBar*& Toolbar, const QString& ToolbarName,
                  const QString& Title)
{
    auto* dock = new QWidget(Parent);
    dock->setObjectName(QString::fromLatin1(Name));
    dock->setProperty("Tag", Tag);
    auto* layout = new QHBoxLayout(dock);
    layout->setContentsMargins(0, 0, 0, 0);
    Toolbar = new QToolBar(dock);
    Toolbar->setObjectName(ToolbarName);
    Toolbar->setWindowTitle(Title);
    Toolbar->setProperty("Tag", Tag);
    layout->addWidget(Toolbar);
    return dock;
}

}  // namespace

// Controls come first, then actions, then menus, because buildMenus puts the finished actions on
// toolbars and trees that buildBody made. The lambdas connected on the way only run later, so they
// may refer to members that are set further down.
TItemSectionForm::TItemSectionForm(const TItemSectionInstance& Instance, QWidget* Owner)
    : TBaseSubForm(Owner), FInstance(Instance)
{
    setWindowTitle(FInstance.Caption);
    // Closing the window destroys the object, so code that keeps a reference to it beyond the
    // close needs a guarded pointer, as the dm callback below has.
    setAttribute(Qt::WA_DeleteOnClose);
    buildBody();
    buildActions();
    buildMenus();
    buildQuickSearch();
    buildFlagsAndRating();
    buildRecordTabCommands();
    RecordTabs->SetTabStyle(tsSingleSlant);
    JumpBar->SetTabStyle(tsSingleSlant);
    FJumpBarIndex = 0;
    BuildJumpBar();
    // The callback is not taken off dm's list when the window goes, so it holds a QPointer. That
    // pointer turns null once the window is destroyed, and the entry then does nothing instead of
    // calling into freed memory.
    if (dm)
        dm->ActionUpdates.push_back([window = QPointer<TItemSectionForm>(this)] {
            if (window)
                window->UpdateFrameActions();
        });
}

TItemSectionForm::~TItemSectionForm() = default;

QAbstractItemView* TItemSectionForm::ItemList() const { return List; }

// ---- Building

void TItemSectionForm::buildBody()
{
    // Creates the controls without giving the three main areas their final sizes. Body has no
    // layout of its own: PlaceBody sets the navigator, its splitter and the items panel by hand,
    // and eventFilter does the same for the record card inside the items panel.
    const QString& word = FInstance.Word;
    Body = new QWidget(PanelBodyBack());
    Body->setObjectName(word + QStringLiteral("Body"));
    Body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The filter must be on Body because its resize event is what triggers PlaceBody; without it
    // the panels would keep their old geometry when the window changes size.
    Body->installEventFilter(this);
    if (auto* layout = qobject_cast<QBoxLayout*>(PanelBodyBack()->layout())) {
        // Spacers are removed from the last index down, so taking one out does not shift the
        // indexes still to be visited. takeAt hands ownership to the caller, hence the delete.
        // With the spacers gone, Body's stretch of 1 is not shared with them.
        for (int i = layout->count() - 1; i >= 0; --i)
            if (layout->itemAt(i)->spacerItem())
                delete layout->takeAt(i);
        layout->insertWidget(1, Body, 1);
    }

    // The navigator.
    PanelNav = new QWidget(Body);
    PanelNav->setObjectName(FInstance.Settings.NavPanel);
    SetControlAlign(PanelNav, alLeft);
    auto* navLayout = new QVBoxLayout(PanelNav);
    navLayout->setContentsMargins(0, 0, 0, 0);
    navLayout->setSpacing(0);
    navLayout->addWidget(makeDock(PanelNav, "TBXDock5", 5, tbNavigator, QStringLiteral("tbNavigator"),
                                  QStringLiteral("Navigator Toolbar")));
    NavTree = new TNavigatorTree(FInstance.SectionCode, PanelNav);
    NavTree->setObjectName(FInstance.TreeName);
    NavTree->SetTag(FInstance.SectionCode);
    NavTree->setContextMenuPolicy(Qt::CustomContextMenu);
    navLayout->addWidget(NavTree, 1);
    SplitterNav = new TVelmSplitter(Body);
    SplitterNav->setObjectName(FInstance.Settings.NavSplitter);
    SplitterNav->SetAlign(alLeft);
    // A drag updates the stored width, which is what PlaceBody reads. A collapsed navigator is
    // laid out 1 pixel wide, so that width is not stored; otherwise the width to return to would
    // be lost.
    SplitterNav->OnMoved = [this] {
        if (!SplitterNav->Shrunken() && PanelNav->width() > 1)
            FSettings.NavWidth = PanelNav->width();
        PlaceBody();
    };

    // The items: list toolbar, jump bar, list and cards.
    PanelItems = new QWidget(Body);
    PanelItems->setObjectName(word + QStringLiteral("Items"));
    // Resizes of this panel place the record card and its splitter in eventFilter, a second layout
    // stage after PlaceBody has sized the panel.
    PanelItems->installEventFilter(this);
    auto* itemsLayout = new QVBoxLayout(PanelItems);
    itemsLayout->setContentsMargins(0, 0, 0, 0);
    itemsLayout->setSpacing(0);
    itemsLayout->addWidget(makeDock(PanelItems, "TBXDock11", 11, tbList, QStringLiteral("tb") + word + "List",
                                    word + QStringLiteral(" List Toolbar")));
    JumpBar = new TvelmTabset(PanelItems);
    JumpBar->setObjectName(FInstance.JumpBarName);
    JumpBar->setFixedHeight(22);
    // The index is stored before the reload, so a list load started from here already finds the
    // new filter tab in FJumpBarIndex.
    JumpBar->OnChange = [this](TvelmTabset*, int NewTab, bool&) {
        FJumpBarIndex = NewTab;
        ReloadItemList();
    };
    itemsLayout->addWidget(JumpBar);
    PanelCards = new QWidget(PanelItems);
    PanelCards->setObjectName(QStringLiteral("Panel") + FInstance.ItemWord + QStringLiteral("Cards"));
    // The list and the card grid share this stack, so just one of them shows at a time.
    // ShowCardView picks it and CardViewShown reads the choice back from the stack, with no
    // separate flag to keep in step.
    FListStack = new QStackedLayout(PanelCards);
    FListStack->setContentsMargins(0, 0, 0, 0);
    List = new QTreeView(PanelCards);
    List->setObjectName(FInstance.ListName);
    List->setRootIsDecorated(false);
    List->setItemsExpandable(false);
    // Tells the view that rows have equal height, so it need not measure each one. A model or
    // delegate that gives rows different heights would be drawn wrongly.
    List->setUniformRowHeights(true);
    List->setSelectionMode(QAbstractItemView::ExtendedSelection);
    List->setSelectionBehavior(QAbstractItemView::SelectRows);
    List->setEditTriggers(QAbstractItemView::NoEditTriggers);
    List->setContextMenuPolicy(Qt::CustomContextMenu);
    List->setIconSize(QSize(16, 16));
    QHeaderView* header = List->header();
    header->setSectionsMovable(true);
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(16);
    header->setFixedHeight(22);
    // The view's own sorting is not switched on; the header only reports the click. HeaderClick
    // decides the direction and SortList sorts the model and moves the indicator, which keeps
    // FSortColumn and FSortAscending in agreement with the screen.
    connect(header, &QHeaderView::sectionClicked, this, [this](int Column) { HeaderClick(Column); });
    if (dm)
        dm->AttachListHeaderMenu(List);
    // A double click with no row selected is ignored, so the editor is not opened for an item the
    // user has not picked.
    connect(List, &QTreeView::doubleClicked, this, [this] {
        if (!SelectedRows().empty())
            EditFocusedItem();
    });
    FListStack->addWidget(List);
    Grid = new TvelmContactGrid(PanelCards);
    Grid->setObjectName(FInstance.ItemWord + QStringLiteral("Grid"));
    // Starting values only: applyLoadedSettings overwrites margins, spacing and orientation with
    // those in FSettings.
    Grid->MarginLeft = Grid->MarginRight = Grid->MarginTop = Grid->MarginBottom = 10;
    Grid->SpacingH = Grid->SpacingV = 10;
    Grid->Orientation = 1;
    Grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Moving the focus among the cards is carried over to the list, whose selection is what
    // SelectedRows and the record card work from. FSync keeps the two directions from answering
    // each other.
    Grid->OnFocusedCellChanged = [this](TcgGridModel&) { SyncListSelection(); };
    Grid->OnDoubleClick = [this](TcgGridModel&) { EditFocusedItem(); };
    FListStack->addWidget(Grid);
    itemsLayout->addWidget(PanelCards, 1);

    // The record card.
    SplitterDet = new TVelmSplitter(PanelItems);
    // The splitter and the record card are children of PanelItems but are not added to its layout.
    // eventFilter reserves room for them through the layout's bottom margin and positions them
    // there.
    SplitterDet->setObjectName(FInstance.Settings.DetSplitter);
    SplitterDet->SetAlign(alBottom);
    PanelDet = new QWidget(PanelItems);
    PanelDet->setObjectName(FInstance.Settings.DetPanel);
    SetControlAlign(PanelDet, alBottom);
    // Same rule as for the navigator: the collapsed height of 1 pixel is not stored, so the last
    // real height survives for reopening.
    SplitterDet->OnMoved = [this] {
        if (!SplitterDet->Shrunken() && PanelDet->height() > 1)
            FSettings.DetHeight = PanelDet->height();
        PlaceBody();
    };
    auto* detLayout = new QVBoxLayout(PanelDet);
    detLayout->setContentsMargins(0, 0, 0, 0);
    detLayout->setSpacing(0);
    PanelRecordTabs = new QWidget(PanelDet);
    PanelRecordTabs->setObjectName(QStringLiteral("PanelRecordTabs"));
    PanelRecordTabs->setAutoFillBackground(true);
    PanelRecordTabs->setFixedHeight(24);
    auto* tabsLayout = new QHBoxLayout(PanelRecordTabs);
    tabsLayout->setContentsMargins(2, 4, 2, 0);
    RecordTabs = new TvelmTabset(PanelRecordTabs);
    RecordTabs->setObjectName(QStringLiteral("RecordTabs"));
    for (const QString& caption : FInstance.RecordTabCaptions)
        RecordTabs->TabItems()->Add()->SetCaption(caption);
    RecordTabs->SetTabIndex(0);
    // Assigned after the captions are in and tab 0 is chosen, so that filling the tabs cannot
    // reach RecordTabsChange, which uses the page stack created further down.
    RecordTabs->OnChange = [this](TvelmTabset*, int NewTab, bool&) { RecordTabsChange(NewTab); };
    tbRecordTabsToolbar = new QToolBar(PanelRecordTabs);
    tbRecordTabsToolbar->setObjectName(QStringLiteral("tbRecordTabsToolbar"));
    tabsLayout->addWidget(RecordTabs, 1);
    tabsLayout->addWidget(tbRecordTabsToolbar);
    auto* pages = new QWidget(PanelDet);
    FPageStack = new QStackedLayout(pages);
    // Page positions matter: RecordTabsChange maps tab numbers to stack indexes, with page 0
    // holding the details text and page 2 the links list. AddRecordPage appends from index 3 on.
    for (int i = 0; i < 3; ++i) {
        auto* page = new QWidget(pages);
        page->setObjectName(QStringLiteral("PanelTab%1").arg(i + 1));
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        PanelTabs.push_back(page);
        FPageStack->addWidget(page);
    }
    DetailsView = new QTextBrowser(PanelTabs[0]);
    DetailsView->setObjectName(FInstance.DetailsName);
    // Keeps the browser from navigating when a link is clicked; the click is still reported by
    // signal, so the shown record is not replaced by the link's target.
    DetailsView->setOpenLinks(false);
    PanelTabs[0]->layout()->addWidget(DetailsView);
    LinksList = new TRelatedLinksList(PanelTabs[2]);
    LinksList->setObjectName(FInstance.LinksName);
    PanelTabs[2]->layout()->addWidget(LinksList);
    if (dm)
        dm->SetUpRelatedLinksList(LinksList);
    detLayout->addWidget(PanelRecordTabs);
    detLayout->addWidget(pages, 1);
}

// Attaches the model and listens to its selection. The view gets a new selection model with each
// setModel, so the connections have to be made after it. The view does not take ownership of the
// model.
void TItemSectionForm::SetListModel(QAbstractItemModel* Model)
{
    FModel = Model;
    List->setModel(Model);
    connect(List->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { listSelectionChanged(); });
    connect(List->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { listSelectionChanged(); });
    // -2 matches neither an item id nor the -1 that stands for no item. With item 5 focused before
    // and after a reset, the comparison 5 against -2 differs, so ListChanged runs again and the
    // record card is refreshed.
    connect(Model, &QAbstractItemModel::modelReset, this, [this] { FChangedItemId = -2; });
}

void TItemSectionForm::buildActions()
{
    actNavAddFolder =
        AddWindowAction(this, "actNavAddFolder", QStringLiteral("Add New Folder"), QStringLiteral("Ctrl+A"));
    actNavAddSubFolder =
        AddWindowAction(this, "actNavAddSubFolder", QStringLiteral("Add New Sub Folder"),
                        QStringLiteral("Ctrl+Shift+A"));
    actNavRename = AddWindowAction(this, "actNavRename", QStringLiteral("Rename"));
    actNavRename->setShortcut(QKeySequence(Qt::Key_F2));
    // Limits F2 to the moment when a widget that carries the action has the focus, instead of
    // claiming the key across the whole window.
    actNavRename->setShortcutContext(Qt::WidgetShortcut);
    actNavProperties =
        AddWindowAction(this, "actNavProperties", QStringLiteral("Properties..."), QStringLiteral("Ctrl+R"));
    actNavMoveUp = AddWindowAction(this, "actNavMoveUp", QStringLiteral("Move Up"), QStringLiteral("Alt+Up"));
    actNavMoveDown = AddWindowAction(this, "actNavMoveDown", QStringLiteral("Move Down"), QStringLiteral("Alt+Down"));
    actNavDelete = AddWindowAction(this, "actNavDelete", QStringLiteral("Delete"));
    actNavRefresh = AddWindowAction(this, "actNavRefresh", QStringLiteral("Refresh Navigator Tree"));
    actNavRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    connect(actNavAddFolder, &QAction::triggered, this, [this] { AddFolder(false); });
    connect(actNavAddSubFolder, &QAction::triggered, this, [this] { AddFolder(true); });
    connect(actNavRename, &QAction::triggered, this, [this] { RenameFolder(); });
    connect(actNavProperties, &QAction::triggered, this, [this] {
        if (dm)
            dm->ShowFolderProperties(NavTree, NavTree->FocusedNode());
    });
    connect(actNavMoveUp, &QAction::triggered, this, [this] { MoveFolder(true); });
    connect(actNavMoveDown, &QAction::triggered, this, [this] { MoveFolder(false); });
    connect(actNavDelete, &QAction::triggered, this, [this] { DeleteFolder(); });

    actCardView = AddWindowAction(this, "actCardView", QStringLiteral("Card View"));
    actCardView->setToolTip(QStringLiteral("Show as Contacts Cards"));
    // Ctrl+V is paste in every window; "List View" has Ctrl+Shift+L instead.
    actListView = AddWindowAction(this, "actListView", QStringLiteral("List View"), QStringLiteral("Ctrl+Shift+L"));
    actListView->setToolTip(QStringLiteral("Show as Listing"));
    connect(actCardView, &QAction::triggered, this, [this] { ShowCardView(true); });
    connect(actListView, &QAction::triggered, this, [this] { ShowCardView(false); });

    actShowNavigatorTree = AddWindowAction(this, "actShowNavigatorTree", QStringLiteral("Navigator Tree"));
    actShowRecordCard = AddWindowAction(this, "actShowRecordCard", QStringLiteral("Record Card"));
    actShowFileAsFilter = AddWindowAction(this, "actShowFileAsFilter", QStringLiteral("Filter Tabs"));
    // The initial check marks are provisional. A click flips a checkable action by itself, and
    // UpdateFrameActions afterwards sets the mark from the real state of the splitter or bar.
    for (QAction* action : {actShowNavigatorTree, actShowRecordCard, actShowFileAsFilter}) {
        action->setCheckable(true);
        action->setChecked(true);
    }
    connect(actShowNavigatorTree, &QAction::triggered, this, [this] { toggleSplitter(SplitterNav); });
    connect(actShowRecordCard, &QAction::triggered, this, [this] { toggleSplitter(SplitterDet); });
    connect(actShowFileAsFilter, &QAction::triggered, this, [this] {
        // isVisibleTo asks whether the bar would show if the window did. Plain isVisible would
        // also be false for a bar that is switched on in a window not yet on screen.
        JumpBar->setVisible(!JumpBar->isVisibleTo(this));
        UpdateFrameActions();
    });

    actTogglePanel_Nav = AddWindowAction(this, "actTogglePanel_Nav", QStringLiteral("Toggle Navigator Panel"));
    actTogglePanel_Details = AddWindowAction(this, "actTogglePanel_Details", QStringLiteral("Toggle Details Panel"));
    actTogglePanel_Both =
        AddWindowAction(this, "actTogglePanel_Both", QStringLiteral("Toggle Navigator and Details Panel"));
    actTogglePanel_DetailsFull =
        AddWindowAction(this, "actTogglePanel_DetailsFull", QStringLiteral("Toggle Details In Full"));
    // Each lambda takes the counter's value when it is created, so the actions get 0, 1, 2 and 3
    // in the order of the list. These numbers are the cases of TogglePanel; reordering the list
    // means renumbering the cases.
    int which = 0;
    for (QAction* action : {actTogglePanel_Nav, actTogglePanel_Details, actTogglePanel_Both, actTogglePanel_DetailsFull}) {
        action->setVisible(FInstance.HasTogglePanels);
        connect(action, &QAction::triggered, this, [this, index = which++] { TogglePanel(index); });
    }
}

void TItemSectionForm::buildMenus()
{
    // The toolbar, the tree's context menu and the Navigator menu share the same QAction objects,
    // so one setEnabled in UpdateFrameActions changes all three places.
    for (QAction* action : {actNavAddFolder, actNavAddSubFolder, actNavRename, actNavProperties, actNavMoveUp,
                            actNavMoveDown, actNavDelete})
        tbNavigator->addAction(action);
    pmTree = new QMenu(this);
    pmTree->setObjectName(QStringLiteral("pm") + FInstance.Word + QStringLiteral("Tree"));
    for (QAction* action : {actNavAddFolder, actNavAddSubFolder, actNavRename, actNavProperties})
        pmTree->addAction(action);
    pmTree->addSeparator();
    for (QAction* action : {actNavMoveUp, actNavMoveDown, actNavDelete})
        pmTree->addAction(action);
    pmTree->addSeparator();
    pmTree->addAction(actNavRefresh);
    // The tree's popup menu is not connected to aboutToShow as the others are, so its actions are
    // refreshed here, before it opens, for the node that is focused now.
    connect(NavTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        UpdateFrameActions();
        pmTree->popup(NavTree->viewport()->mapToGlobal(At));
    });
    pmList = new QMenu(this);
    pmList->setObjectName(QStringLiteral("pm") + FInstance.Word + QStringLiteral("List"));
    // Sections without cards get neither command, which fits ShowCardView turning a request for
    // cards into the list there.
    if (FInstance.HasCardView) {
        pmList->addAction(actCardView);
        pmList->addAction(actListView);
        tbList->addAction(actCardView);
        tbList->addAction(actListView);
    }
    // List and grid share one menu. The widget is captured by value, so each connection keeps its
    // own sender for the position mapping.
    for (QWidget* widget : {static_cast<QWidget*>(List), static_cast<QWidget*>(Grid)})
        connect(widget, &QWidget::customContextMenuRequested, this, [this, widget](const QPoint& At) {
            UpdateFrameActions();
            pmList->popup(widget->mapToGlobal(At));
        });

    QMenuBar* bar = tbMainMenu();
    smNavigator = new QMenu(QStringLiteral("&Navigator"), this);
    smNavigator->setObjectName(QStringLiteral("smNavigator"));
    // Takes the actions pmTree holds at this moment, separators included, so pmTree has to be
    // filled first. Actions added to pmTree later do not appear here.
    smNavigator->addActions(pmTree->actions());
    // The window's own "&View" menu takes the section's view commands after
    // the common ones, so the menu bar shows one "&View".
    smView = bar->findChild<QMenu*>(QStringLiteral("smView"));
    // A menu that already exists gets a separator between its entries and those added below. A new
    // one is made otherwise, under the same object name.
    if (smView) {
        smView->addSeparator();
    } else {
        smView = new QMenu(QStringLiteral("&View"), this);
        smView->setObjectName(QStringLiteral("smView"));
    }
    if (FInstance.HasCardView) {
        smView->addAction(actCardView);
        smView->addAction(actListView);
        smView->addSeparator();
    }
    for (QAction* action : {actShowNavigatorTree, actShowRecordCard, actShowFileAsFilter})
        smView->addAction(action);
    smView->addSeparator();
    for (QAction* action : {actTogglePanel_Nav, actTogglePanel_Details, actTogglePanel_Both, actTogglePanel_DetailsFull})
        smView->addAction(action);
    // True just for a View menu created here. One found on the bar is already in place, and adding
    // it again would move it behind the Navigator menu.
    const bool ownView = !bar->actions().contains(smView->menuAction());
    for (QMenu* menu : {smNavigator, smView}) {
        if (menu == smNavigator || ownView)
            bar->addMenu(menu);
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateFrameActions(); });
    }
    connect(pmList, &QMenu::aboutToShow, this, [this] { UpdateFrameActions(); });
}

// ---- Layout

void TItemSectionForm::PlaceBody()
{
    // First layout stage. The stored width is read but not changed, so a navigator squeezed in a
    // small window gets its old width back when the window grows.
    const QRect r = Body->rect();
    if (FDetailsFull) {
        // The record card fills the window; the rest is hidden meanwhile.
        PanelItems->setGeometry(r);
        return;
    }
    // At least 60 pixels are kept for the splitter and items. In a Body 800 wide, a stored 200
    // puts the splitter at 200 and the items at 206 with width 594; a stored 900 is cut to 740,
    // leaving the items 54. The inner max keeps the upper bound from falling below 1, which
    // std::clamp does not allow.
    const int navWidth =
        SplitterNav->Shrunken() ? 1 : std::clamp(FSettings.NavWidth, 1, std::max(1, r.width() - 60));
    PanelNav->setGeometry(0, 0, navWidth, r.height());
    SplitterNav->setGeometry(navWidth, 0, 6, r.height());
    const int x = navWidth + 6;
    PanelItems->setGeometry(x, 0, std::max(0, r.width() - x), r.height());
}

// Serves several watched objects at once: keys in the quick-search box, the mouse over the list
// and the resizes of Body and PanelItems. Only the search keys are swallowed; the other events go
// on to the base class and their widgets.
bool TItemSectionForm::eventFilter(QObject* Watched, QEvent* Event)
{
    // The search box may not exist yet, since Body is watched from the start of buildBody, so the
    // pointer is tested before it is compared.
    if (edQuickSearchTerm && Watched == edQuickSearchTerm &&
        (Event->type() == QEvent::ShortcutOverride || Event->type() == QEvent::KeyPress)) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F3 || key == Qt::Key_Down) {
            // Qt asks with ShortcutOverride before it looks for shortcuts. Accepting claims the
            // key for the edit box, so F3 then arrives as a normal KeyPress and is handled below
            // instead of firing a shortcut elsewhere in the window.
            if (Event->type() == QEvent::ShortcutOverride) {
                Event->accept();
                return true;
            }
            if (key == Qt::Key_F3)
                QuickSearch(true);
            else if (key == Qt::Key_Down)
                MRUQuickSearch->popup(edQuickSearchTerm->mapToGlobal(QPoint(0, 20)));
            else
                QuickSearch(false);
            return true;
        }
    }
    // A negative UrlColumn means the section has no link column. The mouse events are only looked
    // at here and passed on, so selecting and double-clicking rows keep working.
    if (FInstance.UrlColumn >= 0 && List && Watched == List->viewport()) {
        if (Event->type() == QEvent::MouseMove)
            listMouseMove(static_cast<QMouseEvent*>(Event)->position().toPoint());
        else if (Event->type() == QEvent::MouseButtonRelease &&
                 static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton)
            listMouseRelease(static_cast<QMouseEvent*>(Event)->position().toPoint());
    }
    if (Event->type() == QEvent::Resize && Watched == Body)
        PlaceBody();
    // Second layout stage. It also runs for the resize events that toggleSplitter, TogglePanel and
    // FirstShow make up, so it relies on the panel's current rectangle and not on the sizes in the
    // event.
    if (Event->type() == QEvent::Resize && Watched == PanelItems) {
        const QRect p = PanelItems->rect();
        auto* layout = qobject_cast<QBoxLayout*>(PanelItems->layout());
        if (layout && FDetailsFull) {
            PanelDet->setGeometry(p);
            PanelDet->raise();
        } else if (layout) {
            // In a panel 600 high, a stored 200 gives a bottom margin of 206, the card at 400 and
            // the splitter at 394. A stored 700 is cut to 560, which leaves 40 pixels above the
            // card, 6 of them for the splitter. A collapsed card keeps 1 pixel.
            const int height =
                std::clamp(SplitterDet->Shrunken() ? 1 : FSettings.DetHeight, 1, std::max(1, p.height() - 40));
            layout->setContentsMargins(0, 0, 0, height + 6);
            PanelDet->setGeometry(0, p.height() - height, p.width(), height);
            SplitterDet->setGeometry(0, p.height() - height - 6, p.width(), 6);
            // Neither widget is managed by the layout, so stacking order decides what shows where
            // they overlap the list; raising the splitter last leaves it on top and within reach
            // of the mouse.
            PanelDet->raise();
            SplitterDet->raise();
        }
    }
    return TBaseSubForm::eventFilter(Watched, Event);
}

// Collapses or reopens one panel and lays out both stages again. Toggling the record card leaves
// PanelItems the same size, so Qt sends no resize for it; the made-up event passed straight to
// eventFilter does that work.
void TItemSectionForm::toggleSplitter(TVelmSplitter* Splitter)
{
    Splitter->SetShrunken(!Splitter->Shrunken());
    PlaceBody();
    QResizeEvent resize(PanelItems->size(), PanelItems->size());
    eventFilter(PanelItems, &resize);
    UpdateFrameActions();
}

void TItemSectionForm::TogglePanel(int Which)
{
    // A stored size under 50 would reopen as a barely visible strip, so it is replaced by a share
    // of the window: a window 1000 wide gives a navigator of 250, one 800 high a record card of
    // 400.
    const auto open = [this](TVelmSplitter* Splitter) {
        Splitter->SetShrunken(false);
        if (Splitter == SplitterNav && FSettings.NavWidth < 50)
            FSettings.NavWidth = width() / 4;
        if (Splitter == SplitterDet && FSettings.DetHeight < 50)
            FSettings.DetHeight = height() / 2;
    };
    const auto toggle = [&](TVelmSplitter* Splitter) {
        if (Splitter->Shrunken())
            open(Splitter);
        else
            Splitter->SetShrunken(true);
    };
    switch (Which) {
    case 0: toggle(SplitterNav); break;
    case 1: toggle(SplitterDet); break;
    case 2:
        // Acts only when both panels are in the same state: both open are collapsed, both
        // collapsed are opened. With one open and one collapsed, neither branch applies and the
        // panels stay as they are.
        if (!SplitterNav->Shrunken() && !SplitterDet->Shrunken()) {
            SplitterNav->SetShrunken(true);
            SplitterDet->SetShrunken(true);
        } else if (SplitterNav->Shrunken() && SplitterDet->Shrunken()) {
            open(SplitterNav);
            open(SplitterDet);
        }
        break;
    case 3:
        // A collapsed record card cannot fill the window; UpdateFrameActions disables the command
        // in that state as well. The return skips the layout below because nothing has changed.
        if (SplitterDet->Shrunken())
            return;
        if (!FDetailsFull) {
            // The height is set aside on entering and put back on leaving, and the flag switches
            // both PlaceBody and eventFilter to their full-window branches.
            FDetailsFullHeight = FSettings.DetHeight;
            FDetailsFull = true;
            // PanelItems itself must stay visible, because the record card is its child and would
            // vanish with it.
            for (QWidget* part : {PanelCards, PanelNav, static_cast<QWidget*>(SplitterNav),
                                  static_cast<QWidget*>(SplitterDet), static_cast<QWidget*>(JumpBar)})
                part->hide();
        } else {
            FDetailsFull = false;
            // A remembered height under 10 is too small to go back to, so a third of the window is
            // used: 300 in a window 900 high.
            FSettings.DetHeight = FDetailsFullHeight < 10 ? height() / 3 : FDetailsFullHeight;
            FDetailsFullHeight = 0;
            for (QWidget* part : {PanelCards, PanelNav, static_cast<QWidget*>(SplitterNav),
                                  static_cast<QWidget*>(SplitterDet), static_cast<QWidget*>(JumpBar)})
                part->show();
        }
        // Hiding parts can take the focus away from the widget that had it. The first in this
        // order that is visible and enabled receives it; with the card in full, list and tree are
        // hidden, so it goes to the links or the details, whichever page is up.
        for (QWidget* widget : {static_cast<QWidget*>(List), static_cast<QWidget*>(NavTree),
                                static_cast<QWidget*>(LinksList), static_cast<QWidget*>(DetailsView)})
            if (widget->isVisibleTo(this) && widget->isEnabled()) {
                widget->setFocus(Qt::OtherFocusReason);
                break;
            }
        break;
    default: return;
    }
    PlaceBody();
    QResizeEvent resize(PanelItems->size(), PanelItems->size());
    eventFilter(PanelItems, &resize);
    UpdateFrameActions();
}

// ---- Settings

bool TItemSectionForm::HasBorder() const
{
    // An embedded window has no frame of its own. The answer decides whether captureSettings and
    // applyLoadedSettings touch the window's position and size.
    if (parentWidget())
        return false;
    // Before it is placed, the forms mode says where the window goes.
    return !dm || dm->FormsMode() != 0;
}

// Toolbars are restored first, then the current list layouts are captured, then the settings file
// is read and the result applied. Failures in either read are logged and do not stop the window
// from opening.
void TItemSectionForm::LoadWindowSettings()
{
    if (dm) {
        try {
            dm->LoadToolbarLayout(this, QStringLiteral("ToolbarOptions"));
        } catch (const std::exception& e) {
            qWarning("The %s window's toolbar layout was not read: %s", qPrintable(FInstance.Word), e.what());
        }
    }
    FSettings.HasBorder = HasBorder();
    // Captured before the file is opened, so if reading fails at that point applyLoadedSettings
    // still has the lists' present columns to apply. Sort directions are stored as 0 for ascending
    // and 1 for descending.
    FSettings.List = CaptureListLayout(*List, FSortColumn, FSortAscending ? 0 : 1);
    FSettings.Links = CaptureListLayout(*LinksList, LinksList->SortColumn,
                                        LinksList->SortDirection == Qt::AscendingOrder ? 0 : 1);
    try {
        TvelmRegistry registry(MainSettingsFile());
        // A toolbar's visibility is changed only if a value is stored for it; a first run with no
        // entry leaves the toolbar as it is.
        for (QToolBar* toolbar : {tbNavigator, tbList, tbRecordTabsToolbar})
            if (registry.OpenKey(FInstance.Settings.Section + QStringLiteral("\\Toolbar_") + toolbar->objectName(),
                                 false) &&
                registry.ValueExists(QStringLiteral("Visible")))
                toolbar->setVisible(registry.ReadBool(QStringLiteral("Visible")));
        // The section's own values are read only after the common ones have loaded, so
        // LoadOwnSettings can count on FSettings being filled.
        if (FSettings.Load(registry, FInstance.Settings)) {
            if (FInstance.HasQuickSearch)
                loadQuickSearchSettings(registry);
            LoadOwnSettings(registry);
        }
    } catch (const std::exception& e) {
        qWarning("The %s window's settings were not read: %s", qPrintable(FInstance.Word), e.what());
    }
    // Stands outside the try block so that the controls are brought in line with FSettings even
    // after a failed read.
    applyLoadedSettings();
}

void TItemSectionForm::applyLoadedSettings()
{
    // Position and size concern only a window with its own frame. A maximized one gets just the
    // state, and a width or height that is not positive is treated as no usable placement.
    if (FSettings.HasBorder) {
        if (FSettings.Maximized)
            setWindowState(windowState() | Qt::WindowMaximized);
        else if (FSettings.Width > 0 && FSettings.Height > 0)
            setGeometry(FSettings.Left, FSettings.Top, FSettings.Width, FSettings.Height);
    }
    PanelSectionHeader()->setVisible(FSettings.SectionHeaderVisible);
    tbStatusBar()->setVisible(FSettings.StatusBarVisible);
    FlagMarkerTag = FSettings.FlagMarkerTag;
    // Only the number is kept here; FirstShow selects the tab itself.
    RecordTabsTag = FSettings.RecordTabsIndex;
    ApplyListLayout(*List, FSettings.List);
    // The stored column may no longer exist. With 5 columns a stored 9 becomes 4, and an empty
    // header gives 0. The layout is applied first, and the header then only shows the indicator;
    // no rows are sorted in this function.
    FSortColumn = std::clamp(FSettings.List.SortColumn, 0, std::max(0, List->header()->count() - 1));
    FSortAscending = FSettings.List.SortDirection == 0;
    List->header()->setSortIndicator(FSortColumn, FSortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    ApplyListLayout(*LinksList, FSettings.Links);
    LinksList->SortColumn = std::max(0, FSettings.Links.SortColumn);
    LinksList->SortDirection = FSettings.Links.SortDirection == 0 ? Qt::AscendingOrder : Qt::DescendingOrder;
    SplitterDet->SetShrunken(FSettings.DetShrunken);
    // A collapsed panel's width or height comes from the splitter state, so the size to reopen to
    // is handed over separately, and never as less than 1.
    if (FSettings.DetShrunken)
        SplitterDet->SetRestoreSize(std::max(1, FSettings.DetHeight));
    SplitterNav->SetShrunken(FSettings.NavShrunken);
    if (FSettings.NavShrunken)
        SplitterNav->SetRestoreSize(std::max(1, FSettings.NavWidth));
    Grid->MarginLeft = FSettings.MarginLeft;
    Grid->MarginRight = FSettings.MarginRight;
    Grid->MarginTop = FSettings.MarginTop;
    Grid->MarginBottom = FSettings.MarginBottom;
    Grid->SpacingH = FSettings.SpacingH;
    Grid->SpacingV = FSettings.SpacingV;
    Grid->DefCellWidth = FSettings.CardWidth;
    Grid->Orientation = std::clamp(FSettings.ArrangementLayout, 0, 1);
    // Comes after the grid's values are set, because SetEditsFromGrid fills the edits from the
    // grid. The commands object is optional.
    if (CardViewCommands) {
        CardViewCommands->actCardViewShowImage->setChecked(FSettings.CardViewShowImage);
        CardViewCommands->SetEditsFromGrid();
    }
    PlaceBody();
}

void TItemSectionForm::SaveWindowSettings()
{
    SaveToolbarsAndExpandedNodes(this, NavTree, FInstance.ExpandedNodesKey, FInstance.Word);
    // Brings FSettings up to date before anything is written; a Save without it would store the
    // values from the last load.
    captureSettings();
    try {
        TvelmRegistry registry(MainSettingsFile());
        for (QToolBar* toolbar : {tbNavigator, tbList, tbRecordTabsToolbar})
            if (registry.OpenKey(FInstance.Settings.Section + QStringLiteral("\\Toolbar_") + toolbar->objectName(),
                                 true))
                registry.WriteBool(QStringLiteral("Visible"), toolbar->isVisibleTo(this));
        // Works on a copy of the names so that the common layout can go under
        // LayoutSettingsSection() while FInstance stays unchanged.
        TItemSectionSettingsNames names = FInstance.Settings;
        names.Section = LayoutSettingsSection();
        FSettings.Save(registry, names);
        // The writes above may have left another key open, so the window's own section is opened
        // again; quick-search and section-specific values belong there even when the layout went
        // elsewhere.
        if (registry.OpenKey(FInstance.Settings.Section, true)) {
            if (FInstance.HasQuickSearch)
                saveQuickSearchSettings(registry);
            SaveOwnSettings(registry);
        }
        registry.UpdateFile();
    } catch (const std::exception& e) {
        // A close is never refused for its settings.
        qWarning("The %s window's settings were not saved: %s", qPrintable(FInstance.Word), e.what());
    }
}

// Applies a layout stored under another section name. Only the common settings are read: toolbar
// visibility, quick search and the section's own values stay as they are. If the read throws, the
// values then in FSettings are applied.
void TItemSectionForm::LoadSettingsFrom(const QString& Section)
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        TItemSectionSettingsNames names = FInstance.Settings;
        names.Section = Section;
        FSettings.Load(registry, names);
    } catch (const std::exception& e) {
        qWarning("The %s window's settings were not read: %s", qPrintable(FInstance.Word), e.what());
    }
    applyLoadedSettings();
}

// Counterpart of LoadSettingsFrom: captures the present look and writes the common settings alone
// under the given section.
void TItemSectionForm::SaveSettingsTo(const QString& Section)
{
    captureSettings();
    try {
        TvelmRegistry registry(MainSettingsFile());
        TItemSectionSettingsNames names = FInstance.Settings;
        names.Section = Section;
        FSettings.Save(registry, names);
        registry.UpdateFile();
    } catch (const std::exception& e) {
        qWarning("The %s window's settings were not saved: %s", qPrintable(FInstance.Word), e.what());
    }
}

void TItemSectionForm::captureSettings()
{
    FSettings.HasBorder = HasBorder();
    // An embedded window leaves the placement fields untouched, so the numbers loaded for its
    // free-standing form are saved back and not replaced by its size inside the parent.
    if (FSettings.HasBorder) {
        FSettings.Maximized = isMaximized();
        FSettings.Minimized = isMinimized();
        // For a maximized window normalGeometry is the rectangle it returns to, so the saved size
        // is not that of the whole screen. When it is not valid, the current geometry serves.
        const QRect placement = normalGeometry().isValid() ? normalGeometry() : geometry();
        FSettings.Top = placement.top();
        FSettings.Left = placement.left();
        FSettings.Width = placement.width();
        FSettings.Height = placement.height();
    }
    FSettings.SectionHeaderVisible = PanelSectionHeader()->isVisibleTo(this);
    FSettings.StatusBarVisible = tbStatusBar()->isVisibleTo(this);
    FSettings.FlagMarkerTag = FlagMarkerTag;
    FSettings.RecordTabsIndex = RecordTabsTag;
    FSettings.List = CaptureListLayout(*List, FSortColumn, FSortAscending ? 0 : 1);
    FSettings.Links = CaptureListLayout(*LinksList, LinksList->SortColumn,
                                        LinksList->SortDirection == Qt::AscendingOrder ? 0 : 1);
    // Only the collapsed flags are read here. The sizes NavWidth and DetHeight are kept current by
    // the splitters' OnMoved handlers and TogglePanel, since a collapsed panel's real size would
    // say nothing useful.
    FSettings.DetShrunken = SplitterDet->Shrunken();
    FSettings.NavShrunken = SplitterNav->Shrunken();
    FSettings.MarginLeft = Grid->MarginLeft;
    FSettings.MarginRight = Grid->MarginRight;
    FSettings.MarginTop = Grid->MarginTop;
    FSettings.MarginBottom = Grid->MarginBottom;
    FSettings.SpacingH = Grid->SpacingH;
    FSettings.SpacingV = Grid->SpacingV;
    FSettings.CardWidth = Grid->DefCellWidth;
    FSettings.ArrangementLayout = Grid->Orientation;
    if (CardViewCommands)
        FSettings.CardViewShowImage = CardViewCommands->actCardViewShowImage->isChecked();
}

// ---- The navigator

bool TItemSectionForm::mayRun(int Right) const { return dm && (Right <= 0 || dm->HasPermission(Right)); }

// Gathers the facts about the focused node that FolderCommandsEnabled turns into permitted
// commands. With no focused node it reports not focused, first sibling and no later sibling, so
// the callers need no null checks of their own.
TFolderCommandState TItemSectionForm::FolderState() const
{
    TFolderCommandState state;
    TNavNode* node = NavTree->FocusedNode();
    const TNavNodeData* data = node ? node->Data() : nullptr;
    state.FoldersAvailable = dm && TableOpen(dm->Folders);
    state.Focused = data != nullptr;
    state.Ordinary = data && data->FolderType == FInstance.FolderType;
    // A node whose children are not loaded yet has a count of 0 but can expand; it counts as
    // having children so that it is not mistaken for an empty folder.
    state.HasChildren = node && (node->Count() > 0 || (node->CanExpand() && !node->ChildrenLoaded()));
    state.FirstSibling = !node || node->Row() == 0;
    // A node without a parent is on the top level, where the model holds the count. With 3
    // siblings, row 1 has a later one (1 < 2) and row 2 has none.
    const int siblings = node ? (node->Parent() ? node->Parent()->Count() : NavTree->Model()->RootCount()) : 0;
    state.HasLaterSibling = node && node->Row() < siblings - 1;
    state.MayAdd = mayRun(FInstance.AddRight);
    state.MayEdit = mayRun(FInstance.EditRight);
    state.MayDelete = mayRun(FInstance.DeleteRight);
    return state;
}

// Tests the same conditions that UpdateFrameActions uses for the action's enabled state, so a call
// made while that state is out of date, or made directly, is still refused.
void TItemSectionForm::AddFolder(bool Sub)
{
    const TFolderCommandsEnabled enabled = FolderCommandsEnabled(FolderState());
    if (ContentBlocked() || !(Sub ? enabled.AddSubFolder : enabled.AddFolder))
        return;
    AddNavigatorFolder(*NavTree, FInstance.FolderType, Sub);
}

void TItemSectionForm::RenameFolder()
{
    if (ContentBlocked() || !FolderCommandsEnabled(FolderState()).Rename)
        return;
    NavTree->edit(NavTree->IndexOf(NavTree->FocusedNode()));
}

void TItemSectionForm::MoveFolder(bool Up)
{
    const TFolderCommandsEnabled enabled = FolderCommandsEnabled(FolderState());
    if (ContentBlocked() || !(Up ? enabled.MoveUp : enabled.MoveDown))
        return;
    MoveNavigatorFolder(*NavTree, Up);
}

// Reads the needed facts from the folder state directly: an open folders table, an ordinary folder
// of this section and the delete right. The item table and wording in the request adapt the shared
// delete routine to this section.
void TItemSectionForm::DeleteFolder()
{
    if (ContentBlocked() || !dm)
        return;
    const TFolderCommandState state = FolderState();
    if (!state.FoldersAvailable || !state.Ordinary || !state.MayDelete)
        return;
    TFolderDeleteRequest request;
    request.ItemTable = FInstance.ItemTable;
    request.Wording = FInstance.DeleteWording;
    DeleteNavigatorFolder(*NavTree, request);
}

// Responds to a newly chosen folder: notes it as current, loads its items, then tries to return to
// the item that was current before. Nodes of folder types other than the section's two are
// ignored.
void TItemSectionForm::NavigatorNodeChanged(TNavigatorTree* Tree, TNavNode* Node)
{
    const TNavNodeData* data = Node ? Node->Data() : nullptr;
    if (!data || !dm || (data->FolderType != FInstance.TopFolderType && data->FolderType != FInstance.FolderType))
        return;
    // CurrentFolder is a pointer to member that names the field of DatabaseState used by this
    // section; when it is null the folder is not remembered.
    if (FInstance.CurrentFolder)
        dm->DatabaseState.*FInstance.CurrentFolder = data->Id;
    LoadItemList(data);
    // The list is loaded for a node from another tree too, but the selection and comments are only
    // touched for the window's own navigator.
    if (Tree != NavTree)
        return;
    // The current item is selected again when the new list holds it.
    const QModelIndex index =
        FModel && CurrentItemId() >= 0 ? FindItemById(*FModel, CurrentItemId(), false) : QModelIndex();
    // Selecting the row runs listSelectionChanged and so fills the record card. In the other
    // branch the preview is cleared with -1, while the current item id is kept for the return to
    // its folder.
    if (index.isValid()) {
        FocusAndSelectIndex(*List, index);
    } else {
        ShowItemPreview(-1);
        // Comments loaded for the item left must not be shown, or saved into
        // it, while a folder without it is on view.
        if (CommentsItemId >= 0) {
            // The offer has to come before the editor is emptied, while the typed text and the
            // item's id are still there. The modified flag is then cleared so that the emptying
            // itself does not count as an edit to save.
            offerToSaveComments();
            if (CommentsEditor) {
                CommentsEditor->LoadFromXMLStringClean(std::string());
                CommentsEditor->setIsModified(false);
            }
            CommentsItemId = -1;
        }
    }
}

// The question is asked only if CommentsSaveAllowed agrees, and only the save button leads to
// SaveComments; other answers leave the comments unsaved.
void TItemSectionForm::offerToSaveComments()
{
    if (CommentsSaveAllowed() &&
        DynaMessCustom2(mkConfirmation, QStringLiteral("Do you want to save changes to the Comments"), QString(),
                        QStringLiteral("&Save Comments"), QStringLiteral("Do &Not Save")) == mrYesSlot)
        SaveComments();
}

std::vector<int> TItemSectionForm::ListFolderIds(const TNavNodeData& FolderNode) const
{
    return ListedFolderIds(*NavTree, FolderNode.Id, kMaxItemListFolders);
}

// Passes the number of loaded items on to the tree's folder count. With several nodes selected the
// number may cover more than one folder, so it is not credited to this one.
void TItemSectionForm::CorrectFolderCount(const TNavNodeData& FolderNode, int Loaded)
{
    if (!dm || FolderNode.FolderType != FInstance.FolderType || NavTree->SelectedNodes().size() > 1)
        return;
    CorrectFolderItemCount(*NavTree, FolderNode.Id, Loaded);
}

void TItemSectionForm::ShowTopFolderNode(const QString& Caption, int ImageIndex)
{
    TTopFolderNode top;
    top.FolderType = FInstance.TopFolderType;
    top.Caption = Caption;
    top.ImageIndex = ImageIndex;
    top.ExpandableAtOnce = true;
    ShowTopFolder(*NavTree, top);
}

void TItemSectionForm::ReloadItemList()
{
    // The reload goes through dm, as a fresh activation of the focused node, rather than calling
    // LoadItemList here. With no focused node nothing happens.
    if (dm && NavTree->FocusedNode())
        dm->ActivateNavigatorNode(NavTree, NavTree->FocusedNode());
}

// ---- The jump bar, views and selection

void TItemSectionForm::BuildJumpBar()
{
    TTabCollection* tabs = JumpBar->TabItems();
    tabs->Clear();
    // A tab's position is its filter index, the number OnChange stores in FJumpBarIndex, so the
    // captions must be added in index order.
    for (int i = 0; i < kJumpBarTabCount; ++i)
        tabs->Add()->SetCaption(JumpBarCaption(i));
}

void TItemSectionForm::SetJumpBarIndex(int Index)
{
    FJumpBarIndex = std::clamp(Index, 0, kJumpBarTabCount - 1);
    ReloadItemList();
}

void TItemSectionForm::ShowCardView(bool Cards)
{
    if (!FInstance.HasCardView)
        Cards = false;
    // The option stores 0 for cards and 1 for the list, and FirstShow reads it back the same way.
    // A null ViewMode means the section does not remember its view.
    if (dm && FInstance.ViewMode)
        dm->Options.*FInstance.ViewMode = Cards ? 0 : 1;
    QWidget* shown = Cards ? static_cast<QWidget*>(Grid) : static_cast<QWidget*>(List);
    FListStack->setCurrentWidget(shown);
    // The focus moves only if the view is really on screen; while the window is still being
    // prepared it is left alone.
    if (shown->isVisible() && shown->isEnabled())
        shown->setFocus(Qt::OtherFocusReason);
    // Gives the cards the list's current selection as they come into view.
    if (Cards)
        SyncCardSelection();
    UpdateFrameActions();
    CardViewChanged(Cards);
}

bool TItemSectionForm::CardViewShown() const { return FListStack->currentWidget() == Grid; }

void TItemSectionForm::SyncCardSelection() { FSync.SyncCardSelection(*this, *Grid); }

void TItemSectionForm::SyncListSelection() { FSync.SyncListSelection(*this, *Grid); }

int TItemSectionForm::RowCount() const { return FModel ? FModel->rowCount() : 0; }

// Looks at top-level rows only, and answers false before the list has a selection model.
bool TItemSectionForm::IsRowSelected(int Row) const
{
    return List->selectionModel() && List->selectionModel()->isRowSelected(Row, QModelIndex());
}

// Lets the card grid set the list's selection, one flag per row. The closing call covers the case
// where the selection did not change and no signal came; if one did, FChangedItemId stops the
// second pass from reloading the same item.
void TItemSectionForm::SetRowSelection(const std::vector<bool>& Selected, int FocusedRow)
{
    if (!FModel)
        return;
    SelectRowsByFlags(*List, Selected, FocusedRow);
    listSelectionChanged();
}

// Ids are kept under kItemIdRole in column 0. A missing model, a row out of range and a row
// without an id all give -1.
int TItemSectionForm::ItemIdOfRow(int Row) const
{
    if (!FModel || Row < 0 || Row >= FModel->rowCount())
        return -1;
    const QVariant id = FModel->index(Row, 0).data(kItemIdRole);
    return id.isValid() ? id.toInt() : -1;
}

std::vector<int> TItemSectionForm::SelectedRows() const
{
    std::vector<int> rows;
    for (int row = 0; row < RowCount(); ++row)
        if (IsRowSelected(row))
            rows.push_back(row);
    return rows;
}

// Follows SelectedRows in order and length, so a selected row without an id, such as a group
// heading, adds -1 and callers have to expect it.
std::vector<int> TItemSectionForm::SelectedItemIds() const
{
    std::vector<int> ids;
    for (int row : SelectedRows())
        ids.push_back(ItemIdOfRow(row));
    return ids;
}

void TItemSectionForm::listSelectionChanged()
{
    // While FSync is itself changing the list, the cards are not updated in return; otherwise each
    // side would keep answering the other.
    if (!FSync.SyncingList())
        SyncCardSelection();
    // Only a change of the focused item goes on: a selection that grows or
    // shrinks around it leaves its record card (and comments being typed) alone.
    // The focused row's own id: in a list of groups it may be a child row.
    const QModelIndex current = List->currentIndex();
    // The current cell can be in another column, so the id is taken from column 0 of the same row.
    const QVariant currentId = current.isValid() ? current.siblingAtColumn(0).data(kItemIdRole) : QVariant();
    const int id = currentId.isValid() ? currentId.toInt() : -1;
    if (id == FChangedItemId)
        return;
    // Stored before ListChanged runs, so a further selection signal for the same item raised in
    // the meantime ends at the test above.
    FChangedItemId = id;
    ListChanged(id);
}

// Makes the given item current and loads the part of the record card that is showing. A negative
// id is ignored, so losing the focus leaves the previous item current.
void TItemSectionForm::ListChanged(int Id)
{
    if (Id < 0 || !dm)
        return;
    // With the item table closed nothing can be shown, so both ids are set to -1 and no load is
    // tried. Sections without a table object skip the test.
    if (FInstance.ItemTableObject && !TableOpen(dm->*FInstance.ItemTableObject)) {
        SetCurrentItemId(-1);
        CommentsItemId = -1;
        return;
    }
    // Changed comments of the item being left are offered for saving.
    if (Id != CommentsItemId)
        offerToSaveComments();
    // Follows the offer to save, so the item being left is still the current one while its
    // comments are saved. The -1 after it marks that no comments are loaded for the new item yet.
    SetCurrentItemId(Id);
    CommentsItemId = -1;
    // Only the visible tab is loaded; the others are filled when RecordTabsChange opens them.
    if (RecordTabsTag == 0 || RecordTabsTag == 1)
        ShowItemPreview(Id);
    else if (RecordTabsTag == 2)
        LoadItemLinks();
}

// A click on the sorted column reverses it, and one on another column keeps the direction. Sorted
// by column 2 ascending, clicking 2 gives descending, and then clicking 4 sorts column 4
// descending.
void TItemSectionForm::HeaderClick(int Column)
{
    if (Column < 0 || !FModel || Column >= FModel->columnCount())
        return;
    const bool ascending = Column == FSortColumn ? !FSortAscending : FSortAscending;
    SortList(Column, ascending);
}

// Column and direction are stored even without a model, so they are still captured into the saved
// settings.
void TItemSectionForm::SortList(int Column, bool Ascending)
{
    FSortColumn = Column;
    FSortAscending = Ascending;
    if (FModel)
        FModel->sort(Column, Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    List->header()->setSortIndicator(Column, Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// With the three built-in pages, tab 5 falls back to page 2; once a fourth page is added, tab 3
// shows page 3 instead. The number is kept in RecordTabsTag because ListChanged uses it to decide
// what to load.
void TItemSectionForm::RecordTabsChange(int NewTab)
{
    RecordTabsTag = NewTab;
    if (NewTab < 0 || NewTab >= RecordTabs->TabItems()->Count())
        return;
    // Tabs past the card's pages (the resources' tabs 2 .. 12) show the links.
    FPageStack->setCurrentIndex(NewTab < FPageStack->count() ? NewTab : 2);
    // Uses the listed id, which is -1 for an item of another folder, so the preview does not show
    // a record that is absent from the list.
    if (NewTab == 0 || NewTab == 1)
        ShowItemPreview(ListedCurrentItemId());
    else if (FPageStack->currentIndex() == 2)
        LoadItemLinks();
    OwnRecordTabChange(NewTab);
}

int TItemSectionForm::ListedCurrentItemId() const
{
    // The current id outlives a change of folder (the item is selected again
    // when its folder comes back), so it may name an item of another folder.
    const int id = CurrentItemId();
    return FModel && id >= 0 && FindItemById(*FModel, id, false).isValid() ? id : -1;
}

// The page is given the stack's host as parent and goes to the end, so the order of the calls
// decides which tab shows it: the first page added gets index 3.
void TItemSectionForm::AddRecordPage(QWidget* Page)
{
    Page->setParent(FPageStack->parentWidget());
    FPageStack->addWidget(Page);
}

// ---- Update rules

void TItemSectionForm::UpdateFrameActions()
{
    // Recomputes all the frame's commands from the current state, without keeping any state of its
    // own, so it can be called at any time. The derived section adds its rules through
    // UpdateOwnActions at the end.
    const bool blocked = ContentBlocked();
    const TFolderCommandsEnabled folders = FolderCommandsEnabled(FolderState());
    actNavAddFolder->setEnabled(!blocked && folders.AddFolder);
    actNavAddSubFolder->setEnabled(!blocked && folders.AddSubFolder);
    actNavRename->setEnabled(!blocked && folders.Rename);
    actNavProperties->setEnabled(!blocked && folders.Properties);
    actNavMoveUp->setEnabled(!blocked && folders.MoveUp);
    actNavMoveDown->setEnabled(!blocked && folders.MoveDown);
    actNavDelete->setEnabled(!blocked && folders.Delete);
    actNavRefresh->setEnabled(!blocked);
    const bool cards = CardViewShown();
    actCardView->setEnabled(!blocked && FInstance.HasCardView && !cards);
    // The two view commands take turns: only the one that leads to the other view is visible, so
    // they behave like a single switching button.
    actCardView->setVisible(FInstance.HasCardView && !cards);
    actListView->setEnabled(!blocked && FInstance.HasCardView && cards);
    actListView->setVisible(FInstance.HasCardView && cards);
    actShowNavigatorTree->setEnabled(!blocked);
    // setChecked emits toggled but not triggered, and the handlers are connected to triggered, so
    // correcting the mark here does not collapse or open the panel.
    actShowNavigatorTree->setChecked(!SplitterNav->Shrunken());
    actShowRecordCard->setEnabled(!blocked);
    actShowRecordCard->setChecked(!SplitterDet->Shrunken());
    actShowFileAsFilter->setEnabled(!blocked);
    actShowFileAsFilter->setChecked(JumpBar->isVisibleTo(this));
    // The toggle-panel actions stay usable whatever the window's content.
    const bool navVisible = !FDetailsFull;
    // While the record card fills the window the other panels are hidden, so toggling them is
    // disabled; the full-view command stays enabled as the way back, provided the card is not
    // collapsed.
    actTogglePanel_Nav->setEnabled(FInstance.HasTogglePanels && navVisible);
    actTogglePanel_Details->setEnabled(FInstance.HasTogglePanels && !FDetailsFull);
    actTogglePanel_Both->setEnabled(FInstance.HasTogglePanels && navVisible);
    actTogglePanel_DetailsFull->setEnabled(FInstance.HasTogglePanels && !SplitterDet->Shrunken());
    updateExtraActions();
    UpdateOwnActions();
}

// ---- Theme, showing and closing

void TItemSectionForm::UpdateLook()
{
    // The theme is applied first because the colour of the tab strip is computed from
    // ThemePalette. Grid and list are repainted last so that they pick up the new colours.
    ApplyTheme();
    QPalette palette = PanelRecordTabs->palette();
    palette.setColor(QPalette::Window, ToQColor(ShiftColor(ThemePalette.BtnFace, -32)));
    PanelRecordTabs->setPalette(palette);
    Grid->Refresh();
    List->viewport()->update();
}

void TItemSectionForm::FirstShow()
{
    UpdateLook();
    // Cards open first only if the section has them, remembers a view mode and has 0 stored; in
    // all other cases the list opens.
    ShowCardView(FInstance.HasCardView && dm && FInstance.ViewMode && dm->Options.*FInstance.ViewMode == 0);
    // A stored tab number beyond the present tabs goes to the last one: with 4 tabs, 9 becomes 3.
    RecordTabs->SetTabIndex(std::clamp(RecordTabsTag, 0, RecordTabs->TabItems()->Count() - 1));
    // Runs the second layout stage once with the loaded settings, so the record card has its place
    // even if PanelItems got no resize event after they were applied.
    QResizeEvent resize(PanelItems->size(), PanelItems->size());
    eventFilter(PanelItems, &resize);
}

// Settings are saved while the controls still exist to be read, and the close is then allowed
// whether or not the saving succeeded.
bool TItemSectionForm::FormCloseQuery()
{
    SaveWindowSettings();
    return true;
}

// A refusal stops the close before FormClose runs, so the window stays fully usable. FormClose
// comes last, after the event has been accepted.
void TItemSectionForm::closeEvent(QCloseEvent* Event)
{
    if (!FormCloseQuery()) {
        Event->ignore();
        return;
    }
    Event->accept();
    FormClose();
}
