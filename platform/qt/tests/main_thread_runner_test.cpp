/*
 * Tests the main-thread runner. A worker hands a step to RunOnMainThreadAndWait and blocks, and
 * the main thread, polling in WaitUntil, runs it. The tests check that the step runs on the
 * application's thread, that an exception comes back to the worker, and that after
 * EndMainThreadSteps callers get false and queued steps never run. A second suite checks that
 * WaitForWorkersToEnd waits for WorkerThread objects only up to its limit.
 */
#include "platform/qt/main_thread_runner.h"

#include <gtest/gtest.h>

#include "platform/qt/tests/wait_until.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <stdexcept>
#include <thread>

#include "platform/thread.h"

namespace tivoran::platform {
namespace {

TEST(MainThreadRunnerTest, StepRunsOnTheMainThreadAndTheWorkerWaits) {
    InstallMainThreadRunner();
    std::atomic<bool> done{false};
    bool ran = false, onMain = false;
    std::thread worker([&] {
        ran = RunOnMainThreadAndWait(
            [&] { onMain = QThread::currentThread() == QCoreApplication::instance()->thread(); });
        done = true;
    });
    // Polling here rather than joining at once lets the main thread serve the worker's queued
    // step.
    EXPECT_TRUE(testing::WaitUntil([&] { return done.load(); }, 5000));
    worker.join();
    EXPECT_TRUE(ran);
    EXPECT_TRUE(onMain);
    // On the main thread itself the step runs at once.
    bool inline_ = false;
    EXPECT_TRUE(RunOnMainThreadAndWait([&] { inline_ = true; }));
    EXPECT_TRUE(inline_);
}

TEST(MainThreadRunnerTest, ExceptionOfAStepReachesTheWorker) {
    InstallMainThreadRunner();
    std::atomic<bool> done{false};
    bool caught = false;
    std::thread worker([&] {
        try {
            // The exception thrown on the main thread is rethrown here in the worker.
            RunOnMainThreadAndWait([] { throw std::runtime_error("step failed"); });
        } catch (const std::runtime_error&) {
            caught = true;
        }
        done = true;
    });
    EXPECT_TRUE(testing::WaitUntil([&] { return done.load(); }, 5000));
    worker.join();
    EXPECT_TRUE(caught);
    // The loop goes on serving steps.
    std::atomic<bool> ran{false};
    // A step after the failing one shows the runner still serves.
    std::thread next([&] { ran = RunOnMainThreadAndWait([] {}); });
    EXPECT_TRUE(testing::WaitUntil([&] { return ran.load(); }, 5000));
    next.join();
}

TEST(MainThreadRunnerTest, AfterTheLoopEndedWaitingAndLaterStepsAreSkipped) {
    InstallMainThreadRunner();
    std::atomic<bool> waiting{false}, returned{false};
    std::atomic<bool> ran{false};
    bool answer = true;
    // The main thread does not process events while the worker asks: the step stays queued.
    std::thread worker([&] {
        waiting = true;
        answer = RunOnMainThreadAndWait([&] { ran = true; });
        returned = true;
    });
    while (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Gives the worker time to be blocked inside the call with its step queued, since the main
    // thread runs no events meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // This must release the blocked worker, with false, or the join below would never return.
    EndMainThreadSteps();
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_FALSE(answer);
    QCoreApplication::processEvents();  // the queued step must not run late
    EXPECT_FALSE(ran);
    std::thread later([&] { answer = RunOnMainThreadAndWait([&] { ran = true; }); });
    later.join();
    EXPECT_FALSE(answer);
    EXPECT_FALSE(ran);
    SetMainThreadRunner(nullptr);
}

}  // namespace
}  // namespace tivoran::platform

namespace tivoran::platform {
namespace {

// A worker that ends when told to terminate, or after `hangMs` when it ignores the request.
class SlowWorker : public WorkerThread {
  public:
    SlowWorker(bool obey, int hangMs) : WorkerThread(true), obey_(obey), hangMs_(hangMs) {}

  protected:
    void Execute() override {
        // Polls in 5 ms steps: an obeying worker ends within about 5 ms of Terminate, one that
        // ignores it after about hangMs.
        for (int waited = 0; waited < hangMs_; waited += 5) {
            if (obey_ && Terminated()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

  private:
    bool obey_;
    int hangMs_;
};

TEST(ExitWaitTest, WaitsForATerminatedWorkerButOnlyForABoundedTime) {
    SlowWorker obeying(true, 10000);
    obeying.Resume();
    obeying.Terminate();
    EXPECT_TRUE(WaitForWorkersToEnd(std::chrono::milliseconds(3000)));
    obeying.WaitFor();

    SlowWorker stuck(false, 400);
    stuck.Resume();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(WaitForWorkersToEnd(std::chrono::milliseconds(50)));
    // The 350 ms bound, under the worker's 400 ms, shows the wait gave up near its 50 ms limit.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(350));
    stuck.WaitFor();
    // With both workers ended, a zero limit already returns true.
    EXPECT_TRUE(WaitForWorkersToEnd(std::chrono::milliseconds(0)));
}

}  // namespace
}  // namespace tivoran::platform
