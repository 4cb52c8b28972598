// The real and the manual clock of the drawing controls (see canvas_clock.h).
#include "platform/canvasclock/canvas_clock.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

// Keeps repeating timers by identifier for two clocks. The manual one stores a due time for each
// timer, and Advance steps from one due time to the next, running the callbacks inside the call;
// the real one leaves the ticks to the Qt event loop. In both, starting an identifier again
// replaces its interval and callback.
void TManualClock::StartTimer(int Id, int Interval, std::function<void()> Tick)
{
    // At least 1 ms: with an interval of 0 Due would not move on and Advance would loop forever.
    timers_[Id] = Timer{std::max(1, Interval), now_ + std::max(1, Interval), std::move(Tick)};
}

void TManualClock::Advance(std::int64_t Ms)
{
    const std::int64_t end = now_ + std::max<std::int64_t>(0, Ms);
    for (;;) {
        // The timer due first (by identifier among equals) within the step.
        auto next = timers_.end();
        for (auto it = timers_.begin(); it != timers_.end(); ++it)
            if (it->second.Due <= end && (next == timers_.end() || it->second.Due < next->second.Due))
                next = it;
        if (next == timers_.end())
            break;
        now_ = next->second.Due;
        // Moved on before the tick, which may erase this entry. With interval 100, Advance(250)
        // from 0 ticks at 100 and 200.
        next->second.Due += next->second.Interval;
        const std::function<void()> tick = next->second.Tick;  // the tick may stop its timer
        tick();
    }
    now_ = end;
}

TRealClock::TRealClock() : elapsed_(std::make_unique<QElapsedTimer>())
{
    elapsed_->start();
}

TRealClock::~TRealClock() = default;

std::int64_t TRealClock::Now()
{
    return elapsed_->elapsed();
}

void TRealClock::StartTimer(int Id, int Interval, std::function<void()> Tick)
{
    auto& timer = timers_[Id];
    if (!timer) timer = std::make_unique<QTimer>();
    // Without this a restarted timer would run its earlier callback as well.
    timer->disconnect();
    QObject::connect(timer.get(), &QTimer::timeout, std::move(Tick));
    timer->start(Interval);
}

void TRealClock::StopTimer(int Id)
{
    if (auto it = timers_.find(Id); it != timers_.end()) it->second->stop();
}

bool TRealClock::TimerActive(int Id) const
{
    const auto it = timers_.find(Id);
    return it != timers_.end() && it->second->isActive();
}
