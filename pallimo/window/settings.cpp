/*
 * Reads, seeds and interprets pallimo's registry values. It provides a read wrapper that turns
 * RegistryError into the default, lenient integer parsing, first-run defaults, the mapping of
 * interval indices to minutes, Windows version classification, the loading of RunningSettings, a
 * start position kept inside the work area, version bookkeeping and a start counter. Every
 * function reaches the registry through RegistryAccess, so tests can substitute it. Numbers are
 * parsed with ToIntDef and fall back to the given default when the stored text does not parse.
 */
#include "pallimo/window/settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
#include <utility>

#include "pallimo/check/shared_state.h"
#include "platform/registry.h"

namespace tivoran::window {

// Reads look under the maker key joined with the section, and a missing value yields the caller's
// default.
RegistryAccess RegistryAccess::Platform() {
    RegistryAccess r;
    r.read = [](const std::string& section, const std::string& name, const std::string& def) {
        const std::string key = std::string(platform::kMakerKey) + "\\" + section;
        return platform::RegistryStore().Read(key, name).value_or(def);
    };
    r.write = [](const std::string& name, const std::string& value) {
        platform::WriteRegString(name, value);
    };
    return r;
}

// Wraps a reader so that a RegistryError returns the default instead of propagating to the caller.
RegistryRead ReadOrDefault(RegistryRead read) {
    return [read = std::move(read)](const std::string& section, const std::string& name,
                                    const std::string& def) {
        try {
            return read(section, name, def);
        } catch (const platform::RegistryError&) {
            return def;
        }
    };
}

// Accepts one optional leading sign; any other text, trailing characters or an out-of-range value
// give `def`. For example, "+12" gives 12, "-7" gives -7, and "+-3", "++1", "+", "12a" and
// "99999999999" all give `def`.
int ToIntDef(const std::string& text, int def) {
    if (text.empty()) return def;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (*first == '+') ++first;  // from_chars takes '-' but not '+'
    if (first == last || *first == '+' || (first != text.data() && *first == '-')) return def;
    int value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    return (ec == std::errc() && ptr == last) ? value : def;
}

std::vector<std::pair<std::string, std::string>> FirstRunValues(const std::string& appDir) {
    std::vector<std::pair<std::string, std::string>> v = {
        {"win", "0"},  {"dkg", "0"}, {"msg", "1"}, {"snd", "0"},  {"wav", appDir + "pallimo.wav"},
        {"mod", "0"},  {"in1", "5"}, {"in2", "3"}, {"tm1", "19"}, {"tm2", "0"},
        {"tm3", "21"}, {"tm4", "0"}, {"kid", "2"}, {"ldf", "1"},  {"lpx", "0"},
        {"lpa", ""},   {"lpp", "0"}, {"csv", "1"}, {"shp", "1"},  {"dhp", "1"},
        {"chp", "1"},  {"cvl", "1"}, {"fwm", "1"}, {"bv4", "1"},  {"qk4", "1"},
        {"dmj", "1"},  {"hlp", "1"}};
    // Adds the twenty sister feed flags, cv0-cv3 through dm0-dm3, all switched off.
    for (const char* prefix : {"cv", "fw", "bv", "qk", "dm"})
        for (int d = 0; d < 4; ++d) v.emplace_back(prefix + std::to_string(d), "0");
    v.emplace_back("now", kOwnVersionText);
    for (const char* n : {"new2", "new3", "new4", "new5", "new6"}) v.emplace_back(n, "0000");
    v.emplace_back("new", kOwnVersionText);
    v.emplace_back("cnt", "0");
    return v;
}

// An absent "win" value is what marks a first run.
bool IsFirstRun(const RegistryAccess& reg) {
    return reg.Read("win", "").empty();
}

void WriteFirstRunValues(const RegistryAccess& reg, const std::string& appDir) {
    for (const auto& [name, value] : FirstRunValues(appDir)) reg.write(name, value);
}

// Turns a stored option index into minutes, so index 3 gives 15. An index outside 0-6 gives -1,
// and LoadRunningSettings then keeps the previous interval.
int NormalMinutesFor(int index) {
    static constexpr std::array<int, 7> kMinutes = {0, 5, 10, 15, 30, 60, 90};
    return (index >= 0 && index < 7) ? kMinutes[index] : -1;
}

int SpecificMinutesFor(int index) {
    static constexpr std::array<int, 7> kMinutes = {0, 1, 3, 5, 10, 15, 30};
    return (index >= 0 && index < 7) ? kMinutes[index] : -1;
}

// For example, 4.x gives level 1, 5.1 gives level 3 and queries the theme, other 5.x give level 2,
// 6.0-6.2 give levels 4-6, other 6.x give 98 and other majors give 99. From major 6 onward, fade
// is on only when no theme is active, and balloons are always available.
OsClass ClassifyWindowsVersion(int major, int minor, const std::function<bool()>& isThemeActive) {
    OsClass c;
    if (major == 4) return {1, false, false, false};
    if (major == 5) {
        if (minor == 1) return {3, isThemeActive(), true, true};
        return {2, false, true, true};
    }
    if (major == 6) {
        static constexpr std::array<int, 3> kLevels = {4, 5, 6};
        c.osLevel = (minor >= 0 && minor <= 2) ? kLevels[minor] : 98;
    } else {
        c.osLevel = 99;
    }
    c.themed = isThemeActive();
    c.fadeEnabled = !c.themed;
    c.balloonsAvailable = true;
    return c;
}

namespace {

bool Flag(const RegistryAccess& reg, const std::string& name, const std::string& def) {
    // A stored value that does not parse falls back to the default's own number, and any nonzero
    // result counts as true.
    return ToIntDef(reg.Read(name, def), ToIntDef(def, 0)) != 0;
}

int Integer(const RegistryAccess& reg, const std::string& name, const std::string& def) {
    return ToIntDef(reg.Read(name, def), ToIntDef(def, 0));
}

struct SisterOptionNames {
    int sisterIndex;
    const char* prefix;
};

// The hive is shared with other programs: any stored number must give a sane result, so the
// arithmetic is done wide and the result clamped to the integers the settings hold.
int ClampToInt(std::int64_t value) {
    return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

// HHMM of an hour and a minute divided by 5.
int ClockTimeOf(int hour, int fiveMinutes) {
    // With hour 19 and fiveMinutes 1, this gives 1905.
    return ClampToInt(std::int64_t{hour} * 100 + std::int64_t{fiveMinutes} * 5);
}

}  // namespace

void DeriveDailyWindow(RunningSettings& s) {
    s.windowStart = ClockTimeOf(s.tm1, s.tm2);
    s.windowEnd = ClockTimeOf(s.tm3, s.tm4);
    // When the end is equal to the start, the window counts as wrapping, so CheckModeAt treats the
    // whole day as inside it.
    s.windowWraps = s.windowEnd <= s.windowStart;
}

void LoadRunningSettings(RunningSettings& s, const RegistryAccess& reg, int osLevel,
                         const std::string& appDir,
                         const std::function<bool(int)>& sisterInstalled) {
    s.win = Flag(reg, "win", "0");
    s.dkg = Flag(reg, "dkg", "0");
    s.msg = Flag(reg, "msg", "1");
    s.snd = Flag(reg, "snd", "1");
    s.setWav(reg.Read("wav", appDir + "pallimo.wav"));
    s.mod = Flag(reg, "mod", "0");

    // The raw index is kept in `in1` because CheckModeAt and Tick test it for being above zero;
    // only a valid index changes `normalMinutes`.
    s.in1 = Integer(reg, "in1", "1");
    if (const int m = NormalMinutesFor(s.in1); m >= 0) s.normalMinutes = m;
    s.in2 = Integer(reg, "in2", "1");
    if (const int m = SpecificMinutesFor(s.in2); m >= 0) s.specificMinutes = m;

    s.tm1 = Integer(reg, "tm1", "1");
    s.tm2 = Integer(reg, "tm2", "1");
    s.tm3 = Integer(reg, "tm3", "1");
    s.tm4 = Integer(reg, "tm4", "1");
    DeriveDailyWindow(s);

    s.kid = Integer(reg, "kid", "1");
    s.ldf = Flag(reg, "ldf", "1");
    s.lpx = Flag(reg, "lpx", "0");
    s.setLpa(reg.Read("lpa", ""));
    s.setLpp(reg.Read("lpp", ""));

    s.csv = Flag(reg, "csv", "1");
    s.shp = Flag(reg, "shp", "1");
    s.dhp = Flag(reg, "dhp", "1");
    s.chp = Flag(reg, "chp", "1");
    s.cvl = Flag(reg, "cvl", "1");
    s.fwm = Flag(reg, "fwm", "1");
    s.bv4 = Flag(reg, "bv4", "1");
    s.qk4 = Flag(reg, "qk4", "1");
    s.dmj = Flag(reg, "dmj", "1");
    s.hlp = Flag(reg, "hlp", "1");

    static constexpr std::array<SisterOptionNames, 5> kOrder = {{{kCarvelle, "cv"},
                                                                 {kFerrowind, "fw"},
                                                                 {kBrisolde, "bv"},
                                                                 {kQuastrel, "qk"},
                                                                 {kDembrey, "dm"}}};
    for (const auto& sister : kOrder) {
        // `feed` is indexed by sister slot. An option is set only when that sister is installed
        // and its stored flag is nonzero.
        auto& options = s.feed[sister.sisterIndex];
        const bool installed = sisterInstalled(sister.sisterIndex);
        for (int d = 0; d < 4; ++d)
            options[d] = installed && Flag(reg, sister.prefix + std::to_string(d), "0");
    }

    // Brisolde does not run on Vista and later.
    if (osLevel >= 4) {
        for (auto& option : s.feed[kBrisolde]) option = false;
        s.bv4 = false;
    }
}

namespace {

// One axis of the start position. `farSlack` is the vertical rule's extra pixel. Computed wide:
// a stored edge near the integer limits must not wrap round past the work area.
int StartEdge(const RegistryAccess& reg, const char* name, int e, int formExtent, int workExtent,
              int farSlack) {
    // `t` is the form's extent plus the frame `e` on both sides, and the default centres the form.
    // With work width 1000, form 400 and `e` 4, `t` is 408 and `centred` is 296.
    const std::int64_t t = std::int64_t{formExtent} + 2 * std::int64_t{e};
    const std::int64_t a = workExtent;
    const std::int64_t centred = (a - t) / 2;
    std::int64_t x = ToIntDef(reg.Read(name, std::to_string(centred)), 0);
    // When the form does not fit, or the stored edge lies left of `e - 1`, the edge is pinned to
    // `e - 1`. When the far edge would overshoot, it is pulled back. With the numbers above, a
    // stored 900 gives 900 + 408 - 4 > 1000, so x becomes 4 + 1000 - 408 = 596.
    if (a <= t || x < e - 1) {
        x = e - 1;
    } else if (x + t - e + farSlack > a) {
        x = e + a - t - farSlack;
    }
    return ClampToInt(x);
}

}  // namespace

int StartLeft(const RegistryAccess& reg, const ScreenMetrics& m, int formWidth) {
    // The horizontal axis has no extra pixel, while StartTop passes 1.
    return StartEdge(reg, "pox", m.cxEdge + m.cxFixedFrame, formWidth, m.workWidth, 0);
}

int StartTop(const RegistryAccess& reg, const ScreenMetrics& m, int formHeight) {
    return StartEdge(reg, "poy", m.cyEdge + m.cyFixedFrame, formHeight, m.workHeight, 1);
}

void DoVersionBookkeeping(SharedState& shared, const RegistryAccess& reg) {
    auto version = [&](const char* section, const char* name) {
        return ToIntDef(reg.read(section, name, "0"), 0);
    };
    struct Row {
        const char* offeredName;
        const char* sisterKey;
        int slot;
    };
    static constexpr std::array<Row, 5> kRows = {{{"new2", "QUASTREL", kQuastrel},
                                                  {"new3", "FERROWIND", kFerrowind},
                                                  {"new4", "CARVELLE", kCarvelle},
                                                  {"new5", "DEMBREY", kDembrey},
                                                  {"new6", "L-HARROW", kRezivoruvoVersionSlot}}};
    for (const Row& row : kRows) {
        // Each row copies the product's offered version for a sister and that sister's own
        // installed version into the shared slot.
        shared.offeredVersionSister[row.slot] = version(kProductKey, row.offeredName);
        shared.installedVersionSister[row.slot] = version(row.sisterKey, "now");
    }
    shared.offeredVersionProduct = version(kProductKey, "new");
    const int installedOwn = version(kProductKey, "now");

    // The stored values are only raised to the program's own version, never lowered, so a newer
    // stored version stays as it is.
    if (installedOwn < kOwnVersionCode) reg.write("now", kOwnVersionText);
    if (shared.offeredVersionProduct < kOwnVersionCode) {
        reg.write("new", kOwnVersionText);
        shared.offeredVersionProduct = kOwnVersionCode;
    }
}

int CountStart(const RegistryAccess& reg) {
    int count = ToIntDef(reg.Read("cnt", "0"), 0);
    // The count stops at 60. A stored 59 writes 60, while a stored 60 returns 60 without writing.
    // Text that does not parse counts as 0, so 1 is written.
    if (count < 60) {
        ++count;
        reg.write("cnt", std::to_string(count));
    }
    return count;
}

}  // namespace tivoran::window
