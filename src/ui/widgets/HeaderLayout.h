// A list's column layout between a header view and the options file (ColumnLayout.h),
// for lists whose columns are named by their logical position.
#pragma once

#include <string>
#include <vector>

#include "app/ColumnLayout.h"

class IniFile;
class QHeaderView;

// The header's columns in display order (width, visibility, sort); `names[logical]`
// names each.
std::vector<ColumnState> HeaderColumnStates(const QHeaderView& header,
                                            const std::vector<std::string>& names);
// The columns in display order; `names[logical]` names each.
void SaveHeaderLayout(IniFile& ini, const std::string& section, const QHeaderView& header,
                      const std::vector<std::string>& names);
// Applies a stored layout (order, widths, visibility, sort); nothing when there is none.
void LoadHeaderLayout(const IniFile& ini, const std::string& section, QHeaderView& header,
                      const std::vector<std::string>& names);
