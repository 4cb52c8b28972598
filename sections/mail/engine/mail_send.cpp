/*
 * Sends one stored message over SMTP on a thread of its own and files it once the server has
 * accepted it. Database work and callbacks go through the TMailSteps object, while the network
 * exchange runs on the thread itself. After an accepted send the original of a reply is looked up
 * if the caller did not name it; then the message moves to the Sent folder and the original is
 * marked as replied to, in one transaction. One running flag admits a single send at a time, and a
 * finished thread is joined by the next start or by StopAndWait.
 */
#include "sections/mail/engine/mail_send.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "platform/mailtransfer/mail_transfer.h"
#include "platform/mime/mime_message.h"
#include "sections/mail/engine/mail_steps.h"
#include "sections/mail/engine/mail_store.h"

#include <memory>
#include <vector>
#include <stdexcept>

namespace mail {

namespace {

// A static inside the function is built on first use, so the hook can be set from other static
// initialisers. The send thread reads it without a lock; set it only while no send is running.
std::function<void()>& sentHook()
{
    static std::function<void()> hook;
    return hook;
}

}  // namespace

void SetMessageAcceptedHook(std::function<void()> Hook) { sentHook() = std::move(Hook); }

// Returns the id of the stored message that Bytes answers, or 0 when there is no In-Reply-To, no
// connection or no match. The subject narrows the search in the table, and only those candidates
// are loaded and parsed for their Message-ID.
int FindRepliedMessage(Tdm& Module, const QByteArray& Bytes)
{
    const MimeMessage reply = MimeMessage::parse(Bytes, MimeMode::Raw);
    const QString answered = reply.headers().value("In-Reply-To").trimmed();
    if (answered.isEmpty() || !Module.Connected())
        return 0;
    // The original's subject is the reply's less its "Re:" marks (a reply
    // keeps a subject that has one); its Message-ID, in the stored bytes
    // only, tells it apart from others of that subject.
    QString subject = reply.subject().trimmed();
    // Taken before the marks are removed, since the original may itself be a reply. For "Re: Re:
    // Plan" the query looks for "Plan" and for "Re: Re: Plan".
    const QString full = CutText(subject);
    while (subject.startsWith(QLatin1String("re:"), Qt::CaseInsensitive))
        subject = subject.mid(3).trimmed();
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText("SELECT id FROM EmailList WHERE Subject = :plain OR Subject = :full ORDER BY id DESC");
    query.ParamByName("plain").SetAsWideString(CutText(subject).toStdU16String());
    query.ParamByName("full").SetAsWideString(full.toStdU16String());
    query.Open();
    // The ids are collected and the query closed before the first message is loaded, so no result
    // set stays open during those reads. They run from the highest id down, so the latest match
    // wins.
    std::vector<int> candidates;
    for (; !query.GetEof(); query.Next())
        candidates.push_back(query.GetAsInteger("id"));
    query.Close();
    for (const int id : candidates) {
        const QByteArray stored = StoredMessageBytes(Module, id);
        if (!stored.isEmpty() && MimeMessage::parse(stored, MimeMode::Raw).messageId() == answered)
            return id;
    }
    return 0;
}

// Moves the message to Sent, carries its read count along and marks the original, all or nothing.
// Without a Sent folder the replied mark is still committed, but the answer is false. Errors are
// not raised; they end in a rollback and false.
bool MoveSentMessage(Tdm& Module, int MessageId, int RepliedId)
{
    TVelmDBTable& list = *Module.EmailList;
    const int sent = SpecialMailFolderId(Module, kMailSent);
    Module.StartTransaction();
    try {
        if (sent > 0) {
            // Locate also makes this the table's current row, from which HasReadMU is read below.
            if (!list.Locate("id", TVariant::FromInteger(MessageId)))
                throw std::runtime_error("The sent message is gone.");
            const int group = Module.UserSignedIn ? Module.CurrentUser.EmailGroup : 0;
            // Read before the move, while the table still stands on this message.
            const bool read = (list.GetAsLongWord("HasReadMU") & ReadMask(group)) != 0;
            int from = 0;
            if (!Module.MoveItemToFolder(QStringLiteral("EmailList"), MessageId, sent, &from))
                throw std::runtime_error("The sent message was not moved.");
            // A message already read counts in its folder's read counter for the group, so that
            // count moves too: one less where it came from, one more in Sent. An unread message
            // changes neither.
            if (read) {
                const std::string column = ReadCounterColumn(group).toStdString();
                AddToFolderCounter(Module, from, column, -1);
                AddToFolderCounter(Module, sent, column, 1);
            }
        }
        // An original that is no longer there is no failure; the message is moved without a mark.
        if (RepliedId > 0 && list.Locate("id", TVariant::FromInteger(RepliedId))) {
            list.Edit();
            list.SetAsBoolean("HasRepliedTo", true);
            if (!list.Post())
                throw std::runtime_error("The replied mark was not written.");
        }
    } catch (...) {
        // An edit left open by the failure is dropped before the rollback. Should Cancel itself
        // raise, the rollback must still run, hence the inner catch.
        try {
            list.Cancel();
            Module.Folders->Cancel();
        } catch (...) {
        }
        Module.RollbackTransaction();
        return false;
    }
    // The commit stands first so that it runs whether or not there is a Sent folder.
    return Module.CommitTransaction() && sent > 0;
}

// All three are kept as references and used by the thread, so they must outlive this object.
TSendThread::TSendThread(Tdm& Module, TMailSteps& Steps, std::atomic<bool>& Running)
    : FModule(Module), FSteps(Steps), FRunning(Running)
{
}

// Destroying a std::thread that is still joinable ends the program, so the thread has to be joined
// first.
TSendThread::~TSendThread()
{
    StopAndWait();
}

// Returns false without starting anything when a run is already marked in the running flag;
// otherwise true, with the outcome delivered later through Finished.
bool TSendThread::Start(int MessageId, int RepliedId, TSmtpAccount Account, int ConnectTimeoutMs,
                        std::function<void(const QString&)> Progress, std::function<void(const TSendResult&)> Finished)
{
    // Testing and setting in one atomic step keeps two starts from both getting through.
    if (FRunning.exchange(true))
        return false;
    // An earlier run may have ended without being joined, and assigning to a joinable std::thread
    // ends the program.
    if (FThread.joinable())
        FThread.join();
    // A stop asked for in an earlier run would otherwise end this one at once.
    FSteps.ClearStop();
    FThreadDone.store(false);
    const unsigned run = ++FRun;
    FThread = std::thread([this, run, MessageId, RepliedId, account = std::move(Account), ConnectTimeoutMs,
                           Progress = std::move(Progress), Finished = std::move(Finished)]() mutable {
        auto result = std::make_shared<TSendResult>();
        // The step gets its own copies of Progress and Text, as it may run after the thread's
        // locals are gone. Nothing is posted once a stop is requested.
        auto post = [this, &Progress](const QString& Text) {
            if (Progress && !FSteps.StopRequested())
                FSteps.Post([Progress, Text] { Progress(Text); });
        };
        std::string bytes;
        // An empty message makes the step answer false, so it is reported like one that could not
        // be read and no connection is made.
        if (FSteps.Run([&] {
                bytes = StoredMessageBytes(FModule, MessageId).toStdString();
                return !bytes.empty();
            }) != TStepAnswer::Done) {
            result->Error = QStringLiteral("The message to send cannot be read.");
        } else {
            zt::net::LineClientOptions options;
            options.connectTimeoutMs = ConnectTimeoutMs;
            options.stopRequested = [this] { return FSteps.StopRequested(); };
            zt::mail::SmtpClient client(options);
            zt::mail::SmtpAccount smtp;
            smtp.host = account.Host;
            smtp.port = account.Port;
            smtp.securityCode = account.Security;
            smtp.login = account.Login;
            smtp.user = account.User;
            // The client gets a pointer to the password and not a copy; account must stay alive
            // and uncleared until send has returned.
            smtp.password = &account.Password;
            zt::mail::SignInOutcome signIn = zt::mail::SignInOutcome::NotTried;
            smtp.signIn = &signIn;
            // A failed send raises, which leaves Sent false and the message where it was.
            try {
                post(QStringLiteral("Connecting to %1...").arg(QString::fromStdString(account.Host)));
                result->LastReply = QString::fromStdString(client.send(smtp, bytes));
                result->Sent = true;
            } catch (const std::exception& error) {
                result->Error = QString::fromStdString(error.what());
            }
            if (result->Sent) {
                // The server has the message: whatever stop came meanwhile,
                // it leaves the Outbox and its original is marked, so it is
                // never sent twice.
                post(QStringLiteral("Message sent."));
                // Runs on this thread, after the server's acceptance and before the message is
                // moved.
                if (sentHook())
                    sentHook()();
                FSteps.RunEvenAfterStop([&] {
                    // A reply sent later from the Outbox finds its original
                    // again through its In-Reply-To.
                    int replied = RepliedId;
                    // If the search raises, the message must still leave the Outbox, so only the
                    // replied mark is given up.
                    if (replied <= 0) {
                        try {
                            replied = FindRepliedMessage(FModule, QByteArray::fromStdString(bytes));
                        } catch (const std::exception&) {
                            replied = 0;
                        }
                    }
                    return MoveSentMessage(FModule, MessageId, replied);
                });
            }
            // Reported whether or not the message was sent, since a refused sign-in is itself an
            // outcome the account's owner object needs; without an attempt there is nothing to
            // tell.
            if (signIn != zt::mail::SignInOutcome::NotTried && account.SignedIn)
                FSteps.Run([&] {
                    account.SignedIn(signIn == zt::mail::SignInOutcome::Accepted);
                    return true;
                });
        }
        // Reached after a send and after a failed one alike, because the exceptions of send are
        // caught above.
        account.Password.Clear();
        // The result is shared with the callback, which may run after this thread's function has
        // ended.
        FSteps.FinishRun(FRunning, FRun, run,
                         Finished ? std::function<void()>([result, Finished] { Finished(*result); }) : std::function<void()>(),
                         result->Sent);
        // Set last, because StopAndWait takes it as the sign that the thread needs no more steps.
        FThreadDone.store(true);
    });
    return true;
}

// Waits through FSteps before joining, because the thread may still be waiting for a step, such as
// the move after an accepted send; joining at once could leave each side waiting for the other.
// Without a thread to join it does nothing.
void TSendThread::StopAndWait()
{
    if (!FThread.joinable())
        return;
    FSteps.RequestStop();
    FSteps.WaitFor([this] { return FThreadDone.load(); });
    FThread.join();
    FRunning.store(false);
}

}  // namespace mail
