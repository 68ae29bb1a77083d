// A container made through the engine, for tests that start from existing items.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "qdb/TQDB.h"

namespace qdbtest {

// Writes a container at `path` holding `items` (key, bytes), protected by `password`
// when it is not empty.
inline void WriteItems(const std::string& path,
                       const std::vector<std::pair<std::string, std::string>>& items,
                       const std::string& password = "") {
    TQDB db;
    db.SetFileName(path);
    for (const auto& [key, bytes] : items) db.AddItem(bytes, key);
    db.SetPassword(password);
}

}  // namespace qdbtest
