/*
 * Starts mail checks and sends for the windows and reports how they end. Each start packs a
 * password prompt, a progress display and an end handler into a hooks object, opens the progress
 * window where one is wanted, and hands the hooks to the mail slice; if nothing starts, the window
 * is closed again. Both end handlers go through FinishMailSendingExecute before they show their
 * summary. InstallMailWindowHooks has to run beforehand, because the check's progress display
 * combines each status text with the detail that its hook stored last.
 */
#include "sections/mail/window/mail_check_run.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/tool_windows.h"
#include "app/settings/app_options.h"
#include "foundation/dialogs/dyna_mess.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_summary.h"
#include "sections/mail/window/mail_check_menu.h"
#include "sections/mail/window/mail_progress_form.h"
#include "sections/mail/window/mails_form.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

using namespace mail;

namespace {

// Empty until SetPasswordPresenter fills it; AskMailPassword then falls back to promptDialog.
// Setting an empty presenter brings the dialog back.
TPasswordPresenter& presenter()
{
    static TPasswordPresenter value;
    return value;
}

std::function<void()>& accountsOpener()
{
    static std::function<void()> value;
    return value;
}

// The last detail a check posted (the status text that follows uses it).
TCheckProgress& lastDetail()
{
    static TCheckProgress value;
    return value;
}

// The password dialog: the account and server named, the text, one masked
// field. The typed text goes straight into secret text; the field is
// cleared before the dialog goes.
std::optional<ruv::TSecretText> promptDialog(const TMailAccItemData& Account, bool Smtp)
{
    // The active window becomes the parent, so the modal prompt belongs to whatever the user is
    // working in; with no active window it stands alone.
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("TMailPasswordForm"));
    dialog.setWindowTitle(QStringLiteral("Mail Account Password"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(PasswordPromptText(), &dialog);
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Account:"), new QLabel(Account.Name, &dialog));
    // An account can have different hosts and user names for receiving and sending, so Smtp
    // selects the pair the user is asked about.
    form->addRow(QStringLiteral("Server:"), new QLabel(Smtp ? Account.SMTPHost : Account.POP3Host, &dialog));
    form->addRow(QStringLiteral("User:"), new QLabel(Smtp ? Account.SMTPusername : Account.POP3username, &dialog));
    auto* field = new QLineEdit(&dialog);
    field->setObjectName(QStringLiteral("edPassword"));
    field->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("&Password:"), field);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Stays empty on Cancel. OK with nothing typed still returns a value holding an empty text, so
    // the caller can tell the two apart.
    std::optional<ruv::TSecretText> result;
    if (dialog.exec() == QDialog::Accepted) {
        ruv::TSecretText secret;
        secret.Assign(field->text().toStdString());
        result = std::move(secret);
    }
    field->clear();
    return result;
}

// Unlike ShowMailStatusText this bypasses the outlet and writes straight to the mail window;
// without that window the text is dropped.
void showStatus(Tdm& Module, const QString& Text)
{
    if (TMailsForm* window = MailsForm())
        window->tbStatusBar()->showMessage(Text, 5000);
    (void)Module;
}

}  // namespace

void ShowReceiveSummary(Tdm& Module, const TCheckCounts& Counts)
{
    const TAppOptions& options = Module.Options;
    // The status text replaces the progress window of a hidden check; the alert below is
    // considered in both modes.
    if (options.HideMailCheckProgress)
        ShowMailStatusText(ReceiveStatusText(Counts.Stored, Counts.Errors, Counts.LastError));
    const TMailAlert alert =
        ReceiveAlert(Counts.Stored, Counts.Errors, Counts.LastError, Counts.AlertList, Module.CurrentSection() == 9,
                     options.AlertOnRecvDisplayState, options.AlertOnRecvMsgCount);
    if (alert.Show)
        Module.ShowAlert(alert.Image, alert.Text, true);
}

void ShowSendSummary(Tdm& Module, const TSendResult& Result)
{
    // A sent message counts as 1 sent and 0 errors, a failure with a text as 0 and 1. A send that
    // ended without success and without an error text counts as 0 and 0, so it is not reported as
    // a failure.
    const int errors = !Result.Sent && !Result.Error.isEmpty() ? 1 : 0;
    const TMailAlert alert = SendAlert(Result.Sent ? 1 : 0, errors, Result.Error, Module.Options.AlertOnSendDisplayState);
    if (alert.Show)
        Module.ShowAlert(alert.Image, alert.Text, true);
}

QString PasswordPromptText() { return QStringLiteral("The stored password cannot be read; please enter it again."); }

// The hooks of checks and sends both ask through here, so one presenter serves both.
std::optional<ruv::TSecretText> AskMailPassword(const TMailAccItemData& Account, bool Smtp)
{
    return presenter() ? presenter()(Account, Smtp) : promptDialog(Account, Smtp);
}

void SetPasswordPresenter(TPasswordPresenter Presenter) { presenter() = std::move(Presenter); }

void SetManageAccountsOpener(std::function<void()> Opener) { accountsOpener() = std::move(Opener); }

void ShowManageMailAccounts()
{
    // The registered window runs whether or not the Tools entry is enabled
    // at this moment (a dialog's "Manage Accounts" answers from anywhere).
    if (dm && IsToolWindowRegistered(QStringLiteral("TMailAccountsForm"))) {
        dm->RunToolDialog(QStringLiteral("TMailAccountsForm"));
        return;
    }
    // Used when the accounts window is not registered or there is no data module; with no opener
    // set either, the call does nothing.
    if (accountsOpener())
        accountsOpener()();
}

// The end handlers of a check and a send call this too, so the stop request is also made after a
// run that ended normally. The progress window is closed even when there is no mail slice.
void FinishMailSendingExecute(Tdm& Module)
{
    if (TdmMail* slice = MailOf(Module))
        slice->RequestMailStop();
    CloseMailProgress();
}

QString MailBusyText()
{
    return QStringLiteral("Mail is being checked or sent; try again when it has finished.");
}

// Returns as soon as the check is under way: true means started, not finished, and the outcome
// arrives later through hooks.Finished.
bool StartCheckingMailsExecute(Tdm& Module, QWidget* Parent)
{
    TdmMail* slice = MailOf(Module);
    if (!slice)
        return false;
    // A check and a send exclude each other here, and the refusal leaves the progress window and
    // the stored detail of the running one untouched.
    if (slice->MailCheckRunning() || slice->MailSendRunning.load()) {
        ShowMailStatusText(MailBusyText());
        return false;
    }
    // Read once and captured by value, so changing the option during a check does not switch its
    // progress display halfway.
    const bool hide = Module.Options.HideMailCheckProgress;
    TdmMail::TCheckHooks hooks;
    hooks.AskPassword = [](const TMailAccItemData& Account, bool Smtp) { return AskMailPassword(Account, Smtp); };
    Tdm* module = &Module;
    // The hook receives just the text; account, position and image come from lastDetail(), so a
    // status without a new detail is shown with the previous one. When hidden, account "Home" and
    // text "Connecting" give "Checking Mail - Home: Connecting".
    hooks.Progress = [module, hide](const QString& Text) {
        const TCheckProgress& detail = lastDetail();
        if (!hide)
            UpdateMailProgress(Text, detail.Max, detail.Position, detail.Image, true, detail.Account);
        else
            ShowMailStatusText(QStringLiteral("Checking Mail - ") + detail.Account + QStringLiteral(": ") + Text);
    };
    // The progress window is closed first, so the alert does not appear beside a window for a
    // check that is over. Module is captured as a pointer and must outlive the check.
    hooks.Finished = [module](const TCheckCounts& Counts) {
        FinishMailSendingExecute(*module);
        if (!Counts.ErrorTexts.isEmpty())
            showStatus(*module, Counts.ErrorTexts.join(QStringLiteral("; ")));
        ShowReceiveSummary(*module, Counts);
        // The check commands are usable again at once, not at the next pass.
        module->UpdateActions();
        // The mail window keeps actions of its own, which are refreshed separately from those of
        // the module; it may have been closed during the check.
        if (TMailsForm* window = MailsForm())
            window->UpdateMailActions();
    };
    // Clears what the previous check left, otherwise the first status of this one could name an
    // old account.
    lastDetail() = {};
    // The window comes first, so the first status finds it; it is closed
    // again when nothing starts.
    if (!hide) {
        ShowMailProgress(true, 0);
        UpdateMailProgress(QStringLiteral("Starting Connection to Mail Server...."), 0, 0, 0, true, QString());
    }
    switch (slice->StartCheckingMails(std::move(hooks))) {
    case TdmMail::TStart::Started:
        // What may not run beside a check (the query searcher, content
        // commands) is disabled at once, not at the next pass.
        Module.UpdateActions();
        return true;
    case TdmMail::TStart::NoAccount: {
        // Closed before the question, which would otherwise stand over a progress window for a
        // check that never began.
        CloseMailProgress();
        const int answer = DynaMessThreeButtons(
            mkError,
            QStringLiteral("Unable to perform this operation because you need to setup at least one active Mailer "
                           "account with a valid server address in Zentavo."),
            QString(), QStringLiteral("Manage &Accounts"), QStringLiteral("Clos&e"), QStringLiteral("&Cancel"));
        // "Manage Accounts" is the answer of the yes slot; the other two buttons just leave. Even
        // after the accounts window the result is false: the check is not tried again, the user
        // starts it anew.
        if (answer == mrYesSlot)
            ShowManageMailAccounts();
        return false;
    }
    // The remaining results mean that nothing started; no message is shown for them here.
    default:
        CloseMailProgress();
        (void)Parent;
        return false;
    }
}

// Unlike StartCheckingMailsExecute this makes no busy test of its own; a refusal comes back as
// false from SendMessageNow.
bool SendMessageWithProgress(Tdm& Module, int MessageId, int RepliedId, int AccountIndex,
                             std::function<void(const TSendResult&)> Finished)
{
    TdmMail* slice = MailOf(Module);
    if (!slice)
        return false;
    TdmMail::TSendHooks hooks;
    hooks.AskPassword = [](const TMailAccItemData& Account, bool Smtp) { return AskMailPassword(Account, Smtp); };
    // The name is only for display. An index outside the list gives an empty name, and the index
    // itself is still passed on to SendMessageNow.
    const QString account = AccountIndex >= 0 && AccountIndex < int(slice->SendAccounts.size())
                                ? slice->SendAccounts[size_t(AccountIndex)]->Name
                                : QString();
    hooks.Progress = [account](const QString& Text) { UpdateMailProgress(Text, 1, 0, 1, true, account); };
    Tdm* module = &Module;
    // The caller's Finished runs last, when the progress window is closed and the alert has been
    // handled, so it may open windows of its own. It is copied into the hook because the send
    // outlasts this call.
    hooks.Finished = [module, Finished](const TSendResult& Result) {
        FinishMailSendingExecute(*module);
        ShowSendSummary(*module, Result);
        if (Finished)
            Finished(Result);
    };
    // Sending always shows its window.
    ShowMailProgress(true, 1);
    UpdateMailProgress(QStringLiteral("Initiating Connection to SMTP Mail Server...."), 1, 0, 0, true, account);
    if (!slice->SendMessageNow(MessageId, RepliedId, AccountIndex, std::move(hooks))) {
        CloseMailProgress();
        return false;
    }
    return true;
}

void InstallMailWindowHooks()
{
    // The three handlers request a stop, ask whether one was requested and clear it. Each looks up
    // the data module and its slice when called, so they can be installed before either exists.
    SetMailStopHandlers(
        [] {
            if (dm)
                if (TdmMail* slice = MailOf(*dm))
                    slice->RequestMailStop();
        },
        [] { return dm && MailOf(*dm) && MailOf(*dm)->MailStopRequested(); },
        [] {
            if (dm)
                if (TdmMail* slice = MailOf(*dm))
                    slice->Steps.ClearStop();
        });
    // Fills the detail that the Progress hook of StartCheckingMailsExecute reads; without it the
    // window would show the cleared values and no account.
    SetCheckProgressHook([](const TCheckProgress& Progress) { lastDetail() = Progress; });
    // Runs per stored message, so folder count and list grow during the check without a reload.
    // With no mail window open there is nothing to update.
    SetStoredMessageHook([](int FolderId, int MessageId) {
        TMailsForm* window = MailsForm();
        if (!window || !dm)
            return;
        window->AdjustFolderNodeCount(FolderId, 1, true);
        window->AddMessageToList(FolderId, MessageId);
    });
}
