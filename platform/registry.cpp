#include "platform/registry.h"

#include "platform/unique_fd.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/folders.h"

namespace tivoran::platform {
namespace {

constexpr std::string_view kHeader = "REGEDIT4";
constexpr std::string_view kRoot = "HKEY_CURRENT_USER";

// The registry compares key and value names without regard to case (ASCII letters).
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

std::string Folded(std::string_view name) {
    std::string out(name);
    for (char& c : out) c = LowerAscii(c);
    return out;
}

// The hive as the file holds it: keys and values in file order, names in their own case. Keys
// and values are also indexed by their case-folded names, so that reading a hive of any size
// costs time linear in it (the hive is read whole on every call).
struct HiveKey {
    std::string path;  // relative to HKEY_CURRENT_USER; empty for the root itself
    std::vector<std::pair<std::string, std::string>> values;
    std::unordered_map<std::string, std::size_t> valueIndex;  // folded name -> values[i]

    const std::string* Value(std::string_view name) const {
        const auto it = valueIndex.find(Folded(name));
        return it == valueIndex.end() ? nullptr : &values[it->second].second;
    }
    // The first spelling of a name stays; a later line sets its value, as on import.
    void Set(const std::string& name, const std::string& value) {
        const auto [it, added] = valueIndex.try_emplace(Folded(name), values.size());
        if (added)
            values.emplace_back(name, value);
        else
            values[it->second].second = value;
    }
    bool Remove(std::string_view name) {
        const auto it = valueIndex.find(Folded(name));
        if (it == valueIndex.end()) return false;
        values.erase(values.begin() + static_cast<std::ptrdiff_t>(it->second));
        valueIndex.clear();
        for (std::size_t i = 0; i < values.size(); ++i)
            valueIndex.emplace(Folded(values[i].first), i);
        return true;
    }
};

struct Hive {
    std::vector<HiveKey> keys;
    std::unordered_map<std::string, std::size_t> keyIndex;  // folded path -> keys[i]

    HiveKey* Find(std::string_view path) {
        const auto it = keyIndex.find(Folded(path));
        return it == keyIndex.end() ? nullptr : &keys[it->second];
    }
    std::size_t IndexOrAdd(const std::string& path) {
        const auto [it, added] = keyIndex.try_emplace(Folded(path), keys.size());
        if (added) keys.push_back(HiveKey{path, {}, {}});
        return it->second;
    }
    HiveKey& FindOrAdd(const std::string& path) { return keys[IndexOrAdd(path)]; }
};

std::string_view NormalKeyView(std::string_view key) {
    while (!key.empty() && key.back() == '\\') key.remove_suffix(1);
    while (!key.empty() && key.front() == '\\') key.remove_prefix(1);
    return key;
}

std::string NormalKey(const std::string& key) {
    return std::string(NormalKeyView(key));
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

// Reads the hive's text line by line, handing every key line to onKey(path) and every value
// line to onValue(name, value) of the key last named. Throws RegistryError at the first damaged
// line. Names and values are parsed into buffers that are reused from line to line.
template <typename OnKey, typename OnValue>
void Parse(const std::string& text, const std::filesystem::path& file, OnKey onKey,
           OnValue onValue) {
    bool keySeen = false;
    std::string name, value;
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
        auto where = [lineNo] { return "line " + std::to_string(lineNo); };
        if (!headerSeen) {
            if (line != kHeader) Fail(file, "not a REGEDIT4 file");
            headerSeen = true;
            continue;
        }
        if (line.front() == '[') {
            if (line.back() != ']') Fail(file, where() + ": damaged key line");
            std::string_view full = line.substr(1, line.size() - 2);
            if (full.size() < kRoot.size() || !SameName(full.substr(0, kRoot.size()), kRoot) ||
                (full.size() > kRoot.size() && full[kRoot.size()] != '\\'))
                Fail(file, where() + ": key outside HKEY_CURRENT_USER");
            onKey(NormalKeyView(full.substr(kRoot.size())));
            keySeen = true;
            continue;
        }
        if (!keySeen) Fail(file, where() + ": value outside a key");
        name.clear();
        std::size_t pos = 0;
        if (line.front() == '@') {
            pos = 1;  // the key's default value
        } else if (!ReadQuoted(line, pos, name)) {
            Fail(file, where() + ": damaged value name");
        }
        if (pos >= line.size() || line[pos] != '=') Fail(file, where() + ": damaged value line");
        ++pos;
        if (!ReadQuoted(line, pos, value) || pos != line.size())
            Fail(file, where() + ": not a string value");
        onValue(name, value);
    }
    // Blank lines, comments and a byte-order mark alone make an empty hive, as an empty file
    // does; a line of anything else before the header was refused above.
}

std::string Format(const Hive& hive) {
    std::string out(kHeader);
    out += "\n";
    for (const auto& key : hive.keys) {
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
    // Read straight into a text of the file's size, which the reads then fill; a file that
    // grows meanwhile is read on to its end.
    struct stat st {};
    std::string text;
    if (::fstat(fd.get(), &st) == 0 && st.st_size > 0)
        text.resize(static_cast<std::size_t>(st.st_size) + 1);
    std::size_t filled = 0;
    for (;;) {
        if (filled == text.size()) text.resize(std::max<std::size_t>(text.size() * 2, 16384));
        const ssize_t n = ::read(fd.get(), text.data() + filled, text.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            FailErrno(file, "cannot be read");
        }
        if (n == 0) break;
        filled += static_cast<std::size_t>(n);
    }
    text.resize(filled);
    return text;
}

Hive Load(const std::filesystem::path& file) {
    Hive hive;
    // An index, not a pointer: the key list grows while the file is read.
    std::size_t current = 0;
    Parse(
        ReadHiveText(file), file,
        [&](std::string_view path) { current = hive.IndexOrAdd(std::string(path)); },
        [&](const std::string& name, const std::string& value) {
            hive.keys[current].Set(name, value);
        });
    return hive;
}

// One key of the hive, for the reads: the whole file is still parsed (a damaged hive is an
// error), but only the sought key's values are kept. Nullopt when the key is missing.
std::optional<HiveKey> LoadKey(const std::filesystem::path& file, std::string_view path) {
    std::optional<HiveKey> key;
    bool inKey = false;
    Parse(
        ReadHiveText(file), file,
        [&](std::string_view keyPath) {
            inKey = SameName(keyPath, path);
            if (inKey && !key) key = HiveKey{std::string(keyPath), {}, {}};
        },
        [&](const std::string& name, const std::string& value) {
            if (inKey) key->Set(name, value);
        });
    return key;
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
    const std::optional<HiveKey> k = LoadKey(hive_, NormalKeyView(key));
    if (!k) return std::nullopt;
    const std::string* value = k->Value(name);
    if (!value) return std::nullopt;
    return *value;
}

void RegistryStore::Write(const std::string& key, const std::string& name,
                          const std::string& value) {
    const std::string path = NormalKey(key);
    CheckWritable(hive_, path);
    CheckWritable(hive_, name);
    CheckWritable(hive_, value);
    Modify(hive_, [&](Hive& hive) {
        hive.FindOrAdd(path).Set(name, value);
        return true;
    });
}

bool RegistryStore::Delete(const std::string& key, const std::string& name) {
    bool existed = false;
    Modify(hive_, [&](Hive& hive) {
        HiveKey* k = hive.Find(NormalKey(key));
        existed = k != nullptr && k->Remove(name);
        return existed;
    });
    return existed;
}

std::map<std::string, std::string> RegistryStore::Values(const std::string& key) const {
    std::map<std::string, std::string> out;
    if (const std::optional<HiveKey> k = LoadKey(hive_, NormalKeyView(key)))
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
