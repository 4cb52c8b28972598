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

const QString kComposeCaption = QStringLiteral("Zentavo - Compose New Mail Message");

} // namespace

void Tdm::makeComposeActions()
{
    actAddMail = new QAction(QStringLiteral("Compose Mail Message"), this);
    actAddMail->setObjectName(QStringLiteral("actAddMail"));
    actAddMail->setProperty("category", QStringLiteral("Database"));
    actAddMail->setEnabled(false);
    actAddMail->setVisible(false);
    connect(actAddMail, &QAction::triggered, this, [this] { actAddMailExecute(); });
    FLinkActions << actAddMail;
    ActionUpdates.push_back([this] { actAddMailUpdate(); });
}

void Tdm::actAddMailUpdate()
{
    const bool allowed = SignedIn() && HasPermission(kComposeMailPermission);
    actAddMail->setVisible(allowed);
    actAddMail->setEnabled(allowed && DatabaseOpen);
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
    const QString sender = From.isEmpty() && Options.UseLastAddress ? Options.LastFromAddress : From;
    QWidget* window = openComposeWindow(sender, To, Subject.isEmpty() ? Options.DefaultSubject : Subject);
    if (window)
        ForceForegroundWindow(window);
    return window;
}

QWidget* Tdm::openComposeWindow(const QString& From, const QString& To, const QString& Subject,
                               const TItemLinkRequest* Link)
{
    QWidget* window = MakeToolWindow(QString::fromLatin1(kMailMessageWindowClass));
    auto* message = dynamic_cast<TMailComposeWindow*>(window);
    if (!message) {
        delete window;
        return nullptr;
    }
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
    message->ApplyNewMailTemplate();
    return window;
}
