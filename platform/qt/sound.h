// The update sound: a WAV file played once, asynchronously, on the main thread. Callable from
// any thread (the request is posted and nothing waits). Skipped quietly when the file is
// missing or the machine has no audio output. The player's backend (Qt Multimedia and the audio
// libraries) is a module beside the program, loaded when the first chime plays.
#pragma once

#include <functional>
#include <string>

namespace tivoran::platform {

void PlaySoundAsync(const std::string& wavFile);

// Test seam: when set, requests are handed here (on the calling thread) instead of playing.
void SetSoundRecorder(std::function<void(const std::string&)> recorder);
// Test seam: the folder the backend is loaded from (empty: the program's own folder); it also
// forgets a backend loaded before.
void SetSoundBackendFolderForTesting(const std::string& folder);

}  // namespace tivoran::platform
