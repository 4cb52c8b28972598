/*
 * Lets worker threads have steps run on the thread that owns a TMailSteps object, and wait for the
 * answer. A worker queues a step and sleeps; the owning thread takes steps in order from its event
 * loop, or from WaitFor when it is itself waiting for a worker to end. One lock guards the queue
 * and the step states, and one condition wakes both sides. A stop request answers steps that have
 * not begun, except those queued to run even after a stop, and units hold the queue back while
 * they exist.
 */
#include "sections/mail/engine/mail_steps.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <chrono>

namespace mail {

// Shared by the waiting worker and drain, so it lives until both have let go. State moves from
// Waiting through Running to Answered, or straight to Answered when a stop overtakes it.
struct TMailSteps::TPending {
    enum class TState { Waiting, Running, Answered };
    std::function<bool()> Step;
    bool EvenAfterStop = false;
    TState State = TState::Waiting;
    TStepAnswer Answer = TStepAnswer::Stopped;
};

TMailSteps::TMailSteps(QObject* Parent) : QObject(Parent) {}

TMailSteps::~TMailSteps()
{
    // Wakes workers that still wait in queue, so that they do not sleep on.
    RequestStop();
}

namespace {

TStepAnswer RunStep(const std::function<bool()>& Step)
{
    try {
        // A step that returns false and one that throws give the same answer, so no exception
        // crosses from one thread to the other.
        return Step() ? TStepAnswer::Done : TStepAnswer::Failed;
    } catch (...) {
        return TStepAnswer::Failed;
    }
}

}  // namespace

TStepAnswer TMailSteps::Run(std::function<bool()> Step)
{
    // Only an early way out: a stop that comes after this test is caught by the wait in queue or
    // by drain.
    if (FStop.load())
        return TStepAnswer::Stopped;
    return queue(std::move(Step), false);
}

TStepAnswer TMailSteps::RunEvenAfterStop(std::function<bool()> Step)
{
    return queue(std::move(Step), true);
}

TStepAnswer TMailSteps::queue(std::function<bool()> Step, bool EvenAfterStop)
{
    // On the owning thread the step runs at once. Queuing it and waiting would block the very
    // thread that has to run it.
    if (QThread::currentThread() == thread())
        return RunStep(Step);
    auto pending = std::make_shared<TPending>();
    pending->Step = std::move(Step);
    pending->EvenAfterStop = EvenAfterStop;
    std::unique_lock lock(FLock);
    FQueue.push_back(pending);
    QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
    // A main thread in WaitFor sleeps on the same condition: it takes the
    // step now rather than at its next look.
    FChanged.notify_all();
    // A stop releases the worker only while its step is still Waiting. Once the step runs, the
    // worker waits for the answer, so anything the step refers to in the worker's frame stays
    // alive.
    FChanged.wait(lock, [&] {
        return pending->State == TPending::TState::Answered ||
               (FStop.load() && !pending->EvenAfterStop && pending->State == TPending::TState::Waiting);
    });
    if (pending->State == TPending::TState::Waiting) {
        // Taken out under the same lock, so drain cannot start a step whose caller has already
        // left.
        std::erase(FQueue, pending);
        return TStepAnswer::Stopped;
    }
    return pending->Answer;
}

void TMailSteps::Post(std::function<void()> Work)
{
    QMetaObject::invokeMethod(this, std::move(Work), Qt::QueuedConnection);
}

void TMailSteps::FinishRun(std::atomic<bool>& Running, const std::atomic<unsigned>& CurrentRun, unsigned ThisRun,
                           std::function<void()> Finished, bool EvenAfterStop)
{
    if (StopRequested()) {
        // Cleared directly, because the thread that asked for the stop may be blocked waiting and
        // would not get to a posted call.
        Running.store(false);
        if (EvenAfterStop && Finished)
            Post(std::move(Finished));
        return;
    }
    // A stop asked after this point finds the step queued: the stop's wait
    // has cleared the flag already, and a run started since keeps its own.
    Post([&Running, &CurrentRun, ThisRun, Finished = std::move(Finished)] {
        // A late finish must not clear the flag of a newer run: when run 3 ends after run 4 has
        // begun, the flag stays set, but the Finished of run 3 is still called.
        if (CurrentRun.load() == ThisRun)
            Running.store(false);
        if (Finished)
            Finished();
    });
}

void TMailSteps::RequestStop()
{
    {
        // The flag is set under the lock so that a worker between testing its condition and going
        // to sleep cannot miss the wake-up.
        std::lock_guard lock(FLock);
        FStop.store(true);
    }
    FChanged.notify_all();
}

void TMailSteps::drain()
{
    // Steps stay queued while a unit exists; the end of the last unit posts a new drain for them.
    if (FUnits > 0)
        return;
    for (;;) {
        std::shared_ptr<TPending> pending;
        {
            std::lock_guard lock(FLock);
            if (FQueue.empty())
                return;
            pending = FQueue.front();
            FQueue.pop_front();
            if (FStop.load() && !pending->EvenAfterStop) {
                pending->State = TPending::TState::Answered;
                pending->Answer = TStepAnswer::Stopped;
            } else {
                pending->State = TPending::TState::Running;
            }
        }
        if (pending->State == TPending::TState::Running) {
            // Runs without the lock, so other threads can queue steps or ask for a stop meanwhile.
            const TStepAnswer answer = RunStep(pending->Step);
            std::lock_guard lock(FLock);
            pending->Answer = answer;
            pending->State = TPending::TState::Answered;
        }
        FChanged.notify_all();
        // The step just run may have opened a unit, so this is tested again before the next one is
        // taken.
        if (FUnits > 0)
            return;
    }
}

void TMailSteps::WaitFor(const std::function<bool()>& Finished)
{
    while (!Finished()) {
        drain();
        // Delivers the queued calls of this thread, such as those from Post, without handling user
        // input.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        std::unique_lock lock(FLock);
        // The time limit is needed because Finished may turn true without anyone signalling this
        // condition.
        FChanged.wait_for(lock, std::chrono::milliseconds(20), [this] { return !FQueue.empty(); });
    }
}

void TMailSteps::unitEnded()
{
    // Posted rather than called, so the held steps run from the event loop and not inside the
    // destructor of the unit.
    if (--FUnits == 0)
        QMetaObject::invokeMethod(this, [this] { drain(); }, Qt::QueuedConnection);
}

TMailStepUnit::TMailStepUnit(TMailSteps& Steps) : FSteps(Steps)
{
    ++FSteps.FUnits;
}

TMailStepUnit::~TMailStepUnit()
{
    FSteps.unitEnded();
}

}  // namespace mail
