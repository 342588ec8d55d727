// pallimo's weight as a whole program, against bare Qt programs measured the same way in the
// same run, the runs interleaved (pallimo, floor, floor, pallimo, ...), medians printed:
//  rss      resident RSS with the tray icon shown, the data window hidden and the four real
//           histories loaded, against bare_tray (a QSystemTrayIcon and a hidden QMainWindow);
//           also against bare_tray_curl, the same with libcurl linked and initialised as
//           pallimo's main does;
//  startup  exec to the data window painted with data (the first paint of StringGrid1 once it
//           has rows) against bare_window (QMainWindow + QTabWidget, the same window flags)
//           painted, both timed by the same preloaded probe (paint_probe); also against
//           bare_window_curl, the same with libcurl linked and initialised;
//  wakeups  context switches a minute (each wake-up of a thread is one or more) of every
//           thread of a resident pallimo, on a display of its own (Xvfb) with the loopback
//           servers, by thread: without a notification area, idle after a check that found
//           news (nothing should remain: a notification area that comes up is announced);
//           and in one (trayer), idle after a check that found nothing, against bare_tray
//           in the same notification area.
// Runs on the X display of $DISPLAY, which for rss must have a notification area (Xvfb with
// trayer will do); run it in a D-Bus session (dbus-run-session on a bare display), as the
// programs ask the bus which kind of notification area there is. usage: gui_weight_bench [--rounds
// N] [--idle-seconds S]
//                                          [--pallimo PROGRAM] [rss] [startup] [wakeups]
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QSystemTrayIcon>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "testing/test_profile.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using tivoran::testing::ReadFileBytes;
using tivoran::testing::WriteFileBytes;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const char* const kGames[] = {"dat_lot6.pld", "dat_mini.pld", "dat_num4.pld", "dat_num3.pld"};

// --- processes ------------------------------------------------------------------------------

struct Env {
    std::map<std::string, std::string> set;
    std::vector<char*> Block(std::vector<std::string>& storage) const {
        storage.clear();
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (!set.count(entry.substr(0, entry.find('=')))) storage.push_back(entry);
        }
        for (const auto& [name, value] : set) storage.push_back(name + "=" + value);
        std::vector<char*> block;
        for (auto& s : storage) block.push_back(s.data());
        block.push_back(nullptr);
        return block;
    }
};

pid_t Spawn(const std::vector<std::string>& args, const Env& env, int keepFd = -1) {
    std::vector<std::string> envStorage;
    std::vector<char*> envp = env.Block(envStorage);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    if (keepFd >= 0) posix_spawn_file_actions_adddup2(&actions, keepFd, 3);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        std::fprintf(stderr, "cannot start %s: %s\n", argv[0], std::strerror(rc));
        std::exit(2);
    }
    return pid;
}

bool WaitExit(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (Clock::now() < end) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(2ms);
    }
    return false;
}

void End(pid_t pid) {
    kill(pid, SIGTERM);
    if (!WaitExit(pid, 8000ms)) {
        kill(pid, SIGKILL);
        WaitExit(pid, 2000ms);
    }
}

long StatusField(const std::string& statusFile, const char* field) {
    std::ifstream in(statusFile);
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
    return -1;
}

long RssKb(pid_t pid) {
    return StatusField("/proc/" + std::to_string(pid) + "/status", "VmRSS");
}

long PssKb(pid_t pid) {
    return StatusField("/proc/" + std::to_string(pid) + "/smaps_rollup", "Pss");
}

// RSS once it has not changed for two seconds (the initial load done), at most 20 s.
long SettledRssKb(pid_t pid) {
    long last = -1;
    auto stableSince = Clock::now();
    const auto end = Clock::now() + 20s;
    while (Clock::now() < end) {
        std::this_thread::sleep_for(200ms);
        const long now = RssKb(pid);
        if (now != last) {
            last = now;
            stableSince = Clock::now();
        } else if (Clock::now() - stableSince >= 2s) {
            break;
        }
    }
    return last;
}

// Context switches of each thread (voluntary and not), by thread id, with the thread's name.
struct ThreadSwitches {
    std::string name;
    long switches = 0;
};
std::map<int, ThreadSwitches> Switches(pid_t pid) {
    std::map<int, ThreadSwitches> threads;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR* dir = opendir(tasks.c_str());
    if (!dir) return threads;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;
        const std::string task = tasks + "/" + e->d_name;
        ThreadSwitches t;
        std::ifstream(task + "/comm") >> t.name;
        t.switches = StatusField(task + "/status", "voluntary_ctxt_switches") +
                     StatusField(task + "/status", "nonvoluntary_ctxt_switches");
        threads[std::atoi(e->d_name)] = t;
    }
    closedir(dir);
    return threads;
}

// --- profiles -------------------------------------------------------------------------------

// A user of pallimo in a folder of its own: the four histories (`behind` draws short of the
// real ones) and the settings given.
struct Profile {
    tivoran::testing::TempDir dir;
    const fs::path& root = dir.path();
    Profile(const std::string& settings, int behind) {
        for (const char* game : kGames) {
            std::string text = ReadFileBytes(fs::path(TIVORAN_DATA_DIR) / game);
            for (int i = 0; i < behind && !text.empty(); ++i) {
                const auto cut = text.rfind('\n', text.size() - 2);
                text.resize(cut == std::string::npos ? 0 : cut + 1);
            }
            WriteFileBytes(root / "data/QuillmossSoft/K-PALLIMO" / game, text);
        }
        WriteFileBytes(
            root / "config/QuillmossSoft/user.reg",
            "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\QuillmossSoft\\K-PALLIMO]\r\n" +
                settings);
        fs::create_directories(root / "runtime");
        fs::permissions(root / "runtime", fs::perms::owner_all);
    }
    Env Environment() const {
        Env env;
        env.set["XDG_CONFIG_HOME"] = (root / "config").string();
        env.set["XDG_DATA_HOME"] = (root / "data").string();
        env.set["XDG_RUNTIME_DIR"] = (root / "runtime").string();
        return env;
    }
};

std::string Settings(bool resident, int kid) {
    std::string text;
    const std::pair<const char*, std::string> values[] = {{"win", "0"},
                                                          {"dkg", "0"},
                                                          {"msg", "1"},
                                                          {"snd", "1"},
                                                          {"mod", resident ? "1" : "0"},
                                                          {"in1", "0"},
                                                          {"in2", "0"},
                                                          {"kid", std::to_string(kid)},
                                                          {"ldf", "0"},
                                                          {"lpx", "0"}};
    for (const auto& [name, value] : values)
        text += std::string("\"") + name + "\"=\"" + value + "\"\r\n";
    return text;
}

// --- figures --------------------------------------------------------------------------------

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    if (v.empty()) return 0;
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Runs the named measurements in turn, `rounds` times, alternating which goes first.
std::map<std::string, std::vector<double>> Interleaved(
    int rounds, const std::vector<std::pair<std::string, std::function<double()>>>& runs) {
    std::map<std::string, std::vector<double>> results;
    for (int r = 0; r < rounds; ++r) {
        for (size_t i = 0; i < runs.size(); ++i) {
            const auto& [name, run] = runs[r % 2 ? runs.size() - 1 - i : i];
            results[name].push_back(run());
        }
    }
    return results;
}

void Rss(const std::string& pallimo, int rounds) {
    const Profile profile(Settings(true, 0), 0);
    auto measure = [&](const std::string& program, const Env& env, double* pss) {
        const pid_t pid = Spawn({program}, env);
        const long rss = SettledRssKb(pid);
        if (pss) *pss = static_cast<double>(PssKb(pid)) / 1024.0;
        End(pid);
        return static_cast<double>(rss) / 1024.0;
    };
    std::vector<double> pallimoPss;
    const auto results = Interleaved(
        rounds, {{"pallimo",
                  [&] {
                      double pss = 0;
                      const double rss = measure(pallimo, profile.Environment(), &pss);
                      pallimoPss.push_back(pss);
                      return rss;
                  }},
                 {"bare", [&] { return measure(BARE_TRAY, Env{}, nullptr); }},
                 {"bare+curl", [&] { return measure(BARE_TRAY_CURL, Env{}, nullptr); }}});
    const double p = Median(results.at("pallimo")), b = Median(results.at("bare")),
                 c = Median(results.at("bare+curl"));
    std::printf("resident RSS, tray, window hidden, four histories loaded (median of %d):\n",
                rounds);
    std::printf(
        "  pallimo %.1f MB (PSS %.1f MB)  bare Qt tray program %.1f MB  ratio %.2f"
        " (target <= 1.3)\n",
        p, Median(pallimoPss), b, p / b);
    std::printf("  bare Qt tray program with libcurl initialised %.1f MB  ratio %.2f\n", c, p / c);
}

double StartupMs(const std::vector<std::string>& program, Env env, const char* widget) {
    // In a folder of its own: a fixed name in the shared temporary folder could be a link put
    // there, which the probe would write through.
    const tivoran::testing::TempDir folder;
    const fs::path out = folder.path() / "painted.txt";
    env.set["LD_PRELOAD"] = PAINT_PROBE;
    env.set["TIVORAN_PROBE_WIDGET"] = widget;
    env.set["TIVORAN_PROBE_OUT"] = out.string();
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t pid = Spawn(program, env);
    if (!WaitExit(pid, 30000ms)) {
        End(pid);
        std::fprintf(stderr, "%s was not painted\n", program[0].c_str());
        return 0;
    }
    const long long painted = std::atoll(ReadFileBytes(out).c_str());
    const long long begun = static_cast<long long>(start.tv_sec) * 1000000000LL + start.tv_nsec;
    return static_cast<double>(painted - begun) / 1e6;
}

void Startup(const std::string& pallimo, int rounds) {
    const Profile profile(Settings(false, 0), 0);
    const auto results = Interleaved(
        rounds,
        {{"pallimo", [&] { return StartupMs({pallimo}, profile.Environment(), "StringGrid1"); }},
         {"bare", [&] { return StartupMs({BARE_WINDOW}, Env{}, "TabSheet1"); }},
         {"bare+curl", [&] { return StartupMs({BARE_WINDOW_CURL}, Env{}, "TabSheet1"); }}});
    const double p = Median(results.at("pallimo")), b = Median(results.at("bare")),
                 c = Median(results.at("bare+curl"));
    std::printf("exec to the data window painted with data (median of %d):\n", rounds);
    std::printf(
        "  pallimo %.1f ms  bare QMainWindow + QTabWidget %.1f ms  ratio %.2f"
        " (target <= 1.2)\n",
        p, b, p / b);
    std::printf("  bare QMainWindow + QTabWidget with libcurl initialised %.1f ms  ratio %.2f\n", c,
                p / c);
}

// An X display of our own, without a notification area unless `withTray` (trayer, then).
struct PrivateDisplay {
    pid_t pid = -1, tray = -1;
    std::string name;
    explicit PrivateDisplay(bool withTray = false) {
        int fds[2];
        if (pipe(fds) != 0) std::exit(2);
        pid = Spawn({"/usr/bin/Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-screen", "0",
                     "1280x1024x24"},
                    Env{}, fds[1]);
        close(fds[1]);
        // Up to the line's end: Xvfb writes the number and the newline apart, and ends when
        // the newline finds the pipe closed.
        char buffer[16] = {};
        size_t n = 0;
        while (n < sizeof buffer - 1 && (n == 0 || buffer[n - 1] != '\n')) {
            const ssize_t got = read(fds[0], buffer + n, sizeof buffer - 1 - n);
            if (got <= 0) break;
            n += static_cast<size_t>(got);
        }
        close(fds[0]);
        if (n == 0) {
            std::fprintf(stderr, "Xvfb did not start\n");
            std::exit(2);
        }
        name = ":" + std::to_string(std::atoi(buffer));
        if (!withTray) return;
        if (!fs::exists("/usr/bin/trayer")) {
            std::fprintf(stderr, "wakeups in a notification area need trayer\n");
            std::exit(2);
        }
        Env env;
        env.set["DISPLAY"] = name;
        tray = Spawn({"/usr/bin/trayer", "--edge", "bottom", "--align", "right", "--widthtype",
                      "request", "--height", "24"},
                     env);
        std::this_thread::sleep_for(1500ms);  // the tray takes its selection
    }
    ~PrivateDisplay() {
        if (tray > 0) End(tray);
        End(pid);
    }
};

// Context switches a minute of every thread of `pid` over `idleSeconds`, by thread name.
struct IdleFigures {
    double total = 0, ended = 0;
    std::map<std::string, double> byThread;
};
IdleFigures IdleSwitches(pid_t pid, int idleSeconds) {
    const auto first = Switches(pid);
    std::this_thread::sleep_for(std::chrono::seconds(idleSeconds));
    const auto last = Switches(pid);
    IdleFigures f;
    const double scale = 60.0 / idleSeconds;
    for (const auto& [tid, t] : last) {
        const auto earlier = first.find(tid);
        const long delta = t.switches - (earlier == first.end() ? 0 : earlier->second.switches);
        f.total += static_cast<double>(delta) * scale;
        f.byThread[t.name] += static_cast<double>(delta) * scale;
    }
    // A thread that ended in between took its last switches with it: only counted.
    for (const auto& [tid, t] : first) f.ended += last.count(tid) ? 0 : 1;
    return f;
}

struct IdleMedians {
    std::vector<double> total, ended;
    std::map<std::string, std::vector<double>> byThread;
    void Add(const IdleFigures& f) {
        total.push_back(f.total);
        ended.push_back(f.ended);
        for (const auto& [name, n] : f.byThread) byThread[name].push_back(n);
    }
    void Print(const char* what) const {
        std::printf("  %s %.0f context switches\n", what, Median(total));
        for (const auto& [name, counts] : byThread)
            std::printf("    thread %-18s %.0f\n", name.c_str(), Median(counts));
        std::printf("    threads that ended  %.0f\n", Median(ended));
    }
};

// A resident pallimo on `display`, its start-up check against the loopback servers (the maker's
// one draw behind, the bank's with the newest), the profile's histories `behind` draws short of
// the real ones; returns its idle figures once the check is over and Qt's pooled threads of
// the start have expired.
IdleFigures IdleResidentPallimo(const std::string& pallimo, const PrivateDisplay& display,
                                int behind, int idleSeconds) {
    const Profile profile(Settings(true, 1), behind);
    const fs::path conf = profile.root / "tivoran.conf";
    const pid_t servers =
        Spawn({TIVORAN_SERVERS, "--conf-out", conf.string(), "--behind", "1"}, Env{});
    for (int i = 0; i < 100 && !fs::exists(conf); ++i) std::this_thread::sleep_for(50ms);
    Env env = profile.Environment();
    env.set["DISPLAY"] = display.name;
    env.set["TIVORAN_CONF"] = conf.string();
    const fs::path loto6 = profile.root / "data/QuillmossSoft/K-PALLIMO/dat_lot6.pld";
    const auto before = fs::file_size(loto6);
    const pid_t pid = Spawn({pallimo}, env);
    if (behind > 1) {
        for (int i = 0; i < 600 && fs::file_size(loto6) == before; ++i)
            std::this_thread::sleep_for(50ms);
        if (fs::file_size(loto6) == before) std::fprintf(stderr, "the check found no news\n");
    }
    // The cycle ends (and with news the alert is on); Qt's pooled threads expire (30 s).
    std::this_thread::sleep_for(35s);
    const IdleFigures figures = IdleSwitches(pid, idleSeconds);
    End(pid);
    End(servers);
    return figures;
}

void Wakeups(const std::string& pallimo, int rounds, int idleSeconds) {
    {
        const PrivateDisplay display;
        IdleMedians without;
        // The histories three draws behind the servers: the start-up check finds news.
        for (int r = 0; r < rounds; ++r)
            without.Add(IdleResidentPallimo(pallimo, display, 4, idleSeconds));
        std::printf(
            "idle wake-ups a minute after news, resident without a tray (median of %d, %d s"
            " each):\n",
            rounds, idleSeconds);
        without.Print("pallimo (target 0)");
        std::fflush(stdout);
    }
    const PrivateDisplay display(true);
    IdleMedians pallimoInTray, bare;
    for (int r = 0; r < rounds; ++r) {
        // The real histories, newest draws included: the check finds nothing and no alert
        // animates the icon.
        pallimoInTray.Add(IdleResidentPallimo(pallimo, display, 0, idleSeconds));
        Env env;
        env.set["DISPLAY"] = display.name;
        const pid_t pid = Spawn({BARE_TRAY}, env);
        std::this_thread::sleep_for(35s);
        bare.Add(IdleSwitches(pid, idleSeconds));
        End(pid);
    }
    std::printf(
        "idle wake-ups a minute, resident in a tray (trayer), after a check without news"
        " (median of %d, %d s each):\n",
        rounds, idleSeconds);
    pallimoInTray.Print("pallimo");
    bare.Print("bare Qt tray program");
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 5, idleSeconds = 60;
    std::string pallimo = PALLIMO_PROGRAM;
    std::vector<std::string> figures;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--idle-seconds" && i + 1 < argc)
            idleSeconds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--pallimo" && i + 1 < argc)
            pallimo = fs::absolute(argv[++i]).string();
        else if (arg == "rss" || arg == "startup" || arg == "wakeups")
            figures.push_back(arg);
        else {
            std::fprintf(stderr,
                         "usage: gui_weight_bench [--rounds N] [--idle-seconds S] [--pallimo "
                         "PROGRAM] [rss] [startup] [wakeups]\n");
            return 2;
        }
    }
    if (figures.empty()) figures = {"rss", "startup", "wakeups"};
    std::printf("pallimo: %s\n", pallimo.c_str());
    for (const auto& figure : figures) {
        if (figure == "rss") {
            {
                int qtArgc = 1;
                QApplication app(qtArgc, argv);
                if (!QSystemTrayIcon::isSystemTrayAvailable()) {
                    std::fprintf(stderr, "rss needs a notification area on $DISPLAY\n");
                    return 2;
                }
            }
            Rss(pallimo, rounds);
        } else if (figure == "startup") {
            Startup(pallimo, rounds);
        } else {
            Wakeups(pallimo, std::max(1, rounds / 2), idleSeconds);
        }
        std::fflush(stdout);
    }
    return 0;
}
