#include "pallimo/check/text_helpers.h"

#include <cstdio>

#include "platform/cp932.h"

namespace tivoran {
namespace {

// Searches `sub` in `text` from a 0-based offset without ever matching on the second byte of a
// double-byte character. AnsiPos only knows where characters start when it sees the text from
// a character's start, so the offset is first moved up to the next character boundary. The
// boundary is tracked from the last known one, which keeps repeated searches linear.
class BoundarySearch {
  public:
    explicit BoundarySearch(std::string_view text) : text_(text) {}

    // 0-based offset of the first match that starts at or after `from` and ends at or before
    // `limit`; npos when there is none.
    std::size_t Find(std::string_view sub, std::size_t from, std::size_t limit) {
        if (from < boundary_) boundary_ = 0;  // searching behind the cursor: start over
        if (from >= text_.size()) return std::string_view::npos;
        while (boundary_ < from) boundary_ += CharLength(boundary_);
        if (boundary_ >= limit) return std::string_view::npos;
        const int pos = platform::AnsiPos(sub, text_.substr(boundary_, limit - boundary_));
        if (pos == 0) return std::string_view::npos;
        boundary_ += static_cast<std::size_t>(pos) - 1;  // a match starts on a boundary
        return boundary_;
    }

  private:
    std::size_t CharLength(std::size_t at) const {
        return platform::IsCp932LeadByte(static_cast<unsigned char>(text_[at])) &&
                       at + 1 < text_.size()
                   ? 2
                   : 1;
    }

    std::string_view text_;
    std::size_t boundary_ = 0;
};

}  // namespace

std::string_view SafeSubView(std::string_view text, int position, int count) {
    const auto length = static_cast<long long>(text.size());
    if (position < 1 || length < position) return {};
    const auto start = static_cast<std::size_t>(position - 1);
    if (count <= 0) return text.substr(start);
    if (static_cast<long long>(position) + count - 1 > length) return {};
    return text.substr(start, static_cast<std::size_t>(count));
}

std::string SafeSubStr(const std::string& text, int position, int count) {
    return std::string(SafeSubView(text, position, count));
}

std::string ExtractBetween(const std::string& text, int position, const std::string& opening,
                           const std::string& closing, bool backward) {
    if (opening.empty() || closing.empty() || position < 1) return {};
    // Searches run in an upper-cased copy so that tags match in any case; the result is cut
    // from the text itself at the same positions.
    const std::string upper = platform::AnsiUpperCase(text);
    BoundarySearch search(upper);
    const std::size_t npos = std::string_view::npos;

    std::size_t spanStart = 0;
    if (!backward) {
        const std::size_t open =
            search.Find(opening, static_cast<std::size_t>(position - 1), upper.size());
        if (open == npos) return {};
        spanStart = open + opening.size();
    } else {
        // Only the bytes before the position count; a position more than one past the end
        // gives nothing.
        const auto before = static_cast<std::size_t>(position - 1);
        if (before == 0 || before > upper.size()) return {};
        std::size_t last = npos;
        for (std::size_t from = 0;;) {
            const std::size_t found = search.Find(opening, from, before);
            if (found == npos) break;
            last = found;
            from = found + opening.size();
        }
        if (last == npos) return {};
        spanStart = last + opening.size();
    }

    const std::size_t close = search.Find(closing, spanStart, upper.size());
    if (close == npos) return {};
    return text.substr(spanStart, close - spanStart);
}

std::string RemoveCommas(std::string text) {
    // Only the ASCII comma: no second byte of a CP932 character is 0x2C.
    std::erase(text, ',');
    return text;
}

std::string FormatFixed(int value, int width) {
    const std::string plain = std::to_string(value);
    if (static_cast<long long>(plain.size()) > width)
        return width <= 0 ? std::string() : plain.substr(plain.size() - width);
    std::string out(static_cast<std::size_t>(width) + 16, '\0');
    const int written = std::snprintf(out.data(), out.size(), "%.*d", width, value);
    out.resize(written > 0 ? static_cast<std::size_t>(written) : 0);
    return out;
}

}  // namespace tivoran
