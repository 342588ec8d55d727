// The run's set-up from the command line, the product's registry values and the deliverable
// settings.
#include <gtest/gtest.h>

#include <map>

#include "quendle/update_run.h"

namespace tivoran::quendle {
namespace {

// Fixture that runs PrepareUpdateRun against a fake registry and a fake loader of deliverable
// settings, logging every registry read and counting every load, so a test can check what a run
// touched as well as what it returned.
class UpdateRunTest : public ::testing::Test {
  protected:
    // Each call gives "/opt/tivoran/" as the updater's own folder, which is the target the tests
    // expect whenever "dir" is absent or unusable.
    std::shared_ptr<UpdateRun> Prepare(const std::vector<std::string>& arguments) {
        return PrepareUpdateRun(
            arguments, "/opt/tivoran/",
            [this](const std::string& key, const std::string& name, const std::string& def) {
                // The read is logged as "KEY/name" before the lookup, so reads that fall back to
                // the default are logged too.
                reads.push_back(key + "/" + name);
                const auto it = values.find(key + "/" + name);
                // A missing entry returns the caller's default, so an unset value tests
                // PrepareUpdateRun's own defaults, such as the product row's version.
                return it == values.end() ? def : it->second;
            },
            [this] {
                // Counted so that a test can show the settings were never loaded for an unlisted
                // number.
                ++deliverableLoads;
                // The lambda returns the member by value, so reassigning deliverable between calls
                // changes what the next run gets.
                return deliverable;
            });
    }

    // Fake registry keyed by product key and value name joined with "/", for example
    // "BRISOLDE/dir".
    std::map<std::string, std::string> values;
    std::vector<std::string> reads;
    int deliverableLoads = 0;
    platform::DeliverableSettings deliverable;
};

TEST_F(UpdateRunTest, UnlistedNumbersReadNothing) {
    // An empty argument list and numbers outside the table give nullptr before any registry read
    // or settings load.
    for (const auto& args : std::vector<std::vector<std::string>>{{}, {"0"}, {"10"}, {"99"}})
        EXPECT_EQ(Prepare(args), nullptr);
    EXPECT_TRUE(reads.empty());
    EXPECT_EQ(deliverableLoads, 0);
}

TEST_F(UpdateRunTest, FolderVersionAndConnectionSettings) {
    values["BRISOLDE/dir"] = "/home/u/Bris";
    values["BRISOLDE/now"] = "0041";
    values["BRISOLDE/ldf"] = "0";
    values["BRISOLDE/lpx"] = "1";
    values["BRISOLDE/lpa"] = "proxy.local";
    auto run = Prepare({"11"});
    ASSERT_TRUE(run);
    // "11" selects product 1, the same entry as "1", but it also takes the folder from the
    // registry.
    EXPECT_EQ(run->productNumber, 1);
    // A slash is appended to the registry folder, so the paths below are plain joins:
    // "/home/u/Bris/" + "brisolde".
    EXPECT_EQ(run->targetDir, "/home/u/Bris/");
    EXPECT_EQ(run->ProgramPath(), "/home/u/Bris/brisolde");
    EXPECT_EQ(run->TempPath(), "/home/u/Bris/temp.exe");
    // The four digits "0041" are read as the number 41, without their leading zeros.
    EXPECT_EQ(run->installedVersion, 41);
    EXPECT_EQ(run->connection.ldf, 0);
    EXPECT_EQ(run->connection.lpx, 1);
    EXPECT_EQ(run->connection.lpa, "proxy.local");
    // lpp was never set, so it stays empty.
    EXPECT_EQ(run->connection.lpp, "");
    // restartOnClose is atomic and starts out true, so closing the window restarts the product
    // unless the run clears it.
    EXPECT_TRUE(run->restartOnClose.load());

    // Without "dir" the updater's own folder; "dir" is read for 11 to 14 and 17 only.
    values.erase("BRISOLDE/dir");
    EXPECT_EQ(Prepare({"11"})->targetDir, "/opt/tivoran/");
    reads.clear();
    values["BRISOLDE/dir"] = "/elsewhere";
    // "1" uses the same BRISOLDE key as "11", yet it never reads "dir", so even a set value has no
    // effect.
    EXPECT_EQ(Prepare({"1"})->targetDir, "/opt/tivoran/");
    EXPECT_EQ(std::count(reads.begin(), reads.end(), "BRISOLDE/dir"), 0);
    // "NoReg", and what names no whole folder: an empty value would make the target "/", a
    // relative one the folder the updater happens to be started in.
    for (const char* dir : {"NoReg", "", "Bris", "./Bris", "../Bris", "C:\\Bris"}) {
        values["BRISOLDE/dir"] = dir;
        // For each of these values the target falls back to the updater's folder, and the program
        // path follows that fallback.
        const auto folderless = Prepare({"11"});
        EXPECT_EQ(folderless->targetDir, "/opt/tivoran/") << dir;
        EXPECT_EQ(folderless->ProgramPath(), "/opt/tivoran/brisolde") << dir;
    }
}

TEST_F(UpdateRunTest, InstalledVersionDefaults) {
    // With no "now" value, the default is the row's own version.
    EXPECT_EQ(Prepare({"5"})->installedVersion, 17);  // the row's "0017"
    values["K-PALLIMO/now"] = "junk";
    // Text that is not a number gives 9999, while "NON" is treated like a missing value.
    EXPECT_EQ(Prepare({"5"})->installedVersion, 9999);
    values["K-PALLIMO/now"] = "NON";
    EXPECT_EQ(Prepare({"5"})->installedVersion, 17);
    values["K-PALLIMO/ldf"] = "x";
    values["K-PALLIMO/lpx"] = "y";
    const auto run = Prepare({"5"});
    // Text that is not a number gives ldf 1 and lpx 0, so each value has its own default.
    EXPECT_EQ(run->connection.ldf, 1);
    EXPECT_EQ(run->connection.lpx, 0);
}

TEST_F(UpdateRunTest, ServerAddressesOfTheUpdaterFiles) {
    deliverable.mainServer = "main.example:8080";
    deliverable.mirrorServer = "mirror.example";
    deliverable.mirrorAccount = "quillmoss";
    deliverable.updateKey = "ab";
    const auto run = Prepare({"14"});
    // The main server gets the fixed "/download/..." paths, and the mirror gets the account folder
    // followed by "bv_file".
    EXPECT_EQ(run->versionListUrls[0], "http://main.example:8080/download/data/dat_ver.new");
    EXPECT_EQ(run->versionListUrls[1], "http://mirror.example/quillmoss/bv_file/dat_ver.new");
    EXPECT_EQ(run->programUrlFileUrls[0], "http://main.example:8080/download/url/cvl_url.new");
    EXPECT_EQ(run->programUrlFileUrls[1], "http://mirror.example/quillmoss/bv_file/cvl_url.new");
    EXPECT_EQ(run->updateKey, "ab");

    deliverable = {};
    const auto unconfigured = Prepare({"14"});
    EXPECT_EQ(unconfigured->versionListUrls[0], "");
    EXPECT_EQ(unconfigured->programUrlFileUrls[1], "");
}

}  // namespace
}  // namespace tivoran::quendle
