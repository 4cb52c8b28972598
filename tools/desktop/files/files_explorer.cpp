// The Files Explorer window (see files_explorer.h).
#include "tools/desktop/files/files_explorer.h"

#include "app/datamodule/dm.h"
#include "app/links/link_types.h"
#include "app/links/related_links_list.h"
#include "foundation/controls/palette.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "platform/richtext/native/rich_native.h"
#include "tools/desktop/files/explorer_file_ops.h"
#include "tools/desktop/files/explorer_listing.h"
#include "tools/desktop/files/explorer_picture_view.h"
#include "tools/desktop/files/explorer_rules.h"
#include "app/plaintext/plain_text_rules.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QProgressDialog>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Texts and pictures larger than this are not read for the preview: the
// window would stop answering meanwhile.
constexpr qint64 kPreviewFileLimit = 64 * 1024 * 1024;
// The position of the links page in PreviewTabs. It holds because the constructor adds
// PreviewStack first and vstFileLinks second; with a page put in front of them UpdateFileLinks
// would compare against the wrong tab.
constexpr int kLinksTab = 1;
// The toolbars' layout has a section of its own, apart from the image sizes in ToolbarOptions.
// SaveSettings writes it and applySettings reads it directly, because TExplorerSettings has no
// member for it.
const QString kToolbarStateKey = QStringLiteral("ztFilesExplorer\\Toolbar_");

// SP_CustomBase is not a standard picture, so it serves as the mark for "no fallback". A name the
// icon theme lacks then gives a null icon, and a command made by action() is left with its caption
// alone.
QIcon themeIcon(const QString& Name, QStyle::StandardPixmap Fallback = QStyle::SP_CustomBase)
{
    if (Name.isEmpty())
        return {};
    QIcon icon = QIcon::fromTheme(Name);
    if (icon.isNull() && Fallback != QStyle::SP_CustomBase)
        icon = QApplication::style()->standardIcon(Fallback);
    return icon;
}

// Our colours are ARGB; the data module's colour dialog works in BGR.
int32_t toBgr(QRgb Color)
{
    // Blue goes into the high byte and red into the low one: 0xFF112233 becomes 0x332211. The
    // alpha is dropped here, as three bytes carry only the colour.
    return int32_t((qBlue(Color) << 16) | (qGreen(Color) << 8) | qRed(Color));
}

QRgb fromBgr(int32_t Color)
{
    // The way back from toBgr: 0x332211 becomes 0xFF112233. qRgb sets the alpha to 0xFF, so a
    // colour that went through the dialog is opaque whatever it was before.
    return qRgb(Color & 0xFF, (Color >> 8) & 0xFF, (Color >> 16) & 0xFF);
}

// The execute right counts whatever the file holds, so even a text marked executable is not handed
// to the desktop. Starters are told by their suffix, in upper or lower case, because they need no
// execute right to be one.
bool isProgramFile(const QFileInfo& Info)
{
    // The desktop would start these instead of showing them; this window
    // starts no program.
    return Info.isExecutable() || Info.suffix().compare(QLatin1String("desktop"), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Builds the window in an order that matters: the models and views first, then the commands, then
// the menus and toolbars that hold those commands, and the settings last because they touch nearly
// everything made before. No folder is listed yet; that waits for the first showEvent.
TFilesExplorer::TFilesExplorer(const QString& SettingsFile, QWidget* Owner)
    : TWinMagnetForm(Owner), settingsFile_(SettingsFile)
{
    setObjectName(QStringLiteral("TFilesExplorer"));
    // Handing a file to the desktop goes through this replaceable function, so a caller can put
    // its own in place and see the URL without a program starting. OpenSelected calls it without
    // testing it, so it must not be left empty.
    OpenWithDesktop = [](const QUrl& File) { return QDesktopServices::openUrl(File); };
    setWindowTitle(QStringLiteral("Velm Files Explorer"));
    // Closing this window must not end the program, even when it happens to be the last one open.
    setAttribute(Qt::WA_QuitOnClose, false);
    setSizeGripEnabled(true);
    setWindowFlag(Qt::WindowMinMaxButtonsHint, true);
    // The size used when the settings hold no placement; applySettings replaces it otherwise.
    resize(900, 600);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // A main window used as a plain child widget gives this form a menu bar, movable toolbars and
    // a status bar. Without Qt::Widget it would be a window of its own.
    FMain = new QMainWindow(nullptr, Qt::Widget);  // the layout makes it our child
    FMain->setObjectName(QStringLiteral("FMain"));
    outer->addWidget(FMain);

    // The folder tree: every folder from the root, hidden ones left out.
    treeModel_ = new QFileSystemModel(this);
    treeModel_->setFilter(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Drives);
    treeModel_->setRootPath(QDir::rootPath());
    treeModel_->setReadOnly(true);
    ctlTreeview = new QTreeView;
    ctlTreeview->setObjectName(QStringLiteral("ctlTreeview"));
    ctlTreeview->setModel(treeModel_);
    // The file system model also has columns for size, type and date. The tree is for choosing a
    // folder, so only the name in column 0 stays.
    for (int column = 1; column < treeModel_->columnCount(); ++column)
        ctlTreeview->hideColumn(column);
    ctlTreeview->setHeaderHidden(true);
    ctlTreeview->setRootIndex(treeModel_->index(QDir::rootPath()));

    // The preview: texts, pictures or the "No Preview" text; the links tab.
    rveNotes = new TvelmRichView;
    rveNotes->setObjectName(QStringLiteral("rveNotes"));
    ivDoodle = new TExplorerPictureView;
    ivDoodle->setObjectName(QStringLiteral("ivDoodle"));
    NoPreviewLabel = new QLabel;
    NoPreviewLabel->setObjectName(QStringLiteral("NoPreviewLabel"));
    NoPreviewLabel->setAlignment(Qt::AlignCenter);
    NoPreviewLabel->setWordWrap(true);
    NoPreviewLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    PreviewStack = new QStackedWidget;
    PreviewStack->setObjectName(QStringLiteral("PreviewStack"));
    // The empty page has to be the first one: PreviewFile goes back to it by index 0, while the
    // other pages are chosen by their widget.
    PreviewStack->addWidget(new QWidget);  // nothing previewed
    PreviewStack->addWidget(rveNotes);
    PreviewStack->addWidget(ivDoodle);
    PreviewStack->addWidget(NoPreviewLabel);
    vstFileLinks = new TRelatedLinksList;
    vstFileLinks->setObjectName(QStringLiteral("vstFileLinks"));
    PreviewTabs = new QTabWidget;
    PreviewTabs->setObjectName(QStringLiteral("PreviewTabs"));
    PreviewTabs->addTab(PreviewStack, QStringLiteral("Previe&w"));
    PreviewTabs->addTab(vstFileLinks, QStringLiteral("&Related Links"));

    ExSplitter2 = new QSplitter(Qt::Vertical);
    ExSplitter2->setObjectName(QStringLiteral("ExSplitter2"));
    ExSplitter2->addWidget(ctlTreeview);
    ExSplitter2->addWidget(PreviewTabs);
    // The preview and, further down, the list cannot be dragged shut. Only the first part of a
    // splitter can reach size 0, which is what CurrentSettings reads as collapsed.
    ExSplitter2->setCollapsible(1, false);
    // Growing the window grows the preview and the list; the tree and the
    // left panel keep the sizes the user gave them.
    ExSplitter2->setStretchFactor(0, 0);
    ExSplitter2->setStretchFactor(1, 1);
    // Panel1 and ExSplitter2 are one widget. ExSplitter1's first size is therefore the width of
    // this whole panel, while ExSplitter2's own sizes are the heights of the tree and the preview
    // inside it.
    Panel1 = ExSplitter2;
    Panel1->setObjectName(QStringLiteral("Panel1"));

    // The file list: one model, a list view for icons, list and thumbnails,
    // a tree view for the details.
    ListModel = new TExplorerListModel(this);
    // Renaming in place is done by the model's edit, which comes back here so that a refusal is
    // reported by the same message as in RenameSelected.
    ListModel->OnRename = [this](const QString& Path, const QString& NewName) { return renameEntry(Path, NewName); };
    ctlListView = new QListView;
    ctlListView->setObjectName(QStringLiteral("ctlListView"));
    ctlListDetails = new QTreeView;
    ctlListDetails->setObjectName(QStringLiteral("ctlListDetails"));
    ctlListDetails->setRootIsDecorated(false);
    ctlListDetails->setItemsExpandable(false);
    ctlListDetails->setSortingEnabled(true);
    ctlListDetails->setUniformRowHeights(true);
    // Both views get the same treatment, so a command works alike whichever of them is showing.
    // The event filter is what makes Backspace go up a folder.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(ctlListView),
                                    static_cast<QAbstractItemView*>(ctlListDetails)}) {
        view->setModel(ListModel);
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
        view->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
        view->setDragEnabled(true);
        view->setDragDropMode(QAbstractItemView::DragOnly);
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        view->installEventFilter(this);
    }
    // Both views share one selection, so switching views keeps it.
    ctlListDetails->setSelectionModel(ctlListView->selectionModel());
    ListStack = new QStackedWidget;
    ListStack->setObjectName(QStringLiteral("ListStack"));
    ListStack->addWidget(ctlListView);
    ListStack->addWidget(ctlListDetails);

    ExSplitter1 = new QSplitter(Qt::Horizontal);
    ExSplitter1->setObjectName(QStringLiteral("ExSplitter1"));
    ExSplitter1->addWidget(Panel1);
    ExSplitter1->addWidget(ListStack);
    ExSplitter1->setCollapsible(1, false);
    ExSplitter1->setStretchFactor(0, 0);
    ExSplitter1->setStretchFactor(1, 1);
    // Starting sizes that applySettings takes as its base. They matter when the file holds no
    // panel width or tree height.
    ExSplitter1->setSizes({300, 600});
    ExSplitter2->setSizes({300, 250});
    FMain->setCentralWidget(ExSplitter1);

    StatusLabel = new QLabel;
    StatusLabel->setObjectName(QStringLiteral("StatusLabel"));
    StatusLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FMain->statusBar()->addPermanentWidget(StatusLabel, 1);

    makeActions();
    makeMenus();
    makeToolbars();

    if (dm) {
        dm->SetUpRelatedLinksList(vstFileLinks);
        dm->ApplyLookToForm(this);
    }
    // Set after ApplyLookToForm so that these colours have the last word on the lists. It is done
    // without a data module too, as the palette does not depend on one.
    QPalette listColors = ctlListView->palette();
    listColors.setColor(QPalette::Base, ToQColor(ThemePalette.Window));
    listColors.setColor(QPalette::Text, ToQColor(ThemePalette.WindowText));
    for (QWidget* view : {static_cast<QWidget*>(ctlListView), static_cast<QWidget*>(ctlListDetails),
                          static_cast<QWidget*>(ctlTreeview)})
        view->setPalette(listColors);
    ApplyRichViewTheme(*rveNotes);

    // The picture view reports a changed selection or scale through these callbacks. They bring
    // the status text and the commands up to date, for example "Copy Selected Area", which needs a
    // selection.
    ivDoodle->OnStatusChange = [this] {
        updateStatus();
        updateActions();
    };
    ivDoodle->OnScaleChange = [this] { updateActions(); };
    // Going through the command instead of calling ToggleExpandedPreview keeps one way in, the
    // same as for the menu and F12.
    ivDoodle->OnExpand = [this] { actExpandPreview->trigger(); };

    watcher_ = new QFileSystemWatcher(this);
    rereadTimer_ = new QTimer(this);
    rereadTimer_->setSingleShot(true);
    // Changes to a folder tend to come in bursts. Starting a running timer begins its wait anew,
    // so a hundred files written in quick succession lead to one rereading, 250 ms after the last
    // notice.
    rereadTimer_->setInterval(250);
    connect(watcher_, &QFileSystemWatcher::directoryChanged, rereadTimer_, qOverload<>(&QTimer::start));
    connect(rereadTimer_, &QTimer::timeout, this, [this] { rereadFolder(); });

    // The tree reads folders in the background: once the shown folder's
    // parent is read, it is brought into view.
    connect(treeModel_, &QFileSystemModel::directoryLoaded, this, [this] {
        if (ctlTreeview->currentIndex().isValid())
            ctlTreeview->scrollTo(ctlTreeview->currentIndex());
    });
    connect(ctlTreeview->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { folderChosenInTree(); });
    // Selection and current entry are watched separately, since either can change without the
    // other and SelectedFile depends on both. Before the first showing there is nothing to
    // preview, and the look-up of links is spared.
    connect(ctlListView->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (shownOnce_) {
            PreviewFile();
            UpdateFileLinks();
        }
        updateStatus();
        updateActions();
    });
    connect(ctlListView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (shownOnce_) {
            PreviewFile();
            UpdateFileLinks();
        }
        updateStatus();
    });
    connect(ctlListView, &QListView::activated, this, [this] { OpenSelected(); });
    connect(ctlListDetails, &QTreeView::activated, this, [this] { OpenSelected(); });
    connect(ctlListDetails->header(), &QHeaderView::sortIndicatorChanged, this,
            [this](int Column, Qt::SortOrder Order) {
                settings_.SortColumn = Column;
                settings_.SortDescending = Order == Qt::DescendingOrder;
            });
    // What is allowed depends partly on the keyboard focus and the folder's rights, which can
    // change without a signal to this window. The commands are therefore worked out again just
    // before the menu opens.
    auto popup = [this](QAbstractItemView* View, const QPoint& At) {
        updateActions();
        listMenu_->popup(View->viewport()->mapToGlobal(At));
    };
    connect(ctlListView, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint& At) { popup(ctlListView, At); });
    connect(ctlListDetails, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint& At) { popup(ctlListDetails, At); });
    // Links are filled in only while their tab is in front, so coming to the tab has to ask for
    // them.
    connect(PreviewTabs, &QTabWidget::currentChanged, this, [this] { UpdateFileLinks(); });
    // Paste depends on what the clipboard holds, and other programs change that too.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, [this] { updateActions(); });

    // The filter sits on the application because F12 must be caught whichever child widget has the
    // focus. As it then sees the whole program's events, eventFilter first checks that the widget
    // belongs to this window.
    qApp->installEventFilter(this);
    // Last, because applySettings sets splitters, commands, list and toolbars that must exist by
    // now.
    LoadSettings();
    updateActions();
}

TFilesExplorer::~TFilesExplorer()
{
    // Taken off before anything else, so that events sent during the teardown, or while
    // SaveSettings shows a message, no longer come through this window's filter.
    qApp->removeEventFilter(this);
    // Covers a window deleted while still open, which passes through neither closeEvent nor done.
    // A window that was closed has saved_ set and is not written twice.
    if (isVisible() && !saved_)
        SaveSettings();
}

QAction* TFilesExplorer::action(const char* Name, const QString& Caption, const QString& Icon)
{
    auto* made = new QAction(Caption, this);
    made->setObjectName(QString::fromLatin1(Name));
    if (!Icon.isEmpty())
        made->setIcon(themeIcon(Icon));
    // The shortcut works only while the focus is inside this window, so Ctrl+C or Delete here does
    // not compete with the same keys in the program's other windows.
    made->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Adding the command to the window itself makes its shortcut work even if no menu or toolbar
    // shows it.
    addAction(made);
    return made;
}

// Makes the commands that menus and toolbars share. Most of those with a check mark react to
// triggered, which only the user's choice sends, so code may call setChecked to correct a mark
// without running the command again. The few connected to toggled are meant to follow setChecked
// as well.
void TFilesExplorer::makeActions()
{
    actExit = action("actExit", QStringLiteral("E&xit"), QStringLiteral("application-exit"));
    connect(actExit, &QAction::triggered, this, [this] { close(); });
    actCut = action("actCut", QStringLiteral("Cut"), QStringLiteral("edit-cut"));
    actCut->setShortcut(QKeySequence::Cut);
    connect(actCut, &QAction::triggered, this, [this] { CutOrCopy(true); });
    actCopy = action("actCopy", QStringLiteral("Copy"), QStringLiteral("edit-copy"));
    actCopy->setShortcut(QKeySequence::Copy);
    connect(actCopy, &QAction::triggered, this, [this] { CutOrCopy(false); });
    actPaste = action("actPaste", QStringLiteral("Paste"), QStringLiteral("edit-paste"));
    actPaste->setShortcut(QKeySequence::Paste);
    connect(actPaste, &QAction::triggered, this, [this] { Paste(); });
    actDelete = action("actDelete", QStringLiteral("Delete"), QStringLiteral("edit-delete"));
    actDelete->setShortcut(QKeySequence::Delete);
    connect(actDelete, &QAction::triggered, this, [this] { DeleteSelected(); });
    actRename = action("actRename", QStringLiteral("Rename"), QStringLiteral("edit-rename"));
    actRename->setShortcut(QKeySequence(Qt::Key_F2));
    connect(actRename, &QAction::triggered, this, [this] {
        // The details view may have its current index in the size or date column; the editor
        // belongs on the name of that row.
        if (QAbstractItemView* view = activeList(); view && view->currentIndex().isValid())
            view->edit(view->currentIndex().siblingAtColumn(ecName));
    });
    actOpen = action("actOpen", QStringLiteral("Open"), QStringLiteral("document-open"));
    connect(actOpen, &QAction::triggered, this, [this] { OpenSelected(); });
    actLinkFile = action("actLinkFile", QStringLiteral("Link Selected File To..."), QStringLiteral("insert-link"));
    connect(actLinkFile, &QAction::triggered, this, [this] { LinkSelectedFile(); });

    actShowMainToolbar = action("actShowMainToolbar", QStringLiteral("Main Toolbar"));
    actShowViewToolbar = action("actShowViewToolbar", QStringLiteral("Preview Control Toolbar"));
    actShowStatusBar = action("actShowStatusBar", QStringLiteral("Status Bar"));
    actShowFolderNavigator = action("actShowFolderNavigator", QStringLiteral("Show Folder Navigator"));
    for (QAction* toggle : {actShowMainToolbar, actShowViewToolbar, actShowStatusBar, actShowFolderNavigator}) {
        toggle->setCheckable(true);
        toggle->setChecked(true);
    }
    connect(actShowStatusBar, &QAction::toggled, this, [this](bool On) { FMain->statusBar()->setVisible(On); });
    // Hiding hands the tree's height to the preview and remembers it: 222 and 328 become 0 and
    // 550. Showing gives back the remembered height, but at least 150, so that a tree never given
    // a height, or a very small one, still becomes visible.
    connect(actShowFolderNavigator, &QAction::triggered, this, [this](bool On) {
        QList<int> sizes = ExSplitter2->sizes();
        if (On) {
            sizes[0] = std::max(settings_.FolderTree.Size, 150);
        } else {
            settings_.FolderTree.Size = sizes[0];
            sizes[1] += sizes[0];
            sizes[0] = 0;
        }
        ExSplitter2->setSizes(sizes);
    });

    viewGroup_ = new QActionGroup(this);
    actViewThumbnails = action("actViewThumbnails", QStringLiteral("Thumbnails View"));
    actViewIcons = action("actViewIcons", QStringLiteral("Icons View"));
    actViewList = action("actViewList", QStringLiteral("List View"));
    actViewDetails = action("actViewDetails", QStringLiteral("Details View"));
    const std::pair<QAction*, int> views[] = {
        {actViewThumbnails, vsThumbnails}, {actViewIcons, vsIcons}, {actViewList, vsSmallIcons}, {actViewDetails, vsDetails}};
    for (const auto& [view, style] : views) {
        view->setCheckable(true);
        viewGroup_->addAction(view);
        // The copy style = style is needed because C++17 does not let a lambda capture a
        // structured binding by name.
        connect(view, &QAction::triggered, this, [this, style = style] { SetViewStyle(style); });
    }
    thumbGroup_ = new QActionGroup(this);
    actSmallThumbnails = action("actSmallThumbnails", QStringLiteral("Small Thumbnails"));
    actMediumThumbnails = action("actMediumThumbnails", QStringLiteral("Medium Thumbnails"));
    actLargeThumbnails = action("actLargeThumbnails", QStringLiteral("Large Thumbnails"));
    const std::pair<QAction*, int> thumbs[] = {
        {actSmallThumbnails, kSmallThumbnails}, {actMediumThumbnails, kMediumThumbnails}, {actLargeThumbnails, kLargeThumbnails}};
    for (const auto& [thumb, height] : thumbs) {
        thumb->setCheckable(true);
        thumbGroup_->addAction(thumb);
        // The size goes first so that SetViewStyle already finds it in settings_. Choosing a size
        // also switches to the thumbnails, since it would show no effect in the other views.
        connect(thumb, &QAction::triggered, this, [this, height = height] {
            SetThumbnailHeight(height);
            SetViewStyle(vsThumbnails);
        });
    }
    actShowFolders = action("actShowFolders", QStringLiteral("Show Folders In Listing"));
    actShowFolders->setCheckable(true);
    connect(actShowFolders, &QAction::triggered, this, [this](bool On) { SetShowFolders(On); });
    actKnownFilesOnly = action("actKnownFilesOnly", QStringLiteral("Show Known Files Only"));
    actKnownFilesOnly->setCheckable(true);
    connect(actKnownFilesOnly, &QAction::triggered, this, [this](bool On) { SetKnownFilesOnly(On); });

    qualityGroup_ = new QActionGroup(this);
    actQualityFast = action("actQualityFast", QStringLiteral("Quick and Dirty (Fast)"));
    actQualityGood = action("actQualityGood", QStringLiteral("Good Quality"));
    actQualityHigh = action("actQualityHigh", QStringLiteral("High Quality (Slow)"));
    // Counts along with the list: 0 fast, 1 good, 2 high, the same numbers applySettings compares
    // with. The lambda takes the value by copy, so the increment below does not reach it.
    int quality = 0;
    for (QAction* item : {actQualityFast, actQualityGood, actQualityHigh}) {
        item->setCheckable(true);
        qualityGroup_->addAction(item);
        connect(item, &QAction::triggered, this, [this, quality] {
            settings_.ResizeQuality = quality;
            ivDoodle->ResizeQuality = quality;
            ivDoodle->viewport()->update();
        });
        ++quality;
    }
    actCheckered = action("actCheckered", QStringLiteral("Show Checkered Background"));
    actImageBorder = action("actImageBorder", QStringLiteral("Show Preview Image Border"));
    actImageDimensions = action("actImageDimensions", QStringLiteral("Show Image Dimensions"));
    for (QAction* option : {actCheckered, actImageBorder, actImageDimensions}) {
        option->setCheckable(true);
        // Connected to toggled on purpose: applySettings and pickColor change these marks with
        // setChecked, and the picture has to follow. Taking all three over at once keeps one
        // handler enough.
        connect(option, &QAction::toggled, this, [this] {
            ivDoodle->ShowCheckered = actCheckered->isChecked();
            ivDoodle->ShowBorder = actImageBorder->isChecked();
            ivDoodle->ShowDimensions = actImageDimensions->isChecked();
            ivDoodle->viewport()->update();
        });
    }
    actBackColor1 = action("actBackColor1", QStringLiteral("Background Color 1"));
    actBackColor2 = action("actBackColor2", QStringLiteral("Background Color 2"));
    actBorderColor = action("actBorderColor", QStringLiteral("Border Color"));
    connect(actBackColor1, &QAction::triggered, this, [this] { pickColor(1); });
    connect(actBackColor2, &QAction::triggered, this, [this] { pickColor(2); });
    connect(actBorderColor, &QAction::triggered, this, [this] { pickColor(0); });

    actAutoPreview = action("actAutoPreview", QStringLiteral("Auto Preview Selected File"), QStringLiteral("document-preview"));
    actAutoPreview->setCheckable(true);
    connect(actAutoPreview, &QAction::triggered, this, [this](bool On) {
        autoPreview_ = On;
        PreviewFile();
    });
    actExpandPreview = action("actExpandPreview", QStringLiteral("Expand Full Size Preview"), QStringLiteral("view-fullscreen"));
    actExpandPreview->setShortcut(QKeySequence(Qt::Key_F12));
    actExpandPreview->setCheckable(true);
    connect(actExpandPreview, &QAction::triggered, this, [this] { ToggleExpandedPreview(); });
    actFitToWindow = action("actFitToWindow", QStringLiteral("Always Fit to Window"), QStringLiteral("zoom-fit-best"));
    connect(actFitToWindow, &QAction::triggered, this, [this] {
        // Fitting stays on for the pictures that follow until zoomTo turns it off.
        settings_.FitToWindow = true;
        ivDoodle->FitNow();
    });
    actOriginalSize = action("actOriginalSize", QStringLiteral("Original Size (100%)"), QStringLiteral("zoom-original"));
    connect(actOriginalSize, &QAction::triggered, this, [this] { zoomTo(1); });
    actZoomIn = action("actZoomIn", QStringLiteral("Zoom In"), QStringLiteral("zoom-in"));
    connect(actZoomIn, &QAction::triggered, this, [this] { zoomTo(ZoomedIn(ivDoodle->Scale())); });
    actZoomOut = action("actZoomOut", QStringLiteral("Zoom Out"), QStringLiteral("zoom-out"));
    connect(actZoomOut, &QAction::triggered, this, [this] { zoomTo(ZoomedOut(ivDoodle->Scale())); });
    zoomMenu_ = new QMenu(QStringLiteral("Zoom"), this);
    zoomMenu_->setObjectName(QStringLiteral("ZoomMenu"));
    for (int percent : {300, 200, 150, 100, 75, 50, 25, 10, 5}) {
        QAction* item = zoomMenu_->addAction(QStringLiteral("%1%").arg(percent));
        // The menu counts in percent and the picture view in factors: 75 becomes 0.75, 100 the
        // original size.
        connect(item, &QAction::triggered, this, [this, percent] { zoomTo(percent / 100.0); });
    }
    mouseGroup_ = new QActionGroup(this);
    actPanZoom = action("actPanZoom", QStringLiteral("Pan and Zoom"), QStringLiteral("transform-move"));
    actSelectArea = action("actSelectArea", QStringLiteral("Select Area of Image"), QStringLiteral("edit-select"));
    for (QAction* mode : {actPanZoom, actSelectArea}) {
        mode->setCheckable(true);
        mouseGroup_->addAction(mode);
    }
    actPanZoom->setChecked(true);
    connect(actPanZoom, &QAction::triggered, this, [this] { ivDoodle->SetMouseMode(2); });
    connect(actSelectArea, &QAction::triggered, this, [this] { ivDoodle->SetMouseMode(0); });
    actSelectWhole = action("actSelectWhole", QStringLiteral("Select Whole Image"), QStringLiteral("edit-select-all"));
    connect(actSelectWhole, &QAction::triggered, this, [this] {
        // The whole picture is selected in area mode, so the mark of the mouse mode is moved along
        // from "Pan and Zoom".
        actSelectArea->setChecked(true);
        ivDoodle->SelectAll();
    });
    actCopyArea = action("actCopyArea", QStringLiteral("Copy Selected Area to Clipboard"), QStringLiteral("edit-copy"));
    connect(actCopyArea, &QAction::triggered, this, [this] { CopySelectedArea(); });

    actNewFolder = action("actNewFolder", QStringLiteral("New Folder"), QStringLiteral("folder-new"));
    connect(actNewFolder, &QAction::triggered, this, [this] { NewFolder(); });
    actUpFolder = action("actUpFolder", QStringLiteral("Up One Folder"), QStringLiteral("go-up"));
    actUpFolder->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Up));
    connect(actUpFolder, &QAction::triggered, this, [this] { UpOneFolder(); });
}

void TFilesExplorer::makeMenus()
{
    QMenuBar* bar = FMain->menuBar();
    bar->setObjectName(QStringLiteral("tbMainMenu"));
    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    file->addAction(actOpen);
    file->addAction(actNewFolder);
    file->addAction(actLinkFile);
    file->addSeparator();
    file->addAction(actExit);
    QMenu* edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->addActions({actCut, actCopy, actPaste, actDelete, actRename});
    QMenu* view = bar->addMenu(QStringLiteral("&View"));
    view->addActions({actShowMainToolbar, actShowViewToolbar, actShowStatusBar});
    view->addSeparator();
    view->addAction(actShowFolderNavigator);
    view->addAction(actUpFolder);
    view->addSeparator();
    view->addActions({actViewThumbnails, actViewIcons, actViewList, actViewDetails});
    view->addSeparator();
    view->addActions({actSmallThumbnails, actMediumThumbnails, actLargeThumbnails});
    view->addSeparator();
    view->addActions({actShowFolders, actKnownFilesOnly});
    QMenu* preview = bar->addMenu(QStringLiteral("&Preview"));
    preview->addActions({actAutoPreview, actExpandPreview});
    preview->addSeparator();
    preview->addActions({actFitToWindow, actOriginalSize, actZoomIn, actZoomOut});
    preview->addMenu(zoomMenu_);
    preview->addSeparator();
    preview->addActions({actPanZoom, actSelectArea, actSelectWhole, actCopyArea});
    preview->addSeparator();
    preview->addActions({actQualityFast, actQualityGood, actQualityHigh});
    preview->addSeparator();
    preview->addActions({actCheckered, actImageBorder, actImageDimensions});
    preview->addSeparator();
    preview->addActions({actBackColor1, actBackColor2, actBorderColor});
    // The menu is made only if the data module offers tools when the window is built; its entries
    // are fetched later, on opening.
    if (dm && dm->ToolsSubmenuItem) {
        QMenu* tools = bar->addMenu(QStringLiteral("&Tools"));
        tools->setObjectName(QStringLiteral("ToolsMenu"));
        // Filled anew at each opening so that it shows the tools as they are then. The entries
        // belong to the data module's menu and are only borrowed, so clear() takes them out
        // without deleting them. The data module is tested again because it may have gone since
        // the window was made.
        connect(tools, &QMenu::aboutToShow, this, [tools] {
            tools->clear();
            if (dm && dm->ToolsSubmenuItem) {
                dm->UpdateActions();
                tools->addActions(dm->ToolsSubmenuItem->actions());
            }
        });
    }

    // The list's menu: what the desktop's file managers offer on a file.
    listMenu_ = new QMenu(this);
    listMenu_->setObjectName(QStringLiteral("ListMenu"));
    listMenu_->addAction(actOpen);
    listMenu_->addSeparator();
    listMenu_->addActions({actCut, actCopy, actPaste});
    listMenu_->addSeparator();
    listMenu_->addActions({actRename, actDelete});
    listMenu_->addSeparator();
    listMenu_->addActions({actNewFolder, actLinkFile});

    // The picture's menu repeats the preview commands.
    ivDoodle->setContextMenuPolicy(Qt::ActionsContextMenu);
    ivDoodle->addActions({actExpandPreview, actFitToWindow, actOriginalSize, actZoomIn, actZoomOut, actPanZoom,
                          actSelectArea, actSelectWhole, actCopyArea});
}

void TFilesExplorer::makeToolbars()
{
    // The object names given here are what saveState and restoreState know the toolbars by.
    // Renaming one would lose its saved position.
    tbMainToolbar = FMain->addToolBar(QStringLiteral("Main Toolbar"));
    tbMainToolbar->setObjectName(QStringLiteral("tbMainToolbar"));
    tbMainToolbar->addActions({actUpFolder, actNewFolder});
    tbMainToolbar->addSeparator();
    tbMainToolbar->addActions({actCut, actCopy, actPaste, actDelete});
    tbMainToolbar->addSeparator();
    tbMainToolbar->addActions({actLinkFile, actAutoPreview});
    tbView = FMain->addToolBar(QStringLiteral("Preview Control Toolbar"));
    tbView->setObjectName(QStringLiteral("tbView"));
    tbView->addActions({actExpandPreview, actFitToWindow, actOriginalSize, actZoomIn, actZoomOut});
    tbView->addSeparator();
    tbView->addActions({actPanZoom, actSelectArea, actCopyArea});
    for (QToolBar* bar : {tbMainToolbar, tbView}) {
        bar->setAllowedAreas(Qt::AllToolBarAreas);
        makeToolbarOptions(bar);
    }
    // Command and toolbar follow each other in both directions, so hiding a toolbar by other means
    // also clears its mark. This does not run in circles, since setChecked sends toggled only when
    // the state really changes.
    connect(actShowMainToolbar, &QAction::toggled, tbMainToolbar, &QToolBar::setVisible);
    connect(actShowViewToolbar, &QAction::toggled, tbView, &QToolBar::setVisible);
    connect(tbMainToolbar, &QToolBar::visibilityChanged, actShowMainToolbar, &QAction::setChecked);
    connect(tbView, &QToolBar::visibilityChanged, actShowViewToolbar, &QAction::setChecked);
}

void TFilesExplorer::makeToolbarOptions(QToolBar* Bar)
{
    auto* menu = new QMenu(Bar);
    menu->setObjectName(Bar->objectName() + QStringLiteral("Options"));
    auto* sizes = new QActionGroup(menu);
    for (const auto& [caption, size] : {std::pair{"Large Icons", 32}, {"Medium Icons", 24}, {"Small Icons", 16}}) {
        QAction* item = menu->addAction(QString::fromLatin1(caption));
        item->setCheckable(true);
        item->setData(size);
        sizes->addAction(item);
        // The toolbar is the context of the connection, so it ends when the toolbar is deleted.
        // CurrentSettings later reads the size from the toolbar itself.
        connect(item, &QAction::triggered, Bar, [this, Bar, size = size] {
            Bar->setIconSize(QSize(size, size));
            (Bar == tbMainToolbar ? settings_.MainToolbarImageSize : settings_.ViewToolbarImageSize) = size;
        });
    }
    menu->addSeparator();
    connect(menu->addAction(QStringLiteral("Show Captions")), &QAction::triggered, Bar,
            [Bar] { Bar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon); });
    connect(menu->addAction(QStringLiteral("Hide Captions")), &QAction::triggered, Bar,
            [Bar] { Bar->setToolButtonStyle(Qt::ToolButtonIconOnly); });
    // The mark is taken from the toolbar's real size at opening, because applySettings changes
    // that size without going through this menu.
    connect(menu, &QMenu::aboutToShow, Bar, [Bar, sizes] {
        for (QAction* item : sizes->actions())
            item->setChecked(item->data().toInt() == Bar->iconSize().height());
    });
    // Replaces the main window's own popup for showing and hiding toolbars with this options menu.
    Bar->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Bar, &QWidget::customContextMenuRequested, menu,
            [Bar, menu](const QPoint& At) { menu->popup(Bar->mapToGlobal(At)); });
}

// ---- Settings.

void TFilesExplorer::LoadSettings()
{
    settings_ = ReadExplorerSettings(settingsFile_);
    applySettings(settings_);
}

void TFilesExplorer::applySettings(const TExplorerSettings& s)
{
    if (s.Maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    else if (!s.Placement.isEmpty())
        setGeometry(s.Placement);
    // A saved width is laid into the room there is, keeping at least 200 for the list. With 300
    // and 600 and a saved 310 the sizes become 310 and 590; a saved 800 asks for 800 and 200.
    QList<int> outer = ExSplitter1->sizes();
    if (s.LeftPanel.Size > 0) {
        const int total = std::max(outer[0] + outer[1], s.LeftPanel.Size + 200);
        outer = {s.LeftPanel.Size, total - s.LeftPanel.Size};
    }
    // Collapsing comes after the size, and the first part's share goes to the second: 310 and 590
    // become 0 and 900.
    if (s.LeftPanel.Shrunken)
        outer = {0, outer[0] + outer[1]};
    ExSplitter1->setSizes(outer);
    QList<int> inner = ExSplitter2->sizes();
    // The same for the heights, with at least 100 left for the preview: from 300 and 250 a saved
    // 222 gives 222 and 328, a saved 700 gives 700 and 100.
    if (s.FolderTree.Size > 0) {
        const int total = std::max(inner[0] + inner[1], s.FolderTree.Size + 100);
        inner = {s.FolderTree.Size, total - s.FolderTree.Size};
    }
    if (s.FolderTree.Shrunken)
        inner = {0, inner[0] + inner[1]};
    ExSplitter2->setSizes(inner);
    // The command listens to triggered, so this sets its mark without moving the splitter a second
    // time.
    actShowFolderNavigator->setChecked(!s.FolderTree.Shrunken);

    ivDoodle->FitToWindow = s.FitToWindow;
    ivDoodle->ResizeQuality = s.ResizeQuality;
    ivDoodle->BorderColor = s.BorderColor;
    ivDoodle->BackColor1 = s.BackColor1;
    ivDoodle->BackColor2 = s.BackColor2;
    actQualityFast->setChecked(s.ResizeQuality == 0);
    actQualityGood->setChecked(s.ResizeQuality == 1);
    actQualityHigh->setChecked(s.ResizeQuality == 2);
    actCheckered->setChecked(s.ShowCheckeredBack);
    actImageBorder->setChecked(s.ShowImageBorder);
    actImageDimensions->setChecked(s.ShowImageDimensions);
    actKnownFilesOnly->setChecked(s.ShowOnlyKnownFiles);
    // The two marks exclude each other, as in SetKnownFilesOnly. If the file has both set, "known
    // files only" wins the mark.
    actShowFolders->setChecked(s.ShowFoldersInListing && !s.ShowOnlyKnownFiles);

    // Written straight into the model's options without a Refresh, as no folder is listed at this
    // point; the first BrowseTo uses them.
    TExplorerListOptions& options = ListModel->Options();
    options.ShowFolders = s.ShowFoldersInListing;
    options.KnownOnly = s.ShowOnlyKnownFiles;
    options.SortColumn = s.SortColumn;
    options.Descending = s.SortDescending;
    // An empty state means none was saved, and the header keeps the widths it has.
    if (!s.Columns.isEmpty())
        ctlListDetails->header()->restoreState(s.Columns);
    ctlListDetails->sortByColumn(s.SortColumn, s.SortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    // SetViewStyle takes the thumbnail size from settings_, so the size is set before the style.
    SetThumbnailHeight(s.ThumbSize);
    SetViewStyle(s.ViewStyle);
    tbMainToolbar->setIconSize(QSize(s.MainToolbarImageSize, s.MainToolbarImageSize));
    tbView->setIconSize(QSize(s.ViewToolbarImageSize, s.ViewToolbarImageSize));
    // Needs toolbars that already exist under their object names. If the section or the value is
    // absent, the layout from makeToolbars stays. The state is binary and is kept as Base64
    // because the file is text.
    TvelmRegistry registry(settingsFile_);
    if (registry.KeyExists(kToolbarStateKey) && registry.OpenKey(kToolbarStateKey, false) &&
        registry.ValueExists(QStringLiteral("State")))
        FMain->restoreState(QByteArray::fromBase64(registry.ReadString(QStringLiteral("State")).toLatin1()));
}

TExplorerSettings TFilesExplorer::CurrentSettings() const
{
    // Starts from what was read or chosen last, so that values no widget holds are carried over,
    // such as ConfirmLaunchFile, the view style and the thumbnail size.
    TExplorerSettings s = settings_;
    s.Maximized = isMaximized();
    // While maximised the geometry is that of the whole screen; the last normal placement in
    // settings_ is kept instead.
    if (!s.Maximized)
        s.Placement = geometry();
    const QList<int> outer = ExSplitter1->sizes();
    // Size 0 means collapsed. The earlier width then stays in s and is not overwritten with 0, so
    // the panel can come back as wide as it was.
    s.LeftPanel.Shrunken = outer.value(0) == 0;
    if (!s.LeftPanel.Shrunken)
        s.LeftPanel.Size = outer.value(0);
    const QList<int> inner = ExSplitter2->sizes();
    s.FolderTree.Shrunken = inner.value(0) == 0;
    if (!s.FolderTree.Shrunken)
        s.FolderTree.Size = inner.value(0);
    s.FitToWindow = ivDoodle->FitToWindow;
    // A window that never listed a folder, because it was not shown, must not wipe out the
    // remembered one.
    s.LastOpenPath = CurrentFolder().isEmpty() ? settings_.LastOpenPath : CurrentFolder();
    s.ShowOnlyKnownFiles = ListModel->Options().KnownOnly;
    s.ShowFoldersInListing = ListModel->Options().ShowFolders;
    s.SortColumn = ListModel->Options().SortColumn;
    s.SortDescending = ListModel->Options().Descending;
    s.Columns = ctlListDetails->header()->saveState();
    s.ResizeQuality = ivDoodle->ResizeQuality;
    s.BorderColor = ivDoodle->BorderColor;
    s.BackColor1 = ivDoodle->BackColor1;
    s.BackColor2 = ivDoodle->BackColor2;
    s.ShowCheckeredBack = actCheckered->isChecked();
    s.ShowImageBorder = actImageBorder->isChecked();
    s.ShowImageDimensions = actImageDimensions->isChecked();
    s.MainToolbarImageSize = tbMainToolbar->iconSize().height();
    s.ViewToolbarImageSize = tbView->iconSize().height();
    return s;
}

void TFilesExplorer::SaveSettings()
{
    // The toolbars' state is written only once the settings themselves have gone in. If either
    // step fails, the user gets one message for both.
    settings_ = CurrentSettings();
    bool written = WriteExplorerSettings(settingsFile_, settings_);
    if (written) {
        TvelmRegistry registry(settingsFile_);
        if (registry.OpenKey(kToolbarStateKey, true)) {
            registry.WriteString(QStringLiteral("State"), QString::fromLatin1(FMain->saveState().toBase64()));
            registry.UpdateFile();
        } else {
            written = false;
        }
    }
    if (!written)
        DynaMessOK(mkError, QStringLiteral("The Files Explorer's settings could not be written to \"%1\".")
                                .arg(settingsFile_));
    // Set even after a failure: otherwise closeEvent and done, which follow one another, would try
    // again and show the same message twice.
    saved_ = true;
}

void TFilesExplorer::showEvent(QShowEvent* Event)
{
    TWinMagnetForm::showEvent(Event);
    // A window shown again can be changed again, so its next closing has to write once more.
    saved_ = false;
    if (shownOnce_)
        return;
    // Set before BrowseTo, because PreviewFile shows nothing as long as it is false. The folder is
    // listed only at the first showing; later ones leave the window where it was.
    shownOnce_ = true;
    const QString start = !settings_.LastOpenPath.isEmpty() && QFileInfo(settings_.LastOpenPath).isDir()
                              ? settings_.LastOpenPath
                              : QDir::homePath();
    browsing_ = true;  // a folder that went away since is no error here
    // The start folder can exist and still refuse to be read. The home folder is then the second
    // choice.
    if (!BrowseTo(start))
        BrowseTo(QDir::homePath());
    browsing_ = false;
}

// A form can end through done without a close event, and a close event may in turn lead to done.
// Both save, and saved_ sees to it that only the first one writes.
void TFilesExplorer::done(int Result)
{
    if (!saved_)
        SaveSettings();
    TWinMagnetForm::done(Result);
}

void TFilesExplorer::closeEvent(QCloseEvent* Event)
{
    if (!saved_)
        SaveSettings();
    TWinMagnetForm::closeEvent(Event);
}

bool TFilesExplorer::eventFilter(QObject* Watched, QEvent* Event)
{
    const bool key = Event->type() == QEvent::ShortcutOverride || Event->type() == QEvent::KeyPress;
    auto* widget = key ? qobject_cast<QWidget*>(Watched) : nullptr;
    if (widget && widget->window() == this) {
        // F12 is this window's full-size preview, though the program's
        // commands carry it everywhere else.
        auto* key = static_cast<QKeyEvent*>(Event);
        // Only F12 without modifiers is taken; Shift+F12 and the like go their usual way.
        if (key->key() == Qt::Key_F12 && key->modifiers() == Qt::NoModifier) {
            // Accepting the ShortcutOverride tells Qt to deliver the key as a key press instead of
            // looking for a shortcut. The KeyPress that follows runs the command and is swallowed,
            // so F12 acts once and goes no further.
            Event->accept();
            if (Event->type() == QEvent::KeyPress && actExpandPreview->isEnabled())
                actExpandPreview->trigger();
            return Event->type() == QEvent::KeyPress;
        }
    }
    // Only keys sent to the lists themselves count. While a name is edited in place the editor
    // receives the keys, so Backspace there deletes a letter and does not leave the folder.
    if ((Watched == ctlListView || Watched == ctlListDetails) && Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        if (key->key() == Qt::Key_Backspace) {
            UpOneFolder();
            return true;
        }
    }
    return TWinMagnetForm::eventFilter(Watched, Event);
}

// ---- Browsing.

QString TFilesExplorer::CurrentFolder() const
{
    return ListModel->Folder();
}

QString TFilesExplorer::treeFolder() const
{
    const QModelIndex index = ctlTreeview->currentIndex();
    return index.isValid() ? treeModel_->filePath(index) : QString();
}

// The one way into a folder, for the tree, the list, "Up One Folder" and the first showing alike.
// The list is changed first; only if that works are the remembered path, the watcher, the tree,
// the preview and the links brought after it.
bool TFilesExplorer::BrowseTo(const QString& Folder)
{
    QString error;
    // Made absolute and cleaned because paths are compared as text elsewhere: "/a/b/../c" has to
    // become "/a/c" to equal what the tree reports.
    const QString folder = QDir::cleanPath(QFileInfo(Folder).absoluteFilePath());
    if (!ListModel->SetFolder(folder, &error)) {
        // Silence is kept only for the remembered folder while browsing_ is set. A refusal of some
        // other folder is reported even then.
        if (!browsing_ || Folder != settings_.LastOpenPath)
            DynaMessOK(mkWarning, error);
        // The user may have come from the tree, which already stands on the refused folder. It is
        // put back to the one the list shows.
        showFolderInTree(CurrentFolder());
        return false;
    }
    settings_.LastOpenPath = folder;
    watchFolder(folder);
    showFolderInTree(folder);
    // NoUpdate makes the first entry current for the keyboard without selecting it. SelectedFile
    // asks for a selected row, so opening a folder does not at once preview its first file.
    if (ListModel->rowCount() > 0)
        ctlListView->selectionModel()->setCurrentIndex(ListModel->index(0, 0), QItemSelectionModel::NoUpdate);
    PreviewFile();
    UpdateFileLinks();
    updateStatus();
    updateActions();
    return true;
}

void TFilesExplorer::watchFolder(const QString& Folder)
{
    const QStringList watched = watcher_->directories();
    // The same folder opened again keeps its watch. Otherwise the old one is dropped first, so
    // that exactly the shown folder is watched.
    if (watched == QStringList{Folder})
        return;
    if (!watched.isEmpty())
        watcher_->removePaths(watched);
    watcher_->addPath(Folder);
}

// Runs when the timer after a folder change ends. Selection and current entry are remembered by
// name, not by row, since the rows shift when files come or go; names that have vanished are
// simply left out by SelectNames.
void TFilesExplorer::rereadFolder()
{
    if (CurrentFolder().isEmpty())
        return;
    if (!QFileInfo(CurrentFolder()).isDir()) {
        // The folder itself went away: show the nearest one that is left.
        QString parent = CurrentFolder();
        // Climbs until something exists: if "/a/b/c" and "/a/b" are both gone it stops at "/a".
        // The test for the root makes sure the loop ends.
        while (!QFileInfo(parent).isDir() && parent != QDir::rootPath())
            parent = QFileInfo(parent).absolutePath();
        browsing_ = true;
        BrowseTo(parent);
        browsing_ = false;
        return;
    }
    QStringList selected;
    for (const QString& path : SelectedPaths())
        selected << QFileInfo(path).fileName();
    const QModelIndex current = ctlListView->selectionModel()->currentIndex();
    const TExplorerEntry* entry = current.isValid() ? ListModel->Entry(current.row()) : nullptr;
    const QString currentName = entry ? entry->Name : QString();
    // An entry being renamed in place keeps its editor: read again later.
    QWidget* focus = QApplication::focusWidget();
    if (focus && activeList()->viewport()->isAncestorOf(focus)) {
        rereadTimer_->start();
        return;
    }
    if (!ListModel->Refresh())
        return;
    // SelectNames makes the first name it finds the current one, so the entry that was current is
    // moved to the front: with b current, "a, b, c" becomes "b, a, c". An entry that was current
    // but not selected is not added.
    if (!currentName.isEmpty() && selected.removeAll(currentName) > 0)
        selected.prepend(currentName);
    SelectNames(selected);
    updateActions();
}

void TFilesExplorer::showFolderInTree(const QString& Folder)
{
    if (Folder.isEmpty())
        return;
    // An invalid index means the tree's model does not know the path; the tree then stays as it
    // is.
    const QModelIndex index = treeModel_->index(Folder);
    if (!index.isValid())
        return;
    // Moving the current index would call folderChosenInTree and browse a second time. The old
    // value is put back instead of false, because showEvent and rereadFolder call this with
    // browsing_ already set.
    const bool was = browsing_;
    browsing_ = true;
    // A row can be seen only if the folders above it are open, so the whole way up to the root is
    // expanded before scrolling.
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        ctlTreeview->expand(parent);
    ctlTreeview->setCurrentIndex(index);
    ctlTreeview->scrollTo(index);
    browsing_ = was;
}

void TFilesExplorer::folderChosenInTree()
{
    if (browsing_)
        return;
    const QString folder = treeFolder();
    // Choosing the folder that is already listed does nothing, which keeps the list's selection.
    if (!folder.isEmpty() && folder != CurrentFolder())
        BrowseTo(folder);
}

void TFilesExplorer::UpOneFolder()
{
    const QString folder = CurrentFolder();
    if (folder.isEmpty() || folder == QDir::rootPath())
        return;
    // Remembered before browsing, because the folder left is then selected in its parent and the
    // user sees where they came from. If the listing leaves folders out, nothing is selected.
    const QString name = QFileInfo(folder).fileName();
    if (BrowseTo(QFileInfo(folder).absolutePath()))
        SelectNames({name});
}

QAbstractItemView* TFilesExplorer::activeList() const
{
    return ListStack->currentWidget() == ctlListDetails ? static_cast<QAbstractItemView*>(ctlListDetails)
                                                        : static_cast<QAbstractItemView*>(ctlListView);
}

bool TFilesExplorer::listHasFocus() const
{
    // The tree's folder is meant only while the tree has the focus.
    return !ctlTreeview->hasFocus();
}

// The paths come in the order of the rows on screen, not in the order of clicking. The details
// view selects several cells in a row, so only the name column is counted.
QStringList TFilesExplorer::SelectedPaths() const
{
    QList<int> rows;
    for (const QModelIndex& index : ctlListView->selectionModel()->selectedIndexes())
        if (index.column() == ecName)
            rows << index.row();
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QStringList paths;
    for (int row : rows)
        if (const TExplorerEntry* entry = ListModel->Entry(row))
            paths << entry->Path;
    return paths;
}

void TFilesExplorer::SelectNames(const QStringList& Names)
{
    // Clearing comes first: what was selected before does not stay, even when none of the names is
    // found.
    QItemSelectionModel* selection = ctlListView->selectionModel();
    selection->clearSelection();
    bool first = true;
    for (const QString& name : Names) {
        const int row = ListModel->RowOf(name);
        if (row < 0)
            continue;
        const QModelIndex index = ListModel->index(row, 0);
        // Whole rows are selected, as in the details view, because SelectedFile asks whether the
        // row is selected.
        selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (first)
            selection->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
        first = false;
    }
}

// The file that preview, links and status are about: the current entry, as long as it is selected
// and not a folder. With several files selected it is the one last moved to, and an empty string
// stands for none.
QString TFilesExplorer::SelectedFile() const
{
    const QModelIndex current = ctlListView->selectionModel()->currentIndex();
    const TExplorerEntry* entry = current.isValid() ? ListModel->Entry(current.row()) : nullptr;
    if (!entry || entry->IsFolder || !ctlListView->selectionModel()->isRowSelected(current.row()))
        return {};
    return entry->Path;
}

// ---- Opening.

void TFilesExplorer::OpenSelected()
{
    const QModelIndex current = ctlListView->selectionModel()->currentIndex();
    const TExplorerEntry* entry = current.isValid() ? ListModel->Entry(current.row()) : nullptr;
    if (!entry)
        return;
    // A copy, because the entry belongs to the model's list. BrowseTo replaces that list, and
    // while a message is open the timer may read the folder again.
    const TExplorerEntry chosen = *entry;
    if (chosen.IsFolder) {
        BrowseTo(chosen.Path);
        return;
    }
    const QFileInfo info(chosen.Path);
    // The list can be up to a timer's wait behind the disk, so the file is looked at once more
    // before anything is done with it.
    if (!info.exists()) {
        DynaMessOK(mkWarning, QStringLiteral("\"%1\" does not exist any more.").arg(chosen.Path));
        ListModel->Refresh();
        return;
    }
    if (!info.isReadable()) {
        DynaMessOK(mkWarning, QStringLiteral("\"%1\" cannot be opened: you do not have the right to read it.")
                                  .arg(chosen.Path));
        return;
    }
    // Notes and databases go to the program itself and never reach the desktop. Without a data
    // module choosing one of them does nothing.
    switch (OpenActionOf(chosen.Path)) {
    case TOpenAction::ZtNote:
        if (dm)
            dm->MRUZtNotesClick(chosen.Path);
        return;
    case TOpenAction::Database:
        if (dm)
            dm->mruDatabasesClick(chosen.Path);
        return;
    case TOpenAction::Desktop:
        break;
    }
    // Tested before the question, so that the user is not asked about a file that would be refused
    // anyway.
    if (isProgramFile(info)) {
        DynaMessOK(mkInformation, QStringLiteral("\"%1\" is a program or a program's starter. The Files Explorer "
                                                 "does not start programs.")
                                      .arg(chosen.Path));
        return;
    }
    if (settings_.ConfirmLaunchFile) {
        bool showAgain = true;
        const int answer = DynaMessCustom2DontShow(showAgain, mkConfirmation, LaunchQuestion(chosen.Path), QString(),
                                                   QStringLiteral("&Open"), QStringLiteral("Do &Not Open"));
        // The wish not to be asked again is kept even if the answer was not to open this file. It
        // reaches the settings file with the next SaveSettings.
        if (!showAgain)
            settings_.ConfirmLaunchFile = false;
        // Only the answer 6 goes on to open the file; closing the question in another way leaves
        // it unopened.
        if (answer != 6)
            return;
    }
    if (!OpenWithDesktop(QUrl::fromLocalFile(chosen.Path)))
        DynaMessOK(mkWarning, QStringLiteral("The desktop has no program to open \"%1\".").arg(chosen.Path));
}

// ---- File commands.

void TFilesExplorer::CutOrCopy(bool Cut)
{
    QStringList paths;
    if (listHasFocus())
        paths = SelectedPaths();
    // With the focus in the tree its folder is meant, and the list's selection was not even asked
    // for above.
    if (paths.isEmpty() && ctlTreeview->hasFocus() && !treeFolder().isEmpty())
        paths << treeFolder();
    if (paths.isEmpty())
        return;
    // Cutting moves nothing yet: the clipboard only notes that these paths were cut, and Paste
    // does the work. The clipboard takes ownership of the data.
    QApplication::clipboard()->setMimeData(MakeFilesMimeData(paths, Cut));
    updateActions();
}

void TFilesExplorer::Paste()
{
    bool cut = false;
    const QStringList files = FilesOfMimeData(QApplication::clipboard()->mimeData(), &cut);
    if (files.isEmpty() || CurrentFolder().isEmpty())
        return;
    // A long copy shows how far it got and can be stopped.
    QProgressDialog progress(QStringLiteral("Copying files into \"%1\"...").arg(CurrentFolder()),
                             QStringLiteral("&Cancel"), 0, 1000, this);
    progress.setObjectName(QStringLiteral("PasteProgress"));
    progress.setWindowTitle(QStringLiteral("Velm Files Explorer"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    // Left to itself the dialog would reset when it reaches its maximum, perhaps while files are
    // still being finished. It is closed by hand below.
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TFileOpResult result =
        PasteEntries(files, CurrentFolder(), cut, [this, &progress](qint64 Done, qint64 Total) {
            // Scaled to 1000 steps because byte counts may not fit into an int: 3 GB of 4 GB gives
            // 750. With nothing to count the bar is full, which also avoids dividing by zero.
            progress.setValue(Total > 0 ? int(Done * 1000 / Total) : 1000);
            if (OnPasteProgress)
                OnPasteProgress(progress);
            // In a modal dialog setValue also handles waiting events, which is how a click on
            // Cancel gets noticed. Returning false asks PasteEntries to stop.
            return !progress.wasCanceled();
        });
    QApplication::restoreOverrideCursor();
    progress.close();
    // Cut files are pasted once.
    if (cut && !result.Done.isEmpty())
        QApplication::clipboard()->clear();
    // Before selecting, because SelectNames finds only names the list already has. What arrived is
    // selected even if other files failed.
    ListModel->Refresh();
    QStringList names;
    for (const QString& path : result.Done)
        names << QFileInfo(path).fileName();
    SelectNames(names);
    if (result.Cancelled)
        DynaMessOK(mkInformation, QStringLiteral("The copy was stopped. What was not copied completely was removed "
                                                 "again; the files it came from are as they were."));
    else if (!result.Ok())
        DynaMessOK(mkWarning, result.Message());
}

void TFilesExplorer::DeleteSelected()
{
    QStringList paths = SelectedPaths();
    if (paths.isEmpty() && ctlTreeview->hasFocus() && !treeFolder().isEmpty() && treeFolder() != QDir::rootPath())
        paths << treeFolder();
    if (paths.isEmpty())
        return;
    // One entry is named, several are counted, so that the question stays short.
    const QString what = paths.size() == 1 ? QStringLiteral("\"%1\"").arg(QFileInfo(paths[0]).fileName())
                                           : QStringLiteral("these %1 items").arg(paths.size());
    if (DynaMessYesNo(mkConfirmation, QStringLiteral("Move %1 to the trash?").arg(what)) != 6)
        return;
    // Asked before the trashing, while the shown folder can still be compared. If it was among the
    // paths the list moves to its parent, but only if something was really moved to the trash.
    const bool folderShown = paths.contains(CurrentFolder());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TFileOpResult result = TrashEntries(paths);
    QApplication::restoreOverrideCursor();
    if (folderShown && !result.Done.isEmpty())
        BrowseTo(QFileInfo(CurrentFolder()).absolutePath());
    else
        ListModel->Refresh();
    if (!result.Ok())
        DynaMessOK(mkWarning, result.Message());
}

// Shared by editing in place and RenameSelected. It reports a refusal but does not read the folder
// again; that is left to the caller.
bool TFilesExplorer::renameEntry(const QString& Path, const QString& NewName)
{
    QString error;
    if (!RenameEntry(Path, NewName, nullptr, &error)) {
        DynaMessOK(mkWarning, error);
        return false;
    }
    return true;
}

void TFilesExplorer::RenameSelected(const QString& NewName)
{
    const QStringList paths = SelectedPaths();
    // One new name cannot serve several entries, so nothing happens unless exactly one is
    // selected.
    if (paths.size() != 1)
        return;
    if (renameEntry(paths[0], NewName)) {
        ListModel->Refresh();
        SelectNames({NewName});
    }
}

QString TFilesExplorer::NewFolder()
{
    if (CurrentFolder().isEmpty())
        return {};
    QString error;
    const QString path = MakeNewFolder(CurrentFolder(), &error);
    if (path.isEmpty()) {
        DynaMessOK(mkWarning, error);
        return {};
    }
    // A new folder would not appear in a list that leaves folders out, so they are switched on
    // first. SetShowFolders reads the folder again itself, hence the either-or.
    if (!ListModel->Options().ShowFolders || ListModel->Options().KnownOnly)
        SetShowFolders(true);
    else
        ListModel->Refresh();
    const QString name = QFileInfo(path).fileName();
    SelectNames({name});
    const int row = ListModel->RowOf(name);
    // The editor opens at once so the suggested name can be typed over, but only in a visible
    // window and if the folder is found in the list.
    if (row >= 0 && isVisible())
        activeList()->edit(ListModel->index(row, ecName));
    return path;
}

void TFilesExplorer::LinkSelectedFile()
{
    const QString file = SelectedFile();
    // The database is asked about first: without one, selecting a file would not help.
    if (!dm || !dm->DatabaseOpen || !dm->Connected()) {
        DynaMessOK(mkInformation, QStringLiteral("Open a database first: files are linked to its items."));
        return;
    }
    if (file.isEmpty()) {
        DynaMessOK(mkInformation, QStringLiteral("Select a file in the list to link it."));
        return;
    }
    // Counted in characters of the full path: 249 are accepted, 250 are refused.
    if (file.size() >= 250) {
        DynaMessOK(mkInformation, QStringLiteral("The path of this file is too long to be linked (249 characters "
                                                 "at most)."));
        return;
    }
    int id = -1;
    dm->LinkFileToChosenItem(file, &id);
    // A negative id means nothing was linked, and the old one stays until UpdateFileLinks looks it
    // up again.
    if (id >= 0)
        LinkId = id;
    UpdateFileLinks();
}

// ---- Views.

void TFilesExplorer::SetViewStyle(int Style)
{
    // A number that is no known style is turned into a valid one here, so the comparisons below
    // have to deal with four styles only.
    Style = NormalExplorerViewStyle(Style);
    settings_.ViewStyle = Style;
    if (Style == vsDetails) {
        ListStack->setCurrentWidget(ctlListDetails);
        // Height 0 tells the model that no thumbnails are wanted; the icon view and the plain list
        // do the same below.
        ListModel->SetThumbnailHeight(0);
    } else {
        ListStack->setCurrentWidget(ctlListView);
        ctlListView->setViewMode(Style == vsSmallIcons ? QListView::ListMode : QListView::IconMode);
        // Once set by hand, these properties are no longer adapted by setViewMode, so they are set
        // anew for each style. The plain list fills columns from top to bottom, the others fill
        // rows.
        ctlListView->setFlow(Style == vsSmallIcons ? QListView::TopToBottom : QListView::LeftToRight);
        ctlListView->setWrapping(true);
        ctlListView->setResizeMode(QListView::Adjust);
        ctlListView->setMovement(QListView::Static);
        ctlListView->setWordWrap(Style != vsSmallIcons);
        if (Style == vsThumbnails) {
            const int height = settings_.ThumbSize;
            ListModel->SetThumbnailHeight(height);
            ctlListView->setIconSize(QSize(height - kThumbnailWidthLess, height - kThumbnailWidthLess));
            // The cell leaves 24 more in height for the name: size 146 gives cells of 146 by 170.
            ctlListView->setGridSize(QSize(height, height + 24));
        } else {
            ListModel->SetThumbnailHeight(0);
            const int size = Style == vsIcons ? 32 : 16;
            ctlListView->setIconSize(QSize(size, size));
            // An empty QSize takes the fixed grid away, so the plain list goes by the size of its
            // entries. Without it the cells of the view shown before would remain.
            ctlListView->setGridSize(Style == vsIcons ? QSize(96, 72) : QSize());
        }
    }
    for (QAction* view : viewGroup_->actions())
        view->setChecked(false);
    (Style == vsThumbnails ? actViewThumbnails : Style == vsIcons ? actViewIcons
                                             : Style == vsSmallIcons ? actViewList
                                                                     : actViewDetails)
        ->setChecked(true);
    updateActions();
}

void TFilesExplorer::SetThumbnailHeight(int Height)
{
    settings_.ThumbSize = Height;
    // A size from the settings that is none of the three leaves all of them without a mark.
    actSmallThumbnails->setChecked(Height == kSmallThumbnails);
    actMediumThumbnails->setChecked(Height == kMediumThumbnails);
    actLargeThumbnails->setChecked(Height == kLargeThumbnails);
    // The new size shows only in the thumbnails, so the layout is done again just for them;
    // otherwise it waits in settings_.
    if (settings_.ViewStyle == vsThumbnails)
        SetViewStyle(vsThumbnails);
}

void TFilesExplorer::SetShowFolders(bool Show)
{
    TExplorerListOptions& options = ListModel->Options();
    options.ShowFolders = Show;
    // Folders and "known files only" exclude each other. Turning the folders off, however, does
    // not turn the known files on.
    if (Show)
        options.KnownOnly = false;
    actShowFolders->setChecked(Show);
    actKnownFilesOnly->setChecked(options.KnownOnly);
    ListModel->Refresh();
    updateActions();
}

void TFilesExplorer::SetKnownFilesOnly(bool KnownOnly)
{
    TExplorerListOptions& options = ListModel->Options();
    options.KnownOnly = KnownOnly;
    // The known files come without folders; "Show Folders In Listing"
    // brings them back.
    options.ShowFolders = false;
    actKnownFilesOnly->setChecked(KnownOnly);
    actShowFolders->setChecked(false);
    ListModel->Refresh();
    updateActions();
}

void TFilesExplorer::ToggleExpandedPreview()
{
    // The state is kept in expanded_, not read from the mark, so a call from code works like the
    // command. updateActions then turns off commands that act on the hidden lists.
    expanded_ = !expanded_;
    ctlTreeview->setVisible(!expanded_);
    ListStack->setVisible(!expanded_);
    actExpandPreview->setChecked(expanded_);
    updateActions();
}

// ---- Preview.

void TFilesExplorer::showNoPreview(const QString& Path)
{
    NoPreviewLabel->setText(NoPreviewText(Path));
    PreviewStack->setCurrentWidget(NoPreviewLabel);
    // The old picture is dropped along with its page, so that the zoom commands do not go on
    // working on something no longer seen.
    ivDoodle->SetImage({});
    previewState_ = QStringLiteral("nopreview");
}

// Shows the selected file by its kind: rich text, plain text, or otherwise as a picture. The ways
// out all leave PreviewStack, ivDoodle and previewState_ in agreement, and call updateActions
// because the zoom commands depend on the page shown.
void TFilesExplorer::PreviewFile()
{
    const QString file = SelectedFile();
    if (!shownOnce_ || !autoPreview_ || file.isEmpty()) {
        PreviewStack->setCurrentIndex(0);
        ivDoodle->SetImage({});
        previewState_ = QStringLiteral("none");
        updateActions();
        return;
    }
    const TPreviewKind kind = PreviewKindOf(file);
    const QFileInfo info(file);
    const bool text = kind == TPreviewKind::RichNative || kind == TPreviewKind::RichXml ||
                      kind == TPreviewKind::PlainText || kind == TPreviewKind::Rtf;
    QFile input(file);
    // The size is tested before opening, and a file that cannot be opened ends the same way, with
    // the "No Preview" text.
    if (info.size() > kPreviewFileLimit || !input.open(QIODevice::ReadOnly)) {
        showNoPreview(file);
        updateActions();
        return;
    }
    if (text) {
        const QByteArray bytes = input.readAll();
        RichDocument& document = rveNotes->document();
        bool shown = false;
        ApplyRichViewTheme(*rveNotes);
        if (kind == TPreviewKind::RichNative) {
            shown = loadRichNative(bytes, document);
            if (shown)
                rveNotes->format();
        } else if (kind == TPreviewKind::RichXml) {
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            // Reading this format needs the data module. Without it, or if loading fails, the
            // source is shown as plain text, so this kind does not end in "No Preview" as a native
            // text does.
            shown = dm && dm->LoadRichViewXML(rveNotes, &buffer);
            if (!shown) {
                SetViewerPlainText(document, QString::fromUtf8(bytes));
                rveNotes->format();
                shown = true;
            }
        } else {
            // Plain text and RTF both come here; the loader is given the bytes alone, not the
            // kind.
            LoadViewerDocument(bytes, document);
            rveNotes->format();
            shown = true;
        }
        if (!shown) {
            showNoPreview(file);
        } else {
            PreviewStack->setCurrentWidget(rveNotes);
            ivDoodle->SetImage({});
            previewState_ = QStringLiteral("text");
        }
        updateActions();
        return;
    }
    QImageReader reader(&input);
    // Turns the picture as the camera noted in the file; without it many photographs would lie on
    // their side.
    reader.setAutoTransform(true);
    QImage picture = reader.read();
    // What is neither text nor a picture Qt can read ends here, so unknown kinds need no test of
    // their own.
    if (picture.isNull()) {
        showNoPreview(file);
        updateActions();
        return;
    }
    PreviewStack->setCurrentWidget(ivDoodle);
    ivDoodle->SetImage(picture);
    previewState_ = QStringLiteral("picture");
    updateStatus();
    updateActions();
}

QString TFilesExplorer::PreviewState() const
{
    return previewState_;
}

void TFilesExplorer::zoomTo(double Scale)
{
    // A scale chosen by hand and fitting to the window exclude each other. Fitting is ended first,
    // both in the view and in the settings kept for the next run.
    ivDoodle->FitToWindow = false;
    settings_.FitToWindow = false;
    ivDoodle->SetScale(Scale);
}

void TFilesExplorer::CopySelectedArea()
{
    if (!ivDoodle->HasImage() || !ivDoodle->SelectionShown())
        return;
    // The selection may reach beyond the edge of the picture; only the part inside is copied, and
    // if none is left the clipboard stays untouched.
    const QRect area = RoundedSelection(ivDoodle->Selection()).intersected(ivDoodle->Image().rect());
    if (area.isEmpty())
        return;
    QImage copy(area.size(), QImage::Format_ARGB32);
    copy.fill(Qt::transparent);
    {
        QPainter painter(&copy);
        // Source mode copies the pixels with their alpha instead of blending them onto the
        // background. The block ends the painter before the copy is used.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 0), ivDoodle->Image(), area);
    }
    auto* data = new QMimeData;
    data->setImageData(copy);
    // Programs that ignore transparency in a pasted image can still take the picture; the alpha
    // goes along separately in a format of its own. The clipboard owns the data afterwards.
    data->setData(QString::fromLatin1(kAlphaClipboardFormat), AlphaChannelBytes(copy));
    QApplication::clipboard()->setMimeData(data);
}

void TFilesExplorer::pickColor(int Which)
{
    if (!dm)
        return;
    // 0 is the border, 1 and 2 the two background colours. The reference writes straight into the
    // picture view, where CurrentSettings later reads the colours.
    QRgb& target = Which == 0 ? ivDoodle->BorderColor : Which == 1 ? ivDoodle->BackColor1 : ivDoodle->BackColor2;
    int32_t color = toBgr(target);
    if (!dm->ExecuteColorDialog(color, this))
        return;
    target = fromBgr(color);
    // The second colour is seen only in the checkered background, so choosing it turns that on.
    if (Which == 2)
        actCheckered->setChecked(true);
    ivDoodle->viewport()->update();
}

// ---- Links, status and enabling.

void TFilesExplorer::UpdateFileLinks()
{
    // Looked up even when the links tab is behind, so LinkId matches the selected file; -1 stands
    // for none. Only filling the list waits until the tab is in front.
    LinkId = dm ? dm->FindFileLinkId(SelectedFile()) : -1;
    const bool onLinks = PreviewTabs->currentIndex() == kLinksTab;
    if (onLinks && dm)
        dm->ShowRelatedLinks(vstFileLinks, LinkId, ltFile);
}

QString TFilesExplorer::StatusText() const
{
    return StatusLabel->text();
}

void TFilesExplorer::updateStatus()
{
    QString text = StatusLabel->text();
    // While panning the text is the selected file or, without one, the folder. In area mode it is
    // the selection's measures; with no selection drawn yet, the previous text stays.
    if (ivDoodle->MouseMode() == 2)
        text = SelectedFile().isEmpty() ? CurrentFolder() : SelectedFile();
    else if (ivDoodle->SelectionShown())
        text = SelectionStatusText(ivDoodle->Selection());
    if (text != StatusLabel->text())
        StatusLabel->setText(text);
}

void TFilesExplorer::updateActions()
{
    const bool normal = !expanded_;
    // A picture counts only while its page is in front.
    const bool picture = ivDoodle->HasImage() && PreviewStack->currentWidget() == ivDoodle;
    const bool selection = !SelectedPaths().isEmpty();
    const bool folder = !CurrentFolder().isEmpty();
    const QFileInfo shown(CurrentFolder());
    // Paste and "New Folder" need the right to write in the shown folder, so they are off in a
    // folder that can only be read.
    const bool writable = folder && shown.isWritable();
    // The tree's folder can be cut, copied or deleted too, so the focus there is enough without a
    // selection in the list.
    actCut->setEnabled(normal && (selection || ctlTreeview->hasFocus()));
    actCopy->setEnabled(normal && (selection || ctlTreeview->hasFocus()));
    actDelete->setEnabled(normal && (selection || ctlTreeview->hasFocus()));
    actRename->setEnabled(normal && SelectedPaths().size() == 1);
    // Opening needs just a current entry, since OpenSelected does not ask whether it is selected.
    actOpen->setEnabled(normal && ctlListView->selectionModel()->currentIndex().isValid());
    actPaste->setEnabled(normal && writable &&
                         !FilesOfMimeData(QApplication::clipboard()->mimeData(), nullptr).isEmpty());
    actNewFolder->setEnabled(normal && writable);
    actUpFolder->setEnabled(normal && folder && CurrentFolder() != QDir::rootPath());
    actShowFolderNavigator->setEnabled(normal);
    for (QAction* item : {actViewThumbnails, actViewIcons, actViewList, actViewDetails, actSmallThumbnails,
                          actMediumThumbnails, actLargeThumbnails, actShowFolders})
        item->setEnabled(normal);
    // The tree names no folder in place, so nothing holds the full-size
    // preview back.
    actExpandPreview->setEnabled(true);
    for (QAction* item : {actFitToWindow, actOriginalSize, actZoomIn, actZoomOut, actPanZoom, actSelectArea, actSelectWhole})
        item->setEnabled(picture);
    for (QAction* item : zoomMenu_->actions())
        item->setEnabled(picture);
    actCopyArea->setEnabled(picture && ivDoodle->SelectionShown());
}

void RegisterFilesExplorer()
{
    // The window is made only when the tool is asked for by this name, and the settings file is
    // looked up at that moment, not at registration.
    RegisterToolWindow(QStringLiteral("TFilesExplorer"), [] { return new TFilesExplorer(MainSettingsFile()); });
}
