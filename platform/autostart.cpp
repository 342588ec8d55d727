#include "platform/autostart.h"

#include <filesystem>
#include <system_error>

#include "platform/file_ops.h"
#include "platform/folders.h"

namespace tivoran::platform {
namespace {

std::string AutostartDir() {
    return ConfigDir() + "autostart/";
}

// One argument of the Exec key: always quoted; inside the quotes ", `, $ and \ take a
// backslash. Then the key's own rules: % is doubled (field codes) and every backslash is
// written twice (string escapes), so a backslash of the path ends up as four.
std::string ExecArgument(const std::string& path) {
    std::string quoted = "\"";
    for (const char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    std::string value;
    for (const char c : quoted) {
        if (c == '%')
            value += "%%";
        else if (c == '\\')
            value += "\\\\";
        else
            value += c;
    }
    return value;
}

bool HasControlCharacter(const std::string& text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return true;
    }
    return false;
}

}  // namespace

std::string AutostartEntryPath(const std::string& name) {
    return AutostartDir() + name + ".desktop";
}

std::string AutostartEntryText(const std::string& displayName, const std::string& programPath) {
    if (HasControlCharacter(programPath) || HasControlCharacter(displayName))
        throw AutostartError("autostart entry: the program path cannot be written: " + programPath);
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=" +
           displayName +
           "\n"
           "Exec=" +
           ExecArgument(programPath) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

void WriteAutostartEntry(const std::string& name, const std::string& displayName,
                         const std::string& programPath) {
    const std::string text = AutostartEntryText(displayName, programPath);
    const std::string path = AutostartEntryPath(name);
    std::error_code ec;
    std::filesystem::create_directories(AutostartDir(), ec);
    // The twin is hidden and not a ".desktop" file, so a session never starts a half entry.
    ReplaceOptions options;
    options.twinName = "." + name + ".desktop.tmp";
    options.keepMode = false;
    if (!FileOps::ReplaceWhole(path, text, options))
        throw AutostartError("autostart entry " + path + " cannot be written");
}

bool AutostartEntryExists(const std::string& name) {
    return FileOps::IsReadableRegularFile(AutostartEntryPath(name));
}

void DeleteAutostartEntry(const std::string& name) {
    const std::string path = AutostartEntryPath(name);
    if (!FileOps::Delete(path))
        throw AutostartError("autostart entry " + path + " cannot be removed");
}

}  // namespace tivoran::platform
