#include "pallimo/window/options_save.h"

#include <type_traits>

#include "pallimo/window/settings.h"
#include "platform/text.h"

namespace tivoran::window {
namespace {

using Flag = RunningSettings::Flag;
using Number = RunningSettings::Number;

constexpr std::array<const char*, kOptionCheckBoxCount + 1> kCheckBoxNames = {
    nullptr, "win", "dkg", "msg", "snd", "mod", "ldf", "lpx", "csv", "shp", "dhp", "chp", "hlp",
    "cvl",   "fwm", "bv4", "qk4", "dmj", "cv0", "cv1", "cv2", "cv3", "fw0", "fw1", "fw2", "fw3",
    "bv0",   "bv1", "bv2", "bv3", "qk0", "qk1", "qk2", "qk3", "dm0", "dm1", "dm2", "dm3"};
constexpr std::array<const char*, kOptionComboBoxCount + 1> kComboBoxNames = {
    nullptr, "in1", "in2", "tm1", "tm2", "tm3", "tm4", "kid"};
constexpr std::array<int, kOptionComboBoxCount + 1> kComboBoxItems = {0, 7, 7, 24, 12, 24, 12, 7};
// The sister pages in their tab order, four boxes each from CheckBox18 on.
constexpr std::array<int, 5> kSisterPages = {kCarvelle, kFerrowind, kBrisolde, kQuastrel, kDembrey};
constexpr int kFirstSisterBox = 18;

// The running flag of CheckBox n, for RunningSettings and const RunningSettings alike.
template <class Settings>
auto& FlagOf(Settings& s, int n) {
    if (n >= kFirstSisterBox) {
        const int page = (n - kFirstSisterBox) / 4;
        return s.feed[static_cast<std::size_t>(kSisterPages[static_cast<std::size_t>(page)])]
                     [static_cast<std::size_t>((n - kFirstSisterBox) % 4)];
    }
    using F = std::conditional_t<std::is_const_v<Settings>, const Flag, Flag>;
    F* const flags[kFirstSisterBox] = {nullptr, &s.win, &s.dkg, &s.msg, &s.snd, &s.mod,
                                       &s.ldf,  &s.lpx, &s.csv, &s.shp, &s.dhp, &s.chp,
                                       &s.hlp,  &s.cvl, &s.fwm, &s.bv4, &s.qk4, &s.dmj};
    return *flags[n];
}

template <class Settings>
auto& NumberOf(Settings& s, int n) {
    using N = std::conditional_t<std::is_const_v<Settings>, const Number, Number>;
    N* const numbers[kOptionComboBoxCount + 1] = {nullptr, &s.in1, &s.in2, &s.tm1,
                                                  &s.tm2,  &s.tm3, &s.tm4, &s.kid};
    return *numbers[n];
}

class Saver {
  public:
    Saver(OptionsControls& c, RunningSettings& s, const OptionsSaveServices& services)
        : c_(c), s_(s), services_(services) {}

    // A plain comparison: a changed control becomes the running value and is written.
    bool Box(int n) {
        Flag& running = FlagOf(s_, n);
        const bool value = c_.checkBox[static_cast<std::size_t>(n)];
        if (value == running) return false;
        running = value;
        services_.write(kCheckBoxNames[static_cast<std::size_t>(n)], value ? "1" : "0");
        return true;
    }
    // A combo box that shows no item (its stored value had none) leaves the setting alone.
    bool Combo(int n) {
        Number& running = NumberOf(s_, n);
        const int value = c_.comboBox[static_cast<std::size_t>(n)];
        if (value < 0 || value == running) return false;
        running = value;
        services_.write(kComboBoxNames[static_cast<std::size_t>(n)], std::to_string(value));
        return true;
    }

    void SoundFile() {
        const std::string text(Trim(c_.edit1));
        s_.EditTexts([&](RunningSettings::TextRefs t) {
            if (text == t.wav) return;
            if (services_.fileExists(text) && HasWaveExtension(text)) {
                t.wav = text;
                services_.write("wav", text);
            } else {
                c_.edit1 = t.wav;
            }
        });
    }

    // Host and port change in one edit: a download never takes the new host with the old port.
    void Proxy() {
        const std::string host(Trim(c_.edit2));
        const std::string trimmedPort(Trim(c_.edit3));
        const std::string port = trimmedPort.empty() ? std::string("0") : trimmedPort;
        s_.EditTexts([&](RunningSettings::TextRefs t) {
            if (host != t.lpa) {
                t.lpa = host;
                services_.write("lpa", host);
            }
            if (port == t.lpp) return;
            // Not a whole number, or -1: the stored port comes back.
            if (ToIntDef(port, -1) == -1) {
                c_.edit3 = t.lpp == "0" ? std::string() : t.lpp;
            } else {
                t.lpp = port;
                services_.write("lpp", port);
            }
        });
    }

  private:
    static bool HasWaveExtension(const std::string& text) {
        if (text.size() < 4) return false;
        std::string last = text.substr(text.size() - 4);
        for (char& ch : last)
            if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
        return last == ".WAV";
    }

    OptionsControls& c_;
    RunningSettings& s_;
    const OptionsSaveServices& services_;
};

}  // namespace

const char* CheckBoxValueName(int n) {
    return (n >= 1 && n <= kOptionCheckBoxCount) ? kCheckBoxNames[static_cast<std::size_t>(n)]
                                                 : nullptr;
}

const char* ComboBoxValueName(int n) {
    return (n >= 1 && n <= kOptionComboBoxCount) ? kComboBoxNames[static_cast<std::size_t>(n)]
                                                 : nullptr;
}

int ComboBoxItemCount(int n) {
    return (n >= 1 && n <= kOptionComboBoxCount) ? kComboBoxItems[static_cast<std::size_t>(n)] : 0;
}

int SisterIndexOfCheckBox(int n) {
    if (n < kFirstSisterBox || n > kOptionCheckBoxCount) return 0;
    return kSisterPages[static_cast<std::size_t>((n - kFirstSisterBox) / 4)];
}

bool CheckBoxSetting(const RunningSettings& s, int n) {
    return FlagOf(s, n);
}

OptionsControls ControlsFromSettings(const RunningSettings& s) {
    OptionsControls c;
    for (int n = 1; n <= kOptionCheckBoxCount; ++n)
        c.checkBox[static_cast<std::size_t>(n)] = CheckBoxSetting(s, n);
    for (int n = 1; n <= kOptionComboBoxCount; ++n) {
        const int index = NumberOf(s, n);
        c.comboBox[static_cast<std::size_t>(n)] =
            (index >= 0 && index < ComboBoxItemCount(n)) ? index : -1;
    }
    const RunningSettings::TextValues texts = s.Texts();
    c.edit1 = texts.wav;
    c.edit2 = texts.lpa;
    c.edit3 = texts.lpp == "0" ? std::string() : texts.lpp;
    return c;
}

RestartChoice SaveOptions(OptionsControls& c, RunningSettings& s,
                          const OptionsSaveServices& services) {
    Saver save(c, s, services);
    // 1. Start with the session: the entry first, then "win" (and the running flag), so that a
    // failing entry leaves "win" as it was and the next save tries again.
    if (const bool win = c.checkBox[1]; win != s.win) {
        services.setStartupEntry(win);
        services.write(kCheckBoxNames[1], win ? "1" : "0");
        s.win = win;
    } else if (win && !services.startupEntryExists()) {
        services.setStartupEntry(true);
    }
    // 2-3. Announcements and the sound file.
    for (int n : {2, 3, 4}) save.Box(n);
    save.SoundFile();
    // 4. Residency changes only with a new start: the running value stays.
    bool restart = false;
    if (c.checkBox[5] != s.mod) {
        services.write("mod", c.checkBox[5] ? "1" : "0");
        restart = true;
    }
    // 5-9. The schedule.
    if (save.Combo(1)) {
        if (const int m = NormalMinutesFor(s.in1); m >= 0) s.normalMinutes = m;
    }
    if (save.Combo(2)) {
        if (const int m = SpecificMinutesFor(s.in2); m >= 0) s.specificMinutes = m;
    }
    for (int n : {3, 4, 5, 6}) save.Combo(n);
    DeriveDailyWindow(s);
    save.Combo(7);
    // 10-12. The connection.
    save.Box(6);
    save.Box(7);
    save.Proxy();
    // 13-14. Toolbar buttons and the sister options.
    for (int n = 8; n <= kOptionCheckBoxCount; ++n) save.Box(n);
    // 15-16.
    services.applyToolbarOptions();
    if (!restart) return RestartChoice::NotAsked;
    return services.askRestart() ? RestartChoice::Accepted : RestartChoice::Declined;
}

}  // namespace tivoran::window
