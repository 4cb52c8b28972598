// TdmBrowser: the data module's browser slice. It makes and finds the
// stand-alone browser windows ("zt-Browser" in the Tools menu), answers the
// link launcher's own-browser route (a section window's embedded browser
// when that section was shown last, else the newest stand-alone window, else
// a new one), says the Tools menu's "Windows Internet Settings" has no
// counterpart here, empties the download cache ("Clear Download Cache"),
// and builds the bookmark menus folder by folder
// (Tdm.sbmGoToURLsPopup) for the MiniBar, the panels and the windows.
//
// A section window that embeds a browser panel registers it here
// (RegisterSectionBrowser): the bookmarks window for section 10, the mail
// window for section 9.
#pragma once

#include "app/datamodule/browser_slice.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>

class QAction;
class QMenu;
class Tdm;
class TBrowserForm;
class TBrowserWinForm;

class TdmBrowser : public QObject, public TBrowserSlice {

public:
    explicit TdmBrowser(Tdm& Module);
    ~TdmBrowser() override;

    bool OpenInOwnBrowser(const QString& URL) override;
    QString OwnBrowserURL() override;
    bool OwnBrowserPage(QString& URL, QString& Title) override;
    void CloseBrowsers() override;

    // A section window's browser. Provider answers the section's panel:
    // with Activate True it first brings the panel into view (switching the
    // window to its browser tab) and answers null only when the window has
    // none; with Activate False it answers the panel only while it is in
    // view. An empty provider removes the section's entry.
    using TSectionBrowserProvider = std::function<TBrowserForm*(bool Activate)>;
    void RegisterSectionBrowser(int SectionCode, TSectionBrowserProvider Provider);
    // The browser of SectionCode's window while it is in view; null otherwise.
    TBrowserForm* ShownSectionBrowser(int SectionCode) { return sectionBrowser(SectionCode, false); }

    // The newest stand-alone window that is still open; null when none.
    TBrowserWinForm* NewestWindow() const;
    // How many stand-alone windows are open.
    int WindowCount() const;
    // A new stand-alone window, shown and brought forward.
    TBrowserWinForm* NewWindow();
    // actLaunchZtBrowser: the newest window shown and brought forward, else
    // a new one that restores the tabs of the empty suffix while
    // "RememberLastBrowserTabs" is on.
    TBrowserWinForm* actLaunchZtBrowserExecute();
    // actIESettings: the desktop has no such settings.
    void actIESettingsExecute();
    // actClearDownloadCache: every file of the download cache deleted;
    // folders and files that cannot be deleted stay; nothing is reported.
    void actClearDownloadCacheExecute();

    // The bookmark menu of the folder in Item's "tag" property (0 the
    // bookmark top folder), made afresh (Algorithms of the data module's
    // bookmark services). Sub-folders become submenus filled when opened.
    void sbmGoToURLsPopup(QMenu* Item);
    // A bookmark item: its address (the item's hint) through Tdm.OpenLink,
    // counting the visit.
    void sbmGoToURLsClick(QAction* Item);
    // "Add a New Bookmark in ...": that folder made current, then the data
    // module's "Add Bookmark".
    void sbmAddURLHereClick(QAction* Item);
    // The bookmark top folder (type 1100) of the open database, looked up
    // once per database; 0 when it has none.
    int BookmarkTopFolder();

    QAction* actLaunchZtBrowser = nullptr;
    QAction* actIESettings = nullptr;
    QAction* actClearDownloadCache = nullptr;

private:
    TBrowserForm* sectionBrowser(int SectionCode, bool Activate);

    Tdm& FModule;
    QList<QPointer<TBrowserWinForm>> FWindows;
    std::map<int, TSectionBrowserProvider> FSectionBrowsers;
    QString FTopFolderDatabase;
    int FTopFolder = 0;
};

// The slice of Module, or null when the program made none.
TdmBrowser* BrowserOf(Tdm& Module);
// Makes the slice and hands it to Module.
TdmBrowser* InstallBrowserSection(Tdm& Module);
