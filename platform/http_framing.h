// What the header lines of one reply say about where its body ends, line by line as libcurl
// hands them to its header callback. Used by HttpGet, which takes no body whose end is in doubt.
#pragma once

#include <string_view>

namespace tivoran::platform {

// Only the final reply's headers count: a redirect, and an interim 1xx reply (100 Continue), are
// followed by a new header block that starts with its own status line. Repeated lengths, as
// headers of their own or as one comma-separated list, are allowed when they agree. The end of
// the body is in doubt, and no reader may take the body as whole, when:
// - a Content-Length value is not digits alone (blanks around them aside): libcurl reads it as
//   far as its leading digits go, so "8 x" or "+8" would pass 8 bytes for the whole body;
// - two Content-Length values disagree (libcurl believes the last);
// - a Content-Length stands beside any Transfer-Encoding (libcurl follows the encoding and
//   forgets the length);
// - a Content-Length or Transfer-Encoding header is one that libcurl does not see but another
//   reader does: blanks before its colon (a proxy strips them), at the start of a line (a folded
//   line), after a CR inside a line (a line break to some readers), or a folded line after it.
//   libcurl would take the chunk framing itself, or a body ended by another length, as the
//   body. A CR inside any header line counts: libcurl may also end the headers at a line that
//   begins with one and drop the rest of that line.
// Linear in the length of each line, with a state of a few flags.
class BodyFraming {
  public:
    // One header line with its line break, as libcurl passes it on.
    void OnHeaderLine(std::string_view line);
    bool Ambiguous() const { return lengthInDoubt_ || linesInDoubt_ || (lengthNamed_ && encoded_); }

  private:
    void StartReply();
    void TakeLengths(std::string_view value);

    bool atBlockStart_ = true;
    bool afterFramingLine_ = false;  // the line before named Content-Length or Transfer-Encoding
    bool lengthInDoubt_ = false;     // a value that is no number, or values that disagree
    bool linesInDoubt_ = false;      // framing headers that another reader may read differently
    bool lengthNamed_ = false;       // a Content-Length header, even one without a value
    bool encoded_ = false;           // a Transfer-Encoding header, whatever its value
    bool seen_ = false;              // a length value was read, first_ holds it
    long long first_ = -1;
};

}  // namespace tivoran::platform
