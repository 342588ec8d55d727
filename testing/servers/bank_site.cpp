/*
 * Serves the lottery pages on a loopback server from state held in memory. The constructor loads
 * the four game histories and sets each newest draw to the last record. It then adds a plain index
 * route and publishes. Each setter changes one setting and then republishes all eight routes, so
 * any fetch made after a setter sees the change. The page builders only read this state.
 */
#include "testing/servers/bank_site.h"

namespace tivoran::testing {
namespace {

constexpr const char* kHtml = "text/html; charset=UTF-8";

// Maps UrlTable entries 10 to 13 to slots 0 to 3, and any other entry falls back to slot 0; for
// example, 9 and 14 both give slot 0.
int EntrySlot(int urlTableEntry) {
    const int slot = urlTableEntry - 10;
    return slot >= 0 && slot < 4 ? slot : 0;
}

}  // namespace

BankSite::BankSite(std::string dataDir) {
    for (int g = 0; g < 4; ++g) {
        histories_[g] = LoadBankHistory(static_cast<MakerGame>(g), dataDir);
        // Draws are numbered from 1, so the record count is the last draw.
        newest_[g] = static_cast<int>(histories_[g].records.size());
    }
    server_.SetRoute(
        "/index.html",
        "<HTML><HEAD><META CHARSET=\"UTF-8\"></HEAD><BODY>みずほ銀行</BODY></HTML>\r\n", kHtml);
    Publish();
}

std::string BankSite::EntryRoute(int urlTableEntry) {
    static const char* routes[4] = {"/retail/takarakuji/loto/index.html",
                                    "/retail/takarakuji/loto/backnumber/index.html",
                                    "/retail/takarakuji/numbers/index.html",
                                    "/retail/takarakuji/numbers/backnumber/index.html"};
    return routes[EntrySlot(urlTableEntry)];
}

std::string BankSite::ResultRoute(MakerGame game) {
    static const char* routes[4] = {"/retail/takarakuji/loto/loto6/index.html",
                                    "/retail/takarakuji/loto/miniloto/index.html",
                                    "/retail/takarakuji/numbers/numbers4/index.html",
                                    "/retail/takarakuji/numbers/numbers3/index.html"};
    // The game indexes the array directly, so it must be one of the four games.
    return routes[game];
}

std::array<std::string, 4> BankSite::EntryUrls() const {
    std::array<std::string, 4> urls;
    // The URLs are in entry order 10 to 13, matching slots 0 to 3.
    for (int i = 0; i < 4; ++i) urls[i] = server_.Url(EntryRoute(10 + i));
    return urls;
}

void BankSite::SetNewestDraw(MakerGame game, int newest) {
    newest_[game] = newest;
    Publish();
}

void BankSite::SetListedCount(int count) {
    listed_ = count;
    Publish();
}

void BankSite::SetEntryFault(int urlTableEntry, BankEntryFault fault) {
    // An entry outside 10 to 13 sets the fault of slot 0.
    entryFaults_[EntrySlot(urlTableEntry)] = fault;
    Publish();
}

void BankSite::SetResultFault(MakerGame game, BankResultFault fault) {
    resultFaults_[game] = fault;
    Publish();
}

std::string BankSite::EntryPage(int urlTableEntry) const {
    std::array<std::string, 4> links;
    for (int g = 0; g < 4; ++g) links[g] = ResultRoute(static_cast<MakerGame>(g));
    // The second page of each pair is written in lower case, as parts of the bank's site are.
    const bool lowerCase = EntrySlot(urlTableEntry) % 2 == 1;
    return BankEntryPageHtml(links, lowerCase, entryFaults_[EntrySlot(urlTableEntry)]);
}

std::string BankSite::ResultPage(MakerGame game) const {
    return BankResultPageHtml(game, histories_[game], newest_[game], listed_, resultFaults_[game]);
}

// All eight pages are rebuilt after any single change, so no page keeps an earlier setting.
void BankSite::Publish() {
    for (int entry = 10; entry < 14; ++entry)
        server_.SetRoute(EntryRoute(entry), EntryPage(entry), kHtml);
    for (int g = 0; g < 4; ++g) {
        const MakerGame game = static_cast<MakerGame>(g);
        server_.SetRoute(ResultRoute(game), ResultPage(game), kHtml);
    }
}

}  // namespace tivoran::testing
