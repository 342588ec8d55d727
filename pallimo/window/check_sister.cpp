/*
 * Holds a fixed table of six sister programs and answers whether one is installed, using injected
 * services for the registry, files, messages and launching. FindSisterProgram scans the table for
 * an index. CheckSisterProgram then checks three things in order and stops at the first that
 * fails: the registry value "dat", then "dir", then the program file in that folder.
 */
#include "pallimo/window/check_sister.h"

#include <array>

namespace tivoran::window {

namespace {
constexpr std::array<SisterProgram, 6> kSisters = {{
    {1, "Brisolde", "BRISOLDE", "brisolde", "/opt/Brisolde for Numbers4/", " Ver4.0"},
    {2, "Quastrel", "QUASTREL", "quastrel", "/opt/Quastrel for Numbers4/", " Ver3.0"},
    {3, "Ferrowind", "FERROWIND", "ferrowind", "/opt/Ferrowind for MiniLOTO/", " Ver2.1"},
    {4, "Carvelle", "CARVELLE", "carvelle", "/opt/Carvelle for LOTO6/", " Ver2.1"},
    {5, "Dembrey", "DEMBREY", "dembrey", "/opt/Dembrey for Numbers3/", " Ver2.0"},
    {7, "REZIVoruvo", "L-HARROW", "rezivoruvo", "/opt/REZIVoruvo/", " Ver1.1"},
}};
}  // namespace

const SisterProgram* FindSisterProgram(int sisterIndex) {
    for (const auto& s : kSisters)
        if (s.sisterIndex == sisterIndex) return &s;
    return nullptr;
}

bool CheckSisterProgram(int sisterIndex, bool showMessage, const SisterCheckServices& services) {
    const SisterProgram* s = FindSisterProgram(sisterIndex);
    if (!s) return false;
    const std::string notInstalled = std::string(s->name) + "はインストールされていません";

    // An empty "dat" means the program never registered. With messages on, its default path is
    // tried instead; for index 1 that is "/opt/Brisolde for Numbers4/brisolde". If the file is
    // found there it is launched, but the result is still false.
    if (services.read(s->productKey, "dat", "").empty()) {
        if (showMessage) {
            const std::string defaultPath = std::string(s->defaultDir) + s->programFile;
            if (services.fileExists(defaultPath))
                services.launch(defaultPath);
            else
                services.showMessage(notInstalled);
        }
        return false;
    }
    const std::string dir = services.read(s->productKey, "dir", "");
    // When "dat" is present but "dir" is empty, a single message covers both cases: a version up
    // to lastUnsupportedVersion, or no install at all.
    if (dir.empty()) {
        if (showMessage)
            services.showMessage(std::string(s->name) + s->lastUnsupportedVersion +
                                 "以前はサポートされていません" + "（もしく" +
                                 "はインストールされていません" + "）");
        return false;
    }
    // Only an existing program file inside "dir" makes the result true.
    if (services.fileExists(dir + "/" + s->programFile)) return true;
    if (showMessage) services.showMessage(notInstalled);
    return false;
}

}  // namespace tivoran::window
