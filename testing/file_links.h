// Symbolic links in the ways users make them, for the tests of the writers that replace a file
// whole: each must replace the file the link leads to and leave the link as it is.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tivoran::testing {

enum class LinkKind { Absolute, Relative, Chain, Dangling };

struct LinkCase {
    LinkKind kind;
    const char* name;
};
inline constexpr LinkCase kLinkCases[] = {
    {LinkKind::Absolute, "absolute link"},
    {LinkKind::Relative, "relative link"},
    {LinkKind::Chain, "chain of links"},
    {LinkKind::Dangling, "dangling link"},
};

// Makes `path` a link of `kind` to a file named `target` in `elsewhere` holding `old` (no file
// for a dangling link); a chain goes absolute to a link "hop" in `elsewhere`, which names the
// file relatively. Returns the file the link leads to.
std::filesystem::path MakeLink(LinkKind kind, const std::filesystem::path& path,
                               const std::filesystem::path& elsewhere, const std::string& target,
                               const std::string& old);
// Every link from `path` to the file it leads to, as MakeLink made them (the first few of a
// loop).
std::vector<std::filesystem::path> LinkTexts(const std::filesystem::path& path);
// Leaves a Unix socket file at `path`: bound, then closed.
void BindSocket(const std::filesystem::path& path);
// Makes a character device at `path`, for the cases of a device where a file should be: a node
// of the test's own, never the machine's, which a faulty writer would replace. It has the null
// device's numbers, so that such a writer reads nothing and writes nowhere. False where nodes
// cannot be made (a user who is not root).
bool MakeDeviceNode(const std::filesystem::path& path);
// The names in a folder, sorted.
std::vector<std::string> Names(const std::filesystem::path& folder);

}  // namespace tivoran::testing
