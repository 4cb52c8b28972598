// The tasks window (see tasks_form.h).
#include "sections/tasks/window/tasks_form.h"
#include "sections/tasks/window/task_delete.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/flag_marker_menu.h"
#include "app/folders/nav_node_data.h"
#include "app/links/link_types.h"
#include "app/links/related_links_list.h"
#include "app/navigator/item_roles.h"
#include "app/navigator/locate.h"
#include "app/navigator/navigator_drag.h"
#include "app/navigator/paged_list_view.h"
#include "foundation/forms/section/load_progress.h"
#include "sections/tasks/list/task_list_pages.h"
#include "app/navigator/navigator_tree.h"
#include "app/sections/window_helpers.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/panel.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/splitter.h"
#include "foundation/controls/tabset/tabset.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/forms/section/section_frame_parts.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/utils/text_utils.h"
#include "foundation/winutils/desktop_checks.h"
#include "foundation/winutils/tree_nodes.h"
#include "foundation/folders/folders.h"
#include "sections/finance/frame/navigator_folders.h"
#include "sections/finance/frame/section_layout.h"
#include "sections/tasks/list/task_rows.h"
#include "sections/tasks/window/task_list_delegate.h"
#include "sections/tasks/window/task_list_model.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDrag>
#include <QMimeData>
#include <QElapsedTimer>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QStackedLayout>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QTreeView>

#include <algorithm>
#include <limits>
#include <cmath>

namespace {

// These four numbers are passed to dm->HasPermission. The first guards only the list of the root
// folder; the others guard adding, editing and deleting tasks, both when an action is enabled and
// again when it runs.
constexpr int kAccessTasksRoot = 93;
constexpr int kAddTasks = 28;
constexpr int kEditTasks = 29;
constexpr int kDeleteTasks = 30;
const QString kSection = QStringLiteral("Tasks");
constexpr int kGroupColumnWidth = 230;

// Without a data module each permission counts as refused.
bool hasPermission(int Permission) { return dm && dm->HasPermission(Permission); }

// The data module's flag name and folder name as the list's lookups.
TTaskLookups moduleLookups()
{
    // The lookups read the global dm at each call and do not capture it, so they go on working,
    // with empty names, if the data module is gone by then.
    TTaskLookups lookups;
    lookups.TypeName = [](int Id) {
        QString name;
        if (dm)
            dm->GetTypeName(dm->TaskTypes.get(), Id, name, false);
        return name;
    };
    lookups.CategoryName = [](int Id) {
        QString name;
        if (dm)
            dm->GetTypeName(dm->TaskCategories.get(), Id, name, false);
        return name;
    };
    lookups.FlagName = [](int Id) {
        QString name;
        if (dm)
            dm->GetFlagName(Id, false, name);
        return name;
    };
    lookups.FolderName = [](int Id) {
        QString name;
        if (dm)
            dm->GetFolderName(Id, name);
        return name;
    };
    return lookups;
}

// The list's drag carries its rows twice: for the navigator (a tasks-list
// drag, which moves them into a folder) and for the list's own rows (which
// takes them as sub-tasks).
class TTaskListView : public TPagedListView {
public:
    using TPagedListView::TPagedListView;

protected:
    void startDrag(Qt::DropActions) override
    {
        // A selection without any item id, such as one of group rows alone, starts no drag.
        TNavDragItems items;
        items.Source = TNavDragSource::TasksList;
        items.Ids = SelectedItemIds(*this);
        if (items.Ids.empty())
            return;
        QMimeData* data = MakeNavDragData(items);
        // The model hands over a new object that this pointer frees; its formats are copied into
        // the navigator's data, which the QDrag then owns. A format present in both would end with
        // the model's bytes.
        std::unique_ptr<QMimeData> rows(model()->mimeData(selectionModel()->selectedRows(0)));
        for (const QString& format : rows->formats())
            data->setData(format, rows->data(format));
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        // The result is ignored on purpose of the move: the stock view removes the dragged rows
        // after a MoveAction, while here the receiver of the drop moves them itself.
        drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
    }
};

}  // namespace

// The order of the steps matters. The model comes before the body because the list attaches to it,
// the actions before the menus that show them, and the settings after both, since they are written
// into finished widgets and actions. Placing the panels comes last, when the stored sizes are
// known.
TTasksForm::TTasksForm(QWidget* Owner) : TBaseSubForm(Owner)
{
    setObjectName(QStringLiteral("TTasksForm"));
    setWindowTitle(QStringLiteral("Velm Zentavo  - Tasks"));
    // Closing deletes the window, so whatever outlives it must not keep a plain pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    if (dm && dm->Zentv)
        FListQuery = std::make_unique<TVelmDBQuery>(dm->Zentv.get());
    FModel = new TTaskListModel(this);
    FModel->Context().Lookups = moduleLookups();
    buildBody();
    buildActions();
    buildMenus();
    buildStatusBar();
    buildDetailsPane();
    buildQuickSearch();
    // No grouping is the built-in state; LoadSettings below may replace it with a stored column.
    FGroupByColumn = -1;
    for (TvelmTabset* tabs : {TaskTabs, RecordTabs})
        tabs->SetTabStyle(tsSingleSlant);
    FPreviewCardPath = ProgramFolder() + QStringLiteral("/System/PreviewCards/Task/Details.html");
    LoadSettings();
    AddRootNode();
    placeBody();
    // The idle update of the program's actions keeps these current too (a
    // disabled action's shortcut does not fire).
    if (dm)
        dm->ActionUpdates.push_back([window = QPointer<TTasksForm>(this)] {
            // The callback belongs to the data module and can run after this window has been
            // deleted; the QPointer is null by then and the call is skipped.
            if (window)
                window->UpdateTaskActions();
        });
}

TTasksForm::~TTasksForm()
{
    // The list and its model go with the child widgets, after this form's
    // members: a layout they run then must not call back into the form.
    if (FModel) {
        FModel->MoreTopRows = {};
        FModel->ReadMoreTopRows = {};
        FModel->ReadChildRows = {};
        FModel->CanEditSubject = {};
        FModel->OnSubjectEdited = {};
        FModel->OnDropOnRow = {};
    }
    // The member is declared as a plain view, but buildList creates a TTaskListView, which is what
    // makes this cast valid here and elsewhere in the form.
    if (vstTasksList)
        static_cast<TTaskListView*>(vstTasksList)->ReadWholeList = {};
}

QAbstractItemView* TTasksForm::ItemList() const
{
    return vstTasksList;
}

// ---- Building

void TTasksForm::buildBody()
{
    // The panels inside this widget are placed by placeBody, not by a layout, so its resizes have
    // to be caught through the event filter.
    auto* body = new QWidget(PanelBodyBack());
    body->setObjectName(QStringLiteral("TasksBody"));
    body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    body->installEventFilter(this);
    if (auto* layout = qobject_cast<QBoxLayout*>(PanelBodyBack()->layout())) {
        // The loop runs backwards so that taking an item out does not shift those still to be
        // looked at. takeAt gives up ownership, hence the delete. Left in place, a spacer could
        // share the height meant for the body.
        for (int i = layout->count() - 1; i >= 0; --i)
            if (layout->itemAt(i)->spacerItem())
                delete layout->takeAt(i);
        layout->insertWidget(1, body, 1);
    }
    PanelTasksNav = new QWidget(body);
    PanelTasksNav->setObjectName(QStringLiteral("PanelTasksNav"));
    SetControlAlign(PanelTasksNav, alLeft);
    SplitterTasks = new TVelmSplitter(body);
    SplitterTasks->setObjectName(QStringLiteral("SplitterTasks"));
    SplitterTasks->SetAlign(alLeft);
    // A collapsed panel is 1 pixel wide. The width is remembered only when the panel is open and
    // wider than that, so collapsing it does not overwrite the size to return to.
    SplitterTasks->OnMoved = [this] {
        if (!SplitterTasks->Shrunken() && PanelTasksNav->width() > 1)
            FNavWidth = PanelTasksNav->width();
        placeBody();
    };
    Panel10 = new QWidget(body);
    Panel10->setObjectName(QStringLiteral("Panel10"));
    Panel10->installEventFilter(this);
    // The list and the details are built as children of Panel10, so it must exist before these
    // calls.
    buildNavigator();
    buildList();
    buildDetails();
}

void TTasksForm::buildNavigator()
{
    auto* layout = new QVBoxLayout(PanelTasksNav);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tbNavigatorToolbar = new QToolBar(PanelTasksNav);
    tbNavigatorToolbar->setObjectName(QStringLiteral("tbNavigatorToolbar"));
    tbNavigatorToolbar->setWindowTitle(QStringLiteral("Navigator Toolbar"));
    vstTasksTree = new TNavigatorTree(3, PanelTasksNav);
    vstTasksTree->setObjectName(QStringLiteral("vstTasksTree"));
    vstTasksTree->SetTag(3);
    vstTasksTree->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(tbNavigatorToolbar);
    layout->addWidget(vstTasksTree, 1);
}

void TTasksForm::buildList()
{
    Panel12 = new QWidget(Panel10);
    Panel12->setObjectName(QStringLiteral("Panel12"));
    Panel12->installEventFilter(this);
    auto* layout = new QVBoxLayout(Panel12);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    tbTasksToolbar = new QToolBar(Panel12);
    tbTasksToolbar->setObjectName(QStringLiteral("tbTasksToolbar"));
    tbTasksToolbar->setWindowTitle(QStringLiteral("Tasks Toolbar"));
    tbTaskFilter = new QToolBar(Panel12);
    tbTaskFilter->setObjectName(QStringLiteral("tbTaskFilter"));
    tbTaskFilter->setWindowTitle(QStringLiteral("Tasks Filter Bar"));
    PanelTaskTabs = new QWidget(tbTaskFilter);
    PanelTaskTabs->setObjectName(QStringLiteral("PanelTaskTabs"));
    auto* tabsLayout = new QHBoxLayout(PanelTaskTabs);
    tabsLayout->setContentsMargins(0, 0, 0, 0);
    TaskTabs = new TvelmTabset(PanelTaskTabs);
    TaskTabs->setObjectName(QStringLiteral("TaskTabs"));
    for (const char* caption : {"All Tasks", "Open", "Completed", "Closed"})
        TaskTabs->TabItems()->Add()->SetCaption(QString::fromLatin1(caption));
    // The tab is chosen before OnChange is connected; otherwise the handler would try to reload a
    // list that has not been created yet.
    TaskTabs->SetTabIndex(0);
    TaskTabs->setTabOrder(TaskTabs, TaskTabs);
    tabsLayout->addWidget(TaskTabs);
    tbTaskFilter->addWidget(PanelTaskTabs);
    TaskTabs->OnChange = [this](TvelmTabset*, int NewTab, bool&) { taskTabsChange(NewTab); };

    PanelTasksList = new QWidget(Panel12);
    PanelTasksList->setObjectName(QStringLiteral("PanelTasksList"));
    auto* listLayout = new QVBoxLayout(PanelTasksList);
    listLayout->setContentsMargins(0, 0, 0, 0);
    vstTasksList = new TTaskListView(PanelTasksList);
    vstTasksList->setObjectName(QStringLiteral("vstTasksList"));
    // The model must be attached before the header is arranged and before the selection model is
    // connected below, because setModel gives the view a new selection model.
    vstTasksList->setModel(FModel);
    vstTasksList->setItemDelegate(new TTaskListDelegate(vstTasksList));
    vstTasksList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vstTasksList->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstTasksList->setIndentation(10);
    // Group rows ask for 24 pixels and task rows for 20, so the view may not assume one height for
    // every row.
    vstTasksList->setUniformRowHeights(false);
    vstTasksList->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    vstTasksList->setDragEnabled(true);
    vstTasksList->setAcceptDrops(true);
    vstTasksList->setDropIndicatorShown(true);
    vstTasksList->setDragDropMode(QAbstractItemView::DragDrop);
    vstTasksList->setDefaultDropAction(Qt::MoveAction);
    vstTasksList->setContextMenuPolicy(Qt::CustomContextMenu);
    vstTasksList->header()->setSectionsMovable(true);
    vstTasksList->header()->setSortIndicatorShown(true);
    vstTasksList->header()->setSectionsClickable(true);
    if (dm)
        dm->AttachListHeaderMenu(vstTasksList);
    listLayout->addWidget(vstTasksList);
    restoreColumnLayout();

    // The model knows nothing of permissions, tables or paging; these callbacks are its way to ask
    // the form. The destructor empties the ones that reach back into the form.
    FModel->CanEditSubject = [this] { return canEdit(); };
    FModel->OnSubjectEdited = [this](TTaskRow* Row, const QString& Subject) { return WriteSubject(Row, Subject); };
    FModel->OnDropOnRow = [this](TTaskRow* Target, const std::vector<int>& Ids) { DropRowsOnRow(Target, Ids); };
    FModel->FlagImageIndex = [](int FlagId) { return dm ? dm->GetFlagImageIndex(FlagId) : -1; };
    // A live FPages means that the list is only partly read. Once it is gone, the model reports no
    // further rows.
    FModel->MoreTopRows = [this] { return FPages && !FPages->AtEnd(); };
    FModel->ReadMoreTopRows = [this] {
        // A layout of the whole tree asks for a page each time; the first
        // page fills any view, so only scrolling and the locate walks read on.
        const auto* view = static_cast<TTaskListView*>(vstTasksList);
        if (view->LayingOut() && FModel->Tree().TopLevel().size() >= size_t(FFirstPageRows))
            return;
        readPage(nullptr, FPageRows);
    };
    // The count of 0 has no effect: readPage uses it for top-level rows only and reads a row's
    // children in one go.
    FModel->ReadChildRows = [this](TTaskRow* Row) { readPage(Row, 0); };
    static_cast<TTaskListView*>(vstTasksList)->ReadWholeList = [this] { LoadWholeList(); };
    if (dm)
        FModel->SetImageLists(dm->ImageListSmall, dm->ImageListFlagMarkers);

    // A click on the sorted column turns the direction round; a click on another column keeps the
    // present direction.
    connect(vstTasksList->header(), &QHeaderView::sectionClicked, this, [this](int Column) {
        SortBy(Column, Column == FSortColumn ? !FSortAscending : FSortAscending);
    });
    connect(vstTasksList, &QTreeView::doubleClicked, this, [this] { listDoubleClicked(); });
    connect(vstTasksList, &QTreeView::collapsed, this, [this](const QModelIndex& Index) { listCollapsed(Index); });
    connect(vstTasksList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& Current) {
                // While a list is being loaded the current row changes as rows come and go;
                // FLoading keeps those changes from driving the details pane.
                TTaskRow* row = FModel->RowAt(Current);
                if (!FLoading && dm && row)
                    vstTasksListChange(row);
            });
    layout->addWidget(tbTasksToolbar);
    layout->addWidget(tbTaskFilter);
    layout->addWidget(PanelTasksList, 1);
}

void TTasksForm::buildDetails()
{
    SplitterTasksDet = new TVelmSplitter(Panel10);
    SplitterTasksDet->setObjectName(QStringLiteral("SplitterTasksDet"));
    SplitterTasksDet->SetAlign(alBottom);
    PanelTasksDet = new QWidget(Panel10);
    PanelTasksDet->setObjectName(QStringLiteral("PanelTasksDet"));
    SetControlAlign(PanelTasksDet, alBottom);
    // Works like the navigator's splitter: only the height of an open panel is remembered, so a
    // collapsed one can come back at its old size.
    SplitterTasksDet->OnMoved = [this] {
        if (!SplitterTasksDet->Shrunken() && PanelTasksDet->height() > 1)
            FDetHeight = PanelTasksDet->height();
        placeBody();
    };
    auto* layout = new QVBoxLayout(PanelTasksDet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PanelRecordTabs = new QWidget(PanelTasksDet);
    PanelRecordTabs->setObjectName(QStringLiteral("PanelRecordTabs"));
    PanelRecordTabs->setAutoFillBackground(true);
    auto* tabsLayout = new QHBoxLayout(PanelRecordTabs);
    tabsLayout->setContentsMargins(0, 0, 0, 0);
    RecordTabs = new TvelmTabset(PanelRecordTabs);
    RecordTabs->setObjectName(QStringLiteral("RecordTabs"));
    for (const char* caption : {"Task &Details", "&Comments", "&Related Links"})
        RecordTabs->TabItems()->Add()->SetCaption(QString::fromLatin1(caption));
    // Chosen before OnChange is connected, so no preview is asked for during construction.
    RecordTabs->SetTabIndex(0);
    RecordTabs->OnChange = [this](TvelmTabset*, int NewTab, bool&) { recordTabsChange(NewTab); };
    tbRecordTabsToolbar = new QToolBar(PanelRecordTabs);
    tbRecordTabsToolbar->setObjectName(QStringLiteral("tbRecordTabsToolbar"));
    tabsLayout->addWidget(RecordTabs, 1);
    tabsLayout->addWidget(tbRecordTabsToolbar);
    auto* pages = new QWidget(PanelTasksDet);
    auto* stack = new QStackedLayout(pages);
    const char* names[] = {"PanelTab1", "PanelTab2", "PanelTab3"};
    // There are three names, so PanelTabs may not hold more than three panels without more names
    // being added.
    for (size_t i = 0; i < PanelTabs.size(); ++i) {
        PanelTabs[i] = new QWidget(pages);
        PanelTabs[i]->setObjectName(QString::fromLatin1(names[i]));
        stack->addWidget(PanelTabs[i]);
    }
    vstTaskLinks = new TRelatedLinksList(PanelTabs[2]);
    vstTaskLinks->setObjectName(QStringLiteral("vstTaskLinks"));
    auto* linksLayout = new QVBoxLayout(PanelTabs[2]);
    linksLayout->setContentsMargins(0, 0, 0, 0);
    linksLayout->addWidget(vstTaskLinks);
    if (dm)
        dm->SetUpRelatedLinksList(vstTaskLinks);
    layout->addWidget(PanelRecordTabs);
    layout->addWidget(pages, 1);
}

void TTasksForm::loadTaskLinks(int TaskId)
{
    if (dm)
        dm->ShowRelatedLinks(vstTaskLinks, TaskId, ltTask);
}

void TTasksForm::buildActions()
{
    // The navigator's commands.
    actNavAddFolder =
        AddWindowAction(this, "actNavAddFolder", QStringLiteral("Add a New Folder"), QStringLiteral("Ctrl+A"));
    actnavAddSubFolder =
        AddWindowAction(this, "actnavAddSubFolder", QStringLiteral("Add Sub Folder"), QStringLiteral("Shift+Ctrl+A"));
    actNavRename = AddWindowAction(this, "actNavRename", QStringLiteral("Rename"));
    actNavProperties =
        AddWindowAction(this, "actNavProperties", QStringLiteral("Properties..."), QStringLiteral("Ctrl+R"));
    actFlagSelectedItem = AddWindowAction(this, "actFlagSelectedItem", QStringLiteral("Flag Selected Item"));
    actNavMoveUp = AddWindowAction(this, "actNavMoveUp", QStringLiteral("Move Up"), QStringLiteral("Alt+Up"));
    actNavMoveDown = AddWindowAction(this, "actNavMoveDown", QStringLiteral("Move Down"), QStringLiteral("Alt+Down"));
    actNavDelete = AddWindowAction(this, "actNavDelete", QStringLiteral("Delete"));
    actNavShowSubRecords =
        MakeCheckable(AddWindowAction(this, "actNavShowSubRecords", QStringLiteral("Show Tasks in Sub-Folders")),
                                     dm && dm->Options.TasksShowSubFolderItems);
    // F2 and Del reach them through the tree itself: its edit key starts
    // the in-place editor, and the shared key handler runs actNavDelete.
    connect(actNavAddFolder, &QAction::triggered, this, [this] { addFolder(false); });
    connect(actnavAddSubFolder, &QAction::triggered, this, [this] { addFolder(true); });
    // Only folders of type 301 can be renamed in place; the root, which has type 300, is passed
    // over.
    connect(actNavRename, &QAction::triggered, this, [this] {
        if (TNavNode* node = vstTasksTree->FocusedNode(); node && node->Data() && node->Data()->FolderType == 301)
            vstTasksTree->edit(vstTasksTree->IndexOf(node));
    });
    connect(actNavProperties, &QAction::triggered, this, [this] {
        if (dm)
            dm->ShowFolderProperties(vstTasksTree, vstTasksTree->FocusedNode());
    });
    connect(actNavMoveUp, &QAction::triggered, this, [this] { navMove(true); });
    connect(actNavMoveDown, &QAction::triggered, this, [this] { navMove(false); });
    connect(actNavDelete, &QAction::triggered, this, [this] { navDelete(); });
    // The option is stored before the reload because folderIdsOf reads it from the data module and
    // not from this action.
    connect(actNavShowSubRecords, &QAction::triggered, this, [this](bool Checked) {
        if (dm)
            dm->Options.TasksShowSubFolderItems = Checked;
        reload();
    });
    sbmFlagSelectedNavItem = new QMenu(QStringLiteral("Flag Selected Item"), this);
    sbmFlagSelectedNavItem->setObjectName(QStringLiteral("sbmFlagSelectedNavItem"));
    actFlagSelectedItem->setMenu(sbmFlagSelectedNavItem);
    // The flags are filled in each time the menu opens, so changes to the flag list show up
    // without further work here.
    connect(sbmFlagSelectedNavItem, &QMenu::aboutToShow, this, [this] { rebuildFlagMenu(); });

    // The panel toggles.
    actTogglePanel_Nav = AddWindowAction(this, "actTogglePanel_Nav", QStringLiteral("Toggle Navigator Panel"));
    actTogglePanel_Details = AddWindowAction(this, "actTogglePanel_Details", QStringLiteral("Toggle Details Panel"));
    actTogglePanel_Both =
        AddWindowAction(this, "actTogglePanel_Both", QStringLiteral("Toggle Navigator and Details Panel"));
    actTogglePanel_DetailsFull =
        AddWindowAction(this, "actTogglePanel_DetailsFull", QStringLiteral("Toggle Details In Full"));
    // The argument picks the panel: 0 is the navigator, 1 the details, 2 both together.
    connect(actTogglePanel_Nav, &QAction::triggered, this, [this] { togglePanel(0); });
    connect(actTogglePanel_Details, &QAction::triggered, this, [this] { togglePanel(1); });
    connect(actTogglePanel_Both, &QAction::triggered, this, [this] { togglePanel(2); });
    connect(actTogglePanel_DetailsFull, &QAction::triggered, this, [this] { toggleDetailsFull(); });

    // The task commands.
    actAddTodo = AddWindowAction(this, "actAddTodo", QStringLiteral("Add Todo"), QStringLiteral("Ctrl+Q"));
    actAddSubTodo =
        AddWindowAction(this, "actAddSubTodo", QStringLiteral("Add Sub-Todo"), QStringLiteral("Shift+Ctrl+Q"));
    actEditSubject = AddWindowAction(this, "actEditSubject", QStringLiteral("Edit Subject"));
    actTaskDelete = AddWindowAction(this, "actTaskDelete", QStringLiteral("Delete Selected Tasks"));
    actMarkAsClosed =
        AddWindowAction(this, "actMarkAsClosed", QStringLiteral("Mark as Closed"), QStringLiteral("Ctrl+D"));
    actMarkAsOpen = AddWindowAction(this, "actMarkAsOpen", QStringLiteral("Mark as Open"), QStringLiteral("Ctrl+O"));
    // F2 and Del are bound to the list widget alone. The same keys have their own meaning in the
    // folder tree, and inside an in-place editor, which has the focus itself, Del must remove
    // characters and not tasks.
    vstTasksList->addAction(actEditSubject);
    vstTasksList->addAction(actTaskDelete);
    actEditSubject->setShortcut(QKeySequence(Qt::Key_F2));
    actTaskDelete->setShortcut(QKeySequence(QKeySequence::Delete));
    actEditSubject->setShortcutContext(Qt::WidgetShortcut);
    actTaskDelete->setShortcutContext(Qt::WidgetShortcut);
    connect(actAddTodo, &QAction::triggered, this, [this] { addTodo(false); });
    connect(actAddSubTodo, &QAction::triggered, this, [this] { addTodo(true); });
    connect(actEditSubject, &QAction::triggered, this, [this] {
        // The editor opens in the subject column whichever cell is current, so a hidden subject
        // column rules it out. Whether the user may edit is answered by the model's flags through
        // CanEditSubject.
        const QModelIndex current = vstTasksList->currentIndex();
        if (!current.isValid() || vstTasksList->isColumnHidden(tcSubject) || !dm || !TableOpen(dm->Folders))
            return;
        vstTasksList->edit(FModel->index(current.row(), tcSubject, current.parent()));
    });
    connect(actTaskDelete, &QAction::triggered, this, [this] { deleteTasks(); });
    connect(actMarkAsClosed, &QAction::triggered, this, [this] { ChangeSelectedTasks(tckMarkAsClosed); });
    connect(actMarkAsOpen, &QAction::triggered, this, [this] { ChangeSelectedTasks(tckMarkAsOpen); });
    tbiFlagMarker = AddWindowAction(this, "tbiFlagMarker", QStringLiteral("Flag"));

    // The filter items.
    const char* statusNames[] = {"smfNotStarted", "smfInProgress", "smfCompleted",
                                 "smfWaitingSomeone", "smfWaitingSomething", "smfDeferred"};
    const char* statusCaptions[] = {"Not Started", "In Progress", "Completed",
                                    "Waiting On Someone", "Waiting For Something", "Deferred"};
    // The place in these arrays is the status number: CurrentFilter copies item i into
    // Statuses[i]. Captions, names and settings keys have to keep the same order.
    for (size_t i = 0; i < smfStatus.size(); ++i) {
        smfStatus[i] =
            MakeCheckable(AddWindowAction(this, statusNames[i], QString::fromLatin1(statusCaptions[i])), true);
        // triggered fires on a user's click and not on setChecked, so restoring the settings does
        // not reload the list once per item.
        connect(smfStatus[i], &QAction::triggered, this, [this] { reload(); });
    }
    const char* dueNames[] = {"tbiTasksDueThisMonth", "tbiTasksDueThisWeek", "tbiTasksDueToday", "tbiAllTasks"};
    const char* dueCaptions[] = {"Tasks due this month", "Tasks due this week", "Tasks due today", "All Tasks"};
    // The group keeps one date filter checked at a time. Its order is the filter's value as well,
    // with "All Tasks" at 3 as the start.
    auto* dueGroup = new QActionGroup(this);
    for (size_t i = 0; i < tbiDue.size(); ++i) {
        tbiDue[i] = MakeCheckable(AddWindowAction(this, dueNames[i], QString::fromLatin1(dueCaptions[i])), i == 3);
        dueGroup->addAction(tbiDue[i]);
        connect(tbiDue[i], &QAction::triggered, this, [this] { reload(); });
    }
    tbiIncludeTasksNoDueDate =
        MakeCheckable(AddWindowAction(this, "tbiIncludeTasksNoDueDate",
                                      QStringLiteral("Include Tasks with no DueDate")), true);
    tbiIncludeOverdueTasks =
        MakeCheckable(AddWindowAction(this, "tbiIncludeOverdueTasks",
                                      QStringLiteral("Always Include Overdue Tasks")), true);
    for (QAction* action : {tbiIncludeTasksNoDueDate, tbiIncludeOverdueTasks})
        connect(action, &QAction::triggered, this, [this] { reload(); });
    tbiHighlightOverdueTasks = MakeCheckable(
        AddWindowAction(this, "tbiHighlightOverdueTasks", QStringLiteral("Highlight Overdue Tasks in Red")), false);
    actShowAttachmentsMarker =
        MakeCheckable(AddWindowAction(this, "actShowAttachmentsMarker",
                                      QStringLiteral("Show Attachments Marker")), true);
    // Highlighting changes only the colours the model answers, so a repaint is enough and nothing
    // is read again.
    connect(tbiHighlightOverdueTasks, &QAction::triggered, this, [this](bool Checked) {
        FModel->HighlightOverdue = Checked;
        vstTasksList->viewport()->update();
    });
    connect(actShowAttachmentsMarker, &QAction::triggered, this, [this](bool Checked) {
        FModel->ShowAttachmentsMarker = Checked;
        vstTasksList->viewport()->update();
    });
    tbiExpandAllTasks = AddWindowAction(this, "tbiExpandAllTasks", QStringLiteral("Expand All Task Groups"));
    tbiCollapseAllTasks = AddWindowAction(this, "tbiCollapseAllTasks", QStringLiteral("Collapse All Task Groups"));
    smiExpandAllTasks =
        MakeCheckable(AddWindowAction(this, "smiExpandAllTasks", QStringLiteral("Always Expand Groups")), true);
    // Besides opening the tree this switches on "Always Expand Groups", so the next load comes up
    // expanded too; collapsing switches it off in the same way.
    connect(tbiExpandAllTasks, &QAction::triggered, this, [this] {
        smiExpandAllTasks->setChecked(true);
        expandAll(true);
    });
    connect(tbiCollapseAllTasks, &QAction::triggered, this, [this] {
        smiExpandAllTasks->setChecked(false);
        expandAll(false);
    });
    // Switching the option off leaves the tree as it stands and takes effect with the next load.
    connect(smiExpandAllTasks, &QAction::triggered, this, [this](bool Checked) {
        if (Checked)
            expandAll(true);
    });
    // buildMenus puts the colour and text style items into its menus, so those actions have to
    // exist before it runs.
    buildCommandActions();
}

void TTasksForm::buildMenus()
{
    // "Set Selected Tasks..." with the status kinds.
    TBXSubmenuItem38 = new QMenu(QStringLiteral("Set Selected Tasks..."), this);
    TBXSubmenuItem38->setObjectName(QStringLiteral("TBXSubmenuItem38"));
    const char* kinds[] = {"Completed 100%", "Not Started", "In Progress", "Waiting On Someone",
                           "Waiting For Something", "Deferred"};
    // The index is the kind passed to ChangeSelectedTasks, from 0 for "Completed 100%" to 5 for
    // "Deferred", so the captions must not be reordered on their own.
    for (int kind = 0; kind < 6; ++kind) {
        QAction* item = TBXSubmenuItem38->addAction(QString::fromLatin1(kinds[kind]));
        item->setData(kind);
        connect(item, &QAction::triggered, this, [this, kind] {
            // The right is tested at the click, so the item does nothing for a user who may not
            // edit, whatever state it is shown in.
            if (hasPermission(kEditTasks))
                ChangeSelectedTasks(kind);
        });
    }
    // Then the colours and the text styles.
    TBXSubmenuItem38->addSeparator();
    for (QAction* item : {smiBackColor, smiTextColor, smiResetColors})
        TBXSubmenuItem38->addAction(item);
    TBXSubmenuItem38->addSeparator();
    for (QAction* item : {smiBold, smiItalic, smiStrikeOut, smiResetStyle})
        TBXSubmenuItem38->addAction(item);
    smGroupBy = new QMenu(QStringLiteral("Group By"), this);
    smGroupBy->setObjectName(QStringLiteral("smGroupBy"));
    connect(smGroupBy, &QMenu::aboutToShow, this, [this] { rebuildGroupByMenu(); });
    auto* dateMenu = new QMenu(QStringLiteral("Date"), this);
    dateMenu->setObjectName(QStringLiteral("smFilterDueDate"));
    for (QAction* item : tbiDue)
        dateMenu->addAction(item);
    dateMenu->addSeparator();
    dateMenu->addAction(tbiIncludeTasksNoDueDate);
    dateMenu->addAction(tbiIncludeOverdueTasks);

    // The filter bar: the tabs, "Show:" and the status items, the date and
    // group-by menus.
    tbTaskFilter->addWidget(new QLabel(QStringLiteral(" Show: "), tbTaskFilter));
    // Toolbars and menus share the same QAction objects, so a check mark or a disabled state set
    // in one place shows in the others.
    for (QAction* item : smfStatus)
        tbTaskFilter->addAction(item);
    tbTaskFilter->addSeparator();
    tbTaskFilter->addAction(dateMenu->menuAction());
    tbTaskFilter->addAction(smGroupBy->menuAction());

    tbTasksToolbar->addAction(actAddTodo);
    tbTasksToolbar->addAction(actMarkAsClosed);
    tbTasksToolbar->addAction(actMarkAsOpen);
    tbTasksToolbar->addAction(TBXSubmenuItem38->menuAction());
    tbTasksToolbar->addAction(actTaskDelete);
    tbTasksToolbar->addAction(tbiFlagMarker);
    for (QAction* action : {actNavAddFolder, actnavAddSubFolder, actNavMoveUp, actNavMoveDown, actNavDelete})
        tbNavigatorToolbar->addAction(action);
    tbRecordTabsToolbar->addAction(actTogglePanel_DetailsFull);

    QMenuBar* bar = tbMainMenu();
    QMenu* navigator = new QMenu(QStringLiteral("&Navigator"), this);
    navigator->setObjectName(QStringLiteral("smNavigator"));
    for (QAction* action : {actNavAddFolder, actnavAddSubFolder, actNavRename, actNavProperties})
        navigator->addAction(action);
    navigator->addAction(actFlagSelectedItem);
    navigator->addSeparator();
    for (QAction* action : {actNavMoveUp, actNavMoveDown, actNavDelete})
        navigator->addAction(action);
    navigator->addSeparator();
    navigator->addAction(actNavShowSubRecords);
    QMenu* tasks = new QMenu(QStringLiteral("T&asks"), this);
    tasks->setObjectName(QStringLiteral("smTasks"));
    for (QAction* action : {actAddTodo, actAddSubTodo, actEditSubject})
        tasks->addAction(action);
    tasks->addSeparator();
    tasks->addAction(actMarkAsClosed);
    tasks->addAction(actMarkAsOpen);
    QMenu* mark = tasks->addMenu(QStringLiteral("Mark Selected Tasks As..."));
    for (QAction* item : TBXSubmenuItem38->actions())
        mark->addAction(item);
    tasks->addSeparator();
    tasks->addAction(actTaskDelete);
    QMenu* view = new QMenu(QStringLiteral("&View"), this);
    view->setObjectName(QStringLiteral("smTasksView"));
    QMenu* filtered = view->addMenu(QStringLiteral("Filtered By Date"));
    for (QAction* item : dateMenu->actions())
        filtered->addAction(item);
    QMenu* groupTasks = view->addMenu(QStringLiteral("Group Tasks By"));
    // rebuildGroupByMenu replaces the items of smGroupBy, so this second menu is emptied and
    // filled from it at each opening. Copied just once, it would keep old items and an old check
    // mark.
    connect(groupTasks, &QMenu::aboutToShow, this, [this, groupTasks] {
        rebuildGroupByMenu();
        groupTasks->clear();
        for (QAction* item : smGroupBy->actions())
            groupTasks->addAction(item);
    });
    view->addSeparator();
    for (QAction* action : {tbiHighlightOverdueTasks, actShowAttachmentsMarker})
        view->addAction(action);
    view->addSeparator();
    for (QAction* action : {tbiExpandAllTasks, tbiCollapseAllTasks, smiExpandAllTasks, actNavShowSubRecords})
        view->addAction(action);
    view->addSeparator();
    for (QAction* action : {actTogglePanel_Nav, actTogglePanel_Details, actTogglePanel_Both, actTogglePanel_DetailsFull})
        view->addAction(action);
    for (QMenu* menu : {navigator, tasks, view}) {
        bar->addMenu(menu);
        // The states are refreshed as a menu opens, since the focus or the selection may have
        // changed since the last idle update.
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateTaskActions(); });
    }

    // The popups of the tree and the list.
    connect(vstTasksTree, &QWidget::customContextMenuRequested, this, [this, navigator](const QPoint& At) {
        UpdateTaskActions();
        navigator->popup(vstTasksTree->viewport()->mapToGlobal(At));
    });
    auto* listPopup = new QMenu(this);
    listPopup->setObjectName(QStringLiteral("pmTasksList"));
    for (QAction* action : {actAddTodo, actAddSubTodo, actEditSubject})
        listPopup->addAction(action);
    listPopup->addSeparator();
    listPopup->addAction(actMarkAsClosed);
    listPopup->addAction(actMarkAsOpen);
    listPopup->addMenu(mark);
    listPopup->addSeparator();
    listPopup->addAction(actTaskDelete);
    buildCommandMenus(tasks, listPopup);
    // For a scrolling view Qt reports the position within the viewport, so it is mapped from
    // there; mapped from the view itself the menu would open too high by the header's height.
    connect(vstTasksList, &QWidget::customContextMenuRequested, this, [this, listPopup](const QPoint& At) {
        UpdateTaskActions();
        listPopup->popup(vstTasksList->viewport()->mapToGlobal(At));
    });
}

void TTasksForm::buildStatusBar()
{
    QStatusBar* bar = tbStatusBar();
    labTotalFolderItems = new QLabel(QStringLiteral("Items: 0"), bar);
    labTotalFolderItems->setObjectName(QStringLiteral("labTotalFolderItems"));
    bar->addWidget(labTotalFolderItems);
    const char* names[] = {"labTotalNotStarted", "labTotalInProgress", "labTotalCompleted",
                           "labTotalWaitingOnSomeone", "labTotalWaitingForSomething", "labTotalDeferred"};
    // Label i counts status i: the texts here and FCounters.Statuses in UpdateStatusCounts use the
    // same index.
    for (size_t i = 0; i < labStatusCounts.size(); ++i) {
        // Each count says which status it counts.
        labStatusCounts[i] = new QLabel(TaskStatusTexts()[i] + QStringLiteral(": 0"), bar);
        labStatusCounts[i]->setObjectName(QString::fromLatin1(names[i]));
        labStatusCounts[i]->setToolTip(TaskStatusTexts()[i]);
        bar->addWidget(labStatusCounts[i]);
    }
    labTotalOverdue = new QLabel(QStringLiteral("Overdue: 0"), bar);
    labTotalOverdue->setObjectName(QStringLiteral("labTotalOverdue"));
    bar->addWidget(labTotalOverdue);
    auto* toggles = new QToolBar(bar);
    toggles->setObjectName(QStringLiteral("tbPanelToggles"));
    // "Toggle Details In Full" is the record tabs toolbar's button, right
    // above: the window shows each command once.
    for (QAction* action : {actTogglePanel_Nav, actTogglePanel_Details, actTogglePanel_Both})
        toggles->addAction(action);
    bar->addPermanentWidget(toggles);
}

void TTasksForm::restoreColumnLayout()
{
    QHeaderView* header = vstTasksList->header();
    for (int column = 0; column < kTaskColumnCount; ++column) {
        const TTaskColumnInfo& info = TaskColumnInfo(column);
        // At least as wide as the caption, so no header reads "Categor".
        const QString caption = header->model() ? header->model()->headerData(column, Qt::Horizontal).toString()
                                                 : QString();
        // A caption 50 pixels wide with a header margin of 4 needs 50 + 8 + 4 = 62 pixels, so a
        // column defined as 40 wide opens at 62. The captions come from the model, which must be
        // attached by now.
        const int captionWidth = header->fontMetrics().horizontalAdvance(caption) +
                                 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 4;
        header->resizeSection(column, std::max(info.Width, caption.isEmpty() ? 0 : captionWidth));
        vstTasksList->setColumnHidden(column, !info.Visible);
    }
    header->setMinimumSectionSize(20);
    // Without grouping the subject column carries the tree.
    header->moveSection(header->visualIndex(tcSubject), 0);
    // The tree position is a logical column, so the expand buttons stay with the subject when the
    // user drags the columns into another order.
    vstTasksList->setTreePosition(tcSubject);
}

void TTasksForm::placeBody()
{
    // Places the panels from left to right, then from the bottom up. In a body of 1000 by 600 with
    // a navigator of 230, the splitter takes 5 and Panel10 starts at 235 with a width of 765.
    QWidget* body = PanelTasksNav->parentWidget();
    const QRect r = body->rect();
    int x = 0;
    // isVisibleTo looks at the panel's own hidden state and not at whether the window is on
    // screen, so the placing also works before the first show.
    if (PanelTasksNav->isVisibleTo(body)) {
        // At least 60 pixels are left for the rest. The inner max keeps the upper bound from
        // falling below 1 in a very narrow body, as std::clamp needs its bounds in order.
        // FNavWidth itself is not changed, so a wider window gives the panel its width back.
        const int width = SplitterTasks->Shrunken() ? 1 : std::clamp(FNavWidth, 1, std::max(1, r.width() - 60));
        PanelTasksNav->setGeometry(0, 0, width, r.height());
        x = width;
    }
    if (SplitterTasks->isVisibleTo(body)) {
        SplitterTasks->setGeometry(x, 0, 5, r.height());
        x += 5;
    }
    Panel10->setGeometry(x, 0, std::max(0, r.width() - x), r.height());
    const QRect p = Panel10->rect();
    int bottom = p.height();
    if (PanelTasksDet->isVisibleTo(Panel10)) {
        // In full view the details take the whole height, collapsed 1 pixel, otherwise FDetHeight.
        // With 600 pixels and a height of 200 the details start at 400, the splitter at 395, and
        // the list gets the 395 above.
        int height = FDetailsFull ? p.height() : (SplitterTasksDet->Shrunken() ? 1 : FDetHeight);
        height = std::clamp(height, 1, std::max(1, p.height()));
        PanelTasksDet->setGeometry(0, p.height() - height, p.width(), height);
        bottom -= height;
    }
    if (SplitterTasksDet->isVisibleTo(Panel10)) {
        SplitterTasksDet->setGeometry(0, std::max(0, bottom - 5), p.width(), 5);
        bottom -= 5;
    }
    Panel12->setGeometry(0, 0, p.width(), std::max(0, bottom));
}

bool TTasksForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::Resize) {
        // A filter bar of 1000 pixels gives the tab strip 698; from 462 pixels down the strip
        // stays at 160.
        if (Watched == Panel12) {
            // The tab strip takes what the filter bar leaves, at least 160.
            PanelTaskTabs->setFixedWidth(std::max(160, tbTaskFilter->width() - 302));
        } else if (Watched == PanelTasksNav->parentWidget()) {
            placeBody();
        }
    }
    return TBaseSubForm::eventFilter(Watched, Event);
}

// ---- Settings

void TTasksForm::LoadSettings()
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        ReadToolbarVisibility(registry, kSection,
                              {tbNavigatorToolbar, tbTasksToolbar, tbTaskFilter, tbRecordTabsToolbar});
        if (!registry.OpenKey(kSection, false))
            return;
        loadSearchSettings(registry);
        auto readBool = [&registry](const char* Name, QAction* Action) {
            // A key that is not stored leaves the action in its built-in state. setChecked does
            // not emit triggered, so no reload starts while the settings are being read.
            if (registry.ValueExists(QString::fromLatin1(Name)))
                Action->setChecked(registry.ReadBool(QString::fromLatin1(Name)));
        };
        auto has = [&registry](const char* Name) { return registry.ValueExists(QString::fromLatin1(Name)); };
        auto readInt = [&registry](const char* Name) { return registry.ReadInteger(QString::fromLatin1(Name)); };
        readBool("ShowAttachmentsMarker", actShowAttachmentsMarker);
        if (has("PanelSectionHeader.visible"))
            PanelSectionHeader()->setVisible(registry.ReadBool(QStringLiteral("PanelSectionHeader.visible")));
        if (has("StatusBar.visible"))
            tbStatusBar()->setVisible(registry.ReadBool(QStringLiteral("StatusBar.visible")));
        if (has("RecordTabs.index"))
            RecordTabsTag = readInt("RecordTabs.index");
        // The tab is kept in the Tag property, which CurrentFilter reads. The visible tab follows
        // in FirstShow. The clamp fits the four tabs, 0 to 3.
        if (has("TaskTabs.index"))
            TaskTabs->setProperty("Tag", std::clamp(readInt("TaskTabs.index"), 0, 3));
        // -1 is the task hierarchy; a column number beyond the last column is pulled back to it.
        if (has("taskgroupbycolumn"))
            FGroupByColumn = std::clamp(readInt("taskgroupbycolumn"), -1, kTaskColumnCount - 1);
        readBool("ExpandAllTasks", smiExpandAllTasks);
        if (has("tbiFlagMarker.tag"))
            FlagMarkerTag = readInt("tbiFlagMarker.tag");
        // Stored as 0 for ascending and 1 for descending, the way SaveSettings writes it.
        if (has("vstTasksList.Header.SortDirection"))
            FSortAscending = readInt("vstTasksList.Header.SortDirection") == 0;
        if (has("vstTasksList.Header.SortColumn"))
            FSortColumn = std::clamp(readInt("vstTasksList.Header.SortColumn"), 0, kTaskColumnCount - 1);
        QHeaderView* header = vstTasksList->header();
        // Positions are restored in position order so each lands where stored.
        std::vector<std::pair<int, int>> positions;
        for (int n = 0; n < kTaskColumnCount; ++n) {
            const QString suffix = QString::number(n);
            if (registry.ValueExists(QStringLiteral("vstTasksList.ListViewColWid.") + suffix))
                header->resizeSection(n, std::max(8, registry.ReadInteger(QStringLiteral("vstTasksList.ListViewColWid.") + suffix)));
            if (registry.ValueExists(QStringLiteral("vstTasksList.ListViewColVis.") + suffix))
                vstTasksList->setColumnHidden(n, !registry.ReadBool(QStringLiteral("vstTasksList.ListViewColVis.") + suffix));
            if (registry.ValueExists(QStringLiteral("vstTasksList.ListViewColPos.") + suffix))
                positions.emplace_back(registry.ReadInteger(QStringLiteral("vstTasksList.ListViewColPos.") + suffix), n);
        }
        // Going from left to right, each column is inserted behind those already placed, so later
        // moves do not push them away. In any other order a move could shift a column that was
        // already right.
        std::sort(positions.begin(), positions.end());
        for (const auto& [position, column] : positions)
            if (position >= 0 && position < kTaskColumnCount)
                header->moveSection(header->visualIndex(column), position);
        // A collapsed splitter keeps its stored size for the restore.
        if (has("SplitterTasksDet.shrunken"))
            SplitterTasksDet->SetShrunken(registry.ReadBool(QStringLiteral("SplitterTasksDet.shrunken")));
        // The collapsed state is read first because it decides where the size goes: to the
        // splitter as its restore size when collapsed, else straight into the height that
        // placeBody uses.
        if (has("PanelTasksDet.height")) {
            const int height = std::max(1, readInt("PanelTasksDet.height"));
            if (SplitterTasksDet->Shrunken())
                SplitterTasksDet->SetRestoreSize(height);
            FDetHeight = height;
        }
        if (has("SplitterTasks.shrunken"))
            SplitterTasks->SetShrunken(registry.ReadBool(QStringLiteral("SplitterTasks.shrunken")));
        if (has("PanelTasksNav.width")) {
            const int width = std::max(1, readInt("PanelTasksNav.width"));
            if (SplitterTasks->Shrunken())
                SplitterTasks->SetRestoreSize(width);
            FNavWidth = width;
        }
        const char* statusKeys[] = {"smfNotStarted.checked", "smfInProgress.checked", "smfCompleted.checked",
                                    "smfWaitingSomeone.checked", "smfWaitingSomething.checked", "smfDeferred.checked"};
        for (size_t i = 0; i < smfStatus.size(); ++i)
            readBool(statusKeys[i], smfStatus[i]);
        const char* dueKeys[] = {"tbiTasksDueThisMonth.checked", "tbiTasksDueThisWeek.checked",
                                 "tbiTasksDueToday.checked", "tbiAllTasks.checked"};
        // Exactly one stays checked: the last stored True wins, "All Tasks"
        // when none is.
        int due = -1;
        // Settings with two stored True values, say at 0 and 2, end with 2. The items' order gives
        // the value, so no separate table is needed.
        for (size_t i = 0; i < tbiDue.size(); ++i)
            if (has(dueKeys[i]) && registry.ReadBool(QString::fromLatin1(dueKeys[i])))
                due = int(i);
        bool anyDueKey = false;
        for (const char* key : dueKeys)
            anyDueKey = anyDueKey || has(key);
        if (anyDueKey)
            tbiDue[size_t(due < 0 ? tdAll : due)]->setChecked(true);
        readBool("tbiIncludeOverdueTasks.checked", tbiIncludeOverdueTasks);
        readBool("tbiIncludeTasksNoDueDate.checked", tbiIncludeTasksNoDueDate);
        readBool("tbiHighlightOverdueTasks.checked", tbiHighlightOverdueTasks);
    } catch (const std::exception& e) {
        // The start-up told the user about the settings file: built-in values.
        qWarning("The tasks window's settings could not be read: %s", e.what());
    }
    // Because setChecked did not run the click handlers, the two display switches are copied into
    // the model by hand.
    FModel->ShowAttachmentsMarker = actShowAttachmentsMarker->isChecked();
    FModel->HighlightOverdue = tbiHighlightOverdueTasks->isChecked();
    const int tab = TaskTabs->property("Tag").toInt();
    for (QAction* item : smfStatus)
        item->setEnabled(TaskStatusItemsEnabled(tab));
    vstTasksList->header()->setSortIndicator(FSortColumn, FSortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
    // This comes after the stored column positions, so the grouping column ends in front whatever
    // was stored. It is also shown, since group rows have their text in this column alone.
    if (FGroupByColumn >= 0) {
        QHeaderView* header = vstTasksList->header();
        header->moveSection(header->visualIndex(FGroupByColumn), 0);
        vstTasksList->setColumnHidden(FGroupByColumn, false);
        vstTasksList->setTreePosition(FGroupByColumn);
    }
}

void TTasksForm::SaveSettings()
{
    SaveToolbarsAndExpandedNodes(this, vstTasksTree, QStringLiteral("TasksTreeExpandedNodes"), QStringLiteral("tasks"));
    try {
        TvelmRegistry registry(MainSettingsFile());
        WriteToolbarVisibility(registry, kSection, {tbNavigatorToolbar, tbTasksToolbar, tbTaskFilter, tbRecordTabsToolbar},
                               this);
        if (!registry.OpenKey(kSection, true))
            return;
        saveSearchSettings(registry);
        registry.WriteBool(QStringLiteral("ShowAttachmentsMarker"), actShowAttachmentsMarker->isChecked());
        registry.WriteBool(QStringLiteral("PanelSectionHeader.visible"), PanelSectionHeader()->isVisibleTo(this));
        registry.WriteBool(QStringLiteral("StatusBar.visible"), tbStatusBar()->isVisibleTo(this));
        registry.WriteInteger(QStringLiteral("RecordTabs.index"), RecordTabsTag);
        registry.WriteInteger(QStringLiteral("TaskTabs.index"), TaskTabs->property("Tag").toInt());
        registry.WriteInteger(QStringLiteral("taskgroupbycolumn"), FGroupByColumn);
        registry.WriteBool(QStringLiteral("ExpandAllTasks"), smiExpandAllTasks->isChecked());
        registry.WriteInteger(QStringLiteral("tbiFlagMarker.tag"), FlagMarkerTag);
        // LoadSettings reads the direction back with the same meaning, 0 for ascending, so both
        // places must change together.
        registry.WriteInteger(QStringLiteral("vstTasksList.Header.SortDirection"), FSortAscending ? 0 : 1);
        registry.WriteInteger(QStringLiteral("vstTasksList.Header.SortColumn"), FSortColumn);
        QHeaderView* header = vstTasksList->header();
        for (int n = 0; n < kTaskColumnCount; ++n) {
            const QString suffix = QString::number(n);
            registry.WriteInteger(QStringLiteral("vstTasksList.ListViewColWid.") + suffix, header->sectionSize(n));
            // The key uses the logical column and the value is its place on screen: a column 5
            // dragged to the front is stored as position 0 under suffix 5.
            registry.WriteInteger(QStringLiteral("vstTasksList.ListViewColPos.") + suffix, header->visualIndex(n));
            registry.WriteBool(QStringLiteral("vstTasksList.ListViewColVis.") + suffix, !vstTasksList->isColumnHidden(n));
        }
        registry.WriteInteger(QStringLiteral("vstTaskLinks.Header.SortDirection"), 0);
        registry.WriteInteger(QStringLiteral("vstTaskLinks.Header.SortColumn"), 0);
        const int linkWidths[] = {150, 100, 100};
        for (int n = 0; n < 3; ++n) {
            const QString suffix = QString::number(n);
            registry.WriteInteger(QStringLiteral("vstTaskLinks.ListViewColWid.") + suffix, linkWidths[n]);
            registry.WriteInteger(QStringLiteral("vstTaskLinks.ListViewColPos.") + suffix, n);
            registry.WriteBool(QStringLiteral("vstTaskLinks.ListViewColVis.") + suffix, true);
        }
        registry.WriteBool(QStringLiteral("SplitterTasksDet.shrunken"), SplitterTasksDet->Shrunken());
        // Only an open panel writes its size. A collapsed one leaves the stored size alone, and
        // LoadSettings hands that to the splitter for the next restore.
        if (!SplitterTasksDet->Shrunken())
            registry.WriteInteger(QStringLiteral("PanelTasksDet.height"), FDetHeight);
        registry.WriteBool(QStringLiteral("SplitterTasks.shrunken"), SplitterTasks->Shrunken());
        if (!SplitterTasks->Shrunken())
            registry.WriteInteger(QStringLiteral("PanelTasksNav.width"), FNavWidth);
        const char* statusKeys[] = {"smfNotStarted.checked", "smfInProgress.checked", "smfCompleted.checked",
                                    "smfWaitingSomeone.checked", "smfWaitingSomething.checked", "smfDeferred.checked"};
        for (size_t i = 0; i < smfStatus.size(); ++i)
            registry.WriteBool(QString::fromLatin1(statusKeys[i]), smfStatus[i]->isChecked());
        const char* dueKeys[] = {"tbiTasksDueThisMonth.checked", "tbiTasksDueThisWeek.checked",
                                 "tbiTasksDueToday.checked", "tbiAllTasks.checked"};
        for (size_t i = 0; i < tbiDue.size(); ++i)
            registry.WriteBool(QString::fromLatin1(dueKeys[i]), tbiDue[i]->isChecked());
        registry.WriteBool(QStringLiteral("tbiIncludeOverdueTasks.checked"), tbiIncludeOverdueTasks->isChecked());
        registry.WriteBool(QStringLiteral("tbiIncludeTasksNoDueDate.checked"), tbiIncludeTasksNoDueDate->isChecked());
        registry.WriteBool(QStringLiteral("tbiHighlightOverdueTasks.checked"), tbiHighlightOverdueTasks->isChecked());
        registry.UpdateFile();
    } catch (const std::exception& e) {
        // A close is never refused for its settings.
        qWarning("The tasks window's settings were not saved: %s", e.what());
    }
}

// ---- The navigator

void TTasksForm::AddRootNode()
{
    TTopFolderNode top;
    // Type 300 marks the root and 301 the folders made below it by addFolder. LoadTaskList, the
    // actions and navDelete tell the root from ordinary folders by these two numbers.
    top.FolderType = 300;
    top.Caption = QStringLiteral("Tasks");
    top.ImageIndex = 17;
    top.CreateMissing = true;
    ShowTopFolder(*vstTasksTree, top);
}

void TTasksForm::addFolder(bool Sub) { AddNavigatorFolder(*vstTasksTree, 301, Sub); }

void TTasksForm::navMove(bool Up) { MoveNavigatorFolder(*vstTasksTree, Up); }

void TTasksForm::navDelete()
{
    TNavNode* node = vstTasksTree->FocusedNode();
    const TNavNodeData* data = node ? node->Data() : nullptr;
    // The type is tested here as well as in the action's state, so the root cannot be deleted
    // through any path that reaches this method.
    if (!data || (data->FolderType != 301 && data->FolderType != 302))
        return;
    TFolderDeleteRequest request;
    request.ItemTable = QStringLiteral("TaskEvents");
    request.OpenInEditorRefusal =
        QStringLiteral("You cannot delete a Task that is being edited. First close the appropriate editor.");
    DeleteNavigatorFolder(*vstTasksTree, request);
}

void TTasksForm::rebuildFlagMenu()
{
    FillFlagMarkerMenu(sbmFlagSelectedNavItem, true, -1, [this](int FlagId) { FlagSelectedFolders(FlagId); });
}

void TTasksForm::FlagSelectedFolders(int FlagId)
{
    if (!dm || !TableOpen(dm->Folders) || !vstTasksTree->FocusedNode())
        return;
    for (TNavNode* node : vstTasksTree->SelectedNodes()) {
        TNavNodeData* data = node->Data();
        if (!data || data->Id <= 0)
            continue;
        // Each folder has its own transaction. When one fails, that one is rolled back and the
        // loop stops, while the folders flagged before it keep their new flag.
        dm->StartTransaction();
        try {
            if (dm->Folders->Locate("id", TVariant::FromInteger(data->Id))) {
                dm->Folders->Edit();
                dm->Folders->SetAsInteger("flag1", FlagId);
                dm->Folders->Post();
            }
            dm->CommitTransaction();
            // The node takes the flag after the commit, so a write that failed does not show up in
            // the tree.
            data->Flag1 = FlagId;
        } catch (const std::exception& e) {
            dm->RollbackTransaction();
            DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
            break;
        }
        vstTasksTree->Model()->NodeChanged(node);
    }
    vstTasksTree->viewport()->update();
}

void TTasksForm::RemoveListItems(const std::vector<int>& Ids)
{
    // One id may stand in several rows, so the search repeats until it finds none. It starts
    // afresh each time because the removed row's pointer is no longer usable.
    for (int id : Ids)
        while (TTaskRow* row = FindTaskNode(id))
            FModel->RemoveRow(row);
}

void TTasksForm::NavigatorNodeChanged(TNavigatorTree* Tree, TNavNode* Node)
{
    const TNavNodeData* data = Node ? Node->Data() : nullptr;
    // Remembers the folder for the next session of the window: FirstShow selects it again.
    if (data && dm && (data->FolderType == 300 || data->FolderType == 301))
        dm->DatabaseState.LastTaskFolderId = data->Id;
    LoadTaskList(data);
    if (dm && Tree == vstTasksTree) {
        // The task that was current before is looked for in the new list. If the folder or the
        // filters leave it out, -1 goes to the preview and the links so that they do not stay on a
        // task the list does not show.
        const int current = dm->DatabaseState.CurrentTaskID;
        if (!dm->LocateTaskNode(vstTasksList, current).isValid()) {
            ShowTaskPreview(-1);
            loadTaskLinks(-1);
        }
    }
}

// ---- The list

TDateTime TTasksForm::ListToday() const { return Today(); }

TTaskFilter TTasksForm::CurrentFilter() const
{
    TTaskFilter filter;
    filter.Tab = TaskTabs->property("Tag").toInt();
    for (size_t i = 0; i < smfStatus.size(); ++i)
        filter.Statuses[i] = smfStatus[i]->isChecked();
    // The date filter's value is the index of the checked item; tdAll stands in case none is
    // checked.
    filter.Due = tdAll;
    for (size_t i = 0; i < tbiDue.size(); ++i)
        if (tbiDue[i]->isChecked())
            filter.Due = int(i);
    filter.IncludeNoDueDate = tbiIncludeTasksNoDueDate->isChecked();
    filter.IncludeOverdue = tbiIncludeOverdueTasks->isChecked();
    return filter;
}

std::vector<int> TTasksForm::folderIdsOf(const TNavNodeData& Data) const
{
    std::vector<int> ids{Data.Id};
    if (dm && dm->Options.TasksShowSubFolderItems) {
        // The whole subtree of the focused folder, read as it is walked.
        std::function<void(TNavNode*)> collect = [&](TNavNode* Node) {
            // Children are loaded as the tree is opened, so they have to be fetched before Count()
            // is asked.
            vstTasksTree->Model()->LoadChildren(Node);
            // The limit is tested against the one shared list, so it holds for the whole walk and
            // not for each level. A folder comes before its sub-folders, and the walk simply stops
            // adding once the limit is reached.
            for (int i = 0; i < Node->Count() && ids.size() < kMaxTaskListFolders; ++i) {
                TNavNode* child = Node->ChildAt(i);
                if (const TNavNodeData* data = child->Data())
                    ids.push_back(data->Id);
                collect(child);
            }
        };
        if (TNavNode* focused = vstTasksTree->FocusedNode())
            collect(focused);
        return ids;
    }
    return ListedFolderIds(*vstTasksTree, Data.Id, kMaxTaskListFolders);
}

void TTasksForm::LoadTaskList(const TNavNodeData* NodeData)
{
    QElapsedTimer timer;
    timer.start();
    // Cleared first, so that the early returns and a failed read both leave zeros in the status
    // bar.
    FCounters.Reset();
    const bool top = NodeData && NodeData->FolderType == 300;
    // A folder of type 301 may be listed without a further right; the root, which lists tasks
    // across folders, needs a permission of its own. Other node types give an empty list.
    const bool allowed = NodeData && (NodeData->FolderType == 301 || (top && hasPermission(kAccessTasksRoot)));
    if (!allowed || !dm || !dm->Zentv || !dm->Connected()) {
        FModel->Clear();
        UpdateStatusCounts();
        return;
    }
    // From here to the end, changes of the current row come from the rebuilding and not from the
    // user. Each way out below has to switch this off again, or the details would stop following
    // the list.
    FLoading = true;
    const TTaskFilter filter = CurrentFilter();
    // The context is filled before the rows are loaded, because both the grouping and the cell
    // texts use it. Today loses its time of day: 45000.75 becomes 45000, so dates compare as whole
    // days.
    TTaskTextContext& context = FModel->Context();
    context.Today = std::floor(ListToday());
    context.CurrentFolderType = NodeData->FolderType;
    context.CurrentFolderId = NodeData->Id;
    context.CurrentFolderName = top ? QString() : NodeData->Name;
    // With one folder listed, its id and name are given to the reader once. With several selected,
    // or at the root, they are left unset.
    const bool single = !top && vstTasksTree->SelectedNodes().size() <= 1;
    const std::vector<int> ids = top ? std::vector<int>() : folderIdsOf(*NodeData);
    TTaskListReadOptions options;
    options.Filter = filter;
    options.Today = context.Today;
    options.ResourceName = [](const QString& ResourceId) {
        const Tdm::TdvResData* resource = dm ? dm->FindResourceData(ResourceId) : nullptr;
        return resource ? resource->Caption : QString();
    };
    if (single) {
        options.SingleFolderId = NodeData->Id;
        options.SingleFolderName = NodeData->Name;
    }
    // Dropping the old reader first means that MoreTopRows answers no while the list is replaced,
    // so no page of the previous folder can slip in.
    FPages.reset();
    // A long list is read a page at a time where its order allows.
    const bool paged = TTaskListPages::Available(*dm->Zentv, FSortColumn, FGroupByColumn);
    TTaskListRead read;
    TTaskPage first;
    try {
        if (paged) {
            FPages = std::make_unique<TTaskListPages>(*dm->Zentv, top, filter.Tab, ids, options, FSortAscending);
            FPages->Open();
            // The counters come from the reader as a whole and not from the page, so the status
            // bar can be filled before the other pages are read.
            read.Counters = FPages->Counters();
            first = FPages->ReadTop(FFirstPageRows);
        } else {
            FListQuery = std::make_unique<TVelmDBQuery>(dm->Zentv.get());
            read = ReadTaskList(*FListQuery, BuildTaskListStatement(top, filter.Tab, ids), options);
        }
    } catch (const std::exception& e) {
        // A failure leaves an empty list, zero counters and no reader. FLoading goes off before
        // the message, because a dialog keeps the window's events running.
        FPages.reset();
        FLoading = false;
        FModel->Clear();
        UpdateStatusCounts();
        DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
        return;
    }
    FCounters = read.Counters;
    // When the list is paged, read.Rows is empty: the model is reset to nothing and the first page
    // is then appended. Paged rows arrive in the reader's order, so only a list read whole is
    // sorted here.
    FModel->Load(std::move(read.Rows), FGroupByColumn);
    if (FPages)
        placePage(nullptr, std::move(first));
    else
        FModel->Sort(FSortColumn, FSortAscending);
    UpdateStatusCounts();
    // A paged list is opened page by page in placePage; expanding it all here would make the view
    // ask for the remaining pages.
    if (smiExpandAllTasks->isChecked() && !FPages)
        vstTasksList->expandAll();
    FLoading = false;

    // The navigator shows the folder's own size, not what the filters left.
    if (!dm->Options.TasksShowSubFolderItems && !top && single) {
        const int count = dm->CountFolderItems(QStringLiteral("TaskEvents"), NodeData->Id);
        if (count >= 0)
            CorrectFolderItemCount(*vstTasksTree, NodeData->Id, count);
    }
    if (auto* logo = tbLogo()->findChild<QLabel*>(QStringLiteral("Image1")))
        logo->setToolTip(QStringLiteral("Retrieved items in %1 ms.").arg(timer.elapsed()));
}

void TTasksForm::placePage(TTaskRow* Row, TTaskPage Page)
{
    // The old size marks where the new rows begin: with 200 rows before and a page of 100, only
    // rows 200 to 299 are handled below.
    const size_t before = FModel->Tree().TopLevel().size();
    if (Row)
        FModel->SetChildren(Row, std::move(Page));
    else
        FModel->AppendTop(std::move(Page));
    if (!smiExpandAllTasks->isChecked())
        return;
    // The expanded tree shows the new rows' children, and theirs (a whole
    // read expands every row at its end).
    std::vector<TTaskRow*> placed;
    if (Row)
        for (const auto& child : Row->Children)
            placed.push_back(child.get());
    else
        for (size_t i = before; i < FModel->Tree().TopLevel().size(); ++i)
            placed.push_back(FModel->Tree().TopLevel()[i].get());
    // Children are read before anything is opened, so that opening a row finds them in place and
    // does not ask for them one by one.
    readBelow(placed);
    // LoadWholeList opens the tree once at its end, which saves opening the same rows here first.
    if (FReadingWhole)
        return;
    // Expanded one by one: the whole tree's expand would ask the list for
    // every page.
    while (!placed.empty()) {
        TTaskRow* row = placed.back();
        placed.pop_back();
        if (row->Children.empty())
            continue;
        // A row is opened before its children are queued, so the work goes from the top down.
        vstTasksList->setExpanded(FModel->IndexOf(row), true);
        for (const auto& child : row->Children)
            placed.push_back(child.get());
    }
}

void TTasksForm::readBelow(std::vector<TTaskRow*> Rows)
{
    // Uses its own stack instead of recursion, so deep task trees do not use up the call stack.
    // Row pointers stay good while children are added, because each row is held by its own
    // unique_ptr. Rows already read are not read twice, but their children are still visited.
    while (FPages && !Rows.empty()) {
        TTaskRow* row = Rows.back();
        Rows.pop_back();
        if (row->ChildrenUnread)
            FModel->SetChildren(row, FPages->ReadChildren(row->Data.Id));
        for (const auto& child : row->Children)
            Rows.push_back(child.get());
    }
}

bool TTasksForm::readSafely(const std::function<void()>& Read)
{
    // Adding rows makes the view lay itself out and may make it ask for more. While this flag is
    // set, readPage and LoadWholeList return at once, so a read cannot start inside another.
    FReadingPage = true;
    try {
        Read();
    } catch (const std::exception& e) {
        // The list stays as far as it was read.
        FReadingPage = false;
        // Without the reader the model reports no more top rows, so the failed read is not tried
        // again on each scroll. Both this and the flag are settled before the message, whose event
        // loop lets the list repaint.
        FPages.reset();
        DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
        return false;
    }
    FReadingPage = false;
    return true;
}

void TTasksForm::readPage(TTaskRow* Row, int Rows)
{
    if (!FPages || FReadingPage)
        return;
    // Row decides what is read: the children of that row, or the next Rows top-level rows when it
    // is null.
    readSafely([&] { placePage(Row, Row ? FPages->ReadChildren(Row->Data.Id) : FPages->ReadTop(Rows)); });
}

void TTasksForm::LoadWholeList()
{
    // Does nothing for a list that is already complete, so callers may use it before any step that
    // needs all rows.
    if (!FPages || FReadingPage)
        return;
    TLoadProgress load(this, QStringLiteral("tasks"));
    FReadingWhole = true;
    const bool read = readSafely([this] {
        FPages->ReadAll();
        placePage(nullptr, FPages->ReadTop(std::numeric_limits<int>::max()));
        // Every level below, those read on the way too.
        std::vector<TTaskRow*> rows;
        // Rows from earlier pages are included, because with automatic expanding off their
        // children may still be unread.
        for (const auto& row : FModel->Tree().TopLevel())
            rows.push_back(row.get());
        readBelow(std::move(rows));
    });
    // Reset before the result is looked at, so a failed read does not leave later pages
    // unexpanded.
    FReadingWhole = false;
    if (!read)
        return;
    // The reader goes before the expanding, so the view finds nothing more to fetch while it opens
    // the tree.
    FPages.reset();
    if (smiExpandAllTasks->isChecked())
        vstTasksList->expandAll();
}

// Also True before the first load and after a failed read, as neither leaves a reader behind.
bool TTasksForm::ListReadWhole() const { return !FPages; }

void TTasksForm::SetPageRows(int First, int Next)
{
    // A page holds at least one row: SetPageRows(0, 0) gives 1 and 1, so each read asks for
    // something.
    FFirstPageRows = std::max(1, First);
    FPageRows = std::max(1, Next);
}

void TTasksForm::reload()
{
    // Goes through the data module with the focused folder instead of calling LoadTaskList
    // directly, so a reload takes the same path as choosing the folder.
    if (dm)
        dm->ActivateNavigatorNode(vstTasksTree, vstTasksTree->FocusedNode());
}

void TTasksForm::RefreshTaskList()
{
    reload();
    if (dm && !dm->LocateTaskNode(vstTasksList, dm->DatabaseState.CurrentTaskID).isValid()) {
        ShowTaskPreview(-1);
        loadTaskLinks(-1);
    }
}


void TTasksForm::UpdateTaskListItem(int TaskId, const QString& Subject, TDateTime StartDate, TDateTime DueDate)
{
    if (TTaskRow* row = FindTaskNode(TaskId)) {
        row->Data.Subject = Subject;
        row->Data.StartDate = StartDate;
        row->Data.DueDate = DueDate;
    }
}

TTaskRow* TTasksForm::FindTaskNode(int TaskId) const { return FModel->Tree().FindTaskNode(TaskId); }

TTaskRow* TTasksForm::FindGroupNode(int Column, const QString& Text) const
{
    return FModel->Tree().FindGroupNode(Column, Text, FModel->Context());
}

void TTasksForm::UpdateStatusCounts()
{
    labTotalFolderItems->setText(QStringLiteral("Items: %1").arg(FCounters.Items));
    for (size_t i = 0; i < labStatusCounts.size(); ++i)
        labStatusCounts[i]->setText(QStringLiteral("%1: %2").arg(TaskStatusTexts()[i]).arg(FCounters.Statuses[i]));
    labTotalOverdue->setText(QStringLiteral("Overdue: %1").arg(FCounters.Overdue));
    QFont font = labTotalOverdue->font();
    // Weight and colour are set on each call, in both directions, so the warning look goes away
    // when the count falls back to 0.
    font.setBold(FCounters.Overdue > 0);
    labTotalOverdue->setFont(font);
    QPalette palette = labTotalOverdue->palette();
    palette.setColor(QPalette::WindowText,
                     ToQColor(FCounters.Overdue > 0 ? ThemePalette.Warning : ThemePalette.WindowText));
    labTotalOverdue->setPalette(palette);
}

void TTasksForm::SortBy(int Column, bool Ascending)
{
    if (Column < 0 || Column >= kTaskColumnCount)
        return;
    // The list must be complete before it is sorted in memory: with only the first pages present,
    // just those would be ordered, and later pages would be appended behind them out of place.
    LoadWholeList();
    FSortColumn = Column;
    FSortAscending = Ascending;
    vstTasksList->header()->setSortIndicator(Column, Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    FModel->Sort(Column, Ascending);
}

void TTasksForm::rebuildGroupByMenu()
{
    // Built anew from FGroupByColumn at each opening, so the check mark is right without any
    // upkeep when the grouping changes elsewhere.
    smGroupBy->clear();
    QAction* hierarchy = smGroupBy->addAction(QStringLiteral("Task Hierarchy"));
    hierarchy->setCheckable(true);
    hierarchy->setChecked(FGroupByColumn == -1);
    connect(hierarchy, &QAction::triggered, this, [this] { GroupByItemClick(-1); });
    smGroupBy->addSeparator();
    for (int column = 0; column < kTaskColumnCount; ++column) {
        QAction* item = smGroupBy->addAction(TaskColumnMenuCaption(column));
        item->setCheckable(true);
        item->setChecked(column == FGroupByColumn);
        // The column is captured by value; captured by reference, each item would look at a loop
        // variable that no longer exists at the click.
        connect(item, &QAction::triggered, this, [this, column] { GroupByItemClick(column); });
    }
}

void TTasksForm::GroupByItemClick(int Column)
{
    FGroupByColumn = std::clamp(Column, -1, kTaskColumnCount - 1);
    QHeaderView* header = vstTasksList->header();
    // The tree (its expand buttons) is drawn in the first visual column.
    const int treeColumn = FGroupByColumn < 0 ? int(tcSubject) : FGroupByColumn;
    // For the hierarchy the value -1 turns into the subject column, so the column moved, shown and
    // given the tree is a real one in both cases.
    header->moveSection(header->visualIndex(treeColumn), 0);
    vstTasksList->setTreePosition(treeColumn);
    vstTasksList->setColumnHidden(treeColumn, false);
    // A group row's text and count live in this column alone: it is made
    // wide enough to read them.
    if (FGroupByColumn >= 0 && header->sectionSize(treeColumn) < kGroupColumnWidth)
        header->resizeSection(treeColumn, kGroupColumnWidth);
    vstTasksList->setRootIsDecorated(true);
    // Groups are made when the model builds its rows, so a new grouping needs the rows loaded
    // again and not just sorted.
    reload();
}

void TTasksForm::expandAll(bool Expand)
{
    if (Expand) {
        // Groups and sub-tasks that are not read yet could not be opened, so the whole list is
        // read first. Collapsing needs no reading.
        LoadWholeList();
        vstTasksList->expandAll();
    } else {
        vstTasksList->collapseAll();
    }
}

void TTasksForm::listCollapsed(const QModelIndex& Index)
{
    // A focused row hidden by the collapse gives the focus to the collapsed row.
    for (QModelIndex up = vstTasksList->currentIndex().parent(); up.isValid(); up = up.parent())
        if (up.row() == Index.row() && up.internalPointer() == Index.internalPointer()) {
            // The ancestor was matched by row and pointer without its column. Moving the current
            // index to the collapsed row matters because the task commands test and use the
            // current row, which would otherwise be out of sight.
            vstTasksList->selectionModel()->clearSelection();
            vstTasksList->selectionModel()->setCurrentIndex(
                Index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            return;
        }
}

namespace {
// "Edit Tasks" in the user editor.
constexpr int kEditTasksPermission = 29;
}  // namespace

void TTasksForm::listDoubleClicked()
{
    if (vstTasksList->selectionModel()->selectedRows().isEmpty())
        return;
    // The program's own edit action is triggered, so its rules for being enabled hold here too.
    // When it cannot run, the status bar gives the reason: a missing right for 8 seconds, anything
    // else for 5.
    QAction* edit = dm ? dm->Action(QStringLiteral("actEditTask")) : nullptr;
    if (edit && edit->isEnabled())
        edit->trigger();
    else if (dm && !dm->HasPermission(kEditTasksPermission))
        tbStatusBar()->showMessage(QStringLiteral("You may not edit tasks: your user account lacks the \"Edit Tasks\" "
                                                  "right. An administrator can grant it in the user editor."),
                                   8000);
    else
        tbStatusBar()->showMessage(QStringLiteral("This task cannot be edited now."), 5000);
}

std::vector<int> TTasksForm::SelectedTaskIds() const
{
    std::vector<int> ids;
    // Column 0 gives one index per selected row. Group rows drop out because only positive ids are
    // taken.
    for (const QModelIndex& index : vstTasksList->selectionModel()->selectedRows(0))
        if (TTaskRow* row = FModel->RowAt(index); row && row->Data.Id > 0)
            ids.push_back(row->Data.Id);
    return ids;
}

bool TTasksForm::SelectTask(int TaskId)
{
    return dm && dm->LocateTaskNode(vstTasksList, TaskId).isValid();
}

bool TTasksForm::canEdit() const { return hasPermission(kEditTasks); }

bool TTasksForm::WriteSubject(TTaskRow* Row, const QString& Subject)
{
    // True means that the subject is in the table. The model changes its row only then, so the
    // list and the table agree after a refusal or an error.
    if (!Row || Row->Data.Id <= 0 || !canEdit() || !dm || !TableOpen(dm->TaskEvents))
        return false;
    try {
        if (!WriteTaskSubject(*dm->TaskEvents, Row->Data.Id, Subject))
            return false;
    } catch (const std::exception& e) {
        DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
        return false;
    }
    Row->Data.Subject = Subject;
    // Sorted once the editor has closed; the row is found again by id.
    const int id = Row->Data.Id;
    // Queued because the model is still inside setData: sorting at once would move the row while
    // its old index is about to be used for the change signal. With the form as context, the call
    // is dropped if the window is deleted first.
    QMetaObject::invokeMethod(
        this,
        [this, id] {
            FModel->Sort(FSortColumn, FSortAscending);
            if (TTaskRow* row = FindTaskNode(id))
                vstTasksList->scrollTo(FModel->IndexOf(row));
        },
        Qt::QueuedConnection);
    return true;
}

void TTasksForm::DropRowsOnRow(TTaskRow* Target, const std::vector<int>& Ids)
{
    // A group row is not a task and cannot become a parent, so a drop on one is ignored.
    if (!Target || Target->Data.IsGroup() || !canEdit() || !dm || !TableOpen(dm->TaskEvents))
        return;
    if (FModel->RowAt(vstTasksList->currentIndex()) == Target)
        return;
    // The rows are all checked before the first is moved, so one forbidden row refuses the drop as
    // a whole and nothing is left half done. Ids that are not in the list are passed over.
    std::vector<TTaskRow*> rows;
    for (int id : Ids) {
        TTaskRow* row = FindTaskNode(id);
        if (!row)
            continue;
        // A target below a dragged row (its own sub-task) refuses the drop.
        if (row == Target || TTaskTree::IsBelow(Target, row))
            return;
        rows.push_back(row);
    }
    try {
        // The table is written before the row moves. After an error the rows handled so far keep
        // their new parent in both places, and the remaining ones stay where they were.
        for (TTaskRow* row : rows) {
            if (!WriteTaskParent(*dm->TaskEvents, row->Data.Id, Target->Data.Id))
                continue;
            row->Data.ParentId = Target->Data.Id;
            FModel->MoveBelow(row, Target);
        }
    } catch (const std::exception& e) {
        DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
    }
    vstTasksList->expand(FModel->IndexOf(Target));
}

// ---- Task commands

void TTasksForm::addTodo(bool Sub)
{
    if (!dm || !TableOpen(dm->Folders) || !TableOpen(dm->TaskEvents) || !hasPermission(kAddTasks))
        return;
    TQuickTodo todo;
    if (Sub) {
        TTaskRow* focused = FModel->RowAt(vstTasksList->currentIndex());
        if (!focused)
            return;
        todo.ParentId = focused->Data.Id;
        todo.Subject = GetClipboardText();
    }
    todo.FolderId = dm->CurrentFolders[3].Id;
    todo.ResourceId = dm->UserResourceId();
    todo.EventId = NewGuidString();
    // Today is a whole day while Now keeps the time, so the new task gets both from one moment.
    todo.Today = std::floor(ListToday());
    todo.Now = Now();
    int id = 0;
    try {
        id = AppendQuickTodo(*dm->TaskEvents, todo);
    } catch (const std::exception& e) {
        DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
        return;
    }
    // Set before the reload so that the refreshed list can look for the new task and not for the
    // previous one.
    dm->DatabaseState.CurrentTaskID = id;
    reload();
    const QModelIndex row = dm->LocateTaskNode(vstTasksList, id);
    // The filters may hide the new task, in which case no row is found and no editor opens.
    // Otherwise the subject is opened for typing straight away.
    if (row.isValid() && !vstTasksList->isColumnHidden(tcSubject)) {
        vstTasksList->setFocus(Qt::OtherFocusReason);
        vstTasksList->edit(FModel->index(row.row(), tcSubject, row.parent()));
    }
}

void TTasksForm::deleteTasks()
{
    // While a subject is being edited the command does nothing, since a delete at that moment is
    // meant for the text.
    if (!dm || !TableOpen(dm->TaskEvents) || !hasPermission(kDeleteTasks) || !vstTasksList->currentIndex().isValid() ||
        EditingInPlace(vstTasksList))
        return;
    if (DynaMessCustom2DontShow(dm->Options.ConfirmDeleteItem, mkConfirmation,
                                QStringLiteral("Are you sure you want to delete the selected tasks?"), QString(),
                                QStringLiteral("&Delete"), QStringLiteral("Do &Not Delete")) != mrYesSlot)
        return;
    // The neighbour is chosen while the rows still exist, and the refresh then makes it the
    // current task. A group row has no usable id and leaves the old value, so the refresh clears
    // the preview instead.
    if (TTaskRow* after = FModel->RowAt(GetNodeAfterDeletion(vstTasksList)); after && after->Data.Id > 0)
        dm->DatabaseState.CurrentTaskID = after->Data.Id;
    DeleteTasksWithTheirLinks(SelectedTaskIds());
    RefreshTaskList();
    dm->RemoveDeletedReminders();
}

void TTasksForm::UpdateTaskActions()
{
    const bool connected = dm && dm->Connected();
    const bool signedIn = dm && dm->SignedIn();
    const bool folders = dm && TableOpen(dm->Folders);
    TNavNode* node = vstTasksTree->FocusedNode();
    const TNavNodeData* data = node ? node->Data() : nullptr;
    // Renaming, flagging and deleting are for type 301 only, which keeps them off the root.
    const bool folder = data && data->FolderType == 301;
    actNavAddFolder->setEnabled(folders && node);
    actnavAddSubFolder->setEnabled(folders && node);
    actNavRename->setEnabled(folder);
    actNavProperties->setEnabled(folders && node);
    actFlagSelectedItem->setEnabled(folder);
    actNavMoveUp->setEnabled(node && node->Row() > 0);
    // A node without a parent stands at the top level, where the model knows the count. With 3
    // siblings in rows 0 to 2, moving down is offered in rows 0 and 1.
    const int siblings = node ? (node->Parent() ? node->Parent()->Count() : vstTasksTree->Model()->RootCount()) : 0;
    actNavMoveDown->setEnabled(node && node->Row() < siblings - 1);
    // Only a folder without sub-folders can be deleted.
    actNavDelete->setEnabled(folder && node->Count() == 0);
    actNavShowSubRecords->setChecked(dm && dm->Options.TasksShowSubFolderItems);

    const bool navVisible = PanelTasksNav->isVisibleTo(this);
    // In full view the details count as not available for the ordinary toggle, so that view has to
    // be left through its own command.
    const bool detVisible = PanelTasksDet->isVisibleTo(this) && !FDetailsFull;
    actTogglePanel_Nav->setEnabled(navVisible);
    actTogglePanel_Details->setEnabled(detVisible);
    actTogglePanel_Both->setEnabled(navVisible && detVisible);
    actTogglePanel_DetailsFull->setEnabled(!SplitterTasksDet->Shrunken());

    // A missing right hides the command altogether; a passing state, such as no focused row, only
    // greys it.
    const bool add = hasPermission(kAddTasks), edit = hasPermission(kEditTasks), del = hasPermission(kDeleteTasks);
    const int current = dm ? dm->DatabaseState.CurrentTaskID : -1;
    const bool focused = vstTasksList->currentIndex().isValid();
    actAddTodo->setEnabled(connected && signedIn && add);
    actAddTodo->setVisible(add);
    actAddSubTodo->setEnabled(connected && signedIn && add && current >= 0 && focused);
    actAddSubTodo->setVisible(add);
    actEditSubject->setEnabled(connected && current >= 0 && signedIn && edit);
    actEditSubject->setVisible(edit);
    actTaskDelete->setEnabled(focused && del);
    actTaskDelete->setVisible(del);
    for (QAction* action : {actMarkAsClosed, actMarkAsOpen}) {
        action->setEnabled(focused && edit);
        action->setVisible(edit);
    }
    updateCommandActions(focused);
    updateDetailsActions();
}

// ---- Tabs and panels

void TTasksForm::taskTabsChange(int Tab)
{
    // Stored before the reload, because CurrentFilter takes the tab from this property and not
    // from the tab strip.
    TaskTabs->setProperty("Tag", Tab);
    for (QAction* item : smfStatus)
        item->setEnabled(TaskStatusItemsEnabled(Tab));
    // FirstShow sets FLoading while it restores the tab, which keeps this handler from loading the
    // list a second time.
    if (!FLoading)
        reload();
}

void TTasksForm::recordTabsChange(int Tab)
{
    RecordTabsTag = Tab;
    auto* stack = qobject_cast<QStackedLayout*>(PanelTabs[0]->parentWidget()->layout());
    // There are three pages, so higher tab numbers share the last one: 5 shows page 2. Numbers
    // above 12 or below 0 leave the page as it is.
    if (Tab >= 0 && Tab <= 12 && stack)
        stack->setCurrentIndex(std::min(Tab, 2));
    if (Tab == 0 || Tab == 1)
        ShowTaskPreview(dm ? dm->DatabaseState.CurrentTaskID : -1);
}

void TTasksForm::togglePanel(int Which)
{
    const bool navShrunken = SplitterTasks->Shrunken(), detShrunken = SplitterTasksDet->Shrunken();
    // A panel that comes back narrower than 50 pixels would be hard to use, so it gets a quarter
    // of the window, 300 of 1200. The details get half the height by the same rule.
    auto restoreNav = [this] {
        SplitterTasks->SetShrunken(false);
        if (PanelTasksNav->width() < 50)
            FNavWidth = width() / 4;
    };
    auto restoreDet = [this] {
        SplitterTasksDet->SetShrunken(false);
        if (PanelTasksDet->height() < 50)
            FDetHeight = height() / 2;
    };
    switch (Which) {
    case 0:
        if (navShrunken)
            restoreNav();
        else
            SplitterTasks->SetShrunken(true);
        break;
    case 1:
        if (detShrunken)
            restoreDet();
        else
            SplitterTasksDet->SetShrunken(true);
        break;
    default:
        // Both panels go together only when they are in the same state. With just one collapsed,
        // neither branch applies and the panels stay as they are.
        if (!navShrunken && !detShrunken) {
            SplitterTasks->SetShrunken(true);
            SplitterTasksDet->SetShrunken(true);
        } else if (navShrunken && detShrunken) {
            restoreNav();
            restoreDet();
        }
        break;
    }
    // The branches above change only states and sizes; this call puts them on screen.
    placeBody();
}

void TTasksForm::toggleDetailsFull()
{
    if (SplitterTasksDet->Shrunken())
        return;
    if (!FDetailsFull) {
        // The height is kept aside for the way back, and the other panels are hidden so that
        // placeBody gives the details the whole area.
        FDetailsFullHeight = FDetHeight;
        for (QWidget* widget : {static_cast<QWidget*>(Panel12), static_cast<QWidget*>(PanelTasksNav),
                                static_cast<QWidget*>(SplitterTasks), static_cast<QWidget*>(SplitterTasksDet)})
            widget->hide();
        FDetailsFull = true;
    } else {
        for (QWidget* widget : {static_cast<QWidget*>(PanelTasksNav), static_cast<QWidget*>(PanelTasksDet),
                                static_cast<QWidget*>(SplitterTasks), static_cast<QWidget*>(SplitterTasksDet),
                                static_cast<QWidget*>(Panel12)})
            widget->show();
        FDetailsFull = false;
        // A remembered height under 10 would bring back a sliver, so a third of the window is used
        // instead: 300 of 900. The -1 marks that nothing is remembered.
        FDetHeight = FDetailsFullHeight < 10 ? height() / 3 : FDetailsFullHeight;
        FDetailsFullHeight = -1;
    }
    placeBody();
    // The widget that had the focus may just have been hidden. The first one in this order that is
    // visible, enabled and takes the focus gets it, so the list is preferred whenever it is shown.
    for (QWidget* widget : {static_cast<QWidget*>(vstTasksList), static_cast<QWidget*>(vstTasksTree),
                            PanelTabs[2], PanelTabs[0], PanelTabs[1]})
        if (widget->isVisibleTo(this) && widget->isEnabled() && widget->focusPolicy() != Qt::NoFocus) {
            widget->setFocus(Qt::OtherFocusReason);
            break;
        }
}

// ---- Theme, showing and closing

void TTasksForm::ApplyTheme()
{
    TBaseSubForm::ApplyTheme();
    const TColor shade = ShiftColor(ThemePalette.BtnFace, -32);
    // The two tab panels get their shade after the base class has applied its own colours, so that
    // it is not overwritten.
    for (QWidget* panel : {PanelRecordTabs, PanelTaskTabs}) {
        if (!panel)
            continue;
        QPalette palette = panel->palette();
        palette.setColor(QPalette::Window, ToQColor(shade));
        panel->setPalette(palette);
        panel->setAutoFillBackground(true);
    }
    // The model and the delegate take their colours from the theme as they paint, so a repaint is
    // enough to change them.
    if (vstTasksList)
        vstTasksList->viewport()->update();
}

void TTasksForm::FirstShow()
{
    ApplyTheme();
    if (dm) {
        // The filter settings are in place by now, so the list that follows this choice already
        // uses the stored tab and items.
        SelectLastOrTopFolder(*vstTasksTree, dm->DatabaseState.LastTaskFolderId, 300);
        const int image = dm->GetFlagImageIndex(FlagMarkerTag);
        // A flag number without a picture leaves the button as it is, since the index is checked
        // against the list first.
        if (image >= 0 && image < dm->ImageListFlagMarkers->Count())
            tbiFlagMarker->setIcon(dm->ImageListFlagMarkers->Icon(image));
    }
    if (vstTasksList->isVisibleTo(this))
        vstTasksList->setFocus(Qt::OtherFocusReason);
    const int tab = TaskTabs->property("Tag").toInt();
    // Setting the tab calls taskTabsChange; with FLoading on, that updates the status items but
    // does not reload the list just loaded above.
    FLoading = true;
    TaskTabs->SetTabIndex(tab);
    FLoading = false;
    RecordTabs->SetTabIndex(std::clamp(RecordTabsTag, 0, 2));
    // Called directly so that the page and the preview are set even when the tab index was already
    // the right one.
    recordTabsChange(RecordTabsTag);
}

bool TTasksForm::FormCloseQuery()
{
    // Comments typed and not saved are offered here as on a change of row.
    AskSaveComments();
    // Saved while the widgets are still there to be asked for their sizes and states; accepting
    // the close leads to the window's deletion.
    SaveSettings();
    return true;
}

void TTasksForm::closeEvent(QCloseEvent* Event)
{
    if (FormCloseQuery())
        Event->accept();
    else
        Event->ignore();
}

void RegisterTasksSection()
{
    // The factory ignores its argument and returns a new window each time. No owner is passed, and
    // the window frees itself on closing.
    RegisterSectionWindow(3, [](int) -> TBaseSubForm* { return new TTasksForm; });
}
