// Many stored ResultRecords at once into table rows, in one pass over their bytes. A record of
// digits only has its fields converted together by the processor's vector unit where it has
// one; any other record goes field by field through ParseResultRecord. The values are always
// those ParseResultRecord gives.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pallimo/check/game.h"

namespace tivoran {

// Parses `count` stored records (StoredRecordLength(game) bytes apart, the first at `records`)
// into rows of RecordFields(game).size() values: record i into the row at
// rowOfFirst - i * fields, as the tables are newest first. Reads only the records' bytes.
void ParseStoredRecords(Game game, const char* records, std::size_t count,
                        std::int32_t* rowOfFirst);

}  // namespace tivoran
