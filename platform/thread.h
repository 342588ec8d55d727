// A worker thread in the manner of the system's threads: created suspended, started once with
// Resume, runs Execute once, may free itself when Execute returns, and can run a step on the
// main thread and wait for it (Synchronize).
#pragma once

#include <atomic>
#include <functional>
#include <thread>

namespace tivoran::platform {

// How Synchronize reaches the main thread. The GUI installs one that posts to the Qt event loop
// and waits; it must return false without running the step once the main loop has ended, so a
// worker never waits for ever at exit. Without one, steps run inline on the calling thread
// (tests of the check cycle without widgets).
using MainThreadRunner = std::function<bool(const std::function<void()>& step)>;
void SetMainThreadRunner(MainThreadRunner runner);
// Runs `step` on the main thread and waits for it; false when it was skipped.
bool RunOnMainThreadAndWait(const std::function<void()>& step);

class WorkerThread {
  public:
    // The thread always starts with Resume, also for createSuspended false: a C++ base class
    // cannot start a virtual Execute before the derived object is complete.
    explicit WorkerThread(bool createSuspended);
    virtual ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Starts the thread of a suspended object (once).
    void Resume();
    // Asks Execute to stop at its next test of Terminated().
    void Terminate() { terminated_.store(true); }
    bool Terminated() const { return terminated_.load(); }
    // When set before Resume, the object deletes itself after Execute returns.
    bool FreeOnTerminate = false;
    // Waits for Execute to return (only for objects that do not free themselves).
    void WaitFor();
    // Whether Execute has returned.
    bool Finished() const { return finished_.load(); }

  protected:
    virtual void Execute() = 0;
    // Runs `step` on the main thread and waits for it.
    bool Synchronize(const std::function<void()>& step) { return RunOnMainThreadAndWait(step); }

  private:
    void Run();
    std::atomic<bool> started_{false};
    bool freeAfterRun_ = false;  // FreeOnTerminate as it was at Resume
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

// Number of worker threads whose Execute is running, for a bounded wait at exit.
int RunningWorkerCount();

}  // namespace tivoran::platform
