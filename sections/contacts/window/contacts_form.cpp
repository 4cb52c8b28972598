// The contacts window (see contacts_form.h).
#include "sections/contacts/window/contacts_form.h"

#include "app/datamodule/dm.h"
#include "app/folders/nav_node_data.h"
#include "app/links/link_types.h"
#include "app/links/related_links_list.h"
#include "app/navigator/item_roles.h"
#include "app/navigator/locate.h"
#include "app/navigator/navigator_drag.h"
#include "app/navigator/paged_list_view.h"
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
#include "foundation/launch/link_launcher.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/winutils/desktop_checks.h"
#include "foundation/winutils/tree_nodes.h"
#include "platform/cardgrid/contact_grid.h"
#include "foundation/folders/folders.h"
#include "sections/contacts/window/contact_entries.h"
#include "sections/contacts/window/contact_entries_model.h"
#include "sections/contacts/window/contact_list_pages.h"
#include "sections/contacts/window/contact_list_statement.h"
#include "sections/finance/frame/card_view_commands.h"
#include "sections/finance/frame/navigator_folders.h"
#include "sections/finance/frame/record_tabs.h"
#include "sections/finance/frame/section_layout.h"
#include "platform/richtext/actions/rich_ruler.h"
#include "sections/notes/editor/note_edit_form.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/forms/section/section_frame_parts.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QSpinBox>
#include <QStackedLayout>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QWidgetAction>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Handed to HasPermission in LoadContactList. Without this right the top folder lists nothing,
// while a single contact folder is read without this test.
constexpr int kAccessContactsRoot = 92;
constexpr int kEditContacts = 35;
// Names the settings section for the toolbars' visibility. LoadSettings and SaveSettings must use
// the same one, or the stored state is not found again.
const QString kSection = QString::fromLatin1(kContactsSettingsSection);

void showError(const std::exception& Error) { DynaMessOK(mkError, QString::fromLocal8Bit(Error.what())); }

// The contacts table back to browsing after a failed write.
void cancelContacts()
{
    // Nothing can be cancelled without the data module or with the table closed, so both cases
    // return quietly.
    if (!dm || !TableOpen(dm->Contacts))
        return;
    // The callers are already handling a failed write when they come here. A second exception out
    // of Cancel would keep them from showing the first error, so it is caught and only logged.
    try {
        dm->Contacts->Cancel();
    } catch (const std::exception& e) {
        qWarning("The contacts table could not be put back to browsing: %s", e.what());
    }
}

// The list drags its selected entries onto a navigator folder.
class TContactListView : public TPagedListView {
public:
    using TPagedListView::TPagedListView;

protected:
    // The actions that Qt offers are ignored. The whole drag is made by StartItemListDrag, tagged
    // with the same source as the cards' drag in startGridDrag, so a drop target sees both views
    // as the contacts list.
    void startDrag(Qt::DropActions) override { StartItemListDrag(*this, TNavDragSource::ContactsList); }
};

// The related-links list takes dropped files.
class TContactLinksView : public TRelatedLinksList {
public:
    // OnDrop receives the local paths of a drop and may be empty, in which case drops are accepted
    // but go nowhere. The view knows nothing of contacts itself; the window links the files.
    explicit TContactLinksView(QWidget* Parent, std::function<void(const QStringList&)> OnDrop)
        : TRelatedLinksList(Parent), FOnDrop(std::move(OnDrop))
    {
        setAcceptDrops(true);
        setDragDropMode(QAbstractItemView::DropOnly);
    }

protected:
    void dragEnterEvent(QDragEnterEvent* Event) override
    {
        // Only data that carries URLs is taken. Anything else is left unaccepted, so Qt shows that
        // it cannot be dropped here.
        if (Event->mimeData()->hasUrls())
            Event->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* Event) override
    {
        // Moves have to be accepted as well as the enter event, because the item view's own
        // handling would ask the model whether it takes the data.
        if (Event->mimeData()->hasUrls())
            Event->acceptProposedAction();
    }
    void dropEvent(QDropEvent* Event) override
    {
        // Web addresses are left out: a drop of C:/a.pdf together with an https address hands on
        // the one path. A drop with no local file is still accepted but calls nothing.
        QStringList files;
        for (const QUrl& url : Event->mimeData()->urls())
            if (url.isLocalFile())
                files << url.toLocalFile();
        Event->acceptProposedAction();
        if (!files.isEmpty() && FOnDrop)
            FOnDrop(files);
    }

private:
    std::function<void(const QStringList&)> FOnDrop;
};

}  // namespace

// The order of the steps matters. The body comes first, since the actions are attached to the list
// and the grid and the card commands take the grid by reference. The menus come after the other
// builders because they collect their actions, and LoadSettings sets the state of controls and
// actions, so all of them must exist by then. The list itself is not filled here but when a
// navigator node is activated.
TContactsForm::TContactsForm(QWidget* Owner) : TBaseSubForm(Owner)
{
    setObjectName(QStringLiteral("TContactsForm"));
    setWindowTitle(QStringLiteral("Velm Zentavo  - Contacts"));
    // The window destroys itself once a close is accepted, so whoever keeps a pointer to it needs
    // a guarded one, as the idle update below does.
    setAttribute(Qt::WA_DeleteOnClose);
    // Without a database the query stays null. LoadContactList makes it on demand if the
    // connection appears later.
    if (dm && dm->Zentv)
        FListQuery = std::make_unique<TVelmDBQuery>(dm->Zentv.get());
    FModel = new TContactEntriesModel(this);
    // The cards read on as they are scrolled (fillCardView); the list view
    // asks for more as it is scrolled, but not while the cards stand in its
    // place.
    FModel->MoreRows = [this] { return FPages != nullptr && !FCardMode; };
    FModel->ReadMoreRows = [this] { readMoreContacts(FPageRows); };
    // A flag's name is looked up when the model asks for it. Without the data module the name is
    // empty rather than an error.
    FModel->FlagName = [](int FlagId) {
        QString name;
        if (dm)
            dm->GetFlagName(FlagId, false, name);
        return name;
    };
    if (dm) {
        FModel->FlagImages = dm->ImageListFlagMarkers;
        FModel->HeaderImages = dm->ImageListSmall;
    }
    buildBody();
    buildActions();
    buildViewActions();
    buildRecordCommands();
    buildTransferCommands();
    buildMarks();
    buildMenus();
    RecordTabs->SetTabStyle(tsSingleSlant);
    // Zero means no letter filter, and it is one of the conditions for reading the list in pages
    // (see pagedListFits). The settings do not restore a letter, so each new window starts
    // unfiltered.
    FLetterFilterIndex = 0;
    FPreviewTemplatePath = ProgramFolder() + QStringLiteral("/System/PreviewCards/Contact/Details.html");
    LoadSettings();
    BuildFolderTree();
    if (dm)
        dm->LoadTreeExpandedNodes(QStringLiteral("ContactsTreeExpandedNodes"), vstContactsTree);
    placeBody();
    // The idle update of the program's actions keeps these current too (a
    // disabled action's shortcut does not fire).
    if (dm)
        dm->ActionUpdates.push_back([window = QPointer<TContactsForm>(this)] {
            // The callback stays in the data module's list after the window has gone. The QPointer
            // turns null at that moment, and the call then does nothing.
            if (window)
                window->UpdateContactActions();
        });
}

TContactsForm::~TContactsForm()
{
    // The entries point into the grid's cards: the list goes first.
    FModel->Clear();
}

// The list view is handed out even while the cards are shown. It holds the selection and the
// current entry for both views, and the grid is kept in step with it.
QAbstractItemView* TContactsForm::ItemList() const { return vstContactsList; }

// ---- Building

void TContactsForm::buildBody()
{
    auto* body = new QWidget(PanelBodyBack());
    body->setObjectName(QStringLiteral("ContactsBody"));
    body->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The body has no layout of its own. Its resize events reach eventFilter, which calls
    // placeBody to set the three parts by hand.
    body->installEventFilter(this);
    // The spacers are removed so that they do not share the free height with the body. The loop
    // runs from the end because takeAt shifts the later items down by one, and a forward loop
    // would skip the item after each spacer removed.
    if (auto* layout = qobject_cast<QBoxLayout*>(PanelBodyBack()->layout())) {
        for (int i = layout->count() - 1; i >= 0; --i)
            if (layout->itemAt(i)->spacerItem())
                delete layout->takeAt(i);
        layout->insertWidget(1, body, 1);
    }
    PanelContactsNav = new QWidget(body);
    PanelContactsNav->setObjectName(QStringLiteral("PanelContactsNav"));
    SetControlAlign(PanelContactsNav, alLeft);
    SplitterContacts = new TVelmSplitter(body);
    SplitterContacts->setObjectName(QStringLiteral("SplitterContacts"));
    SplitterContacts->SetAlign(alLeft);
    // The width is stored only while the pane is open. A collapsed pane is one pixel wide, and
    // storing that would lose the width to return to.
    SplitterContacts->OnMoved = [this] {
        if (!SplitterContacts->Shrunken() && PanelContactsNav->width() > 1)
            FSettings.NavigatorWidth = PanelContactsNav->width();
        placeBody();
    };
    Panel3 = new QWidget(body);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    // The filter on Panel3 lays out the record pane along its bottom whenever the panel changes
    // size.
    Panel3->installEventFilter(this);
    buildNavigator();
    buildList();
    buildDetails();
}

void TContactsForm::buildNavigator()
{
    auto* layout = new QVBoxLayout(PanelContactsNav);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* dock = new QWidget(PanelContactsNav);
    dock->setObjectName(QStringLiteral("TBXDock5"));
    dock->setProperty("Tag", 5);
    auto* dockLayout = new QHBoxLayout(dock);
    dockLayout->setContentsMargins(0, 0, 0, 0);
    tbNavigator = new QToolBar(dock);
    tbNavigator->setObjectName(QStringLiteral("tbNavigator"));
    tbNavigator->setWindowTitle(QStringLiteral("Navigator Toolbar"));
    tbNavigator->setProperty("Tag", 5);
    dockLayout->addWidget(tbNavigator);
    vstContactsTree = new TNavigatorTree(2, PanelContactsNav);
    vstContactsTree->setObjectName(QStringLiteral("vstContactsTree"));
    vstContactsTree->SetTag(2);
    vstContactsTree->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(dock);
    layout->addWidget(vstContactsTree, 1);
}

// The list and the grid share one stacked layout, so exactly one of them is seen at a time while
// both hold the same entries. The jump bar and the quick search are built last, when the views
// they work on exist.
void TContactsForm::buildList()
{
    auto* layout = new QVBoxLayout(Panel3);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* dock = new QWidget(Panel3);
    dock->setObjectName(QStringLiteral("TBXDock11"));
    dock->setProperty("Tag", 11);
    auto* dockLayout = new QHBoxLayout(dock);
    dockLayout->setContentsMargins(0, 0, 0, 0);
    tbContactsList = new QToolBar(dock);
    tbContactsList->setObjectName(QStringLiteral("tbContactsList"));
    tbContactsList->setWindowTitle(QStringLiteral("Contacts List Toolbar"));
    tbContactsList->setProperty("Tag", 11);
    dockLayout->addWidget(tbContactsList);
    layout->addWidget(dock);

    PanelContactCards = new QWidget(Panel3);
    PanelContactCards->setObjectName(QStringLiteral("PanelContactCards"));
    FListStack = new QStackedLayout(PanelContactCards);
    FListStack->setContentsMargins(0, 0, 0, 0);
    auto* listView = new TContactListView(PanelContactCards);
    // The view calls this when it needs rows that have not been read yet, so that its work does
    // not stop at the last page loaded.
    listView->ReadWholeList = [this] { LoadWholeList(); };
    vstContactsList = listView;
    vstContactsList->setObjectName(QStringLiteral("vstContactsList"));
    // The model has to be set before the selection signals are connected further down. Setting a
    // model gives the view a new selection model, and connections to the former one would no
    // longer fire.
    vstContactsList->setModel(FModel);
    vstContactsList->setRootIsDecorated(false);
    vstContactsList->setItemsExpandable(false);
    // Every row has the same height, so Qt can measure one row for all of them. This matters for a
    // long list.
    vstContactsList->setUniformRowHeights(true);
    vstContactsList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vstContactsList->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstContactsList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    vstContactsList->setDragEnabled(true);
    vstContactsList->setDragDropMode(QAbstractItemView::DragOnly);
    vstContactsList->setContextMenuPolicy(Qt::CustomContextMenu);
    vstContactsList->setIconSize(QSize(16, 16));
    QHeaderView* header = vstContactsList->header();
    header->setSectionsMovable(true);
    header->setSortIndicatorShown(true);
    header->setSectionsClickable(true);
    // A stretched last column would take a width of its own, and SaveSettings would then store
    // that instead of the width the user chose.
    header->setStretchLastSection(false);
    header->setMinimumSectionSize(16);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // These are the built-in widths and visible columns. LoadSettings lays the stored ones over
    // them later.
    restoreColumnLayout();
    // Sorting is done by hand through HeaderClick instead of by the view, because a list read in
    // pages may have to be completed first.
    connect(header, &QHeaderView::sectionClicked, this, [this](int Column) { HeaderClick(Column); });
    // Both signals are needed: the current row can change while the selection stays, and the other
    // way round. One click may raise both, so listSelectionChanged has to cope with running twice
    // for the same entry.
    connect(vstContactsList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { listSelectionChanged(); });
    connect(vstContactsList->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { listSelectionChanged(); });
    connect(vstContactsList, &QTreeView::doubleClicked, this, [this] {
        // A double click with no row selected does nothing. The actions are refreshed before the
        // trigger because a disabled QAction ignores trigger(), and its state may date from before
        // this click.
        if (!vstContactsList->selectionModel()->selectedRows().isEmpty()) {
            UpdateContactActions();
            actEditContact->trigger();
        }
    });
    FListStack->addWidget(vstContactsList);
    buildGrid();
    layout->addWidget(PanelContactCards, 1);
    buildJumpBar();
    buildQuickSearch();
}

// The grid passes its events on to the window: a focus change moves the list's selection, and
// focus changes and scrolling both may read further cards. Each entry has a card here even while
// the list view is shown.
void TContactsForm::buildGrid()
{
    ContactGrid = new TvelmContactGrid(PanelContactCards);
    ContactGrid->setObjectName(QStringLiteral("ContactGrid"));
    ContactGrid->PaintDraggedCells = true;
    ContactGrid->ResizeAllCells = true;
    ContactGrid->ResizeLeft = false;
    ContactGrid->ResizeTop = false;
    ContactGrid->ResizeBottom = false;
    ContactGrid->AutoHeight = true;
    ContactGrid->Orientation = 1;
    ContactGrid->SyncCardWidth = true;
    // This width and the orientation above are start values only. applyGridSettings replaces them
    // when the settings are loaded.
    ContactGrid->DefCellWidth = 200;
    ContactGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    ContactGrid->installEventFilter(this);
    // The list is synchronized first, which brings the record pane to the new contact. The focus
    // may also have moved close to the last card read, so the view is then topped up.
    ContactGrid->OnFocusedCellChanged = [this](TcgGridModel&) {
        SyncListFromGrid();
        fillCardView();
    };
    ContactGrid->OnDoubleClick = [this](TcgGridModel&) { gridDoubleClick(); };
    // The image index of the clicked line tells a telephone number from a link (see
    // gridLaunchHyperLink). A click without line data passes -1.
    ContactGrid->OnLaunchHyperLink = [this](TcgGridModel&, const QString& URL, TcgCellObject*, TcgCellData* Line) {
        gridLaunchHyperLink(URL, Line ? Line->ImageIndex : -1);
    };
    ContactGrid->OnStartDrag = [this](TcgGridModel&) { startGridDrag(); };
    ContactGrid->OnScroll = [this](TcgGridModel&) { fillCardView(); };
    FListStack->addWidget(ContactGrid);
}

void TContactsForm::buildDetails()
{
    SplitterContactsDet = new TVelmSplitter(Panel3);
    SplitterContactsDet->setObjectName(QStringLiteral("SplitterContactsDet"));
    SplitterContactsDet->SetAlign(alBottom);
    PanelContactsDet = new QWidget(Panel3);
    PanelContactsDet->setObjectName(QStringLiteral("PanelContactsDet"));
    SetControlAlign(PanelContactsDet, alBottom);
    // As with the navigator, only the height of an open pane is remembered. SaveSettings relies on
    // this and does not ask the pane for its size.
    SplitterContactsDet->OnMoved = [this] {
        if (!SplitterContactsDet->Shrunken() && PanelContactsDet->height() > 1)
            FSettings.RecordPaneHeight = PanelContactsDet->height();
        placeBody();
    };
    auto* layout = new QVBoxLayout(PanelContactsDet);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    PanelRecordTabs = new QWidget(PanelContactsDet);
    PanelRecordTabs->setObjectName(QStringLiteral("PanelRecordTabs"));
    PanelRecordTabs->setAutoFillBackground(true);
    PanelRecordTabs->setFixedHeight(24);
    PanelRecordTabs->setContextMenuPolicy(Qt::CustomContextMenu);
    auto* tabsLayout = new QHBoxLayout(PanelRecordTabs);
    tabsLayout->setContentsMargins(2, 4, 2, 0);
    RecordTabs = new TvelmTabset(PanelRecordTabs);
    RecordTabs->setObjectName(QStringLiteral("RecordTabs"));
    // The order of the captions is also the order of the pages in FPageStack: 0 details, 1
    // comments, 2 links. RecordTabsChange and listSelectionChanged test these numbers, so a new
    // tab must not be put in between without changing them too.
    for (const char* caption : {"Contact &Details", "Co&mments", "All &Related Links"})
        RecordTabs->TabItems()->Add()->SetCaption(QString::fromLatin1(caption));
    // The index is set before OnChange is attached, so building the tabs does not load a page.
    RecordTabs->SetTabIndex(0);
    RecordTabs->OnChange = [this](TvelmTabset*, int NewTab, bool&) { RecordTabsChange(NewTab); };
    RecordTabs->setContextMenuPolicy(Qt::CustomContextMenu);
    tbRecordTabsToolbar = new QToolBar(PanelRecordTabs);
    tbRecordTabsToolbar->setObjectName(QStringLiteral("tbRecordTabsToolbar"));
    tbRecordTabsToolbar->setWindowTitle(QStringLiteral("Record Tabs"));
    tabsLayout->addWidget(RecordTabs, 1);
    tabsLayout->addWidget(tbRecordTabsToolbar);
    auto* pages = new QWidget(PanelContactsDet);
    FPageStack = new QStackedLayout(pages);
    const char* names[] = {"PanelTab1", "PanelTab2", "PanelTab3"};
    // The loop runs over PanelTabs, so the names above must be at least as many as its elements.
    for (size_t i = 0; i < PanelTabs.size(); ++i) {
        PanelTabs[i] = new QWidget(pages);
        PanelTabs[i]->setObjectName(QString::fromLatin1(names[i]));
        FPageStack->addWidget(PanelTabs[i]);
    }
    auto* linksLayout = new QVBoxLayout(PanelTabs[2]);
    linksLayout->setContentsMargins(0, 0, 0, 0);
    vstContactLinks = new TContactLinksView(PanelTabs[2], [this](const QStringList& Files) { DropFileTarget1Drop(Files); });
    vstContactLinks->setObjectName(QStringLiteral("vstContactLinks"));
    linksLayout->addWidget(vstContactLinks);
    if (dm)
        dm->SetUpRelatedLinksList(vstContactLinks);
    layout->addWidget(PanelRecordTabs);
    layout->addWidget(pages, 1);
    buildCommentsEditor();
}

void TContactsForm::buildCommentsEditor()
{
    // The record pane fills the comments; the editor's rights are set now.
    // The window keeps no layout of its own for it.
    CommentsEditor = EmbedSectionCommentsEditor(PanelTabs[1], dm && dm->HasPermission(kEditContacts));
}

// Null until the comments editor has been embedded, so callers have to test the result.
TvelmRichViewEdit* TContactsForm::GetCommentsEditor() const { return CommentsEditor ? CommentsEditor->rve : nullptr; }

void TContactsForm::buildActions()
{
    // The navigator's commands. F2 and Del reach the tree itself: its edit
    // key starts the in-place editor, and the shared key handler runs
    // actNavDelete.
    actNavAddFolder =
        AddWindowAction(this, "actNavAddFolder", QStringLiteral("Add New Folder"), QStringLiteral("Ctrl+A"));
    actNavAddSubFolder =
        AddWindowAction(this, "actNavAddSubFolder", QStringLiteral("Add New Sub Folder"),
                        QStringLiteral("Ctrl+Shift+A"));
    actNavRename = AddWindowAction(this, "actNavRename", QStringLiteral("Rename"));
    actNavRename->setShortcut(QKeySequence(Qt::Key_F2));
    // With this context F2 is not claimed for the whole window, and the key can still reach the
    // tree when the tree has the focus.
    actNavRename->setShortcutContext(Qt::WidgetShortcut);
    actNavProperties =
        AddWindowAction(this, "actNavProperties", QStringLiteral("Properties..."), QStringLiteral("Ctrl+R"));
    actNavMoveUp = AddWindowAction(this, "actNavMoveUp", QStringLiteral("Move Up"), QStringLiteral("Alt+Up"));
    actNavMoveDown = AddWindowAction(this, "actNavMoveDown", QStringLiteral("Move Down"), QStringLiteral("Alt+Down"));
    actNavDelete = AddWindowAction(this, "actNavDelete", QStringLiteral("Delete"));
    // The window keeps no handler of its own for the tree's refresh.
    actNavRefresh = AddWindowAction(this, "actNavRefresh", QStringLiteral("Refresh Navigator Tree"));
    actNavRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    actNavRefresh->setEnabled(false);
    connect(actNavAddFolder, &QAction::triggered, this, [this] { addFolder(false); });
    connect(actNavAddSubFolder, &QAction::triggered, this, [this] { addFolder(true); });
    // Only folders of type 601 are renamed. The top node, of type 600, has a fixed caption, and a
    // node without data is passed over.
    connect(actNavRename, &QAction::triggered, this, [this] {
        if (TNavNode* node = vstContactsTree->FocusedNode(); node && node->Data() && node->Data()->FolderType == 601)
            vstContactsTree->edit(vstContactsTree->IndexOf(node));
    });
    connect(actNavProperties, &QAction::triggered, this, [this] {
        if (dm)
            dm->ShowFolderProperties(vstContactsTree, vstContactsTree->FocusedNode());
    });
    connect(actNavMoveUp, &QAction::triggered, this, [this] { navMove(true); });
    connect(actNavMoveDown, &QAction::triggered, this, [this] { navMove(false); });
    connect(actNavDelete, &QAction::triggered, this, [this] { navDelete(); });

    // The contact commands.
    actAddContact = AddWindowAction(this, "actAddContact", QStringLiteral("Add Contact"), QStringLiteral("Ctrl+N"));
    actEditContact = AddWindowAction(this, "actEditContact", QStringLiteral("Edit Contact"), QStringLiteral("Ctrl+E"));
    actDeleteContact = AddWindowAction(this, "actDeleteContact", QStringLiteral("Delete Contact"));
    actMoveContacts = AddWindowAction(this, "actMoveContacts", QStringLiteral("Move to..."), QStringLiteral("Ctrl+M"));
    actCreateLinkTo = AddWindowAction(this, "actCreateLinkTo", QStringLiteral("Link to..."), QStringLiteral("Ctrl+L"));
    // Del deletes contacts only where they are shown; the tree keeps its own.
    actDeleteContact->setShortcut(QKeySequence(QKeySequence::Delete));
    // The action is added to both views below, each of which then answers Del when it has the
    // focus. A window-wide shortcut would also fire while a folder is focused in the tree.
    actDeleteContact->setShortcutContext(Qt::WidgetShortcut);
    vstContactsList->addAction(actDeleteContact);
    ContactGrid->addAction(actDeleteContact);
    // The contact editor comes from the item editors' registry: a new one
    // for a new contact, the data module's edit command for the current one.
    connect(actAddContact, &QAction::triggered, this, [] {
        if (dm && TableOpen(dm->Folders))
            dm->OpenNewItemEditor(QStringLiteral("TContactEditorForm"));
    });
    connect(actEditContact, &QAction::triggered, this, [] {
        if (dm)
            dm->EditItem(Tdm::TEditCommand::Contact);
    });
    connect(actDeleteContact, &QAction::triggered, this, [this] { deleteContacts(); });
    connect(actMoveContacts, &QAction::triggered, this, [this] { moveContacts(); });
    connect(actCreateLinkTo, &QAction::triggered, this, [this] { createLinkTo(); });

    actPrintPreviewContactsList =
        AddWindowAction(this, "actPrintPreviewContactsList", QStringLiteral("Contacts List"));
    actPrintContactsList = AddWindowAction(this, "actPrintContactsList", QStringLiteral("Contacts List"));
    // Both actions share one handler and differ in the mode passed on: 0 for the preview, 1 for
    // printing.
    for (int mode = 0; mode < 2; ++mode)
        connect(mode == 0 ? actPrintPreviewContactsList : actPrintContactsList, &QAction::triggered, this,
                [this, mode] {
                    // The printer takes its rows from the view, so pages not read yet would be
                    // missing on paper.
                    LoadWholeList();
                    if (dm)
                        dm->PrintTreeList(vstContactsList, mode);
                });

    actShowNavigatorTree =
        MakeCheckable(AddWindowAction(this, "actShowNavigatorTree", QStringLiteral("Navigator Tree")), true);
    actShowRecordCard = MakeCheckable(AddWindowAction(this, "actShowRecordCard", QStringLiteral("Record Card")), true);
    // The handler hangs on triggered, not on toggled. UpdateContactActions sets the check marks
    // from the splitters with setChecked, which does not emit triggered, so refreshing a mark does
    // not move a pane.
    connect(actShowNavigatorTree, &QAction::triggered, this, [this] { toggleSplitter(SplitterContacts); });
    connect(actShowRecordCard, &QAction::triggered, this, [this] { toggleSplitter(SplitterContactsDet); });
}

void TContactsForm::buildViewActions()
{
    actCardView = AddWindowAction(this, "actCardView", QStringLiteral("Card View"));
    actListView = AddWindowAction(this, "actListView", QStringLiteral("List View"));
    connect(actCardView, &QAction::triggered, this, [this] { ShowCardView(true); });
    connect(actListView, &QAction::triggered, this, [this] { ShowCardView(false); });
    FCardView = new TCardViewCommands(this, *ContactGrid, QStringLiteral("Show Contact Image in Card View"),
                                      {"speCardSpacingH", "speCardSpacingV", "speMarginTop", "speMarginLeft",
                                       "speMarginRight", "speMarginBottom", "speCardSize"});
    // The pictures are read along with the contacts, so switching them on or off needs a new read
    // and not just a repaint.
    FCardView->OnShowImageChanged = [this] { ReloadContactList(); };
    FCardView->OnArranged = [this] { UpdateContactActions(); };
    actCardViewShowImage = FCardView->actCardViewShowImage;
    actCardViewArrangeVertical = FCardView->actCardViewArrangeVertical;
    actCardViewArrangeHorizontal = FCardView->actCardViewArrangeHorizontal;
    CardSpacingEdits = FCardView->SpinEdits;
    actAlternateListViewRowColors = MakeCheckable(
        AddWindowAction(this, "actAlternateListViewRowColors", QStringLiteral("Alternate List View Row Colors")), true);
    // The colours are chosen when a row is painted, so a repaint of the viewport is enough and the
    // list is not read again.
    connect(actAlternateListViewRowColors, &QAction::triggered, this, [this](bool Checked) {
        FModel->AlternateRowColors = Checked;
        vstContactsList->viewport()->update();
    });
    // The three addresses are independent switches, and all, some or none may be on.
    // addContactEntries reads them while it builds the cards, so a change shows only after the
    // list has been loaded anew.
    SpTBXItem81 = MakeCheckable(AddWindowAction(this, "SpTBXItem81", QStringLiteral("Business Address")), true);
    SpTBXItem85 = MakeCheckable(AddWindowAction(this, "SpTBXItem85", QStringLiteral("Home Address")), false);
    SpTBXItem82 = MakeCheckable(AddWindowAction(this, "SpTBXItem82", QStringLiteral("Other Address")), false);
    int which = 0;
    for (QAction* item : {SpTBXItem81, SpTBXItem85, SpTBXItem82})
        connect(item, &QAction::triggered, this, [this, index = which++] { ReloadContactList(); (void)index; });
}

// The same QAction and QMenu objects go into the popups, the toolbars and the main menu, so one
// call of UpdateContactActions changes them everywhere. This has to run after the other builders,
// since it adds actions and menus they make.
void TContactsForm::buildMenus()
{
    // The navigator toolbar and its popup.
    for (QAction* action : {actNavAddFolder, actNavAddSubFolder, actNavRename, actNavProperties, actNavMoveUp,
                            actNavMoveDown, actNavDelete})
        tbNavigator->addAction(action);
    pmContactsTree = new QMenu(this);
    pmContactsTree->setObjectName(QStringLiteral("pmContactsTree"));
    for (QAction* action : {actNavAddFolder, actNavAddSubFolder, actNavRename, actNavProperties})
        pmContactsTree->addAction(action);
    pmContactsTree->addSeparator();
    for (QAction* action : {actNavMoveUp, actNavMoveDown, actNavDelete})
        pmContactsTree->addAction(action);
    pmContactsTree->addSeparator();
    pmContactsTree->addAction(actNavRefresh);
    connect(vstContactsTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        UpdateContactActions();
        pmContactsTree->popup(vstContactsTree->viewport()->mapToGlobal(At));
    });

    // "Add Other Linked Item": the data module's link commands.
    smAddOtherLinkedItem = new QMenu(QStringLiteral("Add Other Linked Item"), this);
    smAddOtherLinkedItem->setObjectName(QStringLiteral("smAddOtherLinkedItem"));
    // The first text is the object name by which the data module finds its action. The second is
    // the caption that is used when it has no such action.
    const std::pair<const char*, const char*> linked[] = {
        {"actAddLinkedNote", "Add Linked Note"},
        {"actAddLinkedContact", "Add Linked Contact"},
        {"actAddLinkedJournal", "Add Linked Journal"},
        {"actAddLinkedMindscape", "Add Linked Mind Map"},
        {"actAddLinkedAppointment", "Add Linked Appointment"},
        {"actAddLinkedTask", "Add Linked Task"},
        {"actAddLinkedMail", "Add Linked Mail"},
        {"actAddLinkedBookmark", "Add Linked Bookmark"},
        {"actAddLinkedPassword", "Add Linked Password"},
        {"actAddLinkedResource", "Add Linked Resource"},
        {"actAddLinkedTransaction", "Add Linked Transaction"},
        {"actAddLinkedFile", "Add Link to File..."},
        {"actAddLinkedLocalFolder", "Add Link to Disk Folder..."},
    };
    for (const auto& [name, caption] : linked) {
        // When the action is not found, a disabled entry with the same object name takes its
        // place, so the menu keeps its items and their order even without the data module.
        if (QAction* action = dm ? dm->Action(QString::fromLatin1(name)) : nullptr) {
            smAddOtherLinkedItem->addAction(action);
        } else {
            QAction* standIn = smAddOtherLinkedItem->addAction(QString::fromLatin1(caption));
            standIn->setObjectName(QString::fromLatin1(name));
            standIn->setEnabled(false);
        }
    }

    // The "Card View Details Shown" and "Card View Spacing and Layout" submenus.
    auto* details = new QMenu(QStringLiteral("Card View Details Shown"), this);
    details->setObjectName(QStringLiteral("smCardViewDetailsShown"));
    for (QAction* item : {SpTBXItem81, SpTBXItem85, SpTBXItem82})
        details->addAction(item);
    QMenu* spacing = FCardView->SpacingMenu;
    spacing->setObjectName(QStringLiteral("smCardViewSpacing"));

    // The list's popup and toolbar.
    pmContactsList = new QMenu(this);
    pmContactsList->setObjectName(QStringLiteral("pmContactsList"));
    for (QAction* action : {actAddContact, actEditContact, actDeleteContact})
        pmContactsList->addAction(action);
    pmContactsList->addSeparator();
    pmContactsList->addAction(actMoveContacts);
    pmContactsList->addAction(actCreateLinkTo);
    pmContactsList->addMenu(smAddOtherLinkedItem);
    pmContactsList->addSeparator();
    pmContactsList->addAction(actCardView);
    pmContactsList->addAction(actListView);
    // Ctrl+V is paste in every window; "List View" has Ctrl+Shift+L instead.
    actListView->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+L")));
    actListView->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    pmContactsList->addAction(actCardViewShowImage);
    pmContactsList->addAction(actCardViewArrangeVertical);
    pmContactsList->addAction(actCardViewArrangeHorizontal);
    pmContactsList->addAction(actAlternateListViewRowColors);
    pmContactsList->addMenu(details);
    pmContactsList->addMenu(spacing);
    // One handler serves both views. The actions are refreshed before the popup opens because the
    // right click may just have changed the current contact.
    for (QWidget* widget : {static_cast<QWidget*>(vstContactsList), static_cast<QWidget*>(ContactGrid)})
        connect(widget, &QWidget::customContextMenuRequested, this, [this, widget](const QPoint& At) {
            UpdateContactActions();
            pmContactsList->popup(widget->mapToGlobal(At));
        });
    for (QAction* action : {actAddContact, actEditContact, actDeleteContact, actMoveContacts})
        tbContactsList->addAction(action);
    tbContactsList->addSeparator();
    for (QAction* action : {actCardView, actListView})
        tbContactsList->addAction(action);
    tbContactsList->addSeparator();
    tbContactsList->addWidget(TBXSubmenuItem31);
    for (QMenu* menu : {TBXSubmenuItem11, TBXSubmenuItem9, TBXSubmenuItem8})
        tbContactsList->addAction(menu->menuAction());
    pmContactsList->addSeparator();
    pmContactsList->addMenu(TBXSubmenuItem11);
    pmContactsList->addMenu(TBXSubmenuItem9);
    pmContactsList->addMenu(TBXSubmenuItem8);
    pmContactsList->addAction(actChangeColorOfContact);

    // The header's popup: the columns to show.
    pmContactsListHdr = new QMenu(this);
    pmContactsListHdr->setObjectName(QStringLiteral("pmContactsListHdr"));
    QMenu* columns = pmContactsListHdr->addMenu(QStringLiteral("Customize List View..."));
    // Column 0 is left out, so this menu cannot hide it. Its first item therefore stands for
    // column 1.
    for (int column = 1; column < kContactColumnCount; ++column) {
        QAction* item = columns->addAction(QString::fromLatin1(ContactColumnInfo(column).Caption));
        item->setCheckable(true);
        connect(item, &QAction::triggered, this,
                [this, column](bool Checked) { vstContactsList->setColumnHidden(column, !Checked); });
    }
    // The marks are read from the view at each opening, because LoadSettings also shows and hides
    // columns. Item i belongs to column i + 1, since the menu starts at column 1.
    connect(columns, &QMenu::aboutToShow, this, [this, columns] {
        const QList<QAction*> items = columns->actions();
        for (int i = 0; i < items.size(); ++i)
            items[i]->setChecked(!vstContactsList->isColumnHidden(i + 1));
    });
    connect(vstContactsList->header(), &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        pmContactsListHdr->popup(vstContactsList->header()->mapToGlobal(At));
    });

    // The record tabs' popup and toolbar.
    pmRecordTabs = new QMenu(this);
    pmRecordTabs->setObjectName(QStringLiteral("pmRecordTabs"));
    SpTBXSubmenuItem7 = pmRecordTabs->addMenu(QStringLiteral("Show or Hide Record Tabs"));
    SpTBXSubmenuItem7->setObjectName(QStringLiteral("SpTBXSubmenuItem7"));
    connect(SpTBXSubmenuItem7, &QMenu::aboutToShow, this, [this] { FillShowHideTabsMenu(SpTBXSubmenuItem7, RecordTabs); });
    QMenu* position = pmRecordTabs->addMenu(QStringLiteral("Record Tabs Position"));
    const char* positions[] = {"Top", "Bottom", "Left", "Right"};
    // The tag is the position handed to SpTBXItem53Click. Top (0) and Bottom (1) are offered,
    // while Left (2) and Right (3) are created but stay invisible.
    for (int tag = 0; tag < 4; ++tag) {
        QAction* item = position->addAction(QString::fromLatin1(positions[tag]));
        item->setVisible(tag < 2);
        connect(item, &QAction::triggered, this, [this, tag] { SpTBXItem53Click(tag); });
    }
    for (QWidget* widget : {PanelRecordTabs, static_cast<QWidget*>(RecordTabs)})
        connect(widget, &QWidget::customContextMenuRequested, this, [this, widget](const QPoint& At) {
            pmRecordTabs->popup(widget->mapToGlobal(At));
        });
    auto* contactsMenu = new QMenu(QStringLiteral("&Contacts"), this);
    contactsMenu->setObjectName(QStringLiteral("smContacts"));
    for (QAction* action : {actAddContact, actEditContact, actDeleteContact})
        contactsMenu->addAction(action);
    contactsMenu->addSeparator();
    contactsMenu->addAction(actMoveContacts);
    contactsMenu->addAction(actCreateLinkTo);
    contactsMenu->addMenu(smAddOtherLinkedItem);
    contactsMenu->addSeparator();
    contactsMenu->addMenu(TBXSubmenuItem11);
    contactsMenu->addMenu(TBXSubmenuItem9);
    contactsMenu->addMenu(TBXSubmenuItem8);
    contactsMenu->addAction(actChangeColorOfContact);
    contactsMenu->addSeparator();
    contactsMenu->addAction(SpTBXItem80);
    contactsMenu->addAction(tbiFindQuickSearch);
    contactsMenu->addAction(tbiFindNextQuickSearch);
    contactsMenu->addSeparator();
    contactsMenu->addAction(actSaveComments);
    QMenu* preview = contactsMenu->addMenu(QStringLiteral("Print Preview"));
    preview->addAction(actPrintPreviewContactsList);
    preview->addAction(actPrintPreviewContactDetails);
    preview->addAction(actPrintPreviewContactComments);
    QMenu* print = contactsMenu->addMenu(QStringLiteral("Print"));
    print->addAction(actPrintContactsList);
    print->addAction(actPrintContactDetails);
    print->addAction(actPrintContactComments);
    contactsMenu->addAction(actPrintAddressLabels);
    contactsMenu->addSeparator();
    QMenu* importMenu = contactsMenu->addMenu(QStringLiteral("Import"));
    importMenu->setObjectName(QStringLiteral("smContactsImport"));
    importMenu->addAction(SpTBXItem75);
    importMenu->addAction(actImportFromOutlook);
    QMenu* exportMenu = contactsMenu->addMenu(QStringLiteral("Export"));
    exportMenu->setObjectName(QStringLiteral("smContactsExport"));
    for (QAction* action : {SpTBXItem76, actExportContactsList, actExportContactDetails, actExportContactComments})
        exportMenu->addAction(action);
    // The record tabs' drop-down shows the same items as the main menu's.
    auto* contactsDropDown = new QMenu(QStringLiteral("Contacts Menu"), this);
    contactsDropDown->setObjectName(QStringLiteral("smContactsDropDown"));
    // The drop-down is refilled each time it opens, so it follows later changes of the Contacts
    // menu. Clearing it does not delete the shared actions: QMenu deletes only those that it owns
    // itself.
    connect(contactsDropDown, &QMenu::aboutToShow, this, [this, contactsMenu, contactsDropDown] {
        UpdateContactActions();
        contactsDropDown->clear();
        contactsDropDown->addActions(contactsMenu->actions());
    });
    tbRecordTabsToolbar->addAction(contactsDropDown->menuAction());

    // The main menu.
    QMenuBar* bar = tbMainMenu();
    // The items are taken over from the tree's popup, which must therefore be filled before this
    // point.
    auto* navigator = new QMenu(QStringLiteral("&Navigator"), this);
    navigator->setObjectName(QStringLiteral("smNavigator"));
    for (QAction* action : pmContactsTree->actions())
        navigator->addAction(action);
    auto* view = new QMenu(QStringLiteral("&View"), this);
    view->setObjectName(QStringLiteral("smContactsView"));
    for (QAction* action : {actCardView, actListView, actCardViewShowImage, actCardViewArrangeVertical,
                            actCardViewArrangeHorizontal, actAlternateListViewRowColors})
        view->addAction(action);
    view->addMenu(details);
    view->addMenu(spacing);
    view->addSeparator();
    view->addAction(actShowNavigatorTree);
    view->addAction(actShowRecordCard);
    view->addAction(actShowFileAsFilter);
    // A menu can be opened before the next idle update has run, so the actions are brought up to
    // date as it is about to show.
    for (QMenu* menu : {navigator, contactsMenu, view}) {
        bar->addMenu(menu);
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateContactActions(); });
    }
    connect(pmContactsList, &QMenu::aboutToShow, this, [this] { UpdateContactActions(); });
}

// Sets the built-in width and visibility of each column. The order of the columns is not touched.
void TContactsForm::restoreColumnLayout()
{
    QHeaderView* header = vstContactsList->header();
    for (int column = 0; column < kContactColumnCount; ++column) {
        const TContactColumnInfo& info = ContactColumnInfo(column);
        header->resizeSection(column, info.Width);
        vstContactsList->setColumnHidden(column, !info.Visible);
    }
}

// Places the navigator, the splitter and Panel3 side by side. In a body 1000 wide with a stored
// width of 250 the navigator takes 0 to 250, the splitter 250 to 256 and Panel3 the remaining 744.
// In a body 300 wide a stored 400 is cut to 240, which leaves Panel3 54. The inner maximum keeps
// the upper bound at 1 or more, as std::clamp requires.
void TContactsForm::placeBody()
{
    QWidget* body = PanelContactsNav->parentWidget();
    const QRect r = body->rect();
    int x = 0;
    const int navWidth = SplitterContacts->Shrunken()
                             ? 1
                             : std::clamp(FSettings.NavigatorWidth, 1, std::max(1, r.width() - 60));
    PanelContactsNav->setGeometry(0, 0, navWidth, r.height());
    x = navWidth;
    SplitterContacts->setGeometry(x, 0, 6, r.height());
    x += 6;
    Panel3->setGeometry(x, 0, std::max(0, r.width() - x), r.height());
}

// One filter serves several widgets: the search field, the list's viewport, the grid, the body and
// Panel3. Only the handled keys of the search field are swallowed by returning true. The other
// branches do their work and let the event go on to its widget, so the widget still reacts as
// usual.
bool TContactsForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == edQuickSearchTerm && Event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        // F3 passes true to QuickSearch and Enter passes false. Swallowing the key keeps it from
        // being handled a second time further on.
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_F3) {
            QuickSearch(key == Qt::Key_F3);
            return true;
        }
        if (key == Qt::Key_Down) {
            MRUQuickSearch->popup(edQuickSearchTerm->mapToGlobal(QPoint(0, 20)));
            return true;
        }
    }
    // The filter can already run while the window is being built, so the view is tested before its
    // viewport is asked for.
    if (vstContactsList && Watched == vstContactsList->viewport()) {
        if (Event->type() == QEvent::MouseMove) {
            auto* mouse = static_cast<QMouseEvent*>(Event);
            vstContactsListMouseMove(mouse->buttons(), mouse->position().toPoint());
        } else if (Event->type() == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(Event);
            vstContactsListMouseUp(mouse->button(), mouse->position().toPoint());
        }
    }
    // A grid made larger may show room past its last card read.
    if (FPages && Watched == ContactGrid && Event->type() == QEvent::Resize)
        QMetaObject::invokeMethod(this, [this] { fillCardView(); }, Qt::QueuedConnection);
    // Select all and End in the cards reach every card.
    if (FPages && Watched == ContactGrid && Event->type() == QEvent::KeyPress) {
        // The filter sees the key before the grid does. The remaining cards are thus in place when
        // the grid selects all or jumps to the end.
        const auto* key = static_cast<QKeyEvent*>(Event);
        if (key->matches(QKeySequence::SelectAll) || key->key() == Qt::Key_End)
            LoadWholeList();
    }
    // The grid's double-click callback gives no position, so the last press is kept here in widget
    // coordinates. gridDoubleClick adds the scroll positions: a press at x 50 with the bar at 400
    // lies at 450 in the content.
    if (Watched == ContactGrid &&
        (Event->type() == QEvent::MouseButtonPress || Event->type() == QEvent::MouseButtonDblClick))
        FGridPress = static_cast<QMouseEvent*>(Event)->position().toPoint();
    if (Event->type() == QEvent::Resize && PanelContactsNav && Watched == PanelContactsNav->parentWidget())
        placeBody();
    if (Event->type() == QEvent::Resize && Watched == Panel3) {
        // The record pane and its splitter lie along the bottom of Panel3,
        // below the layout's list area.
        const QRect p = Panel3->rect();
        // The pane keeps its stored height as long as 40 pixels are left above it. In a panel 600
        // high with a stored 200 it starts at 400 with its splitter at 394. In a panel only 60
        // high it is cut to 20. A collapsed pane is 1 high.
        const int height = std::clamp(SplitterContactsDet->Shrunken() ? 1 : FSettings.RecordPaneHeight, 1,
                                      std::max(1, p.height() - 40));
        auto* layout = qobject_cast<QBoxLayout*>(Panel3->layout());
        if (layout) {
            // The bottom margin keeps the list's layout off the strip that the pane and its 6
            // pixel splitter occupy. Neither is part of that layout, so without the margin the
            // list would lie beneath them.
            layout->setContentsMargins(0, 0, 0, height + 6);
            PanelContactsDet->setGeometry(0, p.height() - height, p.width(), height);
            SplitterContactsDet->setGeometry(0, p.height() - height - 6, p.width(), 6);
            PanelContactsDet->raise();
            SplitterContactsDet->raise();
        }
    }
    return TBaseSubForm::eventFilter(Watched, Event);
}

// ---- Settings

bool TContactsForm::HasBorder() const
{
    // A window placed inside another widget has no border of its own, and its position and size
    // are then neither restored nor stored.
    if (parentWidget())
        return false;
    // Before it is placed the forms mode says where the window goes: the
    // single window docks it without a border of its own.
    return !dm || dm->FormsMode() != 0;
}

// Copies the stored card measures to the grid. The orientation comes from a file and is held to 0
// or 1, because the code tells rows from columns by these two values.
void TContactsForm::applyGridSettings()
{
    ContactGrid->MarginLeft = FSettings.MarginLeft;
    ContactGrid->MarginRight = FSettings.MarginRight;
    ContactGrid->MarginTop = FSettings.MarginTop;
    ContactGrid->MarginBottom = FSettings.MarginBottom;
    ContactGrid->SpacingH = FSettings.SpacingH;
    ContactGrid->SpacingV = FSettings.SpacingV;
    ContactGrid->DefCellWidth = FSettings.CardWidth;
    ContactGrid->Orientation = std::clamp(FSettings.ArrangementLayout, 0, 1);
}

// Applies the stored state to controls that already exist. Numbers used as an index or an enum
// value are clamped first, since the file may hold anything. The sort order has to be set here,
// before the first load, because that load chooses between pages and a full read by it.
void TContactsForm::LoadSettings()
{
    FSettings.HasBorder = HasBorder();
    // If reading fails, the rest of the method still runs with the values that FSettings holds, so
    // the window opens in a usable state.
    try {
        TvelmRegistry registry(MainSettingsFile());
        ReadToolbarVisibility(registry, kSection, {tbNavigator, tbContactsList, tbRecordTabsToolbar});
        FSettings.Load(registry);
    } catch (const std::exception& e) {
        // The start-up told the user about the settings file: built-in values.
        qWarning("The contacts window's settings could not be read: %s", e.what());
    }
    // The stored placement is meant for a free window. A docked one is placed by its host and must
    // not move itself.
    if (FSettings.HasBorder) {
        if (FSettings.Maximized)
            setWindowState(windowState() | Qt::WindowMaximized);
        else if (FSettings.Width > 0 && FSettings.Height > 0)
            setGeometry(FSettings.Left, FSettings.Top, FSettings.Width, FSettings.Height);
    }
    actAlternateListViewRowColors->setChecked(FSettings.AlternateListViewRowColors);
    FModel->AlternateRowColors = FSettings.AlternateListViewRowColors;
    PanelSectionHeader()->setVisible(FSettings.SectionHeaderVisible);
    tbStatusBar()->setVisible(FSettings.StatusBarVisible);
    FlagMarkerTag = FSettings.FlagMarkerTag;
    RecordTabsTag = std::clamp(FSettings.RecordTabsIndex, 0, 2);
    actCardViewShowImage->setChecked(FSettings.CardViewShowImage);
    SpTBXItem81->setChecked(FSettings.ShowBusinessAddress);
    SpTBXItem85->setChecked(FSettings.ShowHomeAddress);
    SpTBXItem82->setChecked(FSettings.ShowOtherAddress);
    const int sortColumn = std::clamp(FSettings.SortColumn, 0, kContactColumnCount - 1);
    // Zero is stored for ascending and 1 for descending. SaveSettings writes the same two values.
    const bool ascending = FSettings.SortDirection == 0;
    FModel->Sort(sortColumn, ascending);
    vstContactsList->header()->setSortIndicator(sortColumn, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    QHeaderView* header = vstContactsList->header();
    std::vector<std::pair<int, int>> positions;
    for (int n = 0; n < kContactColumnCount; ++n) {
        const TContactsColumnLayout& column = FSettings.Columns[size_t(n)];
        // At least 8 pixels are given to a column, so that a stored width of zero cannot leave one
        // too narrow to grasp.
        header->resizeSection(n, std::max(8, column.Width));
        vstContactsList->setColumnHidden(n, !column.Visible);
        positions.emplace_back(column.Position, n);
    }
    // Positions are restored in position order so each lands where stored.
    std::sort(positions.begin(), positions.end());
    // The visual index is asked for anew at each step, because earlier moves have shifted the
    // rest. With columns A, B, C stored at 2, 0, 1 the order goes from A B C to B A C by moving B
    // to 0, then to B C A by moving C to 1, and A already stands at 2. Positions out of range are
    // skipped.
    for (const auto& [position, column] : positions)
        if (position >= 0 && position < kContactColumnCount)
            header->moveSection(header->visualIndex(column), position);
    QHeaderView* linksHeader = vstContactLinks->header();
    for (int n = 0; n < kContactLinkColumnCount; ++n) {
        linksHeader->resizeSection(n, std::max(8, FSettings.LinkColumns[size_t(n)].Width));
        vstContactLinks->setColumnHidden(n, !FSettings.LinkColumns[size_t(n)].Visible);
    }
    vstContactLinks->SortColumn = std::clamp(FSettings.LinksSortColumn, 0, kContactLinkColumnCount - 1);
    vstContactLinks->SortDirection = FSettings.LinksSortDirection == 0 ? Qt::AscendingOrder : Qt::DescendingOrder;
    applyGridSettings();
    // A collapsed splitter keeps the stored size for its restore.
    SplitterContactsDet->SetShrunken(FSettings.RecordPaneShrunken);
    // A pane that starts collapsed has never had its full size in this window, so the splitter is
    // told what to return to.
    if (FSettings.RecordPaneShrunken)
        SplitterContactsDet->SetRestoreSize(std::max(1, FSettings.RecordPaneHeight));
    SplitterContacts->SetShrunken(FSettings.NavigatorShrunken);
    if (FSettings.NavigatorShrunken)
        SplitterContacts->SetRestoreSize(std::max(1, FSettings.NavigatorWidth));
    actShowNavigatorTree->setChecked(!FSettings.NavigatorShrunken);
    actShowRecordCard->setChecked(!FSettings.RecordPaneShrunken);
    // The spin edits follow the grid without their change handling.
    FCardView->SetEditsFromGrid();
    QuickSearchHistory = FSettings.SearchHistory;
    edQuickSearchTerm->setText(FSettings.SearchTerm);
    // The number is clamped to 0 to 3 before the cast, because a cast alone would let an invalid
    // operator through.
    GridSearchOperatorTypeClick(TQuickSearchOperator(std::clamp(FSettings.SearchOperator, 0, 3)));
    GridSearchFieldClick(FSettings.SearchField);
}

// Gathers the window's state and writes it in one go. It runs on closing, when the controls still
// exist. The sizes of the two panes are not collected here, since the splitters' OnMoved handlers
// keep them current in FSettings.
void TContactsForm::SaveSettings()
{
    SaveToolbarsAndExpandedNodes(this, vstContactsTree, QStringLiteral("ContactsTreeExpandedNodes"), QStringLiteral("contacts"));
    FSettings.HasBorder = HasBorder();
    if (FSettings.HasBorder) {
        FSettings.Maximized = isMaximized();
        // For a maximized window the normal geometry is the size it goes back to. Storing the
        // current one instead would make the restored window as large as the screen.
        const QRect placement = normalGeometry().isValid() ? normalGeometry() : geometry();
        FSettings.Top = placement.top();
        FSettings.Left = placement.left();
        FSettings.Width = placement.width();
        FSettings.Height = placement.height();
    }
    FSettings.AlternateListViewRowColors = actAlternateListViewRowColors->isChecked();
    // Visibility is asked relative to the window. With plain isVisible both bars would count as
    // hidden whenever the window itself is not on the screen, and they would stay hidden next
    // time.
    FSettings.SectionHeaderVisible = PanelSectionHeader()->isVisibleTo(this);
    FSettings.StatusBarVisible = tbStatusBar()->isVisibleTo(this);
    FSettings.FlagMarkerTag = FlagMarkerTag;
    FSettings.RecordTabsIndex = RecordTabsTag;
    FSettings.CardViewShowImage = actCardViewShowImage->isChecked();
    FSettings.ShowBusinessAddress = SpTBXItem81->isChecked();
    FSettings.ShowHomeAddress = SpTBXItem85->isChecked();
    FSettings.ShowOtherAddress = SpTBXItem82->isChecked();
    FSettings.SortColumn = FModel->SortColumn();
    FSettings.SortDirection = FModel->SortAscending() ? 0 : 1;
    QHeaderView* header = vstContactsList->header();
    for (int n = 0; n < kContactColumnCount; ++n)
        FSettings.Columns[size_t(n)] = {header->sectionSize(n), header->visualIndex(n),
                                        !vstContactsList->isColumnHidden(n)};
    QHeaderView* linksHeader = vstContactLinks->header();
    for (int n = 0; n < kContactLinkColumnCount; ++n)
        FSettings.LinkColumns[size_t(n)] = {linksHeader->sectionSize(n), linksHeader->visualIndex(n),
                                            !vstContactLinks->isColumnHidden(n)};
    FSettings.LinksSortColumn = vstContactLinks->SortColumn;
    FSettings.LinksSortDirection = vstContactLinks->SortDirection == Qt::AscendingOrder ? 0 : 1;
    // The card measures are read back from the grid, because the card view commands change them
    // there and not in FSettings.
    FSettings.MarginLeft = ContactGrid->MarginLeft;
    FSettings.MarginRight = ContactGrid->MarginRight;
    FSettings.MarginTop = ContactGrid->MarginTop;
    FSettings.MarginBottom = ContactGrid->MarginBottom;
    FSettings.SpacingH = ContactGrid->SpacingH;
    FSettings.SpacingV = ContactGrid->SpacingV;
    FSettings.CardWidth = ContactGrid->DefCellWidth;
    FSettings.ArrangementLayout = ContactGrid->Orientation;
    FSettings.RecordPaneShrunken = SplitterContactsDet->Shrunken();
    FSettings.NavigatorShrunken = SplitterContacts->Shrunken();
    FSettings.SearchHistory = QuickSearchHistory;
    FSettings.SearchTerm = edQuickSearchTerm->text();
    FSettings.SearchOperator = int(FSearchOperator);
    FSettings.SearchOperatorCaption = smiQuickSearchOperator->text();
    FSettings.SearchField = FSearchField;
    FSettings.SearchFieldCaption = cbQuickSearchField->text();
    try {
        TvelmRegistry registry(MainSettingsFile());
        WriteToolbarVisibility(registry, kSection, {tbNavigator, tbContactsList, tbRecordTabsToolbar}, this);
        FSettings.Save(registry);
        registry.UpdateFile();
    } catch (const std::exception& e) {
        // A close is never refused for its settings.
        qWarning("The contacts window's settings were not saved: %s", e.what());
    }
}

// ---- The navigator

void TContactsForm::BuildFolderTree()
{
    TTopFolderNode top;
    // Type 600 marks the top node. LoadContactList answers it with the contacts of all folders,
    // while type 601 is an ordinary contact folder.
    top.FolderType = 600;
    top.Caption = QStringLiteral("Contacts");
    top.ImageIndex = 11;
    top.CreateMissing = true;
    ShowTopFolder(*vstContactsTree, top);
}

void TContactsForm::addFolder(bool Sub) { AddNavigatorFolder(*vstContactsTree, 601, Sub); }

void TContactsForm::navMove(bool Up) { MoveNavigatorFolder(*vstContactsTree, Up); }

// The top node and nodes without data are refused here too, although the action is disabled for
// them, since the shared key handler also leads to this command.
void TContactsForm::navDelete()
{
    TNavNode* node = vstContactsTree->FocusedNode();
    const TNavNodeData* data = node ? node->Data() : nullptr;
    if (!data || data->FolderType != 601)
        return;
    // The request names the table whose items belong to the folder.
    TFolderDeleteRequest request;
    request.ItemTable = QStringLiteral("Contacts");
    DeleteNavigatorFolder(*vstContactsTree, request);
}

// Called when a folder becomes the current one. It remembers the folder, loads its contacts and
// then tries to go back to the contact that was current before. Type 5600 is remembered as well,
// but LoadContactList returns at once for it, so the list stays as it was.
void TContactsForm::NavigatorNodeChanged(TNavigatorTree* Tree, TNavNode* Node)
{
    const TNavNodeData* data = Node ? Node->Data() : nullptr;
    if (!data || !dm || (data->FolderType != 600 && data->FolderType != 601 && data->FolderType != 5600))
        return;
    dm->DatabaseState.LastContactFolderId = data->Id;
    LoadContactList(data);
    // For another tree the list is loaded, but no contact is sought in it.
    if (Tree != vstContactsTree)
        return;
    // A list read in pages reads on to the current contact only when it is
    // listed at all.
    const int current = dm->DatabaseState.CurrentContactID;
    const bool listed = !FPages || loadUntilContact(current);
    // If the former contact is not in this folder, the record pane is emptied with -1, so that it
    // does not go on showing a contact that the list lacks.
    if (!listed || !dm->LocateContactNode(vstContactsList, current).isValid())
        ShowContactPreview(-1);
}

// Takes entries out of the model and their cards out of the grid without reading the database. The
// inner loop asks for the row again after each removal, because rows shift and an id may occur
// more than once. It ends when RowOfId gives a negative row.
void TContactsForm::RemoveListItems(const std::vector<int>& Ids)
{
    auto& cells = ContactGrid->Cells;
    for (int id : Ids)
        for (int row = FModel->RowOfId(id); row >= 0; row = FModel->RowOfId(id)) {
            if (TcgCellObject* card = FModel->EntryAt(row)->Card) {
                // Removing the row moves the list's selection, and its sync
                // walks the entries' cards: this one must be gone from it.
                FModel->EntryAt(row)->Card = nullptr;
                // The focus must be dropped before the card is erased, or the grid would keep a
                // pointer to a destroyed card.
                if (ContactGrid->FocusedCell == card)
                    ContactGrid->FocusedCell = nullptr;
                cells.erase(std::remove_if(cells.begin(), cells.end(),
                                           [card](const auto& Each) { return Each.get() == card; }),
                            cells.end());
            }
            FModel->RemoveRow(row);
        }
    // The grid settles its own count and layout first, and the list's selection, which the
    // removals may have moved, is copied to it last.
    ContactGrid->RecountSelection();
    ContactGrid->ArrangeCells(true);
    SyncGridFromList();
}

// ---- The list

TDateTime TContactsForm::ListToday() const { return Today(); }

// Decides whether LoadContactList may read in pages. That works only for File As in ascending
// order without a letter filter, because the pages arrive in just that order, and only where the
// connection offers them.
bool TContactsForm::pagedListFits(const TNavNodeData& Folder) const
{
    if (FModel->SortColumn() != ccFileAs || !FModel->SortAscending() || FLetterFilterIndex != 0 ||
        !TContactListPages::Available(*dm->Zentv))
        return false;
    // The top node lists the whole table, so a walk of the name index skips nothing.
    if (Folder.FolderType == 600)
        return true;
    // The pages walk the name index of the whole table and skip the other
    // folders' contacts: for folders holding a small part of the table the
    // folder index serves better.
    int64_t listed = std::max(0, Folder.NumOfItems);
    // Further selected folders are listed together with this one, so their counts are added. The
    // folder itself is left out of the loop because it has been counted already, and negative
    // counts are taken as zero.
    for (TNavNode* selected : vstContactsTree->SelectedNodes())
        if (const TNavNodeData* data = selected ? selected->Data() : nullptr; data && data->Id != Folder.Id)
            listed += std::max(0, data->NumOfItems);
    // Pages are used from a quarter of the table upwards. With 1000 contacts a folder of 250 gives
    // 1000 >= 1000 and is paged, while 249 gives 996 and is read whole. The 64-bit sum keeps the
    // multiplication from overflowing.
    return listed * 4 >= dm->Contacts->GetRecordCount();
}

// Makes a card for each entry read and then hands the entries to the model. Read is used up by
// this, so a caller that needs its size must take it before. Cards and entries are held by
// pointer, so what ties them together survives the move into the model.
void TContactsForm::addContactEntries(TContactListRead& Read, bool Append)
{
    TContactCardOptions options;
    options.BusinessAddress = SpTBXItem81->isChecked();
    options.HomeAddress = SpTBXItem85->isChecked();
    options.OtherAddress = SpTBXItem82->isChecked();
    options.LineImages = dm->ImageListSmall;
    options.HeaderImages = dm->ImageListFlagMarkers;
    for (size_t i = 0; i < Read.Entries.size(); ++i) {
        TContactNodeData& entry = *Read.Entries[i];
        entry.FlagImageIndex = dm->GetFlagImageIndex(entry.Flag1);
        // Pictures may hold fewer elements than there are entries, or none when they are switched
        // off. Such a card gets an empty picture.
        TcgCellObject* card =
            AddContactCard(*ContactGrid, entry, options, i < Read.Pictures.size() ? Read.Pictures[i] : QByteArray());
        // Only appended cards are measured one by one. A fresh load leaves the heights to
        // ArrangeCells(true), which is called once for all of them.
        if (Append)
            card->Height = ContactGrid->MeasureCell(card);
    }
    if (Append) {
        FModel->Append(std::move(Read.Entries));
        // The cards before keep their heights: only the new ones were measured.
        ContactGrid->ArrangeCells(false);
    } else {
        FModel->Load(std::move(Read.Entries));
        ContactGrid->ArrangeCells(true);
    }
    ContactGrid->Refresh();
}

// Called when the last page has been read. The model then holds the whole folder, so its row count
// can correct the number shown in the tree. FPagedCountFolder is zero when the list is not a plain
// reading of one folder, and the count is then left alone.
void TContactsForm::endPages()
{
    FPages.reset();
    if (FPagedCountFolder > 0)
        CorrectFolderItemCount(*vstContactsTree, FPagedCountFolder, FModel->Count());
    FPagedCountFolder = 0;
}

// Adds the next rows to the list and the cards. The largest int asks for all the rest. It ends
// with the pages either still open, finished through endPages, or dropped after a failure.
void TContactsForm::readMoreContacts(int Rows)
{
    // Adding cards can scroll or lay out the views, which ask for more rows in turn. The flag
    // stops that inner call, and each way out of this method has to clear it again.
    if (!FPages || FReadingPages)
        return;
    FReadingPages = true;
    TContactListRead read;
    try {
        read = Rows == std::numeric_limits<int>::max() ? FPages->ReadRest() : FPages->Read(Rows);
    } catch (const TContactPagesLost&) {
        // Read anew once the view's own step is over.
        FReadingPages = false;
        // The reload clears the model, which must not happen while a view is in the middle of
        // asking that model for rows. It is therefore queued. The folder count is dropped too,
        // because the list is incomplete.
        FPages.reset();
        FPagedCountFolder = 0;
        QMetaObject::invokeMethod(this, [this] { ReloadContactList(); }, Qt::QueuedConnection);
        return;
    } catch (const std::exception& e) {
        // After any other error the rows read so far stay, but no more are asked for. Forgetting
        // the folder keeps this partial count from being written to the tree.
        FReadingPages = false;
        FPages.reset();
        FPagedCountFolder = 0;
        showError(e);
        return;
    }
    addContactEntries(read, true);
    FReadingPages = false;
    if (FPages->AtEnd())
        endPages();
}

// Work that needs every row, such as printing, sorting or selecting all, calls this first. It does
// nothing when the list is already complete. After a read error the list can still be partial.
void TContactsForm::LoadWholeList()
{
    if (FPages)
        readMoreContacts(std::numeric_limits<int>::max());
}

// Keeps at least one further view of cards ready. It is called after a load, on scrolling, on a
// focus change and when the grid is resized, and it may read several pages in one call.
void TContactsForm::fillCardView()
{
    // Cards are read on until they reach a view's width (or height) past
    // the end of the view.
    while (FPages && !FReadingPages && CardViewShown()) {
        // With orientation 1 the cards run sideways and the horizontal bar counts, otherwise the
        // vertical one.
        const bool across = ContactGrid->Orientation == 1;
        const TcgBarState& bar = across ? ContactGrid->HorzBar : ContactGrid->VertBar;
        const int view = across ? ContactGrid->ClientWidth : ContactGrid->ClientHeight;
        // Reading stops once the content goes more than one view past the visible part. With a
        // view of 800 at position 0, content of 1500 is not more than 1600 and another page is
        // read, while content of 1700 is enough.
        const int content = across ? ContactGrid->ContentWidth : ContactGrid->ContentHeight;
        // A grid not laid out yet is filled once it has its size.
        if (view <= 1 || bar.Position + 2 * view < content)
            return;
        // If a read adds nothing, the loop has to stop here. The content would not grow, and the
        // same condition would hold for ever.
        const int before = FModel->Count();
        readMoreContacts(FPageRows);
        if (FModel->Count() == before)
            return;
    }
}

// Reads pages until the contact is in the list and returns whether it is there. An id of zero or
// less is never sought. A contact that is not listed costs one small query instead of the whole
// folder.
bool TContactsForm::loadUntilContact(int ContactId)
{
    if (ContactId <= 0)
        return false;
    if (FModel->RowOfId(ContactId) >= 0)
        return true;
    if (!FPages)
        return false;
    // Whether the contact is listed at all, before reading pages for it.
    try {
        // A query of its own is used, so the list's query and the open pages are not disturbed.
        TVelmDBQuery query(dm->Zentv.get());
        query.GetSQL()->SetText("SELECT Folder FROM Contacts WHERE id = :Id;");
        query.ParamByName("Id").SetAsInteger(ContactId);
        query.Open();
        const bool found = !query.GetEof();
        const int folder = found ? query.GetAsInteger("Folder") : 0;
        query.Close();
        // An empty FPagedFolders stands for the top node, where every folder is listed. With
        // folders 4 and 7 listed, a contact in folder 9 ends the search here.
        if (!found || (!FPagedFolders.empty() &&
                       std::find(FPagedFolders.begin(), FPagedFolders.end(), folder) == FPagedFolders.end()))
            return false;
    } catch (const std::exception& e) {
        showError(e);
        return false;
    }
    // The last page resets FPages and so ends the loop. A read that brings no new row ends it too,
    // as in fillCardView.
    while (FPages && FModel->RowOfId(ContactId) < 0) {
        const int before = FModel->Count();
        readMoreContacts(FPageRows);
        if (FModel->Count() == before)
            break;
    }
    return FModel->RowOfId(ContactId) >= 0;
}

// First is the size of the page read on opening, Later that of each page after it. Both are at
// least 1, because an empty page would be taken as the end of progress by the loops above.
void TContactsForm::SetListPageRows(int First, int Later)
{
    FFirstPageRows = std::max(1, First);
    FPageRows = std::max(1, Later);
}

// Replaces the list with the contacts of one node. It chooses between reading in pages and reading
// whole, builds the entries and the cards, and settles the folder's count. For a missing
// connection, a closed table or another folder type it returns before anything is cleared.
void TContactsForm::LoadContactList(const TNavNodeData* FolderNode)
{
    if (!dm || !dm->Zentv || !dm->Connected() || !TableOpen(dm->Contacts) || !FolderNode ||
        (FolderNode->FolderType != 600 && FolderNode->FolderType != 601))
        return;
    const bool top = FolderNode->FolderType == 600;
    // The node's data is copied, so the load does not depend on the tree keeping it unchanged
    // meanwhile.
    const TNavNodeData node = *FolderNode;
    // While this is set listSelectionChanged returns at once, so clearing and filling the list
    // does not load previews one after another. Each return below has to reset it.
    FLoading = true;
    // The pages go first, so that no view can ask for more rows of the old folder. The model is
    // cleared before the grid because its entries point to the grid's cards.
    FPages.reset();
    FPagedCountFolder = 0;
    FPagedFolders.clear();
    FModel->Clear();
    ContactGrid->ClearCells();
    if (top && !dm->HasPermission(kAccessContactsRoot)) {
        FLoading = false;
        return;
    }
    QElapsedTimer total;
    total.start();
    const bool oneFolderSelected = vstContactsTree->SelectedNodes().size() == 1;
    // For the top node the statement follows the flag and not the ids. For a folder the ids cover
    // what is listed together with it, up to kMaxContactListFolders.
    const std::vector<int> ids =
        top ? std::vector<int>{node.Id} : ListedFolderIds(*vstContactsTree, node.Id, kMaxContactListFolders);
    const bool pictures = actCardViewShowImage->isChecked();
    TContactListRead read;
    bool paged = false;
    try {
        if (!FListQuery)
            FListQuery = std::make_unique<TVelmDBQuery>(dm->Zentv.get());
        paged = pagedListFits(node);
        if (paged) {
            // A long list shows its first rows at once and reads on as it is
            // scrolled (or whole for work that needs every row).
            FPagedFolders = top ? std::vector<int>{} : ids;
            // The folders are kept in FPagedFolders as well, where loadUntilContact checks whether
            // a contact belongs to this list.
            FPages = std::make_unique<TContactListPages>(*dm->Zentv, FPagedFolders, ListToday(), pictures);
            QElapsedTimer open;
            open.start();
            read = FPages->Open(FFirstPageRows);
            read.OpenMs = open.elapsed();
        } else {
            // Whether a column exists is asked of the open table, so the statement can be built to
            // fit the fields that are really there.
            const std::string columns = ContactListColumns(
                [](const std::string& Name) { return dm->Contacts->FieldExists(Name); }, pictures);
            read = ReadContactList(*FListQuery, BuildContactListStatement(top, ids, FLetterFilterIndex, columns),
                                   ListToday(), pictures, dm->Zentv->Kind() == dbkLocal);
        }
    } catch (const std::exception& e) {
        // A query that failed part of the way is replaced, so the next load does not start from
        // its leftover state. The list stays empty after the error.
        FListQuery = std::make_unique<TVelmDBQuery>(dm->Zentv.get());
        FPages.reset();
        FLoading = false;
        ContactGrid->Refresh();
        showError(e);
        return;
    }
    // Taken now, since the entries are moved into the model on the next line.
    const int loaded = int(read.Entries.size());
    addContactEntries(read, false);
    // The pages already come in the order shown. A list read whole is put into the order of the
    // column that the user sorted by.
    if (!paged)
        FModel->Sort(FModel->SortColumn(), FModel->SortAscending());
    FLoading = false;

    // The folder's stored count follows a load of the whole folder only:
    // with a letter tab the list holds part of it. A list read in pages is
    // counted once its last page is read.
    if (!top && oneFolderSelected && FLetterFilterIndex == 0) {
        if (!paged)
            CorrectFolderItemCount(*vstContactsTree, node.Id, loaded);
        else
            FPagedCountFolder = node.Id;
    }
    // A short folder may fit into its first page. This has to come after FPagedCountFolder is set,
    // or its count would not be corrected.
    if (FPages && FPages->AtEnd())
        endPages();
    // The first page may not fill a wide grid, so more cards are read before the load is over. The
    // total time shown below includes them.
    fillCardView();
    FTimingText = QStringLiteral("Retrieved items : %1 ms.\r\nTotal Rendering : %2 ms.")
                      .arg(read.OpenMs)
                      .arg(total.elapsed());
    if (auto* logo = tbLogo()->findChild<QLabel*>(QStringLiteral("Image1")))
        logo->setToolTip(FTimingText);
}

// Reloads by activating the focused node again and does not call LoadContactList itself. The
// switches that change what a card shows all come through here.
void TContactsForm::ReloadContactList()
{
    if (dm)
        dm->ActivateNavigatorNode(vstContactsTree, vstContactsTree->FocusedNode());
}

// An index outside the tabs is moved to the nearest one. Any letter other than 0 makes the next
// load read the folder whole, since the pages know no letter filter.
void TContactsForm::SetLetterFilterIndex(int Index)
{
    FLetterFilterIndex = std::clamp(Index, 0, kContactLetterTabCount - 1);
    ReloadContactList();
}

void TContactsForm::HeaderClick(int Column)
{
    if (Column < 0 || Column >= kContactColumnCount)
        return;
    // A click on the sorted column turns the direction round, while a click on another column
    // keeps it. With column 2 sorted descending, a click on column 4 gives column 4 descending,
    // and a second click gives ascending.
    const bool ascending = Column == FModel->SortColumn() ? !FModel->SortAscending() : FModel->SortAscending();
    SortBy(Column, ascending);
}

// Sorts the rows in memory. The model can only order what has been read, so for any other order
// the list is completed first. The indicator is set by hand because the model is sorted directly
// and the header does not learn of it.
void TContactsForm::SortBy(int Column, bool Ascending)
{
    if (Column < 0 || Column >= kContactColumnCount)
        return;
    // The pages come in the ascending File As order only.
    if (Column != ccFileAs || !Ascending)
        LoadWholeList();
    FModel->Sort(Column, Ascending);
    vstContactsList->header()->setSortIndicator(Column, Ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

// Returns the ids in the order of the rows, from the rows read so far. The selection is taken from
// the list view, so this also serves the cards as long as both are in step.
std::vector<int> TContactsForm::SelectedContactIds() const
{
    std::vector<int> ids;
    for (int row = 0; row < FModel->Count(); ++row)
        if (IsEntrySelected(row))
            ids.push_back(FModel->EntryAt(row)->Id);
    return ids;
}

// Makes the list's current entry the current contact of the program and brings the record pane to
// it. It runs for clicks in the list and, through the synchronization, for clicks on the cards.
void TContactsForm::listSelectionChanged()
{
    if (FLoading)
        return;
    // A change that came from the grid is not sent back to it, or the two views would go on
    // setting each other.
    if (!FSync.SyncingFromGrid())
        SyncGridFromList();
    if (!dm)
        return;
    // With the table closed there is no current contact, and both ids are reset so that no later
    // command acts on the old one.
    if (!TableOpen(dm->Contacts)) {
        dm->DatabaseState.CurrentContactID = -1;
        CommentsContactId = -1;
        return;
    }
    TContactNodeData* entry = FModel->EntryOf(vstContactsList->currentIndex());
    if (!entry)
        return;
    // The question comes before CurrentContactID changes, while the comments in the editor still
    // belong to the contact that is being left.
    if (entry->Id != CommentsContactId)
        askSaveComments();
    dm->DatabaseState.CurrentContactID = entry->Id;
    // A selection that changes around the contact whose comments are being
    // typed leaves them in the editor.
    if (entry->Id == CommentsContactId && CommentsSaveAllowed())
        return;
    // From here until the pane has been filled again, the editor's text counts as belonging to no
    // contact.
    CommentsContactId = -1;
    if (RecordTabsTag == 0 || RecordTabsTag == 1)
        ShowContactPreview(entry->Id);
    else if (RecordTabsTag == 2)
        dm->LoadRelatedLinks(vstContactLinks, entry->Id, ltContact);
}

int TContactsForm::EntryCount() const { return FModel->Count(); }

TContactNodeData* TContactsForm::EntryAt(int Row) const { return FModel->EntryAt(Row); }

bool TContactsForm::IsEntrySelected(int Row) const
{
    return vstContactsList->selectionModel()->isRowSelected(Row, QModelIndex());
}

// The handler is called directly as well, because Qt raises no signal when the new selection
// equals the old one.
void TContactsForm::SetEntrySelection(const std::vector<bool>& Selected, int FocusedRow)
{
    SelectRowsByFlags(*vstContactsList, Selected, FocusedRow);
    listSelectionChanged();
}

void TContactsForm::SyncGridFromList() { FSync.SyncGridFromList(*this, *ContactGrid); }

void TContactsForm::SyncListFromGrid() { FSync.SyncListFromGrid(*this, *ContactGrid); }

void TContactsForm::gridDoubleClick()
{
    UpdateContactActions();
    // The grid keeps its focused card through a press on empty space; the
    // double click acts on what lies under the pointer, so a double click
    // beside the cards adds a contact rather than editing one elsewhere.
    const TcgCellObject* under = ContactGrid->CardAt(FGridPress.x() + ContactGrid->HorzBar.Position,
                                                     FGridPress.y() + ContactGrid->VertBar.Position);
    // Editing needs both a focused card and a card under the pointer, anything else adds a
    // contact. The action may be disabled, for instance without a focused folder, and is then left
    // alone.
    QAction* action = ContactGrid->FocusedCell && under ? actEditContact : actAddContact;
    if (action->isEnabled())
        action->trigger();
}

// The image beside the line decides, not the text: a line with the telephone image is dialled, and
// anything else is opened as a link. Dialling works without the data module.
void TContactsForm::gridLaunchHyperLink(const QString& Text, int ImageIndex)
{
    if (ImageIndex == kCardTelephoneImage)
        DialPhoneNumber(Text);
    else if (dm)
        dm->OpenLink(Text, true);
}

void TContactsForm::startGridDrag()
{
    TNavDragItems items;
    items.Source = TNavDragSource::ContactsList;
    items.CardGrid = true;
    // A card's number is the id of its contact. Cards with zero or less stand for no stored
    // contact and are not dragged.
    for (const auto& card : ContactGrid->Cells)
        if (card->Selected && card->Number > 0)
            items.Ids.push_back(card->Number);
    if (items.Ids.empty())
        return;
    // Qt deletes the drag object itself once the drag is over, so it is not freed here. Moving is
    // the default, and copying is allowed as well.
    auto* drag = new QDrag(ContactGrid);
    drag->setMimeData(MakeNavDragData(items));
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

void TContactsForm::ShowCardView(bool Cards)
{
    // The choice is kept as 0 for cards and 1 for the list. FirstShow reads it back with the same
    // meaning.
    if (dm)
        dm->Options.CurrentContactListViewMode = Cards ? 0 : 1;
    QWidget* shown = Cards ? static_cast<QWidget*>(ContactGrid) : static_cast<QWidget*>(vstContactsList);
    // Set first: the list lays itself out (and asks for rows) as it hides.
    FCardMode = Cards;
    FListStack->setCurrentWidget(shown);
    // The focus is given only to a view that can take it. During the building or behind a hidden
    // parent it would have no effect.
    if (shown->isVisible() && shown->isEnabled())
        shown->setFocus(Qt::OtherFocusReason);
    // The selection may have changed while the list was in front, and pages are not read ahead for
    // hidden cards, so both are made up for now. The way back needs no such step, because the grid
    // passes on each focus change at once.
    if (Cards) {
        SyncGridFromList();
        fillCardView();
    }
    UpdateContactActions();
}

bool TContactsForm::CardViewShown() const { return FListStack->currentWidget() == ContactGrid; }

// The edit delivers a double, which is rounded to whole pixels instead of cut off: 4.6 becomes 5.
void TContactsForm::speCardSpacingHValueChange(int Which, double Value)
{
    FCardView->SpinChanged(Which, int(std::lround(Value)));
}

// Which is 0 for the business, 1 for the home and 2 for the other address. setChecked does not
// raise triggered, so the reload has to be called here.
void TContactsForm::SpTBXItem81Click(int Which)
{
    QAction* items[] = {SpTBXItem81, SpTBXItem85, SpTBXItem82};
    if (Which < 0 || Which > 2)
        return;
    items[Which]->setChecked(!items[Which]->isChecked());
    ReloadContactList();
}

// ---- Commands

void TContactsForm::unavailable(const QString& What) { DynaMessOK(mkInformation, What); }

// Deletes the selected contacts and their links in one transaction, after the user has agreed.
// Nothing happens while a name is being edited in the list or when no contact is selected.
void TContactsForm::deleteContacts()
{
    if (!dm || !TableOpen(dm->Contacts) || !vstContactsTree->FocusedNode() || EditingInPlace(vstContactsList))
        return;
    const std::vector<int> ids = SelectedContactIds();
    if (ids.empty())
        return;
    const QString question =
        ids.size() == 1
            ? QStringLiteral("Are you sure you want to delete the selected contact? Once deleted, you will not be "
                             "able to retrieve the data.")
            : QStringLiteral("Are you sure you want to delete %1 selected contacts? Once deleted, you will not be "
                             "able to retrieve the data.")
                  .arg(ids.size());
    if (DynaMessCustom2DontShow(dm->Options.ConfirmDeleteItem, mkWarning, question, QString(),
                                QStringLiteral("&Delete"), QStringLiteral("Do &Not Delete")) != mrYesSlot)
        return;
    // The contact to show next is chosen before the deletion, while its place in the list is still
    // known. After the reload NavigatorNodeChanged looks for the id stored here.
    if (TContactNodeData* after = FModel->EntryOf(GetNodeAfterDeletion(vstContactsList)); after && after->Id > 0)
        dm->DatabaseState.CurrentContactID = after->Id;
    TBusyCursor busy;
    // Every selected contact goes, or none does.
    dm->StartTransaction();
    try {
        for (int id : ids)
            if (id > 0)
                dm->Contacts->LocateAndDelete("id", TVariant::FromInteger(id));
        // Links never outlive their items.
        if (!dm->DeleteItemLinks(ltContact, ids))
            throw std::runtime_error("The links of the contacts could not be deleted.");
        // A refused commit is reported by its return value and not by an exception, so it gets its
        // own message.
        if (!dm->CommitTransaction())
            DynaMessOK(mkError, QStringLiteral("The contacts could not be deleted."));
    } catch (const std::exception& e) {
        // The transaction is undone first and the table put back to browsing, and only then is the
        // message shown, so nothing stays open while the user reads it.
        dm->RollbackTransaction();
        cancelContacts();
        showError(e);
    }
    // The list is read again after a failure as well, so that it shows what the database really
    // holds.
    ReloadContactList();
}

// Moves the selected contacts one after another, without a transaction around them. Contacts moved
// before a failure therefore stay in the new folder.
void TContactsForm::moveContacts()
{
    if (!dm || !vstContactsList->currentIndex().isValid() || !vstContactsTree->FocusedNode())
        return;
    const std::vector<int> ids = SelectedContactIds();
    if (ids.empty())
        return;
    const int target = dm->ChooseFolder(600, -1, 601);
    // A negative id means that no folder was chosen.
    if (target < 0)
        return;
    try {
        for (int id : ids) {
            if (id <= 0)
                continue;
            int oldFolder = 0;
            // A contact that was not moved, or was in the target folder already, must not change
            // any count.
            if (!dm->MoveItemToFolder(QStringLiteral("Contacts"), id, target, &oldFolder) || oldFolder == target)
                continue;
            // The counts change together with each contact moved, so they are right even if a
            // later one fails. Moving 3 of 10 contacts into a folder of 4 leaves 7 and 7. A folder
            // that the tree has not loaded has no node and is passed over.
            if (TNavNode* old = dm->FindLoadedNodeById(vstContactsTree, oldFolder))
                if (TNavNodeData* data = old->Data())
                    --data->NumOfItems;
            if (TNavNode* into = dm->FindLoadedNodeById(vstContactsTree, target))
                if (TNavNodeData* data = into->Data())
                    ++data->NumOfItems;
        }
    } catch (const std::exception& e) {
        cancelContacts();
        showError(e);
    }
    // Depending on the option the target folder is selected, or the present one is read again
    // without the contacts that left it.
    if (dm->Options.FocuseDestinationFolderAfterDD)
        dm->SelectNodeById(vstContactsTree, target);
    else
        ReloadContactList();
    vstContactsTree->viewport()->update();
}

// Links the current contact, not the whole selection. The link lists are refreshed only if a link
// was made.
void TContactsForm::createLinkTo()
{
    if (!dm || !TableOpen(dm->Folders) || !vstContactsTree->FocusedNode())
        return;
    if (dm->ChooseAndLinkItem(ltContact, dm->DatabaseState.CurrentContactID))
        dm->RefreshAllRelatedLinks();
}

void TContactsForm::DropFileTarget1Drop(const QStringList& FileNames)
{
    if (dm && !FileNames.isEmpty())
        dm->LinkFilesToCurrentItem(FileNames);
}

// Opens or collapses a pane. Panel3 keeps its size when the record pane is toggled, so Qt sends no
// resize event. One is made up and given straight to eventFilter, which then lays the pane out
// anew. The check marks are refreshed last, from the new state.
void TContactsForm::toggleSplitter(TVelmSplitter* Splitter)
{
    Splitter->SetShrunken(!Splitter->Shrunken());
    placeBody();
    QResizeEvent resize(Panel3->size(), Panel3->size());
    eventFilter(Panel3, &resize);
    UpdateContactActions();
}

// Sets each action from the state of the tree, the list and the database. It runs in the program's
// idle update, before popups and menus open, and before a double click triggers an action, so it
// should stay quick and must not ask the user anything.
void TContactsForm::UpdateContactActions()
{
    const bool connected = dm && dm->Connected();
    const bool folders = dm && TableOpen(dm->Folders);
    TNavNode* node = vstContactsTree->FocusedNode();
    const TNavNodeData* data = node ? node->Data() : nullptr;
    const bool folder = data && data->FolderType == 601;
    actNavAddFolder->setEnabled(folders && node);
    actNavAddSubFolder->setEnabled(folders && node);
    actNavRename->setEnabled(folder);
    actNavProperties->setEnabled(folders && node);
    actNavMoveUp->setEnabled(node && node->Row() > 0);
    // A node without a parent stands at the root, where the model knows the number of its
    // siblings. The last one of 5 has row 4 and cannot move further down.
    const int siblings =
        node ? (node->Parent() ? node->Parent()->Count() : vstContactsTree->Model()->RootCount()) : 0;
    actNavMoveDown->setEnabled(node && node->Row() < siblings - 1);
    // Only an empty contact folder can be deleted. A node that can be expanded but has not loaded
    // its children reports a count of 0, so it is kept back until it is known to have none.
    actNavDelete->setEnabled(folder && node->Count() == 0 && !(node->CanExpand() && !node->ChildrenLoaded()));
    actNavRefresh->setEnabled(false);

    const int current = dm ? dm->DatabaseState.CurrentContactID : -1;
    const bool focusedEntry = vstContactsList->currentIndex().isValid();
    actAddContact->setEnabled(node != nullptr);
    actEditContact->setEnabled(connected && current >= 0);
    actDeleteContact->setEnabled(focusedEntry);
    actMoveContacts->setEnabled(!vstContactsList->selectionModel()->selectedRows().isEmpty());
    actCreateLinkTo->setEnabled(focusedEntry && current >= 0);

    // Only the command for the view that is not shown is visible, so the two act as one switch.
    // The card commands and the row colours follow the view that they belong to.
    const bool cards = CardViewShown();
    actCardView->setEnabled(!cards);
    actCardView->setVisible(!cards);
    actListView->setEnabled(cards);
    actListView->setVisible(cards);
    FCardView->Update(cards, cards);
    actAlternateListViewRowColors->setEnabled(!cards);
    actAlternateListViewRowColors->setVisible(!cards);
    actShowNavigatorTree->setChecked(!SplitterContacts->Shrunken());
    actShowRecordCard->setChecked(!SplitterContactsDet->Shrunken());
    actChangeColorOfContact->setEnabled(!vstContactsList->selectionModel()->selectedRows().isEmpty());
    updateRecordActions();
    updateTransferActions();
}

// ---- Record tabs

void TContactsForm::RecordTabsChange(int NewTab)
{
    RecordTabsTag = NewTab;
    if (NewTab < 0 || NewTab > 2)
        return;
    // The page index equals the tab index, as set up in buildDetails.
    FPageStack->setCurrentIndex(NewTab);
    const int current = dm ? dm->DatabaseState.CurrentContactID : -1;
    // Details and comments are both filled by ShowContactPreview. The links have a loader of their
    // own and are read only when their tab is opened.
    if (NewTab == 0 || NewTab == 1)
        ShowContactPreview(current);
    else if (dm)
        dm->LoadRelatedLinks(vstContactLinks, current, ltContact);
}

void TContactsForm::ShowOrHideTabRecordTab(int Tab) { ToggleRecordTabVisible(RecordTabs, Tab); }

// Position is the tag from the menu: 0 top, 1 bottom, 2 left, 3 right.
void TContactsForm::SpTBXItem53Click(int Position)
{
    PlaceRecordTabs(qobject_cast<QBoxLayout*>(PanelContactsDet->layout()), PanelRecordTabs, RecordTabs,
                    tbRecordTabsToolbar, Position);
}

// ---- Theme, showing and closing

void TContactsForm::ApplyTheme()
{
    TBaseSubForm::ApplyTheme();
    // The theme can be applied before the window is fully built, so each control is tested first.
    if (PanelRecordTabs) {
        QPalette palette = PanelRecordTabs->palette();
        // The strip behind the tabs is the theme's button colour shifted by -32, so it follows a
        // change of theme.
        palette.setColor(QPalette::Window, ToQColor(ShiftColor(ThemePalette.BtnFace, -32)));
        PanelRecordTabs->setPalette(palette);
        PanelRecordTabs->setAutoFillBackground(true);
    }
    if (ContactGrid)
        ContactGrid->Refresh();
    if (vstContactsList)
        vstContactsList->viewport()->update();
    // The two choosers read as links: blue and underlined.
    for (QToolButton* chooser : {cbQuickSearchField, smiQuickSearchOperator}) {
        if (!chooser)
            continue;
        QPalette palette = chooser->palette();
        palette.setColor(QPalette::ButtonText, Qt::blue);
        chooser->setPalette(palette);
        QFont font = chooser->font();
        font.setUnderline(true);
        chooser->setFont(font);
    }
}

void TContactsForm::UpdateLook() { ApplyTheme(); }

// Does what has to wait until the window is about to be seen: it selects the last folder, which
// loads the list, chooses the view and fills the record pane.
void TContactsForm::FirstShow()
{
    UpdateLook();
    if (dm)
        SelectLastOrTopFolder(*vstContactsTree, dm->DatabaseState.LastContactFolderId, 600);
    setFlagButtonImage(FlagMarkerTag);
    // Attached only now, so setting up the tabs does not reload the list.
    if (!FJumpBarAttached) {
        FJumpBarAttached = true;
        ContactJumpBar->OnChange = [this](TvelmTabset*, int NewTab, bool&) { ContactJumpBarChange(NewTab); };
    }
    ShowCardView(!dm || dm->Options.CurrentContactListViewMode == 0);
    // The tab is set and its change handler is also called directly, because setting an index that
    // is already current need not raise OnChange, and the page would stay empty.
    RecordTabs->SetTabIndex(std::clamp(RecordTabsTag, 0, 2));
    RecordTabsChange(RecordTabsTag);
    if (vstContactsList->isVisibleTo(this))
        vstContactsList->setFocus(Qt::OtherFocusReason);
    else if (ContactGrid->isVisibleTo(this))
        ContactGrid->setFocus(Qt::OtherFocusReason);
    // The record pane is laid out once by hand, since its stored height may have to be applied
    // without any resize of Panel3 following.
    QResizeEvent resize(Panel3->size(), Panel3->size());
    eventFilter(Panel3, &resize);
}

// The settings are stored on each request to close, and the answer is always true, so closeEvent
// accepts.
bool TContactsForm::FormCloseQuery()
{
    SaveSettings();
    return true;
}

void TContactsForm::closeEvent(QCloseEvent* Event)
{
    if (FormCloseQuery())
        Event->accept();
    else
        Event->ignore();
}

// Makes the window available under section number 2. The factory gives it no owner and keeps no
// pointer, and the window frees itself on closing through WA_DeleteOnClose.
void RegisterContactsWindow()
{
    RegisterSectionWindow(2, [](int) -> TBaseSubForm* { return new TContactsForm; });
}
