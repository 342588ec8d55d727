/*
 * Tests WorkerThread's life cycle through small subclasses whose Execute records what happened.
 * Nothing starts until Resume, Execute runs once on a new thread, and RunningWorkerCount falls
 * back to zero once it ends, even after an exception. FreeOnTerminate makes the object delete
 * itself, and Terminate only raises a flag that Execute must poll. Synchronize and
 * RunOnMainThreadAndWait are checked with and without a runner set by SetMainThreadRunner.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "testing/wait_until.h"

namespace tivoran::platform {
namespace {

using namespace std::chrono_literals;

using tivoran::testing::WaitUntil;

// The counters live in the test, not in the object, so they stay readable after a self-freeing
// worker has deleted itself.
class Recorder : public WorkerThread {
  public:
    Recorder(std::atomic<int>& runs, std::atomic<bool>& destroyed)
        : WorkerThread(true), runs_(runs), destroyed_(destroyed) {}
    ~Recorder() override { destroyed_.store(true); }
    // Written on the worker thread and read only after WaitFor has joined it.
    std::thread::id ranOn;

  protected:
    void Execute() override {
        ranOn = std::this_thread::get_id();
        runs_.fetch_add(1);
    }

  private:
    std::atomic<int>& runs_;
    std::atomic<bool>& destroyed_;
};

TEST(WorkerThread, SuspendedUntilResumedAndRunsOnceOnItsOwnThread) {
    std::atomic<int> runs{0};
    std::atomic<bool> destroyed{false};
    {
        Recorder worker(runs, destroyed);
        // The short sleep shows that construction alone started nothing.
        std::this_thread::sleep_for(5ms);
        EXPECT_EQ(runs.load(), 0);
        EXPECT_FALSE(worker.Finished());
        worker.Resume();
        worker.Resume();  // a second Resume starts nothing
        worker.WaitFor();
        EXPECT_TRUE(worker.Finished());
        EXPECT_EQ(runs.load(), 1);
        EXPECT_NE(worker.ranOn, std::this_thread::get_id());
    }
    // The thread was already joined, so the destructor had nothing to wait for.
    EXPECT_TRUE(destroyed.load());
}

TEST(WorkerThread, FreeOnTerminateDeletesTheObjectAfterExecute) {
    std::atomic<int> runs{0};
    std::atomic<bool> destroyed{false};
    auto* worker = new Recorder(runs, destroyed);
    // Must be set before Resume, which reads it once and detaches the thread. Run then deletes the
    // object, so the test never touches worker again.
    worker->FreeOnTerminate = true;
    worker->Resume();
    EXPECT_TRUE(WaitUntil([&] { return destroyed.load(); }));
    EXPECT_EQ(runs.load(), 1);
    // Run lowers the count only after the delete, so waiting for zero also waits for the object to
    // be fully gone.
    EXPECT_TRUE(WaitUntil([] { return RunningWorkerCount() == 0; }));
}

class Looper : public WorkerThread {
  public:
    Looper() : WorkerThread(true) {}
    std::atomic<bool> started{false};

  protected:
    // Terminate only raises a flag; without this poll WaitFor below would never return.
    void Execute() override {
        started.store(true);
        while (!Terminated()) std::this_thread::sleep_for(1ms);
    }
};

TEST(WorkerThread, TerminateAsksExecuteToStopAndTheCountFollows) {
    Looper worker;
    worker.Resume();
    ASSERT_TRUE(WaitUntil([&] { return worker.started.load(); }));
    EXPECT_EQ(RunningWorkerCount(), 1);
    EXPECT_FALSE(worker.Terminated());
    worker.Terminate();
    worker.WaitFor();
    EXPECT_TRUE(worker.Finished());
    EXPECT_EQ(RunningWorkerCount(), 0);
}

class Thrower : public WorkerThread {
  public:
    Thrower() : WorkerThread(true) {}

  protected:
    void Execute() override { throw std::runtime_error("lost connection"); }
};

TEST(WorkerThread, AnExceptionEndsTheThreadNotTheProgram) {
    Thrower worker;
    worker.Resume();
    // Run swallows the exception, so the join returns and the count still drops.
    worker.WaitFor();
    EXPECT_TRUE(worker.Finished());
    EXPECT_EQ(RunningWorkerCount(), 0);
}

class Syncer : public WorkerThread {
  public:
    Syncer() : WorkerThread(true) {}
    bool result = false;
    std::thread::id stepRanOn;

  protected:
    void Execute() override {
        result = Synchronize([this] { stepRanOn = std::this_thread::get_id(); });
    }
};

TEST(MainThreadRunner, WithoutARunnerStepsRunInline) {
    // The runner is global, so each test sets it explicitly and clears it again.
    SetMainThreadRunner(nullptr);
    Syncer worker;
    worker.Resume();
    worker.WaitFor();
    EXPECT_TRUE(worker.result);
    EXPECT_NE(worker.stepRanOn, std::thread::id());
    // A non-default id proves the step ran; differing from the test's id shows it ran inline on
    // the worker.
    EXPECT_NE(worker.stepRanOn, std::this_thread::get_id());
}

TEST(MainThreadRunner, StepsRunOnTheMainThreadWhileTheWorkerWaits) {
    // A tiny main loop: the runner hands the step over and waits for it to be run.
    std::mutex lock;
    std::condition_variable cv;
    // Points at the worker's step object, which stays valid only while the runner waits for ran.
    const std::function<void()>* pending = nullptr;
    bool ran = false;
    SetMainThreadRunner([&](const std::function<void()>& step) {
        std::unique_lock l(lock);
        pending = &step;
        ran = false;
        cv.notify_all();
        // Blocks the worker until the main side has run the step, so Synchronize returns only
        // afterwards.
        cv.wait(l, [&] { return ran; });
        return true;
    });
    Syncer worker;
    worker.Resume();
    {
        std::unique_lock l(lock);
        // The test thread plays the main loop: it waits up to 5 seconds for a step, runs it under
        // the lock, then wakes the runner.
        ASSERT_TRUE(cv.wait_for(l, 5s, [&] { return pending != nullptr; }));
        (*pending)();
        ran = true;
        cv.notify_all();
    }
    worker.WaitFor();
    // Cleared once the worker is done with it, since the lambda refers to this test's locals.
    SetMainThreadRunner(nullptr);
    EXPECT_TRUE(worker.result);
    EXPECT_EQ(worker.stepRanOn, std::this_thread::get_id());
}

TEST(MainThreadRunner, ARunnerThatGaveUpSkipsTheStep) {
    // Returning false means the main thread gave up: RunOnMainThreadAndWait passes that answer
    // back and never calls the step.
    SetMainThreadRunner([](const std::function<void()>&) { return false; });
    bool ran = false;
    EXPECT_FALSE(RunOnMainThreadAndWait([&] { ran = true; }));
    EXPECT_FALSE(ran);
    SetMainThreadRunner(nullptr);
    // With no runner, the step runs inline on the caller and the result is true.
    EXPECT_TRUE(RunOnMainThreadAndWait([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace tivoran::platform
