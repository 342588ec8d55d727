/*
 * Keeps all rows in one flat vector with stride fields_, so row r starts at r * fields_. push_back
 * grows the stride to the widest row and, from the first row of another length on, records each
 * row's length in rowSizes_. Reshape is the bulk path for the reload.
 */
#include "pallimo/check/draw_table.h"

#include <algorithm>

namespace tivoran {

DrawTable::DrawTable(std::initializer_list<DrawRecord> rows) {
    for (const DrawRecord& row : rows) push_back(row);
}

void DrawTable::clear() {
    rows_ = 0;
    fields_ = 0;
    values_.clear();
    rowSizes_.clear();
}

void DrawTable::Widen(std::size_t fields) {
    if (fields <= fields_) return;
    // Zero-filled, so the padding of widened rows reads 0. Widening 2 rows of 9 to 13 moves row 1
    // from offset 9 to offset 13.
    std::vector<std::int32_t> wider(rows_ * fields, 0);
    for (std::size_t r = 0; r < rows_; ++r)
        std::copy_n(values_.begin() + static_cast<std::ptrdiff_t>(r * fields_), fields_,
                    wider.begin() + static_cast<std::ptrdiff_t>(r * fields));
    values_ = std::move(wider);
    fields_ = fields;
}

void DrawTable::push_back(std::span<const std::int32_t> row) {
    if (rows_ == 0 && rowSizes_.empty()) fields_ = row.size();
    const bool ragged = !rowSizes_.empty() || row.size() != fields_;
    // Backfilled before Widen changes fields_, so the earlier rows keep their old length.
    if (ragged && rowSizes_.empty()) rowSizes_.assign(rows_, fields_);
    Widen(row.size());
    values_.resize((rows_ + 1) * fields_, 0);
    std::copy(row.begin(), row.end(),
              values_.begin() + static_cast<std::ptrdiff_t>(rows_ * fields_));
    if (ragged) rowSizes_.push_back(row.size());
    ++rows_;
}

std::int32_t* DrawTable::Reshape(std::size_t rows, std::size_t fields) {
    // A new stride or a ragged table starts over; otherwise the old rows keep their values at the
    // same offsets.
    if (fields != fields_ || !rowSizes_.empty()) clear();
    const std::size_t values = rows * fields;
    // One eighth spare, so 13000 values reserve 14625.
    if (values > values_.capacity()) values_.reserve(values + values / 8);
    values_.resize(values, 0);
    rows_ = rows;
    fields_ = fields;
    return values_.data();
}

std::size_t DrawTable::CapacityBytes() const {
    return values_.capacity() * sizeof(std::int32_t) + rowSizes_.capacity() * sizeof(std::size_t);
}

}  // namespace tivoran
