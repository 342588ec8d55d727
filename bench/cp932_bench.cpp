// What converting a downloaded page from UTF-8 to CP932 costs, by size and by what the page
// holds: plain ASCII, only characters CP932 lacks (U+0080 over and over, or thousands of
// different ones; each becomes a "?"), and a mix of ASCII, kanji and kana, and characters CP932
// lacks. Whole texts (Utf8ToCp932) and the decoder fed
// the 1024-byte pieces that DownloadText hands it. When the conversion is linear,
// bytes_per_second stays the same across sizes.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/cp932.h"

namespace {
using namespace tivoran;

enum Content { kAscii, kUnmappable, kUnmappableVaried, kMixed };

const char* ContentName(Content content) {
    switch (content) {
        case kAscii:
            return "ascii";
        case kUnmappable:
            return "unmappable";
        case kUnmappableVaried:
            return "unmappable-varied";
        case kMixed:
            return "mixed";
    }
    return "";
}

// `bytes` bytes of UTF-8 of the given content, cut on a whole character.
std::string Page(Content content, std::size_t bytes) {
    if (content == kUnmappableVaried) {
        // Every Hangul syllable in turn (U+AC00 to U+D7A3): thousands of different characters
        // CP932 lacks.
        std::string page;
        page.reserve(bytes);
        for (char32_t c = 0xAC00; page.size() + 3 <= bytes; c = c == 0xD7A3 ? 0xAC00 : c + 1) {
            page += static_cast<char>(0xE0 | (c >> 12));
            page += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            page += static_cast<char>(0x80 | (c & 0x3F));
        }
        return page;
    }
    std::string_view unit;
    switch (content) {
        case kAscii:
            unit = "<td class=\"num\">0123</td>\n";
            break;
        case kUnmappable:
            unit = "\xC2\x80";  // U+0080
            break;
        case kUnmappableVaried:
            break;
        case kMixed:
            // Markup, a Japanese label, and what a page may hold beyond CP932: an accented
            // letter, a copyright sign and an emoji.
            unit = "<td>第1回抽せん</td>caf\xC3\xA9 \xC2\xA9 \xF0\x9F\x98\x80 ｱｲｳ①\n";
            break;
    }
    std::string page;
    page.reserve(bytes + unit.size());
    while (page.size() + unit.size() <= bytes) page += unit;
    return page;
}

void Report(benchmark::State& state, Content content, std::size_t bytes) {
    state.SetLabel(ContentName(content));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

void BM_Utf8ToCp932Whole(benchmark::State& state) {
    const auto content = static_cast<Content>(state.range(0));
    const std::string page = Page(content, static_cast<std::size_t>(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(platform::Utf8ToCp932(page));
    Report(state, content, page.size());
}

void BM_Utf8ToCp932InPieces(benchmark::State& state) {
    const auto content = static_cast<Content>(state.range(0));
    const std::string page = Page(content, static_cast<std::size_t>(state.range(1)));
    constexpr std::size_t kPiece = 1024;
    for (auto _ : state) {
        platform::Utf8ToCp932Decoder decoder;
        std::string text;
        text.reserve(page.size());
        for (std::size_t at = 0; at < page.size(); at += kPiece)
            text += decoder.Feed(std::string_view(page).substr(at, kPiece));
        text += decoder.Finish();
        benchmark::DoNotOptimize(text.data());
    }
    Report(state, content, page.size());
}

// Every content at 64 KiB, 1 MiB and 16 MiB (the largest body a download takes).
void Sizes(benchmark::internal::Benchmark* b) {
    for (int content : {kAscii, kUnmappable, kUnmappableVaried, kMixed})
        for (std::int64_t bytes : {64 << 10, 1 << 20, 16 << 20}) b->Args({content, bytes});
}

BENCHMARK(BM_Utf8ToCp932Whole)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf8ToCp932InPieces)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
