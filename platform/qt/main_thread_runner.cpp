#include "platform/qt/main_thread_runner.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/thread.h"

namespace tivoran::platform {

namespace {

struct RunnerState {
    std::mutex lock;
    std::condition_variable changed;
    bool ended = false;
};

RunnerState& State() {
    static RunnerState state;
    return state;
}

struct PendingStep {
    bool done = false;
    bool ran = false;
    std::exception_ptr error;  // what the step threw, rethrown on the waiting worker
};

bool RunOnQtMainThread(const std::function<void()>& step) {
    QCoreApplication* app = QCoreApplication::instance();
    RunnerState& st = State();
    {
        std::lock_guard l(st.lock);
        if (st.ended || !app) return false;
    }
    if (QThread::currentThread() == app->thread()) {
        step();
        return true;
    }
    auto pending = std::make_shared<PendingStep>();
    const bool posted = QMetaObject::invokeMethod(
        app,
        [pending, step] {
            RunnerState& s = State();
            {
                std::lock_guard l(s.lock);
                if (s.ended || pending->done) return;
            }
            // An exception must not unwind through Qt's event loop, and the worker would wait
            // for ever: it goes back to the worker, whose own handling ends its cycle.
            std::exception_ptr error;
            try {
                step();
            } catch (...) {
                error = std::current_exception();
            }
            std::lock_guard l(s.lock);
            pending->error = error;
            pending->ran = true;
            pending->done = true;
            s.changed.notify_all();
        },
        Qt::QueuedConnection);
    if (!posted) return false;
    std::unique_lock l(st.lock);
    st.changed.wait(l, [&] { return pending->done || st.ended; });
    pending->done = true;  // a step still in the queue must not run after its caller left
    if (pending->error) {
        const std::exception_ptr error = pending->error;
        l.unlock();
        std::rethrow_exception(error);
    }
    return pending->ran;
}

}  // namespace

void InstallMainThreadRunner() {
    {
        std::lock_guard l(State().lock);
        State().ended = false;
    }
    SetMainThreadRunner(RunOnQtMainThread);
}

void EndMainThreadSteps() {
    RunnerState& st = State();
    std::lock_guard l(st.lock);
    st.ended = true;
    st.changed.notify_all();
}

bool WaitForWorkersToEnd(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (RunningWorkerCount() > 0) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

}  // namespace tivoran::platform
