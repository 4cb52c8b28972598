// Status checks and small downloads of web addresses, on Qt's network
// access with the system's proxy settings and full certificate and host
// name checks. A check asks once and reads at most 2,048 bytes; it follows
// no redirect, so a moved page answers 302, which counts as 200. A download
// follows redirects. The
// bookmark editor and the bookmarks window check addresses with it, and the
// data module's CheckURL and DownloadURL stand on it.
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QIODevice;

// The status an answer stands for: 302 as 200, the rest as it is.
int CheckedUrlStatus(int HttpStatus);

// One check at a time, without blocking: Start asks, Done gets the status
// (0 when no connection was made or no answer came within the time-out)
// later on the thread that started it. Cancel drops a running check; its
// Done is not called. Freeing the check cancels it.
class TUrlStatusCheck {
public:
    TUrlStatusCheck();
    ~TUrlStatusCheck();
    TUrlStatusCheck(const TUrlStatusCheck&) = delete;
    TUrlStatusCheck& operator=(const TUrlStatusCheck&) = delete;

    // REQUIRES: not Running().
    void Start(const QString& URL, std::function<void(int Status)> Done);
    void Cancel();
    bool Running() const;

    // How long a check waits for an answer (30 seconds unless set).
    int TimeoutMs = 30000;

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

// The same check waited for in a local event loop (input to the program's
// windows is held back meanwhile; they stay painted).
int CheckUrlStatus(const QString& URL, int TimeoutMs = 30000);

// GETs URL with the extra request Headers ("Name: value" lines), the user
// agent "Zentavo 3" and no cache, following redirects that stay as safe as
// the address (a redirect's final answer counts). On status 200 or 302 the
// body goes to Stream (ReadOnce: at most Bytes bytes of it). The status with
// 302 as 200; 0 without a connection or an answer within TimeoutMs.
int DownloadUrl(QIODevice& Stream, const QString& URL, qint64 Bytes, bool ReadOnce, const QString& Headers,
                int TimeoutMs = 30000);
