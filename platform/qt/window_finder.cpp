/*
 * Lets one process bring forward a window of another running process through per-user local
 * sockets named by class name and process id. RegisterFindableWindow listens on such a socket and
 * answers a "forward" line by raising the window and replying "ok". BringForwardWindowOfClass
 * tries every other process's socket of that class in turn and stops at the first that replies
 * "ok". A socket whose connection is refused is deleted as a leftover.
 */
#include "platform/qt/window_finder.h"

#include <unistd.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QWidget>

#include "platform/folders.h"

namespace tivoran::platform {

namespace {

// Bounds each single wait of the finder (connect, write, each read), so an unresponsive window
// costs about a second per step.
constexpr int kAnswerTimeoutMs = 1000;
const QByteArray kRequest = "forward\n";
const QByteArray kAnswer = "ok\n";

QString SocketPrefix(const QString& className) {
    return QStringLiteral("window-") + className + QStringLiteral("-");
}

QString SocketFolder() {
    return QString::fromStdString(RuntimeDir());
}

void BringForward(QWidget* window) {
    if (!window || !window->isVisible()) return;  // a hidden window stays hidden
    if (window->isMinimized()) window->showNormal();
    window->raise();
    window->activateWindow();
}

}  // namespace

void RegisterFindableWindow(QWidget* window, const QString& className) {
    const QString path =
        SocketFolder() + SocketPrefix(className) + QString::number(static_cast<qint64>(getpid()));
    QLocalServer::removeServer(path);  // a socket file left by an earlier process of this pid
    // Parented to the window, so the server lives only as long as the window does.
    auto* server = new QLocalServer(window);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        delete server;
        return;
    }
    // The QPointer becomes null once the window is destroyed, and BringForward then does nothing.
    QPointer<QWidget> target(window);
    QObject::connect(server, &QLocalServer::newConnection, server, [server, target] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket,
                             &QLocalSocket::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, target] {
                // A request split across reads waits for its line break; the next readyRead tries
                // again.
                if (!socket->canReadLine()) return;
                if (socket->readLine() != kRequest) {
                    socket->disconnectFromServer();
                    return;
                }
                BringForward(target.data());
                socket->write(kAnswer);
                socket->flush();
                socket->disconnectFromServer();
            });
        }
    });
}

bool BringForwardWindowOfClass(const QString& className) {
    const QString ownPid = QString::number(static_cast<qint64>(getpid()));
    const QDir folder(SocketFolder());
    const QStringList entries =
        folder.entryList({SocketPrefix(className) + QStringLiteral("*")}, QDir::System);
    for (const QString& entry : entries) {
        // Skips this process's own socket, whose name ends in "-<pid>".
        if (entry.endsWith(QStringLiteral("-") + ownPid)) continue;
        QLocalSocket socket;
        socket.connectToServer(folder.filePath(entry));
        if (!socket.waitForConnected(kAnswerTimeoutMs)) {
            // Nobody listens any more: the socket file of a process that is gone.
            if (socket.error() == QLocalSocket::ConnectionRefusedError)
                QLocalServer::removeServer(folder.filePath(entry));
            continue;
        }
        socket.write(kRequest);
        socket.flush();
        socket.waitForBytesWritten(kAnswerTimeoutMs);
        // Waits until a whole line has arrived or a wait times out; a partial or empty reply then
        // fails the comparison below.
        while (!socket.canReadLine() && socket.waitForReadyRead(kAnswerTimeoutMs)) {
        }
        if (socket.readLine() == kAnswer) return true;
    }
    return false;
}

}  // namespace tivoran::platform
