// Starting a mail check and a send from the windows: the "no account"
// question, the password prompt on the main thread, the progress window
// fed by the threads, and the end handler that closes it.
#pragma once

#include "crypto/engine/secure_buffer.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;
class Tdm;

namespace mail {
struct TMailAccItemData;
struct TSendResult;
struct TCheckCounts;
}

// What a check command says when mail is already being checked or sent.
QString MailBusyText();

// actStartCheckingMails: steps 1 to 8 of a check (the accounts, the
// question when there is none, the password prompts, the progress window
// unless HideMailCheckProgress is on, the thread started). False when no
// check started.
bool StartCheckingMailsExecute(Tdm& Module, QWidget* Parent);
// actFinishMailSendingExecute: the stop flag set, the progress window
// closed.
void FinishMailSendingExecute(Tdm& Module);

// The end of a check: the status text when the check ran without its
// progress window, and the alert by AlertOnRecvDisplayState.
void ShowReceiveSummary(Tdm& Module, const mail::TCheckCounts& Counts);
// The end of a send: the alert by AlertOnSendDisplayState.
void ShowSendSummary(Tdm& Module, const mail::TSendResult& Result);

// The text the prompt shows above its field.
QString PasswordPromptText();
// Asks for an account's password (Smtp: the sending server's); nothing on
// Cancel. Tests replace the presenter.
using TPasswordPresenter =
    std::function<std::optional<ruv::TSecretText>(const mail::TMailAccItemData& Account, bool Smtp)>;
std::optional<ruv::TSecretText> AskMailPassword(const mail::TMailAccItemData& Account, bool Smtp);
void SetPasswordPresenter(TPasswordPresenter Presenter);

// Sends stored message MessageId (answering RepliedId) through the sending
// account AccountIndex with the send progress window; Finished runs on the
// main thread when the thread ends. False when nothing started.
bool SendMessageWithProgress(Tdm& Module, int MessageId, int RepliedId, int AccountIndex,
                             std::function<void(const mail::TSendResult&)> Finished);

// The accounts window that "Manage &Accounts" opens (registered by it).
void SetManageAccountsOpener(std::function<void()> Opener);
void ShowManageMailAccounts();

// Wires the progress window and the mail window to the engine's hooks;
// once at start.
void InstallMailWindowHooks();
