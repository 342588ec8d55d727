// The sound backend module: plays the update sound through Qt Multimedia.
#include "platform/qt/sound_backend/sound_backend.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QString>
#include <QUrl>
#include <type_traits>

namespace {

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

}  // namespace

extern "C" int tivoran_sound_play_v1(const char* utf8Path);
static_assert(
    std::is_same_v<decltype(&tivoran_sound_play_v1), tivoran::platform::SoundBackendPlay>);

extern "C" __attribute__((visibility("default"))) int tivoran_sound_play_v1(const char* utf8Path) {
    if (!HasAudioOutput()) return 0;  // with no output it would "play" for ever
    static QSoundEffect* effect = nullptr;
    if (!effect) effect = new QSoundEffect(QCoreApplication::instance());
    effect->stop();
    effect->setSource(QUrl::fromLocalFile(QString::fromUtf8(utf8Path)));
    effect->play();
    return 1;
}
