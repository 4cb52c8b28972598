// The "Icon Library" window (see icon_lib_form.h).
#include "tools/sidedb/iconlib/icon_lib_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/tool_windows.h"
#include "app/folders/folder_types.h"
#include "app/settings/app_settings.h"
#include "base/errors/errors.h"
#include "base/datetime/datetime_format.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/launch/help_launcher.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/winutils/icon_library_choice.h"
#include "app/printing/window_placement.h"
#include "tools/sidedb/foldertree/side_folder_tree.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QToolBar>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace {

// Shows an icon library as a tree of folders beside the icons of the current one, either as a
// managing window or as a modal chooser. The current tree node sets currentFolderId_ and
// currentFolderType_ through folderChosen, and ShowFolderIcons then refills the one item model
// that both icon views show. Edits go to library_, and the tree or the list is brought in line
// with it. While listing_ is true the change handlers do nothing; code that raises it to fill the
// widgets must lower it again, or later edits by the user are not stored.
constexpr int kIdRole = Qt::UserRole + 1;
// The icon and tile styles use the same number as their icon size, so the drawn box and the shown
// one change together.
constexpr int kBox = 48;
// What DynaMessThreeButtons answers for its first button; any other answer leaves the icons alone.
constexpr int kDeleteSlot = 6;
constexpr int kStartCompactSlot = 6;
// The answer for the second button of the compacting question.
constexpr int kBackupSlot = 7;

const QString kSection = QStringLiteral("IconLibForm");
const QString kIconFilter = QStringLiteral("Icon files (*.ico)|*.ico");

// The icon opaque and centred in a 48 x 48 box, larger ones scaled into it.
QPixmap boxedIcon(const QImage& Image)
{
    QImage icon = Image;
    // Only larger icons are scaled, keeping their proportions: 256 x 128 becomes 48 x 24. Smaller
    // ones keep their pixels.
    if (icon.width() > kBox || icon.height() > kBox)
        icon = icon.scaled(kBox, kBox, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPixmap box(kBox, kBox);
    // A new pixmap has undefined contents, so the area around a small icon must be cleared first.
    box.fill(Qt::transparent);
    QPainter painter(&box);
    // A 16 x 16 icon lands at (16, 16), since (48 - 16) / 2 is 16.
    painter.drawImage((kBox - icon.width()) / 2, (kBox - icon.height()) / 2, icon);
    return box;
}

QString typeText(int DocumentType)
{
    // Any other number, 0 included, is shown as ICO.
    switch (DocumentType) {
    case 1:
        return QStringLiteral("PNG");
    case 2:
        return QStringLiteral("JPG");
    default:
        return QStringLiteral("ICO");
    }
}

int nodeId(const QTreeWidgetItem* Node) { return SideFolderId(Node); }
// No node gives type 0, which lets callers compare the type without testing for null first.
int nodeType(const QTreeWidgetItem* Node) { return SideFolderType(Node); }

void tellError(const std::exception& Error) { DynaMessOK(mkError, QString::fromStdString(Error.what())); }

}  // namespace

// The order matters: the widgets must exist before the settings are applied to them, and the
// settings must be read before the library is opened, because opening goes back to the last folder
// they name.
TIconLibForm::TIconLibForm(const QString& SettingsFile, bool Chooser, const QString& LibraryFile, QWidget* Owner)
    : TWinMagnetForm(Owner), settingsFile_(SettingsFile), libraryFile_(LibraryFile), chooser_(Chooser)
{
    setObjectName(QStringLiteral("TIconLibForm"));
    setWindowTitle(QStringLiteral("Icon Library"));
    // With no file given, the library in the data files folder is used.
    if (libraryFile_.isEmpty())
        libraryFile_ = QDir(DataFilesFolder()).filePath(QStringLiteral("IconRepository.gir"));
    buildWindow();
    LoadSettings();
    if (!chooser_)
        setModal(false);
    OpenIconLibrary(libraryFile_);
}

TIconLibForm::~TIconLibForm() = default;

void TIconLibForm::buildWindow()
{
    resize(760, 520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* menus = new QMenuBar(this);
    layout->setMenuBar(menus);

    // Makes an action and adds it to the window itself, since a shortcut works only through a
    // widget that holds its action. The shortcuts act while the focus is in this window or one of
    // its children.
    auto make = [this](const QString& Caption, const QString& Keys = {}) {
        auto* action = new QAction(Caption, this);
        if (!Keys.isEmpty()) {
            action->setShortcut(QKeySequence(Keys));
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        addAction(action);
        return action;
    };
    actAddFolder = make(QStringLiteral("Add a new Folder"));
    actAddSubFolder = make(QStringLiteral("Add Sub Folder"));
    actRenameFolder = make(QStringLiteral("Rename"), QStringLiteral("F2"));
    actMoveUp = make(QStringLiteral("Move Up"));
    actMoveDown = make(QStringLiteral("Move Down"));
    actDeleteFolder = make(QStringLiteral("Delete"));
    actAddIcon = make(QStringLiteral("Add a New Icon From File"), QStringLiteral("Ctrl+N"));
    actReplaceIcon = make(QStringLiteral("Replace Selected Icon"), QStringLiteral("Ctrl+R"));
    // Made without the helper and without a shortcut: eventFilter takes the Delete key only when
    // an icon view gets it, so the key pressed in the tree deletes no icons.
    actDeleteIcon = new QAction(QStringLiteral("Delete Selected Icon"), this);
    actSaveIconAs = make(QStringLiteral("Save Selected Icon as..."));
    actCompact = make(QStringLiteral("Compact Icon Database"));
    actClose = make(QStringLiteral("Close Icon Library"));
    actHelp = make(QStringLiteral("Help on Icon Library"));
    actIconOnly = make(QStringLiteral("Icon Only"));
    actListGrid = make(QStringLiteral("List Grid"));
    actTiles = make(QStringLiteral("Icon Detail Tiles"));
    // The three styles are in no action group; SetDisplayStyle keeps exactly one of them checked.
    for (QAction* style : {actIconOnly, actListGrid, actTiles})
        style->setCheckable(true);
    actIconOnly->setChecked(true);

    QMenu* file = menus->addMenu(QStringLiteral("&File"));
    file->addAction(actSaveIconAs);
    file->addAction(actCompact);
    file->addSeparator();
    file->addAction(actClose);
    QMenu* edit = menus->addMenu(QStringLiteral("&Edit"));
    edit->addActions({actAddIcon, actReplaceIcon, actDeleteIcon});
    QMenu* help = menus->addMenu(QStringLiteral("&Help"));
    help->addAction(actHelp);

    ExSplitter1 = new QSplitter(Qt::Horizontal, this);
    ExSplitter1->setObjectName(QStringLiteral("ExSplitter1"));
    layout->addWidget(ExSplitter1, 1);

    Panel2 = new QWidget(ExSplitter1);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* left = new QVBoxLayout(Panel2);
    left->setContentsMargins(2, 2, 2, 2);
    // One list serves both the toolbar and the tree's context menu, so the two offer the same
    // commands.
    const QList<QAction*> folderCommands{actAddFolder, actAddSubFolder, actRenameFolder,
                                         actMoveUp,    actMoveDown,     actDeleteFolder};
    left->addWidget(MakeSideFolderBar(QStringLiteral("Icon Folders"), Panel2, folderCommands));
    // Passing this window as the filter brings the drag and drop events of the tree's viewport to
    // eventFilter.
    vst = MakeSideFolderTree(Panel2, folderCommands, this);
    left->addWidget(vst, 1);

    auto* right = new QWidget(ExSplitter1);
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(2, 2, 2, 2);
    auto* iconBar = new QToolBar(QStringLiteral("Icons"), right);
    iconBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    iconBar->addActions({actAddIcon, actReplaceIcon, actDeleteIcon, actSaveIconAs});
    auto* display = new QMenu(QStringLiteral("Display As"), right);
    display->addActions({actIconOnly, actListGrid, actTiles});
    iconBar->addAction(display->menuAction());
    rightLayout->addWidget(iconBar);

    // Column 0 holds the caption, the picture and the icon's id; the list view shows that column
    // alone, the tree view all four.
    Icons = new QStandardItemModel(0, 4, this);
    Icons->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Date"),
                                      QStringLiteral("Type")});
    Icons->setSortRole(Qt::DisplayRole);
    // SetDisplayStyle reaches this stack as LV's parent widget, so LV must stay directly inside
    // it.
    auto* views = new QStackedWidget(right);
    LV = new QListView(views);
    LV->setObjectName(QStringLiteral("LV"));
    LV->setModel(Icons);
    LV->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LV->setDragEnabled(true);
    LV->setDragDropMode(QAbstractItemView::DragOnly);
    LV->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    LV->setUniformItemSizes(true);
    LV->setResizeMode(QListView::Adjust);
    LVReport = new QTreeView(views);
    LVReport->setObjectName(QStringLiteral("LVReport"));
    LVReport->setModel(Icons);
    // Both views share one selection, so a change of style keeps it. This has to follow setModel,
    // which gives a view a selection model of its own.
    LVReport->setSelectionModel(LV->selectionModel());
    LVReport->setRootIsDecorated(false);
    LVReport->setIconSize(QSize(24, 24));
    LVReport->setSelectionMode(QAbstractItemView::ExtendedSelection);
    LVReport->setDragEnabled(true);
    LVReport->setDragDropMode(QAbstractItemView::DragOnly);
    LVReport->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    LVReport->setSortingEnabled(false);
    views->addWidget(LV);
    views->addWidget(LVReport);
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(LV), static_cast<QAbstractItemView*>(LVReport)}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // The position is in viewport coordinates and is mapped from there. "Cancel" has no
        // handler: choosing it just closes the menu.
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& At) {
            QMenu menu(this);
            menu.addActions({actAddIcon, actReplaceIcon, actDeleteIcon});
            menu.addSeparator();
            menu.addAction(QStringLiteral("Cancel"));
            menu.exec(view->viewport()->mapToGlobal(At));
        });
        view->installEventFilter(this);
    }
    rightLayout->addWidget(views, 1);
    StatusBarLabel = new QLabel(right);
    StatusBarLabel->setObjectName(QStringLiteral("StatusBarLabel"));
    rightLayout->addWidget(StatusBarLabel);
    ExSplitter1->setStretchFactor(1, 1);
    ExSplitter1->setSizes({220, 540});

    ModalControlBarPanel = new QWidget(this);
    ModalControlBarPanel->setObjectName(QStringLiteral("ModalControlBarPanel"));
    auto* bar = new QHBoxLayout(ModalControlBarPanel);
    bar->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("&OK"), ModalControlBarPanel);
    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), ModalControlBarPanel);
    auto* helpButton = new QPushButton(QStringLiteral("&Help"), ModalControlBarPanel);
    ok->setDefault(true);
    bar->addWidget(ok);
    bar->addWidget(cancel);
    bar->addWidget(helpButton);
    layout->addWidget(ModalControlBarPanel);
    ModalControlBarPanel->setVisible(chooser_);
    connect(ok, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(helpButton, &QPushButton::clicked, this, [] { ShowHelpTopic({}); });

    connect(actAddFolder, &QAction::triggered, this, [this] { AddFolder(false); });
    connect(actAddSubFolder, &QAction::triggered, this, [this] { AddFolder(true); });
    connect(actRenameFolder, &QAction::triggered, this, [this] {
        // The top folder has another type, so its name cannot be edited from here.
        if (QTreeWidgetItem* node = vst->currentItem(); node && nodeType(node) == kIconFolderType)
            vst->editItem(node, 0);
    });
    connect(actMoveUp, &QAction::triggered, this, [this] { MoveFolder(true); });
    connect(actMoveDown, &QAction::triggered, this, [this] { MoveFolder(false); });
    connect(actDeleteFolder, &QAction::triggered, this, [this] { DeleteFolder(); });
    connect(actAddIcon, &QAction::triggered, this, [this] { chooseIconFiles(); });
    connect(actReplaceIcon, &QAction::triggered, this, [this] { chooseReplacement(); });
    connect(actDeleteIcon, &QAction::triggered, this, [this] { DeleteSelectedIcons(); });
    connect(actSaveIconAs, &QAction::triggered, this, [this] { chooseSaveFile(); });
    connect(actCompact, &QAction::triggered, this, [this] { CompactIconDatabase(); });
    connect(actClose, &QAction::triggered, this, [this] {
        // A chooser ends exec() with a refusal; the managing window closes and saves its settings
        // in closeEvent.
        if (chooser_)
            done(QDialog::Rejected);
        else
            close();
    });
    connect(actHelp, &QAction::triggered, this, [] { ShowHelpTopic(QStringLiteral("Pages\\Icon Library.html")); });
    connect(actIconOnly, &QAction::triggered, this, [this] { SetDisplayStyle(TIconDisplayStyle::Icons); });
    connect(actListGrid, &QAction::triggered, this, [this] { SetDisplayStyle(TIconDisplayStyle::ListGrid); });
    connect(actTiles, &QAction::triggered, this, [this] { SetDisplayStyle(TIconDisplayStyle::Tiles); });

    connect(vst, &QTreeWidget::currentItemChanged, this, [this] { folderChosen(); });
    // Stores a folder name typed in the tree. Column 1 is only the count, and changes made by the
    // code itself come with listing_ set, so both are passed over.
    connect(vst, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Node, int Column) {
        if (Column != 0 || listing_)
            return;
        const int id = nodeId(Node);
        // Setting the text below raises itemChanged again; the flag keeps this handler from
        // calling itself.
        listing_ = true;
        if (!library_.RenameFolder(id, Node->text(0).trimmed())) {
            // Empty: the stored name stays.
            for (const TIconFolderRow& row : library_.Folders())
                if (row.id == id)
                    Node->setText(0, row.name);
        } else {
            // The name is read back from the library, so the node shows what is stored and not the
            // blanks typed around it.
            for (const TIconFolderRow& row : library_.Folders())
                if (row.id == id)
                    Node->setText(0, row.name);
        }
        listing_ = false;
    });
    connect(Icons, &QStandardItemModel::itemChanged, this, [this](QStandardItem* Item) { iconCaptionEdited(Item); });
    // The report view uses the same selection model, so one connection covers both views.
    connect(LV->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
    SetDisplayStyle(TIconDisplayStyle::Icons);
}

bool TIconLibForm::OpenIconLibrary(const QString& FileName)
{
    libraryFile_ = FileName;
    bool opened = false;
    // A failure is told, but the code goes on to loadTree, so the window does not keep showing the
    // folders of a library that is no longer open.
    try {
        opened = library_.OpenIconLibrary(FileName);
    } catch (const std::exception& error) {
        tellError(error);
    }
    loadTree();
    if (!opened)
        return false;
    // Expands the remembered branches first, then selects. When the last folder is gone or was
    // never stored, the first top node is taken instead.
    restoreNodePath(lastFolderPath_);
    if (!SelectFolder(lastFolderId_) && !vst->currentItem() && vst->topLevelItemCount() > 0)
        vst->setCurrentItem(vst->topLevelItem(0));
    if (vst->currentItem())
        vst->currentItem()->setExpanded(true);
    UpdateActions();
    return true;
}

void TIconLibForm::loadTree()
{
    // Clearing the tree changes its current item; muted, this does not list the icons of a folder
    // that is about to go.
    listing_ = true;
    vst->clear();
    listing_ = false;
    // No node is current after the clearing, so the folder state is reset by hand, the muted
    // handler not having done it.
    currentFolderId_ = -1;
    currentFolderType_ = 0;
    // With no folder type set, ShowFolderIcons only empties the list and updates the actions.
    if (!library_.IsOpen()) {
        ShowFolderIcons();
        return;
    }
    const int top = library_.GetFolderIdByType(kIconTopFolderType);
    if (top <= 0)
        return;
    listing_ = true;
    auto* root = new QTreeWidgetItem(vst);
    root->setText(0, QStringLiteral("Icon Library"));
    SetSideFolderKeys(root, top, kIconTopFolderType);
    // The top folder cannot be dragged; CanDropFolder would refuse it by its type as well.
    root->setFlags(root->flags() & ~Qt::ItemIsDragEnabled);
    addChildren(root, top, 1);
    listing_ = false;
}

void TIconLibForm::addChildren(QTreeWidgetItem* Node, int FolderId, int Depth)
{
    // Ends the recursion even if the stored parent links run in a circle.
    if (Depth > 100)
        return;
    for (const TIconFolderRow& row : library_.ChildFolders(FolderId)) {
        auto* child = new QTreeWidgetItem(Node);
        child->setText(0, row.name);
        if (row.numOfItems > 0)
            ShowSideFolderCount(child, row.numOfItems);
        SetSideFolderKeys(child, row.id, row.folderType);
        // Tree nodes are not editable by default, so only ordinary folders get the flag.
        if (row.folderType == kIconFolderType)
            child->setFlags(child->flags() | Qt::ItemIsEditable);
        addChildren(child, row.id, Depth + 1);
    }
}

QTreeWidgetItem* TIconLibForm::NodeOf(int FolderId) const { return FindSideFolderNode(*vst, FolderId); }

bool TIconLibForm::SelectFolder(int FolderId)
{
    // Ids of 0 or less mean no folder and are not looked up; 0 is what SaveSettings writes when
    // none was chosen.
    QTreeWidgetItem* node = FolderId > 0 ? NodeOf(FolderId) : nullptr;
    if (!node)
        return false;
    // Opens the way down from the top, since a node inside a closed branch would not be visible.
    for (QTreeWidgetItem* up = node->parent(); up; up = up->parent())
        up->setExpanded(true);
    vst->clearSelection();
    // Unless listing_ is set, a change of the current node runs folderChosen, which lists the
    // folder's icons.
    vst->setCurrentItem(node);
    vst->scrollToItem(node, QAbstractItemView::PositionAtCenter);
    return true;
}

void TIconLibForm::folderChosen()
{
    if (listing_)
        return;
    QTreeWidgetItem* node = vst->currentItem();
    const int type = nodeType(node);
    // No current node gives type 0, so that case falls to the else branch and the icon list is
    // emptied.
    if (type == kIconTopFolderType || type == kIconFolderType) {
        currentFolderId_ = nodeId(node);
        currentFolderType_ = type;
    } else {
        currentFolderId_ = -1;
        currentFolderType_ = 0;
    }
    ShowFolderIcons();
}

QString TIconLibForm::nodePath(QTreeWidgetItem* Node) const
{
    if (!Node)
        return {};
    QStringList ids;
    // Walks up and puts each id in front, so the top comes first: folder 5 under top 1 gives
    // "|0||1||5|".
    for (QTreeWidgetItem* up = Node; up; up = up->parent())
        ids.prepend(QString::number(nodeId(up)));
    return QStringLiteral("|0|") + (ids.isEmpty() ? QString() : QLatin1Char('|') + ids.join(QStringLiteral("||")) + QLatin1Char('|'));
}

void TIconLibForm::restoreNodePath(const QString& Path)
{
    // Skipping empty parts turns "|0||1||5|" into 0, 1 and 5; ids with no node in the tree are
    // passed over.
    for (const QString& part : Path.split(QLatin1Char('|'), Qt::SkipEmptyParts))
        if (QTreeWidgetItem* node = NodeOf(part.toInt()))
            node->setExpanded(true);
}

// Gives all children of Parent the numbers 1, 2, 3 and so on in their present tree order, so it
// must run after the nodes have been moved.
void TIconLibForm::renumberSiblings(QTreeWidgetItem* Parent)
{
    int order = 0;
    for (int id : SideChildFolderIds(Parent))
        library_.SetFolderOrder(id, ++order);
}

void TIconLibForm::AddFolder(bool SubFolder)
{
    QTreeWidgetItem* focused = vst->currentItem();
    if (!focused || !library_.IsOpen())
        return;
    // A sibling of the top folder would not be shown: there a new folder
    // goes below it.
    QTreeWidgetItem* parent = SubFolder || !focused->parent() ? focused : focused->parent();
    // Serves both as the new folder's place at the end and in its default name: below a parent
    // with two children it is 3.
    const int number = parent->childCount() + 1;
    QString name;
    // Without the data module, or when it leaves the name empty, the fallback "New Folder 3" is
    // built here.
    if (dm)
        dm->MakeNewFolderName(TFolderType(kIconFolderType), number, name);
    if (name.isEmpty())
        name = QStringLiteral("New Folder %1").arg(number);
    try {
        const int id = library_.CreateFolder(nodeId(parent), kIconFolderType, name, number, kIconFolderImage);
        if (id <= 0)
            return;
        // The text is set before the id; unmuted, itemChanged could try to rename a folder under
        // an id the node does not have yet.
        listing_ = true;
        auto* node = new QTreeWidgetItem(parent);
        node->setText(0, name);
        SetSideFolderKeys(node, id, kIconFolderType);
        node->setFlags(node->flags() | Qt::ItemIsEditable);
        // Lowered before SelectFolder, so that folderChosen runs and the new, empty folder becomes
        // the current one.
        listing_ = false;
        SelectFolder(id);
        // The name typed here is stored by the itemChanged handler, like any later rename.
        vst->editItem(node, 0);
    } catch (const std::exception& error) {
        // The exception may have come while the flag was up; left so, later edits would be
        // ignored.
        listing_ = false;
        tellError(error);
    }
}

bool TIconLibForm::RenameFolder(const QString& Name)
{
    QTreeWidgetItem* node = vst->currentItem();
    if (nodeType(node) != kIconFolderType || Name.trimmed().isEmpty())
        return false;
    node->setText(0, Name.trimmed());  // itemChanged stores it
    // The handler has already run inside setText, so the node now shows the stored name; a refused
    // rename has put the old one back and gives false.
    return node->text(0) == Name.trimmed();
}

void TIconLibForm::MoveFolder(bool Up)
{
    QTreeWidgetItem* node = vst->currentItem();
    // Taking the node out and putting it back moves the focus twice; muted, the icon list is not
    // reloaded, and the same folder is current at the end.
    listing_ = true;
    const bool moved = MoveSideFolderNode(*vst, node, Up);
    listing_ = false;
    if (moved)
        renumberSiblings(node->parent());
}

void TIconLibForm::DeleteFolder()
{
    QTreeWidgetItem* node = vst->currentItem();
    // Not while a name is being edited in the tree.
    if (nodeType(node) != kIconFolderType || SideFolderNameEditing(*vst))
        return;
    // Counts sub-folders only; icons in the folder do not stop the deletion here.
    if (node->childCount() > 0) {
        TellSideFolderHasSubItems();
        return;
    }
    if (!AskDeleteSideFolder(node->text(0)))
        return;
    // The library goes first: if it throws, the node stays in the tree and still matches the
    // store.
    try {
        library_.DeleteFolder(nodeId(node));
    } catch (const std::exception& error) {
        tellError(error);
        return;
    }
    // listing_ is not set here on purpose of the focus change: the neighbour becomes current and
    // folderChosen lists its icons. The node has a parent, as folders of this type are only made
    // below another node.
    RemoveSideFolderNode(*vst, node);
}

bool TIconLibForm::CanDropFolder(int FolderId, int TargetId)
{
    QTreeWidgetItem* node = NodeOf(FolderId);
    // An unknown folder has type 0 and fails the first test. A folder may not go into itself or
    // anything below it, which would cut the branch off from the top.
    return nodeType(node) == kIconFolderType && NodeOf(TargetId) && !library_.IsSelfOrDescendant(TargetId, FolderId);
}

bool TIconLibForm::DropFolder(int FolderId, int TargetId)
{
    // Tested again here, so a direct call follows the same rule as a drag and both lookups below
    // find a node.
    if (!CanDropFolder(FolderId, TargetId))
        return false;
    QTreeWidgetItem* node = NodeOf(FolderId);
    QTreeWidgetItem* target = NodeOf(TargetId);
    if (!AskMoveSideFolder(node->text(0), target->text(0)))
        return false;
    // Stored before the tree is touched, so a refusal or an error leaves the nodes where they
    // were.
    try {
        if (!library_.SetFolderParent(FolderId, TargetId))
            return false;
    } catch (const std::exception& error) {
        tellError(error);
        return false;
    }
    listing_ = true;
    // removeChild only detaches the node with its branch and frees nothing; addChild then puts it
    // last below the target.
    node->parent()->removeChild(node);
    target->addChild(node);
    target->setExpanded(true);
    listing_ = false;
    // Only the new siblings need numbers: the old ones keep theirs, and a gap does not change
    // their order.
    renumberSiblings(target);
    return true;
}

void TIconLibForm::DropIcons(const std::vector<int>& IconIds, int TargetId)
{
    if (IconIds.empty() || !NodeOf(TargetId))
        return;
    try {
        library_.MoveIcons(IconIds, TargetId);
    } catch (const std::exception& error) {
        tellError(error);
    }
    // Lists the folder again after an error too, so the view shows what the library holds now.
    ShowFolderIcons();
}

// Answers whether the dragged data may land on the node at At and, with Perform, carries the drop
// out. The result speaks only of the permission: it stays true when the user then declines the
// folder question.
bool TIconLibForm::TreeDrop(const QMimeData* Data, const QObject* Source, const QPoint& At, bool Perform)
{
    // Empty space below the nodes gives no target, and nothing is taken there.
    QTreeWidgetItem* target = vst->itemAt(At);
    const int targetId = nodeId(target);
    // The icon views' rows come as the icon model's items, the tree's nodes
    // as the tree's own; nothing else is taken.
    const bool fromIcons = Data && Data->hasFormat(QStringLiteral("application/x-qstandarditemmodeldatalist")) &&
                           (!Source || Source == LV || Source == LVReport);
    const bool fromTree = Data && Data->hasFormat(QStringLiteral("application/x-qabstractitemmodeldatalist")) &&
                          (!Source || Source == vst);
    // The dragged folder is taken to be the tree's current node; it is not read from the drag
    // data. For icons the selection plays the same part.
    const int dragged = nodeId(vst->currentItem());
    const bool acceptable = target && (fromIcons || (fromTree && CanDropFolder(dragged, targetId)));
    if (acceptable && Perform) {
        if (fromIcons)
            DropIcons(SelectedIconIds(), targetId);
        else
            DropFolder(dragged, targetId);
    }
    return acceptable;
}

bool TIconLibForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == vst->viewport() && (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove ||
                                       event->type() == QEvent::Drop)) {
        // Qt's drag enter and drag move events derive from QDropEvent, so one cast serves all
        // three types. Their position is in viewport coordinates, as itemAt expects.
        auto* drop = static_cast<QDropEvent*>(event);
        const bool perform = event->type() == QEvent::Drop;
        const bool acceptable = TreeDrop(drop->mimeData(), drop->source(), drop->position().toPoint(), perform);
        if (perform) {
            // The tree itself moves nothing: the rows have been moved above.
            drop->setDropAction(Qt::IgnoreAction);
            drop->accept();
        } else if (acceptable) {
            drop->acceptProposedAction();
        } else if (event->type() == QEvent::DragMove) {
            drop->ignore();
        } else {
            // Entering is taken so the moves over the nodes are asked about.
            drop->acceptProposedAction();
        }
        // Ends the event here, so the tree's own drop code never runs and cannot move the nodes a
        // second time.
        return true;
    }
    if ((watched == LV || watched == LVReport) && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Delete with Shift, Ctrl or another modifier is left to the view.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            DeleteSelectedIcons();
            return true;
        }
    }
    return TWinMagnetForm::eventFilter(watched, event);
}

void TIconLibForm::ShowFolderIcons()
{
    // Set first, so the early return for no folder leaves a right text behind.
    StatusBarLabel->setText(QStringLiteral("Total icons: 0"));
    listing_ = true;
    Icons->removeRows(0, Icons->rowCount());
    listing_ = false;
    if (currentFolderType_ != kIconTopFolderType && currentFolderType_ != kIconFolderType) {
        UpdateActions();
        return;
    }
    std::vector<TListedIcon> listed;
    try {
        listed = library_.ListFolderIcons(currentFolderId_);
    } catch (const std::exception& error) {
        tellError(error);
    }
    listing_ = true;
    // Holds back repainting while the rows go in one by one.
    LV->setUpdatesEnabled(false);
    for (const TListedIcon& icon : listed) {
        auto* name = new QStandardItem(QIcon(boxedIcon(icon.image)), icon.caption);
        // The id travels with the item, so it still names the right icon after sorting, when row
        // numbers no longer follow the library's order.
        name->setData(icon.id, kIdRole);
        name->setDragEnabled(true);
        auto* size = new QStandardItem(QString::number(icon.size));
        // Dates of 1 or less are shown as blank.
        auto* date = new QStandardItem(icon.creationDate <= 1 ? QString() : QString::fromStdString(FormatDateTime("c", icon.creationDate)));
        auto* type = new QStandardItem(typeText(icon.documentType));
        // Only the caption can be edited; size, date and type are derived from the stored icon.
        for (QStandardItem* cell : {size, date, type})
            cell->setEditable(false);
        Icons->appendRow({name, size, date, type});
    }
    // Sorts by the caption text, the display role of column 0.
    Icons->sort(0);
    LV->setUpdatesEnabled(true);
    listing_ = false;
    StatusBarLabel->setText(QStringLiteral("Total icons: %1").arg(listed.size()));
    library_.SetFolderItemCount(currentFolderId_, int(listed.size()));
    if (QTreeWidgetItem* node = NodeOf(currentFolderId_)) {
        // Writing the count raises itemChanged on the tree, so it is muted like the other changes
        // made by code.
        listing_ = true;
        ShowSideFolderCount(node, int(listed.size()));
        listing_ = false;
    }
    // Removing the old rows has dropped the selection, so the commands that need an icon are
    // switched off again.
    UpdateActions();
}

int TIconLibForm::IconCount() const { return Icons->rowCount(); }

// Gives null for a row outside the list, which RenameIcon relies on.
QStandardItem* TIconLibForm::IconItem(int Row) const { return Icons->item(Row, 0); }

std::vector<int> TIconLibForm::SelectedIconIds() const
{
    std::vector<int> ids;
    // selectedRows counts a row only when all its columns are selected; SelectIcon therefore
    // selects with the Rows flag.
    QModelIndexList rows = LV->selectionModel()->selectedRows(0);
    // The selection keeps no row order; sorted, front() is the topmost icon, the one that
    // replacing, saving and choosing work on.
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& A, const QModelIndex& B) { return A.row() < B.row(); });
    for (const QModelIndex& row : rows)
        ids.push_back(row.data(kIdRole).toInt());
    return ids;
}

void TIconLibForm::SelectIcon(int Row, bool Add)
{
    const QModelIndex index = Icons->index(Row, 0);
    // With Add the row joins the selection, otherwise it replaces it.
    LV->selectionModel()->select(index, (Add ? QItemSelectionModel::Select : QItemSelectionModel::ClearAndSelect) |
                                            QItemSelectionModel::Rows);
    // Moves the current index only; NoUpdate leaves the selection made above as it is.
    LV->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
}

QString TIconLibForm::StatusText() const { return StatusBarLabel->text(); }

// Works out the enabled state from the current folder, the selection and the current tree node, so
// it must be called after any of these changes without a signal that leads here.
void TIconLibForm::UpdateActions()
{
    const bool folder = currentFolderId_ > 0;
    const std::vector<int> selected = SelectedIconIds();
    const bool icon = !selected.empty() && selected.front() > 0;
    actAddIcon->setEnabled(folder);
    actReplaceIcon->setEnabled(icon);
    actDeleteIcon->setEnabled(icon);
    actSaveIconAs->setEnabled(folder && !selected.empty());
    actCompact->setEnabled(library_.IsOpen());
    const int type = nodeType(vst->currentItem());
    actRenameFolder->setEnabled(type == kIconFolderType);
    actDeleteFolder->setEnabled(type == kIconFolderType);
    actAddFolder->setEnabled(library_.IsOpen() && vst->currentItem());
    actAddSubFolder->setEnabled(library_.IsOpen() && vst->currentItem());
    // Stays enabled for the first and last sibling too; MoveSideFolderNode then changes nothing.
    actMoveUp->setEnabled(type == kIconFolderType);
    actMoveDown->setEnabled(type == kIconFolderType);
}

void TIconLibForm::chooseIconFiles()
{
    if (currentFolderId_ <= 0)
        return;
    TFileDialog dialog(TFileDialog::TKind::Open);
    dialog.Title = QStringLiteral("Add a New Icon From File");
    dialog.Filter = kIconFilter;
    dialog.FileMustExist = true;
    dialog.AllowMultiSelect = true;
    if (!dialog.Execute())
        return;
    // When the dialog fills no list, its single file name is used instead.
    AddIconFiles(dialog.Files.isEmpty() ? QStringList{dialog.FileName} : dialog.Files);
}

void TIconLibForm::AddIconFiles(const QStringList& Files)
{
    if (currentFolderId_ <= 0)
        return;
    for (const QString& path : Files) {
        QFile file(path);
        // A file that cannot be opened gives an empty body and goes through the same test as one
        // with broken content.
        const QByteArray body = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        if (TIconLibrary::LoadIcon(body).isNull()) {
            DynaMessOK(mkError, QStringLiteral("\"%1\" is not an icon file that can be read.").arg(QDir::toNativeSeparators(path)));
            // Stops at the first bad file: the icons added before it stay, the files after it are
            // not tried.
            break;
        }
        try {
            // The caption is the file name without its last extension: "my.app.ico" becomes
            // "my.app".
            library_.AddIcon(currentFolderId_, QFileInfo(path).completeBaseName(), body);
        } catch (const std::exception& error) {
            tellError(error);
            break;
        }
    }
    // Runs after a break as well, so the icons added up to then are shown.
    ShowFolderIcons();
}

void TIconLibForm::chooseReplacement()
{
    // Follows the state UpdateActions has set, so no dialog opens without a selected icon.
    if (!actReplaceIcon->isEnabled())
        return;
    TFileDialog dialog(TFileDialog::TKind::Open);
    dialog.Title = QStringLiteral("Replace Selected Icon");
    dialog.Filter = kIconFilter;
    dialog.FileMustExist = true;
    if (dialog.Execute())
        ReplaceSelectedIcon(dialog.FileName);
}

bool TIconLibForm::ReplaceSelectedIcon(const QString& File)
{
    const std::vector<int> selected = SelectedIconIds();
    // With several icons selected only the topmost one is replaced.
    if (selected.empty() || selected.front() <= 0 || currentFolderId_ <= 0)
        return false;
    QFile file(File);
    const QByteArray body = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    // The new file is tested before the library is touched, so an unreadable one leaves the old
    // icon in place.
    if (TIconLibrary::LoadIcon(body).isNull()) {
        DynaMessOK(mkError, QStringLiteral("\"%1\" is not an icon file that can be read.").arg(QDir::toNativeSeparators(File)));
        return false;
    }
    bool replaced = false;
    try {
        // The new file's base name is handed over together with its content.
        replaced = library_.ReplaceIcon(selected.front(), currentFolderId_, QFileInfo(File).completeBaseName(), body);
    } catch (const std::exception& error) {
        tellError(error);
    }
    ShowFolderIcons();
    return replaced;
}

bool TIconLibForm::RenameIcon(int Row, const QString& Caption)
{
    QStandardItem* item = IconItem(Row);
    if (!item)
        return false;
    item->setText(Caption);  // iconCaptionEdited stores it
    // The handler has run inside setText; after a refusal the item shows the stored caption again,
    // so the comparison fails and gives false.
    return item->text() == Caption && !Caption.trimmed().isEmpty();
}

void TIconLibForm::iconCaptionEdited(QStandardItem* Item)
{
    // Only column 0 holds a caption, and changes made while the list is being filled are not
    // edits.
    if (listing_ || Item->column() != 0)
        return;
    const int id = Item->data(kIdRole).toInt();
    bool renamed = false;
    try {
        renamed = library_.RenameIcon(id, Item->text().trimmed());
    } catch (const std::exception& error) {
        tellError(error);
    }
    if (!renamed) {
        // An empty caption leaves the icon as it was.
        listing_ = true;
        // The item has already lost its old text, so the stored caption is fetched from the
        // library again.
        for (const TListedIcon& icon : library_.ListFolderIcons(currentFolderId_))
            if (icon.id == id)
                Item->setText(icon.caption);
        listing_ = false;
    }
}

void TIconLibForm::DeleteSelectedIcons()
{
    const std::vector<int> selected = SelectedIconIds();
    if (selected.empty() || selected.front() <= 0)
        return;
    const bool one = selected.size() == 1;
    const int answer = DynaMessThreeButtons(
        mkConfirmation,
        one ? QStringLiteral("Are you sure you want to delete the selected icon from the library?")
            : QStringLiteral("Are you sure you want to delete the selected icons from the library?"),
        {}, one ? QStringLiteral("&Delete Icon") : QStringLiteral("&Delete Icons"), QStringLiteral("Do &Not Delete"),
        QStringLiteral("&Cancel"));
    if (answer != kDeleteSlot)
        return;
    try {
        library_.DeleteIcons(selected);
    } catch (const std::exception& error) {
        tellError(error);
    }
    // Lists again even after an error, since the view must show what is left in the library.
    ShowFolderIcons();
}

void TIconLibForm::chooseSaveFile()
{
    const std::vector<int> selected = SelectedIconIds();
    if (selected.empty() || currentFolderId_ <= 0)
        return;
    TFileDialog dialog(TFileDialog::TKind::Save);
    dialog.Title = QStringLiteral("Velm Zentavo  - Save selected icon as a file");
    dialog.DefaultExt = QStringLiteral("ico");
    dialog.Filter = kIconFilter;
    dialog.OverwritePrompt = true;
    if (QStandardItem* item = Icons->itemFromIndex(LV->selectionModel()->selectedRows(0).value(0)))
        dialog.FileName = item->text() + QStringLiteral(".ico");
    if (dialog.Execute())
        SaveSelectedIconAs(dialog.FileName);
}

bool TIconLibForm::SaveSelectedIconAs(const QString& File)
{
    const std::vector<int> selected = SelectedIconIds();
    if (selected.empty())
        return false;
    // The stored bytes are written as they are, without decoding the picture and encoding it
    // again.
    const QByteArray body = library_.IconBody(selected.front());
    // Written beside the target and renamed over it, so a failed write
    // leaves an existing file as it was.
    QSaveFile file(File);
    // The order counts: commit, which replaces the target, is reached only when the whole body was
    // written. Without it QSaveFile drops its temporary file.
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size() || !file.commit()) {
        DynaMessOK(mkError, QStringLiteral("The icon could not be saved as \"%1\".").arg(QDir::toNativeSeparators(File)));
        return false;
    }
    return true;
}

void TIconLibForm::CompactIconDatabase()
{
    if (!library_.IsOpen())
        return;
    const int answer = DynaMessThreeButtons(
        mkWarning,
        QStringLiteral("This will attempt to make your icon database file smaller. It is advisable to make a backup "
                       "before attempting to run this utility.\r\n\r\nIf you haven't made a backup, please Cancel this "
                       "facility and make a duplicate copy of your database file."),
        {}, QStringLiteral("&Start Compacting..."), QStringLiteral("&Backup..."), QStringLiteral("&Cancel"));
    // Choosing the backup ends this command; compacting has to be started anew afterwards.
    if (answer == kBackupSlot) {
        if (dm && dm->actBackupDatabase)
            dm->actBackupDatabase->trigger();
        return;
    }
    if (answer != kStartCompactSlot)
        return;
    // loadTree frees all nodes, so the place is remembered as ids and found again in the new tree.
    const int folder = currentFolderId_;
    const QString path = nodePath(vst->currentItem());
    if (dm) {
        dm->MaintenanceBusy = true;
        dm->ShowProgress(QStringLiteral("Compacting the icon database..."), 100, 0);
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool done = false;
    try {
        library_.Compact([](int Percent) {
            if (dm)
                dm->UpdateProgress(QStringLiteral("Compacting the icon database..."), Percent);
        });
        // Success needs the library to be open again afterwards, not merely a run without an
        // exception.
        done = library_.IsOpen();
    } catch (const std::exception&) {
    }
    // Placed after the try block, so the cursor, the progress and the busy flag are put back after
    // a failure too.
    QApplication::restoreOverrideCursor();
    if (dm) {
        dm->UpdateProgress(QStringLiteral("Compacting the icon database..."), 100);
        dm->CloseProgress();
        dm->MaintenanceBusy = false;
    }
    // The tree is rebuilt whatever the outcome; with a library left closed it comes out empty.
    loadTree();
    restoreNodePath(path);
    SelectFolder(folder);
    // The caught exception is not shown itself; this message reports the failure.
    if (done)
        DynaMessOK(mkInformation, QStringLiteral("Compacting has finished."));
    else
        DynaMessOK(mkError, QStringLiteral("Compacting the icon database failed."));
}

void TIconLibForm::SetDisplayStyle(TIconDisplayStyle Style)
{
    style_ = Style;
    // Triggering a checkable action flips its mark, so choosing the current style again would
    // clear it; setting all three puts that right.
    actIconOnly->setChecked(Style == TIconDisplayStyle::Icons);
    actListGrid->setChecked(Style == TIconDisplayStyle::ListGrid);
    actTiles->setChecked(Style == TIconDisplayStyle::Tiles);
    auto* views = static_cast<QStackedWidget*>(LV->parentWidget());
    if (Style == TIconDisplayStyle::ListGrid) {
        views->setCurrentWidget(LVReport);
        // The settings below concern LV alone; the report view got its own in buildWindow.
        return;
    }
    views->setCurrentWidget(LV);
    LV->setIconSize(QSize(kBox, kBox));
    if (Style == TIconDisplayStyle::Icons) {
        LV->setViewMode(QListView::IconMode);
        LV->setFlow(QListView::LeftToRight);
        LV->setWrapping(true);
        // Leaves room below the 48 pixel box for the caption.
        LV->setGridSize(QSize(96, 80));
    } else {
        LV->setViewMode(QListView::ListMode);
        LV->setFlow(QListView::LeftToRight);
        LV->setWrapping(true);
        // Only 4 pixels higher than the box, with the remaining width for a caption beside it.
        LV->setGridSize(QSize(150, 52));
    }
    LV->setMovement(QListView::Static);
    // Must come after setMovement: Static also switches dragging off, and the icons could then not
    // be dragged to a folder.
    LV->setDragEnabled(true);
}

// Icon is written only on success; with no selection or an unreadable body it keeps its old value.
bool TIconLibForm::GetSelectedIcon(QImage& Icon)
{
    const std::vector<int> selected = SelectedIconIds();
    if (IconCount() == 0 || selected.empty())
        return false;
    const QImage image = TIconLibrary::LoadIcon(library_.IconBody(selected.front()));
    if (image.isNull())
        return false;
    Icon = image;
    return true;
}

void TIconLibForm::LoadSettings()
{
    TvelmRegistry registry(settingsFile_);
    // Without a stored section the window keeps its built-in size and opens at the first top node.
    if (!registry.KeyExists(kSection) || !registry.OpenKey(kSection, false))
        return;
    ReadWindowPlacement(*this, registry);
    if (registry.ValueExists("LastFolderPathId"))
        lastFolderPath_ = registry.ReadString("LastFolderPathId");
    if (registry.ValueExists("LastFolderId"))
        lastFolderId_ = registry.ReadInteger("LastFolderId");
    // Comes after the window placement, because the right pane is worked out from the restored
    // width.
    ReadSideFolderPane(registry, *ExSplitter1, width(), 60);
}

void TIconLibForm::SaveSettings()
{
    TvelmRegistry registry(settingsFile_);
    if (!registry.OpenKey(kSection, true))
        return;
    WriteWindowPlacement(*this, registry);
    registry.WriteString("LastFolderPathId", nodePath(vst->currentItem()));
    // 0 stands for no folder, and SelectFolder refuses it at the next start.
    registry.WriteInteger("LastFolderId", currentFolderId_ > 0 ? currentFolderId_ : 0);
    WriteSideFolderPane(registry, *ExSplitter1);
}

void TIconLibForm::closeEvent(QCloseEvent* event)
{
    // Saved while the tree and the splitter still exist and hold the last state.
    SaveSettings();
    TWinMagnetForm::closeEvent(event);
}

void RegisterIconLibrary(const QString& SettingsFile, const QString& LibraryFile)
{
    // The settings and library names are captured by value, because the function runs long after
    // this call has returned.
    RegisterToolWindow(QStringLiteral("TIconLibForm"), [SettingsFile, LibraryFile]() -> QWidget* {
        auto* window = new TIconLibForm(SettingsFile, false, LibraryFile);
        // The window has no owner, so it frees itself on closing.
        window->setAttribute(Qt::WA_DeleteOnClose);
        return window;
    });
    SetIconLibraryChooser([SettingsFile, LibraryFile](QImage& Icon) {
        // The library is opened exclusively: a managing window open now
        // closes (saving its settings) and lets go of the file first.
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* open = dynamic_cast<TIconLibForm*>(window); open && !open->IsChooser()) {
                open->close();
                // Deletion on close is deferred by Qt, so the object is still valid here, but its
                // library would still hold the file; it is closed at once.
                open->Library().Close();
            }
        // Built only after the loop above has freed the file, since its constructor opens the
        // library.
        TIconLibForm chooser(SettingsFile, true, LibraryFile);
        // Gives up before the dialog is shown when there is no library to choose from.
        if (!chooser.Library().IsOpen())
            return false;
        const int result = chooser.exec();
        // Saved after OK and Cancel alike, since done() does not go through closeEvent.
        chooser.SaveSettings();
        // After Cancel the selection is not read, so the caller's Icon stays untouched.
        return result == QDialog::Accepted && chooser.GetSelectedIcon(Icon);
    });
}
