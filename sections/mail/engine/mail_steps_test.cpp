// The end of a mail thread's run: the running flag clears in the same
// main-thread step that handles the end, never before it; a stop clears it
// at once without the handler; a run started meanwhile keeps its flag.
#include "sections/mail/engine/mail_steps.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Pumps the main thread's events until Done or a minute has gone.
bool pumpUntil(const std::function<bool()>& Done)
{
    QDeadlineTimer deadline(60000);
    while (!Done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return Done();
}

TEST(MailSteps, TheRunningFlagClearsOnlyWithTheEndOfTheRunHandled)
{
    mail::TMailSteps steps;
    std::atomic<bool> running{true};
    std::atomic<unsigned> runs{1};
    bool handled = false;
    bool handledWhenCleared = false;
    std::thread worker([&] {
        steps.FinishRun(running, runs, 1, [&] {
            handled = true;
        });
    });
    worker.join();
    // The thread is gone, the end not handled yet: the flag still holds.
    EXPECT_TRUE(running.load());
    ASSERT_TRUE(pumpUntil([&] {
        if (!running.load()) {
            handledWhenCleared = handled;
            return true;
        }
        return false;
    }));
    EXPECT_TRUE(handledWhenCleared);
}

TEST(MailSteps, AStopClearsTheFlagAtOnceAndANewerRunKeepsItsOwn)
{
    mail::TMailSteps steps;
    std::atomic<bool> running{true};
    std::atomic<unsigned> runs{1};
    bool handled = false;
    steps.RequestStop();
    std::thread stopped([&] { steps.FinishRun(running, runs, 1, [&] { handled = true; }); });
    stopped.join();
    EXPECT_FALSE(running.load());
    QCoreApplication::processEvents();
    EXPECT_FALSE(handled);

    // The end of run 1 handled after run 2 began: run 2 is still running.
    steps.ClearStop();
    running.store(true);
    std::thread late([&] { steps.FinishRun(running, runs, 1, [&] { handled = true; }); });
    late.join();
    runs.store(2);
    ASSERT_TRUE(pumpUntil([&] { return handled; }));
    EXPECT_TRUE(running.load());
}

}  // namespace
