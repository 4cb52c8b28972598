// The data module's browser slice (browser_slice.h): the stand-alone
// windows, the own-browser route of the link launcher and the bookmark menus.
#include "sections/vault/browser/browser_slice.h"

#include "app/datamodule/dm.h"
#include "app/links/link_schemes.h"
#include "app/sections/item_editor.h"
#include "app/sections/section_codes.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/winutils/window_utils.h"
#include "sections/vault/browser/browser_tabs.h"
#include "sections/vault/browser/browser_win_form.h"
#include "sections/vault/browser/download_cache.h"

#include <QAction>
#include <QFont>
#include <QMenu>

#include <cstdio>

namespace {

// Ties the stand-alone browser windows, the panels embedded in sections and the bookmark menus to
// the data module. A link enters through OpenInOwnBrowser, which picks a section's panel or the
// newest window; OwnBrowserPage goes the other way and reads the page shown. Bookmark menus are
// built one level at a time, each submenu being filled when it is about to show, and a chosen
// entry goes back to the module's OpenLink. Windows are held as QPointer, so a deleted one reads
// as null and has to be skipped.
constexpr int kBookmarksSection = 10;
constexpr int kMailSection = 9;
constexpr int kBookmarkTopFolderType = 1100;
// Counted without the dots: a title of 60 characters shows its first 50 and "...", 53 in all.
constexpr int kBookmarkTitleLength = 50;
constexpr int kPictureBookmark = 33;
constexpr int kPictureFolder = 481;
// Serves as caption and as a mark: sbmGoToURLsPopup compares the caption with it to leave out the
// heading at the top level.
const QString kRootFolder = QStringLiteral("Root Folder");

TdmBrowser* installedSlice = nullptr;

// Without a list, or with an index outside it, the icon is empty and the menu item simply shows no
// picture.
QIcon smallIcon(Tdm& Module, int Index)
{
    TVelmPngImageList* list = Module.ImageListSmall;
    if (!list || Index < 0 || Index >= list->Count())
        return {};
    return list->Icon(Index);
}

// Qt takes a single & in a menu text as the mark of a shortcut key; doubled, "R&D" is shown as
// written.
QString menuText(QString Text) { return Text.replace(u'&', QStringLiteral("&&")); }

} // namespace

TdmBrowser::TdmBrowser(Tdm& Module) : FModule(Module)
{
    // The actions belong to the module, which finds them by name for menus
    // and toolbars for as long as it lives.
    actLaunchZtBrowser = new QAction(QStringLiteral("zt-Browser"), &Module);
    actLaunchZtBrowser->setObjectName(QStringLiteral("actLaunchZtBrowser"));
    actLaunchZtBrowser->setProperty("category", QStringLiteral("Tools"));
    actLaunchZtBrowser->setToolTip(QStringLiteral("Launch zt-Browser"));
    actLaunchZtBrowser->setStatusTip(QStringLiteral("Launch zt-Browser"));
    // With the slice as the context object, the connection ends when the slice goes, although the
    // action lives on with the module.
    connect(actLaunchZtBrowser, &QAction::triggered, this, [this] { actLaunchZtBrowserExecute(); });
    actIESettings = new QAction(QStringLiteral("Windows Internet Settings"), &Module);
    actIESettings->setObjectName(QStringLiteral("actIESettings"));
    actIESettings->setProperty("category", QStringLiteral("Tools"));
    actIESettings->setToolTip(QStringLiteral("Windows Internet Settings"));
    connect(actIESettings, &QAction::triggered, this, [this] { actIESettingsExecute(); });
    actClearDownloadCache = new QAction(QStringLiteral("Clear Download Cache"), &Module);
    actClearDownloadCache->setObjectName(QStringLiteral("actClearDownloadCache"));
    actClearDownloadCache->setProperty("category", QStringLiteral("Tools"));
    actClearDownloadCache->setToolTip(QStringLiteral("Clear Download Cache"));
    connect(actClearDownloadCache, &QAction::triggered, this, [this] { actClearDownloadCacheExecute(); });
    Module.RegisterSliceAction(actLaunchZtBrowser);
    Module.RegisterSliceAction(actIESettings);
    Module.RegisterSliceAction(actClearDownloadCache);
    // Enabled and visible at all times.
    Module.ActionUpdates.push_back([launch = QPointer<QAction>(actLaunchZtBrowser)] {
        if (launch) {
            launch->setEnabled(true);
            launch->setVisible(true);
        }
    });
    // The function captures this, which is why the destructor has to take it out of the module
    // again.
    Module.sbmGoToURLsPopup = [this](QMenu* Item) { sbmGoToURLsPopup(Item); };
    installedSlice = this;
}

TdmBrowser::~TdmBrowser()
{
    // Done first, while the module that the slice refers to is still whole.
    CloseBrowsers();
    if (installedSlice == this)
        installedSlice = nullptr;
    FModule.sbmGoToURLsPopup = nullptr;
}

// Works in two passes: close lets each window run its close handling, then whatever is left is
// deleted. Deleting a null pointer does nothing, so windows already gone need no test in the
// second pass.
void TdmBrowser::CloseBrowsers()
{
    for (const QPointer<TBrowserWinForm>& window : FWindows)
        if (window)
            window->close();
    // A window whose close was refused goes all the same.
    for (const QPointer<TBrowserWinForm>& window : FWindows)
        delete window.data();
    FWindows.clear();
}

// A later provider for the same section replaces the earlier one. An empty one removes the entry,
// so sectionBrowser never calls an empty function.
void TdmBrowser::RegisterSectionBrowser(int SectionCode, TSectionBrowserProvider Provider)
{
    if (Provider)
        FSectionBrowsers[SectionCode] = std::move(Provider);
    else
        FSectionBrowsers.erase(SectionCode);
}

// Null when the section has registered nothing; a provider may give null as well, so callers test
// the result.
TBrowserForm* TdmBrowser::sectionBrowser(int SectionCode, bool Activate)
{
    const auto found = FSectionBrowsers.find(SectionCode);
    return found == FSectionBrowsers.end() ? nullptr : found->second(Activate);
}

// Searches from the back because NewWindow appends, and passes over windows that have been
// deleted.
TBrowserWinForm* TdmBrowser::NewestWindow() const
{
    for (auto it = FWindows.crbegin(); it != FWindows.crend(); ++it)
        if (*it)
            return it->data();
    return nullptr;
}

// Counts instead of taking the list's size, because pointers of deleted windows stay in it until
// the next NewWindow.
int TdmBrowser::WindowCount() const
{
    int open = 0;
    for (const QPointer<TBrowserWinForm>& window : FWindows)
        open += window ? 1 : 0;
    return open;
}

TBrowserWinForm* TdmBrowser::NewWindow()
{
    // Drops the pointers of deleted windows, so the list does not grow with every window ever
    // opened.
    FWindows.removeAll(nullptr);
    // It has no parent; the pointer in FWindows is how CloseBrowsers finds and deletes it.
    auto* window = new TBrowserWinForm;
    FWindows << window;
    window->show();
    ForceForegroundWindow(window);
    return window;
}

TBrowserWinForm* TdmBrowser::actLaunchZtBrowserExecute()
{
    // An open window is only brought to the front. Saved tabs are loaded into a new window alone,
    // so they are not added a second time.
    if (TBrowserWinForm* window = NewestWindow()) {
        window->show();
        ForceForegroundWindow(window);
        return window;
    }
    TBrowserWinForm* window = NewWindow();
    if (FModule.Options.RememberLastBrowserTabs)
        window->LoadTabs(QString());
    // A new browser window is never without a page tab to type an address into.
    if (window->TabCount() == 0)
        window->actNewTab->trigger();
    return window;
}

void TdmBrowser::actIESettingsExecute()
{
    DynaMessOK(mkInformation, QStringLiteral("Internet settings are not available on this system."));
}

void TdmBrowser::actClearDownloadCacheExecute() { ClearDownloadCache(DownloadCacheFolder()); }

// In the bookmarks and mail sections the section's own panel comes first; a window is used
// elsewhere or when no panel is given. A window made here does not restore saved tabs: Navigate
// makes its first tab.
bool TdmBrowser::OpenInOwnBrowser(const QString& URL)
{
    const int section = FModule.CurrentSection();
    TBrowserForm* panel = nullptr;
    if (section == kBookmarksSection || section == kMailSection)
        panel = sectionBrowser(section, true);
    if (!panel) {
        TBrowserWinForm* window = NewestWindow();
        if (window) {
            window->show();
            ForceForegroundWindow(window);
        } else {
            window = NewWindow();
        }
        panel = window;
    }
    panel->Navigate(URL);
    return true;
}

// Prefers a window to the section's panel, the reverse of OpenInOwnBrowser. Once a window exists
// its answer is final: if it has no page the result is false and the panel is not asked. The panel
// is requested without activating it.
bool TdmBrowser::OwnBrowserPage(QString& URL, QString& Title)
{
    if (TBrowserWinForm* window = NewestWindow()) {
        window->show();
        ForceForegroundWindow(window);
        return window->GetPageInfo(URL, Title);
    }
    const int section = FModule.CurrentSection();
    if (section == kBookmarksSection || section == kMailSection)
        if (TBrowserForm* panel = sectionBrowser(section, false))
            return panel->GetPageInfo(URL, Title);
    return false;
}

QString TdmBrowser::OwnBrowserURL()
{
    QString url;
    QString title;
    if (!OwnBrowserPage(url, title))
        return {};
    return url + QStringLiteral(",\"") + title + QLatin1Char('"');
}

// ---- The bookmark menus

int TdmBrowser::BookmarkTopFolder()
{
    const QString database = FModule.DatabaseFileName();
    // The id found is kept only for the database it came from, since another file can give the
    // folder another id. A failed lookup is not kept, so a folder that appears later is found.
    if (FTopFolder <= 0 || database != FTopFolderDatabase) {
        FTopFolder = FModule.GetFolderIdByType(kBookmarkTopFolderType);
        FTopFolderDatabase = database;
    }
    return FTopFolder > 0 ? FTopFolder : 0;
}

// Rebuilds the menu from nothing each time it opens, so it follows changes in the database. The
// menu's "tag" property holds the folder id; a menu without one stands for the top folder.
void TdmBrowser::sbmGoToURLsPopup(QMenu* Item)
{
    if (!Item)
        return;
    QString caption = Item->title();
    // actions() returns a copy of the list, so removing from the menu inside the loop does not
    // disturb it.
    for (QAction* action : Item->actions()) {
        Item->removeAction(action);
        // Deletion is put off to the event loop because an action may still be handling its click.
        // Actions owned by others are only taken out of the menu.
        if (action->parent() == Item || action->parent() == this)
            action->deleteLater();
    }
    Item->setToolTipsVisible(true);
    const TSectionInfo* info = SectionInfo(kBookmarksSection);
    // Without a connection, a signed-in user or the needed permission the menu stays empty. A
    // section whose Permission is 0 needs none.
    if (!FModule.Connected() || !FModule.SignedIn() || !FModule.Bookmarks || !FModule.Folders ||
        (info && info->Permission > 0 && !FModule.HasPermission(info->Permission)))
        return;
    int folder = Item->property("tag").toInt();
    if (folder == 0) {
        folder = BookmarkTopFolder();
        caption = kRootFolder;
    }
    // The index -1 means that the user may not see this folder, so not even the add item is
    // offered.
    if (folder <= 0 || FModule.GetAllowedFolderIndex(folder) == -1)
        return;

    QAction* add = Item->addAction(QStringLiteral("Add a New Bookmark in ") + menuText(caption));
    // The folder id and name travel with the item, where sbmAddURLHereClick reads them.
    add->setData(folder);
    add->setProperty("folderName", caption);
    // The bookmark editor comes with its own issue of the program; until it
    // is there the item cannot run.
    QAction* addBookmark = FModule.Action(QStringLiteral("actAddBookmark"));
    add->setEnabled(addBookmark && addBookmark->isEnabled() &&
                    (IsItemEditorRegistered(QStringLiteral("TURLForm")) || FModule.AddBookmarkForUrl));
    connect(add, &QAction::triggered, this, [this, add] { sbmAddURLHereClick(add); });
    Item->addSeparator();

    try {
        TVelmDB& db = *FModule.Zentv;
        // Names are quoted with the database's own quote marks. The column "order" needs this, as
        // the bare word is part of SQL.
        auto quoted = [&db](const char* Name) { return db.OpenQuote() + Name + db.CloseQuote(); };
        TVelmDBQuery bookmarks(&db);
        bookmarks.GetSQL()->SetText("SELECT " + quoted("id") + "," + quoted("Title") + "," + quoted("URL") + " FROM " +
                                    quoted("Bookmarks") + " WHERE (" + quoted("FolderId") + "=:FolderId) ORDER BY " +
                                    quoted("Title") + ";");
        bookmarks.ParamByName("FolderId").SetAsInteger(folder);
        bookmarks.Open();
        // The heading appears only above bookmarks of a folder below the top. It has no handler
        // and serves as a label.
        if (!bookmarks.GetEof() && caption != kRootFolder) {
            QAction* label = Item->addAction(menuText(caption));
            QFont bold = label->font();
            bold.setBold(true);
            bold.setUnderline(true);
            label->setFont(bold);
        }
        for (bookmarks.First(); !bookmarks.GetEof(); bookmarks.Next()) {
            const QString url = bookmarks.GetAsWideString("URL");
            QString title = bookmarks.GetAsWideString("Title");
            if (title.isEmpty())
                title = url;
            // Cut before menuText doubles the ampersands, so the limit counts visible characters
            // and no doubled pair is split.
            if (title.length() > kBookmarkTitleLength)
                title = title.left(kBookmarkTitleLength) + QStringLiteral("...");
            QAction* entry = Item->addAction(smallIcon(FModule, kPictureBookmark), menuText(title));
            // More than a hint: sbmGoToURLsClick opens the address it reads from this tool tip, so
            // shortening the text here would change where the entry leads.
            entry->setToolTip(url);
            entry->setStatusTip(url);
            entry->setData(bookmarks.GetAsInteger("id"));
            connect(entry, &QAction::triggered, this, [this, entry] { sbmGoToURLsClick(entry); });
        }
        bookmarks.Close();

        Item->addSeparator();
        TVelmDBQuery folders(&db);
        folders.GetSQL()->SetText("SELECT " + quoted("id") + "," + quoted("Name") + " FROM " + quoted("Folders") +
                                  " WHERE (" + quoted("ParentId") + "=:ParentId) ORDER BY " + quoted("Folders") + "." +
                                  quoted("order") + ";");
        folders.ParamByName("ParentId").SetAsInteger(folder);
        folders.Open();
        for (folders.First(); !folders.GetEof(); folders.Next()) {
            const int child = folders.GetAsInteger("id");
            // A child folder the user may not see is left out, and with it everything below.
            if (FModule.GetAllowedFolderIndex(child) == -1)
                continue;
            auto* submenu = new QMenu(menuText(folders.GetAsWideString("Name")), Item);
            submenu->setIcon(smallIcon(FModule, kPictureFolder));
            submenu->setProperty("tag", child);
            submenu->setToolTipsVisible(true);
            // Fills the submenu only when it is about to open, so a deep tree costs one level of
            // queries at a time.
            connect(submenu, &QMenu::aboutToShow, this, [this, submenu] { sbmGoToURLsPopup(submenu); });
            Item->addMenu(submenu);
        }
    } catch (const std::exception& e) {
        // A database error does not leave this method: the menu keeps the items added so far and
        // still gets its Cancel item below.
        std::fprintf(stderr, "The bookmarks could not be listed: %s\n", e.what());
    }
    Item->addSeparator();
    Item->addAction(QStringLiteral("Cancel"), Item, &QMenu::close);
}

void TdmBrowser::sbmGoToURLsClick(QAction* Item)
{
    if (Item)
        FModule.OpenLink(Item->toolTip(), true, TLinkSource::Document);  // stored data: commands ask
}

void TdmBrowser::sbmAddURLHereClick(QAction* Item)
{
    if (!Item)
        return;
    // Both values are set before the trigger, because the action takes no arguments and the target
    // folder is passed through the module.
    FModule.CurrentBookmarkFolderId = Item->data().toInt();
    FModule.CurrentBookmarkFolderName = Item->property("folderName").toString();
    if (QAction* add = FModule.Action(QStringLiteral("actAddBookmark")))
        add->trigger();
}

// Null when the module has no browser slice or holds one of another type, so callers must test it.
TdmBrowser* BrowserOf(Tdm& Module) { return dynamic_cast<TdmBrowser*>(Module.Browser()); }

TdmBrowser* InstallBrowserSection(Tdm& Module)
{
    auto slice = std::make_unique<TdmBrowser>(Module);
    // The pointer is taken before the move empties slice. The module owns the object from then on,
    // and the caller must not delete it.
    TdmBrowser* made = slice.get();
    Module.SetBrowserSlice(std::move(slice));
    return made;
}
