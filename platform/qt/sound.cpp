#include "platform/qt/sound.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <filesystem>
#include <mutex>

#include "platform/file_ops.h"
#include "platform/folders.h"
#include "platform/qt/sound_backend/sound_backend.h"

namespace tivoran::platform {

namespace {
std::mutex g_recorderLock;
std::function<void(const std::string&)> g_recorder;

// Main thread only.
std::string g_backendFolder;  // empty: the program's folder
SoundBackendPlay g_play = nullptr;
bool g_loadFailureReported = false;

// The module's full path; empty when the program's folder cannot be had.
std::string BackendPath() {
    const std::filesystem::path folder = g_backendFolder.empty()
                                             ? std::filesystem::path(ProgramPath()).parent_path()
                                             : std::filesystem::path(g_backendFolder);
    if (!folder.is_absolute()) return std::string();
    return (folder / kSoundBackendFileName).string();
}

// Loads the backend on first use; it stays loaded (its objects live as long as the application).
SoundBackendPlay Backend() {
    if (g_play) return g_play;
    const std::string path = BackendPath();
    // Only the module of our own folder, by its full path: never one found on a search path.
    void* module =
        path.empty() ? nullptr : ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (module)
        g_play = reinterpret_cast<SoundBackendPlay>(::dlsym(module, kSoundBackendPlaySymbol));
    if (!g_play && !g_loadFailureReported) {
        // An incomplete installation: the chimes are skipped, said once.
        g_loadFailureReported = true;
        const char* error = path.empty() ? nullptr : ::dlerror();
        qWarning("The update sound cannot play: %s",
                 error ? error : "the program's folder is not known");
    }
    return g_play;
}

// A FIFO or device in place of the sound file would hang the player that opens it: only a
// regular file is played.
void PlayOnMainThread(const std::string& path) {
    if (!FileOps::IsReadableRegularFile(path)) return;
    if (SoundBackendPlay play = Backend()) play(path.c_str());
}
}  // namespace

void SetSoundRecorder(std::function<void(const std::string&)> recorder) {
    std::lock_guard l(g_recorderLock);
    g_recorder = std::move(recorder);
}

void SetSoundBackendFolderForTesting(const std::string& folder) {
    g_backendFolder = folder;
    g_play = nullptr;
    g_loadFailureReported = false;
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
    QMetaObject::invokeMethod(
        app, [wavFile] { PlayOnMainThread(wavFile); }, Qt::QueuedConnection);
}

}  // namespace tivoran::platform
