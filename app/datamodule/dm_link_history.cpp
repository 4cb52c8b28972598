// The link history's slice of the data module (see dm.h): recording the
// links the dispatcher follows and the "Back", "Forward" and "Clear Related
// Links History" commands over TLinkHistory (app/links/link_history.h).
#include "app/datamodule/dm.h"
#include "app/links/link_schemes.h"

#include "foundation/controls/pngimagelist/png_image_list.h"

#include <QAction>

namespace {

// Creates the link actions hidden and disabled, then keeps the three history ones in step with
// LinkHistory. OpenLink in dm_links_dispatch.cpp feeds the history through AddHistoryLink; Back
// and Forward step it by one entry and hand that entry back to OpenLink. Each command refreshes
// the actions it affects, and the same update functions are also queued in ActionUpdates.
// makeLinkActions has to run before any of them, because they work on the action pointers it sets.
constexpr int kBackImage = 352;
constexpr int kForwardImage = 353;

// A hidden action counts as disabled, so it is shown before it is enabled.
void showWhenEnabled(QAction* Action, bool Enabled)
{
    Action->setVisible(Enabled);
    Action->setEnabled(Enabled);
}

} // namespace

QAction* Tdm::newLinkAction(const char* Name, const char* Caption, const char* Hint, int Image)
{
    // With the data module as parent, the action is deleted along with it, and followCommand can
    // look it up among the direct children by the object name set next.
    auto* action = new QAction(QString::fromLatin1(Caption), this);
    action->setObjectName(QString::fromLatin1(Name));
    action->setProperty("category", QStringLiteral("Database"));
    if (Hint) {
        action->setToolTip(QString::fromLatin1(Hint));
        action->setStatusTip(QString::fromLatin1(Hint));
    }
    // A negative Image means no icon, so neither the property nor the image list is touched.
    if (Image >= 0) {
        action->setProperty("imageIndex", Image);
        action->setIcon(ImageListSmall->Icon(Image));
    }
    // The action starts out of sight; showWhenEnabled lifts both states once an update function
    // finds the command usable.
    action->setEnabled(false);
    action->setVisible(false);
    FLinkActions << action;
    return action;
}

void Tdm::makeLinkActions()
{
    auto make = [this](const char* name, const char* caption, const char* hint, int image) {
        return newLinkAction(name, caption, hint, image);
    };
    actHistoryBack = make("actHistoryBack", "Back", "Back to Previously Visited Related Link", kBackImage);
    actHistoryForward = make("actHistoryForward", "Forward", "Forward to Next Visited Related Link", kForwardImage);
    actHistoryClear =
        make("actHistoryClear", "Clear Related Links History", "Clear History of Visited Related Links", -1);
    actRelatedLinksSettings = make("actRelatedLinksSettings", "Related Links Settings", "Related Links Settings", -1);
    connect(actHistoryBack, &QAction::triggered, this, [this] { actHistoryBackExecute(); });
    connect(actHistoryForward, &QAction::triggered, this, [this] { actHistoryForwardExecute(); });
    connect(actHistoryClear, &QAction::triggered, this, [this] { actHistoryClearExecute(); });
    ActionUpdates.push_back([this] {
        actHistoryBackUpdate();
        actHistoryForwardUpdate();
        actHistoryClearUpdate();
    });
    makeComposeActions();
}

void Tdm::AddHistoryLink(const QString& URL, TLinkSource Source)
{
    // OpenLink calls this before it carries the link out, so a link that then leads nowhere is
    // still recorded. The actions are not refreshed here.
    LinkHistory.Add(URL, Source);
}

void Tdm::actHistoryBackExecute()
{
    // CountVisit is false, so going back never raises a bookmark's visit count. The recorded
    // source goes along, so questions that depend on it are decided as they were the first time.
    LinkHistory.Step(-1, [this](const TvHistory& Entry) { OpenLink(Entry.URL, false, Entry.Source); });
    actHistoryBackUpdate();
    actHistoryForwardUpdate();
}

void Tdm::actHistoryForwardExecute()
{
    LinkHistory.Step(+1, [this](const TvHistory& Entry) { OpenLink(Entry.URL, false, Entry.Source); });
    actHistoryBackUpdate();
    actHistoryForwardUpdate();
}

void Tdm::actHistoryClearExecute()
{
    LinkHistory.Clear();
    // Clearing touches what all three update functions read, so all three run at once.
    actHistoryBackUpdate();
    actHistoryForwardUpdate();
    actHistoryClearUpdate();
}

void Tdm::actHistoryBackUpdate()
{
    showWhenEnabled(actHistoryBack, LinkHistory.CanBack());
}

void Tdm::actHistoryForwardUpdate()
{
    showWhenEnabled(actHistoryForward, LinkHistory.CanForward());
}

void Tdm::actHistoryClearUpdate()
{
    showWhenEnabled(actHistoryClear, !LinkHistory.IsEmpty());
}
