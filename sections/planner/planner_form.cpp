// The year planner window (see planner_form.h).
#include "sections/planner/planner_form.h"

#include "app/datamodule/dm.h"
#include "app/folders/nav_node_data.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/panel.h"
#include "foundation/controls/splitter.h"
#include "foundation/controls/tabset/tabset.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "app/links/related_links_list.h"
#include "foundation/forms/section/section_frame_parts.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "platform/yearplanner/yearplanner.h"
#include "sections/notes/window/navigator_node_commands.h"
#include "sections/notes/window/notes_commands.h"
#include "sections/planner/planner_codes.h"
#include "sections/planner/planner_colors_dialog.h"
#include "sections/planner/planner_data.h"
#include "sections/planner/planner_event_form.h"
#include "sections/planner/planner_legend.h"
#include "sections/planner/planner_overlays.h"
#include "sections/finance/frame/navigator_folders.h"
#include "sections/finance/frame/section_layout.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStackedLayout>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>

#include <algorithm>

using namespace planner_codes;

namespace {

// Runs the year planner window: a navigator tree with event details below it on the left, and on
// the right either a folder page or the year grid with its legend. A node change goes through
// NavigatorNodeChanged to OpenPlanner, which loads a planner's look and events into the grid and
// SPPlannerSource1, the grid's item source. Changes made in the grid come back through
// ItemSourceSave and ItemSourceDelete, which write the rows; FLoading silences those reports while
// the window changes the source itself. The current planner and event ids live in
// dm->DatabaseState, and the update methods turn them and the user's rights into enabled commands.
constexpr int kSplitterWidth = 5;
constexpr int kLegendHeight = 78;

// A QPointer turns null when the window is destroyed, so PlannerWindow returns null after a close
// and not a dangling pointer.
QPointer<TPlannerForm> plannerWindow;

QAction* newAction(QWidget* Owner, const char* Name, const QString& Caption, int Image = -1,
                   const QString& Shortcut = {})
{
    auto* action = new QAction(Caption, Owner);
    action->setObjectName(QString::fromLatin1(Name));
    action->setToolTip(QString(Caption).remove(QLatin1Char('&')));
    if (Image >= 0)
        action->setProperty("ImageIndex", Image);
    if (!Shortcut.isEmpty()) {
        action->setShortcut(QKeySequence(Shortcut));
        // The shortcut works only while a widget the action was added to, or one of that widget's
        // children, has the focus. This lets Ins and Del belong to the grid without firing while
        // the user is in the tree.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    return action;
}

bool editableType(int Type)
{
    // The top folder's type is left out, so the root can be neither renamed nor deleted.
    return Type == kFolderType || Type == kPlannerType;
}

// A stored colour as the control keeps it, and back.
TColor colourOf(int32_t Stored)
{
    return TColor(uint32_t(Stored));
}

int32_t storedOf(TColor Colour)
{
    return int32_t(Colour);
}

// What the event dialog holds after OK.
TPlannerEventValues valuesOf(const TPlannerEventForm& Form)
{
    TPlannerEventValues values;
    values.Description = Form.Description();
    values.StartDate = Form.StartDay();
    values.EndDate = Form.EndDay();
    // The category goes out as its stored caption with the ampersand doubled, not as an id.
    // OpenPlanner compares that same text with CategoryFilter.
    values.EventCategory = Form.CategoryCaption();
    values.EventTypeIndex = Form.EventType();
    values.Notes = Form.GetCommentsXml();
    return values;
}

}  // namespace

TPlannerForm* PlannerWindow()
{
    return plannerWindow.data();
}

TPlannerForm::TPlannerForm(QWidget* Owner) : TBaseSubForm(Owner)
{
    setObjectName(QStringLiteral("TPlannerForm"));
    setWindowTitle(QStringLiteral("Velm Zentavo  - Planner"));
    setAttribute(Qt::WA_DeleteOnClose);
    plannerWindow = this;
    // The body comes first because the two action builders add their actions to the tree, the grid
    // and the toolbars made there. The planner actions come last, since their builder ends by
    // updating both sets of actions.
    buildBody();
    buildNavigatorActions();
    buildPlannerActions();

    // The control as the window makes it: the palette's colours until a
    // planner gives its own, read-only without "Edit Planner".
    PlannerGrid->Colors.EvenMonth = PlannerGrid->Colors.OddMonth = clWindow;
    PlannerGrid->Colors.MonthBorder = clBtnShadow;
    PlannerGrid->Colors.WeekEnd = PlannerGrid->Colors.DayHeadings = PlannerGrid->Colors.MonthHeadings =
        PlannerGrid->Colors.Background = clBtnFace;
    PlannerGrid->Colors.Outside = 15987699;
    PlannerGrid->SetReadOnly(!mayEditPlanner());
    if (dm)
        PlannerGrid->SetStartOfWeek(dm->Options.dnStartOfWeek);

    // Needs the panels, splitters and checkable actions to exist, as it sets them from the stored
    // values. placeBody runs after it so that the panels take the loaded sizes.
    LoadSettings();
    AddRootNode();
    placeBody();
}

TPlannerForm::~TPlannerForm()
{
    // The reports must not reach a window being destroyed.
    SPPlannerSource1.OnItemSave = nullptr;
    SPPlannerSource1.OnItemDelete = nullptr;
    // SPPlannerSource1 is a member and is destroyed before the child widgets, which QWidget's
    // destructor deletes later. The grid must let go of it here, or it would outlive its source.
    if (PlannerGrid)
        PlannerGrid->SetItemSource(nullptr);
}

// ---- Building

void TPlannerForm::buildBody()
{
    QWidget* body = AddSectionBody(*this, QStringLiteral("PlannerBody"), this);
    PanelPlannerLeft = new QWidget(body);
    PanelPlannerLeft->setObjectName(QStringLiteral("PanelPlannerLeft"));
    // The left panel's children are placed by hand in placeLeft and not by a layout, so its resize
    // events have to be watched.
    PanelPlannerLeft->installEventFilter(this);
    SetControlAlign(PanelPlannerLeft, alLeft);
    SplitterPlanner = new TVelmSplitter(body);
    SplitterPlanner->setObjectName(QStringLiteral("SplitterPlanner"));
    SplitterPlanner->SetAlign(alLeft);
    SplitterPlanner->OnMoved = [this] {
        // A collapsed panel is one pixel wide. Skipping that width keeps the last open one in
        // FSettings.LeftWidth, so reopening the panel can bring it back.
        if (!SplitterPlanner->Shrunken() && PanelPlannerLeft->width() > 1)
            FSettings.LeftWidth = PanelPlannerLeft->width();
        FSettings.LeftShrunken = SplitterPlanner->Shrunken();
        placeBody();
    };
    Panel23 = new QWidget(body);
    Panel23->setObjectName(QStringLiteral("Panel23"));
    buildLeft();
    buildRight();
    buildDetails();
    buildFolderView();
}

void TPlannerForm::buildLeft()
{
    PanelPlannerNav = new QWidget(PanelPlannerLeft);
    PanelPlannerNav->setObjectName(QStringLiteral("PanelPlannerNav"));
    auto* navLayout = new QVBoxLayout(PanelPlannerNav);
    navLayout->setContentsMargins(0, 0, 0, 0);
    navLayout->setSpacing(0);
    TBXToolbar15 = new QToolBar(PanelPlannerNav);
    TBXToolbar15->setObjectName(QStringLiteral("TBXToolbar15"));
    TBXToolbar15->setWindowTitle(QStringLiteral("Navigator Toolbar"));
    navLayout->addWidget(TBXToolbar15);
    vstPlannersTree = new TNavigatorTree(7, PanelPlannerNav);
    vstPlannersTree->setObjectName(QStringLiteral("vstPlannersTree"));
    vstPlannersTree->SetTag(7);
    vstPlannersTree->setContextMenuPolicy(Qt::CustomContextMenu);
    if (dm) {
        vstPlannersTree->SetHandlers(dm);
        vstPlannersTree->SetImageLists(dm->ImageListFolders, dm->ImageListFlagMarkers);
    }
    navLayout->addWidget(vstPlannersTree, 1);

    SplitterPlannerDet = new TVelmSplitter(PanelPlannerLeft);
    SplitterPlannerDet->setObjectName(QStringLiteral("SplitterPlannerDet"));
    SplitterPlannerDet->SetAlign(alBottom);
    SplitterPlannerDet->OnMoved = [this] {
        // The same rule as for the left splitter: a collapsed height is not remembered, so
        // DetailsHeight keeps the last open value.
        if (!SplitterPlannerDet->Shrunken() && PanelPlannerDet->height() > 1)
            FSettings.DetailsHeight = PanelPlannerDet->height();
        FSettings.DetailsShrunken = SplitterPlannerDet->Shrunken();
        placeLeft();
    };
    PanelPlannerDet = new QWidget(PanelPlannerLeft);
    PanelPlannerDet->setObjectName(QStringLiteral("PanelPlannerDet"));
    SetControlAlign(PanelPlannerDet, alBottom);
    auto* details = new QVBoxLayout(PanelPlannerDet);
    details->setContentsMargins(0, 0, 0, 0);
    details->setSpacing(0);
    PanelRecordTabs = new QWidget(PanelPlannerDet);
    PanelRecordTabs->setObjectName(QStringLiteral("PanelRecordTabs"));
    PanelRecordTabs->setAutoFillBackground(true);
    PanelRecordTabs->setFixedHeight(24);
    auto* tabsLayout = new QHBoxLayout(PanelRecordTabs);
    tabsLayout->setContentsMargins(0, 0, 0, 0);
    RecordTabs = new TvelmTabset(PanelRecordTabs);
    RecordTabs->setObjectName(QStringLiteral("RecordTabs"));
    RecordTabs->SetTabStyle(tsSingleSlant);
    // The order matters: recordTabsChange treats index 2 and above as the links list and the
    // indexes below it as event previews.
    for (const char* caption : {"Event &Details", "&Comments", "&Links"})
        RecordTabs->TabItems()->Add()->SetCaption(QString::fromLatin1(caption));
    // Connected after the tabs are added, so that adding them cannot reach recordTabsChange while
    // FTabStack does not exist yet.
    RecordTabs->OnChange = [this](TvelmTabset*, int NewTab, bool&) { recordTabsChange(NewTab); };
    tabsLayout->addWidget(RecordTabs);
    details->addWidget(PanelRecordTabs);
    auto* pages = new QWidget(PanelPlannerDet);
    FTabStack = new QStackedLayout(pages);
    for (size_t n = 0; n < PanelTabs.size(); ++n) {
        PanelTabs[n] = new QWidget(pages);
        PanelTabs[n]->setObjectName(QStringLiteral("PanelTab%1").arg(n + 1));
        PanelTabs[n]->setAutoFillBackground(true);
        FTabStack->addWidget(PanelTabs[n]);
    }
    details->addWidget(pages, 1);
}

void TPlannerForm::buildRight()
{
    auto* layout = new QVBoxLayout(Panel23);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    TBXToolbar13 = new QToolBar(Panel23);
    TBXToolbar13->setObjectName(QStringLiteral("TBXToolbar13"));
    TBXToolbar13->setWindowTitle(QStringLiteral("Planner Toolbar"));
    TBXToolbar13->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(TBXToolbar13);
    auto* front = new QWidget(Panel23);
    FRightStack = new QStackedLayout(front);
    layout->addWidget(front, 1);

    Panel25 = new QWidget(front);
    Panel25->setObjectName(QStringLiteral("Panel25"));
    auto* plannerLayout = new QVBoxLayout(Panel25);
    plannerLayout->setContentsMargins(0, 0, 0, 0);
    plannerLayout->setSpacing(0);
    PlannerGrid = new TYearPlanner(Panel25);
    // ItemSourceSave and SelectionStep accept only items that carry this link as planner events;
    // an item with another link would not be stored as one.
    PlannerGrid->NewItemLink = PlannerEventLink();
    PlannerGrid->SetItemSource(&SPPlannerSource1);
    PlannerGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    plannerLayout->addWidget(PlannerGrid, 1);
    PanelLegend = new QWidget(Panel25);
    PanelLegend->setObjectName(QStringLiteral("PanelLegend"));
    PanelLegend->setFixedHeight(kLegendHeight);
    auto* legendLayout = new QVBoxLayout(PanelLegend);
    legendLayout->setContentsMargins(0, 0, 0, 0);
    pb = new TPlannerLegend(*PlannerGrid, PanelLegend);
    pb->setContextMenuPolicy(Qt::CustomContextMenu);
    legendLayout->addWidget(pb);
    plannerLayout->addWidget(PanelLegend);
    PanelFolder = new QWidget(front);
    PanelFolder->setObjectName(QStringLiteral("PanelFolder"));
    PanelFolder->setAutoFillBackground(true);
    FRightStack->addWidget(PanelFolder);
    FRightStack->addWidget(Panel25);
    // The window opens on the folder page. OpenPlanner brings Panel25 to the front once a planner
    // node is opened.
    FRightStack->setCurrentWidget(PanelFolder);

    // Both reports also come for changes the window makes itself, so code that changes the source
    // without wanting a write raises FLoading around it.
    SPPlannerSource1.OnItemSave = [this](TYearPlannerItem& Item, TYearPlannerSave Kind) { ItemSourceSave(Item, Kind); };
    SPPlannerSource1.OnItemDelete = [this](TYearPlannerItem& Item) { ItemSourceDelete(Item); };
    PlannerGrid->OnSelectionChange = [this] { SelectionStep(); };
    PlannerGrid->OnMouseUp = [this](Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y) {
        PlannerGridMouseUp(Button, X, Y);
    };
    PlannerGrid->OnDblClick = [this] { PlannerGridDblClick(); };
}

void TPlannerForm::buildNavigatorActions()
{
    pmNavigator = new QMenu(this);
    pmNavigator->setObjectName(QStringLiteral("pmNavigator"));
    actNavAddFolder = newAction(this, "actNavAddFolder", QStringLiteral("Add Folder"), -1, QStringLiteral("Ctrl+A"));
    actNavAddSubFolder =
        newAction(this, "actNavAddSubFolder", QStringLiteral("Add Sub Folder"), -1, QStringLiteral("Shift+Ctrl+A"));
    actNavRename = newAction(this, "actNavRename", QStringLiteral("Rename"), -1, QStringLiteral("F2"));
    actNavAddNewPlanner =
        newAction(this, "actNavAddNewPlanner", QStringLiteral("Add a New Planner"), -1, QStringLiteral("Ctrl+N"));
    actNavMoveUp = newAction(this, "actNavMoveUp", QStringLiteral("Move Up"), -1, QStringLiteral("Alt+Up"));
    actNavMoveDown = newAction(this, "actNavMoveDown", QStringLiteral("Move Down"), -1, QStringLiteral("Alt+Down"));
    actNavProperties = newAction(this, "actNavProperties", QStringLiteral("Properties"), -1, QStringLiteral("Ctrl+R"));
    // The Delete key reaches it through the tree's shared key handler.
    actNavDelete = newAction(this, "actNavDelete", QStringLiteral("Delete"));
    connect(actNavAddFolder, &QAction::triggered, this, [this] { AddNavigatorNode(TPlannerAdd::Folder); });
    connect(actNavAddSubFolder, &QAction::triggered, this, [this] { AddNavigatorNode(TPlannerAdd::SubFolder); });
    connect(actNavAddNewPlanner, &QAction::triggered, this, [this] { AddNavigatorNode(TPlannerAdd::Planner); });
    connect(actNavRename, &QAction::triggered, this, [this] { renameFocusedNode(); });
    connect(actNavMoveUp, &QAction::triggered, this, [this] { MoveFocusedNode(true); });
    connect(actNavMoveDown, &QAction::triggered, this, [this] { MoveFocusedNode(false); });
    connect(actNavProperties, &QAction::triggered, this, [this] {
        // The action may have been enabled before the folders were closed, so the state is tested
        // again at the click.
        if (dm && foldersOpen())
            dm->ShowFolderProperties(vstPlannersTree, vstPlannersTree->FocusedNode());
    });
    connect(actNavDelete, &QAction::triggered, this, [this] { DeleteFocusedNode(); });

    smNavigator = new QMenu(QStringLiteral("&Navigator"), this);
    smNavigator->setObjectName(QStringLiteral("smNavigator"));
    // Both menus share the same action objects, as do the toolbar and the tree below, so one pass
    // of UpdateNavigatorActions sets the state in all of them.
    for (QMenu* menu : {smNavigator, pmNavigator}) {
        menu->addAction(actNavAddFolder);
        menu->addAction(actNavAddSubFolder);
        menu->addSeparator();
        menu->addAction(actNavAddNewPlanner);
        menu->addAction(actNavRename);
        menu->addSeparator();
        menu->addAction(actNavMoveUp);
        menu->addAction(actNavMoveDown);
        menu->addSeparator();
        menu->addAction(actNavProperties);
        menu->addSeparator();
        menu->addAction(actNavDelete);
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateNavigatorActions(); });
    }
    pmNavigator->addSeparator();
    pmNavigator->addAction(QStringLiteral("Cancel"));
    tbMainMenu()->addMenu(smNavigator);
    for (QAction* action : {actNavAddFolder, actNavAddSubFolder, actNavAddNewPlanner, actNavMoveUp, actNavMoveDown,
                            actNavDelete})
        TBXToolbar15->addAction(action);
    // Adding the actions to the tree makes their shortcuts work while it has the focus.
    vstPlannersTree->addActions({actNavAddFolder, actNavAddSubFolder, actNavAddNewPlanner, actNavRename, actNavMoveUp,
                                 actNavMoveDown, actNavProperties});
    connect(vstPlannersTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        // Refreshed before the popup, so the commands match the node that has the focus now.
        UpdateNavigatorActions();
        pmNavigator->popup(vstPlannersTree->viewport()->mapToGlobal(At));
    });
    connect(vstPlannersTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { UpdateNavigatorActions(); });
}

void TPlannerForm::buildPlannerActions()
{
    actAddEvent = newAction(this, "actAddEvent", QStringLiteral("Add a New Event"), 64, QStringLiteral("Ins"));
    actEditEvent = newAction(this, "actEditEvent", QStringLiteral("Edit Selected Event"), 68, QStringLiteral("Ctrl+E"));
    actDeleteEvent = newAction(this, "actDeleteEvent", QStringLiteral("Delete Selected Event"), 66, QStringLiteral("Del"));
    actCustomizePlanner = newAction(this, "actCustomizePlanner", QStringLiteral("Edit Planner Colors and Types"), 69);
    actShowLegends = newAction(this, "actShowLegends", QStringLiteral("Show Event Type Legends"), 167);
    actShowLegends->setCheckable(true);
    actPreviousPeriodView = newAction(this, "actPreviousPeriodView", QStringLiteral("Previous Period View"), 145);
    actNextPeriodView = newAction(this, "actNextPeriodView", QStringLiteral("Next Period View"), 146);
    // Gives the grid the Ins, Ctrl+E and Del shortcuts, which depend on the focus being in a
    // widget that holds the action.
    for (QAction* action : {actAddEvent, actEditEvent, actDeleteEvent})
        PlannerGrid->addAction(action);
    connect(actAddEvent, &QAction::triggered, this, [this] { AddEvent(); });
    connect(actEditEvent, &QAction::triggered, this, [this] { EditEvent(); });
    connect(actDeleteEvent, &QAction::triggered, this, [this] { DeleteEvent(); });
    connect(actShowLegends, &QAction::triggered, this, [this] { ToggleLegend(); });
    connect(actPreviousPeriodView, &QAction::triggered, this, [this] { PreviousPeriod(); });
    connect(actNextPeriodView, &QAction::triggered, this, [this] { NextPeriod(); });
    connect(actCustomizePlanner, &QAction::triggered, this, [this] { CustomizePlanner(); });

    smPlannerLayout = new QMenu(QStringLiteral("Planner Layout"), this);
    smPlannerLayout->setObjectName(QStringLiteral("smPlannerLayout"));
    static const char* const months[] = {"January", "February", "March",     "April",   "May",      "June",
                                         "July",    "August",   "September", "October", "November", "December"};
    // Views 0 to 3 are the quarters, 4 and 5 the halves, 6 the full year and 7 to 18 the months.
    // The view is also the index into LayoutActions. Tag holds the view plus one and the handler
    // takes the one off: March is month 2, so view 9, Tag 10, ChooseLayout(9).
    const auto addLayout = [this](int View, const QString& Caption) {
        QAction* item = smPlannerLayout->addAction(Caption);
        item->setObjectName(QStringLiteral("LayoutView%1").arg(View));
        item->setProperty("Tag", View + 1);
        connect(item, &QAction::triggered, this, [this, item] { ChooseLayout(item->property("Tag").toInt() - 1); });
        LayoutActions[size_t(View)] = item;
    };
    addLayout(6, QStringLiteral("Full Year"));
    smPlannerLayout->addSeparator();
    addLayout(4, QStringLiteral("1st Half"));
    addLayout(5, QStringLiteral("2nd Half"));
    smPlannerLayout->addSeparator();
    addLayout(0, QStringLiteral("1st Qtr"));
    addLayout(1, QStringLiteral("2nd Qtr"));
    addLayout(2, QStringLiteral("3rd Qtr"));
    addLayout(3, QStringLiteral("4th Qtr"));
    smPlannerLayout->addSeparator();
    for (int month = 0; month < 12; ++month)
        addLayout(7 + month, QString::fromLatin1(months[month]));

    smCatFilter = new QMenu(CategoryFilter, this);
    smCatFilter->setObjectName(QStringLiteral("smCatFilter"));
    // No planner is open yet, so the menu starts with "All Items" and no categories; OpenPlanner
    // fills it from the events it reads.
    BuildCategoryFilterMenu({});
    // The menus and the toolbar below use actions and submenus that this method does not make
    // itself, such as actLinkEventToDB, smOverlay and the display actions. Keep these three calls
    // ahead of them.
    buildOverlayActions();
    buildDisplayActions();
    buildLinkAndPrintActions();

    smPlanner = new QMenu(QStringLiteral("&Planner"), this);
    smPlanner->setObjectName(QStringLiteral("smPlanner"));
    pmPlanner = new QMenu(this);
    pmPlanner->setObjectName(QStringLiteral("pmPlanner"));
    for (QMenu* menu : {smPlanner, pmPlanner}) {
        menu->addAction(actAddEvent);
        menu->addAction(actEditEvent);
        menu->addAction(actDeleteEvent);
        menu->addSeparator();
        menu->addAction(actLinkEventToDB);
        menu->addMenu(menu == pmPlanner ? pmAddOtherLinkedItem : smAddOtherLinkedItem);
        menu->addSeparator();
        menu->addMenu(smPlannerLayout);
        menu->addSeparator();
        menu->addAction(actPreviousPeriodView);
        menu->addAction(actNextPeriodView);
        menu->addSeparator();
        if (menu == pmPlanner) {
            menu->addAction(actShowLegends);
            menu->addAction(actCustomizePlanner);
            menu->addSeparator();
            menu->addMenu(smCatFilter)->setText(QStringLiteral("Filter Events on Category"));
            menu->addSeparator();
            menu->addAction(QStringLiteral("Cancel"));
        } else {
            menu->addAction(actCustomizePlanner);
        }
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdatePlannerActions(); });
    }
    tbMainMenu()->addMenu(smPlanner);

    for (QAction* action : {actAddEvent, actEditEvent, actDeleteEvent})
        TBXToolbar13->addAction(action);
    TBXToolbar13->addSeparator();
    TBXToolbar13->addAction(actLinkEventToDB);
    TBXToolbar13->addAction(smAddOtherLinkedItem->menuAction());
    TBXToolbar13->addSeparator();
    TBXToolbar13->addAction(smPlannerLayout->menuAction());
    TBXToolbar13->addSeparator();
    TBXToolbar13->addAction(actPreviousPeriodView);
    TBXToolbar13->addAction(actNextPeriodView);
    TBXToolbar13->addSeparator();
    TBXToolbar13->addAction(actShowLegends);
    TBXToolbar13->addAction(actCustomizePlanner);
    TBXToolbar13->addSeparator();
    TBXToolbar13->addAction(smCatFilter->menuAction());
    TBXToolbar13->addAction(smOverlay->menuAction());
    TBXToolbar13->addSeparator();
    TBXToolbar13->addAction(actGoToItem);
    TBXToolbar13->addAction(actGoToCalendarDate);
    if (QMenu* file = tbMainMenu()->findChild<QMenu*>(QStringLiteral("smFile"))) {
        // Null when the menu is empty, in which case Qt appends. Otherwise each insertion goes in
        // front of the same entry, which yields preview, print, separator, then the old entries.
        QAction* first = file->actions().value(0);
        file->insertAction(first, actPrintPreview);
        file->insertAction(first, actPrintPlanner);
        file->insertSeparator(first);
        connect(file, &QMenu::aboutToShow, this, [this] { UpdatePlannerActions(); });
    }
    if (QMenu* edit = tbMainMenu()->findChild<QMenu*>(QStringLiteral("smEdit"))) {
        edit->addSeparator();
        edit->addAction(actCustomizePlanner);
    }
    if (QMenu* view = tbMainMenu()->findChild<QMenu*>(QStringLiteral("smView"))) {
        view->addSeparator();
        for (QAction* action : DisplayActions)
            view->addAction(action);
        view->addSeparator();
        view->addMenu(smCatFilter)->setText(QStringLiteral("Filter Events on Category"));
        view->addSeparator();
        view->addAction(actShowLegends);
        connect(view, &QMenu::aboutToShow, this, [this] { UpdatePlannerActions(); });
    }

    connect(PlannerGrid, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        UpdatePlannerActions();
        pmPlanner->popup(PlannerGrid->mapToGlobal(At));
    });
    connect(pb, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        UpdatePlannerActions();
        pmPlanner->popup(pb->mapToGlobal(At));
    });
    pb->OnDblClick = [this] {
        // trigger is called only on an enabled action, so double-clicking the legend follows the
        // same rights as the menu command.
        if (actCustomizePlanner->isEnabled())
            actCustomizePlanner->trigger();
    };
    // The data module keeps this callback after the window has closed, as the destructor does not
    // remove it. The QPointer makes the call do nothing from then on.
    if (dm)
        dm->ActionUpdates.push_back([window = QPointer<TPlannerForm>(this)] {
            if (window) {
                window->UpdateNavigatorActions();
                window->UpdatePlannerActions();
            }
        });
    UpdateNavigatorActions();
    UpdatePlannerActions();
}

// ---- Layout

bool TPlannerForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::Resize) {
        if (Watched == PanelPlannerLeft)
            placeLeft();
        else if (PanelPlannerLeft && Watched == PanelPlannerLeft->parentWidget())
            placeBody();
    }
    return TBaseSubForm::eventFilter(Watched, Event);
}

void TPlannerForm::placeBody()
{
    const QRect area = PanelPlannerLeft->parentWidget()->rect();
    // Leaves at least 100 pixels to the right of the left panel: in a body 800 wide a stored 750
    // becomes 700, the splitter takes 700 to 705 and the right panel gets 95. FSettings.LeftWidth
    // itself is not reduced, so a wider window shows the full 750 again. The inner max keeps the
    // upper bound from falling below the lower one in a very narrow body.
    const int left =
        SplitterPlanner->Shrunken() ? 1 : std::clamp(FSettings.LeftWidth, 1, std::max(1, area.width() - 100));
    PanelPlannerLeft->setGeometry(0, 0, left, area.height());
    SplitterPlanner->setGeometry(left, 0, kSplitterWidth, area.height());
    const int rightX = left + kSplitterWidth;
    Panel23->setGeometry(rightX, 0, std::max(0, area.width() - rightX), area.height());
    placeLeft();
}

void TPlannerForm::placeLeft()
{
    const QRect area = PanelPlannerLeft->rect();
    // Keeps 80 pixels for the splitter and the tree: with a height of 300 and a stored 250 the
    // details get 220, the splitter starts at 75 and the tree has those 75 pixels. A collapsed
    // panel keeps one pixel.
    const int details = SplitterPlannerDet->Shrunken()
                            ? 1
                            : std::clamp(FSettings.DetailsHeight, 1, std::max(1, area.height() - 80));
    const int splitterTop = area.height() - details - kSplitterWidth;
    PanelPlannerNav->setGeometry(0, 0, area.width(), std::max(0, splitterTop));
    SplitterPlannerDet->setGeometry(0, splitterTop, area.width(), kSplitterWidth);
    PanelPlannerDet->setGeometry(0, area.height() - details, area.width(), details);
}

void TPlannerForm::recordTabsChange(int Tab)
{
    PanelRecordTabs->setProperty("Tag", Tab);
    // Remembered at once, so SaveSettings needs no look at the tab control.
    FSettings.RecordTab = Tab;
    // Both preview tabs share the first page; the links list has the second.
    FTabStack->setCurrentWidget(PanelTabs[Tab >= 2 ? 1 : 0]);
    // Without the data module or the preview editor only the page and the stored tab change; there
    // is no event to show.
    if (!dm || !rvePlanner)
        return;
    if (Tab >= 2)
        ShowEventLinks();
    else
        ShowEventPreview(dm->DatabaseState.CurrentPlannerEventDBId);
}

void TPlannerForm::ApplyTheme()
{
    TBaseSubForm::ApplyTheme();
    ShadeRecordTabsPanel(PanelRecordTabs);
}

void TPlannerForm::showPanel(QWidget* Panel)
{
    FRightStack->setCurrentWidget(Panel);
}

// ---- Settings

void TPlannerForm::LoadSettings()
{
    FSettings.HasPlacement = !(windowFlags() & Qt::FramelessWindowHint);
    try {
        TvelmRegistry registry(MainSettingsFile());
        const QString section = QString::fromLatin1(kPlannerSection);
        ReadToolbarVisibility(registry, section, {TBXToolbar15, TBXToolbar13});
        // A missing section leaves FSettings with its built-in values, which is the normal case on
        // a first run.
        if (registry.OpenKey(section, false))
            ReadPlannerSettings(registry, FSettings);
    } catch (const std::exception& e) {
        // The start-up told the user about the settings file: built-in values.
        qWarning("The planner window's settings could not be read: %s", e.what());
    }
    // Everything from here on also runs after a failed read, so the controls are always set from
    // FSettings, whatever it holds by then.
    ApplyWindowPlacement(*this, FSettings);
    PanelSectionHeader()->setVisible(FSettings.SectionHeaderVisible);
    tbStatusBar()->setVisible(FSettings.StatusBarVisible);
    OverlayAppColor = FSettings.OverlayAppColor;
    OverlayTaskColor = FSettings.OverlayTaskColor;
    actOverlayAppointments->setChecked(FSettings.OverlayAppointments);
    actOverlayAppOrigColor->setChecked(FSettings.OverlayAppOrigColor);
    actOverlayTasks->setChecked(FSettings.OverlayTasks);
    actOverlayTaskOrigColor->setChecked(FSettings.OverlayTaskOrigColor);
    for (int n = 0; n < int(FSettings.GridSwitches.size()); ++n)
        SetDisplaySwitch(n, FSettings.GridSwitches[size_t(n)]);
    PanelLegend->setVisible(FSettings.LegendVisible);
    applyFolderViewSettings();
    // A collapsed panel gets its height back when it is opened again.
    SplitterPlannerDet->SetShrunken(FSettings.DetailsShrunken);
    SplitterPlannerDet->SetRestoreSize(FSettings.DetailsHeight);
    SplitterPlanner->SetShrunken(FSettings.LeftShrunken);
    SplitterPlanner->SetRestoreSize(FSettings.LeftWidth);
    // A stored index outside the three tabs is pulled into range: 7 becomes 2 and -1 becomes 0.
    const int tab = std::clamp(FSettings.RecordTab, 0, 2);
    RecordTabs->SetTabIndex(tab);
    // Called directly, so the right page is in front even when SetTabIndex reports no change.
    recordTabsChange(tab);
}

void TPlannerForm::SaveSettings()
{
    SaveToolbarsAndExpandedNodes(this, vstPlannersTree, QStringLiteral("PlannersTreeExpandedNodes"), QStringLiteral("planner"));
    CaptureWindowPlacement(*this, FSettings);
    // isVisibleTo tells whether the header would show if the window did. A plain isVisible would
    // record it as hidden whenever the window itself is not on the screen.
    FSettings.SectionHeaderVisible = PanelSectionHeader()->isVisibleTo(this);
    FSettings.StatusBarVisible = tbStatusBar()->isVisibleTo(this);
    FSettings.OverlayAppColor = OverlayAppColor;
    FSettings.OverlayTaskColor = OverlayTaskColor;
    FSettings.OverlayAppointments = actOverlayAppointments->isChecked();
    FSettings.OverlayAppOrigColor = actOverlayAppOrigColor->isChecked();
    FSettings.OverlayTasks = actOverlayTasks->isChecked();
    FSettings.OverlayTaskOrigColor = actOverlayTaskOrigColor->isChecked();
    for (int n = 0; n < int(FSettings.GridSwitches.size()); ++n)
        FSettings.GridSwitches[size_t(n)] = DisplaySwitch(n);
    // Asked relative to Panel25, because that panel is itself hidden while the folder page is in
    // front, and the legend must not be stored as off for that reason.
    FSettings.LegendVisible = PanelLegend->isVisibleTo(Panel25);
    FSettings.DetailsShrunken = SplitterPlannerDet->Shrunken();
    FSettings.LeftShrunken = SplitterPlanner->Shrunken();
    // Only an open panel gives a height worth keeping; a collapsed one leaves the remembered value
    // alone.
    if (!FSettings.DetailsShrunken && PanelPlannerDet->height() > 1)
        FSettings.DetailsHeight = PanelPlannerDet->height();
    try {
        TvelmRegistry registry(MainSettingsFile());
        const QString section = QString::fromLatin1(kPlannerSection);
        WriteToolbarVisibility(registry, section, {TBXToolbar15, TBXToolbar13}, this);
        // When the section cannot be opened for writing, the planner settings are left as they
        // were and the close goes on.
        if (!registry.OpenKey(section, true))
            return;
        WritePlannerSettings(registry, FSettings);
        registry.UpdateFile();
    } catch (const std::exception& e) {
        // A close is never refused for its settings.
        qWarning("The planner window's settings were not saved: %s", e.what());
    }
}

// ---- Showing and closing

void TPlannerForm::FirstShow()
{
    ApplyTheme();
    // The constructor's call does nothing if the folders are not open by then, so it is repeated
    // here before a node is selected.
    AddRootNode();
    if (!dm || !foldersOpen())
        return;
    // Goes back to the node that NavigatorNodeChanged last recorded in the data module, with the
    // top folder's type passed for the fallback.
    SelectLastOrTopFolder(*vstPlannersTree, dm->DatabaseState.LastPlannerFolderId, kTopType);
    UpdateNavigatorActions();
}

void TPlannerForm::closeEvent(QCloseEvent* Event)
{
    // Saved while the widgets still exist: WA_DeleteOnClose destroys the window once the close has
    // been accepted.
    SaveSettings();
    Event->accept();
}

// ---- The navigator

bool TPlannerForm::foldersOpen() const
{
    return dm && dm->Folders && dm->Folders->GetActive();
}

bool TPlannerForm::mayEditPlanner() const
{
    // Without a data module there is no right to edit, so the grid stays read-only and the editing
    // commands stay hidden.
    return dm && dm->HasPermission(kEditPlannerRight);
}

int TPlannerForm::currentPlannerId() const
{
    // -1 stands for no current planner. The commands test for it before they read or write events.
    return dm ? dm->DatabaseState.CurrentPlannerID : -1;
}

void TPlannerForm::AddRootNode()
{
    if (!foldersOpen())
        return;
    // The top folder, made once when the database has none, under the name
    // the window gives it; then the tree as every section's is set up.
    if (dm->GetFolderIdByType(kTopType) == 0)
        dm->AddFolder(0, kTopType, QString(), 0, 0, 16, QStringLiteral("Year Planners"));
    SetUpNavigatorRoot(*this, *vstPlannersTree, 7, QStringLiteral("Year Planners"), kTopType, 16);
}

void TPlannerForm::NavigatorNodeChanged(TNavigatorTree*, TNavNode* Node)
{
    const TNavNodeData* data = Node ? Node->Data() : nullptr;
    if (dm && data)
        dm->DatabaseState.LastPlannerFolderId = data->Id;
    // Comes before the updates because it sets FShownType, on which PlannerShown and so the
    // planner commands depend. A null node leaves the shown planner as it is.
    OpenPlanner(data);
    UpdateNavigatorActions();
    UpdatePlannerActions();
}

void TPlannerForm::UpdateNavigatorActions()
{
    // Lets the method be called before the actions have been built.
    if (!actNavAddFolder)
        return;
    TNavNode* node = vstPlannersTree->FocusedNode();
    const TNavNodeData* data = node ? node->Data() : nullptr;
    const bool focused = foldersOpen() && data;
    const bool editable = focused && editableType(data->FolderType);
    actNavAddFolder->setEnabled(focused);
    actNavAddSubFolder->setEnabled(focused);
    const bool mayAdd = dm && dm->HasPermission(kAddPlannerRight);
    actNavAddNewPlanner->setVisible(mayAdd);
    actNavAddNewPlanner->setEnabled(focused && mayAdd);
    actNavRename->setEnabled(editable);
    actNavProperties->setEnabled(focused && (data->FolderType == kTopType || editable));
    // Once the children are loaded their count decides. Before that the node only knows whether it
    // can expand, so an unopened folder with content is not offered for deletion.
    actNavDelete->setEnabled(editable && (node->ChildrenLoaded() ? node->Count() == 0 : !node->CanExpand()));
    const TNavNode* parent = node ? node->Parent() : nullptr;
    // Rows count from 0, so the first child cannot move up. Of three siblings the last has row 2,
    // and 2 + 1 is not below 3, so it cannot move down; a node without a parent cannot move down
    // either.
    actNavMoveUp->setEnabled(focused && node->Row() > 0);
    actNavMoveDown->setEnabled(focused && parent && node->Row() + 1 < parent->Count());
}

TNavNode* TPlannerForm::AddNavigatorNode(TPlannerAdd Command, const QString& Name)
{
    // Refreshed first because the action's enabled state is the test below. A call from code is
    // thus held to the same rules and rights as a click.
    UpdateNavigatorActions();
    QAction* action = Command == TPlannerAdd::Folder      ? actNavAddFolder
                      : Command == TPlannerAdd::SubFolder ? actNavAddSubFolder
                                                          : actNavAddNewPlanner;
    TNavNode* focused = vstPlannersTree->FocusedNode();
    if (!action->isEnabled() || !focused || !focused->HasData())
        return nullptr;
    const int type = Command == TPlannerAdd::Planner ? kPlannerType : kFolderType;
    // "Add Folder" puts the folder beside the node; beside the root it goes
    // under the root (the data module's rule for a missing parent).
    TNavNode* receiver = Command == TPlannerAdd::Folder ? focused->Parent() : focused;
    TNavNode* node = AddNumberedFolderNode(*vstPlannersTree, receiver, Command == TPlannerAdd::Folder, type, Name);
    UpdateNavigatorActions();
    return node;
}

void TPlannerForm::renameFocusedNode()
{
    TNavNode* node = vstPlannersTree->FocusedNode();
    // Repeats the tests behind actNavRename, so the root and a node without data are passed over
    // even if the action's state is out of date.
    if (foldersOpen() && node && node->HasData() && editableType(node->Data()->FolderType))
        RenameNavigatorNode(*vstPlannersTree, node, KindWord(node->Data()->FolderType));
}

bool TPlannerForm::MoveFocusedNode(bool Up)
{
    if (!foldersOpen() || !MoveNavigatorNode(*vstPlannersTree, vstPlannersTree->FocusedNode(), Up))
        return false;
    // The move changes the node's row, on which the states of Move Up and Move Down depend.
    UpdateNavigatorActions();
    return true;
}

bool TPlannerForm::DeleteFocusedNode()
{
    // With a node editor open in the tree, the command does nothing, so deleting text in a name
    // cannot delete the node.
    if (!foldersOpen() || vstPlannersTree->NodeEditor())
        return false;
    TNavNode* node = vstPlannersTree->FocusedNode();
    const TNavNodeData* data = node ? node->Data() : nullptr;
    if (!data || !editableType(data->FolderType))
        return false;
    vstPlannersTree->FocusAndSelect(node);
    const int id = data->Id;
    const int type = data->FolderType;
    const QString kind = KindWord(type);
    // The database is asked, not just the tree, because a node whose children were never loaded
    // does not show them.
    if (dm->FolderHasChildren(id)) {
        DynaMessOK(mkInformation, DeleteRefusedText(type));
        return false;
    }
    if (DynaMessCustom2DontShow(dm->Options.ConfirmDeleteItem, mkWarning, DeleteWarningText(data->Name, type),
                                QString(), DeleteButtonCaption(type), QStringLiteral("&Cancel")) != mrYesSlot)
        return false;
    // Looked up while the node is still in the tree, as its position is gone after RemoveNode. The
    // node above takes the focus afterwards, if there is one.
    TNavNode* above = vstPlannersTree->NodeAt(vstPlannersTree->indexAbove(vstPlannersTree->IndexOf(node)));
    bool deleted = false;
    QString error;
    try {
        // A planner's events go with it; before, they stayed behind where
        // nothing could reach them.
        deleted = type == kPlannerType ? DeletePlannerWithEvents(*dm, id) : dm->DeleteFolderAndItems(id, QString());
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    if (!deleted) {
        // An exception's text wins; otherwise the database's last error is used. When both are
        // empty the message ends after its first sentence.
        if (error.isEmpty() && dm->Zentv)
            error = QString::fromStdString(dm->Zentv->LastError);
        DynaMessOK(mkError, QStringLiteral("The %1 could not be deleted.%2")
                                .arg(kind.toLower(), error.isEmpty() ? QString() : QStringLiteral("\n\n") + error));
        return false;
    }
    // The deleted planner was the current one. Its items leave the grid with FLoading raised, so
    // the source's reports write nothing, and the ids and FShownType are reset so that
    // PlannerShown turns false and no command reaches for the missing planner.
    if (type == kPlannerType && currentPlannerId() == id) {
        FLoading = true;
        SPPlannerSource1.Clear();
        FLoading = false;
        dm->DatabaseState.CurrentPlannerID = -1;
        dm->DatabaseState.CurrentPlannerEventDBId = -1;
        FShownType = 0;
    }
    // The tree changes only after the database has confirmed the deletion, so a failure above
    // leaves the node in place.
    vstPlannersTree->Model()->RemoveNode(node);
    if (above)
        vstPlannersTree->FocusAndSelect(above);
    UpdateNavigatorActions();
    return true;
}

// ---- The planner

bool TPlannerForm::PlannerShown() const
{
    // FShownType comes from the last node OpenPlanner handled, so this is false while a folder
    // page is shown.
    return dm && dm->Connected() && FShownType == kPlannerType;
}

void TPlannerForm::OpenPlanner(const TNavNodeData* Node)
{
    // A null node or a closed database leaves the view, the items and FShownType unchanged.
    if (!dm || !dm->Connected() || !Node)
        return;
    ClearEventPreview();
    FShownType = Node->FolderType;
    if (FShownType != kPlannerType) {
        // For a folder or the root the grid's items are dropped as well, so no event of the former
        // planner can be selected or saved behind the folder page.
        if (FShownType == kTopType || FShownType == kFolderType)
            ShowFolderBlocks(*Node);
        FLoading = true;
        SPPlannerSource1.Clear();
        FLoading = false;
        UpdatePlannerActions();
        return;
    }
    showPanel(Panel25);
    // From here to the end of the method the source and the selection change under FLoading, so
    // neither ItemSourceSave, ItemSourceDelete nor SelectionStep takes the loading for the user's
    // work.
    FLoading = true;
    SPPlannerSource1.Clear();
    PlannerGrid->ClearSelection();
    QStringList categories;
    try {
        TPlannerLook look;
        // The events are read only when a look was found for this planner; otherwise the grid
        // stays empty and keeps its former colours.
        if (ReadPlannerLook(*dm->PlannerProperties, Node->Id, look)) {
            TYearPlannerColors& colours = PlannerGrid->Colors;
            colours.Background = colourOf(look.PlannerBackColor);
            colours.EvenMonth = colourOf(look.EvenMonthColor);
            colours.OddMonth = colourOf(look.OddMonthColor);
            colours.MonthBorder = colourOf(look.MonthBorderColor);
            colours.WeekEnd = colourOf(look.WeekEndColor);
            colours.WeekEndFont = colourOf(look.WeekEndFontColor);
            colours.DayHeadings = colourOf(look.HeadingBackColor);
            // The month headings are kept in the look's HeadingFontColor, here and in
            // SavePlannerProperties. A stored 0 or negative value gives the button face colour.
            colours.MonthHeadings = look.HeadingFontColor > 0 ? colourOf(look.HeadingFontColor) : clBtnFace;
            // A stored year the control cannot show opens on today's year.
            const int year = look.PlannerYear >= TYearPlanner::kMinYear && look.PlannerYear <= TYearPlanner::kMaxYear
                                 ? look.PlannerYear
                                 : DecodeDate(Today()).year;
            PlannerGrid->SetYear(year);
            SetPlannerView(look.PlannerView);
            for (int n = 0; n < kPlannerTypeCount; ++n) {
                const TPlannerLook::TType& stored = look.Types[size_t(n)];
                TYearPlannerEventType& type = PlannerGrid->EventTypes[size_t(n)];
                type.FontColor = colourOf(stored.FontColor);
                // Equal colours would hide the name: the fill becomes the window's.
                type.BackColor = stored.BackColor == stored.FontColor ? clWindow : colourOf(stored.BackColor);
                type.Name = stored.Name;
            }
            // The colours and type names above were written straight into the grid's fields, so
            // the grid has to be told about them.
            PlannerGrid->ColorsChanged();
            SPPlannerSource1.BeginUpdate();
            for (const TPlannerEventRow& row : ReadPlannerEvents(*dm->Zentv, Node->Id)) {
                // Collected before the filter is applied, so the filter menu offers all categories
                // of this planner even while one of them is chosen.
                AddCategoryOnce(categories, row.EventCategory);
                // The comparison is exact and uses the stored caption, so a filter picked from the
                // menu must carry the doubled ampersand too.
                if (CategoryFilter == QLatin1String("All Items") || CategoryFilter == row.EventCategory)
                    SPPlannerSource1.Add(PlannerEventItem(row));
            }
            // Added inside the same BeginUpdate and EndUpdate pair as the events, so the grid
            // takes both in one update.
            addOverlays();
            SPPlannerSource1.EndUpdate();
        }
    } catch (const std::exception& error) {
        SPPlannerSource1.EndUpdate();
        DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
    }
    // Runs after a failed read as well, with the categories collected up to that point.
    BuildCategoryFilterMenu(categories);
    pb->update();
    FLoading = false;
    UpdatePlannerActions();
}

// Changes the screen only. Commands that pick a period call SavePlannerProperties afterwards,
// while OpenPlanner does not, since it shows what was just read.
void TPlannerForm::SetPlannerView(int View)
{
    PlannerGrid->SetView(View);
    // The grid's own months after SetView go into PlannerViewMonths together with the view, and
    // what comes back is set explicitly before the new layout.
    int first = PlannerGrid->FirstMonth(), count = PlannerGrid->MonthCount();
    PlannerViewMonths(View, first, count);
    PlannerGrid->SetMonths(first, count);
    PlannerGrid->Relayout();
}

void TPlannerForm::SavePlannerProperties()
{
    // Without the edit right nothing is stored, so a user who may only read can still change the
    // period on the screen, but it is back to the stored one when the planner is next opened.
    if (!PlannerShown() || currentPlannerId() == -1 || !mayEditPlanner())
        return;
    const TYearPlannerColors& colours = PlannerGrid->Colors;
    TPlannerLook look;
    look.PlannerBackColor = storedOf(colours.Background);
    look.EvenMonthColor = storedOf(colours.EvenMonth);
    look.OddMonthColor = storedOf(colours.OddMonth);
    look.MonthBorderColor = storedOf(colours.MonthBorder);
    look.WeekEndColor = storedOf(colours.WeekEnd);
    look.WeekEndFontColor = storedOf(colours.WeekEndFont);
    look.HeadingBackColor = storedOf(colours.DayHeadings);
    look.HeadingFontColor = storedOf(colours.MonthHeadings);
    // The look is built from what the grid holds now, so a value OpenPlanner replaced, such as an
    // unusable year turned into today's, is stored by the next save.
    look.PlannerYear = PlannerGrid->Year();
    look.PlannerView = PlannerGrid->View();
    for (int n = 0; n < kPlannerTypeCount; ++n) {
        const TYearPlannerEventType& type = PlannerGrid->EventTypes[size_t(n)];
        look.Types[size_t(n)] = {storedOf(type.BackColor), storedOf(type.FontColor), type.Name};
    }
    try {
        WritePlannerLook(*dm->PlannerProperties, currentPlannerId(), look);
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
    }
}

// Waits for the event loop because the callers are still inside a report from the source and hold
// a reference to one of its items, which OpenPlanner's Clear would remove. With this window as the
// timer's context, the call is dropped if the window is destroyed first.
void TPlannerForm::reopenLater()
{
    // What the grid shows follows the rows again once the report is over.
    QTimer::singleShot(0, this, [this] {
        if (vstPlannersTree->FocusedNode())
            OpenPlanner(vstPlannersTree->FocusedNode()->Data());
    });
}

void TPlannerForm::ItemSourceSave(TYearPlannerItem& Item, TYearPlannerSave)
{
    // Changes made by the window itself end here, which keeps loading, adding and editing from
    // writing rows a second time.
    if (FLoading || !dm || !dm->Connected())
        return;
    // A task laid over the planner belongs to another table, so its move is saved by its own
    // method and not as a planner event.
    if (IsTaskOverlayLink(Item.Link)) {
        saveTaskMove(Item);
        return;
    }
    // Appointments laid over the planner are never written back.
    if (Item.Link != PlannerEventLink())
        return;
    bool written = false;
    QString error;
    try {
        // A negative Tag marks an item that has no row yet. It is appended with the type selected
        // in the legend; an item with a row id only has its move written.
        if (Item.Tag < 0) {
            FLoading = true;
            const int id = AppendControlEvent(*dm->PlannerRecs, currentPlannerId(), Item, LegendType());
            FLoading = false;
            if (id >= 0) {
                dm->DatabaseState.CurrentPlannerEventDBId = id;
                // The item now carries its row id, so its next save takes the move branch and does
                // not append a second row.
                Item.Tag = id;
                Item.Type = LegendType();
                written = true;
            }
        } else {
            written = WriteEventMove(*dm->PlannerRecs, Item);
        }
    } catch (const std::exception& e) {
        // The append may have thrown between the two assignments. Without this reset the window
        // would ignore all later changes in the grid.
        FLoading = false;
        error = QString::fromLocal8Bit(e.what());
    }
    if (!written) {
        if (error.isEmpty())
            error = QString::fromStdString(dm->Zentv->LastError);
        // A vanished row is skipped quietly; a refused write is told.
        if (!error.isEmpty())
            DynaMessOK(mkError, QStringLiteral("The event could not be saved.\n\n") + error);
        // The grid still shows the change that did not reach the database; reading the planner
        // again puts the stored state back.
        reopenLater();
    } else {
        ShowCurrentEventDetails();
    }
    UpdatePlannerActions();
}

void TPlannerForm::ItemSourceDelete(TYearPlannerItem& Item)
{
    if (FLoading || !dm || !dm->Connected())
        return;
    // Only the current event's row is deleted. Overlay items, items without a row and an item that
    // is not the current event leave the database untouched.
    if (Item.Link != PlannerEventLink() || Item.Tag < 0 || Item.Tag != dm->DatabaseState.CurrentPlannerEventDBId)
        return;
    try {
        // A false result with no database error means there is nothing to tell, so only a real
        // error is shown.
        if (!DeletePlannerEvent(*dm->PlannerRecs, Item.Tag) && !dm->Zentv->LastError.empty()) {
            DynaMessOK(mkError, QStringLiteral("The event could not be deleted.\n\n") +
                                    QString::fromStdString(dm->Zentv->LastError));
            // The row is still in the database, so the planner is read again to bring the item
            // back into the grid.
            reopenLater();
        }
    } catch (const std::exception& e) {
        DynaMessOK(mkError, QStringLiteral("The event could not be deleted.\n\n") + QString::fromLocal8Bit(e.what()));
        reopenLater();
    }
}

void TPlannerForm::BuildCategoryFilterMenu(const QStringList& Categories)
{
    smCatFilter->clear();
    const auto addEntry = [this](const QString& Caption) {
        QAction* entry = smCatFilter->addAction(Caption);
        // The active filter is shown in bold. If no event has that category any more, no entry is
        // bold, but the menu's title still names the filter.
        if (Caption == CategoryFilter) {
            QFont bold = entry->font();
            bold.setBold(true);
            entry->setFont(bold);
        }
        connect(entry, &QAction::triggered, this, [this, Caption] { ChooseCategoryFilter(Caption); });
    };
    addEntry(QStringLiteral("All Items"));
    smCatFilter->addSeparator();
    for (const QString& category : Categories)
        addEntry(category);
    smCatFilter->addSeparator();
    if (QAction* editor = dm ? dm->Action(QStringLiteral("actPlannerEventCategories")) : nullptr)
        smCatFilter->addAction(editor);
    smCatFilter->addSeparator();
    smCatFilter->addAction(QStringLiteral("Cancel"));
    smCatFilter->setTitle(CategoryFilter);
}

void TPlannerForm::ChooseCategoryFilter(const QString& Caption)
{
    // Caption may belong to a menu entry that is replaced when the planner is opened again, so it
    // is copied and used before the node is activated.
    CategoryFilter = Caption;
    smCatFilter->setTitle(Caption);
    // Activating the focused node again, not just filtering the shown items, is what brings back
    // events that the former filter had left out.
    if (dm && vstPlannersTree->FocusedNode())
        dm->ActivateNavigatorNode(vstPlannersTree, vstPlannersTree->FocusedNode());
}

// ---- The planner's commands

int TPlannerForm::LegendType() const
{
    // This is the type a new event gets, both when it is drawn in the grid and when AddEvent
    // presets the dialog.
    return pb->SelectedType();
}

void TPlannerForm::SetLegendType(int Type)
{
    pb->SetSelectedType(Type);
}

void TPlannerForm::UpdatePlannerActions()
{
    if (!actAddEvent)
        return;
    const bool shown = PlannerShown();
    const bool edit = mayEditPlanner();
    const bool current = dm && dm->DatabaseState.CurrentPlannerEventDBId != -1;
    actAddEvent->setVisible(edit);
    actAddEvent->setEnabled(shown && edit);
    // Without the right these commands disappear; with it they stay visible but are disabled until
    // an event is current.
    for (QAction* action : {actEditEvent, actDeleteEvent}) {
        action->setVisible(edit);
        action->setEnabled(shown && current && edit);
    }
    actCustomizePlanner->setVisible(edit);
    actCustomizePlanner->setEnabled(shown && edit);
    actShowLegends->setEnabled(shown);
    actShowLegends->setChecked(PanelLegend->isVisibleTo(Panel25));
    const int view = PlannerGrid->View();
    actPreviousPeriodView->setEnabled(shown && HasPreviousPeriod(view));
    actNextPeriodView->setEnabled(shown && HasNextPeriod(view));
    for (QAction* item : LayoutActions)
        if (item)
            item->setEnabled(shown);
    // Set at each update, so a change of the user's rights reaches the grid without opening the
    // planner again.
    PlannerGrid->SetReadOnly(!edit);
    UpdateOverlayActions();
}

void TPlannerForm::SelectionStep()
{
    if (FLoading || !dm)
        return;
    // A reference into the shared state, so the assignments below change the current event for the
    // whole program and not just a local copy.
    int& current = dm->DatabaseState.CurrentPlannerEventDBId;
    // Of several selected items only the first one counts as the current event.
    const TYearPlannerItem* first = PlannerGrid->SelectedCount() > 0 ? PlannerGrid->SelectedItem(0) : nullptr;
    // Overlay items never become the current event.
    if (!first || first->Link != PlannerEventLink()) {
        // The preview and links are cleared once, when the current event is lost, and not at each
        // further step over empty days.
        if (current != -1) {
            current = -1;
            ClearEventPreview();
            vstPlannerEventLinks->Clear();
            UpdateLinksTabCaption();
        }
    } else if (first->Tag != current) {
        current = first->Tag;
        ShowCurrentEventDetails();
    }
    UpdatePlannerActions();
}

void TPlannerForm::AddEvent()
{
    // Brings the action's state up to date, as it is the test for the right and for a shown
    // planner, including when the grid calls this method directly.
    UpdatePlannerActions();
    if (!actAddEvent->isEnabled() || currentPlannerId() == -1)
        return;
    const TDateTime start = PlannerGrid->SelectionStart(), end = PlannerGrid->SelectionEnd();
    // Negative ends mean that no days are selected. Without days to preset, the dialog is not
    // opened.
    if (start < 0 || end < 0 || end < start)
        return;
    TPlannerEventForm form(PlannerGrid, actCustomizePlanner, this);
    form.SetEventType(LegendType());
    form.SetDays(start, end);
    if (!form.Run())
        return;
    const TPlannerEventValues values = valuesOf(form);
    int id = -1;
    try {
        id = AppendPlannerEvent(*dm->PlannerRecs, currentPlannerId(), values);
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QStringLiteral("The event could not be saved.\n\n") + QString::fromLocal8Bit(error.what()));
        return;
    }
    // A failed append can also come back as a negative id without an exception; the reason is then
    // in the database's last error.
    if (id < 0) {
        DynaMessOK(mkError, QStringLiteral("The event could not be saved.\n\n") +
                                QString::fromStdString(dm->Zentv->LastError));
        return;
    }
    dm->DatabaseState.CurrentPlannerEventDBId = id;
    // The row already exists, so the report about the new item must be ignored; otherwise
    // ItemSourceSave would write to it again.
    FLoading = true;
    SPPlannerSource1.Add({PlannerEventLink(), values.Description, values.StartDate, values.EndDate,
                          values.EventTypeIndex, id});
    FLoading = false;
    UpdatePlannerActions();
}

void TPlannerForm::EditEvent()
{
    UpdatePlannerActions();
    if (!actEditEvent->isEnabled() || currentPlannerId() == -1 || PlannerGrid->SelectedCount() == 0)
        return;
    TYearPlannerItem* item = PlannerGrid->SelectedItem(0);
    const int id = item->Tag;
    dm->DatabaseState.CurrentPlannerEventDBId = id;
    TVelmDBTable& records = *dm->PlannerRecs;
    TPlannerEventForm form(PlannerGrid, actCustomizePlanner, this);
    try {
        // The row may have been deleted elsewhere while its item was still in the grid; then no
        // dialog opens.
        if (!records.Locate("id", TVariant::FromInteger(id)))
            return;
        // Preset from the row and not from the grid's item, because the item does not carry the
        // category or the comments.
        form.SetEventType(records.GetAsInteger("EventTypeIndex"));
        form.SetDescription(records.GetAsWideString("Description"));
        form.SetDays(records.GetAsDateTime("StartDate"), records.GetAsDateTime("EndDate"));
        form.SetCategoryCaption(records.GetAsWideString("EventCategory"));
        form.SetCommentsXml(records.GetWideMemo("Notes"));
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
        return;
    }
    if (!form.Run())
        return;
    const TPlannerEventValues values = valuesOf(form);
    bool written = false;
    QString error;
    try {
        written = UpdatePlannerEvent(records, id, values);
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    if (!written) {
        DynaMessOK(mkError, QStringLiteral("The event could not be saved.\n\n") +
                                (error.isEmpty() ? QString::fromStdString(dm->Zentv->LastError) : error));
        return;
    }
    // The planner may have been read again while the dialog was open, and the item destroyed with
    // it. Only the pointer is compared here; the item is not touched unless the source still holds
    // it.
    if (SPPlannerSource1.IndexOf(item) < 0)
        return;
    FLoading = true;
    item->Start = values.StartDate;
    item->End = values.EndDate;
    item->Caption = values.Description;
    item->Type = values.EventTypeIndex;
    // The fields were changed directly, so the source has to announce it for the grid to redraw.
    // FLoading keeps that from becoming another write.
    SPPlannerSource1.Changed();
    FLoading = false;
    ShowCurrentEventDetails();
}

void TPlannerForm::DeleteEvent()
{
    UpdatePlannerActions();
    if (!actDeleteEvent->isEnabled() || currentPlannerId() == -1)
        return;
    if (DynaMessCustom2DontShow(dm->Options.ConfirmDeleteItem, mkWarning,
                                QStringLiteral("Are you sure you want to delete this event? Once deleted, you will "
                                               "not be able to retrieve it."),
                                QString(), QStringLiteral("&Delete Event"), QStringLiteral("&Cancel")) != mrYesSlot)
        return;
    if (PlannerGrid->SelectedCount() > 0)
        SPPlannerSource1.Remove(PlannerGrid->SelectedItem(0));
    UpdatePlannerActions();
}

void TPlannerForm::CustomizePlanner()
{
    UpdatePlannerActions();
    if (!actCustomizePlanner->isEnabled() || currentPlannerId() == -1)
        return;
    TfrmPlannerColors dialog(this);
    dialog.Planner = PlannerGrid;
    dialog.LoadFromPlanner();
    // The dialog works on the grid it was given. Only a true result stores the look, and the
    // legend is repainted because it draws the same types.
    if (dialog.Run()) {
        SavePlannerProperties();
        pb->update();
    }
}

void TPlannerForm::ChooseLayout(int View)
{
    if (!PlannerShown())
        return;
    // The view changes first, since SavePlannerProperties takes the view to store from the grid.
    SetPlannerView(View);
    SavePlannerProperties();
    UpdatePlannerActions();
}

void TPlannerForm::PreviousPeriod()
{
    UpdatePlannerActions();
    // Disabled where no earlier period exists, so PreviousPeriodView is called only for a view
    // that HasPreviousPeriod accepts.
    if (!actPreviousPeriodView->isEnabled())
        return;
    SetPlannerView(PreviousPeriodView(PlannerGrid->View()));
    SavePlannerProperties();
    UpdatePlannerActions();
}

void TPlannerForm::NextPeriod()
{
    UpdatePlannerActions();
    if (!actNextPeriodView->isEnabled())
        return;
    SetPlannerView(NextPeriodView(PlannerGrid->View()));
    SavePlannerProperties();
    UpdatePlannerActions();
}

void TPlannerForm::ToggleLegend()
{
    // The state is read relative to Panel25, so the switch works on the legend's own setting even
    // if that panel is not in front.
    PanelLegend->setVisible(!PanelLegend->isVisibleTo(Panel25));
    UpdatePlannerActions();
}

void TPlannerForm::PlannerGridMouseUp(Qt::MouseButton Button, int X, int Y)
{
    if (Button != Qt::LeftButton)
        return;
    // The control has stepped the year on its strip; the look keeps it.
    if (Y <= 12 && (X <= 10 || (X >= 30 && X <= 40))) {
        SavePlannerProperties();
        return;
    }
    const TDateTime start = PlannerGrid->SelectionStart(), end = PlannerGrid->SelectionEnd();
    // Dragging over free days opens the dialog only when the range is longer than one day: 10 to
    // 12 does, 10 to 11 does not. A selected event means the user was handling that event, so no
    // new one is started.
    if (Y >= 18 && X >= 40 && PlannerGrid->SelectedCount() == 0 && start >= 0 && end >= 0 && end - start > 1)
        AddEvent();
}

void TPlannerForm::PlannerGridDblClick()
{
    if (!mayEditPlanner())
        return;
    // On free days a double click adds an event, on an event it edits it. Both methods check the
    // action's state again.
    if (PlannerGrid->SelectedCount() == 0)
        AddEvent();
    else
        EditEvent();
}

void TPlannerForm::RemovePlannerEvents(const std::vector<int>& Ids)
{
    // Only the items leave the grid. With FLoading raised ItemSourceDelete ignores the reports, so
    // no row is deleted from here.
    FLoading = true;
    // Counts down because a removal shifts the items behind it; counting up would skip the one
    // that moves into the gap.
    for (int i = SPPlannerSource1.Count() - 1; i >= 0; --i) {
        TYearPlannerItem* item = SPPlannerSource1.Item(i);
        // The link is tested as well as the Tag, so an overlay item that happens to carry a listed
        // number stays.
        if (item->Link == PlannerEventLink() && std::find(Ids.begin(), Ids.end(), item->Tag) != Ids.end())
            SPPlannerSource1.Remove(item);
    }
    FLoading = false;
}

void RegisterPlannerSection()
{
    // The factory makes the window without an owner. It frees itself on closing through
    // WA_DeleteOnClose, set in its constructor.
    RegisterSectionWindow(7, [](int) -> TBaseSubForm* { return new TPlannerForm; });
}
