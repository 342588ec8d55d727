#include "platform/registry.h"

#include "platform/unique_fd.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/folders.h"

namespace tivoran::platform {
namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kRoot = "HKEY_CURRENT_USER";

// The hive as the file holds it: keys and values in file order, names in their own case.
struct HiveKey {
    std::string path;  // relative to HKEY_CURRENT_USER; empty for the root itself
    std::vector<std::pair<std::string, std::string>> values;
};
using Hive = std::vector<HiveKey>;

// The registry compares key and value names without regard to case.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

std::string NormalKey(std::string key) {
    while (!key.empty() && key.back() == '\\') key.pop_back();
    while (!key.empty() && key.front() == '\\') key.erase(0, 1);
    return key;
}

[[noreturn]] void Fail(const std::filesystem::path& hive, const std::string& what) {
    throw RegistryError("registry hive " + hive.string() + ": " + what);
}

[[noreturn]] void FailErrno(const std::filesystem::path& hive, const std::string& what) {
    Fail(hive, what + ": " + std::strerror(errno));
}

using Fd = UniqueFd;

// Reads a double-quoted, escaped text starting at line[pos] == '"'; pos ends behind the quote.
bool ReadQuoted(std::string_view line, std::size_t& pos, std::string& out) {
    if (pos >= line.size() || line[pos] != '"') return false;
    ++pos;
    out.clear();
    while (pos < line.size()) {
        const char c = line[pos++];
        if (c == '"') return true;
        if (c == '\\') {
            if (pos >= line.size() || (line[pos] != '\\' && line[pos] != '"')) return false;
            out += line[pos++];
        } else {
            out += c;
        }
    }
    return false;  // no closing quote
}

std::string Quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out + "\"";
}

HiveKey* FindKey(Hive& hive, std::string_view path) {
    for (auto& key : hive)
        if (SameName(key.path, path)) return &key;
    return nullptr;
}

void SetValue(HiveKey& key, const std::string& name, const std::string& value) {
    for (auto& [n, v] : key.values) {
        if (SameName(n, name)) {
            v = value;
            return;
        }
    }
    key.values.emplace_back(name, value);
}

Hive Parse(const std::string& text, const std::filesystem::path& file) {
    Hive hive;
    HiveKey* current = nullptr;
    bool headerSeen = false;
    std::size_t lineNo = 0;
    std::size_t start = 0;
    // A byte-order mark from an editor is harmless.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        start = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        if (line.empty() || line.front() == ';') continue;
        const std::string where = "line " + std::to_string(lineNo);
        if (!headerSeen) {
            if (line != kHeader) Fail(file, "not a REGEDIT4 file");
            headerSeen = true;
            continue;
        }
        if (line.front() == '[') {
            if (line.back() != ']') Fail(file, where + ": damaged key line");
            std::string_view full = line.substr(1, line.size() - 2);
            if (full.size() < kRoot.size() || !SameName(full.substr(0, kRoot.size()), kRoot) ||
                (full.size() > kRoot.size() && full[kRoot.size()] != '\\'))
                Fail(file, where + ": key outside HKEY_CURRENT_USER");
            const std::string path = NormalKey(std::string(full.substr(kRoot.size())));
            current = FindKey(hive, path);
            if (!current) current = &hive.emplace_back(HiveKey{path, {}});
            continue;
        }
        if (!current) Fail(file, where + ": value outside a key");
        std::string name, value;
        std::size_t pos = 0;
        if (line.front() == '@') {
            pos = 1;  // the key's default value
        } else if (!ReadQuoted(line, pos, name)) {
            Fail(file, where + ": damaged value name");
        }
        if (pos >= line.size() || line[pos] != '=') Fail(file, where + ": damaged value line");
        ++pos;
        if (!ReadQuoted(line, pos, value) || pos != line.size())
            Fail(file, where + ": not a string value");
        SetValue(*current, name, value);
    }
    if (!headerSeen && start > 0) Fail(file, "not a REGEDIT4 file");
    return hive;
}

std::string Format(const Hive& hive) {
    std::string out(kHeader);
    out += "\n";
    for (const auto& key : hive) {
        out += "\n[";
        out += kRoot;
        if (!key.path.empty()) out += "\\" + key.path;
        out += "]\n";
        for (const auto& [name, value] : key.values)
            out += (name.empty() ? std::string("@") : Quoted(name)) + "=" + Quoted(value) + "\n";
    }
    return out;
}

// The hive's text; empty when there is no hive yet. Any other failure to read is an error.
std::string ReadHiveText(const std::filesystem::path& file) {
    Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.ok()) {
        if (errno == ENOENT) return {};
        FailErrno(file, "cannot be opened");
    }
    std::string text;
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            FailErrno(file, "cannot be read");
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

Hive Load(const std::filesystem::path& file) {
    return Parse(ReadHiveText(file), file);
}

void CheckWritable(const std::filesystem::path& file, std::string_view text) {
    // The file format has no escape for line breaks: such a value would damage the hive.
    for (const char c : text)
        if (c == '\n' || c == '\r' || c == '\0') Fail(file, "a name or value holds a line break");
}

void WriteAll(int fd, const std::string& bytes, const std::filesystem::path& file) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            FailErrno(file, "cannot be written");
        }
        done += static_cast<std::size_t>(n);
    }
}

// Runs `change` on the hive under the exclusive lock and stores the result atomically, so that
// a change made by another process meanwhile is never lost. `change` returns false when it
// changed nothing.
template <typename Change>
void Modify(const std::filesystem::path& file, Change change) {
    std::error_code ec;
    if (file.has_parent_path()) {
        std::filesystem::create_directories(file.parent_path(), ec);
        if (ec) Fail(file, "its folder cannot be created: " + ec.message());
    }
    // A separate lock file: the hive itself is replaced by every write, so it cannot carry it.
    const std::string lockPath = file.string() + ".lock";
    Fd lock(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    if (!lock.ok()) FailErrno(file, "its lock file cannot be opened");
    while (::flock(lock.get(), LOCK_EX) != 0)
        if (errno != EINTR) FailErrno(file, "cannot be locked");

    Hive hive = Load(file);
    if (!change(hive)) return;
    const std::string text = Format(hive);

    const std::string tempPath = file.string() + ".tmp" + std::to_string(::getpid());
    {
        // The hive may hold proxy credentials: readable by its owner only.
        Fd temp(::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (!temp.ok()) FailErrno(file, "its temporary file cannot be created");
        try {
            WriteAll(temp.get(), text, file);
            if (::fsync(temp.get()) != 0) FailErrno(file, "cannot be flushed");
        } catch (...) {
            ::unlink(tempPath.c_str());
            throw;
        }
    }
    if (::rename(tempPath.c_str(), file.c_str()) != 0) {
        const int err = errno;
        ::unlink(tempPath.c_str());
        errno = err;
        FailErrno(file, "cannot be replaced");
    }
    Fd dir(::open(file.has_parent_path() ? file.parent_path().c_str() : ".",
                  O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.ok()) ::fsync(dir.get());
}

}  // namespace

std::filesystem::path RegistryStore::DefaultHivePath() {
    return std::filesystem::path(ConfigDir()) / "QuillmossSoft" / "user.reg";
}

RegistryStore::RegistryStore(std::filesystem::path hiveFile) : hive_(std::move(hiveFile)) {}

std::optional<std::string> RegistryStore::Read(const std::string& key,
                                               const std::string& name) const {
    Hive hive = Load(hive_);
    const HiveKey* k = FindKey(hive, NormalKey(key));
    if (!k) return std::nullopt;
    for (const auto& [n, v] : k->values)
        if (SameName(n, name)) return v;
    return std::nullopt;
}

void RegistryStore::Write(const std::string& key, const std::string& name,
                          const std::string& value) {
    const std::string path = NormalKey(key);
    CheckWritable(hive_, path);
    CheckWritable(hive_, name);
    CheckWritable(hive_, value);
    Modify(hive_, [&](Hive& hive) {
        HiveKey* k = FindKey(hive, path);
        if (!k) k = &hive.emplace_back(HiveKey{path, {}});
        SetValue(*k, name, value);
        return true;
    });
}

bool RegistryStore::Delete(const std::string& key, const std::string& name) {
    bool existed = false;
    Modify(hive_, [&](Hive& hive) {
        HiveKey* k = FindKey(hive, NormalKey(key));
        if (!k) return false;
        for (auto it = k->values.begin(); it != k->values.end(); ++it) {
            if (SameName(it->first, name)) {
                k->values.erase(it);
                existed = true;
                return true;
            }
        }
        return false;
    });
    return existed;
}

std::map<std::string, std::string> RegistryStore::Values(const std::string& key) const {
    Hive hive = Load(hive_);
    std::map<std::string, std::string> out;
    if (const HiveKey* k = FindKey(hive, NormalKey(key)))
        for (const auto& [n, v] : k->values) out[n] = v;
    return out;
}

std::string ReadRegString(const std::string& productKey, const std::string& name,
                          const std::string& defaultText) {
    try {
        auto value = RegistryStore().Read(std::string(kMakerKey) + "\\" + productKey, name);
        return value ? *value : defaultText;
    } catch (const RegistryError&) {
        return defaultText;
    }
}

void WriteRegString(const std::string& name, const std::string& value) {
    RegistryStore().Write(std::string(kMakerKey) + "\\K-PALLIMO", name, value);
}

}  // namespace tivoran::platform
