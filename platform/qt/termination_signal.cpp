/*
 * Turns SIGINT, SIGTERM and SIGHUP into a callback run by the event loop, through a self-pipe. The
 * handler writes the signal number as one byte into a non-blocking pipe. A QSocketNotifier on the
 * read end drains the pipe and calls the callback on the thread that installed it.
 */
#include "platform/qt/termination_signal.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>

namespace tivoran::platform {

namespace {

// The write end of the self-pipe: a signal handler may only write a byte.
int g_signalPipe[2] = {-1, -1};

void OnSignal(int signalNumber) {
    // write may change errno, so it is restored for the code the signal interrupted.
    const int savedErrno = errno;
    const char byte = static_cast<char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

void CallOnTerminationSignal(std::function<void()> onSignal) {
    // Once the pipe exists, a later call installs nothing; if pipe2 fails, nothing is installed
    // either.
    if (g_signalPipe[0] >= 0 || ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier =
        new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
                     [callback = std::move(onSignal)] {
                         char bytes[16];
                         // Drains every queued byte, so several signals arriving together end in a
                         // single callback.
                         while (::read(g_signalPipe[0], bytes, sizeof bytes) > 0) {
                         }
                         callback();
                     });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls the signal interrupted instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(signalNumber, &action, nullptr);
}

}  // namespace tivoran::platform
