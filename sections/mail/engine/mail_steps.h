// TMailSteps: how a mail thread reaches the database. The receive and send
// threads do network work and parsing only; every database read or write
// they need is one step that runs on the main thread, queued by the thread,
// which waits for its answer. A step is one whole unit (a UIDL listing's
// unique-id question, one stored message, one moved message) and never spans
// a network wait.
//
// Main-thread code that lets events through while it holds a located row or
// an open query holds a TMailStepUnit; steps that arrive meanwhile wait until
// the last unit ends. A stop request ends every wait of the thread at once:
// a step not yet begun is answered "stopped" and never runs.
#pragma once

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace mail {

enum class TStepAnswer { Done, Failed, Stopped };

class TMailSteps : public QObject {
public:
    // Made on the main thread; its steps run there.
    explicit TMailSteps(QObject* Parent = nullptr);
    ~TMailSteps() override;

    // From a mail thread: runs Step on the main thread and waits for it.
    // Done when it answered True, Failed when it answered False or threw,
    // Stopped when a stop came before it began (it then never runs). A step
    // that has begun is always waited for, since it may use the caller's
    // values. Called on the main thread, the step runs at once.
    TStepAnswer Run(std::function<bool()> Step);
    // As Run, for a step that must follow what a server has done already
    // (a sent message's move to Sent): a stop never skips it; it runs on
    // the main thread's next look, within the stop's own wait too.
    TStepAnswer RunEvenAfterStop(std::function<bool()> Step);
    // Runs Work on the main thread later, without waiting (progress texts).
    void Post(std::function<void()> Work);
    // From a mail thread, as its last call: ends run ThisRun of a thread
    // whose runs CurrentRun counts. Without a stop request Running is
    // cleared and Finished (when set) runs in one step on the main thread,
    // so whoever sees Running clear finds the run's end handled (its summary
    // shown, its commands enabled again); after a stop Running is cleared at
    // once and Finished never runs. A step that runs after a newer run began
    // leaves Running to that run.
    // EvenAfterStop: Finished runs after a stop too (a message the server
    // took is reported), once the main thread comes to it.
    void FinishRun(std::atomic<bool>& Running, const std::atomic<unsigned>& CurrentRun, unsigned ThisRun,
                   std::function<void()> Finished, bool EvenAfterStop = false);

    // Any thread: the stop request, and its reset before a new run.
    void RequestStop();
    bool StopRequested() const { return FStop.load(); }
    void ClearStop() { FStop.store(false); }
    // For the line client's stop check.
    const std::atomic<bool>& StopFlag() const { return FStop; }

    // Main thread: waits until Finished answers True, running the steps that
    // come meanwhile (with a stop requested they are answered at once).
    void WaitFor(const std::function<bool()>& Finished);

    // Main thread: the units held now.
    int UnitsHeld() const { return FUnits; }

private:
    friend class TMailStepUnit;
    struct TPending;
    TStepAnswer queue(std::function<bool()> Step, bool EvenAfterStop);
    void drain();
    void unitEnded();

    std::atomic<bool> FStop{false};
    std::mutex FLock;
    std::condition_variable FChanged;
    std::deque<std::shared_ptr<TPending>> FQueue;
    int FUnits = 0;
};

// A main-thread database unit: no step runs while one is held.
class TMailStepUnit {
public:
    explicit TMailStepUnit(TMailSteps& Steps);
    ~TMailStepUnit();
    TMailStepUnit(const TMailStepUnit&) = delete;
    TMailStepUnit& operator=(const TMailStepUnit&) = delete;

private:
    TMailSteps& FSteps;
};

}  // namespace mail
