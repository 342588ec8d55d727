/*
 * Simulates the maker's web site on two loopback servers, serving each game's draw history, a
 * LatestInfo text and a URL-table page from in-memory state. The constructor loads the four
 * history files, serves every record, fills the 14 table entries and publishes. Each setter then
 * changes one piece of state and calls Publish, which rewrites every route on both servers from
 * that state. Page and LatestInfo overrides take precedence over the generated text until
 * ClearOverrides. WriteMakerConf writes a configuration that names both servers.
 */
#include "testing/servers/maker_site.h"

#include "testing/servers/data_lines.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifndef TIVORAN_DATA_DIR
#define TIVORAN_DATA_DIR "data"
#endif

namespace tivoran::testing {
namespace {

constexpr const char* kOwnVersionQuery = "?SFT=0&VER=0051";
constexpr int kFieldWidth = 100;
constexpr int kLatestInfoLength = 100;

// Indexed by MakerGame, so both tables must keep the order LOTO6, MiniLOTO, Numbers4, Numbers3;
// kLatestPositions[g] is the LatestInfo field that reports how many draws of game g are served.
const char* kFileStems[4] = {"lot6", "mini", "num4", "num3"};
const LatestInfoPosition kLatestPositions[4] = {kLoto6Latest, kMiniLotoLatest, kNumbers4Latest,
                                                kNumbers3Latest};

std::vector<std::string> ReadRecords(const std::string& file) {
    return ReadDataLines(file, "maker site");
}

std::string FourDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d", value % 10000);
    return text;
}

}  // namespace

MakerSite::MakerSite(std::string mirrorAccount, std::string dataDir)
    : account_(std::move(mirrorAccount)) {
    if (dataDir.empty()) dataDir = TIVORAN_DATA_DIR;
    for (int g = 0; g < 4; ++g) {
        records_[g] = ReadRecords(dataDir + "/dat_" + kFileStems[g] + ".pld");
        // Every record is served at first, so LatestInfo starts out reporting each game's full
        // history.
        served_[g] = static_cast<int>(records_[g].size());
    }
    // pallimo's own version: nothing to offer by default.
    versions_ = {{kQuastrelVersion, 0}, {kFerrowindVersion, 0}, {kCarvelleVersion, 0},
                 {kPallimoVersion, 51}, {kDembreyVersion, 0},   {kRezivoruvoVersion, 0}};
    // Runs after the servers exist, since the entries are built from their URLs; the two fixed
    // pages set below are not rewritten by Publish.
    DefaultEntries();
    main_.SetRoute("/", "<HTML><BODY>QuillmossSoft</BODY></HTML>\r\n", "text/html");
    main_.SetRoute("/kzr/index.html", "<HTML><BODY>K-PALLIMO</BODY></HTML>\r\n", "text/html");
    Publish();
}

std::string MakerSite::MirrorScriptRoute() const {
    return "/cgi-bin/user/" + account_ + "/M-url.cgi" + kOwnVersionQuery;
}

std::string MakerSite::MainScriptRoute() {
    return std::string("/main/cgi/Q-url.cgi") + kOwnVersionQuery;
}

std::string MakerSite::MirrorScriptUrl() const {
    return mirror_.Url("/cgi-bin/user/" + account_ + "/M-url.cgi?SFT=0");
}

std::string MakerSite::MainScriptUrl() const {
    return main_.Url("/main/cgi/Q-url.cgi?SFT=0");
}

void MakerSite::DefaultEntries() {
    // Entries 0 and 1 are the two LatestInfo copies. Game g then takes entry 2+2g (mirror,
    // line-broken .pld) and entry 3+2g (main, one-line .txt), so LOTO6 gets 2 and 3 and Numbers3
    // gets 8 and 9.
    entries_[0] = mirror_.Url(LatestInfoRoute());
    entries_[1] = main_.Url(LatestInfoRoute());
    for (int g = 0; g < 4; ++g) {
        entries_[2 + 2 * g] = mirror_.Url(FullFileRoute(MakerGame(g), true));
        entries_[3 + 2 * g] = main_.Url(FullFileRoute(MakerGame(g), false));
    }
    // Until the bank's site is set up: pages the main server does not have.
    for (int i = 10; i < 14; ++i)
        entries_[i] = main_.Url("/bank/entry" + std::to_string(i) + ".html");
}

void MakerSite::SetUrlEntry(int index, std::string url) {
    // Checked before the assignment, so a bad index leaves the table unchanged; an accepted URL
    // longer than 100 characters makes Publish throw, with the entry already stored.
    if (index < 0 || index >= 14) throw std::out_of_range("UrlTable entry");
    entries_[index] = std::move(url);
    Publish();
}

void MakerSite::SetBankEntryPages(const std::array<std::string, 4>& urls) {
    for (int i = 0; i < 4; ++i) entries_[10 + i] = urls[i];
    Publish();
}

void MakerSite::SetUrlTableStyle(const UrlTableStyle& style) {
    style_ = style;
    Publish();
}

void MakerSite::SetUrlTablePage(bool mainServer, std::string page) {
    pageOverride_[mainServer ? 1 : 0] = std::move(page);
    Publish();
}

void MakerSite::SetLatestInfoText(int copy, std::string text) {
    latestOverride_[copy == 0 ? 0 : 1] = std::move(text);
    Publish();
}

void MakerSite::ClearOverrides() {
    pageOverride_ = {};
    latestOverride_ = {};
    Publish();
}

std::string MakerSite::UrlTablePage(const std::array<std::string, 14>& entries,
                                    const UrlTableStyle& style) {
    std::string body;
    for (const std::string& url : entries) {
        // Each entry fills a fixed 100-character field: a 30-character URL gets 70 spaces, so the
        // 14 fields give a 1400-character body before any CR LF.
        if (url.size() > kFieldWidth) throw std::length_error("UrlTable entry over 100 characters");
        body += url + std::string(kFieldWidth - url.size(), ' ');
        if (style.lineBreaks) body += "\r\n";
    }
    if (style.capitalScheme && body.compare(0, 7, "http://") == 0) body.replace(0, 7, "HTTP://");
    const char* open = style.lowerCaseTags ? "<body>" : "<BODY>";
    const char* close = style.lowerCaseTags ? "</body>" : "</BODY>";
    return std::string("<HTML><HEAD><TITLE>URL</TITLE></HEAD>\r\n") + open + body + close +
           "</HTML>\r\n";
}

void MakerSite::SetServedDraws(MakerGame game, int count) {
    // count may range from 0 (an empty history) to all records; SetDrawsBehind relies on this
    // check, so a negative or oversized behind throws here.
    if (count < 0 || count > TotalDraws(game)) throw std::out_of_range("served draws");
    served_[game] = count;
    Publish();
}

void MakerSite::SetDrawsBehind(MakerGame game, int behind) {
    SetServedDraws(game, TotalDraws(game) - behind);
}

void MakerSite::SetLatestInfoField(LatestInfoPosition position, int value) {
    for (int g = 0; g < 4; ++g) {
        // Draw-count positions are redirected so that the LatestInfo number and the served files
        // cannot disagree; the value is then bounded by the game's record count.
        if (kLatestPositions[g] == position) {
            SetServedDraws(MakerGame(g), value);
            return;
        }
    }
    versions_[position] = value;
    Publish();
}

std::string MakerSite::LatestInfoText() const {
    // Position 1 holds a digit that marks a good copy; unread positions are zeros.
    std::string text(kLatestInfoLength, '0');
    text[0] = '1';
    // Writes four digits starting at the 1-based position, e.g. kPallimoVersion 17 with 51 sets
    // characters 16 to 19 to "0051"; the draw counts are written after the versions.
    auto put = [&](int position, int value) { text.replace(position - 1, 4, FourDigits(value)); };
    for (const auto& [position, value] : versions_) put(position, value);
    for (int g = 0; g < 4; ++g) put(kLatestPositions[g], served_[g]);
    return text + "\r\n";
}

std::string MakerSite::FullFileRoute(MakerGame game, bool lineBreaks) {
    return std::string("/kzr/dat_") + kFileStems[game] + (lineBreaks ? ".pld" : ".txt");
}

std::string MakerSite::FullFile(MakerGame game, bool lineBreaks) const {
    std::string file;
    // Only the first served_ records are joined. With line breaks, each record ends in CR LF,
    // including the last; without them, the records run together. A count of 0 gives an empty
    // file.
    for (int i = 0; i < served_[game]; ++i) {
        file += records_[game][i];
        if (lineBreaks) file += "\r\n";
    }
    return file;
}

void MakerSite::Publish() {
    LoopbackServer* servers[2] = {&mirror_, &main_};
    const std::string scripts[2] = {MirrorScriptRoute(), MainScriptRoute()};
    const std::string page = UrlTablePage(entries_, style_);
    const std::string latest = LatestInfoText();
    for (int s = 0; s < 2; ++s) {
        // An override replaces the whole reply for that server only; the other server keeps the
        // generated text.
        servers[s]->SetRoute(scripts[s], pageOverride_[s].value_or(page), "text/html");
        servers[s]->SetRoute(LatestInfoRoute(), latestOverride_[s].value_or(latest));
        for (int g = 0; g < 4; ++g) {
            // Both forms of each game's file are served on both servers, although the default
            // table points each server's entries at only one form.
            for (bool breaks : {true, false})
                servers[s]->SetRoute(FullFileRoute(MakerGame(g), breaks),
                                     FullFile(MakerGame(g), breaks));
        }
    }
}

void WriteMakerConf(const std::string& file, const MakerSite& site,
                    const std::map<std::string, std::string>& extra) {
    std::map<std::string, std::string> keys = {
        {"MainServer", site.main().hostPort()},
        {"MirrorServer", site.mirror().hostPort()},
        {"MirrorAccount", site.mirrorAccount()},
        {"ProductPageUrl", site.main().Url("/kzr/index.html")},
        {"BankPageUrl", site.main().Url("/bank/index.html")},
        {"MakerHomeUrl", site.main().Url("/")},
    };
    // extra takes precedence over the site's keys; std::map keeps the keys sorted, so the lines
    // come out in key order.
    for (const auto& [key, value] : extra) keys[key] = value;
    std::ostringstream conf;
    conf << "# Written by tivoran-servers: the servers on loopback.\n";
    for (const auto& [key, value] : keys) conf << key << "=" << value << "\n";
    // Writing to a temporary file and then renaming it means the target is only ever replaced by a
    // complete file.
    const std::string temp = file + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << conf.str();
        // Checked while the stream is still open; on failure the temporary file is left behind and
        // the rename never happens.
        if (!out) throw std::runtime_error("cannot write " + temp);
    }
    if (std::rename(temp.c_str(), file.c_str()) != 0)
        throw std::runtime_error("cannot write " + file);
}

}  // namespace tivoran::testing
