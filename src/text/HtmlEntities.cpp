/*
 * Looks up an HTML entity name in a constant table by binary search and returns its replacement
 * text, or an empty view for an unknown name.
 */
#include "text/HtmlEntities.h"

#include <algorithm>
#include <iterator>

namespace {

struct TEntity {
    std::string_view name;
    std::string_view text;
};

constexpr TEntity kEntities[] = {
#include "text/HtmlEntities.inc"
};

// Checked at compile time: names must be strictly ascending, which also rules out duplicates, and
// none may be longer than kLongestHtmlEntityName.
constexpr bool SortedAndBounded() {
    for (size_t i = 0; i < std::size(kEntities); ++i) {
        if (kEntities[i].name.size() > kLongestHtmlEntityName) return false;
        if (i > 0 && !(kEntities[i - 1].name < kEntities[i].name)) return false;
    }
    return true;
}
static_assert(SortedAndBounded(), "the table is searched by halves and read within bounds");

}  // namespace

std::string_view HtmlEntityText(std::string_view name) {
    const auto* at =
        std::lower_bound(std::begin(kEntities), std::end(kEntities), name,
                         [](const TEntity& e, std::string_view wanted) { return e.name < wanted; });
    // lower_bound gives the first name not below `name`, and only an exact match counts.
    return at != std::end(kEntities) && at->name == name ? at->text : std::string_view();
}
