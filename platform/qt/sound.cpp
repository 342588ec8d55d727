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

void PlayOnMainThread(const QString& file) {
    if (QMediaDevices::audioOutputs().isEmpty()) return;  // with no output it would "play" for ever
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
