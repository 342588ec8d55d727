// The update sound: a WAV file played once, asynchronously, on the main thread. Callable from
// any thread (the request is posted and nothing waits). Skipped quietly when the file is
// missing or the machine has no audio output.
#pragma once

#include <functional>
#include <string>

namespace tivoran::platform {

void PlaySoundAsync(const std::string& wavFile);

// Test seam: when set, requests are handed here (on the calling thread) instead of playing.
void SetSoundRecorder(std::function<void(const std::string&)> recorder);

}  // namespace tivoran::platform
