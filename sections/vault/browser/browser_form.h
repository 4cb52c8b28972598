// TBrowserForm: the program's tabbed web browser panel. A navigation bar, a
// tab bar, a status bar and a body panel in which every tab owns one view of
// the web engine (platform/webengine). The bookmarks and mail windows embed
// one (PlaceInto); the stand-alone window (browser_win_form.h) derives from
// it. The rules that need no window live in browser_tabs.h; the bookmark
// menus and the data module's side in browser_slice.h.
#pragma once

#include "platform/webengine/web_view.h"

#include <QMainWindow>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QTimer;
class QToolBar;
class QToolButton;

// One tab of the panel.
struct TWBData {
    bool Busy = false;
    bool CanGoBack = false;
    bool CanGoForward = false;
    QString Title = QStringLiteral("No Title");  // at most 128 characters
    QString URL;  // the address opened, then that of every completed page
    bool CertificateRefused = false;  // the last page's certificate did not verify
    std::unique_ptr<TWebView> Browser;  // none when it could not be made
};

// The engine the panels make their views with: the program's own unless a
// test sets another (null goes back to the program's).
TWebEngine& BrowserEngine();
void SetBrowserEngine(TWebEngine* Engine);
// Asks where a download is to go (the user's download folder first); empty
// refuses it. Tests replace it.
extern std::function<QString(const QString& SuggestedName)> BrowserSaveDialog;
// Whether Shift is held down now; tests replace it.
extern std::function<bool()> BrowserShiftHeld;

class TBrowserForm : public QMainWindow, protected TWebViewEvents {

public:
    explicit TBrowserForm(QWidget* Parent = nullptr);
    ~TBrowserForm() override;

    // The hosting protocol: no border, placed at 0, 0 filling HostPanel,
    // which becomes its parent (and so its owner), and shown.
    void PlaceInto(QWidget* HostPanel);

    // Shows URL in the current tab, making a tab first when there is none.
    // A failure is shown as "Unable to navigate to ...".
    void Navigate(const QString& URL);
    // Restores the tabs of section "BrowserTabs" + Suffix (none when it was
    // never saved) and activates the saved current tab.
    void LoadTabs(const QString& Suffix);
    // Saves the addresses of the tabs and the current one under that section.
    void SaveTabs(const QString& Suffix);
    // The current tab's address, a comma and its title in double quotes
    // (cut to 128 characters); empty without a current view. Activates the
    // current tab first.
    QString GetWindowInfo();
    // The same two texts apart, so an address holding a comma stays whole.
    // False without a current view.
    bool GetPageInfo(QString& URL, QString& Title);
    // Makes the current index valid and shows that tab with its address,
    // caption and security indicator.
    void ActivateCurrentTab();

    // Tab operations. CreateTabBrowser makes the view of tab Tab (True at
    // once when it has one); AddTab appends a tab and opens URL in it (in
    // the background the current tab stays), False when its view could not
    // be made (the tab then stays without one).
    bool CreateTabBrowser(int Tab);
    bool AddTab(const QString& URL, bool InBackground);
    void ShowTab(int Index);
    // The current tab's view; null while closing or without one.
    TWebView* CurrentBrowser() const;
    void RebuildTabBar();
    // Recomputes the caption limit and sets every tab item's caption.
    void BrowserPagesToolbarResize();
    void CloseCurrentTab();
    void CloseOtherTabs();
    void CloseAllTabs();
    void WebSearch(const QString& Text);
    // The address box accepting its text (Enter) and choosing an entry of
    // its history list.
    void AddressAccepted();
    void AddressChosen();

    int TabCount() const { return int(FTabs.size()); }
    int CurrentTab() const { return FCurrentTab; }
    // Sets the current index as a tab item's click does, without showing it.
    void SetCurrentTab(int Index) { FCurrentTab = Index; }
    const TWBData& Tab(int Index) const { return *FTabs[size_t(Index)]; }
    // The tab items of the tab bar in order (their data is the tab index).
    QList<QAction*> TabItems() const { return FTabItems; }
    int MaxChars() const { return FMaxChars; }
    // The picture a tab item shows: "small N", "browser N" or "icon" (the
    // site icon from its cache file).
    static QString ItemPicture(const QAction* Item);

    // Controls and actions, by the names the program uses for them.
    QToolBar* tbMainNavBar = nullptr;
    QToolBar* BrowserPagesToolbar = nullptr;
    QToolButton* NewPageTabButton = nullptr;
    QToolButton* ZireBookmarksButton = nullptr;
    QComboBox* UsersURL = nullptr;
    QComboBox* edSearch = nullptr;
    QLabel* StatusBarCaption = nullptr;
    QLabel* StatusBarCaption3 = nullptr;
    QLabel* SecurityPicture = nullptr;
    QWidget* PanelBrowserBody = nullptr;
    QMenu* pmBrowser = nullptr;
    QMenu* BookmarksMenu = nullptr;      // the "Zire Bookmarks" button's menu
    QMenu* NewTabBookmarksMenu = nullptr;  // the "New Page Tab" arrow's menu
    QTimer* TimerBrowserStatus = nullptr;
    QAction *actBack, *actForward, *actRefresh, *actStop, *actHome, *actGo, *actSearchWeb, *actNewTab,
        *actNextTab, *actPrevTab, *actCloseTab, *actCloseOthers, *actCloseAllTabs, *actCut, *actCopy, *actPaste,
        *actSelectAll, *actSelectAllCopy, *actOpenInExternalBrowser;

    // Sets every action's enabled (and, where the rule says, visible) state.
    void UpdateActions();
    // One step of the busy animation (TimerBrowserStatus, every 100 ms).
    void TimerBrowserStatusTimer();

protected:
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    // The window caption: the page's name cut to 128 characters and
    // " - zt-Browser".
    void SetCaption(const QString& Name);
    bool FClosing = false;

    // The engine's events.
    void TitleChange(TWebView& View, const QString& Title) override;
    void StatusTextChange(TWebView& View, const QString& Text) override;
    void HistoryChange(TWebView& View) override;
    void LoadBegin(TWebView& View) override;
    void LoadEnd(TWebView& View, bool Ok) override;
    void UrlChange(TWebView& View, const QString& URL) override;
    void IconChange(TWebView& View, const QIcon& Icon) override;
    bool BeforeNavigate(TWebView& View, const QString& URL, bool MainFrame) override;
    TWebView* NewWindow(TWebView& View, TNewWindowKind Kind, bool& InSameView) override;
    void ExternalLink(TWebView& View, const QString& URL) override;
    void CertificateError(TWebView& View, const QString& URL, const QString& Description) override;

private:
    void makeActions();
    void makeNavigationBar();
    void makeTabBar();
    void makePopupMenu();
    void makeStatusBar();
    TWBData* tabOf(const TWebView& View);
    bool isCurrent(const TWebView& View) const;
    void showCurrentPage(TWebView& View);
    void setSecurityIndicator();
    void runPageCommand(TPageCommand Command);
    void openBookmarkMenu(QMenu* Menu);
    void freeTab(size_t Index);
    void resizeBody();
    TWebView* openNewWindowTab();
    void setItemPicture(QAction* Item, const TWBData& Tab);

    std::vector<std::unique_ptr<TWBData>> FTabs;
    int FCurrentTab = 0;
    int FMaxChars = 0;
    QList<QAction*> FTabItems;
    QString FShownAddress;  // the text the address box showed last
};
