/*
 * Builds the link, socket and device fixtures for the tests of writers that replace a file, and
 * reads them back. MakeLink creates the target file (except for a dangling link) and the link
 * itself. LinkTexts then walks the link texts from the same path, so a test can compare them
 * before and after a writer runs. Names lists a folder so a test can see what a writer left
 * behind.
 */
#include "testing/file_links.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "testing/test_profile.h"

namespace tivoran::testing {
namespace fs = std::filesystem;

fs::path MakeLink(LinkKind kind, const fs::path& path, const fs::path& elsewhere,
                  const std::string& target, const std::string& old) {
    const fs::path file = elsewhere / target;
    fs::create_directories(path.parent_path());
    fs::create_directories(elsewhere);
    // Removing the old entry first lets one path be made again; create_symlink fails when the path
    // already exists.
    fs::remove(path);
    if (kind != LinkKind::Dangling) WriteFileBytes(file, old);
    switch (kind) {
        case LinkKind::Absolute:
        case LinkKind::Dangling:
            fs::create_symlink(file, path);
            break;
        case LinkKind::Relative:
            // A relative link text is resolved from the link's own folder, so the target is made
            // relative to that folder.
            fs::create_symlink(fs::relative(file, path.parent_path()), path);
            break;
        case LinkKind::Chain:
            // The hop holds only the bare target name, which resolves inside elsewhere.
            fs::create_symlink(target, elsewhere / "hop");
            fs::create_symlink(elsewhere / "hop", path);
            break;
    }
    return file;
}

std::vector<fs::path> LinkTexts(const fs::path& path) {
    std::vector<fs::path> texts;
    fs::path at = path;
    std::error_code ec;
    // A missing path makes is_symlink false, so a dangling link stops after one text; the cap of 8
    // ends a loop.
    while (fs::is_symlink(at, ec) && texts.size() < 8) {  // a loop ends too
        const fs::path text = fs::read_symlink(at);
        texts.push_back(text);
        // A relative text is resolved from the folder of the link just read.
        at = text.is_absolute() ? text : at.parent_path() / text;
    }
    return texts;
}

std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void BindSocket(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // At most size-1 bytes are copied into the zeroed address, so the path stays terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);  // the socket file stays
}

bool MakeDeviceNode(const fs::path& path) {
    return ::mknod(path.c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0;
}

}  // namespace tivoran::testing
