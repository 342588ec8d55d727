// The UrlTable: 14 URLs from the URL-table server, loaded once per run by the worker.
//   0/1 LatestInfo, 2/3 LOTO6, 4/5 MiniLOTO, 6/7 Numbers4, 8/9 Numbers3 full result files,
//   10/11 bank entry page LOTO6 and MiniLOTO, 12/13 bank entry page Numbers4 and Numbers3.
#pragma once

#include <array>
#include <mutex>
#include <string>

namespace tivoran {

class UrlTable {
  public:
    static constexpr int kEntries = 14;
    std::string Entry(int i) const {
        std::lock_guard l(lock_);
        return (i >= 0 && i < kEntries) ? entries_[i] : std::string();
    }
    // All 14 entries together.
    void SetAll(const std::array<std::string, kEntries>& entries) {
        std::lock_guard l(lock_);
        entries_ = entries;
    }

  private:
    mutable std::mutex lock_;
    std::array<std::string, kEntries> entries_;
};

}  // namespace tivoran
