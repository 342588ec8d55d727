// Feeding the sister programs after new data: each program's data file is rewritten from its
// game's whole DrawTable, and the program is started plainly and/or with "-c", as its
// SisterFeedOptions say. Runs on the worker after the changed DrawTables were reloaded; the
// notices and starts go through the CheckHost.
#pragma once

#include <string>

#include "pallimo/check/cycle_texts.h"

namespace tivoran {

// MakerDir + productKey + "/" when that folder exists, otherwise empty. Never creates it.
std::string SisterDataDir(const std::string& productKey);

// Rewrites the data file of SisterIndex 1 to 5 from its game's DrawTable: the twin is written
// and flushed, then renamed over the data file, so the sister always finds either the old file
// or the whole new one. A failure shows the program's notice and leaves the old file as it was.
// True when the new file is in place.
bool ExportForSister(int sisterIndex);

// The first option writes the data file, the second starts the program, the third starts it
// with "-c"; with both the second and the third it is started twice, plainly first. A failed
// export does not keep the program from starting. Any other index does nothing.
void FeedSisterProgram(int sisterIndex);

// Every program whose game changed in this cycle: Carvelle (LOTO6), Ferrowind (MiniLOTO),
// Quastrel then Brisolde (Numbers4), Dembrey (Numbers3).
void FeedSisterPrograms(const UpdatedFlags& updated);

}  // namespace tivoran
