// What ReloadDrawTable and the text helpers cost beside the floor of just reading the same
// bytes. Each benchmark reports us_per_op, floor_us and x_floor (how many floors one run costs);
// the reloads report medians of runs interleaved with their floor.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "bench/bench_timing.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <numeric>
#include <string>

#include "pallimo/check/record_layout.h"
#include "pallimo/check/result_files.h"
#include "pallimo/check/shared_state.h"
#include "pallimo/check/text_helpers.h"
#include "platform/cp932.h"
#include "platform/file_ops.h"
#include "testing/test_profile.h"

namespace {
using namespace tivoran;
using Clock = std::chrono::steady_clock;

double MicrosPerRun(const std::function<void()>& op) {
    return bench::MicrosPerRun(op, std::chrono::milliseconds(15));
}

// Runs `op` as the benchmark's body and sets the counters against `floor`.
void RunAgainstFloor(benchmark::State& state, const std::function<void()>& op,
                     const std::function<void()>& floor) {
    const double floorUs = MicrosPerRun(floor);
    const auto start = Clock::now();
    for (auto _ : state) op();
    const double opUs = std::chrono::duration<double, std::micro>(Clock::now() - start).count() /
                        static_cast<double>(state.iterations());
    state.counters["us_per_op"] = opUs;
    state.counters["floor_us"] = floorUs;
    state.counters["x_floor"] = opUs / floorUs;
}

std::string ReadFile(const std::string& path) {
    std::string bytes;
    platform::FileOps::ReadWhole(path, bytes);
    return bytes;
}

std::int64_t SumBytes(const std::string& text) {
    return std::accumulate(text.begin(), text.end(), std::int64_t{0}, [](std::int64_t a, char c) {
        return a + static_cast<unsigned char>(c);
    });
}

// --- ReloadDrawTable of the real histories, one draw more than the table held ---

// The floor of a reload: open the file, take its size, read its bytes into a buffer that is kept
// between runs, close it.
void ReadWithPosix(const std::string& path, std::string& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) std::abort();
    buffer.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    while (done < buffer.size()) {
        const ssize_t n = ::read(fd, buffer.data() + done, buffer.size() - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(buffer.data());
}

// What a cycle's reload meets: the table holds the draws of the last cycle and the file one
// more. Each round loads the shorter history untimed, then times the reload of the whole one
// and, in turn, the floor of reading the whole file.
void BM_ReloadDrawTable(benchmark::State& state) {
    const Game game = kAllGames[static_cast<std::size_t>(state.range(0))];
    const std::string history =
        ReadFile(std::string(TIVORAN_DATA_DIR) + "/" + ResultFileName(game));
    const std::size_t stored = static_cast<std::size_t>(StoredRecordLength(game));
    testing::TempDir before, after;
    testing::WriteFileBytes(before.path() / ResultFileName(game),
                            history.substr(0, history.size() - stored));
    testing::WriteFileBytes(after.path() / ResultFileName(game), history);
    const std::string path = after.dir() + ResultFileName(game);
    state.SetLabel(GameName(game));

    bench::PairedTimes times;
    std::string buffer;
    for (auto _ : state) {
        times = bench::TimeInTurn(
            301,
            [&] {
                Shared().dataDir = before.dir();
                ReloadDrawTable(nullptr, game);
                Shared().dataDir = after.dir();
            },
            [&] { ReloadDrawTable(nullptr, game); }, {}, [&] { ReadWithPosix(path, buffer); });
    }
    state.counters["us_per_op"] = times.OpMedian();
    state.counters["floor_us"] = times.FloorMedian();
    state.counters["x_floor"] = times.RatioMedian();
    state.counters["draws"] = Shared().drawCount[Index(game)].load();
    std::printf("reload %-9s %5d draws: %7.1f us, floor %6.1f us, x%.2f\n", GameName(game),
                Shared().drawCount[Index(game)].load(), times.OpMedian(), times.FloorMedian(),
                times.RatioMedian());
}
BENCHMARK(BM_ReloadDrawTable)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMicrosecond);

// --- text helpers on a bank-like page of about 60 KB ---

// Result rows in the bank's markup, CP932 with double-byte labels, lower-case links, and the
// game's button image near the end behind two hundred links.
const std::string& Page() {
    static const std::string page = [] {
        const std::string yen = platform::Utf8ToCp932("円");
        const std::string round = platform::Utf8ToCp932("第回抽せん結果");
        std::string html = "<html><head><title>" + round + "</title></head><body>\n<table>\n";
        for (int row = 0; html.size() < 60 * 1024 - 200; ++row) {
            html += "<tr><th>" + round + "</th><td class=\"num\"><STRONG>" + FormatFixed(row, 4) +
                    "</STRONG></TD><td class=\"yen\">" + std::to_string(row * 1000) + yen +
                    "</td></tr>\n";
            if (row % 3 == 0)
                html += "<a href=\"/takarakuji/loto/result" + std::to_string(row) + ".html\">" +
                        round + "</a>\n";
        }
        html +=
            "</table><a href=\"/takarakuji/numbers/numbers3.html\"><IMG SRC=\"btn_n3.gif\">"
            "</a></body></html>\n";
        return html;
    }();
    return page;
}

void BM_ExtractBetweenForward(benchmark::State& state) {
    const std::string& page = Page();
    RunAgainstFloor(
        state,
        [&] { benchmark::DoNotOptimize(ExtractBetween(page, 1, "<IMG SRC=\"", "\"", false)); },
        [&] { benchmark::DoNotOptimize(SumBytes(page)); });
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_ExtractBetweenForward)->Unit(benchmark::kMicrosecond);

void BM_ExtractBetweenBackward(benchmark::State& state) {
    const std::string& page = Page();
    const int image = static_cast<int>(page.find("<IMG SRC")) + 1;
    RunAgainstFloor(
        state,
        [&] { benchmark::DoNotOptimize(ExtractBetween(page, image, "HREF=\"", "\"", true)); },
        [&] { benchmark::DoNotOptimize(SumBytes(page)); });
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_ExtractBetweenBackward)->Unit(benchmark::kMicrosecond);

// The page cut into consecutive 35-byte fields, as a FullResultFile is cut into records.
void BM_SafeSubStrWholePage(benchmark::State& state) {
    const std::string& page = Page();
    const int length = static_cast<int>(page.size());
    RunAgainstFloor(
        state,
        [&] {
            for (int position = 1; position + 34 <= length; position += 35)
                benchmark::DoNotOptimize(SafeSubStr(page, position, 35));
        },
        [&] { benchmark::DoNotOptimize(SumBytes(page)); });
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_SafeSubStrWholePage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
