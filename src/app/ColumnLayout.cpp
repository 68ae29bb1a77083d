/*
 * Stores each list's column layout in an IniFile section and applies it back to a list's columns.
 * SaveColumnLayout clears the section and writes four keys per column under its display position.
 * LoadColumnLayout walks the positions in order and moves the column whose name is stored there
 * into that slot, matching by name so that a column's saved state survives columns being added,
 * removed or reordered.
 */
#include "app/ColumnLayout.h"

#include <algorithm>

#include "app/IniFile.h"
#include "app/Options.h"

namespace {

std::string KeyOf(size_t i, const char* suffix) { return "Column" + std::to_string(i) + suffix; }

// Only 1 and 2 mean a direction; 0, a negative value or 7 all fall back to unsorted.
ColumnSort SortOf(long long stored) {
    if (stored == 1) return ColumnSort::Down;
    if (stored == 2) return ColumnSort::Up;
    return ColumnSort::None;
}

}  // namespace

void SaveColumnLayout(IniFile& ini, const std::string& section,
                      const std::vector<ColumnState>& columns) {
    // Erasing first drops the keys of columns past the current count, left from an earlier, longer
    // layout.
    ini.EraseSection(section);
    for (size_t i = 0; i < columns.size(); ++i) {
        const ColumnState& c = columns[i];
        ini.WriteBool(section, KeyOf(i, "_Visible"), c.visible);
        ini.WriteInteger(section, KeyOf(i, "_Width"), c.width);
        ini.WriteString(section, KeyOf(i, "_Name"), QuoteIniValue(c.name));
        ini.WriteInteger(section, KeyOf(i, "_Sort"), static_cast<int>(c.sort));
    }
}

std::vector<ColumnState> LoadColumnLayout(const IniFile& ini, const std::string& section,
                                          std::vector<ColumnState> columns) {
    for (size_t i = 0; i < columns.size(); ++i) {
        std::string name = ini.ReadString(section, KeyOf(i, "_Name"), "");
        auto it = std::find_if(columns.begin(), columns.end(),
                               [&](const ColumnState& c) { return c.name == name; });
        // A missing key reads as the empty name, so an absent position is skipped just like a name
        // the list no longer has.
        if (name.empty() || it == columns.end()) continue;
        ColumnState c = *it;
        c.visible = ini.ReadBool(section, KeyOf(i, "_Visible"), true);
        c.width = static_cast<int>(ini.ReadInteger(section, KeyOf(i, "_Width"), c.width));
        c.sort = SortOf(ini.ReadInteger(section, KeyOf(i, "_Sort"), 0));
        // Erase then insert moves the column rather than copying it: [A,B,C] with Column0_Name=C
        // becomes [C,A,B].
        columns.erase(it);
        columns.insert(columns.begin() + static_cast<long>(i), std::move(c));
    }
    return columns;
}
