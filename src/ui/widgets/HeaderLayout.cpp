/*
 * Converts between a QHeaderView and the ColumnState lists that ColumnLayout stores.
 * HeaderColumnStates reads the header in display order, and SaveHeaderLayout stores that list.
 * LoadHeaderLayout passes the current list to LoadColumnLayout and applies what comes back, column
 * by column.
 */
#include "ui/widgets/HeaderLayout.h"

#include <QHeaderView>

#include "app/ColumnLayout.h"
#include "app/IniFile.h"

std::vector<ColumnState> HeaderColumnStates(const QHeaderView& header,
                                            const std::vector<std::string>& names) {
    std::vector<ColumnState> columns;
    for (int visual = 0; visual < header.count(); ++visual) {
        const int logical = header.logicalIndex(visual);
        ColumnState c;
        // at() throws std::out_of_range when names has fewer entries than the header has columns.
        c.name = names.at(static_cast<size_t>(logical));
        c.width = header.sectionSize(logical);
        c.visible = !header.isSectionHidden(logical);
        // Only the column that carries the sort indicator gets a sort direction here.
        if (logical == header.sortIndicatorSection()) {
            c.sort = header.sortIndicatorOrder() == Qt::DescendingOrder ? ColumnSort::Down
                                                                        : ColumnSort::Up;
        }
        columns.push_back(c);
    }
    return columns;
}

void SaveHeaderLayout(IniFile& ini, const std::string& section, const QHeaderView& header,
                      const std::vector<std::string>& names) {
    SaveColumnLayout(ini, section, HeaderColumnStates(header, names));
}

void LoadHeaderLayout(const IniFile& ini, const std::string& section, QHeaderView& header,
                      const std::vector<std::string>& names) {
    if (!ini.SectionExists(section)) return;
    const std::vector<ColumnState> loaded =
        LoadColumnLayout(ini, section, HeaderColumnStates(header, names));
    for (size_t visual = 0; visual < loaded.size(); ++visual) {
        int logical = -1;
        // The last matching name wins. A stored name not found in names leaves logical at -1, and
        // that entry is skipped.
        for (size_t c = 0; c < names.size(); ++c) {
            if (loaded[visual].name == names[c]) logical = static_cast<int>(c);
        }
        if (logical < 0) continue;
        // Columns are placed in stored order, each at its own index. For example, stored [Subject,
        // From] with names [From, Subject] moves logical 1 to visual 0, after which logical 0 is
        // already at visual 1.
        header.moveSection(header.visualIndex(logical), static_cast<int>(visual));
        header.resizeSection(logical, loaded[visual].width);
        header.setSectionHidden(logical, !loaded[visual].visible);
        if (loaded[visual].sort != ColumnSort::None) {
            // The header has a single indicator, so when several entries are sorted, the last one
            // applied stays.
            header.setSortIndicator(logical, loaded[visual].sort == ColumnSort::Down
                                                 ? Qt::DescendingOrder
                                                 : Qt::AscendingOrder);
        }
    }
}
