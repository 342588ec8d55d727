/*
 * Tests the desktop autostart entry. The Exec line quotes the program path and escapes characters
 * inside the quotes, and a newline in the path throws AutostartError. Writing twice replaces the
 * entry without leaving a second file, and deleting it twice is harmless. A file that blocks the
 * folder makes the write throw. The file tests run inside a ScopedProfile, so the entry lands
 * under its config home.
 */
#include "platform/autostart.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "testing/test_profile.h"

namespace tivoran::platform {
namespace {

// Cuts the Exec line out of the generated text: from just after the newline before "Exec=" up to
// the next newline, leaving out both newlines.
std::string ExecLine(const std::string& programPath) {
    const std::string text = AutostartEntryText("Tivoran", programPath);
    const auto start = text.find("\nExec=");
    return text.substr(start + 1, text.find('\n', start + 1) - start - 1);
}

TEST(AutostartTest, ProgramPathIsQuotedInTheExecLine) {
    struct Case {
        const char* path;
        const char* exec;
    };
    const Case cases[] = {
        {"/opt/Tivoran/pallimo", R"(Exec="/opt/Tivoran/pallimo")"},
        {"/home/u/My Apps/pallimo", R"(Exec="/home/u/My Apps/pallimo")"},
        // Inside the quotes " ` $ \ take a backslash; the key then writes every backslash
        // twice, and % is doubled.
        {"/a\"b/p", R"(Exec="/a\\"b/p")"},
        {"/a`b$c/p", R"(Exec="/a\\`b\\$c/p")"},
        {"/a\\b/p", R"(Exec="/a\\\\b/p")"},
        {"/50%/p", R"(Exec="/50%%/p")"},
        {"/東京/pallimo", R"(Exec="/東京/pallimo")"},
    };
    for (const Case& c : cases) EXPECT_EQ(ExecLine(c.path), c.exec) << c.path;
    // Checks the whole entry for a plain path, including the key order and the final newline.
    EXPECT_EQ(AutostartEntryText("Tivoran", "/opt/p"),
              "[Desktop Entry]\nType=Application\nName=Tivoran\nExec=\"/opt/p\"\n"
              "Terminal=false\nX-GNOME-Autostart-enabled=true\n");
    // A newline in the path would split the Exec line, so it is refused with AutostartError and
    // not escaped.
    EXPECT_THROW(AutostartEntryText("Tivoran", "/opt/a\nb/p"), AutostartError);
}

TEST(AutostartTest, WriteReplacesAndDeleteRemoves) {
    tivoran::testing::ScopedProfile profile;
    const std::filesystem::path entry = profile.configHome() / "autostart" / "K-PALLIMO.desktop";
    EXPECT_EQ(AutostartEntryPath("K-PALLIMO"), entry.string());
    WriteAutostartEntry("K-PALLIMO", "Tivoran", "/opt/old/pallimo");
    WriteAutostartEntry("K-PALLIMO", "Tivoran", "/opt/new/pallimo");
    EXPECT_NE(tivoran::testing::ReadFileBytes(entry).find("Exec=\"/opt/new/pallimo\""),
              std::string::npos);
    // Only the entry is left in the folder: no half-written twin.
    int files = 0;
    // Counts every entry in the folder, so a temporary file left over from the write would raise
    // the count to 2.
    for ([[maybe_unused]] const auto& f :
         std::filesystem::directory_iterator(profile.configHome() / "autostart"))
        ++files;
    EXPECT_EQ(files, 1);
    DeleteAutostartEntry("K-PALLIMO");
    EXPECT_FALSE(std::filesystem::exists(entry));
    // Deleting an entry that is already gone does not throw.
    EXPECT_NO_THROW(DeleteAutostartEntry("K-PALLIMO"));
}

TEST(AutostartTest, AnEntryThatCannotBeWrittenIsAnError) {
    tivoran::testing::ScopedProfile profile;
    // A file where the folder should be.
    tivoran::testing::WriteFileBytes(profile.configHome() / "autostart", "x");
    // The autostart folder cannot be created because a file already holds its name, and the write
    // reports this as AutostartError.
    EXPECT_THROW(WriteAutostartEntry("K-PALLIMO", "Tivoran", "/opt/p"), AutostartError);
}

}  // namespace
}  // namespace tivoran::platform
