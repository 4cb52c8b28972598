/*
 * Fetches new messages of POP3 and feed accounts on a receive thread and stores them in the mail
 * database. TReceiveThread takes the accounts in turn; for each POP3 or feed account the check
 * asks which ids are unknown, downloads those messages and lets TAccountMatcher apply the rules.
 * Network and rule work stays on the receive thread, while database work is handed to the main
 * thread through TMailSteps. A stop request is tested between the stages and ends a check without
 * counting an error. The results of all accounts gather in one TCheckCounts.
 */
#include "sections/mail/engine/mail_check.h"

#include "app/datamodule/dm.h"
#include "platform/mailtransfer/mail_transfer.h"
#include "platform/mime/mime_message.h"
#include "sections/mail/engine/block_lists.h"
#include "sections/mail/engine/mail_feed.h"
#include "sections/mail/engine/mail_rule_match.h"
#include "sections/mail/engine/mail_steps.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/engine/mail_summary.h"

#include <QStringList>
#include <QUrl>

#include <optional>
#include <set>

namespace mail {

namespace {

QString Reason(const std::exception& Error)
{
    return QString::fromStdString(Error.what());
}

// A static inside a function is built on first use, so a hook can be set during start-up in any
// order. Hooks are assigned without a lock, and postDetail tests the progress hook on the receive
// thread, so they must be set while no check is running.
std::function<void(int, int)>& storedHook()
{
    static std::function<void(int, int)> hook;
    return hook;
}

std::function<void(const TCheckProgress&)>& progressHook()
{
    static std::function<void(const TCheckProgress&)> hook;
    return hook;
}

// Atomic because it may be set on one thread while a feed check reads it on another; 30000 is half
// a minute.
std::atomic<int> gFeedTimeoutMs{30000};

std::function<bool(const MimeMessage&, int)>& alertHook()
{
    static std::function<bool(const MimeMessage&, int)> hook;
    return hook;
}

// The alert line of a message just stored, when its rule or the hook asks
// for one.
void noteAlert(TCheckCounts& Counts, const MimeMessage& Message, int Mode, bool RuleAsks)
{
    // The hook is asked only when the rule did not already call for an alert. A feed item gives an
    // empty sender and only its subject.
    if (RuleAsks || (alertHook() && alertHook()(Message, Mode)))
        AddAlertLine(Counts.AlertList, Counts.AlertCount, Mode == 0 ? Message.from().text() : QString(),
                     Message.subject());
}

// The matcher's answer for one message, made on the receive thread, with
// the folders it names resolved in the store's main-thread step.
constexpr int kDefaultFolderMark = -1000;
// Rules are matched on the receive thread, where the special folders cannot be looked up, so these
// negative marks travel in place of folder ids until decidedFolder resolves them on the main
// thread.
constexpr int kSpamFolderMark = -1001;

// The default values describe a message that no rule touched: default folder, no flag, no colour,
// no alert.
struct TRuleDecision {
    int FolderId = kDefaultFolderMark;
    int FlagId = -1;
    bool SetFlag = false;
    int Colour = 0;
    bool Alert = false;
};

// The block-list look-ups of one account's messages.
class TAccountMatcher {
public:
    // Keeps the pointer and references without copying, so rules, steps and account must outlive
    // the matcher. Rules may be null. The resolver exists only when the rules ask for block-list
    // checks.
    TAccountMatcher(const TReceiveRules* Rules, TMailSteps& Steps, const TPop3Account& Account)
        : FRules(Rules), FSteps(Steps), FAccount(Account)
    {
        if (FRules && FRules->CheckBlockLists)
            FResolver = std::make_unique<TBlockListResolver>(FRules->NameServer);
    }
    // Mode 0 a POP3 message, 2 a feed item (into the account's folder).
    TRuleDecision Decide(const MimeMessage& Message, int Mode)
    {
        TRuleDecision decision;
        if (!FRules)
            return decision;
        TMailRuleContext context;
        context.Mode = Mode;
        // The Inbox gets the same mark as the default folder, so a rule that names the Inbox puts
        // a POP3 message into the Inbox but a feed item into its account's folder.
        context.DefaultFolderId = kDefaultFolderMark;
        context.InboxId = kDefaultFolderMark;
        context.SpamId = kSpamFolderMark;
        context.CheckReceivedMailAgainstDNSBL = FRules->CheckBlockLists;
        context.AccountName = FAccount.Name;
        context.AccountHost = Mode == 2 ? FAccount.FeedUrl : QString::fromStdString(FAccount.Host);
        context.InBlacklist = FRules->InBlacklist;
        context.InWhitelist = FRules->InWhitelist;
        // Gives an empty answer when no resolver was made. The stop test is passed along so that a
        // series of look-ups can be cut short.
        context.ScanHeaders = [this](const QStringList& Lines) {
            if (!FResolver)
                return QString();
            return FResolver->ScanLines(Lines, FRules->DataFolder, [this] { return FSteps.StopRequested(); });
        };
        const TMailRuleOutcome outcome = ApplyMailRules(FRules->Rules, RuleTextsOf(Message), context);
        // The outcome is reduced to consistent values: a folder counts only with PutInFolder, and
        // a flag only with a valid id. SetFlag with FlagId -1 therefore becomes no flag at all,
        // and a colour below 1 becomes 0.
        decision.FolderId = outcome.PutInFolder ? outcome.FolderId : kDefaultFolderMark;
        decision.SetFlag = outcome.SetFlag && outcome.FlagId >= 0;
        decision.FlagId = decision.SetFlag ? outcome.FlagId : -1;
        decision.Colour = outcome.MessageColor >= 1 ? outcome.MessageColor : 0;
        decision.Alert = outcome.ShowInAlert;
        return decision;
    }

private:
    const TReceiveRules* FRules;
    TMailSteps& FSteps;
    const TPop3Account& FAccount;
    std::unique_ptr<TBlockListResolver> FResolver;
};

// The folder a decision sends a message to, on the main thread: a rule's
// folder that is gone, like no decision, gives Default.
int decidedFolder(Tdm& Module, const TRuleDecision& Decision, int Default)
{
    if (Decision.FolderId == kDefaultFolderMark)
        return Default;
    if (Decision.FolderId == kSpamFolderMark) {
        const int spam = SpecialMailFolderId(Module, kMailSpam);
        // Without a spam folder the message goes to the default folder and is not lost.
        return spam > 0 ? spam : Default;
    }
    QString name;
    Module.GetFolderName(Decision.FolderId, name);
    return name.isEmpty() ? Default : Decision.FolderId;
}

// Posts the progress detail of an account to the main thread.
void postDetail(TMailSteps& Steps, const QString& Account, int Max, int Position, int Image)
{
    // Tested here so that nothing is queued when nobody listens, and again in the posted call
    // because the hook may have been cleared by the time it runs.
    if (!progressHook() || Steps.StopRequested())
        return;
    // Captured by value, since the posted call can run after this function has returned.
    const TCheckProgress progress{Account, Max, Position, Image};
    Steps.Post([progress] {
        if (progressHook())
            progressHook()(progress);
    });
}

}  // namespace

void SetCheckProgressHook(std::function<void(const TCheckProgress&)> Hook) { progressHook() = std::move(Hook); }

void SetAlertLineHook(std::function<bool(const MimeMessage& Message, int Mode)> Hook) { alertHook() = std::move(Hook); }

void SetStoredMessageHook(std::function<void(int FolderId, int MessageId)> Hook) { storedHook() = std::move(Hook); }

void SetFeedFetchTimeout(int Milliseconds) { gFeedTimeoutMs.store(Milliseconds); }

// Checks one feed: download, parse, ask for the unknown ids, then store item by item. A failure is
// counted once and ends this account's check; items already stored stay stored.
void CheckFeedAccount(Tdm& Module, TMailSteps& Steps, const TPop3Account& Account,
                      const std::function<void(const QString&)>& Progress, TCheckCounts& Counts,
                      const TReceiveRules* Rules)
{
    TAccountMatcher matcher(Rules, Steps, Account);
    auto fail = [&](const QString& Why) {
        ++Counts.Errors;
        Counts.ErrorTexts << Account.Name + QStringLiteral(": ") + Why;
        Counts.LastError = Why;
    };
    postDetail(Steps, Account.Name, 0, 0, 0);
    Progress(QStringLiteral("Getting Feed: ") + FeedUrlRoot(Account.FeedUrl) + QStringLiteral("..."));
    TFeedFetchOptions options;
    options.TimeoutMs = gFeedTimeoutMs.load();
    options.SupportOnly = Account.Support;
    const TFeedDownload download = DownloadFeed(Account.FeedUrl, Steps.StopFlag(), options);
    // A stop is tested before the error text, so an interrupted download is not reported as a
    // failure.
    if (download.Stopped || Steps.StopRequested())
        return;
    if (!download.Error.isEmpty()) {
        fail(download.Error);
        return;
    }
    // Any status other than 200 that came without an error text ends the check quietly, with no
    // error counted.
    if (download.Status != 200)
        return;
    Feed feed;
    try {
        FeedLimits limits;
        // The parser gets the same size limit as the download, so a body that was accepted there
        // is not refused here for its size.
        limits.maxBytes = options.MaxBytes;
        // Relative addresses stand against the address that answered; the
        // support feed's without its query, which holds the credential.
        QString base = download.Url;
        if (Account.Support)
            base = QUrl(base).adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
        feed = ParseFeed(download.Body, limits, base);
    } catch (const std::exception& error) {
        fail(Reason(error));
        return;
    }
    postDetail(Steps, Account.Name, 0, 0, 1);
    Progress(QStringLiteral("Checking messages..."));
    if (Steps.StopRequested())
        return;
    // The feed's address as its items carry it: the support feed's without
    // its query, which holds the registration number.
    QString shownUrl = TrimFeedUrl(Account.FeedUrl);
    if (Account.Support)
        shownUrl = QUrl(shownUrl).adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment)
                       .toString();
    // Kept parallel to feed.items: ids[i] belongs to item i in the loop below.
    std::vector<std::string> ids;
    for (const FeedItem& item : feed.items)
        ids.push_back(FeedItemUid(item));
    std::vector<std::string> unknown;
    // The step writes to a local variable by reference, which relies on Run returning only when
    // the step is over. Any answer but Done means there is no list to work with.
    if (Steps.Run([&] {
            unknown = UnknownPop3Uids(Module, ids);
            return true;
        }) != TStepAnswer::Done)
        return;
    std::set<std::string> wanted(unknown.begin(), unknown.end());
    const int mailType = Account.Support ? 3 : 2;
    for (qsizetype i = 0; i < feed.items.size() && !Steps.StopRequested(); ++i) {
        const std::string& uid = ids[size_t(i)];
        // An id met twice in one feed is stored once.
        if (!wanted.erase(uid))
            continue;
        Progress(QStringLiteral("Getting new message %1").arg(Counts.Stored + 1));
        std::optional<MimeMessage> message;
        try {
            // The item is turned into a MIME message so that the rules and the store can treat it
            // like received mail.
            message = MimeMessage::parse(BuildFeedItemMessage(feed.items[i], shownUrl, uid), MimeMode::Raw);
        } catch (const std::exception& error) {
            fail(Reason(error));
            return;
        }
        const TRuleDecision decision = matcher.Decide(*message, 2);
        bool stored = false;
        const TStepAnswer answer = Steps.Run([&] {
            // An account without a folder of its own falls back to the Inbox.
            const int home = Account.FolderId > 0 ? Account.FolderId : SpecialMailFolderId(Module, kMailInbox);
            const int folder = decidedFolder(Module, decision, home);
            TStored result;
            stored = StoreReceivedMessage(Module, result, folder, decision.FlagId, decision.SetFlag, decision.Colour,
                                          *message, mailType, uid);
            if (stored && storedHook())
                storedHook()(folder, result.ListId);
            if (stored)
                noteAlert(Counts, *message, 2, decision.Alert);
            return stored;
        });
        // Tested before stored, which is also false when the step never ran; otherwise a stop
        // would be counted as a storing error.
        if (answer == TStepAnswer::Stopped)
            return;
        if (!stored) {
            fail(QStringLiteral("a feed item could not be stored"));
            return;
        }
        ++Counts.Stored;
    }
}

// Checks one POP3 account: sign in, list the ids, then retrieve, store and, unless the account
// keeps its mail on the server, mark each new message for removal. A single bad message is counted
// and skipped, whereas a connection or protocol error goes to the handlers at the end and finishes
// the account.
void CheckPop3Account(Tdm& Module, TMailSteps& Steps, const TPop3Account& Account, int ConnectTimeoutMs,
                      const std::function<void(const QString&)>& Progress, TCheckCounts& Counts,
                      const TReceiveRules* Rules)
{
    TAccountMatcher matcher(Rules, Steps, Account);
    auto fail = [&](const QString& Why) {
        ++Counts.Errors;
        Counts.ErrorTexts << Account.Name + QStringLiteral(": ") + Why;
        Counts.LastError = Why;
    };
    auto detail = [&](int Max, int Position, int Image) { postDetail(Steps, Account.Name, Max, Position, Image); };
    zt::net::LineClientOptions options;
    options.connectTimeoutMs = ConnectTimeoutMs;
    // Lets the client notice a stop during its own network work, when the tests in this function
    // cannot run.
    options.stopRequested = [&Steps] { return Steps.StopRequested(); };
    zt::mail::Pop3Client client(options);
    try {
        detail(0, 0, 0);
        Progress(QStringLiteral("Connecting to %1...").arg(QString::fromStdString(Account.Host)));
        client.connect(Account.Host, Account.Port, Account.Security);
        auto tellSignIn = [&](bool Accepted) {
            // The callback is optional. It runs as a step, so the sign-in result is reported on
            // the main thread.
            if (Account.SignedIn)
                Steps.Run([&] {
                    Account.SignedIn(Accepted);
                    return true;
                });
        };
        try {
            client.login(Account.User, Account.Password);
        } catch (const zt::mail::MailError& error) {
            // Only an answer from the server counts as a rejected sign-in. A failure of another
            // kind says nothing about the password, so it goes on to the outer handler without
            // that report.
            if (error.kind() == zt::mail::MailError::Kind::Server || error.kind() == zt::mail::MailError::Kind::Refused)
                tellSignIn(false);
            throw;
        }
        tellSignIn(true);
        // Each pair holds the message number, which is valid for this session only, and the unique
        // id, which stays the same between sessions and is what the database compares.
        const std::vector<std::pair<int, std::string>> listing = client.uniqueIds();
        std::vector<std::string> ids;
        ids.reserve(listing.size());
        for (const auto& entry : listing)
            ids.push_back(entry.second);
        std::vector<std::string> unknown;
        if (Steps.Run([&] {
                unknown = UnknownPop3Uids(Module, ids);
                return true;
            }) != TStepAnswer::Done) {
            client.disconnect();
            return;
        }
        const std::set<std::string> wanted(unknown.begin(), unknown.end());
        int done = 0;
        for (const auto& [number, listedUid] : listing) {
            // A structured binding cannot be captured by every compiler.
            const std::string& uid = listedUid;
            if (!wanted.count(uid))
                continue;
            // Counts attempts, not successes: with three new messages of which the second is
            // unreadable, the text still runs from 1 to 3 of 3 while Stored grows by 2.
            ++done;
            detail(int(wanted.size()), done, 1);
            Progress(QStringLiteral("Receiving message %1 of %2...").arg(done).arg(wanted.size()));
            const std::string bytes = client.retrieve(number);
            // A stop during the transfer discards the message before it is parsed or stored.
            if (Steps.StopRequested())
                break;
            std::optional<MimeMessage> message;
            try {
                message = MimeMessage::parse(QByteArray::fromStdString(bytes), MimeMode::Raw);
            } catch (const std::exception& error) {
                fail(QStringLiteral("message %1 cannot be read: %2").arg(number).arg(Reason(error)));
                // The message is neither stored nor removed, so it stays on the server and its id
                // is still unknown at the next check.
                continue;
            }
            const TRuleDecision decision = matcher.Decide(*message, 0);
            bool stored = false;
            const TStepAnswer answer = Steps.Run([&] {
                const int folder = decidedFolder(Module, decision, SpecialMailFolderId(Module, kMailInbox));
                TStored result;
                stored = StoreReceivedMessage(Module, result, folder, decision.FlagId, decision.SetFlag,
                                              decision.Colour, *message, 0, uid);
                if (stored && storedHook())
                    storedHook()(folder, result.ListId);
                if (stored)
                    noteAlert(Counts, *message, 0, decision.Alert);
                return stored;
            });
            if (answer == TStepAnswer::Stopped)
                break;
            if (!stored) {
                fail(QStringLiteral("message %1 could not be stored").arg(number));
                continue;
            }
            ++Counts.Stored;
            // Reached only after the message has been stored, so one that failed to parse or store
            // is never marked for removal.
            if (!Account.KeepOnServer)
                client.remove(number);
        }
        if (Steps.StopRequested()) {
            // POP3 servers delete marked messages only when the session ends with QUIT, so a
            // stopped check disconnects instead and leaves the removals undone.
            client.disconnect();
            return;
        }
        client.quit();
    } catch (const zt::mail::MailError& error) {
        client.disconnect();
        // An error that follows a stop request is most likely caused by it, so it is not counted.
        if (!Steps.StopRequested())
            fail(Reason(error));
    } catch (const std::exception& error) {
        client.disconnect();
        if (!Steps.StopRequested())
            fail(Reason(error));
    }
}

TReceiveThread::TReceiveThread(Tdm& Module, TMailSteps& Steps) : FModule(Module), FSteps(Steps), FRunning(FOwnRunning)
{
}

// Uses a running flag owned by the caller, so several receivers can share one and only one of them
// runs at a time. The flag must outlive this object.
TReceiveThread::TReceiveThread(Tdm& Module, TMailSteps& Steps, std::atomic<bool>& Running)
    : FModule(Module), FSteps(Steps), FRunning(Running)
{
}

TReceiveThread::~TReceiveThread()
{
    // A std::thread that is still joinable when destroyed would end the process, so the run is
    // stopped and joined first.
    StopAndWait();
}

bool TReceiveThread::Start(std::vector<TPop3Account> Accounts, int ConnectTimeoutMs,
                           std::function<void(const QString&)> Progress,
                           std::function<void(const TCheckCounts&)> Finished)
{
    // Tests and sets the flag in one operation, so of two simultaneous calls only one starts; the
    // other returns false and its accounts are dropped.
    if (FRunning.exchange(true))
        return false;
    // The last run may be over without its thread having been joined, and assigning to a joinable
    // std::thread ends the process.
    if (FThread.joinable())
        FThread.join();
    // Cleared only after the old thread is gone, so that thread cannot miss its stop request.
    FSteps.ClearStop();
    FThreadDone.store(false);
    const unsigned run = ++FRun;
    // The thread works on its own accounts and on the rules as they were at the start, so later
    // changes to FRules wait for the next run. The lambda is mutable because it wipes the account
    // passwords.
    FThread = std::thread([this, run, accounts = std::move(Accounts), ConnectTimeoutMs, Progress = std::move(Progress),
                           Finished = std::move(Finished), rules = FRules, ended = FEnded]() mutable {
        auto post = [this, &Progress](const QString& Text) {
            if (Progress && !FSteps.StopRequested())
                FSteps.Post([Progress, Text] { Progress(Text); });
        };
        // Shared, because the Finished call that reads the counts can run after this thread
        // function has returned.
        auto counts = std::make_shared<TCheckCounts>();
        for (const TPop3Account& account : accounts) {
            if (FSteps.StopRequested())
                break;
            // Accounts of any other kind, such as IMAP with 1, are passed over.
            if (account.Kind == 2)
                CheckFeedAccount(FModule, FSteps, account, post, *counts, rules.get());
            else if (account.Kind == 0)
                CheckPop3Account(FModule, FSteps, account, ConnectTimeoutMs, post, *counts, rules.get());
        }
        // Reached after a stop as well, so the plain passwords are wiped before the end of the run
        // is announced.
        for (TPop3Account& account : accounts)
            account.Password.Clear();
        FSteps.FinishRun(FRunning, FRun, run,
                         Finished ? std::function<void()>([counts, Finished] { Finished(*counts); }) : std::function<void()>());
        if (ended)
            FSteps.Post(ended);
        // Has to stay the last statement: StopAndWait takes it to mean that the thread needs
        // nothing more from the main thread.
        FThreadDone.store(true);
    });
    return true;
}

void TReceiveThread::StopAndWait()
{
    if (!FThread.joinable())
        return;
    FSteps.RequestStop();
    // The receive thread may be inside a step that needs the main thread, so the wait goes through
    // FSteps first; joining at once could leave both waiting for each other.
    FSteps.WaitFor([this] { return FThreadDone.load(); });
    FThread.join();
    FRunning.store(false);
}

}  // namespace mail
