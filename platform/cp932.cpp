#include "platform/cp932.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace tivoran::platform {
namespace {

constexpr std::string_view kCp932Replacement = "?";
constexpr std::string_view kUtf8Replacement = "\xEF\xBF\xBD";  // U+FFFD

// One iconv descriptor for one conversion run; CP932 and UTF-8 keep no shift state, so a
// descriptor needs no reset between characters.
class Converter {
  public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (ok()) iconv_close(cd_);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

    enum class Stop { Done, BadSequence, Incomplete };

    // Converts as much of `in` as iconv accepts and appends it to `out`; `in` is advanced past
    // what was consumed. Stops at the first byte iconv refuses.
    //
    // iconv is handed a window of the input, never all of it: glibc converts ahead into a
    // buffer of its own before it meets a character the target lacks, so that handing it the
    // whole rest would make every refusal cost the whole rest, and a text of such characters
    // quadratic. The window starts small after a refusal and doubles with every window taken
    // whole: a long run of convertible text still goes in large pieces, and a refusal costs
    // about as much as what was converted since the last one.
    Stop Run(std::string_view& in, std::string& out) {
        if (!ok()) return RunAsciiOnly(in, out);
        char buffer[4096];
        while (!in.empty()) {
            const std::size_t window = std::min(in.size(), window_);
            const bool wholeRest = window == in.size();
            char* src = const_cast<char*>(in.data());
            std::size_t srcLeft = window;
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            const std::size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
            const int err = errno;
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
            in.remove_prefix(window - srcLeft);
            if (rc != static_cast<std::size_t>(-1) || (err == EINVAL && !wholeRest)) {
                // Taken whole, or the window's end cut a character: the next window begins
                // with it.
                window_ = std::min(window_ * 2, kLargestWindow);
                continue;
            }
            if (err == E2BIG) continue;
            window_ = kSmallestWindow;
            return err == EINVAL ? Stop::Incomplete : Stop::BadSequence;
        }
        return Stop::Done;
    }

  private:
    // Without a converter (a broken installation) ASCII still passes and every other byte is
    // refused, so the callers' replacement keeps the promise never to fail.
    static Stop RunAsciiOnly(std::string_view& in, std::string& out) {
        while (!in.empty() && static_cast<unsigned char>(in[0]) < 0x80) {
            out += in[0];
            in.remove_prefix(1);
        }
        return in.empty() ? Stop::Done : Stop::BadSequence;
    }

    // Input bytes per iconv call; the smallest holds the longest character of either side.
    static constexpr std::size_t kSmallestWindow = 16;
    static constexpr std::size_t kLargestWindow = 64 * 1024;

    iconv_t cd_;
    std::size_t window_ = kSmallestWindow;
};

// Length a UTF-8 sequence announces by its first byte; 0 for a byte that cannot start one.
std::size_t Utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool IsUtf8Continuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Bytes to drop for one refused UTF-8 character: the whole sequence when it is well formed
// (a character CP932 lacks), else just the bytes up to the first one that breaks it.
std::size_t RefusedUtf8Length(std::string_view in) {
    const std::size_t want = Utf8SequenceLength(static_cast<unsigned char>(in[0]));
    if (want == 0) return 1;
    std::size_t n = 1;
    while (n < want && n < in.size() && IsUtf8Continuation(static_cast<unsigned char>(in[n]))) ++n;
    return n;
}

// Length of a UTF-8 sequence at the end of `in` that was cut off by the end of a chunk (0 when
// the text ends on a whole character or on a byte that can never be completed).
std::size_t IncompleteUtf8Tail(std::string_view in) {
    const std::size_t look = in.size() < 3 ? in.size() : 3;
    for (std::size_t back = 1; back <= look; ++back) {
        const auto byte = static_cast<unsigned char>(in[in.size() - back]);
        if (IsUtf8Continuation(byte)) continue;
        const std::size_t want = Utf8SequenceLength(byte);
        return want > back ? back : 0;
    }
    return 0;
}

// The UTF-8 characters iconv refused during one conversion, so that the same character met
// again becomes a replacement without another call: a text made of a few characters CP932
// lacks costs little more than plain text. Only a refusal that the refused bytes decide alone
// is kept: a whole sequence, or a byte that can never start one; a sequence broken off by the
// byte after it is not. A small table that forgets on collision, so that a text of many
// different such characters still costs one call each at most.
class RefusedCharacters {
  public:
    void Note(std::string_view refused) {
        const auto lead = static_cast<unsigned char>(refused[0]);
        const std::size_t want = Utf8SequenceLength(lead);
        if (refused.size() != std::max<std::size_t>(want, 1)) return;
        const std::uint32_t key = Key(refused);
        keys_[Slot(key)] = key;
    }
    // Length of the refused character `in` begins with, 0 when it begins with none known.
    std::size_t Match(std::string_view in) const {
        const std::size_t want =
            std::max<std::size_t>(Utf8SequenceLength(static_cast<unsigned char>(in[0])), 1);
        if (in.size() < want) return 0;
        const std::uint32_t key = Key(in.substr(0, want));
        return keys_[Slot(key)] == key ? want : 0;
    }

  private:
    // The bytes of one to four, packed; never 0, as no refused sequence starts with a zero byte.
    static std::uint32_t Key(std::string_view bytes) {
        std::uint32_t key = 0;
        for (char c : bytes) key = (key << 8) | static_cast<unsigned char>(c);
        return key;
    }
    static std::size_t Slot(std::uint32_t key) { return (key * 2654435761u) >> 26; }

    std::array<std::uint32_t, 64> keys_{};
};

// Converts whole characters of `in`; with `final` unset a cut-off tail is left unconsumed and
// its length returned, with `final` set it becomes a replacement.
std::size_t Utf8ToCp932Into(std::string_view in, std::string& out, bool final) {
    const std::size_t keep = final ? 0 : IncompleteUtf8Tail(in);
    in.remove_suffix(keep);
    // ASCII is the same in both and is copied as it is; iconv (opened only when needed) takes
    // the runs between, which begin and end on whole characters.
    std::optional<Converter> conv;
    RefusedCharacters refused;
    auto isAscii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    while (!in.empty()) {
        const auto ascii =
            static_cast<std::size_t>(std::find_if_not(in.begin(), in.end(), isAscii) - in.begin());
        out.append(in.substr(0, ascii));
        in.remove_prefix(ascii);
        if (in.empty()) break;
        const auto others =
            static_cast<std::size_t>(std::find_if(in.begin(), in.end(), isAscii) - in.begin());
        std::string_view run = in.substr(0, others);
        in.remove_prefix(others);
        if (!conv) conv.emplace("CP932", "UTF-8");
        while (!run.empty()) {
            if (const std::size_t known = refused.Match(run); known > 0) {
                out += kCp932Replacement;
                run.remove_prefix(known);
                continue;
            }
            // Incomplete can only mean a malformed tail here: a cut-off one was held back above.
            if (conv->Run(run, out) == Converter::Stop::Done) break;
            const std::size_t length = RefusedUtf8Length(run);
            refused.Note(run.substr(0, length));
            out += kCp932Replacement;
            run.remove_prefix(length);
        }
    }
    return keep;
}

bool IsCp932TrailByte(unsigned char byte) {
    return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

}  // namespace

bool IsCp932LeadByte(unsigned char byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

std::string Utf8ToCp932(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    Utf8ToCp932Into(utf8, out, true);
    return out;
}

std::string Cp932ToUtf8(std::string_view cp932) {
    std::string out;
    out.reserve(cp932.size() + cp932.size() / 2);
    Converter conv("UTF-8", "CP932");
    while (!cp932.empty()) {
        if (conv.Run(cp932, out) == Converter::Stop::Done) break;
        // A byte pair with a proper trail byte is one unknown character; otherwise only the
        // refused byte goes, so that the next byte (often plain ASCII) survives.
        const auto lead = static_cast<unsigned char>(cp932[0]);
        const bool pair = IsCp932LeadByte(lead) && cp932.size() >= 2 &&
                          IsCp932TrailByte(static_cast<unsigned char>(cp932[1]));
        out += kUtf8Replacement;
        cp932.remove_prefix(pair ? 2 : 1);
    }
    return out;
}

std::string Utf8ToCp932Decoder::Feed(std::string_view chunk) {
    std::string in = pending_;
    in.append(chunk);
    std::string out;
    const std::size_t keep = Utf8ToCp932Into(in, out, false);
    pending_ = in.substr(in.size() - keep);
    return out;
}

std::string Utf8ToCp932Decoder::Finish() {
    std::string out;
    Utf8ToCp932Into(pending_, out, true);
    pending_.clear();
    return out;
}

int AnsiPos(std::string_view sub, std::string_view text) {
    if (sub.empty() || sub.size() > text.size()) return 0;
    std::size_t i = 0;
    const char first = sub[0];
    const std::size_t last = text.size() - sub.size();
    while (i <= last) {
        // The first byte decides most positions without a call.
        if (text[i] == first && text.compare(i, sub.size(), sub) == 0)
            return static_cast<int>(i) + 1;
        i += IsCp932LeadByte(static_cast<unsigned char>(text[i])) ? 2 : 1;
    }
    return 0;
}

std::string AnsiUpperCase(std::string_view text) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto byte = static_cast<unsigned char>(out[i]);
        if (IsCp932LeadByte(byte)) {
            ++i;  // the trail byte may look like a letter; it is not one
        } else if (byte >= 'a' && byte <= 'z') {
            out[i] = static_cast<char>(byte - 'a' + 'A');
        }
    }
    return out;
}

}  // namespace tivoran::platform
