// The background spam scan; see mail_spam_scan.h.
#include "sections/mail/window/mail_spam_scan.h"

#include "sections/mail/engine/block_lists.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace mail {

namespace {

// Messages read ahead of the look-ups: enough to keep the worker busy,
// few enough that a large folder is never all in memory.
constexpr size_t kReadAhead = 4;

}  // namespace

// Builds the state and the hidden window only; the reader and the worker wait for Start(). A
// negative Count is taken as 0.
TMailSpamScan::TMailSpamScan(int Count, TReader Reader, QString NameServer, QString DataFolder, TFinished Finished,
                             QWidget* ProgressOwner)
    : FCount(std::max(Count, 0)), FReader(std::move(Reader)), FNameServer(std::move(NameServer)),
      FDataFolder(std::move(DataFolder)), FFinished(std::move(Finished))
{
    if (ProgressOwner) {
        // A plain dialog rather than QProgressDialog, whose setValue lets
        // events through while it is modal.
        FProgress = new QDialog(ProgressOwner);
        FProgress->setObjectName(QStringLiteral("SpamCheckProgress"));
        FProgress->setWindowTitle(QStringLiteral("Check Folder For Spam"));
        FProgress->setWindowModality(Qt::WindowModal);
        auto* layout = new QVBoxLayout(FProgress);
        FProgressText = new QLabel(QStringLiteral("Checking Messages..."), FProgress);
        FProgressBar = new QProgressBar(FProgress);
        FProgressBar->setRange(0, FCount);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, FProgress);
        layout->addWidget(FProgressText);
        layout->addWidget(FProgressBar);
        layout->addWidget(buttons);
        FProgress->resize(360, FProgress->sizeHint().height());
        connect(buttons, &QDialogButtonBox::rejected, this, [this] { Cancel(); });
        // Escape and the window's close button cancel too.
        connect(FProgress, &QDialog::rejected, this, [this] { Cancel(); });
    }
}

void TMailSpamScan::showProgress(const QString& Text)
{
    // The bar and the label are raw pointers to children of the dialog, so a null FProgress (no
    // owner, or deleted with it) rules them out too.
    if (!FProgress)
        return;
    FProgressBar->setValue(std::min(FDone, FCount));
    if (!Text.isEmpty())
        FProgressText->setText(Text);
}

TMailSpamScan::~TMailSpamScan()
{
    FStop.store(true);
    FChanged.notify_all();
    // work() uses this object's queue, lock and flag, so the thread has to end before they are
    // destroyed. Calls it has queued to this object are dropped with it.
    if (FWorker.joinable())
        FWorker.join();
    delete FProgress;
}

void TMailSpamScan::Start()
{
    if (FRunning || FWorker.joinable())
        return;
    FRunning = true;
    if (FProgress)
        FProgress->show();
    FWorker = std::thread([this] { work(); });
    // Deferred to the event loop, so the reader is not called from within Start().
    QTimer::singleShot(0, this, [this] { readNext(); });
}

void TMailSpamScan::Cancel()
{
    if (!FRunning)
        return;
    FStop.store(true);
    FChanged.notify_all();
    if (FProgress) {
        FProgressText->setText(QStringLiteral("Stopping..."));
        FProgress->show();  // a rejected dialog hid itself
    }
}

// Reached from its own timer and from scanned(); FReadEnded turns away calls that come late.
// FReader runs without the lock, so the worker can take items meanwhile. With 3 rows of which only
// row 1 is readable, the first turn skips row 0 and queues row 1, and the second skips row 2 and
// ends the reading.
void TMailSpamScan::readNext()
{
    if (FReadEnded)
        return;
    {
        std::lock_guard lock(FLock);
        // After a stop a full queue must not return here, or the end below would not be recorded.
        if (FQueue.size() >= kReadAhead && !FStop.load())
            return;  // scanned() reads on
    }
    std::optional<QStringList> lines;
    int row = -1;
    // Rows skipped cost no look-up: the next readable one is read in this
    // turn, so a whitelisted folder needs no turn per row.
    while (!FStop.load() && FNextRow < FCount && !lines) {
        row = FNextRow++;
        lines = FReader ? FReader(row) : std::nullopt;
        if (!lines)
            ++FDone;
    }
    const bool ended = FStop.load() || FNextRow >= FCount;
    {
        std::lock_guard lock(FLock);
        if (lines && !FStop.load())
            FQueue.push_back({row, std::move(*lines)});
        // Set under the same lock as the push, so the worker cannot see the end without the last
        // item.
        if (ended)
            FNoMoreItems = true;
    }
    FChanged.notify_all();
    if (!FStop.load())
        showProgress({});
    if (ended) {
        FReadEnded = true;
        return;
    }
    QTimer::singleShot(0, this, [this] { readNext(); });
}

void TMailSpamScan::work()
{
    TBlockListResolver resolver(FNameServer);
    const auto stopped = [this] { return FStop.load(); };
    for (;;) {
        TItem item;
        {
            std::unique_lock lock(FLock);
            FChanged.wait(lock, [this] { return FStop.load() || !FQueue.empty() || FNoMoreItems; });
            // An empty queue here means FNoMoreItems; items still waiting at that point are
            // scanned first.
            if (FStop.load() || FQueue.empty())
                break;
            item = std::move(FQueue.front());
            FQueue.pop_front();
        }
        // Looked up outside the lock, so that reading ahead goes on during a slow answer.
        const bool listed = !resolver.ScanLines(item.Lines, FDataFolder, stopped).isEmpty();
        // A look-up during which the stop came is dropped: its row is neither counted nor marked.
        if (FStop.load())
            break;
        // FDone and FMarked belong to the main thread, so the result is posted there.
        QMetaObject::invokeMethod(this, [this, row = item.Row, listed] { scanned(row, listed); },
                                  Qt::QueuedConnection);
    }
    // Posted after the last result to the same object, so workerEnded() runs when FMarked is
    // complete.
    QMetaObject::invokeMethod(this, [this] { workerEnded(); }, Qt::QueuedConnection);
}

void TMailSpamScan::scanned(int Row, bool Listed)
{
    ++FDone;
    if (Listed)
        FMarked.push_back(Row);
    // Names the message next in turn: after the first of 5 it says 2 of 5, and the minimum keeps
    // the last at 5 of 5.
    if (!FStop.load())
        showProgress(QStringLiteral("Checking Message %1 of %2").arg(std::min(FDone + 1, FCount)).arg(FCount));
    if (!FReadEnded)
        readNext();
}

void TMailSpamScan::workerEnded()
{
    if (!FRunning)
        return;
    FRunning = false;
    if (FWorker.joinable())
        FWorker.join();
    if (FProgress)
        FProgress->hide();
    std::sort(FMarked.begin(), FMarked.end());
    const bool stopped = FStop.load();
    // Comes last, when the thread is joined and Running() already answers false.
    if (FFinished)
        FFinished(FMarked, stopped);
}

}  // namespace mail
