/*
 * Decides whether server text is an http or https address that may be opened as a web page.
 * IsWebPageAddress drops the scheme, whose case is ignored, and cuts the authority off at the
 * first "/", "?" or "#". IsAuthority refuses any "@", splits off a port and accepts a bracketed
 * literal or a dotted host name. IsRest then checks the remainder character by character.
 */
#include "pallimo/check/web_address.h"

#include <cctype>
#include <string_view>

namespace tivoran {
namespace {

bool IsAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

// The characters of a path, query or fragment besides percent escapes: unreserved, sub-delims,
// ":", "@", "/" and "?".
bool IsPathChar(char c) {
    if (IsAlnum(c)) return true;
    return std::string_view("-._~!$&'()*+,;=:@/?").find(c) != std::string_view::npos;
}

// Host names and IPv4 addresses: dot-separated labels of letters, digits, "-" and "_".
bool IsHostName(std::string_view host) {
    if (host.empty()) return false;
    std::size_t label = 0;
    for (const char c : host) {
        if (c == '.') {
            // A dot with no label before it is refused, so a leading dot or ".." fails; a final
            // dot is not checked.
            if (label == 0) return false;
            label = 0;
        } else if (IsAlnum(c) || c == '-' || c == '_') {
            ++label;
        } else {
            return false;
        }
    }
    return true;  // a closing dot of a full name is allowed
}

bool IsIpLiteral(std::string_view host) {
    if (host.size() < 3 || host.front() != '[' || host.back() != ']') return false;
    for (const char c : host.substr(1, host.size() - 2)) {
        if (!IsHex(c) && c != ':' && c != '.') return false;
    }
    return true;
}

bool IsPort(std::string_view port) {
    // Capping the length at five digits keeps the sum small; "65536" gets through this check but
    // fails the range, and "0" fails too.
    if (port.empty() || port.size() > 5) return false;
    long value = 0;
    for (const char c : port) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535;
}

bool IsAuthority(std::string_view authority) {
    if (authority.find('@') != std::string_view::npos) return false;
    std::string_view host = authority;
    const std::size_t portColon = authority.rfind(':');
    const std::size_t bracket = authority.rfind(']');
    // Only a colon after the last "]" starts a port. For "[::1]:8080" the port is "8080" and the
    // host "[::1]"; for "[::1]" there is no port.
    if (portColon != std::string_view::npos &&
        (bracket == std::string_view::npos || portColon > bracket)) {
        if (!IsPort(authority.substr(portColon + 1))) return false;
        host = authority.substr(0, portColon);
    }
    return IsIpLiteral(host) || IsHostName(host);
}

// Path, query and fragment: address characters and percent escapes, at most one "#".
bool IsRest(std::string_view rest) {
    bool inFragment = false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '%') {
            // Both hex digits must follow, so a trailing "%" or "%4" is refused.
            if (i + 2 >= rest.size()) return false;
            if (!IsHex(rest[i + 1]) || !IsHex(rest[i + 2])) return false;
            i += 2;
        } else if (c == '#') {
            if (inFragment) return false;
            inFragment = true;
        } else if (!IsPathChar(c)) {
            return false;
        }
    }
    return true;
}

}  // namespace

bool IsWebPageAddress(const std::string& text) {
    std::string_view rest(text);
    if (StartsWithNoCase(rest, "http://"))
        rest.remove_prefix(7);
    else if (StartsWithNoCase(rest, "https://"))
        rest.remove_prefix(8);
    else
        return false;
    const std::size_t end = rest.find_first_of("/?#");
    const std::string_view authority = rest.substr(0, end);
    if (!IsAuthority(authority)) return false;
    // The remainder begins with its separator, which IsRest accepts as "/", "?" or the first "#".
    return end == std::string_view::npos || IsRest(rest.substr(end));
}

}  // namespace tivoran
