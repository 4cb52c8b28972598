// The web engine as the browser panel sees it: a view that shows one page,
// the events the page sends its owner and the engine that makes views. Only
// the operations and events the panel uses are here, so the panel's rules can
// be tested against the fake engine (fake_web_engine.h) and nothing above
// this folder includes the engine's own headers. The real engine is
// qt_web_engine.h.
#pragma once

#include <QIcon>
#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TWebView;

// The page's own editing commands.
enum class TPageCommand { Cut, Copy, Paste, SelectAll, Unselect };

// How a page asks for a new window: a link with a target of its own (opened
// as a tab by browsers) or a script's pop-up.
enum class TNewWindowKind { LinkTarget, Popup };

// What a view tells its owner, always on the main thread. View is the view
// that sends; the owner finds the tab by the view's Tag.
class TWebViewEvents {
public:
    virtual ~TWebViewEvents() = default;
    virtual void TitleChange(TWebView& View, const QString& Title) = 0;
    // The hovered link's address, empty when the mouse leaves it.
    virtual void StatusTextChange(TWebView& View, const QString& Text) = 0;
    // CanGoBack or CanGoForward of View may have changed.
    virtual void HistoryChange(TWebView& View) = 0;
    virtual void LoadBegin(TWebView& View) = 0;
    // Ok is False when the page failed to load (a refused certificate too).
    virtual void LoadEnd(TWebView& View, bool Ok) = 0;
    // The address of the top-level page changed.
    virtual void UrlChange(TWebView& View, const QString& URL) = 0;
    // The page's site icon (null when it has none).
    virtual void IconChange(TWebView& View, const QIcon& Icon) = 0;
    // A navigation the page or the user starts in View. False refuses it.
    virtual bool BeforeNavigate(TWebView& View, const QString& URL, bool MainFrame) = 0;
    // The page asks for a new window. The answer is the view that shows it
    // (made by the owner), or null to refuse; InSameView set to True loads
    // the page into View itself instead.
    virtual TWebView* NewWindow(TWebView& View, TNewWindowKind Kind, bool& InSameView) = 0;
    // A link to something the browser does not show itself (mail, files,
    // other schemes): the owner decides where it goes. The engine never
    // hands it to the desktop on its own.
    virtual void ExternalLink(TWebView& View, const QString& URL) = 0;
    // The top-level page's certificate did not verify; the page was refused.
    virtual void CertificateError(TWebView& View, const QString& URL, const QString& Description) = 0;
};

// One page view. Owned by whoever asked the engine for it; deleting it
// deletes its widget.
class TWebView {
public:
    virtual ~TWebView() = default;
    // The widget to place into the owner's body panel.
    virtual QWidget* Widget() = 0;
    virtual void Navigate(const QString& URL) = 0;
    virtual void GoBack() = 0;
    virtual void GoForward() = 0;
    virtual void Reload() = 0;
    virtual void Stop() = 0;
    // The address and title of the page shown (empty before the first page).
    virtual QString LocationURL() const = 0;
    virtual QString LocationName() const = 0;
    virtual bool CanGoBack() const = 0;
    virtual bool CanGoForward() const = 0;
    // True from the start of a load until its end.
    virtual bool Loading() const = 0;
    // True when the page shown came over https and loaded with a certificate
    // that verified.
    virtual bool Secure() const = 0;
    // Whether the page reports the command available, and running it.
    virtual bool PageCommandEnabled(TPageCommand Command) const = 0;
    virtual void RunPageCommand(TPageCommand Command) = 0;
    // The owner's index of the view's tab.
    int Tag = -1;
};

// Where a download goes: the file chosen for SuggestedName, or empty to
// refuse it.
using TDownloadChooser = std::function<QString(const QString& SuggestedName)>;

// Makes views. One engine serves every tab of the program.
class TWebEngine {
public:
    virtual ~TWebEngine() = default;
    // A new view inside Parent sending its events to Events (which must
    // outlive it); null with Error set when the engine cannot make one.
    virtual std::unique_ptr<TWebView> CreateView(QWidget* Parent, TWebViewEvents& Events, QString& Error) = 0;
    // Asked for every download a page starts; without a chooser nothing is
    // downloaded. A download is only ever saved, never opened or run.
    virtual void SetDownloadChooser(TDownloadChooser Chooser) = 0;
};
