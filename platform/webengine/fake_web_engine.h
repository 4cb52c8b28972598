// A web engine without pages for the browser panel's logic tests: its views
// remember what they were asked to do and send the events a test makes them
// send, at once and in order. Nothing is loaded from anywhere.
#pragma once

#include "platform/webengine/web_view.h"

#include <QStringList>

#include <set>
#include <vector>

class TFakeWebView : public TWebView {
public:
    TFakeWebView(QWidget* Parent, TWebViewEvents& Events);
    ~TFakeWebView() override;

    QWidget* Widget() override { return FWidget; }
    // Asks the owner (BeforeNavigate) and, when allowed, loads URL at once:
    // LoadBegin, UrlChange, TitleChange (the address), LoadEnd.
    void Navigate(const QString& URL) override;
    void GoBack() override;
    void GoForward() override;
    void Reload() override { Calls << QStringLiteral("Reload"); }
    void Stop() override
    {
        Calls << QStringLiteral("Stop");
        Busy = false;
    }
    QString LocationURL() const override { return URL; }
    QString LocationName() const override { return Title; }
    bool CanGoBack() const override { return Position > 0; }
    bool CanGoForward() const override { return Position + 1 < int(History.size()); }
    bool Loading() const override { return Busy; }
    bool Secure() const override { return URL.startsWith(QLatin1String("https://")) && !Busy; }
    bool PageCommandEnabled(TPageCommand Command) const override { return EnabledCommands.count(Command) > 0; }
    void RunPageCommand(TPageCommand Command) override;

    // The page's side, driven by tests.
    void SetTitle(const QString& Text);
    TWebView* RequestNewWindow(TNewWindowKind Kind, bool& InSameView);

    TWebViewEvents& Events;
    QString URL;
    QString Title;
    bool Busy = false;
    std::vector<QString> History;
    int Position = -1;
    std::set<TPageCommand> EnabledCommands;
    // What the view was asked to do, in order ("Reload", "Command 3", ...).
    QStringList Calls;

private:
    void show(const QString& Address);
    QWidget* FWidget;
};

class TFakeWebEngine : public TWebEngine {
public:
    // Views that outlive the engine no longer report to it.
    ~TFakeWebEngine() override;
    std::unique_ptr<TWebView> CreateView(QWidget* Parent, TWebViewEvents& Events, QString& Error) override;
    void SetDownloadChooser(TDownloadChooser Chooser) override { Chooser_ = std::move(Chooser); }

    // Set to make CreateView fail with this reason.
    QString FailWith;
    // Every view made and not yet deleted, oldest first.
    std::vector<TFakeWebView*> Views;
    TDownloadChooser Chooser_;
};
