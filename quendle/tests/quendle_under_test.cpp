// quendle as the tests run it as a process: the shipped program with its test seams reachable
// from the environment. Never installed.
//   TIVORAN_PRESS       the button to press once the window is up, as the user would: "Start"
//                       or "Cancel"
//   TIVORAN_LAUNCH_LOG  file that every program start is written to (one path a line) instead
//                       of starting it
#include <QPushButton>
#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/process.h"
#include "quendle/program.h"
#include "quendle/updater_form.h"

int main(int argc, char** argv) {
    using tivoran::quendle::TForm1;
    tivoran::quendle::ProgramOptions options;
    if (const char* press = std::getenv("TIVORAN_PRESS"); press && *press)
        options.whenShown = [button = std::string(press)](TForm1& form) {
            if (button == "Start") form.Button1->click();
            if (button == "Cancel") form.Button2->click();
        };
    if (const char* log = std::getenv("TIVORAN_LAUNCH_LOG"); log && *log)
        tivoran::platform::SetLaunchRecorder(
            [file = std::string(log)](const tivoran::platform::LaunchRecord& record) {
                std::ofstream(file, std::ios::app) << record.target << '\n';
                return true;
            });
    return tivoran::quendle::RunQuendle(argc, argv, options);
}
