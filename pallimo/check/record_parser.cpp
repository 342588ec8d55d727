// The vector path converts a record in 16-byte windows of its bytes. Each field of up to eight
// digits is one lane of eight bytes, shuffled right-aligned into place with zeros before it;
// a longer field takes two lanes (its high digits and its last eight), joined afterwards. Two
// lanes make a pair (one shuffle of one window) and two pairs a group, whose four lanes turn
// into four 32-bit values: digit pairs, then groups of four digits, then eight.
#include "pallimo/check/record_parser.h"

#include <array>
#include <climits>
#include <cstring>
#include <string_view>

#include "pallimo/check/record_layout.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define TIVORAN_VECTOR_PARSE 1
#endif

namespace tivoran {
namespace {

template <Game G>
constexpr auto FieldsOf() {
    if constexpr (G == Game::Loto6) return std::to_array(kLoto6Fields);
    if constexpr (G == Game::MiniLoto) return std::to_array(kMiniLotoFields);
    if constexpr (G == Game::Numbers4) return std::to_array(kNumbers4Fields);
    if constexpr (G == Game::Numbers3) return std::to_array(kNumbers3Fields);
}
// The game's fields as a std::array, known while compiling.
template <Game G>
constexpr auto kFieldsOf = FieldsOf<G>();

template <std::size_t Fields>
constexpr int LengthOf(const std::array<RecordField, Fields>& fields) {
    return fields.back().position - 1 + fields.back().width;
}

template <std::size_t Fields>
void ParsePlainly(Game game, const char* records, std::size_t count, std::int32_t* rowOfFirst) {
    const auto stored = static_cast<std::size_t>(StoredRecordLength(game));
    const auto length = static_cast<std::size_t>(RecordLength(game));
    for (std::size_t i = 0; i < count; ++i)
        ParseResultRecord(game, std::string_view(records + i * stored, length),
                          rowOfFirst - i * Fields);
}

#ifdef TIVORAN_VECTOR_PARSE

constexpr int kWindow = 16;
constexpr int kLaneDigits = 8;

struct Lane {
    int position = 0;  // 0-based
    int width = 0;
};

// How the records of one layout are cut into windows, pairs and groups.
template <std::size_t Fields>
struct VectorPlan {
    static constexpr std::size_t kMaxLanes = 2 * Fields;
    static constexpr std::size_t kMaxPairs = (kMaxLanes + 1) / 2;

    int length = 0;
    int lanes = 0, pairs = 0, groups = 0, windows = 0;
    bool split = false;  // some field takes two lanes
    std::array<int, Fields> firstLane{};
    std::array<bool, Fields> twoLanes{};
    std::array<int, kMaxPairs + Fields> windowAt{};  // byte offset of each window
    std::array<int, kMaxPairs> pairWindow{};
    std::array<std::array<signed char, kWindow>, kMaxPairs> masks{};
    bool fits = true;  // every pair found a window that holds both its lanes
};

template <std::size_t Fields>
constexpr VectorPlan<Fields> MakePlan(const std::array<RecordField, Fields>& fields) {
    VectorPlan<Fields> plan;
    plan.length = LengthOf(fields);
    std::array<Lane, VectorPlan<Fields>::kMaxLanes> lanes{};
    for (std::size_t f = 0; f < Fields; ++f) {
        const int position = fields[f].position - 1;
        const int width = fields[f].width;
        plan.firstLane[f] = plan.lanes;
        if (width > kLaneDigits) {
            plan.twoLanes[f] = plan.split = true;
            lanes[static_cast<std::size_t>(plan.lanes++)] = {position, width - kLaneDigits};
            lanes[static_cast<std::size_t>(plan.lanes++)] = {position + width - kLaneDigits,
                                                             kLaneDigits};
        } else {
            lanes[static_cast<std::size_t>(plan.lanes++)] = {position, width};
        }
    }
    plan.pairs = (plan.lanes + 1) / 2;
    plan.groups = (plan.pairs + 1) / 2;

    // Each pair reads one window lying wholly inside the record; a pair that the last window
    // holds shares it.
    for (int k = 0; k < plan.pairs; ++k) {
        const Lane first = lanes[static_cast<std::size_t>(2 * k)];
        const Lane last =
            2 * k + 1 < plan.lanes ? lanes[static_cast<std::size_t>(2 * k + 1)] : first;
        const int begin = first.position, end = last.position + last.width;
        const int previous = plan.windows > 0 ? plan.windowAt[plan.windows - 1] : -kWindow;
        if (!(previous <= begin && end <= previous + kWindow)) {
            const int at = begin < plan.length - kWindow ? begin : plan.length - kWindow;
            plan.windowAt[static_cast<std::size_t>(plan.windows++)] = at;
            plan.fits = plan.fits && at >= 0 && end <= at + kWindow;
        }
        const int at = plan.windowAt[plan.windows - 1];
        plan.pairWindow[static_cast<std::size_t>(k)] = plan.windows - 1;
        auto& mask = plan.masks[static_cast<std::size_t>(k)];
        for (auto& m : mask) m = -128;  // a zero byte: digit 0
        for (int slot = 0; slot < 2 && 2 * k + slot < plan.lanes; ++slot) {
            const Lane lane = lanes[static_cast<std::size_t>(2 * k + slot)];
            for (int j = 0; j < lane.width; ++j)
                mask[static_cast<std::size_t>(slot * kLaneDigits + kLaneDigits - lane.width + j)] =
                    static_cast<signed char>(lane.position - at + j);
        }
    }
    // Bytes between the fields' windows are checked to be digits too.
    for (int covered = 0;;) {
        for (int w = 0; w < plan.windows; ++w)
            if (plan.windowAt[static_cast<std::size_t>(w)] <= covered)
                covered = covered > plan.windowAt[static_cast<std::size_t>(w)] + kWindow
                              ? covered
                              : plan.windowAt[static_cast<std::size_t>(w)] + kWindow;
        if (covered >= plan.length) break;
        plan.windowAt[static_cast<std::size_t>(plan.windows++)] =
            covered < plan.length - kWindow ? covered : plan.length - kWindow;
    }
    return plan;
}

template <Game G>
constexpr auto kPlan = MakePlan(kFieldsOf<G>);

#define TIVORAN_VECTOR_TARGET __attribute__((target("ssse3,sse4.1")))

// Eight-digit lanes, two to a register, into four 32-bit values of four digits each.
TIVORAN_VECTOR_TARGET inline __m128i FourDigitGroups(__m128i digits) {
    const __m128i tens = _mm_setr_epi8(10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1, 10, 1);
    const __m128i hundreds = _mm_setr_epi16(100, 1, 100, 1, 100, 1, 100, 1);
    return _mm_madd_epi16(_mm_maddubs_epi16(digits, tens), hundreds);
}

// Pair k of a record's windows, shuffled into its two lanes, as four-digit groups.
template <typename Plan>
TIVORAN_VECTOR_TARGET inline __m128i PairGroups(const __m128i* windows, const Plan& plan, int k) {
    __m128i mask;
    std::memcpy(&mask, plan.masks[static_cast<std::size_t>(k)].data(), sizeof mask);
    return FourDigitGroups(
        _mm_shuffle_epi8(windows[plan.pairWindow[static_cast<std::size_t>(k)]], mask));
}

// One record of digits only into its row; false (the row untouched) for any other record.
template <Game G>
TIVORAN_VECTOR_TARGET inline bool ParseDigitRecord(const char* record, std::int32_t* row) {
    constexpr const auto& plan = kPlan<G>;
    constexpr std::size_t fields = kFieldsOf<G>.size();
    static_assert(plan.fits && plan.length >= kWindow);

    const __m128i zero = _mm_set1_epi8('0');
    const __m128i nine = _mm_set1_epi8(9);
    __m128i windows[plan.windows];
    __m128i digits = _mm_set1_epi8(-1);
#pragma GCC unroll 16
    for (int w = 0; w < plan.windows; ++w) {
        __m128i bytes;
        std::memcpy(&bytes, record + plan.windowAt[static_cast<std::size_t>(w)], sizeof bytes);
        windows[w] = _mm_sub_epi8(bytes, zero);
        digits = _mm_and_si128(digits, _mm_cmpeq_epi8(_mm_min_epu8(windows[w], nine), windows[w]));
    }
    if (_mm_movemask_epi8(digits) != 0xFFFF) return false;

    const __m128i tenThousands = _mm_setr_epi16(10000, 1, 10000, 1, 10000, 1, 10000, 1);
    alignas(16) std::int32_t lanes[4 * plan.groups];
#pragma GCC unroll 16
    for (int g = 0; g < plan.groups; ++g) {
        const __m128i first = PairGroups(windows, plan, 2 * g);
        const __m128i second =
            2 * g + 1 < plan.pairs ? PairGroups(windows, plan, 2 * g + 1) : _mm_setzero_si128();
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 4 * g),
                        _mm_madd_epi16(_mm_packus_epi32(first, second), tenThousands));
    }

    if constexpr (!plan.split) {
        std::memcpy(row, lanes, fields * sizeof(std::int32_t));
    } else {
#pragma GCC unroll 16
        for (std::size_t f = 0; f < fields; ++f) {
            const std::int32_t first = lanes[plan.firstLane[f]];
            if (!plan.twoLanes[f]) {
                row[f] = first;
                continue;
            }
            // A number past the largest int reads 0, as ParseResultRecord has it.
            constexpr std::int64_t kLaneScale = 100'000'000;
            const std::int64_t value = first * kLaneScale + lanes[plan.firstLane[f] + 1];
            row[f] = value > INT_MAX ? 0 : static_cast<std::int32_t>(value);
        }
    }
    return true;
}

template <Game G>
TIVORAN_VECTOR_TARGET void ParseWithVectors(const char* records, std::size_t count,
                                            std::int32_t* rowOfFirst) {
    constexpr std::size_t fields = kFieldsOf<G>.size();
    constexpr auto length = static_cast<std::size_t>(kPlan<G>.length);
    constexpr std::size_t stored = length + 2;
    for (std::size_t i = 0; i < count; ++i) {
        const char* record = records + i * stored;
        std::int32_t* row = rowOfFirst - i * fields;
        if (!ParseDigitRecord<G>(record, row))
            ParseResultRecord(G, std::string_view(record, length), row);
    }
}

bool HasVectorParse() {
    static const bool has = __builtin_cpu_supports("ssse3") && __builtin_cpu_supports("sse4.1");
    return has;
}

#endif  // TIVORAN_VECTOR_PARSE

template <Game G>
void ParseAs(const char* records, std::size_t count, std::int32_t* rowOfFirst) {
#ifdef TIVORAN_VECTOR_PARSE
    if (HasVectorParse()) return ParseWithVectors<G>(records, count, rowOfFirst);
#endif
    ParsePlainly<kFieldsOf<G>.size()>(G, records, count, rowOfFirst);
}

}  // namespace

void ParseStoredRecords(Game game, const char* records, std::size_t count,
                        std::int32_t* rowOfFirst) {
    switch (game) {
        case Game::Loto6:
            return ParseAs<Game::Loto6>(records, count, rowOfFirst);
        case Game::MiniLoto:
            return ParseAs<Game::MiniLoto>(records, count, rowOfFirst);
        case Game::Numbers4:
            return ParseAs<Game::Numbers4>(records, count, rowOfFirst);
        case Game::Numbers3:
            return ParseAs<Game::Numbers3>(records, count, rowOfFirst);
    }
}

}  // namespace tivoran
