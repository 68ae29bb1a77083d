// Recovering what a damaged journal holds past its damage into a new container.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qdb/TQDB.h"

struct TQDBSalvageReport {
    int Copied = 0;                          // items of the database as it opens now
    int Recovered = 0;                       // puts and deletes of the journal applied after them
    std::vector<TQDBUnreadable> Unreadable;  // items and payloads left out, and why
    int64_t SkippedBytes = 0;                // damaged journal bytes passed over
};

// Writes a new container at `targetPath` (refused when it, or a journal for it, exists)
// holding every item of the database at `sourcePath` as it opens now (read-only, with
// its own journal replayed), then applies, in order, every put and delete of the journal
// at `journalPath` from its last commit before the damage on whose CRC holds, passing
// over damaged bytes. Puts carry whole items, so the items of later commits come back;
// a put of an item that exists replaces it. A protected source is asked for its password
// through `askPassword`; the new container gets the same password. Neither the source nor
// the journal is changed. Throws EQDBError.
TQDBSalvageReport SalvageDatabase(const std::string& sourcePath, const std::string& journalPath,
                                  const std::string& targetPath,
                                  const TQDBPasswordRequest& askPassword);
