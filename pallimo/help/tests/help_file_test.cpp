// The help file as the build leaves it beside pallimo: compiled, holding every page of its
// project, with contents and links that reach only its own pages, and stored in code page 932.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp932.h"
#include "testing/test_profile.h"

namespace {

using tivoran::testing::ReadFileBytes;

const std::string kSources = std::string(TIVORAN_SOURCE_DIR) + "/pallimo/help/";

std::string Source(const std::string& name) {
    return ReadFileBytes(kSources + name);
}

// The [FILES] section of the project: the pages the help is made of.
std::vector<std::string> ProjectPages() {
    std::istringstream project(Source("pallimo.hhp"));
    std::vector<std::string> pages;
    bool inFiles = false;
    for (std::string line; std::getline(project, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line.front() == '[') {
            inFiles = line == "[FILES]";
            continue;
        }
        if (inFiles && !line.empty()) pages.push_back(line);
    }
    return pages;
}

// The standard output of a command line (the arguments are quoted by the caller).
std::string CommandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

std::set<std::string> Matches(const std::string& text, const std::regex& pattern) {
    std::set<std::string> found;
    for (std::sregex_iterator it(text.begin(), text.end(), pattern), end; it != end; ++it)
        found.insert((*it)[1].str());
    return found;
}

TEST(HelpFile, ListsEveryPageOfItsProject) {
    ASSERT_TRUE(std::filesystem::exists(HELP_FILE));
    std::istringstream listing(
        CommandOutput(std::string(CHMLS) + " -n list '" + HELP_FILE + "' 2>/dev/null"));
    std::set<std::string> names;
    for (std::string line; std::getline(listing, line);)
        if (!line.empty() && line.front() == '/') names.insert(line.substr(1));
    const std::vector<std::string> pages = ProjectPages();
    ASSERT_GE(pages.size(), 15u);
    for (const std::string& page : pages) EXPECT_TRUE(names.count(page)) << page;
    for (const char* part : {"toc.hhc", "index.hhk", "#SYSTEM", "$FIftiMain"})
        EXPECT_TRUE(names.count(part)) << part;
}

TEST(HelpFile, ContentsAndLinksReachOnlyItsOwnPages) {
    const std::vector<std::string> list = ProjectPages();
    const std::set<std::string> pages(list.begin(), list.end());
    ASSERT_FALSE(pages.empty());
    const std::regex local(R"(<param name="Local" value="([^"#]*))");
    EXPECT_EQ(Matches(Source("toc.hhc"), local), pages)
        << "every page, and only those, in the contents";
    // The checks below hold for no link at all: the index and the pages must have some.
    const std::set<std::string> indexed = Matches(Source("index.hhk"), local);
    EXPECT_FALSE(indexed.empty()) << "index.hhk leads to no page";
    for (const std::string& target : indexed)
        EXPECT_TRUE(pages.count(target)) << "index.hhk -> " << target;

    const std::regex href(R"(href="([^"#]*))");
    const std::regex title(R"(<title>[^<]+</title>)");
    std::size_t links = 0;
    for (const std::string& page : pages) {
        const std::string html = Source(page);
        EXPECT_TRUE(std::regex_search(html, title)) << page;
        for (const std::string& target : Matches(html, href)) {
            EXPECT_TRUE(pages.count(target)) << page << " -> " << target;
            ++links;
        }
    }
    EXPECT_GT(links, 0u) << "no page links to another";
}

// A page without the line breaks the build puts after Japanese commas and full stops.
std::string WithoutPhraseBreaks(std::string text) {
    for (const std::string mark : {"、\n", "。\n"})
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at))
            text.erase(at + mark.size() - 1, 1);
    return text;
}

TEST(HelpFile, PagesAreStoredInCodePage932) {
    tivoran::testing::TempDir dir;
    const std::string extracted = dir.dir() + "index.html";
    CommandOutput(std::string(CHMLS) + " extract '" + HELP_FILE + "' /index.html '" + extracted +
                  "' >/dev/null 2>&1");
    const std::string stored = ReadFileBytes(extracted);
    const std::string text = tivoran::platform::Cp932ToUtf8(stored);
    EXPECT_EQ(tivoran::platform::Utf8ToCp932(text), stored);
    std::string expected = Source("index.html");
    const std::string utf8 = "charset=UTF-8";
    expected.replace(expected.find(utf8), utf8.size(), "charset=Shift_JIS");
    EXPECT_EQ(WithoutPhraseBreaks(text), WithoutPhraseBreaks(expected));
    EXPECT_NE(text.find("、\n"), std::string::npos) << "phrases can wrap in the viewer";
}

}  // namespace
