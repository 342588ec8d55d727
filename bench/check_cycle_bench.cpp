// What one whole network check cycle costs beside its floor, and what a resident pallimo holds
// in memory once all four DrawTables are loaded. The cycle runs against the loopback maker
// servers and the bank's site with a recording host; the floor makes the same requests with
// bare libcurl (a fresh handle each) and writes the same four ResultFiles durably (write, fsync,
// rename). Cycles and floors run in turn; medians are reported, with the fsyncs of each.
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include "bench/bench_timing.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "pallimo/check/check_thread.h"
#include "pallimo/check/record_layout.h"
#include "pallimo/check/result_files.h"
#include "pallimo/check/shared_state.h"
#include "pallimo/check/tests/recording_host.h"
#include "platform/http.h"
#include "testing/servers/bank_site.h"
#include "testing/servers/maker_site.h"
#include "testing/test_profile.h"

namespace {
using namespace tivoran;
using testing::MakerGame;
using testing::MakerSite;

// Flushes of file data to disk made by this process, counted by the two entry points below,
// which stand in for the C library's (they make the same system calls).
std::atomic<long> g_fsyncs{0};
// And the microseconds they took.
std::atomic<long> g_fsyncUs{0};

int CountedFlush(long number, int fd) {
    const auto start = std::chrono::steady_clock::now();
    const auto result = ::syscall(number, fd);
    g_fsyncUs.fetch_add(static_cast<long>(
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start)
            .count()));
    g_fsyncs.fetch_add(1);
    return static_cast<int>(result);
}

// Page faults of this process so far (minor ones: memory touched for the first time).
long PageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Writes everything waiting in the page cache of the folder's file system to disk.
void SyncDisk(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::syncfs(fd);
    ::close(fd);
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
    std::int64_t tableBytes = 0;  // the tables' storage, spare room included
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
            f.tableBytes += static_cast<std::int64_t>(table.CapacityBytes());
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

// What one timed run cost, and the medians of many.
struct RunCost {
    double us = 0, fsyncs = 0, fsyncUs = 0, faults = 0;  // faults: of the whole process
};
RunCost Measure(const std::function<void()>& op) {
    const long fsyncsBefore = g_fsyncs.load(), fsyncUsBefore = g_fsyncUs.load();
    const long faultsBefore = PageFaults();
    RunCost cost;
    cost.us = bench::MicrosOf(op);
    cost.faults = static_cast<double>(PageFaults() - faultsBefore);
    cost.fsyncs = static_cast<double>(g_fsyncs.load() - fsyncsBefore);
    cost.fsyncUs = static_cast<double>(g_fsyncUs.load() - fsyncUsBefore);
    return cost;
}
RunCost MedianCost(const std::vector<RunCost>& runs) {
    auto median = [&](double RunCost::*field) {
        std::vector<double> values;
        for (const RunCost& run : runs) values.push_back(run.*field);
        return bench::Median(values);
    };
    return {median(&RunCost::us), median(&RunCost::fsyncs), median(&RunCost::fsyncUs),
            median(&RunCost::faults)};
}

struct CycleFigures {
    RunCost cycle, floor, sameWritesFloor;
    double ratio = 0, sameWritesRatio = 0;  // medians of each round's ratio
    int requests = 0, rounds = 0;
};
CycleFigures lastCycle;

// A resident pallimo one step behind both sites: its local ResultFiles and DrawTables hold all
// but the newest two draws, the maker's FullResultFiles all but the newest one, and the bank's
// pages the newest. A cycle fetches the URL table, LatestInfo and the four FullResultFiles,
// replaces the four ResultFiles, appends the newest draw of each from the bank's pages (four
// entry pages, four result pages) and reloads the four tables, each two draws larger.
class CycleBench {
  public:
    CycleBench() {
        site_.SetBankEntryPages(bank_.EntryUrls());
        for (Game game : kAllGames) site_.SetDrawsBehind(MakerGame(Index(game)), 1);
        const std::string conf = confDir_.dir() + "tivoran.conf";
        testing::WriteMakerConf(conf, site_);
        setenv("TIVORAN_CONF", conf.c_str(), 1);
        SetHost(&host_);
        for (Game game : kAllGames) {
            std::string& bytes = before_[Index(game)];
            for (int i = 0; i < Total(game) - 2; ++i)
                bytes += site_.Record(MakerGame(Index(game)), i) + "\r\n";
        }
    }
    ~CycleBench() {
        SetHost(nullptr);
        unsetenv("TIVORAN_CONF");
    }
    CycleBench(const CycleBench&) = delete;
    CycleBench& operator=(const CycleBench&) = delete;

    int Total(Game game) const { return bank_.TotalDraws(MakerGame(Index(game))); }

    // The state after the last cycle, the tables loaded untimed; the disk is synced so that no
    // write of the preparation is paid for by the cycle's flushes.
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
            testing::WriteFileBytes(data_.dir() + ResultFileName(game), before_[Index(game)]);
            ReloadDrawTable(nullptr, game);
        }
        shared.urlTableLoaded = false;
        host_.Clear();
        for (auto* server : Servers()) server->ClearRequests();
        SyncDisk(data_.dir());
    }

    void RunCycle() {
        Shared().checkRunning = true;
        CheckThread thread(true);
        Shared().checkThreadInstance = &thread;
        thread.Resume();
        thread.WaitFor();
    }

    // Empty when the cycle did what it should: every game brought up to its newest draw.
    std::string Fault() const {
        for (Game game : kAllGames) {
            const int total = Total(game);
            if (!Shared().updated[Index(game)] || Shared().drawCount[Index(game)] != total ||
                Shared().drawTables[Index(game)].size() != static_cast<std::size_t>(total) ||
                testing::ReadFileBytes(data_.dir() + ResultFileName(game)) != Final(game))
                return std::string(GameName(game)) + " not brought up to date";
        }
        if (Shared().checkRunning) return "the cycle did not end";
        return {};
    }

    // Every request the last cycle made, on any server.
    std::vector<std::string> RequestedUrls() {
        std::vector<std::string> urls;
        for (const auto* server : Servers())
            for (const auto& request : server->Requests())
                urls.push_back(server->Url(request.target));
        return urls;
    }

    // The ResultFile as a cycle leaves it: the whole history.
    std::string Final(Game game) const {
        return testing::ReadFileBytes(testing::DataPath(ResultFileName(game)));
    }

  private:
    std::array<testing::LoopbackServer*, 3> Servers() {
        return {&site_.mirror(), &site_.main(), &bank_.server()};
    }

    testing::TempDir data_, confDir_;
    MakerSite site_;
    testing::BankSite bank_;
    testing::RecordingHost host_;
    std::array<std::string, 4> before_;
};

// The floor: the cycle's requests over bare libcurl, then the four ResultFiles written durably
// the plain way (write, fsync, rename over the old file) into a folder of the same disk.
// With `cycleWrites` it does the disk work of the cycle instead: each file written so twice
// (the maker's file, then with the bank's draw), the folder flushed after each four.
class CycleFloor {
  public:
    CycleFloor(std::vector<std::string> urls, const CycleBench& cycle, bool cycleWrites)
        : urls_(std::move(urls)), cycleWrites_(cycleWrites) {
        for (Game game : kAllGames) files_[Index(game)] = cycle.Final(game);
    }

    void Prepare() {
        for (Game game : kAllGames) testing::WriteFileBytes(Path(game), "");
        SyncDisk(dir_.dir());
    }

    // False when a request or a write failed.
    bool Run() {
        if (FetchAll(urls_, body_) < 0) return false;
        if (!WriteAll()) return false;
        return !cycleWrites_ || (FlushFolder() && WriteAll() && FlushFolder());
    }

  private:
    std::string Path(Game game) const { return dir_.dir() + ResultFileName(game); }

    bool WriteAll() {
        for (Game game : kAllGames) {
            const std::string twin = dir_.dir() + TwinFileName(game);
            const std::string& bytes = files_[Index(game)];
            const int fd = ::open(twin.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
            if (fd < 0) return false;
            const bool written =
                ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()) &&
                ::fsync(fd) == 0;
            if (::close(fd) != 0 || !written || ::rename(twin.c_str(), Path(game).c_str()) != 0)
                return false;
        }
        return true;
    }

    bool FlushFolder() {
        const int fd = ::open(dir_.dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool flushed = fd >= 0 && ::fsync(fd) == 0;
        if (fd >= 0) ::close(fd);
        return flushed;
    }

    std::vector<std::string> urls_;
    bool cycleWrites_;
    std::array<std::string, 4> files_;
    std::string body_;
    testing::TempDir dir_;
};

void BM_CheckCycle(benchmark::State& state) {
    CycleBench cycle;

    // One cycle untimed: it shows what the cycle asks for, and warms the servers and files.
    cycle.Prepare();
    cycle.RunCycle();
    if (const std::string fault = cycle.Fault(); !fault.empty()) {
        state.SkipWithError(fault.c_str());
        return;
    }
    const std::vector<std::string> urls = cycle.RequestedUrls();
    CycleFloor floor(urls, cycle, false), sameWritesFloor(urls, cycle, true);
    floor.Prepare();
    sameWritesFloor.Prepare();
    if (!floor.Run() || !sameWritesFloor.Run()) {
        state.SkipWithError("the floor could not fetch or write the files");
        return;
    }

    // Round by round the three in turn, the order rotated, so that a drifting machine moves all
    // alike; each run after its own untimed preparation.
    std::vector<RunCost> cycles, floors, sameWritesFloors;
    bool failed = false;
    for (auto _ : state) {
        const auto rounds = static_cast<int>(state.range(0));
        for (int round = 0; round < rounds; ++round) {
            for (int k = 0; k < 3; ++k) {
                switch ((round + k) % 3) {
                    case 0:
                        cycle.Prepare();
                        cycles.push_back(Measure([&] { cycle.RunCycle(); }));
                        break;
                    case 1:
                        floor.Prepare();
                        floors.push_back(Measure([&] { failed = !floor.Run() || failed; }));
                        break;
                    default:
                        sameWritesFloor.Prepare();
                        sameWritesFloors.push_back(
                            Measure([&] { failed = !sameWritesFloor.Run() || failed; }));
                        break;
                }
            }
        }
        state.SetIterationTime(MedianCost(cycles).us / 1e6);
    }
    if (const std::string fault = cycle.Fault(); !fault.empty() || failed) {
        state.SkipWithError(failed ? "the floor failed" : fault.c_str());
        return;
    }
    auto ratio = [&](const std::vector<RunCost>& of) {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < cycles.size() && i < of.size(); ++i)
            ratios.push_back(cycles[i].us / of[i].us);
        return bench::Median(ratios);
    };
    lastCycle = {MedianCost(cycles),
                 MedianCost(floors),
                 MedianCost(sameWritesFloors),
                 ratio(floors),
                 ratio(sameWritesFloors),
                 static_cast<int>(urls.size()),
                 static_cast<int>(cycles.size())};
    state.counters["us_per_op"] = lastCycle.cycle.us;
    state.counters["floor_us"] = lastCycle.floor.us;
    state.counters["x_floor"] = lastCycle.ratio;
    state.counters["fsyncs"] = lastCycle.cycle.fsyncs;
    state.counters["floor_fsyncs"] = lastCycle.floor.fsyncs;
    state.counters["same_writes_floor_us"] = lastCycle.sameWritesFloor.us;
    state.counters["x_same_writes_floor"] = lastCycle.sameWritesRatio;
    state.counters["requests"] = lastCycle.requests;
}
// One iteration of that many rounds.
BENCHMARK(BM_CheckCycle)->Arg(21)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

extern "C" int fsync(int fd) {
    return CountedFlush(SYS_fsync, fd);
}
extern "C" int fdatasync(int fd) {
    return CountedFlush(SYS_fdatasync, fd);
}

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
    if (lastCycle.floor.us > 0) {
        const CycleFigures& c = lastCycle;
        auto print = [](const char* what, const RunCost& cost) {
            std::printf("%-44s %6.0f us, %2.0f fsyncs taking %5.0f us, %3.0f page faults\n", what,
                        cost.us, cost.fsyncs, cost.fsyncUs, cost.faults);
        };
        std::printf("medians of %d rounds, %d requests each:\n", c.rounds, c.requests);
        print("check cycle", c.cycle);
        print("floor: requests + 4 durable writes", c.floor);
        print("floor with the cycle's disk work (8 + 2)", c.sameWritesFloor);
        std::printf(
            "cycle / floor x%.2f (less the time in fsync x%.2f); cycle / floor with its "
            "disk work x%.2f\n",
            c.ratio, (c.cycle.us - c.cycle.fsyncUs) / (c.floor.us - c.floor.fsyncUs),
            c.sameWritesRatio);
    }
    return 0;
}
