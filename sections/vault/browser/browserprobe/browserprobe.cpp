// browserprobe: the program's browser from the command line, for tests.
//   browserprobe open URL...   a stand-alone browser window with one tab per
//                              address; when every tab has loaded (and had a
//                              moment for its site icon) one line per tab:
//                              TAB n TITLE <title> URL <url> SECURE 0|1 ICON 0|1
//                              then CAPTION <window caption>.
//   browserprobe tabs SUFFIX   what the panel's LoadTabs would open from
//                              section "BrowserTabs" + SUFFIX: TAB n <url>
//                              lines, then CURRENT n (or CURRENT none).
// Settings and caches go where the program puts them (ZENTAVO_HOME).
#include "app/datamodule/dm.h"
#include "engine/components/session.h"
#include "foundation/settings/velm_registry.h"
#include "program/startup/program/zentavo_artwork.h"
#include "foundation/folders/folders.h"
#include "platform/webengine/qt_web_engine.h"
#include "sections/vault/browser/browser_slice.h"
#include "sections/vault/browser/browser_tabs.h"
#include "sections/vault/browser/browser_win_form.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

int usage()
{
    std::fprintf(stderr, "usage: browserprobe open URL... | browserprobe tabs SUFFIX\n");
    return 2;
}

void print(const QString& line) { std::printf("%s\n", line.toUtf8().constData()); }

// Lets events through until done() or the deadline.
template <typename Done>
bool waitFor(Done done, int milliseconds)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    return true;
}

bool tabShowsIcon(const TBrowserForm& window, int tab)
{
    for (QAction* item : window.TabItems())
        if (item->data().toInt() == tab)
            return TBrowserForm::ItemPicture(item) == QLatin1String("icon");
    return false;
}

int open(const QStringList& urls)
{
    UseProgramResources(ZentavoArtwork());
    PrepareWebEngineStart();
    ruv::StartDatabaseEngine();
    int result = 0;
    {
        Tdm module;
        TdmBrowser* slice = InstallBrowserSection(module);
        TBrowserWinForm* window = slice->NewWindow();
        window->resize(1000, 700);
        for (const QString& url : urls)
            window->AddTab(url, false);
        window->ActivateCurrentTab();
        const auto loaded = [window] {
            for (int i = 0; i < window->TabCount(); ++i) {
                const TWBData& tab = window->Tab(i);
                if (!tab.Browser || tab.Busy || tab.Browser->Loading() || tab.Browser->LocationURL().isEmpty())
                    return false;
            }
            return true;
        };
        if (!waitFor(loaded, 60000)) {
            std::fprintf(stderr, "browserprobe: the pages did not load in time\n");
            result = 1;
        }
        // A site icon arrives after its page.
        waitFor(
            [window] {
                for (int i = 0; i < window->TabCount(); ++i)
                    if (!tabShowsIcon(*window, i))
                        return false;
                return true;
            },
            5000);
        for (int i = 0; i < window->TabCount(); ++i) {
            const TWBData& tab = window->Tab(i);
            const bool secure = tab.Browser && tab.Browser->Secure() && !tab.CertificateRefused;
            print(QStringLiteral("TAB %1 TITLE %2 URL %3 SECURE %4 ICON %5")
                      .arg(i + 1)
                      .arg(tab.Browser ? tab.Browser->LocationName() : QString())
                      .arg(tab.Browser ? tab.Browser->LocationURL() : QString())
                      .arg(secure ? 1 : 0)
                      .arg(tabShowsIcon(*window, i) ? 1 : 0));
        }
        print(QStringLiteral("CAPTION ") + window->windowTitle());
        std::fflush(stdout);
        module.Options.RememberLastBrowserTabs = false;
    }
    ruv::StopDatabaseEngine();
    return result;
}

int tabs(const QString& suffix)
{
    TvelmRegistry registry(MainSettingsFile());
    const TSavedTabs saved = ReadTabList(registry, suffix);
    for (int i = 0; i < saved.URLs.size(); ++i)
        print(QStringLiteral("TAB %1 %2").arg(i + 1).arg(saved.URLs[i]));
    print(saved.HasCurrent ? QStringLiteral("CURRENT %1").arg(saved.Current) : QStringLiteral("CURRENT none"));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments().mid(1);
    if (arguments.size() >= 2 && arguments[0] == QLatin1String("open"))
        return open(arguments.mid(1));
    if (arguments.size() == 2 && arguments[0] == QLatin1String("tabs"))
        return tabs(arguments[1]);
    return usage();
}
