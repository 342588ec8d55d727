// Code page 932 (Shift-JIS as Windows writes it): conversion from and to UTF-8 through glibc
// iconv "CP932", and the byte-position text operations the check cycle relies on.
#pragma once

#include <string>
#include <string_view>

namespace tivoran::platform {

// True for a byte that starts a double-byte CP932 character (0x81-0x9F, 0xE0-0xFC).
bool IsCp932LeadByte(unsigned char byte);

// Whole-text conversions. A character the target cannot hold becomes a replacement ("?" in
// CP932, U+FFFD in UTF-8) and conversion goes on; they never throw and never stop early.
std::string Utf8ToCp932(std::string_view utf8);
std::string Cp932ToUtf8(std::string_view cp932);

// UTF-8 to CP932 over a stream of chunks: a character split between two chunks is carried over
// to the next call; Finish() flushes what is left (an incomplete tail becomes a replacement).
class Utf8ToCp932Decoder {
  public:
    std::string Feed(std::string_view chunk);
    std::string Finish();

  private:
    std::string pending_;
};

// 1-based byte position of the first occurrence of `sub` in `text` that does not begin on the
// second byte of a double-byte character; 0 when there is none or `sub` is empty.
int AnsiPos(std::string_view sub, std::string_view text);

// Upper-cases single-byte a-z only; both bytes of every double-byte character stay as they are.
std::string AnsiUpperCase(std::string_view text);

}  // namespace tivoran::platform
