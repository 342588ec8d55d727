#include "platform/qt/sound.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMetaObject>
#include <QSoundEffect>
#include <QUrl>
#include <mutex>

namespace tivoran::platform {

namespace {
std::mutex g_recorderLock;
std::function<void(const std::string&)> g_recorder;

// Qt's sound backend warns on every start of a machine without a sound server. That is no
// fault here (the chime is skipped quietly), so that one warning is dropped; all others pass.
QtMessageHandler g_nextHandler = nullptr;
void DropMissingSoundServerWarning(QtMsgType type, const QMessageLogContext& context,
                                   const QString& message) {
    if (type == QtWarningMsg &&
        message.startsWith(QLatin1String("PulseAudioService: pa_context_connect() failed")))
        return;
    if (g_nextHandler) g_nextHandler(type, context, message);
}

bool HasAudioOutput() {
    static const bool filtered = [] {
        g_nextHandler = qInstallMessageHandler(DropMissingSoundServerWarning);
        return true;
    }();
    (void)filtered;
    return !QMediaDevices::audioOutputs().isEmpty();
}

void PlayOnMainThread(const QString& file) {
    if (!HasAudioOutput()) return;  // with no output it would "play" for ever
    if (!QFileInfo(file).isFile()) return;
    static QSoundEffect* effect = nullptr;
    if (!effect) effect = new QSoundEffect(QCoreApplication::instance());
    effect->stop();
    effect->setSource(QUrl::fromLocalFile(file));
    effect->play();
}
}  // namespace

void SetSoundRecorder(std::function<void(const std::string&)> recorder) {
    std::lock_guard l(g_recorderLock);
    g_recorder = std::move(recorder);
}

void PlaySoundAsync(const std::string& wavFile) {
    {
        std::lock_guard l(g_recorderLock);
        if (g_recorder) {
            g_recorder(wavFile);
            return;
        }
    }
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || wavFile.empty()) return;
    const QString file = QString::fromStdString(wavFile);
    QMetaObject::invokeMethod(
        app, [file] { PlayOnMainThread(file); }, Qt::QueuedConnection);
}

}  // namespace tivoran::platform
