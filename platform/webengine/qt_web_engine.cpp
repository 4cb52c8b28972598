// The Qt WebEngine side of web_view.h: a page class that answers the
// engine's questions through the owner's events, a view holding it, and the
// profile with its download handling.
#include "platform/webengine/qt_web_engine.h"

#include "foundation/folders/folders.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEngineCertificateError>
#include <QWebEngineDownloadRequest>
#include <QWebEngineHistory>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <unistd.h>

namespace {

// Schemes the engine shows itself; a page's link to anything else goes to
// the owner, which hands it to the link launcher.
bool shownByBrowser(const QUrl& url, QWebEnginePage::NavigationType type)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https") || scheme == QLatin1String("about") ||
        scheme == QLatin1String("data") || scheme == QLatin1String("blob"))
        return true;
    // A file typed into the address box or opened by the program is shown;
    // a page's link to a file is not.
    return scheme == QLatin1String("file") && type == QWebEnginePage::NavigationTypeTyped;
}

QWebEnginePage::WebAction webAction(TPageCommand command)
{
    switch (command) {
    case TPageCommand::Cut: return QWebEnginePage::Cut;
    case TPageCommand::Copy: return QWebEnginePage::Copy;
    case TPageCommand::Paste: return QWebEnginePage::Paste;
    case TPageCommand::SelectAll: return QWebEnginePage::SelectAll;
    case TPageCommand::Unselect: return QWebEnginePage::Unselect;
    }
    return QWebEnginePage::NoWebAction;
}

class TQtWebView;

// A page that only catches the address of a new window which the owner
// wants shown in the requesting view itself, then goes. The address is the
// requesting page's own link and is treated as one: it never runs script,
// and only a web address is loaded into the view (a load from here counts
// as typed, which must not lift the engine's refusals of a page's links to
// files or data); what the browser does not show goes to the launcher.
class TRedirectPage : public QWebEnginePage {
public:
    TRedirectPage(QWebEngineProfile* profile, TQtWebView* target) : QWebEnginePage(profile), FTarget(target)
    {
        settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    }
    // The requesting view may go before the new window's first request.
    void Forget() { FTarget = nullptr; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override;

private:
    TQtWebView* FTarget;
};

class TQtWebPage : public QWebEnginePage {
public:
    TQtWebPage(QWebEngineProfile* profile, TQtWebView& view) : QWebEnginePage(profile), FView(view) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    TQtWebView& FView;
};

class TQtWebView : public TWebView {
public:
    TQtWebView(QWebEngineProfile* profile, QWidget* parent, TWebViewEvents& events)
        : FEvents(events), FWidget(new QWebEngineView(parent)), FPage(new TQtWebPage(profile, *this))
    {
        FPage->setParent(FWidget);
        FWidget->setPage(FPage);
        QObject::connect(FPage, &QWebEnginePage::titleChanged, FWidget,
                         [this](const QString& title) { FEvents.TitleChange(*this, title); });
        QObject::connect(FPage, &QWebEnginePage::linkHovered, FWidget,
                         [this](const QString& url) { FEvents.StatusTextChange(*this, url); });
        QObject::connect(FPage, &QWebEnginePage::urlChanged, FWidget, [this](const QUrl& url) {
            FEvents.UrlChange(*this, url.toString());
            FEvents.HistoryChange(*this);
        });
        QObject::connect(FPage, &QWebEnginePage::iconChanged, FWidget,
                         [this](const QIcon& icon) { FEvents.IconChange(*this, icon); });
        QObject::connect(FPage, &QWebEnginePage::loadStarted, FWidget, [this] {
            FLoading = true;
            FLoadOk = false;
            FCertificateRefused = false;
            FEvents.LoadBegin(*this);
        });
        QObject::connect(FPage, &QWebEnginePage::loadFinished, FWidget, [this](bool ok) {
            FLoading = false;
            FLoadOk = ok;
            FEvents.HistoryChange(*this);
            FEvents.LoadEnd(*this, ok);
        });
        QObject::connect(FPage, &QWebEnginePage::certificateError, FWidget,
                         [this](const QWebEngineCertificateError& error) {
                             // Never accepted: the page (or the part of it
                             // that came with this certificate) is refused,
                             // the page is no longer secure, and its owner
                             // says why.
                             QWebEngineCertificateError refused(error);
                             refused.rejectCertificate();
                             FCertificateRefused = true;
                             FEvents.CertificateError(*this, refused.url().toString(), refused.description());
                         });
    }
    ~TQtWebView() override
    {
        for (const QPointer<TRedirectPage>& page : FRedirects)
            if (page)
                page->Forget();
        delete FWidget;
    }

    QWidget* Widget() override { return FWidget; }
    void Navigate(const QString& URL) override { FPage->load(QUrl::fromUserInput(URL)); }
    void GoBack() override { FPage->triggerAction(QWebEnginePage::Back); }
    void GoForward() override { FPage->triggerAction(QWebEnginePage::Forward); }
    void Reload() override { FPage->triggerAction(QWebEnginePage::Reload); }
    void Stop() override { FPage->triggerAction(QWebEnginePage::Stop); }
    QString LocationURL() const override { return FPage->url().toString(); }
    QString LocationName() const override { return FPage->title(); }
    bool CanGoBack() const override { return FPage->history()->canGoBack(); }
    bool CanGoForward() const override { return FPage->history()->canGoForward(); }
    bool Loading() const override { return FLoading; }
    bool Secure() const override
    {
        return FPage->url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && FLoadOk &&
               !FCertificateRefused && !FLoading;
    }
    bool PageCommandEnabled(TPageCommand Command) const override
    {
        QAction* action = FPage->action(webAction(Command));
        return action && action->isEnabled();
    }
    void RunPageCommand(TPageCommand Command) override { FPage->triggerAction(webAction(Command)); }

    TWebViewEvents& Events() { return FEvents; }
    QWebEnginePage* Page() { return FPage; }
    void AddRedirect(TRedirectPage* page) { FRedirects.append(page); }

private:
    TWebViewEvents& FEvents;
    QWebEngineView* FWidget;
    TQtWebPage* FPage;
    QList<QPointer<TRedirectPage>> FRedirects;
    bool FLoading = false;
    bool FLoadOk = false;
    bool FCertificateRefused = false;
};

bool TRedirectPage::acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame)
{
    if (!isMainFrame)
        return false;
    TQtWebView* target = FTarget;
    FTarget = nullptr;
    deleteLater();
    if (!target || url.isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        target->Page()->load(url);
    } else if (!shownByBrowser(url, QWebEnginePage::NavigationTypeLinkClicked) &&
               scheme != QLatin1String("javascript")) {
        // As a page's own link to mail, files and the like: the launcher,
        // never from inside the engine's call.
        const QString address = url.toString();
        QPointer<QWebEnginePage> page(target->Page());
        QTimer::singleShot(0, target->Page(), [target, page, address] {
            if (page)
                target->Events().ExternalLink(*target, address);
        });
    }
    // data:, blob: and about: addresses the engine refuses as a page's
    // link, and javascript: never runs.
    return false;
}

bool TQtWebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    if (!shownByBrowser(url, type)) {
        // The launcher may ask the user: not from inside the engine's call.
        const QString address = url.toString();
        QPointer<QWebEnginePage> self(this);
        QTimer::singleShot(0, this, [this, self, address] {
            if (self)
                FView.Events().ExternalLink(FView, address);
        });
        return false;
    }
    return FView.Events().BeforeNavigate(FView, url.toString(), isMainFrame);
}

QWebEnginePage* TQtWebPage::createWindow(WebWindowType type)
{
    const TNewWindowKind kind = (type == WebBrowserTab || type == WebBrowserBackgroundTab) ? TNewWindowKind::LinkTarget
                                                                                            : TNewWindowKind::Popup;
    bool inSameView = false;
    TWebView* made = FView.Events().NewWindow(FView, kind, inSameView);
    if (inSameView) {
        auto* page = new TRedirectPage(profile(), &FView);
        page->setParent(this);
        FView.AddRedirect(page);
        return page;
    }
    if (auto* view = dynamic_cast<TQtWebView*>(made))
        return view->Page();
    return nullptr;
}

// The downloads of every page: saved where the chooser says, never opened.
void handleDownload(QWebEngineDownloadRequest* request, const TDownloadChooser& chooser)
{
    const QString target = chooser ? chooser(request->suggestedFileName()) : QString();
    if (target.isEmpty()) {
        request->cancel();
        return;
    }
    const QFileInfo info(target);
    request->setDownloadDirectory(info.absolutePath());
    request->setDownloadFileName(info.fileName());
    QObject::connect(request, &QWebEngineDownloadRequest::isFinishedChanged, request, [request] {
        if (!request->isFinished() || request->state() != QWebEngineDownloadRequest::DownloadCompleted)
            return;
        // Whatever the page claims, a saved file is data, not a program.
        const QString path = QDir(request->downloadDirectory()).filePath(request->downloadFileName());
        QFile::setPermissions(path, QFile::permissions(path) &
                                        ~(QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther));
    });
    request->accept();
}

class TQtWebEngine : public TWebEngine {
public:
    TQtWebEngine()
    {
        PrepareWebEngineStart();
        FProfile = new QWebEngineProfile(QStringLiteral("Zentavo"), qApp);
        const QString folder = WebEngineStorageFolder();
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        FProfile->setPersistentStoragePath(folder);
        FProfile->setCachePath(folder + QStringLiteral("/cache"));
        FProfile->settings()->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
        FProfile->settings()->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
        QObject::connect(FProfile, &QWebEngineProfile::downloadRequested, FProfile,
                         [this](QWebEngineDownloadRequest* request) { handleDownload(request, FChooser); });
    }
    std::unique_ptr<TWebView> CreateView(QWidget* Parent, TWebViewEvents& Events, QString& Error) override
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            Error = QStringLiteral("The web engine needs the program's windows.");
            return nullptr;
        }
        return std::make_unique<TQtWebView>(FProfile, Parent, Events);
    }
    void SetDownloadChooser(TDownloadChooser Chooser) override { FChooser = std::move(Chooser); }

private:
    QWebEngineProfile* FProfile = nullptr;
    TDownloadChooser FChooser;
};

void addChromiumFlag(const char* flag)
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains(flag))
        return;
    if (!flags.isEmpty())
        flags += ' ';
    flags += flag;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

} // namespace

QString WebEngineStorageFolder() { return DataFolder() + QStringLiteral("/webengine"); }

void PrepareWebEngineStart()
{
    if (geteuid() == 0) {
        if (!qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX"))
            qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        addChromiumFlag("--no-sandbox");
    }
    if (QGuiApplication::platformName() == QLatin1String("offscreen") ||
        qgetenv("QT_QPA_PLATFORM") == "offscreen")
        addChromiumFlag("--disable-gpu");
}

TWebEngine& ProgramWebEngine()
{
    static TQtWebEngine* engine = new TQtWebEngine;  // lives with the application's profile
    return *engine;
}
