// Prepares the help's sources for the CHM compiler: each UTF-8 file is written in code page 932,
// the encoding a Japanese help file is read in, with its declared charset changed to match, and
// pages get a line break after each Japanese comma and full stop so that they wrap in the viewer.
// A character that code page 932 cannot hold stops the build, naming the file and line, so the
// help never shows a replacement mark. Run at build time; usage:
//   encode_help <output folder> <source file>...
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/cp932.h"
#include "platform/file_ops.h"

namespace {

using tivoran::platform::Cp932ToUtf8;
using tivoran::platform::FileOps;
using tivoran::platform::Utf8ToCp932;

// The 1-based line of the first line that does not survive the round trip, or 0.
int FirstUnencodableLine(const std::string& utf8) {
    int line = 1;
    std::size_t start = 0;
    while (start <= utf8.size()) {
        const std::size_t end = utf8.find('\n', start);
        const std::string text =
            utf8.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (Cp932ToUtf8(Utf8ToCp932(text)) != text) return line;
        if (end == std::string::npos) break;
        start = end + 1;
        ++line;
    }
    return 0;
}

// The viewer breaks lines at white space only, and Japanese text has none: a line break after
// each "、" and "。" of a page's text lets a paragraph wrap at its phrases in a narrow window.
std::string WithPhraseBreaks(const std::string& html) {
    static const std::string kMarks[] = {"、", "。"};
    std::string out;
    bool inTag = false;
    for (std::size_t i = 0; i < html.size();) {
        const char c = html[i];
        if (c == '<') inTag = true;
        if (c == '>') inTag = false;
        bool mark = false;
        for (const std::string& m : kMarks) {
            if (!inTag && html.compare(i, m.size(), m) == 0) {
                out += m;
                i += m.size();
                if (i < html.size() && html[i] != '\n' && html[i] != '<') out += '\n';
                mark = true;
                break;
            }
        }
        if (!mark) out += html[i++];
    }
    return out;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: encode_help <output folder> <source file>...\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    for (int i = 2; i < argc; ++i) {
        const std::filesystem::path source = argv[i];
        std::string text;
        if (!FileOps::ReadWhole(source.string(), text)) {
            std::fprintf(stderr, "%s: cannot be read\n", source.c_str());
            return 1;
        }
        if (const int line = FirstUnencodableLine(text)) {
            std::fprintf(stderr, "%s:%d: a character that code page 932 cannot hold\n",
                         source.c_str(), line);
            return 1;
        }
        ReplaceAll(text, "charset=UTF-8", "charset=Shift_JIS");
        if (source.extension() == ".html") text = WithPhraseBreaks(text);
        const std::filesystem::path target = out / source.filename();
        if (!FileOps::WriteWhole(target.string(), Utf8ToCp932(text))) {
            std::fprintf(stderr, "%s: cannot be written\n", target.c_str());
            return 1;
        }
    }
    return 0;
}
