#include "platform/thread.h"

#include <mutex>
#include <utility>

namespace tivoran::platform {
namespace {

std::mutex g_runnerLock;
MainThreadRunner g_runner;
std::atomic<int> g_runningWorkers{0};

}  // namespace

void SetMainThreadRunner(MainThreadRunner runner) {
    std::lock_guard lock(g_runnerLock);
    g_runner = std::move(runner);
}

bool RunOnMainThreadAndWait(const std::function<void()>& step) {
    MainThreadRunner runner;
    {
        // A copy, so that the runner may be replaced while a worker waits inside it.
        std::lock_guard lock(g_runnerLock);
        runner = g_runner;
    }
    if (!runner) {
        step();
        return true;
    }
    return runner(step);
}

WorkerThread::WorkerThread(bool createSuspended) {
    // A thread cannot start in this constructor: Execute belongs to the derived object, which
    // does not exist yet. Every object therefore starts with Resume.
    (void)createSuspended;
}

WorkerThread::~WorkerThread() {
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();
    } else {
        Terminate();
        thread_.join();
    }
}

void WorkerThread::Resume() {
    if (started_.exchange(true)) return;
    // Decided here, before the thread exists, so that the thread never reads a field that its
    // creator might still write.
    const bool freeSelf = FreeOnTerminate;
    freeAfterRun_ = freeSelf;
    g_runningWorkers.fetch_add(1);
    std::thread thread(&WorkerThread::Run, this);
    // From here on a self-freeing object may already be gone.
    if (freeSelf) {
        thread.detach();  // the object deletes itself; nobody may join it
    } else {
        thread_ = std::move(thread);
    }
}

void WorkerThread::WaitFor() {
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

void WorkerThread::Run() {
    try {
        Execute();
    } catch (...) {
        // As with the system's threads, an exception ends the thread, not the program.
    }
    const bool freeSelf = freeAfterRun_;
    finished_.store(true);
    // The derived destructor counts as part of the worker: an exit waiting for the count also
    // waits for it. After finished_ an owner may delete a non-freeing object: no member use.
    if (freeSelf) delete this;
    g_runningWorkers.fetch_sub(1);
}

int RunningWorkerCount() {
    return g_runningWorkers.load();
}

}  // namespace tivoran::platform
