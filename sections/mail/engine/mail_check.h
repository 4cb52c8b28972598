// A mail check as the receive thread runs it, POP3 accounts and feeds:
// network work and parsing on the thread, every database read and write one
// main-thread step (TMailSteps). The unique-id question for a whole listing is one step;
// storing a message, recording its unique id and counting it in its folder is
// one more, and DELE follows only when that step succeeded and the account
// does not keep its messages on the server.
#pragma once

#include "sections/mail/engine/mail_rules.h"

#include "crypto/engine/secure_buffer.h"

#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class MimeMessage;
class Tdm;

namespace mail {

class TMailSteps;

// What the thread needs of one account (read on the main thread): a POP3
// mailbox (Kind 0) or a feed (Kind 2, Host unused).
struct TPop3Account {
    int Id = 0;
    int Kind = 0;
    QString Name;
    // Feeds: the address fetched, the folder its items go to (0: the
    // Inbox), and for the support feed (MailType 3) the address it is
    // fetched from, which holds the registration number.
    QString FeedUrl;
    int FolderId = 0;
    bool Support = false;
    std::string Host;
    int Port = 110;
    int Security = 0;  // 0 plain, 1-5 TLS from the start
    std::string User;
    ruv::TSecretText Password;
    bool KeepOnServer = false;
    // Told on the main thread, in one step, whether the server took the
    // sign-in (a password typed at the prompt is kept only then).
    std::function<void(bool Accepted)> SignedIn;
};

struct TCheckCounts {
    int Stored = 0;
    int Errors = 0;
    QStringList ErrorTexts;  // "<account>: <reason>", never a password
    QString LastError;       // the last reason alone, for the summary
    // Lines about stored messages that asked for an alert (at most four).
    QString AlertList;
    int AlertCount = 0;
};

// What the main thread does with each message a check stored (the mail
// window lists it when its folder is on screen); runs inside the store's
// step. Empty: nothing.
void SetStoredMessageHook(std::function<void(int FolderId, int MessageId)> Hook);

// Whether a stored message asks for a line in the end-of-check alert (the
// mail rules' "show in alert"; Mode 0 mail, 2 feed items); runs inside the
// store's step. Empty: no message asks.
void SetAlertLineHook(std::function<bool(const MimeMessage& Message, int Mode)> Hook);

// What the progress window shows beside the status text: the account, the
// number of messages to fetch and the one being fetched, and the picture
// (0 connecting, 1 receiving). Posted to the main thread, never waited for.
struct TCheckProgress {
    QString Account;
    int Max = 0, Position = 0, Image = 0;
};
void SetCheckProgressHook(std::function<void(const TCheckProgress&)> Hook);

// What the mail rules and the spam checks of a check work with: the rules
// as loaded when it started, the sender lists' look-ups (safe to call from
// the thread), and the block lists' switch, zones folder and name server.
struct TReceiveRules {
    std::vector<TMailRuleData> Rules;
    bool CheckBlockLists = false;
    std::function<bool(const QString& Address)> InBlacklist, InWhitelist;
    QString DataFolder;   // where "dnsbl.txt" is looked for at each look-up
    QString NameServer;   // "host:port" in place of the system's; empty: the system's
};

// Checks one account on the calling (worker) thread. Progress is posted to
// the main thread without waiting. Each message goes where the rules send
// it (Rules null: the Inbox), with the matched rule's flag and colour, and
// into the alert when its rule asks for that (or the alert hook says so).
void CheckPop3Account(Tdm& Module, TMailSteps& Steps, const TPop3Account& Account, int ConnectTimeoutMs,
                      const std::function<void(const QString&)>& Progress, TCheckCounts& Counts,
                      const TReceiveRules* Rules = nullptr);

// Checks one feed account on the calling (worker) thread: its download,
// its items parsed, each new one stored into the account's folder (MailType
// 3 for the support feed, else 2) with its unique id and folder count in one
// step. A status other than 200 skips it without an error; a failed
// download, a feed that cannot be read and a failed store count one error.
// The support feed's address is never put into a text.
void CheckFeedAccount(Tdm& Module, TMailSteps& Steps, const TPop3Account& Account,
                      const std::function<void(const QString&)>& Progress, TCheckCounts& Counts,
                      const TReceiveRules* Rules = nullptr);
// The download options of feed checks (tests shorten the time-out).
void SetFeedFetchTimeout(int Milliseconds);

// The receive thread: checks its accounts one after the other, then calls
// Finished on the main thread. The main thread sets the running flag before
// the thread starts, so a second start in between finds it set; it clears in
// the main-thread step that calls Finished (TMailSteps::FinishRun).
class TReceiveThread {
public:
    TReceiveThread(Tdm& Module, TMailSteps& Steps);
    // Running: the flag the thread sets and clears (the data module's
    // receiving flag, so every reader sees one state).
    TReceiveThread(Tdm& Module, TMailSteps& Steps, std::atomic<bool>& Running);
    ~TReceiveThread();  // stops and joins
    // Runs on the main thread after every run's end, stopped or not (the
    // counts that waited are written then).
    void SetEnded(std::function<void()> Ended) { FEnded = std::move(Ended); }

    // False when a check runs already.
    bool Start(std::vector<TPop3Account> Accounts, int ConnectTimeoutMs,
               std::function<void(const QString&)> Progress, std::function<void(const TCheckCounts&)> Finished);
    // The rules the next Start's messages go through (none: the Inbox).
    void SetRules(std::shared_ptr<const TReceiveRules> Rules) { FRules = std::move(Rules); }
    bool Running() const { return FRunning.load(); }
    // Asks the thread to stop and waits for its end, answering its steps
    // meanwhile (with "stopped").
    void StopAndWait();

private:
    Tdm& FModule;
    TMailSteps& FSteps;
    std::atomic<bool> FOwnRunning{false};
    std::atomic<bool>& FRunning;
    std::function<void()> FEnded;
    std::atomic<bool> FThreadDone{true};
    std::atomic<unsigned> FRun{0};  // counts the runs started
    std::thread FThread;
    std::shared_ptr<const TReceiveRules> FRules;
};

}  // namespace mail
