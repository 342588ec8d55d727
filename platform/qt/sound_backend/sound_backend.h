// What the update sound's player (sound.cpp) and its backend module agree on. The backend is a
// module of its own, installed beside the programs: it carries Qt Multimedia and the audio
// libraries, which a resident pallimo loads only when its first chime plays.
#pragma once

namespace tivoran::platform {

// The module's file, in the folder of the running program.
inline constexpr const char* kSoundBackendFileName = "tivoran-sound.so";
// Its one entry point: plays a WAV file once, asynchronously, on the main thread (a
// QApplication exists); 1 when it plays, 0 when the machine has no audio output.
inline constexpr const char* kSoundBackendPlaySymbol = "tivoran_sound_play_v1";
using SoundBackendPlay = int (*)(const char* utf8Path);

}  // namespace tivoran::platform
