// Processes events until a condition holds or a time-out passes (Qt's test library is not
// linked into these tests).
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

namespace tivoran::platform::testing {

template <typename Condition>
bool WaitUntil(Condition condition, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace tivoran::platform::testing
