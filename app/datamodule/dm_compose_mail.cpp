// Composing mail (see dm.h): "Compose Mail Message" and Tdm::ComposeMail
// open a new message in the mail section's message window, made through the
// tool window registry ("TMailMsgForm", link_windows.h) and filled with the
// user's mail defaults of section "App". The window then belongs to the mail
// section: sending, saving and closing are its own.
#include "app/datamodule/dm.h"

#include "app/datamodule/link_windows.h"
#include "app/datamodule/tool_windows.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/winutils/window_utils.h"

#include <QAction>
#include <QWidget>

namespace {

// Builds the two compose commands, keeps their state in step with sign-in, permission and the
// database, and opens the message window for them and for callers of ComposeMail.
// actAddMailExecute and ComposeMail work out sender and subject from Options and hand over to
// openComposeWindow, which makes the window, fills its fields and shows it. The draft command
// follows its own path: it marks the message as a draft before showing it and sets no address
// fields. Each path returns null when the registry yields no TMailComposeWindow.
const QString kComposeCaption = QStringLiteral("Zentavo - Compose New Mail Message");

} // namespace

void Tdm::makeComposeActions()
{
    // Both commands start disabled and hidden; their update rule shows them.
    auto make = [this](const char* Name, const char* Caption, auto Execute) {
        auto* action = new QAction(QString::fromLatin1(Caption), this);
        action->setObjectName(QString::fromLatin1(Name));
        action->setProperty("category", QStringLiteral("Database"));
        action->setEnabled(false);
        action->setVisible(false);
        connect(action, &QAction::triggered, this, Execute);
        FLinkActions << action;
        return action;
    };
    actAddMail = make("actAddMail", "Compose Mail Message", [this] { actAddMailExecute(); });
    actAddNewDraft = make("actAddNewDraft", "Compose Draft/Template Message", [this] { actAddNewDraftExecute(); });
    // One entry serves both actions, because actAddMailUpdate sets the state of the draft command
    // too.
    ActionUpdates.push_back([this] { actAddMailUpdate(); });
}

// Permission decides whether the commands are seen, the database whether they can run: with the
// permission but DatabaseOpen false, both show greyed out.
void Tdm::actAddMailUpdate()
{
    const bool allowed = SignedIn() && HasPermission(kComposeMailPermission);
    actAddMail->setVisible(allowed);
    actAddMail->setEnabled(allowed && DatabaseOpen);
    actAddNewDraft->setVisible(allowed);
    actAddNewDraft->setEnabled(allowed && DatabaseOpen);
}

QWidget* Tdm::actAddNewDraftExecute()
{
    if (!SignedIn() || !HasPermission(kComposeMailPermission) || !DatabaseOpen)
        return nullptr;
    QWidget* window = MakeToolWindow(QString::fromLatin1(kMailMessageWindowClass));
    auto* message = dynamic_cast<TMailComposeWindow*>(window);
    if (!message) {
        // The window may be null or of another class. Deleting null does nothing, and a window of
        // the wrong class would otherwise leak.
        delete window;
        DynaMessOK(mkInformation, QStringLiteral("Composing mail is not available in this version of Zentavo yet."));
        return nullptr;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Zentavo - Compose New Draft Message"));
    message->MarkNewDraft();
    window->show();
    message->ApplyNewMailTemplate();
    return window;
}

QWidget* Tdm::actAddMailExecute()
{
    QWidget* window =
        openComposeWindow(Options.UseLastAddress ? Options.LastFromAddress : QString(), QString(), Options.DefaultSubject);
    if (!window)
        DynaMessOK(mkInformation, QStringLiteral("Composing mail is not available in this version of Zentavo yet."));
    return window;
}

QWidget* Tdm::ComposeMail(const QString& From, const QString& To, const QString& Subject)
{
    if (!SignedIn() || !HasPermission(kComposeMailPermission))
        return nullptr;
    // The condition groups as (From empty and UseLastAddress) ? last address : From. A given From
    // therefore wins, and an empty one stays empty when the option is off.
    const QString sender = From.isEmpty() && Options.UseLastAddress ? Options.LastFromAddress : From;
    QWidget* window = openComposeWindow(sender, To, Subject.isEmpty() ? Options.DefaultSubject : Subject);
    if (window)
        ForceForegroundWindow(window);
    return window;
}

// Reports failure by returning null without telling the user, so each caller chooses whether to
// show a message. Link and Template are optional extras.
QWidget* Tdm::openComposeWindow(const QString& From, const QString& To, const QString& Subject,
                               const TItemLinkRequest* Link, bool Template)
{
    QWidget* window = MakeToolWindow(QString::fromLatin1(kMailMessageWindowClass));
    auto* message = dynamic_cast<TMailComposeWindow*>(window);
    if (!message) {
        delete window;
        return nullptr;
    }
    // Qt destroys the window when it closes, so the returned pointer must not be used after that.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(kComposeCaption);
    message->SetSender(From);
    message->SetRecipients(To);
    message->SetSubject(Subject);
    message->SetCC(Options.DefaultCC);
    message->SetBCC(Options.DefaultBCC);
    if (Link)
        message->SetLinkRequest(Link->LinkKind, Link->FromIdType, Link->FromId);
    window->show();
    if (Template)
        message->ApplyNewMailTemplate();
    return window;
}
