// Feeding the sister programs through the real window: the options come from the user's hive,
// the data files are written where the sisters read them, and stand-in sister programs (scripts
// that record their arguments) are really started from the folders their "dir" names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pallimo/check/result_files.h"
#include "pallimo/check/sister_data_files.h"
#include "pallimo/check/sister_feed.h"
#include "pallimo/window/check_sister.h"
#include "pallimo/window/tests/form_fixture.h"
#include "platform/registry.h"
#include "testing/wait_until.h"

namespace tivoran::window::testing {
namespace {

namespace fs = std::filesystem;

class SisterFeedStartTest : public FormTest {
  protected:
    // A stand-in program that appends its name and arguments to the shared log.
    fs::path ProgramFolder(const SisterProgram& sister) const {
        return fs::path(dir.dir()) / "programs" / sister.name;
    }
    void InstallStandIn(const SisterProgram& sister) {
        const fs::path folder = ProgramFolder(sister);
        fs::create_directories(folder);
        const fs::path program = folder / sister.programFile;
        std::ofstream(program) << "#!/bin/sh\nprintf '%s|%s\\n' \"${0##*/}\" \"$*\" >> '" << Log()
                               << "'\n";
        fs::permissions(program, fs::perms::owner_all | fs::perms::group_read |
                                     fs::perms::group_exec | fs::perms::others_read |
                                     fs::perms::others_exec);
        const std::string key = std::string(platform::kMakerKey) + "\\" + sister.productKey;
        hive.Write(key, "dat", "1");
        hive.Write(key, "dir", folder.string());
        hive.Write(key, "now", "0030");
    }
    std::string Log() const { return dir.dir() + "starts.log"; }
    std::vector<std::string> LoggedStarts() const {
        std::ifstream in(Log());
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    tivoran::testing::ScopedProfile profile;
    platform::RegistryStore hive;
};

TEST_F(SisterFeedStartTest, ChangedGamesRewriteEachFileAndStartEachProgramTwice) {
    // A later start with every option of all five programs on; Windows XP, where Brisolde
    // still runs.
    const std::string pallimoKey = std::string(platform::kMakerKey) + "\\K-PALLIMO";
    hive.Write(pallimoKey, "win", "0");
    for (const char* prefix : {"cv", "fw", "bv", "qk", "dm"})
        for (int d = 0; d < 3; ++d) hive.Write(pallimoKey, prefix + std::to_string(d), "1");
    for (int k = 1; k <= 5; ++k) InstallStandIn(*FindSisterProgram(k));
    for (Game game : kAllGames)
        fs::copy_file(tivoran::testing::DataPath(ResultFileName(game)),
                      DataDir() + ResultFileName(game), fs::copy_options::overwrite_existing);

    FormEnvironment env = Environment();
    env.registry = RegistryAccess::Platform();
    env.windowsMajor = 5;
    env.windowsMinor = 1;
    form = std::make_unique<TForm1>(env);
    form->FormCreate();
    for (Game game : kAllGames) ReloadDrawTable(nullptr, game);
    const std::string makerDir = AppDataDir() + "QuillmossSoft/";
    for (const char* key : {"CARVELLE", "FERROWIND", "QUASTREL", "DEMBREY"})
        fs::create_directories(makerDir + key);
    platform::SetLaunchRecorder(nullptr);  // real starts

    FeedSisterPrograms({true, true, true, true});

    for (int k = 1; k <= 5; ++k) {
        const SisterDataFile& file = *FindSisterDataFile(k);
        // Brisolde's file lies in its install folder, the others' in MakerDir.
        const std::string folder = k == kBrisolde
                                       ? ProgramFolder(*FindSisterProgram(k)).string() + "/"
                                       : makerDir + file.productKey + "/";
        EXPECT_EQ(fs::file_size(folder + file.dataFile),
                  Shared().drawTables[Index(file.game)].size() *
                      static_cast<std::size_t>(SisterLineLength(file)))
            << file.dataFile;
    }
    EXPECT_TRUE(boxes.empty());

    ASSERT_TRUE(tivoran::testing::WaitUntil([&] { return LoggedStarts().size() >= 10; }));
    std::vector<std::string> starts = LoggedStarts();
    std::sort(starts.begin(), starts.end());
    EXPECT_EQ(starts, (std::vector<std::string>{
                          "brisolde|", "brisolde|-c", "carvelle|", "carvelle|-c", "dembrey|",
                          "dembrey|-c", "ferrowind|", "ferrowind|-c", "quastrel|", "quastrel|-c"}));
}

}  // namespace
}  // namespace tivoran::window::testing
