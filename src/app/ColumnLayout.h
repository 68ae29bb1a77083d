// Column layouts of the lists (message list, contact list) kept in the options file
// as plain data; the windows apply them to their views.
//
// One section per list; for each column in display order i = 0, 1, ...:
//   Column<i>_Visible (bool), Column<i>_Width (pixels), Column<i>_Name (the
//   column's internal name), Column<i>_Sort (0 unsorted, 1 descending, 2 ascending).
#pragma once

#include <string>
#include <vector>

class IniFile;

enum class ColumnSort { None = 0, Down = 1, Up = 2 };

struct ColumnState {
    std::string name;  // internal name, the key of a column across versions
    bool visible = true;
    int width = 0;
    ColumnSort sort = ColumnSort::None;

    bool operator==(const ColumnState&) const = default;
};

// Erases `section`, then writes the four keys of every column of `columns` (in
// display order).
void SaveColumnLayout(IniFile& ini, const std::string& section,
                      const std::vector<ColumnState>& columns);

// Applies `section` to `columns` (the list's columns in their current display order)
// and returns them in the stored display order. For i = 0 .. columns.size()-1 the
// column named by Column<i>_Name gets its visibility (default true), width (default
// its current width) and sort (any value but 1 or 2 means unsorted), and moves to
// position i; an index whose name the list no longer has is skipped, leaving the
// other columns in place.
std::vector<ColumnState> LoadColumnLayout(const IniFile& ini, const std::string& section,
                                          std::vector<ColumnState> columns);
