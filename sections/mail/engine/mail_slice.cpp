/*
 * Connects the data module to a receive thread and a send thread: stored accounts become start
 * requests, and sign-in results come back as callbacks that update the password store. A check and
 * a send exclude each other, so both starts test the two running flags first. Replies and forwards
 * share one path: the stored message is parsed, the sending accounts are loaded, the new message
 * is built and stored in the Outbox, and its send is started. Folder counts that change during a
 * check are held by the module until no check runs.
 */
#include "sections/mail/engine/mail_slice.h"

#include "app/settings/app_settings.h"
#include "sections/mail/engine/block_lists.h"
#include "sections/mail/engine/mail_rules_store.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db_table.h"
#include "platform/mime/mime_message.h"

#include <QGuiApplication>
#include <stdexcept>
#include "foundation/dialogs/dyna_mess.h"
#include "sections/mail/engine/mail_commands.h"
#include "sections/mail/engine/mail_forward.h"
#include "sections/mail/engine/mail_reply.h"
#include "sections/mail/engine/mail_feed.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/engine/mail_support.h"

namespace mail {

// Steps, the sending flag and FModule are declared before the two threads in the class, so they
// are built before the threads are handed them and destroyed after them. Reordering the members
// would break this.
TdmMail::TdmMail(Tdm& Module)
    : FModule(Module), FReceive(Module, Steps, Module.MailReceivingFlag()), FSend(Module, Steps, MailSendRunning)
{
    // A check's end, stopped or not, writes what waited while it ran.
    FReceive.SetEnded([this] { writeWaitingCounts(); });
    LoadAddressLists();
}

void TdmMail::writeWaitingCounts()
{
    // Several paths call this at the end of a check. A call that comes while one still runs
    // returns early and leaves the counts for a later call.
    if (MailCheckRunning())
        return;
    // The destructor reaches this through StopMailThreads, where an escaping exception would end
    // the program, so a failed write goes no further.
    try {
        FModule.WriteHeldItemCounts();
    } catch (const std::exception&) {
        // Kept for the next write.
    }
}

TdmMail::~TdmMail()
{
    // The threads stop before the passwords are wiped, because the outcome of a sign-in can still
    // read or change Passwords.
    StopMailThreads();
    Passwords.Wipe();
}

void TdmMail::StopMailThreads()
{
    FReceive.StopAndWait();
    FSend.StopAndWait();
    // A check stopped before its end leaves the kept counts to write now.
    writeWaitingCounts();
}

// Holds nest: each true adds a unit and each false drops one, so two holds need two releases
// before queued steps run again. A release with nothing held does nothing.
void TdmMail::HoldSteps(bool Held)
{
    if (Held)
        FHeldUnits.push_back(std::make_unique<TMailStepUnit>(Steps));
    else if (!FHeldUnits.empty())
        FHeldUnits.pop_back();
}

void TdmMail::EmptyDeletedItemsFolder()
{
    constexpr int kDeleteMail = 102;
    if (!FModule.Connected() || !FModule.SignedIn() || !FModule.HasPermission(kDeleteMail))
        return;
    // An id of zero or less means there is no such folder, and nothing is deleted.
    const int folder = SpecialMailFolderId(FModule, kMailDeleted);
    if (folder <= 0)
        return;
    // The destructor restores the cursor on every way out of the function, exceptions included.
    // Override cursors belong to QGuiApplication, so both ends do nothing in a program that runs
    // on a plain QCoreApplication.
    struct TWaitCursor {
        TWaitCursor()
        {
            if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
                QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        }
        ~TWaitCursor()
        {
            if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
                QGuiApplication::restoreOverrideCursor();
        }
    } busy;
    try {
        EmptyMailFolder(FModule, folder);
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
    }
}

namespace {

// Whether the database is open, signed in to and has its mail tables.
bool ReadyForMail(const Tdm& Module)
{
    // The null test comes first, so a table that was not created reads as unusable. The function
    // takes only a module, which lets a held count write call it without the slice.
    auto usable = [](const std::unique_ptr<TVelmDBTable>& Table) { return Table && Table->GetActive(); };
    return Module.Connected() && Module.SignedIn() && usable(Module.EmailList) && usable(Module.EmailBody) &&
           usable(Module.EmailAccounts) && usable(Module.pop3UIDL);
}

}  // namespace

bool TdmMail::ready() const
{
    return ReadyForMail(FModule);
}

int TdmMail::Pop3ConnectTimeout() const
{
    // A setting of zero or less falls back to the default: 0 gives 10000, while 5000 stays 5000.
    return FModule.Options.POP3ConnectTimeout > 0 ? FModule.Options.POP3ConnectTimeout : 10000;
}

int TdmMail::EnsureDefaultMailFolders()
{
    // A database that takes no writes (a read-only file) shows the folders
    // it has; the user hears of it on the first change, not on opening.
    if (!FModule.FoldersWritable())
        return 0;
    int root = FModule.GetFolderIdByType(kMailTopFolder);
    // Stays 0 unless the user folder is created below, so a database that already has its top
    // folder returns 0.
    int general = 0;
    if (root <= 0) {
        // The top folder comes first because its id is the parent of all the others. If it cannot
        // be added, none of them is.
        root = FModule.AddFolder(0, kMailTopFolder, QString(), 0, 0, 26, QStringLiteral("Mailer"));
        if (root <= 0)
            return 0;
        const struct {
            int Type;
            int Image;
            const char* Name;
        } folders[] = {{kMailSupport, 53, "VLM"},  {kMailInbox, 28, "Inbox"},   {kMailOutbox, 29, "Outbox"},
                       {kMailDrafts, 34, "Drafts"}, {kMailSent, 30, "Sent"},    {kMailDeleted, 31, "Deleted"},
                       {kMailSpam, 33, "Spam"},     {kMailUserFolder, 27, "General"}};
        for (const auto& folder : folders) {
            const int id = FModule.AddFolder(root, folder.Type, QString(), 0, 0, folder.Image,
                                             QString::fromLatin1(folder.Name));
            // The user folder's id goes back to the caller instead of being registered as a
            // special folder. When another folder cannot be added, its id is not registered and
            // the loop goes on with the rest.
            if (folder.Type == kMailUserFolder)
                general = id;
            else if (id > 0)
                FModule.SetSpecialFolderId(folder.Type, id);
        }
    }
    // Covers a database that has an Inbox but no support folder. root is positive here, whether it
    // was found or has just been created, so it can serve as the parent.
    if (SpecialMailFolderId(FModule, kMailInbox) > 0 && SpecialMailFolderId(FModule, kMailSupport) <= 0) {
        const int id = FModule.AddFolder(root, kMailSupport, QString(), 0, 0, 53, QStringLiteral("VLM"));
        if (id > 0)
            FModule.SetSpecialFolderId(kMailSupport, id);
    }
    return general > 0 ? general : 0;
}

TdmMail::TStart TdmMail::StartCheckingMails(TCheckHooks Hooks)
{
    // The one account to check is taken for this start, whether it starts or
    // not, so the next check looks at every account again.
    const int only = CheckOnlyAccountId.exchange(-1);
    // Tested before the accounts are loaded, so ReceiveAccounts is not rebuilt while a check or a
    // send runs.
    if (MailSendRunning.load() || MailCheckRunning())
        return TStart::Busy;
    if (!ready())
        return TStart::NotReady;
    LoadMailAccounts(FModule, Passwords, ReceiveAccounts,
                     [](const TMailAccItemData& A) { return A.Active && !A.POP3Host.trimmed().isEmpty(); });
    // Decided before the support feed is added, so a database without a usable stored account gets
    // NoAccount even when the feed could be reached.
    if (ReceiveAccounts.empty())
        return TStart::NoAccount;
    // Received mail needs its Inbox before the first message comes.
    EnsureDefaultMailFolders();
    // The support feed follows the stored accounts, when the user lets its
    // messages in and the service can be reached.
    QString supportUrl = FModule.Options.CanReceiveVLM ? SupportFeedUrl() : QString();
    if (!supportUrl.isEmpty())
        ReceiveAccounts.push_back(SupportFeedAccount(FModule, supportUrl));
    std::vector<TPop3Account> accounts;
    for (const std::unique_ptr<TMailAccItemData>& record : ReceiveAccounts) {
        // A reference, not a copy: a password typed below stays in the record that ReceiveAccounts
        // keeps.
        TMailAccItemData& a = *record;
        // IMAP accounts are listed but never fetched.
        if ((a.AccountOrder != 0 && a.AccountOrder != 2) || (only != -1 && a.id != only))
            continue;
        TPop3Account account;
        account.Id = a.id;
        account.Kind = a.AccountOrder;
        account.Name = a.Name;
        if (a.AccountOrder == 2) {
            // A feed account has its address in POP3Host and takes no password here, so it is
            // finished before the sign-in part below.
            account.FeedUrl = a.POP3Host;
            account.FolderId = a.FolderId;
            // A stored feed at the support feed's own address is the support
            // feed too; one that merely shares its path is not.
            account.Support = a.id == kSupportAccountId || IsSupportFeedUrl(a.POP3Host, supportUrl);
            accounts.push_back(std::move(account));
            continue;
        }
        bool typed = false;
        if (a.POP3passwordUnreadable) {
            // A missing hook counts as no answer. Either way only this account is skipped, and the
            // loop goes on with the next one.
            std::optional<ruv::TSecretText> answer = Hooks.AskPassword ? Hooks.AskPassword(a, false) : std::nullopt;
            if (!answer)
                continue;
            a.POP3password = std::move(*answer);
            a.POP3passwordUnreadable = false;
            typed = true;
        }
        // Must come after the password is settled, because signInOutcome clones it from the record
        // at this moment.
        account.SignedIn = signInOutcome(a, kPop3PasswordColumn, typed);
        account.Host = a.POP3Host.trimmed().toStdString();
        // A port that is not set takes the standard POP3 port: 0 becomes 110, while 995 stays 995.
        account.Port = a.POP3port > 0 ? a.POP3port : 110;
        account.Security = a.POP3SSLType;
        account.User = a.POP3username.toStdString();
        // The thread gets its own clone, so the record keeps its password when the account is
        // moved away.
        account.Password = a.POP3password.Clone();
        account.KeepOnServer = a.KeepOnServer;
        accounts.push_back(std::move(account));
    }
    supportUrl.fill(QLatin1Char('\0'));
    FReceive.SetRules(receiveRules());
    auto finished = Hooks.Finished;
    const bool started = FReceive.Start(std::move(accounts), Pop3ConnectTimeout(), Hooks.Progress,
                                        [this, finished](const TCheckCounts& Counts) {
                                            // The held counts are written before the caller's
                                            // Finished runs, so whatever it reads from the
                                            // database then includes them.
                                            writeWaitingCounts();
                                            if (finished)
                                                finished(Counts);
                                        });
    // Start can still refuse after the test at the top, and the caller gets the same Busy for
    // both.
    return started ? TStart::Started : TStart::Busy;
}

std::shared_ptr<const TReceiveRules> TdmMail::receiveRules()
{
    LoadMailRules(FModule, MailRules);
    auto rules = std::make_shared<TReceiveRules>();
    // Copies the freshly loaded rules, so later changes to MailRules do not reach the check that
    // is about to start.
    rules->Rules = MailRules;
    rules->CheckBlockLists = FModule.Options.CheckReceivedMailAgainstDNSBL;
    // The sender lists as they stand at each look-up (locked lists, any
    // letter case); the slice outlives the thread.
    rules->InBlacklist = [this](const QString& Address) { return FindInBlacklist(Address) >= 0; };
    rules->InWhitelist = [this](const QString& Address) { return FindInWhitelist(Address) >= 0; };
    rules->DataFolder = DataFilesFolder();
    rules->NameServer = BlockListNameServer();
    return rules;
}

int TdmMail::LoadSendAccounts()
{
    // Returning here leaves SendAccounts as it was, so the 0 means that nothing was loaded, not
    // that the list is empty. A running send keeps its records.
    if (MailSendRunning.load() || !ready())
        return 0;
    LoadMailAccounts(FModule, Passwords, SendAccounts,
                     [](const TMailAccItemData& A) { return A.ActiveSend && !A.SMTPHost.trimmed().isEmpty(); });
    return int(SendAccounts.size());
}

int TdmMail::ChooseSendAccount(const QString& FromAddress, bool& ByDomain) const
{
    // The qualified name reaches the free function; without it the call would find this member
    // again. The result is an index into SendAccounts and holds only until the next
    // LoadSendAccounts.
    return mail::ChooseSendAccount(SendAccounts, FromAddress, ByDomain);
}

bool TdmMail::SendMessageNow(int MessageId, int RepliedId, int AccountIndex, TSendHooks Hooks)
{
    // The index is checked against the present list, since a reload may have made it shorter: with
    // two accounts only 0 and 1 pass.
    if (MailSendRunning.load() || MailCheckRunning() || !ready() || AccountIndex < 0 ||
        AccountIndex >= int(SendAccounts.size()))
        return false;
    TMailAccItemData& a = *SendAccounts[size_t(AccountIndex)];
    bool typed = false;
    // An account that sends without a login never asks for a password, even when its stored one
    // cannot be read.
    if (a.SMTPlogin && a.SMTPpasswordUnreadable) {
        std::optional<ruv::TSecretText> answer = Hooks.AskPassword ? Hooks.AskPassword(a, true) : std::nullopt;
        if (!answer)
            return false;
        a.SMTPpassword = std::move(*answer);
        a.SMTPpasswordUnreadable = false;
        typed = true;
    }
    TSmtpAccount account;
    if (a.SMTPlogin)
        account.SignedIn = signInOutcome(a, kSmtpPasswordColumn, typed);
    account.Name = a.Name;
    account.Host = a.SMTPHost.trimmed().toStdString();
    // The standard SMTP port stands in for one that is not set: 0 becomes 25, while 587 stays 587.
    account.Port = a.SMTPport > 0 ? a.SMTPport : 25;
    account.Security = a.SMTPSSLType;
    account.Login = a.SMTPlogin;
    account.User = a.SMTPusername.toStdString();
    account.Password = a.SMTPpassword.Clone();
    const int timeout = FModule.Options.SMTPConnectTimeout > 0 ? FModule.Options.SMTPConnectTimeout : 10000;
    return FSend.Start(MessageId, RepliedId, std::move(account), timeout, std::move(Hooks.Progress),
                       std::move(Hooks.Finished));
}

std::function<void(bool)> TdmMail::signInOutcome(const TMailAccItemData& Account, const char* Column, bool Typed)
{
    // Compares the text of the column name, not the pointer, so any string with the same
    // characters selects the SMTP fields.
    const bool smtp = std::string_view(Column) == kSmtpPasswordColumn;
    const std::string stored = smtp ? Account.StoredSMTPpassword : Account.StoredPOP3password;
    const bool plain = PasswordFormOf(stored) == TPasswordForm::Plain;
    // A password that was read from storage in a form other than plain needs no follow-up, and the
    // empty function tells the caller so.
    if (!Typed && !plain)
        return {};
    // std::function needs a closure that can be copied, so the cloned secret sits behind a shared
    // pointer and all copies of the callback use one.
    auto password = std::make_shared<ruv::TSecretText>((smtp ? Account.SMTPpassword : Account.POP3password).Clone());
    // Passwords are filed under EntryID, or under the row id when that is empty: id 7 without an
    // EntryID gives the key "7". The callback takes this and the other values by copy, because the
    // account record may be rebuilt before it runs.
    const QString key = Account.EntryID.isEmpty() ? QString::number(Account.id) : Account.EntryID;
    const QString label = Account.Name;
    const int id = Account.id;
    const std::string column = Column;
    return [this, password, key, label, id, column, stored, Typed](bool Accepted) {
        if (!Accepted) {
            // A refused password is asked for again at the next sign-in.
            if (Typed)
                Passwords.ForgetForRun(key, column);
            return;
        }
        if (Typed) {
            Passwords.Remember(key, column, *password, stored, label);
            return;
        }
        // A plain password of an older database that the server took goes
        // into the keyring now, and the column keeps only its reference.
        // Without a keyring it stays as it was: nothing else would keep it.
        if (const std::optional<std::string> moved = Passwords.MoveIntoKeyring(key, column, *password, label)) {
            try {
                // The keyring entry is made first and the column changed second, so the password
                // is in at least one place throughout. When the column write fails or throws, the
                // new entry is dropped and the column still holds the plain password.
                if (!WriteStoredPassword(FModule, id, column.c_str(), *moved))
                    Passwords.Forget(key, column, *moved);
            } catch (const std::exception&) {
                Passwords.Forget(key, column, *moved);
            }
        }
    };
}

TdmMail* MailOf(Tdm& Module)
{
    // The cast relies on the factory below being the one registered, as it makes TdmMail objects.
    // A null slice stays null through it.
    return static_cast<TdmMail*>(Module.Mail());
}

void RegisterMailEngine()
{
    SetMailSliceFactory([](Tdm& Module) { return std::make_unique<TdmMail>(Module); });
}

bool TdmMail::ReplyNow(int Id, const QString& Text, bool All, TSendHooks Hooks, QString& Error)
{
    const QByteArray stored = StoredMessageBytes(FModule, Id);
    if (stored.isEmpty()) {
        Error = QStringLiteral("There is no message %1.").arg(Id);
        return false;
    }
    const MimeMessage original = MimeMessage::parse(stored, MimeMode::Decoded);
    // sendingAddresses also reloads SendAccounts, and storeAndSend then picks from that list by
    // the From address chosen here, so this call has to come first.
    const TReply reply = PrepareReply(original, All, sendingAddresses());
    return storeAndSend(BuildReply(reply, Text), reply.From, Id, std::move(Hooks), Error);
}

bool TdmMail::ForwardNow(int Id, const QString& To, const QString& Text, TSendHooks Hooks, QString& Error)
{
    TStoredMessage row;
    if (!ReadStoredMessage(FModule, Id, row)) {
        Error = QStringLiteral("There is no message %1.").arg(Id);
        return false;
    }
    // Refused before anything is parsed or stored, so a draft leaves no new message in the Outbox.
    if (row.MailType == 1) {
        Error = QStringLiteral("You cannot Forward a Draft Message.");
        return false;
    }
    const MimeMessage original = MimeMessage::parse(row.Bytes, MimeMode::Decoded);
    const TForward forward = PrepareForward(original, sendingAddresses());
    // A forward answers no message, so it passes 0 where ReplyNow passes the id of the original.
    return storeAndSend(BuildForward(forward, To, Text), forward.From, 0, std::move(Hooks), Error);
}

QStringList TdmMail::sendingAddresses()
{
    LoadSendAccounts();
    QStringList addresses;
    for (const auto& account : SendAccounts)
        addresses << account->FromAddress;
    return addresses;
}

bool TdmMail::storeAndSend(const QByteArray& Bytes, const QString& From, int RepliedId, TSendHooks Hooks,
                           QString& Error)
{
    bool byDomain = false;
    // The account is chosen before the message is stored, so an unknown From address leaves
    // nothing behind in the Outbox.
    const int account = ChooseSendAccount(From, byDomain);
    if (account < 0) {
        Error = QStringLiteral("No sending account has the address %1.").arg(From);
        return false;
    }
    const MimeMessage message = MimeMessage::parse(Bytes, MimeMode::Raw);
    TStored result;
    if (!StoreNewMessage(FModule, result, SpecialMailFolderId(FModule, kMailOutbox), 0, -1, false, 0, message)) {
        Error = QStringLiteral("The message cannot be stored.");
        return false;
    }
    // The message is already stored at this point. During a check, for example, the caller gets
    // False and an error, yet the message stays in the Outbox; calling again would store a second
    // one.
    if (!SendMessageNow(result.ListId, RepliedId, account, std::move(Hooks))) {
        Error = QStringLiteral("The message waits in the Outbox: a send cannot start now.");
        return false;
    }
    return true;
}

void TdmMail::WriteOrHoldCounts(const TCountChanges& Changes)
{
    // Without a check the write joins the transaction that the caller has open, so none is started
    // here.
    if (!MailCheckRunning()) {
        WriteCountChanges(FModule, Changes);
        return;
    }
    // Held with the module's other count writes; written in a transaction
    // of its own once the check has ended. The module outlives this slice,
    // so the write holds the module, not the slice.
    Tdm& module = FModule;
    FModule.HoldCountWrite([&module, Changes] {
        // The database may have been closed or signed out of since the write was held. Throwing
        // reports the write as failed instead of touching closed tables.
        if (!ReadyForMail(module))
            throw std::runtime_error("the mail tables are closed");
        module.StartTransaction();
        try {
            WriteCountChanges(module, Changes);
            module.CommitTransaction();
        } catch (...) {
            module.RollbackTransaction();
            throw;
        }
    });
}

TMoveResult TdmMail::MoveMessageKeepingCounts(int Id, int ToFolderId)
{
    FModule.StartTransaction();
    try {
        TMoveResult result = MoveMessages(FModule, {Id}, ToFolderId, {}, false);
        // Counts are written after the move and before the commit, so without a running check a
        // failure in either undoes both.
        WriteOrHoldCounts(result.Counts);
        FModule.CommitTransaction();
        return result;
    } catch (...) {
        FModule.RollbackTransaction();
        throw;
    }
}


}  // namespace mail
