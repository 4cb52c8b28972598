// The fake engine of fake_web_engine.h.
#include "platform/webengine/fake_web_engine.h"

#include <QWidget>

#include <algorithm>

namespace {
// Set by CreateView and cleared by the engine's destructor, so a view being deleted can tell
// whether there is still a list to leave.
TFakeWebEngine* liveEngine = nullptr;
}

TFakeWebView::TFakeWebView(QWidget* Parent, TWebViewEvents& Events) : Events(Events), FWidget(new QWidget(Parent)) {}

TFakeWebView::~TFakeWebView()
{
    if (liveEngine) {
        auto& views = liveEngine->Views;
        views.erase(std::remove(views.begin(), views.end(), this), views.end());
    }
    delete FWidget;
}

void TFakeWebView::show(const QString& Address)
{
    // URL changes only after LoadBegin, so that handler still sees the previous address. Busy is
    // cleared before the title is set, so during TitleChange and LoadEnd an https address already
    // counts as secure.
    Busy = true;
    Events.LoadBegin(*this);
    URL = Address;
    Events.UrlChange(*this, URL);
    Events.HistoryChange(*this);
    Busy = false;
    SetTitle(Address);
    Events.LoadEnd(*this, true);
}

void TFakeWebView::Navigate(const QString& Address)
{
    Calls << QStringLiteral("Navigate ") + Address;
    if (!Events.BeforeNavigate(*this, Address, true))
        return;
    // A new address drops the entries ahead of the current one: with A, B, C and Position 0, going
    // to D leaves A, D and Position 1.
    History.resize(size_t(Position + 1));
    History.push_back(Address);
    Position = int(History.size()) - 1;
    show(Address);
}

void TFakeWebView::GoBack()
{
    Calls << QStringLiteral("Back");
    // Position moves before show runs, so a HistoryChange handler sees the new CanGoBack and
    // CanGoForward. BeforeNavigate is not asked here.
    if (CanGoBack())
        show(History[size_t(--Position)]);
}

void TFakeWebView::GoForward()
{
    Calls << QStringLiteral("Forward");
    if (CanGoForward())
        show(History[size_t(++Position)]);
}

void TFakeWebView::RunPageCommand(TPageCommand Command)
{
    Calls << QStringLiteral("Command %1").arg(int(Command));
}

void TFakeWebView::SetTitle(const QString& Text)
{
    Title = Text;
    Events.TitleChange(*this, Text);
}

TWebView* TFakeWebView::RequestNewWindow(TNewWindowKind Kind, bool& InSameView)
{
    InSameView = false;
    return Events.NewWindow(*this, Kind, InSameView);
}

TFakeWebEngine::~TFakeWebEngine()
{
    if (liveEngine == this)
        liveEngine = nullptr;
}

std::unique_ptr<TWebView> TFakeWebEngine::CreateView(QWidget* Parent, TWebViewEvents& Events, QString& Error)
{
    liveEngine = this;
    if (!FailWith.isEmpty()) {
        Error = FailWith;
        return nullptr;
    }
    auto view = std::make_unique<TFakeWebView>(Parent, Events);
    // The list only observes: the caller owns the view, whose destructor removes this entry.
    Views.push_back(view.get());
    return view;
}
