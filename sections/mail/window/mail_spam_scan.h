// "Check Folder For Spam" as a background scan: the main thread reads the
// listed messages from the database in steps (one per turn of the event
// loop, a few ahead of the look-ups), a worker thread asks the block lists
// about their relays, and a progress window with Cancel shows how far it
// is. Cancel, or destroying the scan (the window closing), ends it within
// one name server question's wait; the rows found until then are reported.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class QDialog;
class QLabel;
class QProgressBar;
class QWidget;

namespace mail {

class TMailSpamScan : public QObject {
public:
    // The lines of the message of list row Row, read on the main thread;
    // nothing skips the row (whitelisted, gone).
    using TReader = std::function<std::optional<QStringList>(int Row)>;
    // The rows whose relays a list names, in list order, and whether the
    // scan was stopped before its end. Runs on the main thread, once.
    using TFinished = std::function<void(const std::vector<int>& Marked, bool Stopped)>;

    // Rows 0..Count-1; NameServer and DataFolder as TBlockListResolver and
    // ScanLines take them. ProgressOwner: the window the progress window
    // belongs to (none: no progress window, as in tests).
    TMailSpamScan(int Count, TReader Reader, QString NameServer, QString DataFolder, TFinished Finished,
                  QWidget* ProgressOwner = nullptr);
    ~TMailSpamScan() override;  // stops and joins; Finished does not run then
    TMailSpamScan(const TMailSpamScan&) = delete;
    TMailSpamScan& operator=(const TMailSpamScan&) = delete;

    void Start();
    // Asks the scan to end; Finished follows once the worker's question
    // under way is answered (or times out).
    void Cancel();
    bool Running() const { return FRunning; }
    // The progress window (null without an owner).
    QDialog* Progress() const { return FProgress; }

private:
    struct TItem {
        int Row = -1;
        QStringList Lines;
    };
    void readNext();
    void work();
    void scanned(int Row, bool Listed);
    void workerEnded();
    void showProgress(const QString& Text);

    const int FCount;
    TReader FReader;
    const QString FNameServer, FDataFolder;
    TFinished FFinished;
    QPointer<QDialog> FProgress;
    QLabel* FProgressText = nullptr;
    QProgressBar* FProgressBar = nullptr;

    // Main thread only.
    int FNextRow = 0;
    int FDone = 0;
    bool FRunning = false;
    bool FReadEnded = false;
    std::vector<int> FMarked;

    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<TItem> FQueue;  // read and waiting for the worker
    bool FNoMoreItems = false;
    std::atomic<bool> FStop{false};
    std::thread FWorker;
};

}  // namespace mail
