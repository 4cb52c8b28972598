// TdmMail: the data module's mail slice (app/datamodule/mail_slice.h): the
// main-thread steps of the mail threads, the passwords kept for this run,
// the account lists, the run state and starting a check.
#pragma once

#include "app/datamodule/mail_slice.h"
#include "sections/mail/engine/mail_accounts.h"
#include "sections/mail/engine/mail_address_lists.h"
#include "sections/mail/engine/mail_check.h"
#include "sections/mail/engine/mail_commands.h"
#include "sections/mail/engine/mail_passwords.h"
#include "sections/mail/engine/mail_rules.h"
#include "sections/mail/engine/mail_send.h"
#include "sections/mail/engine/mail_steps.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Tdm;

namespace mail {

class TdmMail : public TMailSlice {
public:
    explicit TdmMail(Tdm& Module);
    ~TdmMail() override;

    void StopMailThreads() override;
    void WipePasswords() override { Passwords.Wipe(); }
    void HoldSteps(bool Held) override;
    // Every message of the Deleted folder removed (the folder looked up
    // while its id is not known), with the right "Delete Mail" and the busy
    // cursor on; an engine error is shown.
    void EmptyDeletedItemsFolder() override;

    TMailSteps Steps;
    TMailPasswordStore Passwords;
    // Tdm.MailRules: loaded at the start of every check (and before the
    // rules editor and a rule run); the receive thread works on a copy.
    std::vector<TMailRuleData> MailRules;
    TMailAccounts ReceiveAccounts, SendAccounts;
    std::atomic<bool> MailSendRunning{false};
    std::atomic<int> CheckOnlyAccountId{-1};
    // The data module's receiving flag (Tdm::MailReceiving), which the
    // receive thread runs on.
    bool MailCheckRunning() const { return FReceive.Running(); }
    // The database is connected, a user signed in and the mail tables usable.
    bool Ready() const { return ready(); }
    bool MailStopRequested() const { return Steps.StopRequested(); }
    void RequestMailStop() { Steps.RequestStop(); }

    // ---- The sender lists and the lookups by address (mail_lookups.cpp).
    // Tdm.Whitelist and Tdm.Blacklist: read from "whitelist.txt" and
    // "blacklist.txt" of the data files folder when the slice is made.
    TAddressList Whitelist, Blacklist;
    // The address's position in the list (any letter case), -1 when it is
    // empty or not listed. Safe on any thread.
    int FindInBlacklist(const QString& Address) const { return Blacklist.IndexOf(Address); }
    int FindInWhitelist(const QString& Address) const { return Whitelist.IndexOf(Address); }
    // The id of the first Contacts row whose PrimaryEmailAddress is Address
    // (any letter case), with its Folder; -1 when Address is empty, the
    // table is closed or no row has it. Main thread; engine errors raise.
    int FindContactByAddress(const QString& Address, int& Folder);
    int FindContactIdByAddress(const QString& Address);
    // Tdm.AddContactFromMail: a contact in Folder for a sender
    // (mail_sender_contacts.h); its id, -1 when none was made.
    int AddContactFromMail(int Folder, const QString& Address, const QString& FullText);
    // The list written back whole to its file; False with Error otherwise.
    bool SaveWhitelist(QString& Error) const;
    bool SaveBlacklist(QString& Error) const;
    // Both lists read again from their files (a missing file: empty).
    void LoadAddressLists();

    // The default mail folders (the top folder "Mailer", VLM, Inbox,
    // Outbox, Drafts, Sent, Deleted, Spam and the user folder "General")
    // when the database has no top mail folder, and the VLM folder of older
    // databases; the id of a new "General" folder, else 0. A database that
    // cannot be written is left as it is.
    int EnsureDefaultMailFolders();

    // What a check asks of its caller, all on the main thread.
    struct TCheckHooks {
        std::function<void(const QString&)> Progress;
        std::function<void(const TCheckCounts&)> Finished;
        // The password of an account whose stored one cannot be read (Smtp:
        // the sending one); nothing leaves the account out.
        std::function<std::optional<ruv::TSecretText>(const TMailAccItemData&, bool Smtp)> AskPassword;
    };
    enum class TStart { Started, Busy, NotReady, NoAccount };
    // The start of a check: the receive accounts rebuilt, passwords that
    // cannot be read asked for, the running flag set before the thread
    // starts. NoAccount: the caller shows the "no account" message.
    TStart StartCheckingMails(TCheckHooks Hooks);
    // Rebuilds SendAccounts; their number (0 when it may not run).
    int LoadSendAccounts();
    // The connect time-out of the settings.
    int Pop3ConnectTimeout() const;

    // The sending account for a From text (mail::ChooseSendAccount over
    // SendAccounts).
    int ChooseSendAccount(const QString& FromAddress, bool& ByDomain) const;
    // Sends stored message MessageId through SendAccounts[AccountIndex]
    // (RepliedId: the message it answers, marked replied once it is sent).
    // False, with nothing started, while a check or another send runs or
    // when the account's password is not had.
    struct TSendHooks {
        std::function<void(const QString&)> Progress;
        std::function<void(const TSendResult&)> Finished;
        std::function<std::optional<ruv::TSecretText>(const TMailAccItemData&, bool Smtp)> AskPassword;
    };
    bool SendMessageNow(int MessageId, int RepliedId, int AccountIndex, TSendHooks Hooks);
    // The reply to stored message Id as "Reply to..." (All: "Reply All...")
    // prepares it, Text at the start of its body, stored in the Outbox and
    // its send started. False with Error when nothing was started.
    bool ReplyNow(int Id, const QString& Text, bool All, TSendHooks Hooks, QString& Error);
    // The forward of stored message Id to To as the mail window's "Forward"
    // prepares it, Text in front of the forwarded text, stored in the Outbox
    // and its send started. False with Error when nothing was started (a
    // draft is refused).
    bool ForwardNow(int Id, const QString& To, const QString& Text, TSendHooks Hooks, QString& Error);

    // Folder counts written while a check runs wait with the data module's
    // other count writes (Tdm::HoldCountWrite), in one list, and are written
    // once the check has ended. Otherwise written at once, in the caller's
    // transaction; throws as WriteCountChanges does.
    void WriteOrHoldCounts(const TCountChanges& Changes);
    // The message window's move of one stored message into ToFolderId, in
    // one transaction with its folders' counts (every mail group's), which
    // WriteOrHoldCounts writes or keeps. Throws after the rollback.
    TMoveResult MoveMessageKeepingCounts(int Id, int ToFolderId);
    // Whether count writes wait for a check's end (the module keeps them).
    bool HoldsCounts() const { return FModule.HoldsCountWrites(); }

private:
    // The rules, lists and block-list settings of a check about to start.
    std::shared_ptr<const TReceiveRules> receiveRules();
    QStringList sendingAddresses();
    // What a sign-in with the account's password (of Column) does on the
    // main thread: a typed one kept once the server took it and forgotten
    // when refused, a plain stored one moved into the keyring once it
    // worked. Empty when neither applies.
    std::function<void(bool)> signInOutcome(const TMailAccItemData& Account, const char* Column, bool Typed);
    bool storeAndSend(const QByteArray& Bytes, const QString& From, int RepliedId, TSendHooks Hooks, QString& Error);
    std::vector<std::unique_ptr<TMailStepUnit>> FHeldUnits;  // the data module's units
    bool ready() const;
    // Both kinds of waiting counts written, once no check runs.
    void writeWaitingCounts();
    Tdm& FModule;
    TReceiveThread FReceive;
    TSendThread FSend;
};

// The slice of the module (made on first use), null when the mail engine is
// not registered.
TdmMail* MailOf(Tdm& Module);
// Registers the slice's factory with the data module.
void RegisterMailEngine();

}  // namespace mail
