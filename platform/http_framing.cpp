#include "platform/http_framing.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>

namespace tivoran::platform {
namespace {

constexpr std::string_view kContentLength = "content-length";
constexpr std::string_view kTransferEncoding = "transfer-encoding";

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// `name` in lower case; header names are compared without regard to case.
bool NameIs(std::string_view text, std::string_view name) {
    return std::equal(text.begin(), text.end(), name.begin(), name.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
}

// One or more decimal digits alone; nullopt for anything else and for a number too large to
// count bytes with.
std::optional<long long> ParseDigits(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9' || value > (LLONG_MAX - 9) / 10) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

}  // namespace

void BodyFraming::OnHeaderLine(std::string_view line) {
    // libcurl ends the header block at a line that begins with a CR or a LF, whatever follows.
    const bool blockEnd = line.empty() || line.front() == '\r' || line.front() == '\n';
    if (line.ends_with('\n')) line.remove_suffix(1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    const bool statusLine = atBlockStart_ && line.starts_with("HTTP/");
    atBlockStart_ = blockEnd;
    if (statusLine) StartReply();
    // Any CR left is inside the line: a line break to some readers, none to libcurl.
    if (line.find('\r') != std::string_view::npos) linesInDoubt_ = true;
    const bool folded = !blockEnd && !statusLine && IsBlank(line.front());
    // A reader that unfolds lines reads this one as more of the framing header's value.
    if (folded && afterFramingLine_) linesInDoubt_ = true;
    afterFramingLine_ = false;
    if (blockEnd || statusLine) return;

    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    const std::string_view written = line.substr(0, colon);
    const std::string_view name = TrimBlanks(written);
    const bool length = NameIs(name, kContentLength);
    if (!length && !NameIs(name, kTransferEncoding)) return;
    afterFramingLine_ = true;
    // libcurl knows the header only by its name and colon at the start of the line.
    if (name.size() != written.size()) linesInDoubt_ = true;
    if (!length) {
        encoded_ = true;
        return;
    }
    lengthNamed_ = true;
    TakeLengths(line.substr(colon + 1));
}

void BodyFraming::StartReply() {
    afterFramingLine_ = lengthInDoubt_ = linesInDoubt_ = lengthNamed_ = encoded_ = seen_ = false;
    first_ = -1;
}

// The elements of one comma-separated value list; empty elements do not count, but a list of
// none is no length.
void BodyFraming::TakeLengths(std::string_view value) {
    bool any = false;
    for (;;) {
        const std::size_t comma = std::min(value.find(','), value.size());
        if (const std::string_view element = TrimBlanks(value.substr(0, comma)); !element.empty()) {
            any = true;
            const std::optional<long long> length = ParseDigits(element);
            if (!length || (seen_ && *length != first_)) lengthInDoubt_ = true;
            if (length && !seen_) {
                first_ = *length;
                seen_ = true;
            }
        }
        if (comma == value.size()) break;
        value.remove_prefix(comma + 1);
    }
    if (!any) lengthInDoubt_ = true;
}

}  // namespace tivoran::platform
