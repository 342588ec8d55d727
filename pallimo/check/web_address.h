// Addresses that come from a server and are to be opened as web pages. Only a well-formed http or
// https address is handed to the desktop's opener: never a file path, another scheme, a command
// line or anything with blanks or control characters in it.
#pragma once

#include <string>

namespace tivoran {

// True for "http://" or "https://" (scheme in any case), a host name, IPv4 address or bracketed
// IPv6 address, an optional port 1-65535, and a path, query and fragment of the characters an
// address may hold (percent escapes with two hex digits). Refused besides: blanks, control and
// non-ASCII bytes, and a user name or password before the host, which hides the real host from
// the reader and which http addresses must not carry.
bool IsWebPageAddress(const std::string& text);

}  // namespace tivoran
