// The in-memory side of the result files: DrawRecord, DrawTable and the TableBusy flag.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

namespace tivoran {

// One draw as a row of integers in ResultRecord field order (LOTO6 13, MiniLOTO 11,
// Numbers4 9, Numbers3 9).
using DrawRecord = std::vector<std::int32_t>;
// A game's draws, newest first: row 0 is draw DrawCount. Written only by the reload, inside the
// TableBusy bracket with the grid hidden; readers take the row count from the table itself.
using DrawTable = std::vector<DrawRecord>;

// At most one holder: the worker while it reloads the table, or the CSV export while it writes.
class TableBusyFlag {
  public:
    // One indivisible test-and-set; true when the caller now holds the flag.
    bool TryTake() { return !held_.exchange(true); }
    void Release() { held_.store(false); }
    bool Held() const { return held_.load(); }

  private:
    std::atomic<bool> held_{false};
};

}  // namespace tivoran
