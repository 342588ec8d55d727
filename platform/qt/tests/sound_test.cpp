// The update sound's backend module: loaded from the program's folder only when a chime with a
// file is to play, so that a resident program carries no audio libraries before; a missing
// module skips the chime.
#include "platform/qt/sound.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "platform/qt/sound_backend/sound_backend.h"
#include "platform/qt/tests/wait_until.h"
#include "testing/test_profile.h"

namespace tivoran::platform {
namespace {

constexpr const char* kMultimedia = "libQt6Multimedia.so.6";

bool Loaded(const std::string& library) {
    void* handle = ::dlopen(library.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle) ::dlclose(handle);
    return handle != nullptr;
}

// A tenth of a second of silence as a 16-bit mono PCM WAV.
std::string SilentWav() {
    auto le = [](std::uint32_t v, int bytes) {
        std::string s;
        for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    const std::uint32_t data = 2205 * 2;
    return "RIFF" + le(36 + data, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(22050, 4) +
           le(44100, 4) + le(2, 2) + le(16, 2) + "data" + le(data, 4) + std::string(data, '\0');
}

void ProcessPostedRequests() {
    testing::WaitUntil([] { return false; }, 20);
}

TEST(SoundBackendTest, LoadedOnlyWhenAChimeWithAFilePlays) {
    const std::string module = std::string(TIVORAN_SOUND_BACKEND_DIR) + "/" + kSoundBackendFileName;
    SetSoundBackendFolderForTesting(TIVORAN_SOUND_BACKEND_DIR);
    EXPECT_FALSE(Loaded(kMultimedia));
    PlaySoundAsync("/nonexistent/pallimo.wav");
    PlaySoundAsync("");
    // A FIFO in place of the sound file is no sound file (opening it would wait for a writer).
    tivoran::testing::TempDir dir;
    const std::string fifo = (dir.path() / "fifo.wav").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    PlaySoundAsync(fifo);
    ProcessPostedRequests();
    EXPECT_FALSE(Loaded(module));
    EXPECT_FALSE(Loaded(kMultimedia));

    tivoran::testing::WriteFileBytes(dir.path() / "pallimo.wav", SilentWav());
    PlaySoundAsync((dir.path() / "pallimo.wav").string());
    EXPECT_TRUE(testing::WaitUntil([&] { return Loaded(module); }, 5000));
    EXPECT_TRUE(Loaded(kMultimedia));
    // The next chime uses the loaded backend (with no audio output it is skipped quietly).
    PlaySoundAsync((dir.path() / "pallimo.wav").string());
    ProcessPostedRequests();
    SetSoundBackendFolderForTesting("");
}

TEST(SoundBackendTest, MissingModuleSkipsTheChime) {
    tivoran::testing::TempDir dir;
    tivoran::testing::WriteFileBytes(dir.path() / "pallimo.wav", SilentWav());
    SetSoundBackendFolderForTesting(dir.path().string());
    for (int i = 0; i < 2; ++i) PlaySoundAsync((dir.path() / "pallimo.wav").string());
    ProcessPostedRequests();
    EXPECT_FALSE(Loaded((dir.path() / kSoundBackendFileName).string()));
    SetSoundBackendFolderForTesting("");
}

}  // namespace
}  // namespace tivoran::platform
