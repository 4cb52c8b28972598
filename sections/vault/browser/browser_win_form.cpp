// The stand-alone browser window (browser_win_form.h).
#include "sections/vault/browser/browser_win_form.h"

#include "app/datamodule/dm.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

namespace {
// Puts menus over the actions and bars that the base browser form already has, and keeps the
// window's place and toolbar layout between runs. The constructor builds the menus and then
// restores the layout; closing writes it back, along with the tabs when that option is on, before
// the base class handles the event. Place and toolbars live in two separate sections, so either
// can be missing without affecting the other. The data module may be absent, and the code that
// uses it checks for that first.
const QString kPlaceSection = QStringLiteral("ztBrowser");
const QString kToolbarSection = QStringLiteral("ztBrowser_Toolbar");
}

TBrowserWinForm::TBrowserWinForm() : TBrowserForm(nullptr)
{
    setObjectName(QStringLiteral("BrowserWinForm"));
    // close() ends in deletion, so the window has to be created with new, and a pointer kept to it
    // goes stale once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window);
    makeMenus();
    LoadPlacement();
}

void TBrowserWinForm::makeMenus()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("tbMainMenu"));
    smBrowser = bar->addMenu(QStringLiteral("B&rowser"));
    smBrowser->addActions({actBack, actForward, actRefresh, actStop});
    smBrowser->addSeparator();
    actCloseWindow = smBrowser->addAction(QStringLiteral("Close"), this, &QWidget::close);
    actCloseWindow->setObjectName(QStringLiteral("actCloseWindow"));

    smEdit = bar->addMenu(QStringLiteral("&Edit"));
    smEdit->addActions({actCut, actCopy, actPaste});
    smEdit->addSeparator();
    smEdit->addActions({actSelectAll, actSelectAllCopy});
    smEdit->addSeparator();
    // Without a data module, or when it has no such action, the Edit menu simply goes without this
    // entry.
    if (QAction* settings = dm ? dm->Action(QStringLiteral("actIESettings")) : nullptr)
        smEdit->addAction(settings);
    connect(smEdit, &QMenu::aboutToShow, this, [this] { UpdateActions(); });

    smView = bar->addMenu(QStringLiteral("&View"));
    // Makes a checkable entry that shows or hides one bar. The check mark is set before the signal
    // is connected, so building the menu does not itself call setVisible on the bar.
    auto toggle = [this](const char* caption, QWidget* target) {
        QAction* action = smView->addAction(QString::fromLatin1(caption));
        action->setCheckable(true);
        action->setChecked(true);
        connect(action, &QAction::toggled, target, &QWidget::setVisible);
        return action;
    };
    actViewNavigationBar = toggle("Navigation Bar", tbMainNavBar);
    actViewPagesToolbar = toggle("Browser Pages Toolbar", BrowserPagesToolbar);
    actViewStatusBar = toggle("Status Bar", statusBar());
    // The check marks follow the bars, however they were hidden.
    connect(smView, &QMenu::aboutToShow, this, [this] {
        // isHidden tells whether the bar itself was hidden, while isVisible would also be false
        // when only the window is not shown. If a mark changes here, toggled fires and sets the
        // bar to the state it already has.
        actViewNavigationBar->setChecked(!tbMainNavBar->isHidden());
        actViewPagesToolbar->setChecked(!BrowserPagesToolbar->isHidden());
        actViewStatusBar->setChecked(!statusBar()->isHidden());
    });

    smTabs = bar->addMenu(QStringLiteral("&Tabs"));
    smTabs->addActions({actHome, actNewTab});
    smTabs->addSeparator();
    smTabs->addActions({actNextTab, actPrevTab});

    smBookmarks = bar->addMenu(QStringLiteral("&Bookmarks"));
    smBookmarks->setToolTip(QStringLiteral("Zire Bookmarks"));
    smBookmarks->setToolTipsVisible(true);
    smBookmarks->setProperty("tag", 0);
    connect(smBookmarks, &QMenu::aboutToShow, this, [this] {
        smBookmarks->setProperty("tag", 0);
        if (dm && dm->sbmGoToURLsPopup) {
            dm->sbmGoToURLsPopup(smBookmarks);
            return;
        }
        // Cleared first, because the menu opens many times and the placeholder would otherwise be
        // added again at each opening.
        smBookmarks->clear();
        smBookmarks->addAction(QStringLiteral("(no bookmarks)"))->setEnabled(false);
    });
}

// Sections and values that are missing leave the window as the constructor made it, so a first run
// needs no special case.
void TBrowserWinForm::LoadPlacement()
{
    TvelmRegistry registry(MainSettingsFile());
    if (registry.KeyExists(kToolbarSection) && registry.OpenKey(kToolbarSection, false)) {
        // The toolbar state is binary, so it is kept as Base64 text; an absent or empty value
        // skips the restore.
        const QByteArray state = QByteArray::fromBase64(registry.ReadString(QStringLiteral("State")).toLatin1());
        if (!state.isEmpty())
            restoreState(state);
        registry.CloseKey();
    }
    if (!registry.KeyExists(kPlaceSection) || !registry.OpenKey(kPlaceSection, false))
        return;
    if (registry.ValueExists(QStringLiteral("Maximized")) && registry.ReadBool(QStringLiteral("Maximized")))
        setWindowState(windowState() | Qt::WindowMaximized);
    // A window that was just set to maximized above skips the saved numbers, since they describe
    // the normal state.
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
        // Each value found replaces one part of the present rectangle. moveTop and moveLeft keep
        // the size, and setWidth and setHeight keep the top left corner, so the four do not
        // disturb each other.
        QRect place = geometry();
        if (registry.ValueExists(QStringLiteral("Top")))
            place.moveTop(registry.ReadInteger(QStringLiteral("Top")));
        if (registry.ValueExists(QStringLiteral("Left")))
            place.moveLeft(registry.ReadInteger(QStringLiteral("Left")));
        if (registry.ValueExists(QStringLiteral("Width")))
            place.setWidth(registry.ReadInteger(QStringLiteral("Width")));
        if (registry.ValueExists(QStringLiteral("Height")))
            place.setHeight(registry.ReadInteger(QStringLiteral("Height")));
        setGeometry(place);
    }
    registry.CloseKey();
}

void TBrowserWinForm::SavePlacement()
{
    TvelmRegistry registry(MainSettingsFile());
    if (registry.OpenKey(kToolbarSection, true)) {
        registry.WriteString(QStringLiteral("State"), QString::fromLatin1(saveState().toBase64()));
        registry.CloseKey();
    }
    if (registry.OpenKey(kPlaceSection, true) && !(windowFlags() & Qt::FramelessWindowHint)) {
        registry.WriteBool(QStringLiteral("Maximized"), isMaximized());
        // Only a normal window writes its numbers. A maximized one would store the size of the
        // screen; instead the numbers of the last normal state stay in the section.
        if (!(windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))) {
            const QRect place = geometry();
            registry.WriteInteger(QStringLiteral("Top"), place.top());
            registry.WriteInteger(QStringLiteral("Left"), place.left());
            registry.WriteInteger(QStringLiteral("Width"), place.width());
            registry.WriteInteger(QStringLiteral("Height"), place.height());
        }
        registry.CloseKey();
    }
    // The sections reach the file here, and that can fail. The exception is caught so that it does
    // not travel through Qt's event handling and the window still closes after the message.
    try {
        registry.UpdateFile();
    } catch (const std::exception& e) {
        DynaMessOK(mkError, QStringLiteral("The browser window's place could not be saved: ") +
                                QString::fromLocal8Bit(e.what()));
    }
}

// The layout is saved at each close, the tabs only when the data module is there and its option is
// on. Both come before the base class gets the event, while the bars and tabs are still as the
// user left them.
void TBrowserWinForm::closeEvent(QCloseEvent* Event)
{
    SavePlacement();
    if (dm && dm->Options.RememberLastBrowserTabs)
        SaveTabs(QString());
    TBrowserForm::closeEvent(Event);
}
