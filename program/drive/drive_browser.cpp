// The driver's command of the program's own browser (see drive.h):
//   browser               "BROWSER windows=<n> tabs=<n> current=<i>
//                         caption=<caption>" for the newest stand-alone
//                         window, then "TAB <i> <url> | <title>" per tab
//                         ("BROWSER windows=0" without one)
//   browser navigate URL  the newest window shows URL in its current tab
//   browser wait          lets the program run until every tab of the newest
//                         window shows a loaded page (at most 30 s), then as
//                         "browser"
//   browser close         closes the newest window as its "Close" does
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "sections/vault/browser/browser_slice.h"
#include "sections/vault/browser/browser_win_form.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace {

void printBrowser(TDriveContext& Context, TdmBrowser& Slice)
{
    TBrowserWinForm* window = Slice.NewestWindow();
    if (!window) {
        Context.Print(QStringLiteral("BROWSER windows=0"));
        return;
    }
    Context.Print(QStringLiteral("BROWSER windows=%1 tabs=%2 current=%3 caption=%4")
                      .arg(Slice.WindowCount())
                      .arg(window->TabCount())
                      .arg(window->CurrentTab())
                      .arg(window->windowTitle()));
    for (int i = 0; i < window->TabCount(); ++i) {
        const TWBData& tab = window->Tab(i);
        Context.Print(QStringLiteral("TAB %1 %2 | %3")
                          .arg(i)
                          .arg(tab.Browser ? tab.Browser->LocationURL() : QString())
                          .arg(tab.Browser ? tab.Browser->LocationName() : QString()));
    }
}

bool browserLoaded(TBrowserWinForm* Window)
{
    for (int i = 0; i < Window->TabCount(); ++i) {
        const TWBData& tab = Window->Tab(i);
        if (tab.Browser && (tab.Busy || tab.Browser->Loading() || tab.Browser->LocationURL().isEmpty()))
            return false;
    }
    return true;
}

}  // namespace

ZT_DRIVE_COMMAND(browser)
{
    TdmBrowser* slice = dm ? BrowserOf(*dm) : nullptr;
    if (!slice)
        return Context.Fail(QStringLiteral("the program has no browser"));
    const QString command = Argument.section(QLatin1Char(' '), 0, 0);
    const QString rest = Argument.section(QLatin1Char(' '), 1).trimmed();
    TBrowserWinForm* window = slice->NewestWindow();
    if (command.isEmpty()) {
        printBrowser(Context, *slice);
    } else if (command == QLatin1String("navigate") && !rest.isEmpty()) {
        if (!window)
            return Context.Fail(QStringLiteral("no browser window is open"));
        window->Navigate(rest);
    } else if (command == QLatin1String("wait")) {
        QDeadlineTimer deadline(30000);
        while (window && !browserLoaded(window) && !deadline.hasExpired()) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(10);
            window = slice->NewestWindow();
        }
        printBrowser(Context, *slice);
    } else if (command == QLatin1String("close")) {
        if (window)
            window->close();
        QApplication::processEvents();
    } else {
        Context.Fail(QStringLiteral("browser needs nothing, navigate URL, wait or close"));
    }
}
