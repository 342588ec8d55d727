// What the bank-page parser costs per KB of page, from a page of the bank's usual size (60 KB)
// up to 2 MB. The parse must stay linear: us_per_kb is to stay flat across the sizes.
//
// Two kinds of page, both the newest real LOTO6 draw in the bank's markup:
// - padded: the draw's own block is stretched with cells the parser passes over (three-digit
//   cells where drawn numbers are expected), the worst a hostile page can do to the cell walk;
// - listing: the draw is followed by as many older draws as fit, as a long back-number page.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "pallimo/check/bank_pages.h"
#include "pallimo/check/game.h"
#include "platform/cp932.h"
#include "testing/servers/bank_site_pages.h"

namespace {
using namespace tivoran;
using Clock = std::chrono::steady_clock;

const testing::BankHistory& History() {
    static const testing::BankHistory history = testing::LoadBankHistory(testing::kLoto6);
    return history;
}

int NewestDraw() {
    return static_cast<int>(History().records.size());
}

// A page as DownloadText hands it over: CP932, without CR and LF.
std::string AsDownloaded(const std::string& utf8) {
    std::string text = platform::Utf8ToCp932(utf8);
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

std::string PaddedPage(std::size_t bytes) {
    std::string html = testing::BankResultPageHtml(testing::kLoto6, History(), NewestDraw(), 1,
                                                   testing::BankResultFault::None);
    const std::string anchor = "ボーナス数字</TH></TR>";
    const std::size_t at = html.find(anchor) + anchor.size();
    const std::string filler =
        "<TR><TD CLASS=\"alnCenter\"><STRONG>123</STRONG></TD>"
        "<TD CLASS=\"alnCenter\"><STRONG>456</STRONG></TD></TR>\r\n";
    std::string padding;
    while (html.size() + padding.size() < bytes) padding += filler;
    html.insert(at, padding);
    return AsDownloaded(html);
}

std::string ListingPage(std::size_t bytes) {
    int listed = 1;
    std::string html;
    do {
        listed *= 2;
        html = testing::BankResultPageHtml(testing::kLoto6, History(), NewestDraw(), listed,
                                           testing::BankResultFault::None);
    } while (html.size() < bytes && listed < NewestDraw());
    // Trim whole draws from the end until the page is about the asked size.
    while (listed > 1 && html.size() > bytes + bytes / 8) {
        listed = listed * 7 / 8;
        html = testing::BankResultPageHtml(testing::kLoto6, History(), NewestDraw(), listed,
                                           testing::BankResultFault::None);
    }
    return AsDownloaded(html);
}

void RunParse(benchmark::State& state, const std::string& page) {
    const std::string& expected = History().records.back();
    const auto start = Clock::now();
    for (auto _ : state) {
        int detail = 0;
        const std::string record = ParseBankPageText(Game::Loto6, page, NewestDraw(), 0, &detail);
        if (record != expected) {
            state.SkipWithError("the page did not give the newest draw's record");
            return;
        }
        benchmark::DoNotOptimize(record.data());
    }
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() /
                      static_cast<double>(state.iterations());
    const double kb = static_cast<double>(page.size()) / 1024.0;
    state.counters["page_kb"] = kb;
    state.counters["us_per_kb"] = us / kb;
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}

// From the bank's usual page size up to 2 MB.
void PageSizesKb(benchmark::internal::Benchmark* b) {
    for (int kb : {60, 125, 250, 500, 1000, 2000}) b->Arg(kb);
}

void BM_BankParsePadded(benchmark::State& state) {
    RunParse(state, PaddedPage(static_cast<std::size_t>(state.range(0)) * 1024));
}
BENCHMARK(BM_BankParsePadded)->Apply(PageSizesKb)->Unit(benchmark::kMillisecond);

void BM_BankParseListing(benchmark::State& state) {
    RunParse(state, ListingPage(static_cast<std::size_t>(state.range(0)) * 1024));
}
BENCHMARK(BM_BankParseListing)->Apply(PageSizesKb)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
