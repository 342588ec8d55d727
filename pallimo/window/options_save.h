// The options dialog's controls as plain values, what each shows of the running settings, and
// SaveOptions: each control that differs from its running setting is stored in the registry
// and in the running setting, in a fixed order, with the sound-file and port rules, the start
// entry kept in step with "win", the daily window recomputed and the restart question when the
// residency changed. The dialog only copies its controls in and out.
//
// "win" follows its start entry: the entry is written (or deleted) first and "win" stored once
// that succeeded, so that a failed entry never leaves "win" telling of a start that does not
// happen; a "win" that is on while its entry has gone gets the entry again.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "pallimo/check/running_settings.h"

namespace tivoran::window {

inline constexpr int kOptionCheckBoxCount = 37;
inline constexpr int kOptionComboBoxCount = 7;

inline constexpr const char* kRestartQuestion =
    "オプション設定を有効にするには再起動する必要があります\n今すぐTivoranを再起動しますか？";

// What the dialog's controls hold. A combo box that shows no item holds -1.
struct OptionsControls {
    std::array<bool, kOptionCheckBoxCount + 1> checkBox{};  // [1] .. [37]
    std::array<int, kOptionComboBoxCount + 1> comboBox{};   // [1] .. [7]
    std::string edit1;                                      // the sound file
    std::string edit2, edit3;                               // proxy host and port
};

// The value name behind CheckBox n (1-37) and ComboBox n (1-7).
const char* CheckBoxValueName(int n);
const char* ComboBoxValueName(int n);
// The number of items of ComboBox n.
int ComboBoxItemCount(int n);
// The SisterIndex whose install test CheckBox n runs (18-37); 0 for the other boxes.
int SisterIndexOfCheckBox(int n);
// The running setting behind CheckBox n (1-37).
bool CheckBoxSetting(const RunningSettings& s, int n);

// The controls as the dialog fills them from the running settings: an index that the combo
// box has no item for shows no item, and the port "0" shows as an empty field.
OptionsControls ControlsFromSettings(const RunningSettings& s);

struct OptionsSaveServices {
    std::function<void(const std::string& name, const std::string& value)> write;  // WriteRegString
    // Writes (true) or deletes (false) the start entry, the "Run" value "K-PALLIMO".
    std::function<void(bool on)> setStartupEntry;
    // Whether the start entry is in place.
    std::function<bool()> startupEntryExists;
    std::function<bool(const std::string& path)> fileExists;
    std::function<void()> applyToolbarOptions;
    // The restart question (kRestartQuestion, Yes and No): true for Yes.
    std::function<bool()> askRestart;
};

enum class RestartChoice { NotAsked, Declined, Accepted };

// Saves what changed. A refused sound file or port puts the running value back into
// `controls`. A failing write (an exception of `services`) ends the save at that step; what
// was stored before it stays stored.
RestartChoice SaveOptions(OptionsControls& controls, RunningSettings& s,
                          const OptionsSaveServices& services);

}  // namespace tivoran::window
