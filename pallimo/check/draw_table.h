// The in-memory side of the result files: DrawRecord, DrawRow, DrawTable and the TableBusy flag.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <span>
#include <vector>

namespace tivoran {

// One draw as a row of integers in ResultRecord field order (LOTO6 13, MiniLOTO 11,
// Numbers4 9, Numbers3 9), as a value of its own.
using DrawRecord = std::vector<std::int32_t>;

// One row of a DrawTable as the table holds it: a view of its fields, valid until the table
// changes.
class DrawRow {
  public:
    using value_type = std::int32_t;
    using const_iterator = const std::int32_t*;
    using iterator = const_iterator;

    constexpr DrawRow() = default;
    constexpr DrawRow(const std::int32_t* values, std::size_t size)
        : values_(values), size_(size) {}

    constexpr std::size_t size() const { return size_; }
    constexpr bool empty() const { return size_ == 0; }
    constexpr std::int32_t operator[](std::size_t i) const { return values_[i]; }
    constexpr const std::int32_t* data() const { return values_; }
    constexpr const_iterator begin() const { return values_; }
    constexpr const_iterator end() const { return values_ + size_; }
    constexpr operator std::span<const std::int32_t>() const { return {values_, size_}; }
    // A copy of the row that outlives the table.
    operator DrawRecord() const { return DrawRecord(begin(), end()); }

  private:
    const std::int32_t* values_ = nullptr;
    std::size_t size_ = 0;
};

// A game's draws, newest first: row 0 is draw DrawCount. All rows lie in one array of 32-bit
// integers, rows x fields, which keeps spare room so that the table grows by a draw without
// moving. Written only by the reload, inside the TableBusy bracket with the grid hidden; readers
// take the row count from the table itself.
class DrawTable {
  public:
    class const_iterator {
      public:
        using iterator_category = std::input_iterator_tag;
        using value_type = DrawRow;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = DrawRow;

        const_iterator() = default;
        const_iterator(const DrawTable* table, std::size_t row) : table_(table), row_(row) {}
        DrawRow operator*() const { return (*table_)[row_]; }
        const_iterator& operator++() {
            ++row_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++row_;
            return old;
        }
        bool operator==(const const_iterator& other) const { return row_ == other.row_; }

      private:
        const DrawTable* table_ = nullptr;
        std::size_t row_ = 0;
    };

    DrawTable() = default;
    // A table of the given rows, in order; a row shorter than the widest keeps its own length
    // (tables written out by hand).
    DrawTable(std::initializer_list<DrawRecord> rows);

    std::size_t size() const { return rows_; }
    bool empty() const { return rows_ == 0; }
    // The values of a whole row (the widest row's count).
    std::size_t Fields() const { return fields_; }
    DrawRow operator[](std::size_t row) const {
        return {values_.data() + row * fields_, rowSizes_.empty() ? fields_ : rowSizes_[row]};
    }
    DrawRow front() const { return (*this)[0]; }
    DrawRow back() const { return (*this)[rows_ - 1]; }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, rows_}; }

    // No rows; the storage is kept for the next fill.
    void clear();
    void push_back(std::span<const std::int32_t> row);

    // For the reload: `rows` rows of `fields` values each. Returns the storage, row r at
    // r * fields; rows that were there before keep their values, new rows hold zeros. The
    // storage grows with spare room, so that the following reloads need no new one.
    std::int32_t* Reshape(std::size_t rows, std::size_t fields);
    // Bytes of storage held, spare room included.
    std::size_t CapacityBytes() const;

  private:
    // Lays the rows out `fields` values apart (at least as many as now).
    void Widen(std::size_t fields);

    std::vector<std::int32_t> values_;
    std::size_t rows_ = 0;
    std::size_t fields_ = 0;
    // Each row's own length, kept only while some row is shorter than Fields().
    std::vector<std::size_t> rowSizes_;
};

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
