// The clock that the drawing controls (the mind-map canvas, the card grid)
// ask for the time between two presses and for their pan timers. The widgets
// use TRealClock; tests and probes use TManualClock, whose time moves only
// by Advance, so double clicks and timer ticks need no waiting.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

class QElapsedTimer;
class QTimer;

// Milliseconds and timers.
class TCanvasClock {
public:
    virtual ~TCanvasClock() = default;
    virtual std::int64_t Now() = 0;
    // Starts (or restarts) timer Id calling Tick every Interval ms.
    virtual void StartTimer(int Id, int Interval, std::function<void()> Tick) = 0;
    virtual void StopTimer(int Id) = 0;
    virtual bool TimerActive(int Id) const = 0;
};

class TManualClock : public TCanvasClock {
public:
    std::int64_t Now() override { return now_; }
    void StartTimer(int Id, int Interval, std::function<void()> Tick) override;
    void StopTimer(int Id) override { timers_.erase(Id); }
    bool TimerActive(int Id) const override { return timers_.count(Id) != 0; }
    // Moves the time on by Ms, firing each timer at every due time passed,
    // in time order.
    void Advance(std::int64_t Ms);

private:
    struct Timer {
        int Interval;
        std::int64_t Due;
        std::function<void()> Tick;
    };
    std::int64_t now_ = 0;
    std::map<int, Timer> timers_;
};

// Milliseconds since the clock was made, and Qt timers (main thread).
class TRealClock : public TCanvasClock {
public:
    TRealClock();
    ~TRealClock() override;
    std::int64_t Now() override;
    void StartTimer(int Id, int Interval, std::function<void()> Tick) override;
    void StopTimer(int Id) override;
    bool TimerActive(int Id) const override;

private:
    std::unique_ptr<QElapsedTimer> elapsed_;
    std::map<int, std::unique_ptr<QTimer>> timers_;
};
