// The bank's lottery site on loopback: the four entry pages that UrlTable entries 10 to 13 name
// and the four result pages behind the button images, built from the real histories. Which draws
// a result page lists, and the faults of each page, can be set at any time.
#pragma once

#include <array>
#include <string>

#include "testing/servers/bank_site_pages.h"
#include "testing/servers/loopback_server.h"
#include "testing/servers/maker_site.h"

namespace tivoran::testing {

class BankSite {
  public:
    // dataDir holds dat_*.pld and dates_*.csv; empty: the project's data folder. Every result
    // page lists the newest draws of the history.
    explicit BankSite(std::string dataDir = {});

    LoopbackServer& server() { return server_; }
    const LoopbackServer& server() const { return server_; }

    // Routes of the entry page of UrlTable entry 10 to 13 and of a game's result page.
    static std::string EntryRoute(int urlTableEntry);
    static std::string ResultRoute(MakerGame game);
    // The URLs for UrlTable entries 10 to 13.
    std::array<std::string, 4> EntryUrls() const;

    // The result page lists draw `newest` and the draws before it, newest first.
    void SetNewestDraw(MakerGame game, int newest);
    int NewestDraw(MakerGame game) const { return newest_[game]; }
    // How many draws each result page lists (default 5).
    void SetListedCount(int count);
    void SetEntryFault(int urlTableEntry, BankEntryFault fault);
    void SetResultFault(MakerGame game, BankResultFault fault);

    const BankHistory& History(MakerGame game) const { return histories_[game]; }
    int TotalDraws(MakerGame game) const {
        return static_cast<int>(histories_[game].records.size());
    }

    // The pages as served, UTF-8.
    std::string EntryPage(int urlTableEntry) const;
    std::string ResultPage(MakerGame game) const;

    // Puts every route in place again from the current settings (every setter calls it).
    void Publish();

  private:
    LoopbackServer server_;
    std::array<BankHistory, 4> histories_;
    std::array<int, 4> newest_{};
    int listed_ = 5;
    std::array<BankEntryFault, 4> entryFaults_{};
    std::array<BankResultFault, 4> resultFaults_{};
};

}  // namespace tivoran::testing
