/*
 * Every message box in the process becomes one appended log line and gets the safe answer for its
 * buttons.
 */
#include "testing/message_log.h"

#include <fstream>
#include <mutex>

#include "platform/qt/message_box.h"

namespace tivoran::testing {

void LogMessageBoxesTo(const std::string& path) {
    using platform::MessageBox;
    // One mutex for every answerer keeps lines from boxes on different threads from interleaving.
    static std::mutex lock;
    MessageBox::SetAnswerer([path](const MessageBox::Request& r) {
        {
            std::lock_guard l(lock);
            std::ofstream(path, std::ios::app) << r.caption << "|" << r.text << "\n";
        }
        return MessageBox::SafeAnswer(r.buttons);
    });
}

}  // namespace tivoran::testing
