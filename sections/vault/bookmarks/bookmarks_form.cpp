// The bookmarks window (see bookmarks_form.h).
#include "sections/vault/bookmarks/bookmarks_form.h"

#include "app/datamodule/dm.h"
#include "app/folders/folder_types.h"
#include "app/folders/nav_node_data.h"
#include "app/links/related_links_list.h"
#include "app/navigator/navigator_tree.h"
#include "app/settings/app_options.h"
#include "app/settings/database_state.h"
#include "data/front/query_columns.h"
#include "data/front/stored_name_order.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/panel.h"
#include "foundation/controls/splitter.h"
#include "foundation/controls/tabset/tabset.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "platform/cardgrid/contact_grid.h"
#include "foundation/folders/folders.h"
#include "sections/finance/frame/card_view_commands.h"
#include "sections/finance/frame/item_list_statement.h"
#include "sections/finance/frame/rating_bands.h"
#include "sections/finance/frame/rating_bar_delegate.h"
#include "sections/vault/bookmarks/bookmark_entries.h"
#include "sections/vault/bookmarks/bookmark_imports.h"
#include "sections/vault/bookmarks/bookmark_list_model.h"
#include "sections/vault/bookmarks/bookmark_preview.h"
#include "sections/vault/bookmarks/bookmark_records.h"
#include "sections/vault/bookmarks/url_form.h"
#include "foundation/launch/url_check.h"
#include "sections/vault/browser/browser_form.h"
#include "sections/vault/browser/browser_slice.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>

namespace {

// The module's database, or null when there is no module, no database object or no connection. The
// module keeps ownership, so callers test the result and do not delete it.
TVelmDB* bookmarksDb() { return dm && dm->Zentv && dm->Connected() ? dm->Zentv.get() : nullptr; }

// True when dm exists and its Bookmarks table is open; code that reads the table's current row
// asks this first.
bool bookmarksOpen() { return dm && dm->Bookmarks && dm->Bookmarks->GetActive(); }

// Table, folder column and title column for the list's statement. The object is shared and
// constant, so LoadItemList takes a copy before it adds the columns to read.
const TItemListShape& bookmarkShape()
{
    static const TItemListShape shape{"Bookmarks", "FolderId", "Title"};
    return shape;
}

}  // namespace

// Describes this section to the general item window. It is static because the constructor passes
// its result to the base class before this object exists; the layout code calls it again later for
// the name of the settings section.
TItemSectionInstance TBookmarksForm::BookmarksInstance()
{
    TItemSectionInstance i;
    i.SectionCode = kBookmarksSection;
    i.Caption = QStringLiteral("Velm Zentavo  - Bookmarks");
    i.Word = QStringLiteral("Bookmarks");
    i.ItemWord = QStringLiteral("Bookmark");
    i.Settings.Section = QStringLiteral("Bookmarks");
    i.Settings.ListPrefix = QStringLiteral("vstBookmarksList");
    i.Settings.LinksPrefix = QStringLiteral("vstBookmarkLinks");
    i.Settings.NavSplitter = QStringLiteral("SplitterBookmarks");
    i.Settings.NavPanel = QStringLiteral("PanelBookmarksNav");
    i.Settings.DetSplitter = QStringLiteral("SplitterBookmarksDet");
    i.Settings.DetPanel = QStringLiteral("PanelBookmarksDet");
    i.Settings.GridPrefix = QStringLiteral("CardView");
    i.Settings.HasThumbnails = true;
    i.Settings.WritesPlacement = false;
    i.TreeName = QStringLiteral("vstBookmarksTree");
    i.ListName = QStringLiteral("vstBookmarksList");
    i.JumpBarName = QStringLiteral("BookmarkJumpBar");
    i.DetailsName = QStringLiteral("rveBookmarksDet");
    i.LinksName = QStringLiteral("vstBookmarkLinks");
    i.TopFolderType = kBookmarkTopFolderType;
    i.FolderType = kBookmarkFolderType;
    i.ItemTable = QStringLiteral("Bookmarks");
    i.ExpandedNodesKey = QStringLiteral("BookmarksTreeExpandedNodes");
    i.HasCardView = true;
    i.HasTogglePanels = true;
    i.AddRight = kAddBookmarks;
    i.EditRight = kEditBookmarks;
    i.DeleteRight = kDeleteBookmarks;
    i.RootRight = kAccessBookmarksRoot;
    i.DeleteWording = TFolderDeleteWording::FolderAndRecords;
    // The position in this list is the tab's index, and the rest of the file relies on it: 0 is
    // the details, 1 the comments, 2 the links and 3 the browser. A caption added in between would
    // shift those numbers.
    i.RecordTabCaptions = {QStringLiteral("&Details"), QStringLiteral("&Comments"),
                           QStringLiteral("All &Related Links"), QStringLiteral("Bro&wser")};
    // Pointers to members, so the general window works on this section's own fields in the
    // options, the database state and the module without knowing their names.
    i.ViewMode = &TAppOptions::CurrentBookmarkListViewMode;
    i.CurrentFolder = &TDatabaseStateOptions::LastBookmarkFolderId;
    i.ItemTableObject = &Tdm::Bookmarks;
    i.HasQuickSearch = true;
    i.CommentsFieldCaption = QStringLiteral("Bookmark Comments");
    i.HasItemFlags = true;
    i.HasFolderFlags = true;
    i.HasRating = true;
    i.RatingName = QStringLiteral("actBookmarkRating");
    i.RatingCaption = QStringLiteral("Rating of Bookmark");
    i.ColorName = QStringLiteral("actChangeColorOfBookmark");
    i.ColorCaption = QStringLiteral("Change Bookmark Background Color...");
    i.RatingColorsName = QStringLiteral("actUseRatingColors");
    i.BatchWrites = true;
    i.HasCardViewCommands = true;
    i.ShowImageCaption = QStringLiteral("Show Thumbnail in Card View");
    i.HasCommentsEditor = true;
    i.CommentsColumn = QStringLiteral("Comments");
    i.LinkItemType = kBookmarkLinkType;
    i.UrlColumn = kBookmarkUrlColumn;
    return i;
}

TBookmarksForm::TBookmarksForm(QWidget* Owner)
    : TItemSectionForm(BookmarksInstance(), Owner), FLastImport(std::make_unique<TBookmarkImportReport>())
{
    // Without a connection the query stays empty, and LoadItemList makes it at the first load.
    if (TVelmDB* db = bookmarksDb())
        FQuery = std::make_unique<TVelmDBQuery>(db);
    FModel = new TBookmarkListModel(this);
    // A function and not a date, so the day can be asked anew in a window that stays open past
    // midnight.
    FModel->Today = [] { return Today(); };
    if (dm) {
        // Asks for dm again inside, since the call comes later than this constructor; without the
        // module the name is empty.
        FModel->FlagName = [](int FlagId) {
            QString name;
            if (dm)
                dm->GetFlagName(FlagId, false, name);
            return name;
        };
        FModel->FlagImages = dm->ImageListFlagMarkers;
        FModel->Options = &dm->Options;
    }
    SetListModel(FModel);
    // The delegate asks for the rating and its colour through these functions. A row without an
    // entry gives -1, and without the module the colour is grey.
    List->setItemDelegate(new TRatingBarDelegate(
        List, kBookmarkRatingColumn,
        [this](int Row) {
            const TBookmarkNodeData* entry = FModel->EntryAt(Row);
            return entry ? entry->Flag2 : -1;
        },
        [](int Rating) { return dm ? ToQColor(RatingBandColor(dm->Options, Rating)) : QColor(Qt::gray); }));
    for (int column = 0; column < kBookmarkColumnCount; ++column) {
        List->header()->resizeSection(column, BookmarkColumnInfo(column).Width);
        List->setColumnHidden(column, !BookmarkColumnInfo(column).Visible);
    }
    List->header()->setSectionResizeMode(kBookmarkRatingColumn, QHeaderView::Interactive);
    Grid->DefCellWidth = 200;
    FSettings.CardWidth = 200;
    PanelItems->setObjectName(QStringLiteral("Panel3"));
    // The preview reads no file or address the page names.
    FPreviewDocument = new TBookmarkPreviewDocument(DetailsView);
    DetailsView->setDocument(FPreviewDocument);
    // The view must not open links by itself; a click goes to the module's OpenLink instead.
    DetailsView->setOpenExternalLinks(false);
    connect(DetailsView, &QTextBrowser::anchorClicked, this, [](const QUrl& Link) {
        if (dm)
            dm->OpenLink(Link.toString(), false);
    });
    PreviewTemplatePath = ProgramFolder() + QStringLiteral("/System/PreviewCards/Zire/Details.html");

    // The browser page: the fourth record tab in layouts 0 and 1.
    PanelBrowser = new QWidget(this);
    PanelBrowser->setObjectName(QStringLiteral("PanelBrowser"));
    auto* browserLayout = new QVBoxLayout(PanelBrowser);
    browserLayout->setContentsMargins(0, 0, 0, 0);
    // Has to be the fourth page added, because the browser is addressed as tab 3 everywhere below.
    AddRecordPage(PanelBrowser);
    SplitterNav2 = new TVelmSplitter(Body);
    SplitterNav2->setObjectName(QStringLiteral("SplitterNav2"));
    SplitterNav2->SetAlign(alBottom);
    SplitterNav2->hide();
    // A shrunken lower part is one pixel high. That height is not remembered, so the panel returns
    // to the size it had before it was shrunk.
    SplitterNav2->OnMoved = [this] {
        if (!SplitterNav2->Shrunken() && PanelItems->height() > 1)
            FPanel3Height = PanelItems->height();
        FNav2Shrunken = SplitterNav2->Shrunken();
        PlaceBody();
    };
    RecordTabs->TabItems()->Items(3)->SetVisible(true);
    RecordTabs->SetTabStyle(tsSingleSlant);
    // The order of these steps counts. The settings fill FStoredLayout through LoadOwnSettings,
    // and SetLayout then applies it. SetLayout closes and deletes FBrowser without testing it, so
    // a browser must have been made by then. Nothing is saved on this first change, as the window
    // has no state of its own yet.
    buildBookmarkActions();
    makeBrowser();
    LoadWindowSettings();
    SetLayout(FStoredLayout, false);
    InitNavigatorTree();
    // Web addresses launched while bookmarks is the section shown last open
    // in this window's browser.
    if (dm)
        if (TdmBrowser* browsers = BrowserOf(*dm))
            browsers->RegisterSectionBrowser(kBookmarksSection, [this](bool Activate) -> TBrowserForm* {
                // With Activate the browser is brought to the front, which takes a tab change in
                // layouts 0 and 1 but none in layout 2, where it lies beside the list. Without it,
                // a browser is offered just when it is visible. FBrowser is read at the time of
                // the call, so the browser made by a later layout change is found too.
                if (Activate) {
                    if (FLayout != 2)
                        RecordTabs->SetTabIndex(3);
                    return FBrowser;
                }
                return FBrowser && FBrowser->isVisible() ? FBrowser : nullptr;
            });
}

TBookmarksForm::~TBookmarksForm()
{
    // A running address check is stopped before the parts of the window it reports to are gone.
    if (FCheck)
        FCheck->Cancel();
    qApp->removeEventFilter(this);
    // The registered function holds this window's pointer, so it is replaced by an empty one
    // before the window disappears.
    if (dm)
        if (TdmBrowser* browsers = BrowserOf(*dm))
            browsers->RegisterSectionBrowser(kBookmarksSection, {});
    // The entries point into the grid's cards: they go first.
    FModel->Clear();
}

// ---- Building

void TBookmarksForm::buildBookmarkActions()
{
    // Makes an action owned by the window. addAction ties the shortcut to the window even if the
    // action is in no menu, and the context limits it to times when the focus is in this window or
    // one of its children.
    const auto make = [this](const char* Name, const QString& Caption, const QString& Keys = {}) {
        auto* action = new QAction(Caption, this);
        action->setObjectName(QString::fromLatin1(Name));
        if (!Keys.isEmpty()) {
            action->setShortcut(QKeySequence(Keys));
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        }
        addAction(action);
        return action;
    };
    actLayoutNormal = make("actLayoutNormal", QStringLiteral("Normal Organizer Layout"));
    actLayoutBrowser = make("actLayoutBrowser", QStringLiteral("Just Browsing"));
    actLayoutResearch = make("actLayoutResearch", QStringLiteral("Web Browser Layout"));
    actLayout = make("actLayout", QStringLiteral("Change Layout"), QStringLiteral("Ctrl+F11"));
    int layout = 0;
    // The counter is read and raised once for each action, so the order of this list gives the
    // layout numbers: normal is 0, just browsing is 1 and research is 2.
    for (QAction* action : {actLayoutNormal, actLayoutBrowser, actLayoutResearch}) {
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, index = layout++] { SetLayout(index, true); });
    }
    // Just browsing is reached only through a stored layout.
    actLayoutBrowser->setEnabled(false);
    actLayoutBrowser->setVisible(false);
    // Switches between 0 and 2; from layout 1 it also goes to 2.
    connect(actLayout, &QAction::triggered, this, [this] { SetLayout(FLayout == 2 ? 0 : 2, true); });
    actLaunchURL = make("actLaunchURL", QStringLiteral("Open Bookmark in Browser..."), QStringLiteral("Ctrl+G"));
    connect(actLaunchURL, &QAction::triggered, this, [this] { actLaunchURLExecute(); });
    actEditBookmark = make("actEditBookmark", QStringLiteral("Edit Bookmark"), QStringLiteral("Ctrl+E"));
    connect(actEditBookmark, &QAction::triggered, this, [this] { EditFocusedItem(); });

    auto* bookmarks = new QMenu(QStringLiteral("&Bookmarks"), this);
    bookmarks->setObjectName(QStringLiteral("smBookmarks"));
    bookmarks->addAction(actEditBookmark);
    bookmarks->addAction(actLaunchURL);
    bookmarks->addSeparator();
    // These menus and this action come from the general window and may be null, so each is added
    // just when it exists.
    if (SpTBXSubmenuItem11)
        bookmarks->addMenu(SpTBXSubmenuItem11);
    if (actChangeColor)
        bookmarks->addAction(actChangeColor);
    if (pmFlagItems)
        bookmarks->addMenu(pmFlagItems);
    tbMainMenu()->addMenu(bookmarks);
    connect(bookmarks, &QMenu::aboutToShow, this, [this] { UpdateFrameActions(); });
    // Both go in front of what is then the first entry, so the later one ends up on top: edit
    // first, open second. In an empty menu value(0) is null, and insertAction then appends.
    pmList->insertAction(pmList->actions().value(0), actLaunchURL);
    pmList->insertAction(pmList->actions().value(0), actEditBookmark);
    smView->addSeparator();
    for (QAction* action : {actLayoutNormal, actLayoutBrowser, actLayoutResearch, actLayout})
        smView->addAction(action);
    tbList->addAction(actLaunchURL);
    tbMain()->addAction(actLayout);
    buildCommands();
}

// Overwrites FBrowser, so an earlier browser must have been deleted before the call. PlaceInto
// puts the new one into PanelBrowser, and the counter tells how many this window has made.
void TBookmarksForm::makeBrowser()
{
    FBrowser = new TBrowserForm;
    FBrowser->setObjectName(QStringLiteral("BookmarksBrowser"));
    FBrowser->PlaceInto(PanelBrowser);
    ++FBrowsersMade;
}

// ---- Layouts

QString TBookmarksForm::LayoutSuffix(int Layout)
{
    switch (Layout) {
    case 1: return QStringLiteral("_JustBrowsing");
    case 2: return QStringLiteral("_WebResearch");
    default: return {};
    }
}

// With "Bookmarks" as the base name, layout 0 uses that section itself, layout 1
// "Bookmarks_JustBrowsing" and layout 2 "Bookmarks_WebResearch".
QString TBookmarksForm::LayoutSettingsSection() const
{
    return BookmarksInstance().Settings.Section + LayoutSuffix(FLayout);
}

// Changes to another layout in a fixed order: save the old one, remove its browser, move the
// panels, read the new one's settings and make a new browser. Open tabs do not survive the change.
void TBookmarksForm::SetLayout(int Layout, bool SaveCurrent)
{
    Layout = std::clamp(Layout, 0, 2);
    // Asking for the current layout returns here, before its browser and its tabs are thrown away.
    if (Layout == FLayout)
        return;
    setUpdatesEnabled(false);
    // Saving has to come before arrangeLayout, because SaveLayout looks at FLayout and at the
    // splitters as they still stand.
    if (SaveCurrent)
        SaveLayout(LayoutSuffix(FLayout));
    // The browser of the old layout goes; the new layout gets its own.
    FBrowser->CloseAllTabs();
    delete FBrowser;
    // Set to null so that the function registered with the browser section cannot hand out a
    // deleted browser before makeBrowser has run.
    FBrowser = nullptr;
    // FLayout changes in here, and LoadLayout tests it to decide whether the lower splitter's
    // values are read, so the two calls cannot be swapped.
    arrangeLayout(Layout);
    LoadLayout(LayoutSuffix(Layout));
    setUpdatesEnabled(true);
    makeBrowser();
    UpdateFrameActions();
}

void TBookmarksForm::arrangeLayout(int Layout)
{
    FLayout = Layout;
    TTabCollectionItem* browserTab = RecordTabs->TabItems()->Items(3);
    if (Layout == 2) {
        // The browser fills the body; the list and its card go under the tree.
        PanelBrowser->setParent(Body);
        // Qt hides a widget when it gets a new parent, so it has to be shown again.
        PanelBrowser->show();
        SetControlAlign(PanelItems, alBottom);
        SplitterNav2->show();
        browserTab->SetVisible(false);
        // With no height known yet, the lower part gets half of the window, but at least 80
        // pixels. A window 700 high gives 350, and the record card then takes 175 of them.
        if (FPanel3Height <= 0)
            FPanel3Height = std::max(80, height() / 2);
        // The record card takes half of the lower part, so the list keeps room.
        FSettings.DetHeight = std::max(50, FPanel3Height / 2);
        // The comments tab is chosen because the browser tab has just been hidden and must not
        // stay the current one.
        RecordTabs->SetTabIndex(1);
    } else {
        SplitterNav2->hide();
        SetControlAlign(PanelItems, alNone);
        // Gives the panel back to the record card, from which layout 2 had taken it.
        AddRecordPage(PanelBrowser);
        browserTab->SetVisible(true);
        RecordTabs->SetTabIndex(0);
    }
    PlaceBody();
}

// Reads the general settings of the layout's section first and then the values that just this
// window knows. A value that is not stored leaves the present one as it is. A failure to read is
// logged and the window goes on with what it has.
void TBookmarksForm::LoadLayout(const QString& Suffix)
{
    LoadSettingsFrom(BookmarksInstance().Settings.Section + Suffix);
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (registry.OpenKey(BookmarksInstance().Settings.Section + Suffix, false)) {
            if (registry.ValueExists(QStringLiteral("BookmarkJumpBar.visible")))
                JumpBar->setVisible(registry.ReadBool(QStringLiteral("BookmarkJumpBar.visible")));
            if (FLayout == 2) {
                if (registry.ValueExists(QStringLiteral("SplitterNav2.shrunken")))
                    FNav2Shrunken = registry.ReadBool(QStringLiteral("SplitterNav2.shrunken"));
                if (registry.ValueExists(QStringLiteral("Panel3.height")))
                    FPanel3Height = std::max(1, registry.ReadInteger(QStringLiteral("Panel3.height")));
                SplitterNav2->SetShrunken(FNav2Shrunken);
                // A shrunken part has no height of its own to go back to, so the splitter is told
                // the stored one.
                if (FNav2Shrunken)
                    SplitterNav2->SetRestoreSize(FPanel3Height);
            }
        }
    } catch (const std::exception& e) {
        qWarning("The bookmarks layout was not read: %s", e.what());
    }
    // Set once more after the settings were read, since this layout has no browser tab to show.
    if (FLayout == 2)
        RecordTabs->SetTabIndex(1);
    PlaceBody();
}

void TBookmarksForm::SaveLayout(const QString& Suffix)
{
    const QString section = BookmarksInstance().Settings.Section + Suffix;
    SaveSettingsTo(section);
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (registry.OpenKey(section, true)) {
            // isVisibleTo asks whether the bar would show if the window did. isVisible would be
            // false for a hidden window and would store the bar as switched off.
            registry.WriteBool(QStringLiteral("BookmarkJumpBar.visible"), JumpBar->isVisibleTo(this));
            if (FLayout == 2) {
                registry.WriteBool(QStringLiteral("SplitterNav2.shrunken"), SplitterNav2->Shrunken());
                // The height is left out while the part is shrunken, so the last open height stays
                // in the file.
                if (!SplitterNav2->Shrunken())
                    registry.WriteInteger(QStringLiteral("Panel3.height"), FPanel3Height);
            }
        }
        registry.UpdateFile();
    } catch (const std::exception& e) {
        qWarning("The bookmarks layout was not saved: %s", e.what());
    }
}

// Places the panels of layout 2 by hand; the other layouts are left to the general window. For a
// body of 1000 by 700, a tree width of 250 and a lower height of 300: the tree is 250 by 394, the
// splitter lies at 394, the list begins at 400, and the browser begins at 256 and is 744 wide.
void TBookmarksForm::PlaceBody()
{
    if (FLayout != 2) {
        TItemSectionForm::PlaceBody();
        return;
    }
    const QRect r = Body->rect();
    // Shrunken means one pixel and not zero. Otherwise 60 pixels stay free for the splitter and
    // the browser. The inner max keeps the upper limit at 1 or more in a very narrow window, as
    // std::clamp is undefined when its limits cross.
    const int navWidth =
        SplitterNav->Shrunken() ? 1 : std::clamp(FSettings.NavWidth, 1, std::max(1, r.width() - 60));
    // The same rule for the height, with 40 pixels left for the splitter and the tree.
    const int lower = SplitterNav2->Shrunken() ? 1 : std::clamp(FPanel3Height, 1, std::max(1, r.height() - 40));
    const int upper = std::max(0, r.height() - lower - 6);
    PanelNav->setGeometry(0, 0, navWidth, upper);
    SplitterNav2->setGeometry(0, upper, navWidth, 6);
    PanelItems->setGeometry(0, upper + 6, navWidth, lower);
    SplitterNav->setGeometry(navWidth, 0, 6, r.height());
    PanelBrowser->setGeometry(navWidth + 6, 0, std::max(0, r.width() - navWidth - 6), r.height());
    SplitterNav2->raise();
}

// ---- The navigator

void TBookmarksForm::InitNavigatorTree()
{
    // Called by the constructor and again by FirstShow. With no open folder table it does nothing;
    // a second call finds the folders already there.
    if (!dm || !dm->Folders || !dm->Folders->GetActive())
        return;
    MakeBookmarkFolders(*dm);
    // Passwords in the older form under this user's key move under the
    // database's key; a failure keeps every value as it is stored.
    try {
        MigrateBookmarkPasswords(*dm);
    } catch (const std::exception&) {
    }
}

// Gives the id of the top folder. If it exists, nothing is added, so a user who removed "General"
// does not get it back. If it cannot be made, AddFolder's value of zero or less is passed on to
// the caller.
int MakeBookmarkFolders(Tdm& Module)
{
    // A database without bookmark folders gets its top folder and "General".
    int top = Module.GetFolderIdByType(TFolderType(kBookmarkTopFolderType));
    if (top > 0)
        return top;
    top = Module.AddFolder(0, TFolderType(kBookmarkTopFolderType), QString(), 0, 0, kBookmarkTopFolderImage,
                           QString::fromLatin1(kBookmarkTopFolderName));
    if (top <= 0)
        return top;
    const int general = Module.AddFolder(top, TFolderType(kBookmarkFolderType), QString(), 1, 0,
                                         kBookmarkFolderImage, QStringLiteral("General"));
    // The new folder becomes the one to open first. If it could not be made, the stored id stays
    // as it is and the top folder is still returned.
    if (general > 0)
        Module.DatabaseState.LastBookmarkFolderId = general;
    return top;
}

// ---- The list and the cards

int TBookmarksForm::CurrentItemId() const { return dm ? dm->DatabaseState.CurrentBookmarkID : -1; }

void TBookmarksForm::SetCurrentItemId(int Id)
{
    if (dm)
        dm->DatabaseState.CurrentBookmarkID = Id;
}

// Null for a row without an entry and also for an entry loaded while the cards were hidden.
TcgCellObject* TBookmarksForm::CardOfRow(int Row) const
{
    const TBookmarkNodeData* entry = FModel->EntryAt(Row);
    return entry ? entry->Card : nullptr;
}

void TBookmarksForm::SortList(int Column, bool Ascending)
{
    TItemSectionForm::SortList(Column, Ascending);
}

// Entries loaded while the cards were hidden have none, so the first change to the card view reads
// the list again. An empty folder needs no reload.
void TBookmarksForm::CardViewChanged(bool Cards)
{
    if (Cards && Grid->Cells.empty() && FModel->Count() > 0)
        ReloadItemList();
}

// The common end of every way a row is added: it finds the flag's picture, makes a card if the
// cards are shown, and hands the entry over. The returned pointer stays valid after the move,
// because the entry itself does not move, just its ownership.
TBookmarkNodeData* TBookmarksForm::appendEntry(std::unique_ptr<TBookmarkNodeData> Entry, const QByteArray& Thumbnail)
{
    if (Entry->Flag1 > 0 && dm)
        Entry->FlagImageIndex = dm->GetFlagImageIndex(Entry->Flag1);
    TBookmarkNodeData* entry = Entry.get();
    // During a whole load the entries are collected in FLoading and given to the model in one
    // step; a single row goes to the model at once.
    const auto keep = [&] {
        if (FLoadingList)
            FLoading.push_back(std::move(Entry));
        else
            FModel->Append(std::move(Entry));
    };
    // A list shown without its cards spends nothing on them.
    if (!CardViewShown()) {
        keep();
        return entry;
    }
    TBookmarkCardOptions options;
    options.ShowThumbnail = CardViewCommands && CardViewCommands->actCardViewShowImage->isChecked();
    options.RatingColors = dm && dm->Options.UseListRatingTextColor;
    options.Options = dm ? &dm->Options : nullptr;
    options.LineImages = dm ? dm->ImageListSmall : nullptr;
    options.FlagImages = dm ? dm->ImageListFlagMarkers : nullptr;
    // Must come before keep(), which moves the entry away and leaves Entry empty.
    AddBookmarkCard(*Grid, *Entry, Thumbnail, options);
    keep();
    return entry;
}

void TBookmarksForm::AddBookmarkNode(const TVelmDBQuery& Query)
{
    // The picture is asked for just when a card will show it; the null pointer passed otherwise
    // spares reading it.
    const bool thumbnails =
        CardViewShown() && CardViewCommands && CardViewCommands->actCardViewShowImage->isChecked();
    QByteArray thumbnail;
    auto entry = ReadBookmarkEntry(Query, thumbnails ? &thumbnail : nullptr, CardViewShown());
    appendEntry(std::move(entry), thumbnail);
}

// Reads the rows in stored order, works out the title order, and then adds them in that order.
// Entries, pictures and the marks for missing titles are kept in step, so one index means the same
// row in all of them.
void TBookmarksForm::addBookmarkNodesInTitleOrder()
{
    const bool thumbnails =
        CardViewShown() && CardViewCommands && CardViewCommands->actCardViewShowImage->isChecked();
    std::vector<std::unique_ptr<TBookmarkNodeData>> entries;
    std::vector<QByteArray> pictures;
    std::vector<bool> unnamed;
    // The column is looked up by name once, before the walk, and not again for every row.
    const TQueryColumn title(*FQuery, "Title");
    {
        // The table's lock and page maps are taken once for the walk.
        const TVelmDBReadBatch batch(*FQuery);
        for (FQuery->First(); !FQuery->GetEof(); FQuery->Next()) {
            QByteArray picture;
            entries.push_back(ReadBookmarkEntry(*FQuery, thumbnails ? &picture : nullptr, CardViewShown()));
            pictures.push_back(std::move(picture));
            unnamed.push_back(title.IsNull());
        }
    }
    // The result is a list of positions. With "b" at 0 and "a" at 1 the order is 1, 0, so the
    // entry at 1 is added first and gets the first card.
    std::vector<QString> titles;
    std::vector<int> ids;
    titles.reserve(entries.size());
    ids.reserve(entries.size());
    for (const auto& entry : entries) {
        titles.push_back(entry->Title);
        ids.push_back(entry->Id);
    }
    // The cards are made in the order the list's statement gives.
    for (const std::size_t at : StoredNameOrder(titles, unnamed, ids))
        appendEntry(std::move(entries[at]), pictures[at]);
}

// Adds the table's current row as a single entry. No load is running then, so it goes straight to
// the model, and the cards are arranged here instead of at the end of a load.
void TBookmarksForm::AddBookmarkNodeFromTable(const TVelmDBTable& Table)
{
    const bool thumbnails =
        CardViewShown() && CardViewCommands && CardViewCommands->actCardViewShowImage->isChecked();
    QByteArray thumbnail;
    auto entry = ReadBookmarkEntry(Table, thumbnails ? &thumbnail : nullptr, CardViewShown());
    appendEntry(std::move(entry), thumbnail);
    Grid->ArrangeCells(true);
    Grid->Refresh();
}

// Replaces the list and the cards by the bookmarks of one folder node. The rows are gathered in
// FLoading while their cards are made, then the model takes them all at once and sorts them by the
// list's current column.
void TBookmarksForm::LoadItemList(const TNavNodeData* FolderNode)
{
    TVelmDB* db = bookmarksDb();
    // Returns before anything is cleared, so a node of another kind leaves the present list
    // standing.
    if (!db || !bookmarksOpen() || !FolderNode ||
        (FolderNode->FolderType != kBookmarkTopFolderType && FolderNode->FolderType != kBookmarkFolderType))
        return;
    // A copy, so the later steps do not depend on the tree's node staying where it is.
    const TNavNodeData node = *FolderNode;
    const bool top = node.FolderType == kBookmarkTopFolderType;
    // The entries point at the cards, so the model is emptied before the cards are freed.
    FModel->Clear();
    Grid->ClearCells();
    // Without the right to the root, the top folder shows an empty list and no message.
    if (top && !dm->HasPermission(kAccessBookmarksRoot)) {
        Grid->Refresh();
        return;
    }
    // Only the columns the list and the cards read (AddBookmarkNode): the
    // comments and the thumbnail, which make most of a row's bytes, only
    // while the cards show them.
    TItemListShape shape = bookmarkShape();
    shape.Columns = "id, FolderId, EntryID, Title, URL, SubmitDate, LastVisit, LastCheck, flag1, flag2, flag3, "
                    "flag4, flag5, Email, Status, ExpiryDate";
    if (CardViewShown())
        shape.Columns += ", Comments";
    if (CardViewShown() && CardViewCommands && CardViewCommands->actCardViewShowImage->isChecked())
        shape.Columns += ", ThumbImage";
    const TItemListStatement statement =
        BuildItemListStatement(shape, top, top ? std::vector<int>{} : ListFolderIds(node), JumpBarIndex());
    // From here until the flag is reset, appendEntry collects instead of adding to the model. Both
    // ways out of the try block reset it; if it stayed set, later single rows would never reach
    // the list.
    FLoading.clear();
    FLoadingList = true;
    try {
        if (!FQuery)
            FQuery = std::make_unique<TVelmDBQuery>(db);
        // On the local engine the rows are read where they are stored and
        // put in title order here: its ORDER BY would first copy every row,
        // the cards' comments and pictures with it, into a sorted table.
        const bool local = db->Kind() == dbkLocal;
        TItemListStatement run = statement;
        if (local)
            run.Sql = run.UnorderedSql;
        // Set before the query is opened and taken back after it is closed, because the same query
        // object serves the next load.
        FQuery->SetReadInPlace(local);
        PrepareItemListQuery(*FQuery, run);
        FQuery->Open();
        if (local)
            addBookmarkNodesInTitleOrder();
        else
            for (FQuery->First(); !FQuery->GetEof(); FQuery->Next())
                AddBookmarkNode(*FQuery);
        FQuery->Close();
        FQuery->SetReadInPlace(false);
    } catch (const std::exception& e) {
        // A failed load shows no partial list: the collected entries and their cards are dropped,
        // and the model was already emptied above. The query may still be open or reading in
        // place, so a new one takes over.
        FLoadingList = false;
        FLoading.clear();
        Grid->ClearCells();
        FQuery = std::make_unique<TVelmDBQuery>(db);
        DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
        return;
    }
    FLoadingList = false;
    // Counted before the move below empties the vector.
    const int loaded = int(FLoading.size());
    List->setUpdatesEnabled(false);
    FModel->Load(std::move(FLoading));
    FLoading.clear();
    FModel->Sort(SortColumn(), SortAscending());
    List->setUpdatesEnabled(true);
    Grid->ArrangeCells(true);
    Grid->Refresh();
    // Only a whole folder's listing says how many bookmarks it holds.
    if (!top && JumpBarIndex() == 0)
        CorrectFolderCount(node, loaded);
}

QString TBookmarksForm::QuickSearchCellText(int Row, int Column) const
{
    TBookmarkNodeData* entry = FModel->EntryAt(Row);
    return entry ? BookmarkCellText(*entry, Column, Today(), FModel->FlagName) : QString();
}

QString TBookmarksForm::ItemUrlOfRow(int Row) const
{
    const TBookmarkNodeData* entry = FModel->EntryAt(Row);
    return entry ? entry->URL : QString();
}

// Brings the loaded entry, and its card where needed, in line with a changed value so that the
// list need not be read again. A row that no longer exists is ignored.
void TBookmarksForm::ItemValueChanged(int Row, TItemValueKind Kind, int Value)
{
    TBookmarkNodeData* entry = FModel->EntryAt(Row);
    if (!entry)
        return;
    switch (Kind) {
    case TItemValueKind::Flag:
        entry->Flag1 = Value;
        // The name is cleared and marked as unknown so that it is looked up for the new flag;
        // otherwise the old flag's name would go on showing.
        entry->FlagName.clear();
        entry->FlagNameKnown = false;
        // -1 means no picture, which is also the result for a flag value of 0.
        entry->FlagImageIndex = Value > 0 && dm ? dm->GetFlagImageIndex(Value) : -1;
        if (entry->Card)
            entry->Card->HeaderImageIndex = entry->FlagImageIndex;
        break;
    case TItemValueKind::Rating:
        // The cards keep their frame colours until the list is loaded again.
        entry->Flag2 = Value;
        break;
    case TItemValueKind::Color:
        entry->Flag5 = Value;
        // A value that is not an item colour leaves the card's present colours alone.
        if (entry->Card && IsItemColor(Value)) {
            TBookmarkCardOptions options;
            options.Options = dm ? &dm->Options : nullptr;
            ColorBookmarkCard(*entry->Card, *entry, options);
        }
        break;
    }
    FModel->RowChanged(Row);
}

// Works on the first selected row even when several are selected. An entry without an address is
// not opened and not counted.
void TBookmarksForm::actLaunchURLExecute()
{
    const std::vector<int> rows = SelectedRows();
    TBookmarkNodeData* entry = rows.empty() ? nullptr : FModel->EntryAt(rows.front());
    if (!entry || entry->URL.isEmpty() || !dm)
        return;
    // The visit is entered in the loaded entry, so the list shows it without a reload: a count of
    // 4 reads 5 as soon as the row is redrawn.
    entry->LastVisit = Now();
    ++entry->Flag3;
    FModel->RowChanged(rows.front());
    dm->OpenLink(entry->URL, true);
    RefreshDetails();
}

void TBookmarksForm::LaunchItemUrl() { actLaunchURLExecute(); }

void TBookmarksForm::EditFocusedItem()
{
    // This is the module's action, not the window's own of the same name. The window's action
    // calls this method, so triggering that one here would never end.
    if (QAction* edit = dm ? dm->Action(QStringLiteral("actEditBookmark")) : nullptr) {
        edit->trigger();
        return;
    }
    DynaMessOK(mkInformation, QStringLiteral("The bookmark editor is not available yet."));
}

// ---- The record card

void TBookmarksForm::ShowItemPreview(int ItemId)
{
    // Takes away whatever the caption showed for the item before.
    if (RecordTabs->TabItems()->Count() > 2)
        RecordTabs->TabItems()->Items(2)->SetCaption(QStringLiteral("All &Related Links"));
    // Cleared first, so an id of 0 or a row that is not found leaves an empty card and not the
    // previous bookmark.
    if (RecordTabsTag != 1)
        DetailsView->clear();
    // Locate moves the table to the bookmark's row. The card's fields and its thumbnail are read
    // from the current row, so the card may be rendered just after it has succeeded.
    if (ItemId > 0 && bookmarksOpen() && dm->Bookmarks->Locate("id", TVariant::FromInteger(ItemId)))
        RenderPreviewCard(PreviewTemplatePath, ItemId);
}

QString TBookmarksForm::GetPreviewFieldText(const QString& Column) const
{
    return bookmarksOpen() ? BookmarkPreviewFieldText(*dm->Bookmarks, Column) : QString();
}

// Fills the tab that is in front: the comments for 1, the details card for 0, and nothing for the
// others. For the details card the Bookmarks table must already stand on the row.
void TBookmarksForm::RenderPreviewCard(const QString& TemplatePath, int Id)
{
    if (RecordTabsTag == 1) {
        LoadCommentsOf(Id);
        return;
    }
    if (RecordTabsTag != 0)
        return;
    auto* document = static_cast<TBookmarkPreviewDocument*>(FPreviewDocument);
    if (!QFile::exists(TemplatePath)) {
        // Without this the page about the absent template could still be joined by the last
        // bookmark's picture.
        document->Thumbnail.clear();
        document->SetCardHtml(MissingPreviewTemplatePage(TemplatePath));
        return;
    }
    QByteArray thumbnail;
    // Called for the thumbnail alone; the entry it returns is dropped. The picture is given to the
    // document before the page is set, so it is there when the page asks for it.
    ReadBookmarkEntry(*dm->Bookmarks, &thumbnail, false);
    document->Thumbnail = thumbnail;
    const QString html = FillPreviewTemplate(ReadPreviewTemplateLines(TemplatePath),
                                             [this](const QString& Column) { return GetPreviewFieldText(Column); });
    document->SetCardHtml(html);
}

void TBookmarksForm::OwnRecordTabChange(int NewTab)
{
    // The browser page shows only while it lies in the record card.
    if (NewTab == 3 && FLayout == 2)
        RecordTabs->SetTabIndex(1);
}

// ---- Settings, look, showing and closing

void TBookmarksForm::LoadOwnSettings(TvelmRegistry& Registry)
{
    // Just remembers the number, held within 0 to 2; the constructor applies it once the settings
    // are read.
    if (Registry.ValueExists(QStringLiteral("CurrentLayout")))
        FStoredLayout = std::clamp(Registry.ReadInteger(QStringLiteral("CurrentLayout")), 0, 2);
}

void TBookmarksForm::SaveOwnSettings(TvelmRegistry& Registry)
{
    Registry.WriteInteger(QStringLiteral("CurrentLayout"), FLayout);
    Registry.WriteInteger(QStringLiteral("TBXSubmenuItem31.tag"), FlagMarkerTag);
    Registry.WriteInteger(QStringLiteral("RecordTabs.index"), RecordTabsTag);
    // The lower splitter's values belong to the layout's own section, so the key is changed here.
    // Afterwards Registry no longer stands on the key it came with, so values for the general
    // section have to be written above this point.
    if (FLayout == 2) {
        Registry.CloseKey();
        if (Registry.OpenKey(LayoutSettingsSection(), true)) {
            Registry.WriteBool(QStringLiteral("BookmarkJumpBar.visible"), JumpBar->isVisibleTo(this));
            Registry.WriteBool(QStringLiteral("SplitterNav2.shrunken"), SplitterNav2->Shrunken());
            if (!SplitterNav2->Shrunken())
                Registry.WriteInteger(QStringLiteral("Panel3.height"), FPanel3Height);
        }
    }
}

void TBookmarksForm::UpdateOwnActions()
{
    // Opening needs a selected row, while editing needs a current one; a row can be current
    // without being selected.
    const bool selected = !SelectedRows().empty();
    actLaunchURL->setEnabled(selected);
    actEditBookmark->setEnabled(List->currentIndex().isValid());
    actLayoutNormal->setChecked(FLayout == 0);
    actLayoutBrowser->setChecked(FLayout == 1);
    actLayoutResearch->setChecked(FLayout == 2);
    updateCommands();
    updateImportCommands();
}

void TBookmarksForm::UpdateLook()
{
    TItemSectionForm::UpdateLook();
    if (cbQuickSearchField) {
        QPalette palette = cbQuickSearchField->palette();
        palette.setColor(QPalette::ButtonText, ToQColor(ThemePalette.Hyperlink));
        cbQuickSearchField->setPalette(palette);
        smiQuickSearchOperator->setPalette(palette);
    }
}

// Prepares the tree in the order it needs: the folders must exist before their node is shown, and
// the branches are opened before the last folder is selected in them.
void TBookmarksForm::FirstShow()
{
    TItemSectionForm::FirstShow();
    InitNavigatorTree();
    ShowTopFolderNode(QString::fromLatin1(kBookmarkTopFolderName), kBookmarkTopFolderImage);
    if (dm) {
        dm->LoadTreeExpandedNodes(QStringLiteral("BookmarksTreeExpandedNodes"), NavTree);
        // With no folder remembered, the one found by its type is taken, such as the "General" of
        // a new database.
        if (dm->DatabaseState.LastBookmarkFolderId <= 0)
            dm->DatabaseState.LastBookmarkFolderId = dm->GetFolderIdByType(kBookmarkFolderType);
        dm->SelectNodeById(NavTree, dm->DatabaseState.LastBookmarkFolderId);
        if (FlagMarkerTag > 0 && TBXSubmenuItem31) {
            // The stored flag may no longer exist or may have no picture, so the index is checked
            // against both ends of the image list before an icon is taken.
            const int image = dm->GetFlagImageIndex(FlagMarkerTag);
            if (image >= 0 && image < dm->ImageListFlagMarkers->Count())
                TBXSubmenuItem31->setIcon(dm->ImageListFlagMarkers->Icon(image));
        }
        // The key has to match the one FormClose saves under, or the tabs would not be found
        // again.
        if (dm->Options.RememberLastBrowserTabs)
            FBrowser->LoadTabs(QStringLiteral("Zire"));
    }
}

// Works on the browser of the layout in use at closing, so it has to run while FBrowser still
// exists.
void TBookmarksForm::FormClose()
{
    if (dm && dm->Options.RememberLastBrowserTabs)
        FBrowser->SaveTabs(QStringLiteral("Zire"));
}

// Makes the bookmarks window and its editor known to the program. The window itself is created
// later, when the registered function is called.
void RegisterBookmarksWindow()
{
    RegisterSectionWindow(kBookmarksSection, [](int) -> TBaseSubForm* { return new TBookmarksForm; });
    RegisterBookmarkEditor();
    RegisterBookmarkCsvProtector();
}
