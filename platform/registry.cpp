#include "platform/registry.h"

#include "platform/unique_fd.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/file_ops.h"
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

// One value as the file holds it. A string value (REG_SZ) is kept as its text; a value of
// another type (dword:, hex:, hex(N):, as the registry editor and the sister programs write
// them) is kept as the text after its "=", continuation lines and all, and written back as it
// came.
struct HiveValue {
    std::string name;
    std::string data;
    bool isString = true;
};

// The hive as the file holds it: keys and values in file order, names in their own case. Keys
// and values are also indexed by their case-folded names, so that reading a hive of any size
// costs time linear in it (the hive is read whole on every call).
struct HiveKey {
    std::string path;  // relative to HKEY_CURRENT_USER; empty for the root itself
    std::vector<HiveValue> values;
    std::unordered_map<std::string, std::size_t> valueIndex;  // folded name -> values[i]

    const HiveValue* Value(std::string_view name) const {
        const auto it = valueIndex.find(Folded(name));
        return it == valueIndex.end() ? nullptr : &values[it->second];
    }
    // The first spelling of a name stays; a later line sets its value and type, as on import.
    void Set(const std::string& name, const std::string& data, bool isString = true) {
        const auto [it, added] = valueIndex.try_emplace(Folded(name), values.size());
        if (added) {
            values.push_back(HiveValue{name, data, isString});
        } else {
            values[it->second].data = data;
            values[it->second].isString = isString;
        }
    }
    bool Remove(std::string_view name) {
        const auto it = valueIndex.find(Folded(name));
        if (it == valueIndex.end()) return false;
        values.erase(values.begin() + static_cast<std::ptrdiff_t>(it->second));
        valueIndex.clear();
        for (std::size_t i = 0; i < values.size(); ++i)
            valueIndex.emplace(Folded(values[i].name), i);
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

using Cause = RegistryError::Cause;

[[noreturn]] void Fail(const std::filesystem::path& hive, const std::string& what,
                       Cause cause = Cause::Unreadable) {
    throw RegistryError(cause, hive, "registry hive " + hive.string() + ": " + what);
}

[[noreturn]] void FailErrno(const std::filesystem::path& hive, const std::string& what,
                            Cause cause = Cause::Unreadable) {
    Fail(hive, what + ": " + std::strerror(errno), cause);
}

[[noreturn]] void FailWrite(const std::filesystem::path& hive, const std::string& what) {
    FailErrno(hive, what, Cause::NotWritten);
}

using Fd = UniqueFd;

std::atomic<std::chrono::milliseconds::rep> g_lockWaitMs{kHiveLockWait.count()};

enum class LockMode { Shared, Exclusive };

// Takes the lock on `fd` unless another holder keeps it past the wait: false then. Polls, so
// that no signal is needed to end the wait; the pauses grow, to cost little while waiting long.
bool LockWithinWait(int fd, LockMode mode) {
    using Clock = std::chrono::steady_clock;
    const int operation = (mode == LockMode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB;
    const auto deadline = Clock::now() + std::chrono::milliseconds(g_lockWaitMs.load());
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(fd, operation) == 0) return true;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return false;
        const auto now = Clock::now();
        if (now >= deadline) {
            errno = EWOULDBLOCK;
            return false;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

// The hive's lock, taken for a read (shared) or a change (exclusive). It lies beside the real
// file that `file` reaches (see ReplaceableFile; `real` is that file, empty when there is none
// that may be replaced): everyone who uses the same hive, through a link or not, takes the same
// lock. A link moved to another file before the lock was taken means the lock is the wrong one:
// it is taken anew. A reader who cannot open or lock the lock file at all (a folder it may not
// write, a missing folder) reads without it (`lock` stays empty); a writer cannot change the
// hive then.
void LockHive(const std::filesystem::path& file, LockMode mode, std::optional<Fd>& lock,
              std::string& real) {
    const bool reading = mode == LockMode::Shared;
    for (;;) {
        real = ReplaceableFile(file.string());
        // A hive that cannot be replaced is still locked and read, so that the read reports it.
        const std::string lockPath = (real.empty() ? file.string() : real) + ".lock";
        lock.emplace(::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (!lock->ok() && reading) lock.emplace(::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC));
        if (!lock->ok()) {
            if (!reading) FailWrite(file, "its lock file cannot be opened");
            lock.reset();
            return;
        }
        if (!LockWithinWait(lock->get(), mode)) {
            if (errno == EWOULDBLOCK) Fail(file, "stays locked by another program", Cause::Locked);
            if (!reading) FailWrite(file, "cannot be locked");
            lock.reset();
            return;
        }
        if (ReplaceableFile(file.string()) == real) return;
    }
}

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

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool AreHexDigits(std::string_view text, std::size_t most) {
    return !text.empty() && text.size() <= most &&
           std::all_of(text.begin(), text.end(), IsHexDigit);
}

bool StartsWithName(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameName(text.substr(0, prefix.size()), prefix);
}

// The length of a "hex:" or "hex(N):" prefix at the start of a value's data; 0 for none.
std::size_t HexPrefixLength(std::string_view data) {
    if (StartsWithName(data, "hex:")) return 4;
    if (!StartsWithName(data, "hex(")) return 0;
    const std::size_t close = data.find("):", 4);
    if (close == std::string_view::npos || !AreHexDigits(data.substr(4, close - 4), 8)) return 0;
    return close + 2;
}

// The bytes of a hex value, its lines joined: pairs of hex digits separated by commas, blanks
// around them allowed; none at all, or a comma at the end, as well.
bool AreHexBytes(std::string_view bytes) {
    while (!bytes.empty()) {
        const std::size_t comma = bytes.find(',');
        std::string_view token = bytes.substr(0, comma);
        while (!token.empty() && (token.front() == ' ' || token.front() == '\t'))
            token.remove_prefix(1);
        while (!token.empty() && (token.back() == ' ' || token.back() == '\t'))
            token.remove_suffix(1);
        if (!AreHexDigits(token, 2)) return false;
        if (comma == std::string_view::npos) break;
        bytes.remove_prefix(comma + 1);
    }
    return true;
}

std::string_view WithoutLeadingBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    return text;
}

// A hex value's lines that the end of the text cut off inside a continuation (another
// program's write cut short) end there: the open backslash goes, and with it any lines that
// held nothing but one, so that a line written after the value is never taken for more of its
// bytes. The bytes stay as they were.
void CloseCutShortContinuation(std::string& lines) {
    auto dropBlanks = [&] {
        while (!lines.empty() && (lines.back() == ' ' || lines.back() == '\t')) lines.pop_back();
    };
    for (;;) {
        if (lines.empty() || lines.back() != '\\') return;
        lines.pop_back();
        dropBlanks();
        if (lines.empty() || lines.back() != '\n') return;
        lines.pop_back();  // an empty last line: the line before it is open now
    }
}

// Reads the hive's text line by line, handing every key line to onKey(path) and every value
// line to onValue(name, data, isString) of the key last named: a string value's text, or the
// data of a value of another type as written. Throws RegistryError at the first damaged line.
// Names and values are parsed into buffers that are reused from line to line.
template <typename OnKey, typename OnValue>
void Parse(const std::string& text, const std::filesystem::path& file, OnKey onKey,
           OnValue onValue) {
    bool keySeen = false;
    std::string name, value, hexBytes;
    bool headerSeen = false;
    std::size_t lineNo = 0;
    std::size_t start = 0;
    // A byte-order mark from an editor is harmless.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
    // The next line without its line break and trailing blanks; false at the end of the text.
    auto nextLine = [&](std::string_view& line) {
        if (start >= text.size()) return false;
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        line = std::string_view(text.data() + start, end - start);
        start = end + 1;
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        return true;
    };
    std::string_view line;
    while (nextLine(line)) {
        if (line.empty() || line.front() == ';') continue;
        const std::size_t lineOfValue = lineNo;
        auto where = [lineOfValue] { return "line " + std::to_string(lineOfValue); };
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
        if (pos < line.size() && line[pos] == '"') {
            if (!ReadQuoted(line, pos, value) || pos != line.size())
                Fail(file, where() + ": damaged string value");
            onValue(name, value, true);
            continue;
        }
        // Another type, kept as written. A long hex value goes on over lines that end in a
        // backslash, as the registry editor breaks them.
        const std::string_view data = line.substr(pos);
        value.assign(data);
        bool valid = false;
        if (StartsWithName(data, "dword:")) {
            valid = AreHexDigits(data.substr(6), 8);
        } else if (const std::size_t prefix = HexPrefixLength(data); prefix > 0) {
            hexBytes.clear();
            std::string_view piece = data.substr(prefix);
            std::string_view more;
            while (!piece.empty() && piece.back() == '\\') {
                hexBytes.append(piece.substr(0, piece.size() - 1));
                piece = {};
                if (!nextLine(more)) {
                    CloseCutShortContinuation(value);
                    break;
                }
                value += '\n';
                value.append(more);
                piece = WithoutLeadingBlanks(more);
            }
            hexBytes.append(piece);
            valid = AreHexBytes(hexBytes);
        }
        if (!valid) Fail(file, where() + ": a value of no known type");
        onValue(name, value, false);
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
        for (const auto& value : key.values) {
            out += value.name.empty() ? std::string("@") : Quoted(value.name);
            out += "=";
            out += value.isString ? Quoted(value.data) : value.data;
            out += "\n";
        }
    }
    return out;
}

// The hive's text; empty when there is no hive yet. Any other failure to read is an error.
// A FIFO, a device or anything else but a regular file in its place is unreadable, and so
// never replaced by a write either.
std::string ReadHiveText(const std::filesystem::path& file) {
    Fd fd(OpenRegularFileForReading(file.string()));
    if (!fd.ok()) {
        if (errno == ENOENT) return {};
        if (errno == kNotRegularFile) Fail(file, "is not a regular file");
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

// The hive's text for a read, taken under the shared lock: a writer that rewrites the file in
// place under the exclusive lock is never seen half done.
std::string ReadHiveTextShared(const std::filesystem::path& file) {
    std::optional<Fd> lock;
    std::string real;
    LockHive(file, LockMode::Shared, lock, real);
    return ReadHiveText(file);
}

Hive Load(const std::filesystem::path& file) {
    Hive hive;
    // An index, not a pointer: the key list grows while the file is read.
    std::size_t current = 0;
    Parse(
        ReadHiveText(file), file,
        [&](std::string_view path) { current = hive.IndexOrAdd(std::string(path)); },
        [&](const std::string& name, const std::string& data, bool isString) {
            hive.keys[current].Set(name, data, isString);
        });
    return hive;
}

// One key of the hive, for the reads: the whole file is still parsed (a damaged hive is an
// error), but only the sought key's values are kept. Nullopt when the key is missing.
std::optional<HiveKey> LoadKey(const std::filesystem::path& file, std::string_view path) {
    std::optional<HiveKey> key;
    bool inKey = false;
    Parse(
        ReadHiveTextShared(file), file,
        [&](std::string_view keyPath) {
            inKey = SameName(keyPath, path);
            if (inKey && !key) key = HiveKey{std::string(keyPath), {}, {}};
        },
        [&](const std::string& name, const std::string& data, bool isString) {
            if (inKey) key->Set(name, data, isString);
        });
    return key;
}

void CheckWritable(const std::filesystem::path& file, std::string_view text) {
    // The file format has no escape for line breaks: such a value would damage the hive.
    for (const char c : text)
        if (c == '\n' || c == '\r' || c == '\0')
            Fail(file, "a name or value holds a line break", Cause::NotWritten);
}

void WriteAll(int fd, const std::string& bytes, const std::filesystem::path& file) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            FailWrite(file, "cannot be written");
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
        if (ec) Fail(file, "its folder cannot be created: " + ec.message(), Cause::NotWritten);
    }
    // The hive is replaced where it really lives, so a hive reached through a symbolic link
    // stays linked.
    std::string real;
    std::optional<Fd> lock;
    LockHive(file, LockMode::Exclusive, lock, real);

    Hive hive = Load(file);
    if (!change(hive)) return;
    const std::string text = Format(hive);
    if (real.empty()) Fail(file, "cannot be replaced", Cause::NotWritten);

    ReplaceOptions options;
    options.keepMode = false;
    options.newMode = 0600;  // the hive may hold proxy credentials: readable by its owner only
    const auto write = [&](int fd) {
        WriteAll(fd, text, file);
        return true;
    };
    switch (FileOps::Replace(real, write, options)) {
        case ReplaceResult::Replaced:
            return;
        case ReplaceResult::NotWritten:
            FailWrite(file, "cannot be written");
        case ReplaceResult::NotRenamed:
            FailWrite(file, "cannot be replaced");
    }
}

}  // namespace

void SetHiveLockWait(std::chrono::milliseconds wait) {
    g_lockWaitMs.store(wait.count());
}

std::filesystem::path RegistryStore::DefaultHivePath() {
    return std::filesystem::path(ConfigDir()) / "QuillmossSoft" / "user.reg";
}

RegistryStore::RegistryStore(std::filesystem::path hiveFile) : hive_(std::move(hiveFile)) {}

std::optional<std::string> RegistryStore::Read(const std::string& key,
                                               const std::string& name) const {
    const std::optional<HiveKey> k = LoadKey(hive_, NormalKeyView(key));
    if (!k) return std::nullopt;
    // A value of another type is no string: read as missing.
    const HiveValue* value = k->Value(name);
    if (!value || !value->isString) return std::nullopt;
    return value->data;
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
        for (const auto& v : k->values)
            if (v.isString) out[v.name] = v.data;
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

RegStringReader ReadRegStringsFromOneReading() {
    // Per product key (case-folded): its string values, none when the hive could not be read.
    auto readings = std::make_shared<std::map<std::string, std::map<std::string, std::string>>>();
    return [readings](const std::string& productKey, const std::string& name,
                      const std::string& defaultText) {
        auto [reading, first] = readings->try_emplace(Folded(productKey));
        if (first) {
            try {
                for (auto& [valueName, value] :
                     RegistryStore().Values(std::string(kMakerKey) + "\\" + productKey))
                    reading->second.emplace(Folded(valueName), std::move(value));
            } catch (const RegistryError&) {
            }
        }
        const auto value = reading->second.find(Folded(name));
        return value == reading->second.end() ? defaultText : value->second;
    };
}

void WriteRegString(const std::string& name, const std::string& value) {
    RegistryStore().Write(std::string(kMakerKey) + "\\K-PALLIMO", name, value);
}

}  // namespace tivoran::platform
