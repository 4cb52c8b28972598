// The send thread: one stored message of the Outbox goes out through a
// sending account's SMTP server as it was stored, less its Bcc header. The
// load of the message and its move to Sent are main-thread steps; the
// thread does the network work only.
#pragma once

#include "crypto/engine/secure_buffer.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

class Tdm;

namespace mail {

class TMailSteps;

struct TSmtpAccount {
    QString Name;
    std::string Host;
    int Port = 25;
    int Security = 0;  // 0 plain, 1-5 STARTTLS required (TLS at once on 465)
    bool Login = false;
    std::string User;
    ruv::TSecretText Password;
    // Told on the main thread, in one step, whether the server took the
    // sign-in (a password typed at the prompt is kept only then).
    std::function<void(bool Accepted)> SignedIn;
};

struct TSendResult {
    bool Sent = false;
    QString LastReply;  // the server's reply to the end of DATA
    QString Error;      // never a password
};

// Moves a sent message from its folder into Sent with both folders' counts
// and read counters, and marks RepliedId (when above 0) replied; one
// transaction. With no Sent folder the message stays where it is. False
// when nothing moved.
bool MoveSentMessage(Tdm& Module, int MessageId, int RepliedId);

// Tests: called on the send thread between the server's acceptance and
// the move to Sent (a stop requested there must not undo the send).
void SetMessageAcceptedHook(std::function<void()> Hook);

// The stored message a reply answers: the newest row whose subject is the
// reply's (less its "Re:" marks, or as it stands) and whose Message-ID is
// the reply's In-Reply-To; 0 when none. Engine errors raise.
int FindRepliedMessage(Tdm& Module, const QByteArray& Bytes);

class TSendThread {
public:
    TSendThread(Tdm& Module, TMailSteps& Steps, std::atomic<bool>& Running);
    ~TSendThread();

    // Sends stored message MessageId; the main thread sets the running flag
    // before the thread starts. False when a send runs already.
    bool Start(int MessageId, int RepliedId, TSmtpAccount Account, int ConnectTimeoutMs,
               std::function<void(const QString&)> Progress, std::function<void(const TSendResult&)> Finished);
    void StopAndWait();

private:
    Tdm& FModule;
    TMailSteps& FSteps;
    std::atomic<bool>& FRunning;
    std::atomic<bool> FThreadDone{true};
    std::atomic<unsigned> FRun{0};  // counts the runs started
    std::thread FThread;
};

}  // namespace mail
