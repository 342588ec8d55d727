// What one whole network check cycle costs beside the floor of fetching the same files with
// plain libcurl, and what a resident pallimo holds in memory once all four DrawTables are
// loaded. The cycle runs against the loopback maker servers with a recording host, every game
// behind so that all four FullResultFiles are fetched, replaced and reloaded.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <stdlib.h>
#include "bench/bench_timing.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "pallimo/check/check_thread.h"
#include "pallimo/check/record_layout.h"
#include "pallimo/check/result_files.h"
#include "pallimo/check/shared_state.h"
#include "pallimo/check/tests/recording_host.h"
#include "platform/http.h"
#include "testing/servers/maker_site.h"
#include "testing/test_profile.h"

namespace {
using namespace tivoran;
using Clock = std::chrono::steady_clock;
using testing::MakerGame;
using testing::MakerSite;

double MicrosPerRun(const std::function<void()>& op) {
    return bench::MicrosPerRun(op, std::chrono::milliseconds(60));
}

// VmRSS of this process in kB, 0 when it cannot be read.
long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// --- the floor: the same files over fresh libcurl easy handles, one per file ---

std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// Total body bytes; a failed fetch counts as -1 so that the caller can tell.
std::int64_t FetchAll(const std::vector<std::string>& urls, std::string& body) {
    std::int64_t total = 0;
    for (const std::string& url : urls) {
        CURL* curl = curl_easy_init();
        body.clear();
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
        const CURLcode code = curl_easy_perform(curl);
        curl_easy_cleanup(curl);
        if (code != CURLE_OK) return -1;
        total += static_cast<std::int64_t>(body.size());
    }
    return total;
}

// --- memory of a resident process with the four histories loaded ---

struct ResidentFigures {
    long beforeKb = 0, afterKb = 0;
    int draws = 0;
    std::int64_t tableBytes = 0;  // what the rows themselves take, vector headers included
};

bool residentTaken = false;

// Taken once, before any other benchmark has loaded a table, so that the delta is the tables'.
const ResidentFigures& Resident() {
    residentTaken = true;
    static const ResidentFigures figures = [] {
        ResidentFigures f;
        ResetSharedState();
        Shared().dataDir = std::string(TIVORAN_DATA_DIR) + "/";
        f.beforeKb = ResidentKb();
        for (Game game : kAllGames) ReloadDrawTable(nullptr, game);
        f.afterKb = ResidentKb();
        for (Game game : kAllGames) {
            const DrawTable& table = Shared().drawTables[Index(game)];
            f.draws += static_cast<int>(table.size());
            f.tableBytes += static_cast<std::int64_t>(table.capacity() * sizeof(DrawRecord));
            for (const DrawRecord& row : table)
                f.tableBytes += static_cast<std::int64_t>(row.capacity() * sizeof(row[0]));
        }
        return f;
    }();
    return figures;
}

void BM_ResidentTablesMemory(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(Resident());
    const ResidentFigures& f = Resident();
    state.counters["rss_before_kb"] = static_cast<double>(f.beforeKb);
    state.counters["rss_after_kb"] = static_cast<double>(f.afterKb);
    state.counters["rss_delta_kb"] = static_cast<double>(f.afterKb - f.beforeKb);
    state.counters["table_kb"] = static_cast<double>(f.tableBytes) / 1024.0;
    state.counters["draws"] = f.draws;
}
// First, while no table is loaded yet.
BENCHMARK(BM_ResidentTablesMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- one whole network cycle ---

struct CycleFigures {
    double cycleUs = 0, floorUs = 0, sameRequestsFloorUs = 0;
};
CycleFigures lastCycle;

// A resident pallimo whose local ResultFiles are all empty, with the loopback site and a
// recording host in place of the window.
class CycleBench {
  public:
    CycleBench() {
        const std::string conf = confDir_.dir() + "tivoran.conf";
        testing::WriteMakerConf(conf, site_);
        setenv("TIVORAN_CONF", conf.c_str(), 1);
        SetHost(&host_);
    }
    ~CycleBench() {
        SetHost(nullptr);
        unsetenv("TIVORAN_CONF");
    }
    CycleBench(const CycleBench&) = delete;
    CycleBench& operator=(const CycleBench&) = delete;

    // Everything behind and the URL table unknown, as at the first network cycle of a run.
    void Prepare() {
        ResetSharedState();
        SharedState& shared = Shared();
        shared.dataDir = data_.dir();
        shared.appDir = confDir_.dir();
        shared.scrollBarWidth = 17;
        shared.balloonsAvailable = true;
        shared.settings.mod = true;
        shared.settings.msg = true;
        shared.settings.snd = true;
        shared.settings.setWav("ding.wav");
        for (Game game : kAllGames) {
            testing::WriteFileBytes(data_.dir() + ResultFileName(game), "");
            shared.drawCount[Index(game)] = 0;
        }
        shared.forceUpdate = true;
        shared.urlTableLoaded = false;
        host_.Clear();
        site_.mirror().ClearRequests();
        site_.main().ClearRequests();
    }

    // Returns the moment the reloads began (the first grid hidden), or the end if none did.
    Clock::time_point RunCycle() {
        std::optional<Clock::time_point> reloadStart;
        host_.onCall = [&](const testing::HostCall& call) {
            if (!reloadStart && call.method == "SetGridVisible") reloadStart = Clock::now();
        };
        Shared().checkRunning = true;
        CheckThread thread(true);
        Shared().checkThreadInstance = &thread;
        thread.Resume();
        thread.WaitFor();
        host_.onCall = nullptr;
        return reloadStart.value_or(Clock::now());
    }

    // Empty when the cycle did what it should: all four games fetched and reloaded in full.
    std::string Fault() {
        for (Game game : kAllGames) {
            const int total = site_.TotalDraws(MakerGame(Index(game)));
            if (!Shared().updated[Index(game)] || Shared().drawCount[Index(game)] != total ||
                Shared().drawTables[Index(game)].size() != static_cast<std::size_t>(total))
                return std::string(GameName(game)) + " not brought up to date";
        }
        if (Shared().checkRunning) return "the cycle did not end";
        return {};
    }

    // The URL-table reply, LatestInfo and the four FullResultFiles, where the cycle takes them.
    std::vector<std::string> FloorUrls() const {
        auto& mirror = site_.mirror();
        std::vector<std::string> urls = {mirror.Url(site_.MirrorScriptRoute()),
                                         mirror.Url(MakerSite::LatestInfoRoute())};
        for (int g = 0; g < 4; ++g)
            urls.push_back(mirror.Url(MakerSite::FullFileRoute(MakerGame(g), true)));
        return urls;
    }

    // Every request the last cycle made, on either server.
    std::vector<std::string> RequestedUrls() const {
        std::vector<std::string> urls;
        for (const auto* server : {&site_.mirror(), &site_.main()})
            for (const auto& request : server->Requests())
                urls.push_back(server->Url(request.target));
        return urls;
    }

  private:
    testing::TempDir data_, confDir_;
    MakerSite site_;
    testing::RecordingHost host_;
};

void BM_CheckCycle(benchmark::State& state) {
    CycleBench bench;

    // One cycle untimed: it shows what the cycle asks for, and warms the servers and files.
    bench.Prepare();
    bench.RunCycle();
    if (const std::string fault = bench.Fault(); !fault.empty()) {
        state.SkipWithError(fault.c_str());
        return;
    }
    const std::vector<std::string> floorUrls = bench.FloorUrls();
    const std::vector<std::string> cycleUrls = bench.RequestedUrls();

    std::string body;
    const std::int64_t floorBytes = FetchAll(floorUrls, body);
    if (floorBytes < 0 || FetchAll(cycleUrls, body) < 0) {
        // The cycle's own requests include pages the servers answer with an error; libcurl
        // without FAILONERROR still fetches them, so a failure here is a real one.
        state.SkipWithError("the floor could not fetch the files");
        return;
    }
    const double floorUs = MicrosPerRun([&] { FetchAll(floorUrls, body); });
    const double sameRequestsUs = MicrosPerRun([&] { FetchAll(cycleUrls, body); });

    double totalUs = 0, networkUs = 0;
    for (auto _ : state) {
        bench.Prepare();
        const auto start = Clock::now();
        const auto reloadStart = bench.RunCycle();
        const auto end = Clock::now();
        const double us = std::chrono::duration<double, std::micro>(end - start).count();
        state.SetIterationTime(us / 1e6);
        totalUs += us;
        networkUs += std::chrono::duration<double, std::micro>(reloadStart - start).count();
        if (const std::string fault = bench.Fault(); !fault.empty()) {
            state.SkipWithError(fault.c_str());
            return;
        }
    }
    const double cycleUs = totalUs / static_cast<double>(state.iterations());
    state.counters["us_per_op"] = cycleUs;
    // Start, URL table, LatestInfo, downloads and replacements, bank pages; then the reloads
    // and the announcement.
    state.counters["network_us"] = networkUs / static_cast<double>(state.iterations());
    state.counters["reload_us"] = cycleUs - networkUs / static_cast<double>(state.iterations());
    state.counters["floor_us"] = floorUs;
    state.counters["x_floor"] = cycleUs / floorUs;
    // The cycle also asks for the bank's entry pages; this floor fetches every request it made.
    state.counters["requests"] = static_cast<double>(cycleUrls.size());
    state.counters["same_requests_floor_us"] = sameRequestsUs;
    state.counters["x_same_requests_floor"] = cycleUs / sameRequestsUs;
    state.SetBytesProcessed(state.iterations() * floorBytes);
    lastCycle = {cycleUs, floorUs, sameRequestsUs};
}
BENCHMARK(BM_CheckCycle)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    tivoran::testing::UsePrivateProfileForProcess();
    tivoran::platform::InitHttp();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    if (residentTaken) {
        const ResidentFigures& memory = Resident();
        std::printf("resident tables: %d draws, RSS %ld kB -> %ld kB (+%ld kB), rows %.0f kB\n",
                    memory.draws, memory.beforeKb, memory.afterKb, memory.afterKb - memory.beforeKb,
                    static_cast<double>(memory.tableBytes) / 1024.0);
    }
    if (lastCycle.floorUs > 0)
        std::printf(
            "check cycle: %.0f us, floor %.0f us (x%.2f), same-requests floor %.0f us (x%.2f)\n",
            lastCycle.cycleUs, lastCycle.floorUs, lastCycle.cycleUs / lastCycle.floorUs,
            lastCycle.sameRequestsFloorUs, lastCycle.cycleUs / lastCycle.sameRequestsFloorUs);
    return 0;
}
