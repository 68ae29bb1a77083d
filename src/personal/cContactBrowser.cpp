/*
 * Keeps the two lists of the contact browser and moves entries between them. ShowGroup refills the
 * available list from one group file. Add and Remove both go through TakeRows, which splits a list
 * by marked rows while keeping order, and FocusAfter, which picks the row to focus next. Result
 * joins the chosen addresses, and the layout functions read and write four sizes through one key
 * table.
 */
#include "personal/cContactBrowser.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/IniFile.h"
#include "personal/ContactsSupport.h"

namespace {

// Takes the rows of `from` named by `rows` out, in list order; gives the lowest row taken
// (or -1) through `first`.
std::vector<cBrowsedContact> TakeRows(std::vector<cBrowsedContact>& from,
                                      const std::vector<int>& rows, int& first) {
    // Marking first makes a duplicate row count once and drops out-of-range rows before anything
    // moves.
    std::vector<bool> marked(from.size(), false);
    for (int r : rows) {
        if (r >= 0 && static_cast<size_t>(r) < from.size()) marked[static_cast<size_t>(r)] = true;
    }
    std::vector<cBrowsedContact> taken, kept;
    first = -1;
    for (size_t i = 0; i < from.size(); ++i) {
        if (marked[i] && first < 0) first = static_cast<int>(i);
        (marked[i] ? taken : kept).push_back(std::move(from[i]));
    }
    from = std::move(kept);
    return taken;
}

// The row to focus once the rows from `first` on have left a list of `size` rows.
int FocusAfter(int first, size_t size) {
    if (first < 0 || size == 0) return -1;
    // Example: rows {3, 1, 1} of five rows take rows 1 and 3, so first is 1 and three rows remain,
    // and row 1 is focused. Taking only row 4 leaves four rows and gives min(4, 3) = 3.
    return std::min(first, static_cast<int>(size) - 1);
}

constexpr char kSection[] = "BrowseContacts";

using LayoutValue = std::pair<const char*, int cBrowserLayout::*>;
constexpr std::array<LayoutValue, 4> kLayoutValues{{
    {"Height", &cBrowserLayout::Height},
    {"Width", &cBrowserLayout::Width},
    {"LeftPaneWidth", &cBrowserLayout::LeftPaneWidth},
    {"TopPaneHeight", &cBrowserLayout::TopPaneHeight},
}};

}  // namespace

void cContactBrowser::ShowGroup(const std::string& groupFile) {
    IniFile ini(groupFile);
    std::vector<std::string> names = ini.ReadSections();
    SortContactNames(names);
    // Only available_ is refilled; chosen_ survives a change of group.
    available_.clear();
    for (auto& name : names) {
        std::string email = ini.ReadString(name, "Email", "");
        available_.push_back({std::move(name), std::move(email)});
    }
}

int cContactBrowser::Add(const std::vector<int>& rows) {
    int first = -1;
    for (auto& c : TakeRows(available_, rows, first)) chosen_.push_back(std::move(c));
    return FocusAfter(first, available_.size());
}

int cContactBrowser::AddAll() {
    std::vector<int> all(available_.size());
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
    return Add(all);
}

int cContactBrowser::Remove(const std::vector<int>& rows) {
    int first = -1;
    // The taken rows are discarded; Remove keeps no copy of them.
    TakeRows(chosen_, rows, first);
    return FocusAfter(first, chosen_.size());
}

std::string cContactBrowser::Result() const {
    std::string result;
    for (size_t i = 0; i < chosen_.size(); ++i) {
        if (i > 0) result += ",";
        result += chosen_[i].Email;
    }
    return result;
}

cBrowserLayout ReadBrowserLayout(const std::string& optionsFile, const cBrowserLayout& design) {
    const IniFile ini(optionsFile);
    cBrowserLayout layout = design;
    for (const auto& [key, member] : kLayoutValues) {
        // Each key falls back to its design value on its own, so a partly written section mixes
        // stored and design sizes.
        layout.*member = static_cast<int>(ini.ReadInteger(kSection, key, design.*member));
    }
    return layout;
}

void WriteBrowserLayout(const std::string& optionsFile, const cBrowserLayout& layout) {
    IniFile ini(optionsFile);
    for (const auto& [key, member] : kLayoutValues) ini.WriteInteger(kSection, key, layout.*member);
    ini.UpdateFile();
}
