// The send thread: one stored message of the Outbox goes out through a
// sending account's SMTP server as it was stored, less its Bcc header. The
// load of the message and its move to Sent are main-thread steps; the
// thread does the network work only.
#pragma once

#include "crypto/engine/secure_buffer.h"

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
    int Security = 0;  // 0 plain, 1-5 STARTTLS required
    bool Login = false;
    std::string User;
    ruv::TSecretText Password;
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
