// The browser panel (browser_form.h): its bars and actions, the tab list with
// one engine view per tab, and the answers to the engine's events.
#include "sections/vault/browser/browser_form.h"

#include "app/datamodule/dm.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/launch/link_launcher.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/utils/web_texts.h"
#include "foundation/folders/folders.h"
#include "platform/webengine/qt_web_engine.h"
#include "sections/vault/browser/browser_tabs.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Limits the page's part of a title only. The window's ending of 13 characters is added after the
// cut, so a window title can reach 141 characters.
constexpr int kTitleLength = 128;
constexpr int kStatusLength = 200;
// The longest address BeforeNavigate lets through: 2500 characters pass and 2501 are refused.
constexpr int kLongestAddress = 2500;
// Pictures of the data module's lists.
constexpr int kPictureBlank = 29;     // small list: a page
constexpr int kPictureNotFound = 450;  // small list: a page that was not found
// This is also the first busy picture, so replacing picture 8 in the list changes both the
// security mark and the loading animation.
constexpr int kPictureNormal = 8;     // browser list
constexpr int kPictureSecure = 12;    // browser list
// The busy pictures run from 8 to 11 and then start again. At one step every 100 ms a full round
// takes 0.4 seconds.
constexpr int kFirstBusyPicture = 8;
constexpr int kLastBusyPicture = 11;
const QString kCaptionEnd = QStringLiteral(" - zt-Browser");

// Borrowed and not owned; null means that the program's own engine is used.
TWebEngine* testEngine = nullptr;

// Yields an empty icon when there is no data module, no list or no such index. The panel can
// therefore be built without a data module, and callers need no checks of their own.
QIcon listIcon(bool browserList, int index)
{
    if (!dm)
        return {};
    TVelmPngImageList* list = browserList ? dm->ImageListBrowser : dm->ImageListSmall;
    if (!list || index < 0 || index >= list->Count())
        return {};
    return list->Icon(index);
}

// The modes are 0 to ask, 1 to never allow and 2 to open at once. Without a data module the panel
// asks.
int popupMode() { return dm ? dm->Options.Browser_PopupNewPageMode : 0; }
bool loadInBackground() { return dm && dm->Options.Browser_LoadPagesInBackground; }

QString searchHost()
{
    const QString host = dm ? dm->Options.Browser_SearchHost : QString();
    return host.isEmpty() ? QStringLiteral("https://www.google.com") : host;
}

// The address of the box when it names a page another browser can show:
// empty for none and for the blank page, which is this browser's own.
QString outsideAddress(const QString& Address)
{
    const QString address = Address.trimmed();
    return address.compare(QLatin1String("about:blank"), Qt::CaseInsensitive) == 0 ? QString() : address;
}

// A home page that is empty or only spaces becomes the blank page, so the Home action has
// somewhere to go in every case.
QString homePage()
{
    const QString page = dm ? dm->Options.Browser_HomePage.trimmed() : QString();
    return page.isEmpty() ? QStringLiteral("about:blank") : page;
}

// Adds Text at the top of Box's history when the history does not hold it.
void addToHistory(QComboBox* Box, const QString& Text, const QIcon& Icon)
{
    // The whole text has to match, with case, because two addresses that differ only in case can
    // be different pages. An entry already there keeps its place and is not moved to the top.
    if (Box->findText(Text, Qt::MatchFixedString | Qt::MatchCaseSensitive) >= 0)
        return;
    Box->insertItem(0, Icon, Text);
}

// Returns an empty string when the user cancels, and the download chooser passes that on as it is.
QString defaultSaveDialog(const QString& SuggestedName)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return QFileDialog::getSaveFileName(QApplication::activeWindow(), QStringLiteral("Save Download"),
                                        QDir(folder).filePath(SuggestedName));
}

} // namespace

// A replaceable hook, so a test can answer without a dialog. It may also be empty, in which case
// the chooser returns no name.
std::function<QString(const QString&)> BrowserSaveDialog = defaultSaveDialog;
// Asks the window system for the state of the keys at this moment. A pop-up request comes from the
// engine and not from a key event, so the modifiers of the last event handled could be out of
// date.
std::function<bool()> BrowserShiftHeld = [] {
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
};

TWebEngine& BrowserEngine()
{
    // A test engine is returned as it is, without the download chooser being set on it.
    if (testEngine)
        return *testEngine;
    static bool chooserSet = false;
    TWebEngine& engine = ProgramWebEngine();
    if (!chooserSet) {
        // Set once per run on the program's engine. The function looks up BrowserSaveDialog at
        // each download, so a dialog replaced later takes effect without setting the chooser
        // again.
        engine.SetDownloadChooser([](const QString& Name) { return BrowserSaveDialog ? BrowserSaveDialog(Name) : QString(); });
        chooserSet = true;
    }
    return engine;
}

// Ownership stays with the caller, who has to keep the engine alive while it is set. Views that
// already exist are not touched, because the engine is looked up each time a view is created; null
// goes back to the program's engine.
void SetBrowserEngine(TWebEngine* Engine) { testEngine = Engine; }

TBrowserForm::TBrowserForm(QWidget* Parent) : QMainWindow(Parent)
{
    setObjectName(QStringLiteral("BrowserForm"));
    setWindowTitle(kCaptionEnd);
    PanelBrowserBody = new QWidget(this);
    PanelBrowserBody->setObjectName(QStringLiteral("PanelBrowserBody"));
    PanelBrowserBody->installEventFilter(this);
    setCentralWidget(PanelBrowserBody);
    // The order of these calls matters. The bars and the menu take the actions made here, and the
    // status bar's security indicator recolours the address box, which the navigation bar creates.
    makeActions();
    makeNavigationBar();
    makeTabBar();
    makePopupMenu();
    makeStatusBar();
    // Has to exist before the first RebuildTabBar below, which stops and restarts it.
    TimerBrowserStatus = new QTimer(this);
    TimerBrowserStatus->setInterval(100);
    connect(TimerBrowserStatus, &QTimer::timeout, this, [this] { TimerBrowserStatusTimer(); });
    resize(900, 650);
    RebuildTabBar();
    UpdateActions();
}

TBrowserForm::~TBrowserForm()
{
    // Set before the first view goes, so that events the engine sends while views are being
    // destroyed find no tab and are ignored. The views are freed here, while the panel they were
    // created on still exists.
    FClosing = true;
    while (!FTabs.empty())
        freeTab(FTabs.size() - 1);
}

void TBrowserForm::PlaceInto(QWidget* HostPanel)
{
    // A main window is a top-level window by default and would stay one even with a parent.
    // Clearing the flag turns it into an ordinary child of the host panel.
    setWindowFlags(Qt::Widget);
    setParent(HostPanel);
    // A layout the host already has is reused, since a widget can have only one.
    if (!HostPanel->layout()) {
        auto* layout = new QVBoxLayout(HostPanel);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    HostPanel->layout()->addWidget(this);
    setGeometry(0, 0, HostPanel->width(), HostPanel->height());
    // Changing a widget's parent hides it, so it has to be shown again.
    show();
}

// ---- Actions and bars

void TBrowserForm::makeActions()
{
    // A null hint means that the caption also serves as tooltip and status tip.
    auto make = [this](QAction*& action, const char* name, const char* caption, const char* hint,
                       const QKeySequence& shortcut = {}) {
        action = new QAction(QString::fromLatin1(caption), this);
        action->setObjectName(QString::fromLatin1(name));
        action->setToolTip(QString::fromLatin1(hint ? hint : caption));
        action->setStatusTip(action->toolTip());
        if (!shortcut.isEmpty()) {
            action->setShortcut(shortcut);
            // Limits the key to times when the focus is inside this panel. Placed in a larger
            // window, it then leaves F5 or Escape alone while the user works elsewhere. Adding the
            // action to the panel itself makes the key work even where no bar shows the action.
            action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
            addAction(action);
        }
    };
    make(actBack, "actBack", "Back", nullptr, QKeySequence(Qt::ALT | Qt::Key_Left));
    make(actForward, "actForward", "Forward", nullptr, QKeySequence(Qt::ALT | Qt::Key_Right));
    make(actRefresh, "actRefresh", "Reload", nullptr, QKeySequence(Qt::Key_F5));
    make(actStop, "actStop", "Stop", nullptr, QKeySequence(Qt::Key_Escape));
    make(actHome, "actHome", "Home", nullptr, QKeySequence(Qt::ALT | Qt::Key_Home));
    make(actGo, "actGo", "Go", "Go to the URL entered");
    make(actSearchWeb, "actSearchWeb", "Search Web", nullptr);
    make(actNewTab, "actNewTab", "New Page Tab", nullptr, QKeySequence(Qt::CTRL | Qt::Key_T));
    make(actNextTab, "actNextTab", "Next Tab", nullptr, QKeySequence(Qt::CTRL | Qt::Key_Tab));
    make(actPrevTab, "actPrevTab", "Previous Tab", nullptr, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab));
    make(actCloseTab, "actCloseTab", "Close Tab", nullptr);
    make(actCloseOthers, "actCloseOthers", "Close Other Tabs", "Close other tabs except the current one");
    make(actCloseAllTabs, "actCloseAllTabs", "Close All Tabs", nullptr);
    make(actCut, "actCut", "Cut", nullptr);
    make(actCopy, "actCopy", "Copy", nullptr);
    make(actPaste, "actPaste", "Paste", nullptr);
    make(actSelectAll, "actSelectAll", "Select All", nullptr);
    make(actSelectAllCopy, "actSelectAllCopy", "Select All and Copy", nullptr);
    make(actOpenInExternalBrowser, "actOpenInExternalBrowser", "Open In External Browser",
         "Open URL In External Browser");

    // Errors the engine raises for these are of no interest to the user.
    connect(actBack, &QAction::triggered, this, [this] {
        if (TWebView* view = CurrentBrowser())
            view->GoBack();
    });
    connect(actForward, &QAction::triggered, this, [this] {
        if (TWebView* view = CurrentBrowser())
            view->GoForward();
    });
    connect(actRefresh, &QAction::triggered, this, [this] {
        if (TWebView* view = CurrentBrowser())
            view->Reload();
    });
    connect(actStop, &QAction::triggered, this, [this] {
        if (TWebView* view = CurrentBrowser())
            view->Stop();
    });
    connect(actHome, &QAction::triggered, this, [this] {
        // With no tab at all a blank one is opened first. If its view cannot be created,
        // CurrentBrowser returns null and nothing is navigated.
        if (FTabs.empty()) {
            AddTab({}, false);
            ActivateCurrentTab();
        }
        if (TWebView* view = CurrentBrowser())
            view->Navigate(homePage());
    });
    connect(actGo, &QAction::triggered, this, [this] {
        // Unlike Enter in the box, Go does not compare with the address already shown, so pressing
        // it loads the same page again.
        const QString address = UsersURL->currentText().trimmed();
        if (address.isEmpty())
            return;
        addToHistory(UsersURL, address, listIcon(false, kPictureBlank));
        Navigate(address);
    });
    connect(actSearchWeb, &QAction::triggered, this, [this] { WebSearch(edSearch->currentText()); });
    connect(actNewTab, &QAction::triggered, this, [this] {
        AddTab({}, false);
        // AddTab makes a foreground tab current only when its view was created. Setting the index
        // here selects the new tab in either case.
        FCurrentTab = int(FTabs.size()) - 1;
        ActivateCurrentTab();
    });
    connect(actNextTab, &QAction::triggered, this, [this] {
        if (FTabs.empty())
            return;
        FCurrentTab = NextTab(FCurrentTab, int(FTabs.size()));
        ActivateCurrentTab();
    });
    connect(actPrevTab, &QAction::triggered, this, [this] {
        if (FTabs.empty())
            return;
        FCurrentTab = PreviousTab(FCurrentTab, int(FTabs.size()));
        ActivateCurrentTab();
    });
    connect(actCloseTab, &QAction::triggered, this, [this] { CloseCurrentTab(); });
    connect(actCloseOthers, &QAction::triggered, this, [this] { CloseOtherTabs(); });
    connect(actCloseAllTabs, &QAction::triggered, this, [this] { CloseAllTabs(); });
    connect(actCut, &QAction::triggered, this, [this] { runPageCommand(TPageCommand::Cut); });
    connect(actCopy, &QAction::triggered, this, [this] { runPageCommand(TPageCommand::Copy); });
    connect(actPaste, &QAction::triggered, this, [this] { runPageCommand(TPageCommand::Paste); });
    connect(actSelectAll, &QAction::triggered, this, [this] { runPageCommand(TPageCommand::SelectAll); });
    connect(actSelectAllCopy, &QAction::triggered, this, [this] {
        // The order counts: Copy works on the selection the first command makes, and the last
        // command removes that selection so the page looks as before.
        runPageCommand(TPageCommand::SelectAll);
        runPageCommand(TPageCommand::Copy);
        runPageCommand(TPageCommand::Unselect);
    });
    connect(actOpenInExternalBrowser, &QAction::triggered, this, [this] {
        const QString address = outsideAddress(UsersURL->currentText());
        if (!address.isEmpty())
            LaunchLink(address, true);
    });
    actBack->setIcon(listIcon(true, 0));
    actForward->setIcon(listIcon(true, 1));
    actHome->setIcon(listIcon(true, 2));
    actRefresh->setIcon(listIcon(true, 3));
    actStop->setIcon(listIcon(true, 4));
    actGo->setIcon(listIcon(true, 5));
    actSearchWeb->setIcon(listIcon(true, 6));
}

void TBrowserForm::makeNavigationBar()
{
    tbMainNavBar = new QToolBar(QStringLiteral("Navigation Bar"), this);
    tbMainNavBar->setObjectName(QStringLiteral("tbMainNavBar"));
    tbMainNavBar->setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
    // Pictures only, so the address box's share (the bar less 325 pixels)
    // leaves room for the buttons and the search box.
    tbMainNavBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The filter sees the bar's resize events and sets the width of the address box from them.
    tbMainNavBar->installEventFilter(this);
    addToolBar(Qt::TopToolBarArea, tbMainNavBar);
    tbMainNavBar->addAction(actBack);
    tbMainNavBar->addAction(actForward);
    tbMainNavBar->addSeparator();
    tbMainNavBar->addAction(actHome);

    BookmarksMenu = new QMenu(QStringLiteral("Zire Bookmarks"), this);
    BookmarksMenu->setProperty("tag", 0);
    BookmarksMenu->setToolTipsVisible(true);
    // The menu is filled each time it opens, so it shows the bookmarks of that moment.
    connect(BookmarksMenu, &QMenu::aboutToShow, this, [this] { openBookmarkMenu(BookmarksMenu); });
    ZireBookmarksButton = new QToolButton(this);
    ZireBookmarksButton->setObjectName(QStringLiteral("SpTBXSubmenuItem2"));
    ZireBookmarksButton->setText(QStringLiteral("Zire Bookmarks"));
    ZireBookmarksButton->setToolTip(QStringLiteral("Zire Bookmarks"));
    ZireBookmarksButton->setIcon(listIcon(false, 33));
    ZireBookmarksButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    ZireBookmarksButton->setPopupMode(QToolButton::InstantPopup);
    ZireBookmarksButton->setMenu(BookmarksMenu);
    tbMainNavBar->addWidget(ZireBookmarksButton);

    UsersURL = new QComboBox(this);
    UsersURL->setObjectName(QStringLiteral("UsersURL"));
    UsersURL->setEditable(true);
    // The combo box adds nothing by itself; addToHistory alone decides what enters the list and
    // keeps duplicates out.
    UsersURL->setInsertPolicy(QComboBox::NoInsert);
    UsersURL->setMinimumWidth(50);
    if (dm)
        for (const QString& preset : {dm->Options.Browser_PresetURL1, dm->Options.Browser_PresetURL2,
                                      dm->Options.Browser_PresetURL3})
            if (!preset.trimmed().isEmpty())
                UsersURL->addItem(listIcon(false, kPictureBlank), preset.trimmed());
    // Adding the first item to an empty combo box selects it and puts its text in the box.
    // Clearing the selection leaves the box blank until a page or the user fills it.
    UsersURL->setCurrentIndex(-1);
    UsersURL->lineEdit()->installEventFilter(this);
    // This signal is sent for a choice made by the user and not for changes made in code, so
    // filling the box or its history does not start a navigation.
    connect(UsersURL, QOverload<int>::of(&QComboBox::activated), this, [this](int) { AddressChosen(); });
    tbMainNavBar->addWidget(UsersURL);
    auto* focusAddress = new QAction(this);
    focusAddress->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    focusAddress->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(focusAddress, &QAction::triggered, this, [this] {
        UsersURL->setFocus();
        UsersURL->lineEdit()->selectAll();
    });
    addAction(focusAddress);

    tbMainNavBar->addAction(actGo);
    tbMainNavBar->addAction(actRefresh);
    tbMainNavBar->addAction(actStop);
    tbMainNavBar->addSeparator();
    edSearch = new QComboBox(this);
    edSearch->setObjectName(QStringLiteral("edSearch"));
    edSearch->setEditable(true);
    edSearch->setInsertPolicy(QComboBox::NoInsert);
    edSearch->setFixedWidth(110);
    edSearch->lineEdit()->installEventFilter(this);
    connect(edSearch, QOverload<int>::of(&QComboBox::activated), this,
            [this](int) { WebSearch(edSearch->currentText()); });
    tbMainNavBar->addWidget(edSearch);
    auto* focusSearch = new QAction(this);
    focusSearch->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_K));
    focusSearch->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(focusSearch, &QAction::triggered, this, [this] {
        edSearch->setFocus();
        edSearch->lineEdit()->selectAll();
    });
    addAction(focusSearch);
    tbMainNavBar->addAction(actSearchWeb);
    // Connected last, because UpdateActions reads both boxes. An earlier connection would already
    // fire when the address box is cleared above, before the search box exists.
    connect(UsersURL, &QComboBox::editTextChanged, this, [this] { UpdateActions(); });
    connect(edSearch, &QComboBox::editTextChanged, this, [this] { UpdateActions(); });
}

void TBrowserForm::makeTabBar()
{
    // Puts the tabs on a row of their own below the navigation bar.
    addToolBarBreak(Qt::TopToolBarArea);
    BrowserPagesToolbar = new QToolBar(QStringLiteral("Browser Pages Toolbar"), this);
    BrowserPagesToolbar->setObjectName(QStringLiteral("BrowserPagesToolbar"));
    BrowserPagesToolbar->setMovable(false);
    BrowserPagesToolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    BrowserPagesToolbar->setContextMenuPolicy(Qt::CustomContextMenu);
    BrowserPagesToolbar->installEventFilter(this);
    addToolBar(Qt::TopToolBarArea, BrowserPagesToolbar);

    NewTabBookmarksMenu = new QMenu(QStringLiteral("New Page Tab"), this);
    NewTabBookmarksMenu->setProperty("tag", 0);
    NewTabBookmarksMenu->setToolTipsVisible(true);
    connect(NewTabBookmarksMenu, &QMenu::aboutToShow, this, [this] { openBookmarkMenu(NewTabBookmarksMenu); });
    NewPageTabButton = new QToolButton(this);
    NewPageTabButton->setObjectName(QStringLiteral("NewPageTabButton"));
    NewPageTabButton->setDefaultAction(actNewTab);
    NewPageTabButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    NewPageTabButton->setPopupMode(QToolButton::MenuButtonPopup);
    NewPageTabButton->setMenu(NewTabBookmarksMenu);
    // The new-tab button and the close action stay on the bar for good and count among its
    // actions. With three tabs the caption limit is therefore worked out for five entries.
    BrowserPagesToolbar->addWidget(NewPageTabButton);
    BrowserPagesToolbar->addAction(actCloseTab);

    // Finds the tab whose button lies under the pointer and makes it current before the menu
    // opens, so that Close Tab and the page commands act on the tab that was clicked. A click
    // beside the tabs opens no menu.
    connect(BrowserPagesToolbar, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        QWidget* child = BrowserPagesToolbar->childAt(at);
        for (QAction* item : FTabItems)
            if (child && BrowserPagesToolbar->widgetForAction(item) == child) {
                FCurrentTab = item->data().toInt();
                ActivateCurrentTab();
                UpdateActions();
                pmBrowser->popup(BrowserPagesToolbar->mapToGlobal(at));
                // The loop has to end here: ActivateCurrentTab has just rebuilt FTabItems, the
                // very list being walked, and has marked the old items for deletion.
                return;
            }
    });
}

void TBrowserForm::makePopupMenu()
{
    pmBrowser = new QMenu(this);
    pmBrowser->setObjectName(QStringLiteral("pmBrowser"));
    // These are the same action objects as on the bars, so enabling or hiding one takes effect in
    // both places.
    pmBrowser->addActions({actCloseTab, actCloseOthers, actCloseAllTabs});
    pmBrowser->addSeparator();
    pmBrowser->addActions({actCut, actCopy, actPaste, actSelectAll, actSelectAllCopy});
    pmBrowser->addSeparator();
    pmBrowser->addSeparator();
    pmBrowser->addActions({actBack, actForward, actRefresh, actStop});
    pmBrowser->addSeparator();
    pmBrowser->addActions({actHome, actNewTab});
    pmBrowser->addSeparator();
    pmBrowser->addActions({actNextTab, actPrevTab});
    pmBrowser->addSeparator();
    QMenu* sendTo = pmBrowser->addMenu(QStringLiteral("Send to..."));
    sendTo->addAction(actOpenInExternalBrowser);
    pmBrowser->addSeparator();
    pmBrowser->addAction(QStringLiteral("Cancel"), pmBrowser, &QMenu::close);
    // Whether Cut, Copy or Paste applies depends on the state of the page, so it is asked again
    // just before the menu appears.
    connect(pmBrowser, &QMenu::aboutToShow, this, [this] { UpdateActions(); });
}

void TBrowserForm::makeStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("tbStatusBar"));
    bar->setSizeGripEnabled(false);
    StatusBarCaption = new QLabel(QStringLiteral("zt-Browser"), bar);
    StatusBarCaption->setObjectName(QStringLiteral("StatusBarCaption"));
    StatusBarCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The texts come from pages and certificates. As plain text any markup in them is shown and
    // not interpreted.
    StatusBarCaption->setTextFormat(Qt::PlainText);
    // Without this a long text would set the label's minimum width and with it that of the whole
    // window.
    StatusBarCaption->setMinimumWidth(1);
    bar->addWidget(StatusBarCaption, 1);
    SecurityPicture = new QLabel(bar);
    SecurityPicture->setObjectName(QStringLiteral("SecurityPicture"));
    bar->addPermanentWidget(SecurityPicture);
    StatusBarCaption3 = new QLabel(QStringLiteral("Normal"), bar);
    StatusBarCaption3->setObjectName(QStringLiteral("StatusBarCaption3"));
    bar->addPermanentWidget(StatusBarCaption3);
    setSecurityIndicator();
}

void TBrowserForm::UpdateActions()
{
    // The record can exist without a view, and FCurrentTab can point at nothing when there are no
    // tabs, so the index is checked and both are treated separately below.
    const TWBData* current = (FCurrentTab >= 0 && FCurrentTab < int(FTabs.size())) ? FTabs[size_t(FCurrentTab)].get()
                                                                                   : nullptr;
    TWebView* view = CurrentBrowser();
    // Back, Forward and Stop use what the engine's events stored in the tab. HistoryChange and the
    // load events therefore have to update the record before they call this method.
    actBack->setEnabled(current && current->CanGoBack);
    actForward->setEnabled(current && current->CanGoForward);
    actStop->setEnabled(current && current->Busy);
    actGo->setEnabled(!UsersURL->currentText().trimmed().isEmpty());
    actSearchWeb->setEnabled(!edSearch->currentText().trimmed().isEmpty());
    const int tabs = int(FTabs.size());
    actNextTab->setEnabled(tabs >= 1);
    actPrevTab->setEnabled(tabs >= 1);
    // Used for commands that vanish when they do not apply; Back, Forward, Stop and Go are only
    // greyed and keep their place on the bar.
    auto enableOrHide = [](QAction* action, bool enabled) {
        action->setEnabled(enabled);
        action->setVisible(enabled);
    };
    enableOrHide(actCloseTab, tabs >= 1);
    enableOrHide(actCloseOthers, tabs >= 2);
    enableOrHide(actCloseAllTabs, tabs >= 1);
    enableOrHide(actCut, view && view->PageCommandEnabled(TPageCommand::Cut));
    enableOrHide(actCopy, view && view->PageCommandEnabled(TPageCommand::Copy));
    enableOrHide(actPaste, view && view->PageCommandEnabled(TPageCommand::Paste));
    const bool selectAll = view && view->PageCommandEnabled(TPageCommand::SelectAll);
    enableOrHide(actSelectAll, selectAll);
    enableOrHide(actSelectAllCopy, selectAll);
    actOpenInExternalBrowser->setEnabled(!outsideAddress(UsersURL->currentText()).isEmpty());
}

void TBrowserForm::runPageCommand(TPageCommand Command)
{
    if (TWebView* view = CurrentBrowser())
        view->RunPageCommand(Command);
}

void TBrowserForm::openBookmarkMenu(QMenu* Menu)
{
    Menu->setProperty("tag", 0);
    // The data module's handler fills the menu when there is one. Otherwise the menu gets one
    // disabled line, so that it still opens.
    if (dm && dm->sbmGoToURLsPopup) {
        dm->sbmGoToURLsPopup(Menu);
        return;
    }
    // The same menu opens again and again, so the line of the last time has to go first.
    Menu->clear();
    QAction* none = Menu->addAction(QStringLiteral("(no bookmarks)"));
    none->setEnabled(false);
}

// ---- Tabs

bool TBrowserForm::CreateTabBrowser(int Tab)
{
    // Creates the view for a tab that is already in the list. It can be called again without harm:
    // a tab that has its view reports success at once.
    if (Tab < 0 || Tab >= int(FTabs.size()))
        return false;
    TWBData& data = *FTabs[size_t(Tab)];
    if (data.Browser)
        return true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    data.Browser = BrowserEngine().CreateView(PanelBrowserBody, *this, error);
    // Override cursors are stacked in Qt, so each one set needs one restore. It happens before the
    // error message, which would otherwise appear under the wait cursor.
    QApplication::restoreOverrideCursor();
    if (!data.Browser) {
        // The tab stays without a view; the bar, the saving and the close
        // commands pass over it.
        DynaMessOK(mkError, QStringLiteral("Unable to show the browser.") +
                                (error.isEmpty() ? QString() : QStringLiteral("\n\n") + error));
        return false;
    }
    // The tag is the tab's index in FTabs, by which engine events find their tab again. It has to
    // be renewed whenever tabs are removed.
    data.Browser->Tag = Tab;
    // The body panel has no layout, so the view is sized by hand here and later in resizeBody.
    data.Browser->Widget()->setGeometry(0, 0, PanelBrowserBody->width(), PanelBrowserBody->height());
    return true;
}

bool TBrowserForm::AddTab(const QString& URL, bool InBackground)
{
    auto tab = std::make_unique<TWBData>();
    tab->URL = URL;
    // The record goes into the list first because CreateTabBrowser works by index. When that fails
    // the record stays behind without a view, so code that walks FTabs has to check Browser for
    // null.
    FTabs.push_back(std::move(tab));
    const int index = int(FTabs.size()) - 1;
    if (!CreateTabBrowser(index))
        return false;
    QWidget* widget = FTabs[size_t(index)]->Browser->Widget();
    // A background tab leaves FCurrentTab alone. A foreground tab is only raised above the others
    // here; hiding them is left to ShowTab.
    if (InBackground) {
        widget->lower();
        widget->hide();
    } else {
        widget->show();
        widget->raise();
        FCurrentTab = index;
    }
    // Navigation comes last, when the current tab is settled, so the events it causes are judged
    // against the right tab. This method does not redraw the bar itself; LoadBegin does so for a
    // tab that loads something.
    if (!URL.isEmpty())
        FTabs[size_t(index)]->Browser->Navigate(URL);
    return true;
}

void TBrowserForm::ShowTab(int Index)
{
    for (size_t i = 0; i < FTabs.size(); ++i) {
        TWebView* view = FTabs[i]->Browser.get();
        if (!view)
            continue;
        // Shows the one view, hides the others and renews the tags on the way. An index that
        // matches no tab hides them all.
        view->Tag = int(i);
        if (int(i) == Index) {
            view->Widget()->show();
            view->Widget()->raise();
        } else {
            view->Widget()->hide();
        }
    }
}

TWebView* TBrowserForm::CurrentBrowser() const
{
    // While the window closes there is no current view, which turns the commands that ask for one
    // into no-ops.
    if (FClosing)
        return nullptr;
    TWebView* current = nullptr;
    for (size_t i = 0; i < FTabs.size(); ++i)
        if (TWebView* view = FTabs[i]->Browser.get()) {
            // Every view is visited, although one is wanted, to renew the tags. After tab 0 of
            // three is closed, for example, the views tagged 1 and 2 become 0 and 1, and tabOf
            // finds them again.
            view->Tag = int(i);
            if (int(i) == FCurrentTab)
                current = view;
        }
    return current;
}

void TBrowserForm::Navigate(const QString& URL)
{
    TWebView* view = CurrentBrowser();
    // Reached with no tab, and also when the current tab has no view. The new tab is added blank,
    // so that errors from the navigation itself are caught in one place below.
    if (!view) {
        AddTab({}, false);
        view = CurrentBrowser();
    }
    if (!view)
        return;
    try {
        view->Navigate(URL);
    } catch (const std::exception& e) {
        DynaMessOK(mkError, QStringLiteral("Unable to navigate to ") + URL + QStringLiteral(". ") +
                                QString::fromLocal8Bit(e.what()) + QStringLiteral("."));
    }
    RebuildTabBar();
    UpdateActions();
}

void TBrowserForm::ActivateCurrentTab()
{
    // Callers set FCurrentTab and then come here, where ValidTab settles it against the present
    // number of tabs before anything else uses it.
    FCurrentTab = ValidTab(FCurrentTab, int(FTabs.size()));
    ShowTab(FCurrentTab);
    RebuildTabBar();
    TWebView* view = CurrentBrowser();
    if (view) {
        UsersURL->setEditText(view->LocationURL());
        // Remembers what the program itself put in the box. AddressAccepted compares with it to
        // tell a typed address from the one already shown. Without a view the box is left alone,
        // so typed text stays.
        FShownAddress = view->LocationURL();
        SetCaption(view->LocationName());
    } else {
        setWindowTitle(kCaptionEnd);
    }
    setSecurityIndicator();
    UpdateActions();
}

void TBrowserForm::SetCaption(const QString& Name) { setWindowTitle(Name.left(kTitleLength) + kCaptionEnd); }

void TBrowserForm::freeTab(size_t Index)
{
    std::unique_ptr<TWBData> tab = std::move(FTabs[Index]);
    // The record leaves the list before its view is destroyed, so an event sent during the
    // destruction no longer finds a tab. The indices behind it move down by one; FCurrentTab and
    // the tags are for the caller to put right, which ActivateCurrentTab does.
    FTabs.erase(FTabs.begin() + std::ptrdiff_t(Index));
    tab->Browser.reset();
}

void TBrowserForm::CloseCurrentTab()
{
    for (size_t i = FTabs.size(); i-- > 0;) {
        TWebView* view = FTabs[i]->Browser.get();
        if (view && int(i) == FCurrentTab) {
            // Taken before the tab is freed, because TabAfterClose is given the closed index
            // together with the number of tabs there were.
            const int count = int(FTabs.size());
            freeTab(i);
            FCurrentTab = TabAfterClose(int(i), count);
            break;
        }
    }
    ActivateCurrentTab();
}

void TBrowserForm::CloseOtherTabs()
{
    // Goes from the last tab to the first, so that removing one does not move those still to be
    // visited. With four tabs that all have views and tab 1 current, tabs 3, 2 and 0 go and the
    // current one ends at index 0, as set below.
    for (size_t i = FTabs.size(); i-- > 0;)
        if (FTabs[i]->Browser && int(i) != FCurrentTab)
            freeTab(i);
    FCurrentTab = 0;
    ActivateCurrentTab();
}

void TBrowserForm::CloseAllTabs()
{
    FCurrentTab = 0;
    for (size_t i = FTabs.size(); i-- > 0;)
        if (FTabs[i]->Browser)
            freeTab(i);
    ActivateCurrentTab();
}

void TBrowserForm::LoadTabs(const QString& Suffix)
{
    TvelmRegistry registry(MainSettingsFile());
    const TSavedTabs saved = ReadTabList(registry, Suffix);
    for (const QString& url : saved.URLs)
        AddTab(url, false);
    // Applied after the loop, since each tab added in the foreground makes itself current. With no
    // saved choice the last tab added stays current.
    if (saved.HasCurrent)
        FCurrentTab = saved.Current;
    ActivateCurrentTab();
}

void TBrowserForm::SaveTabs(const QString& Suffix)
{
    QStringList urls;
    // A tab without a view is written as an empty address and not skipped, so that the positions
    // in the list still agree with FCurrentTab.
    for (const auto& tab : FTabs)
        urls << (tab->Browser ? tab->Browser->LocationURL() : QString());
    TvelmRegistry registry(MainSettingsFile());
    WriteTabList(registry, Suffix, urls, FCurrentTab);
    // A file that cannot be written is reported to the user and the exception ends here, so the
    // caller carries on.
    try {
        registry.UpdateFile();
    } catch (const std::exception& e) {
        DynaMessOK(mkError, QStringLiteral("The browser's tabs could not be saved: ") + QString::fromLocal8Bit(e.what()));
    }
}

QString TBrowserForm::GetWindowInfo()
{
    QString url;
    QString title;
    if (!GetPageInfo(url, title))
        return {};
    return url + QStringLiteral(",\"") + title + QLatin1Char('"');
}

bool TBrowserForm::GetPageInfo(QString& URL, QString& Title)
{
    // Asking for the page also brings the current tab to the front and redraws the bar. When it
    // returns false, neither output has been changed.
    ActivateCurrentTab();
    TWebView* view = CurrentBrowser();
    if (!view)
        return false;
    URL = view->LocationURL();
    Title = view->LocationName().left(kTitleLength);
    return true;
}

// ---- The tab bar

QString TBrowserForm::ItemPicture(const QAction* Item) { return Item->property("picture").toString(); }

void TBrowserForm::setItemPicture(QAction* Item, const TWBData& Tab)
{
    // The blank page is set first, so each early return below leaves a complete state. The tab
    // passed in must have a view, because its title and address are read without a check.
    Item->setIcon(listIcon(false, kPictureBlank));
    Item->setProperty("picture", QStringLiteral("small %1").arg(kPictureBlank));
    // This is the animation's counter and not only a record of the icon. Starting at 29, it is
    // past the last busy picture after one step and so wraps to 8.
    Item->setProperty("imageIndex", kPictureBlank);
    Item->setProperty("browserList", false);
    const QString name = Tab.Browser->LocationName();
    if (Tab.Busy) {
        // The next step of the animation turns it into the first busy picture.
        Item->setIcon(listIcon(true, kPictureBlank));
        Item->setProperty("browserList", true);
        Item->setProperty("picture", QStringLiteral("browser %1").arg(kPictureBlank));
    } else if (name.contains(QLatin1String("404 Not Found"))) {
        Item->setIcon(listIcon(false, kPictureNotFound));
        Item->setProperty("picture", QStringLiteral("small %1").arg(kPictureNotFound));
    } else {
        // Icons reach the bar through the download cache: IconChange writes the file under the
        // name derived from the page's address, and the same name is worked out here to read it.
        const QString cacheName = FaviconCacheName(Tab.Browser->LocationURL());
        if (cacheName.isEmpty())
            return;
        const QString file = DownloadCacheFolder() + QLatin1Char('/') + cacheName;
        if (!QFileInfo::exists(file))
            return;
        const QImage image(file);
        // A file that is not a readable image is deleted, so later rebuilds do not try it again,
        // and the tab keeps the blank page.
        if (image.isNull()) {
            QFile::remove(file);
            return;
        }
        Item->setIcon(QIcon(QPixmap::fromImage(image)));
        Item->setProperty("picture", QStringLiteral("icon"));
    }
}

void TBrowserForm::RebuildTabBar()
{
    // The animation rests while the items it walks are replaced, and starts again once the new
    // list is complete.
    TimerBrowserStatus->stop();
    // Counted before the old items go, so the first limit is worked out for the bar as it was. The
    // call at the end of this method sets the captions again with the new count.
    const int itemsBefore = int(BrowserPagesToolbar->actions().size());
    BrowserPagesToolbar->setUpdatesEnabled(false);
    for (QAction* item : FTabItems) {
        BrowserPagesToolbar->removeAction(item);
        // Deleted later and not at once, because this method can run inside the item's own
        // triggered signal: clicking a tab calls ActivateCurrentTab, which rebuilds the bar.
        item->deleteLater();
    }
    FTabItems.clear();
    const int charWidth = QFontMetrics(font()).horizontalAdvance(QLatin1Char('A'));
    FMaxChars = RebuildCaptionLimit(BrowserPagesToolbar->width(), itemsBefore, charWidth);
    for (size_t i = 0; i < FTabs.size(); ++i) {
        const TWBData& tab = *FTabs[i];
        if (!tab.Browser)
            continue;
        tab.Browser->Tag = int(i);
        auto* item = new QAction(this);
        // Holds the index in FTabs and not the position on the bar; the two differ as soon as a
        // tab without a view has been passed over.
        item->setData(int(i));
        item->setCheckable(true);
        item->setChecked(int(i) == FCurrentTab);
        const QString name = tab.Browser->LocationName();
        const QString url = tab.Browser->LocationURL();
        // Qt reads a single ampersand in an action's text as the mark of a shortcut key, so "A &
        // B" is set as "A && B" to be shown as written.
        if (FMaxChars > 0)
            item->setText(QString(TabCaption(name, url, FMaxChars)).replace(u'&', QStringLiteral("&&")));
        item->setToolTip(TabHint(name, url));
        setItemPicture(item, tab);
        connect(item, &QAction::triggered, this, [this, item] {
            FCurrentTab = item->data().toInt();
            ActivateCurrentTab();
        });
        BrowserPagesToolbar->addAction(item);
        FTabItems << item;
    }
    BrowserPagesToolbar->setUpdatesEnabled(true);
    TimerBrowserStatus->start();
    BrowserPagesToolbarResize();
}

void TBrowserForm::BrowserPagesToolbarResize()
{
    const int charWidth = QFontMetrics(font()).horizontalAdvance(QLatin1Char('A'));
    FMaxChars = RefreshCaptionLimit(BrowserPagesToolbar->width(), int(BrowserPagesToolbar->actions().size()), charWidth);
    // Changes only the texts and keeps the items, so it is cheap enough for every resize. Items
    // whose tab or view is gone are passed over, since the bar is rebuilt only after the list has
    // changed.
    for (QAction* item : FTabItems) {
        const int index = item->data().toInt();
        if (index < 0 || index >= int(FTabs.size()) || !FTabs[size_t(index)]->Browser)
            continue;
        TWebView* view = FTabs[size_t(index)]->Browser.get();
        item->setText(QString(TabCaption(view->LocationName(), view->LocationURL(), FMaxChars))
                          .replace(u'&', QStringLiteral("&&")));
    }
}

void TBrowserForm::TimerBrowserStatusTimer()
{
    for (QAction* item : FTabItems) {
        const int index = item->data().toInt();
        if (index < 0 || index >= int(FTabs.size()) || !FTabs[size_t(index)]->Busy)
            continue;
        // One step of the animation for a busy tab: 8, 9, 10, 11 and back to 8. The 29 of a fresh
        // item becomes 30 and is likewise set to 8.
        int picture = item->property("imageIndex").toInt() + 1;
        if (picture > kLastBusyPicture)
            picture = kFirstBusyPicture;
        item->setProperty("imageIndex", picture);
        item->setProperty("browserList", true);
        item->setProperty("picture", QStringLiteral("browser %1").arg(picture));
        item->setIcon(listIcon(true, picture));
    }
}

// ---- Boxes

void TBrowserForm::AddressAccepted()
{
    const QString address = UsersURL->currentText().trimmed();
    // Enter on the address already shown does nothing, so it is no way to reload.
    if (address.isEmpty() || address == FShownAddress)
        return;
    addToHistory(UsersURL, address, listIcon(false, kPictureBlank));
    // Set before navigating, so a second Enter on the same text while the page loads does not
    // start it again.
    FShownAddress = address;
    Navigate(address);
}

void TBrowserForm::AddressChosen()
{
    const QString address = UsersURL->currentText().trimmed();
    // Only an empty choice is ignored. Choosing the address already shown loads it again, unlike
    // pressing Enter on it.
    if (address.isEmpty())
        return;
    addToHistory(UsersURL, address, listIcon(false, kPictureBlank));
    FShownAddress = address;
    Navigate(address);
}

void TBrowserForm::WebSearch(const QString& Text)
{
    const QString text = Text.trimmed();
    if (text.isEmpty())
        return;
    // The words as typed go into the history without a picture; the address built from them goes
    // to the current tab, or to a new one when there is none.
    addToHistory(edSearch, text, {});
    Navigate(WebSearchAddress(searchHost(), text));
}

// ---- Events of the window

void TBrowserForm::closeEvent(QCloseEvent* Event)
{
    // From here on CurrentBrowser returns null and tabOf finds no tab, so late engine events
    // change nothing. The views themselves live on until the destructor.
    FClosing = true;
    Event->accept();
}

bool TBrowserForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == PanelBrowserBody && Event->type() == QEvent::Resize) {
        resizeBody();
    } else if (Watched == tbMainNavBar && Event->type() == QEvent::Resize) {
        // The rest of the bar needs 325 pixels. A bar of 1000 leaves 675 for the box, while one of
        // 300 would leave less than nothing and gets the minimum of 50.
        const int width = std::max(50, tbMainNavBar->width() - 325);
        UsersURL->setFixedWidth(width);
        UsersURL->view()->setMinimumWidth(width);
    } else if (Watched == BrowserPagesToolbar && Event->type() == QEvent::Resize) {
        BrowserPagesToolbarResize();
    } else if (Event->type() == QEvent::KeyPress &&
               (Watched == UsersURL->lineEdit() || Watched == edSearch->lineEdit())) {
        const int key = static_cast<QKeyEvent*>(Event)->key();
        // Return and the Enter of the number pad are different keys in Qt, so both are tested.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (Watched == UsersURL->lineEdit())
                AddressAccepted();
            else
                WebSearch(edSearch->currentText());
            // Reporting the key as handled keeps the combo box from acting on Return as well. The
            // resize events above are only observed and go on to the base class.
            return true;
        }
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void TBrowserForm::resizeBody()
{
    if (FClosing)
        return;
    // Hidden tabs are resized too, so a tab already has the right size when it is shown.
    for (const auto& tab : FTabs)
        if (tab->Browser)
            tab->Browser->Widget()->setGeometry(0, 0, PanelBrowserBody->width(), PanelBrowserBody->height());
}

// ---- Events of the engine

TWBData* TBrowserForm::tabOf(const TWebView& View)
{
    // Every engine event passes through here before it touches a tab, and gets null while the
    // window closes or when the tag lies outside the list.
    if (FClosing || View.Tag < 0 || View.Tag >= int(FTabs.size()))
        return nullptr;
    TWBData* tab = FTabs[size_t(View.Tag)].get();
    // The tag alone could be out of date after a tab was removed. Comparing the pointer makes sure
    // that an event does not change another tab's record.
    return tab->Browser.get() == &View ? tab : nullptr;
}

// Relies on the tag being right, so the event handlers call it only after tabOf has accepted the
// view.
bool TBrowserForm::isCurrent(const TWebView& View) const { return View.Tag == FCurrentTab; }

void TBrowserForm::showCurrentPage(TWebView& View)
{
    UsersURL->setEditText(View.LocationURL());
    // Kept equal to the text of the box; otherwise pressing Enter on an untouched address would
    // load the page again.
    FShownAddress = View.LocationURL();
    SetCaption(View.LocationName());
    setSecurityIndicator();
}

void TBrowserForm::setSecurityIndicator()
{
    TWebView* view = CurrentBrowser();
    // A refused certificate overrules what the view reports. The tag can be used as an index here
    // without a check, because CurrentBrowser has just renewed it.
    const bool secure = view && view->Secure() && FTabs[size_t(view->Tag)]->CertificateRefused == false;
    StatusBarCaption3->setText(secure ? QStringLiteral("Secure") : QStringLiteral("Normal"));
    const QIcon icon = listIcon(true, secure ? kPictureSecure : kPictureNormal);
    SecurityPicture->setPixmap(icon.isNull() ? QPixmap() : icon.pixmap(16, 16));
    QPalette colours = UsersURL->lineEdit()->palette();
    // A secure address takes the link colour of the palette. The normal case has to set the colour
    // back, because the palette changed last time is kept by the box.
    colours.setColor(QPalette::Text, secure ? palette().color(QPalette::Link) : palette().color(QPalette::Text));
    UsersURL->lineEdit()->setPalette(colours);
}

void TBrowserForm::TitleChange(TWebView& View, const QString& Title)
{
    TWBData* tab = tabOf(View);
    if (!tab)
        return;
    // The stored title is the cut one, while the window title is taken from the view and cut in
    // SetCaption.
    tab->Title = Title.left(kTitleLength);
    if (isCurrent(View))
        SetCaption(View.LocationName());
    BrowserPagesToolbarResize();
    // A title that says the page was not found changes the tab's picture.
    RebuildTabBar();
}

void TBrowserForm::StatusTextChange(TWebView& View, const QString& Text)
{
    if (!tabOf(View))
        return;
    // The window has one status line, and text from any tab still in the list is shown there.
    StatusBarCaption->setText(Text.left(kStatusLength));
}

void TBrowserForm::HistoryChange(TWebView& View)
{
    TWBData* tab = tabOf(View);
    if (!tab)
        return;
    // Stored for background tabs as well, so Back and Forward are right as soon as such a tab
    // becomes current.
    tab->CanGoBack = View.CanGoBack();
    tab->CanGoForward = View.CanGoForward();
    UpdateActions();
}

void TBrowserForm::LoadBegin(TWebView& View)
{
    TWBData* tab = tabOf(View);
    if (!tab)
        return;
    tab->Busy = true;
    // A new load starts without the refusal of the one before. If the certificate fails again,
    // CertificateError sets the flag anew.
    tab->CertificateRefused = false;
    RebuildTabBar();
    UpdateActions();
}

void TBrowserForm::LoadEnd(TWebView& View, bool)
{
    TWBData* tab = tabOf(View);
    if (!tab)
        return;
    // Cleared before the bar is rebuilt, since setItemPicture reads it to choose between the busy
    // picture and the page's own. A failed load ends in the same way as a successful one; the
    // result is not looked at.
    tab->Busy = false;
    // Takes the address the view ended at, which can differ from the one asked for after a
    // redirect.
    tab->URL = View.LocationURL();
    if (isCurrent(View))
        showCurrentPage(View);
    RebuildTabBar();
    UpdateActions();
}

void TBrowserForm::UrlChange(TWebView& View, const QString&)
{
    if (!tabOf(View))
        return;
    // A background tab that moves to another address leaves the address box, the title and the
    // security mark alone.
    if (isCurrent(View))
        showCurrentPage(View);
    TimerBrowserStatus->start();
}

void TBrowserForm::IconChange(TWebView& View, const QIcon& Icon)
{
    if (!tabOf(View) || Icon.isNull())
        return;
    const QString cacheName = FaviconCacheName(View.LocationURL());
    if (cacheName.isEmpty())
        return;
    const QString folder = DownloadCacheFolder();
    QDir().mkpath(folder);
    const QImage image = Icon.pixmap(16, 16).toImage();
    // The icon is stored as a file and not handed to the bar directly; the rebuild below reads it
    // back. An empty image is not written, so an icon stored earlier survives.
    if (!image.isNull())
        image.save(folder + QLatin1Char('/') + cacheName, "ICO");
    RebuildTabBar();
}

bool TBrowserForm::BeforeNavigate(TWebView& View, const QString& URL, bool)
{
    // A view that belongs to no tab is not restrained here; the length rule applies to the tabs'
    // own pages.
    if (!tabOf(View))
        return true;
    return URL.length() <= kLongestAddress;
}

TWebView* TBrowserForm::openNewWindowTab()
{
    // The tab is added without an address, because the caller gets the view itself back. A view
    // that could not be created ends as a refusal.
    if (!AddTab({}, loadInBackground()) || FTabs.empty())
        return nullptr;
    TWebView* view = FTabs.back()->Browser.get();
    RebuildTabBar();
    // AddTab has already made a foreground tab current; activating it also hides the other views
    // and fills the address box and title.
    if (!loadInBackground())
        ActivateCurrentTab();
    return view;
}

TWebView* TBrowserForm::NewWindow(TWebView& View, TNewWindowKind Kind, bool& InSameView)
{
    // Set on every path, so the caller can tell a plain refusal, null with false, from a request
    // to load in the page's own tab, null with true.
    InSameView = false;
    if (FClosing || !tabOf(View))
        return nullptr;
    const int mode = popupMode();
    // A link with a target of its own stays in its tab while pop-ups are
    // never allowed.
    if (Kind == TNewWindowKind::LinkTarget && mode == 1) {
        InSameView = true;
        return nullptr;
    }
    // The order of the tests is the rule: Shift opens a tab even in mode 1 and while the page
    // loads, but it comes after the link case above, which stays in its own tab with or without
    // Shift.
    if (BrowserShiftHeld && BrowserShiftHeld())
        return openNewWindowTab();
    // Stands before the switch, so a page that is still loading gets no tab even in mode 2 and the
    // user is not asked in mode 0.
    if (View.Loading())
        return nullptr;
    switch (mode) {
    case 2: return openNewWindowTab();
    case 0: {
        const int answer = DynaMessThreeButtons(mkConfirmation, QStringLiteral("The browser is requesting to open a new page tab."),
                                                {}, QStringLiteral("&Open New Page Tab"),
                                                QStringLiteral("&Never Allow"), QStringLiteral("&Cancel"));
        if (answer == mrYesSlot)
            return openNewWindowTab();
        // Never Allow is stored in the options, so the next request is refused without a question.
        // The present one is refused too, as it is for Cancel.
        if (answer == mrNoSlot && dm)
            dm->Options.Browser_PopupNewPageMode = 1;
        return nullptr;
    }
    // Mode 1 ends here for pop-ups that are not a link's own target, and so does a value outside
    // the known modes.
    default: return nullptr;
    }
}

void TBrowserForm::ExternalLink(TWebView& View, const QString& URL)
{
    if (!tabOf(View))
        return;
    // Never the program's own browser: that is where the link came from.
    LaunchLink(URL, true);
}

void TBrowserForm::CertificateError(TWebView& View, const QString& URL, const QString& Description)
{
    TWBData* tab = tabOf(View);
    if (!tab)
        return;
    // Set before the indicator is updated, because that reads the flag. It stays set until the tab
    // begins another load.
    tab->CertificateRefused = true;
    // The limit of 200 applies to the finished sentence, so with a long address the description at
    // the end is what gets cut.
    StatusBarCaption->setText(
        (QStringLiteral("The page was not shown: the certificate of ") + URL +
         QStringLiteral(" could not be verified (") + Description + QStringLiteral(")."))
            .left(kStatusLength));
    if (isCurrent(View))
        setSecurityIndicator();
}
