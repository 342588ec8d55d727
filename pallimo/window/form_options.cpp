// TForm1's side of the options dialog: ToolButton4Click (also the tray item N2) opens it with
// the program's services and hides the data window, or the tray menu's entries, while it is up.
#include <filesystem>

#include "pallimo/check/shared_state.h"
#include "pallimo/window/about_box.h"
#include "pallimo/window/notices.h"
#include "pallimo/window/option_form.h"
#include "pallimo/window/pallimo_form.h"
#include "platform/autostart.h"

namespace tivoran {

namespace {
// The "Run" value of the start with the session, and the program it starts.
constexpr const char* kStartupValueName = "K-PALLIMO";
constexpr const char* kProgramFileName = "pallimo";
}  // namespace

window::OptionsEnvironment TForm1::OptionsEnvironmentForDialog() {
    SharedState& s = Shared();
    window::OptionsEnvironment env;
    env.settings = &s.settings;
    env.restartRequested = &s.restartRequested;
    env.osLevel = s.osLevel;
    env.write = env_.registry.write;
    const std::string program = s.appDir + kProgramFileName;
    env.setStartupEntry = [program](bool on) {
        if (on)
            platform::WriteAutostartEntry(kStartupValueName, window::kProductName, program);
        else
            platform::DeleteAutostartEntry(kStartupValueName);
    };
    env.startupEntryExists = [] { return platform::AutostartEntryExists(kStartupValueName); };
    env.fileExists = [](const std::string& path) {
        std::error_code ec;
        return std::filesystem::is_regular_file(path, ec);
    };
    env.applyToolbarOptions = [this] { ApplyToolbarOptions(); };
    env.checkSisterProgram = [this](int k, bool showMessage) {
        return CheckSisterProgram(k, showMessage);
    };
    env.launchTarget = [this](int kind, const std::string& p) { return LaunchTarget(kind, p); };
    env.giveBack = [this](bool hidDataWindow) { GiveControlBack(hidDataWindow); };
    env.closeDataWindow = [this] { CloseMainWindow(); };
    env.dataWindowFrame = [this] { return frameGeometry(); };
    env.openVersionDialog = [] { ShowAboutBox(Form2); };
    return env;
}

void TForm1::ToolButton4Click() {
    // One dialog at a time: while it is open its opener is normally out of reach.
    if (Form2) {
        Form2->raise();
        Form2->activateWindow();
        return;
    }
    Form2 = new TForm2(OptionsEnvironmentForDialog());
    Form2->show();
    if (isVisible()) {
        OptionsHidMainWindow = true;
        hide();
    } else {
        SetTrayMenuVisible(false);
        OptionsHidMainWindow = false;
    }
}

}  // namespace tivoran
