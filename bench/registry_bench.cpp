// What one registry read and one write cost as the shared hive grows (the sister programs keep
// their own keys in it; pallimo reads it on every setting it looks at). Both must stay linear in
// the hive's size: us_per_1000_keys is to stay flat across the sizes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "platform/registry.h"
#include "testing/test_profile.h"

namespace {
using namespace tivoran;
using Clock = std::chrono::steady_clock;

const std::string kPallimoKey = "Software\\QuillmossSoft\\K-PALLIMO";

// A hive of `keys` keys of three values each, with pallimo's own key last. With `typed`, each
// key also holds a dword and a hex value over three lines, as the sister programs write them.
std::string HiveText(int keys, bool typed = false) {
    std::string text = "REGEDIT4\r\n";
    for (int k = 0; k < keys; ++k) {
        text += "\r\n[HKEY_CURRENT_USER\\Software\\Sister\\Key" + std::to_string(k) + "]\r\n";
        for (int v = 0; v < 3; ++v)
            text += "\"value" + std::to_string(v) + "\"=\"" + std::to_string(k * 3 + v) + "\"\r\n";
        if (typed)
            text +=
                "\"cnt\"=dword:00000001\r\n\"bin\"=hex(7):61,00,62,00,63,00,00,00,\\\r\n"
                "  64,00,65,00,66,00,00,00,\\\r\n  00,00\r\n";
    }
    text += "\r\n[HKEY_CURRENT_USER\\" + kPallimoKey + "]\r\n\"win\"=\"1\"\r\n";
    return text;
}

void SetCounters(benchmark::State& state, Clock::time_point start, int keys) {
    const double us = std::chrono::duration<double, std::micro>(Clock::now() - start).count() /
                      static_cast<double>(state.iterations());
    state.counters["us_per_op"] = us;
    state.counters["us_per_1000_keys"] = us / (keys / 1000.0);
}

// A hive of state.range(0) keys in a folder of its own.
struct BenchHive {
    explicit BenchHive(const benchmark::State& state, bool typed = false)
        : keys(static_cast<int>(state.range(0))), store(dir.path() / "user.reg") {
        testing::WriteFileBytes(store.hiveFile(), HiveText(keys, typed));
    }
    int keys;
    testing::TempDir dir;
    platform::RegistryStore store;
};

void RegistryRead(benchmark::State& state, bool typed) {
    BenchHive h(state, typed);
    platform::RegistryStore& store = h.store;
    const int keys = h.keys;
    const auto start = Clock::now();
    for (auto _ : state) {
        if (store.Read(kPallimoKey, "win") != "1") {
            state.SkipWithError("the value was not read back");
            return;
        }
    }
    SetCounters(state, start, keys);
}
void BM_RegistryRead(benchmark::State& state) {
    RegistryRead(state, false);
}
BENCHMARK(BM_RegistryRead)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

// The same with values of other types in every key: parsed, kept, and written back.
void BM_RegistryReadWithOtherTypes(benchmark::State& state) {
    RegistryRead(state, true);
}
BENCHMARK(BM_RegistryReadWithOtherTypes)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);

void RegistryWrite(benchmark::State& state, bool typed) {
    BenchHive h(state, typed);
    platform::RegistryStore& store = h.store;
    const int keys = h.keys;
    int i = 0;
    const auto start = Clock::now();
    for (auto _ : state) store.Write(kPallimoKey, "cnt", std::to_string(i++));
    SetCounters(state, start, keys);
}
void BM_RegistryWrite(benchmark::State& state) {
    RegistryWrite(state, false);
}
BENCHMARK(BM_RegistryWrite)->Arg(1000)->Arg(5000)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_RegistryWriteWithOtherTypes(benchmark::State& state) {
    RegistryWrite(state, true);
}
BENCHMARK(BM_RegistryWriteWithOtherTypes)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
