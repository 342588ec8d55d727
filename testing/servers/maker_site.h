// The maker's two web servers on loopback: the MirrorServer and the MainServer, each with its
// URL-table script, a LatestInfo copy and both forms of every game's FullResultFile, built from the
// real draw histories. By default the UrlTable sends entry 0 and the even entries to the mirror
// (FullResultFiles with line breaks) and entry 1 and the odd entries to the main server
// (FullResultFiles on one line). Other developers add their own routes to mirror() and main().
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "testing/servers/loopback_server.h"

namespace tivoran::testing {

// The games in the maker's order (LOTO6, MiniLOTO, Numbers4, Numbers3), as plain indexes so that
// the servers need none of the check cycle's code.
enum MakerGame { kLoto6 = 0, kMiniLoto = 1, kNumbers4 = 2, kNumbers3 = 3 };

// How a URL-table reply is written.
struct UrlTableStyle {
    bool lineBreaks = false;     // CR LF after every 100-character field
    bool lowerCaseTags = false;  // "<body>" and "</body>"
    bool capitalScheme = false;  // the body starts with "HTTP://"
};

// 1-based positions of the LatestInfo fields.
enum LatestInfoPosition {
    kQuastrelVersion = 5,
    kFerrowindVersion = 9,
    kCarvelleVersion = 13,
    kPallimoVersion = 17,
    kDembreyVersion = 25,
    kNumbers3Latest = 33,
    kNumbers4Latest = 37,
    kMiniLotoLatest = 41,
    kLoto6Latest = 45,
    kRezivoruvoVersion = 97,
};

class MakerSite {
  public:
    // dataDir holds dat_lot6.pld, dat_mini.pld, dat_num4.pld, dat_num3.pld; empty: the project's.
    explicit MakerSite(std::string mirrorAccount = "quillmoss", std::string dataDir = {});

    LoopbackServer& mirror() { return mirror_; }
    LoopbackServer& main() { return main_; }
    const LoopbackServer& mirror() const { return mirror_; }
    const LoopbackServer& main() const { return main_; }
    const std::string& mirrorAccount() const { return account_; }

    // The script routes with the query the program sends ("?SFT=0&VER=0051").
    std::string MirrorScriptRoute() const;
    static std::string MainScriptRoute();
    // The script addresses the program is configured with: host + script + "?SFT=0".
    std::string MirrorScriptUrl() const;
    std::string MainScriptUrl() const;

    // The 14 UrlTable URLs the scripts hand out.
    const std::array<std::string, 14>& UrlEntries() const { return entries_; }
    void SetUrlEntry(int index, std::string url);
    // Entries 10 to 13: the bank's entry pages.
    void SetBankEntryPages(const std::array<std::string, 4>& urls);
    void SetUrlTableStyle(const UrlTableStyle& style);
    // Replaces one server's whole URL-table page by `page` (for malformed replies), until
    // ClearOverrides().
    void SetUrlTablePage(bool mainServer, std::string page);
    // The page a script answers with for these entries.
    static std::string UrlTablePage(const std::array<std::string, 14>& entries,
                                    const UrlTableStyle& style);

    // Draws the servers hold of a game: the first `count` records; LatestInfo says the same.
    void SetServedDraws(MakerGame game, int count);
    // The servers hold all but the last `behind` draws.
    void SetDrawsBehind(MakerGame game, int behind);
    int ServedDraws(MakerGame game) const { return served_[game]; }
    int TotalDraws(MakerGame game) const { return static_cast<int>(records_[game].size()); }
    // Record i (0-based) of the game's history, without line break.
    const std::string& Record(MakerGame game, int index) const { return records_[game][index]; }

    // A 4-digit field of both LatestInfo copies (the draw numbers follow SetServedDraws).
    void SetLatestInfoField(LatestInfoPosition position, int value);
    // Replaces the text of one copy (0: mirror, 1: main) by `text`, until ClearOverrides().
    void SetLatestInfoText(int copy, std::string text);
    std::string LatestInfoText() const;

    // The routes of the FullResultFiles and LatestInfo on both servers.
    static std::string FullFileRoute(MakerGame game, bool lineBreaks);
    static std::string LatestInfoRoute() { return "/kzr/kzrinfo.txt"; }

    void ClearOverrides();

    // Puts every route in place again from the current settings (every setter calls it).
    void Publish();

  private:
    std::string FullFile(MakerGame game, bool lineBreaks) const;
    void DefaultEntries();

    std::string account_;
    LoopbackServer mirror_;
    LoopbackServer main_;
    std::array<std::vector<std::string>, 4> records_;
    std::array<int, 4> served_{};
    std::map<int, int> versions_;
    std::array<std::string, 14> entries_;
    UrlTableStyle style_;
    std::array<std::optional<std::string>, 2> pageOverride_, latestOverride_;
};

// Writes a tivoran.conf pointing the deliverables at the site; `extra` adds keys or replaces
// the site's own (BankPageUrl, say, once the bank's site runs).
void WriteMakerConf(const std::string& file, const MakerSite& site,
                    const std::map<std::string, std::string>& extra = {});

}  // namespace tivoran::testing
