// A session bus of the test's own: a dbus-daemon that the test suite starts, so that what
// speaks to the desktop over D-Bus is tried without a desktop and without disturbing one.
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDBusConnection>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

namespace tivoran::platform::testing {

class PrivateSessionBus {
  public:
    // Before the first use of the session bus in this process (a suite's set-up); the address
    // stays empty without a dbus-daemon.
    static void Start() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty()) return;
        daemon_ = new QProcess;
        daemon_->start(daemon, {"--session", "--nofork", "--print-address=1"});
        if (!daemon_->waitForReadyRead(5000)) return;
        address_ = QString::fromUtf8(daemon_->readLine()).trimmed();
        qputenv("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    }
    static void Stop() {
        if (!daemon_) return;
        daemon_->kill();
        daemon_->waitForFinished();
        delete daemon_;
        daemon_ = nullptr;
    }
    static const QString& Address() { return address_; }

  private:
    static inline QProcess* daemon_ = nullptr;
    static inline QString address_;
};

// A suite on the private bus; each test is skipped where no dbus-daemon is installed.
class PrivateSessionBusTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { PrivateSessionBus::Start(); }
    static void TearDownTestSuite() { PrivateSessionBus::Stop(); }
    void SetUp() override {
        if (PrivateSessionBus::Address().isEmpty()) GTEST_SKIP() << "no dbus-daemon";
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());
    }
};

}  // namespace tivoran::platform::testing
