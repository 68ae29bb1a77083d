/*
 * Keeps the list of contact group names with the main group at position 0 and maps each name to a
 * file: the main group to the contacts file, any other group to "<name>.mcg" in the contacts
 * folder. Lookups go through Find, a case-insensitive linear search. Adding and renaming are
 * checked by CheckGroupName first, and each change touches the file before names_ is updated.
 * ContactGroups hands out one static instance and rebuilds it when the data locations change.
 */
#include "personal/cContactGroups.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "app/AtomicFile.h"
#include "app/ErrorLog.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "personal/NamedSections.h"
#include "personal/SectionNames.h"

namespace fs = std::filesystem;

namespace {

const char kGroupExtension[] = ".mcg";
const char kGroupExists[] = "Group already exists!";

}  // namespace

cContactGroups::cContactGroups(std::string contactsFile, std::string contactsDir)
    : contactsFile_(std::move(contactsFile)),
      contactsDir_(std::move(contactsDir)),
      names_{kMainGroup} {}

void cContactGroups::LoadContactGroups() {
    names_.assign(1, kMainGroup);
    std::vector<std::string> found;
    std::error_code ec;
    // The error_code overloads end the loop on the first error instead of throwing, so a missing
    // or unreadable folder leaves only the groups found so far.
    for (fs::directory_iterator it(contactsDir_, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& p = it->path();
        if (p.extension() == kGroupExtension && it->is_regular_file(ec)) {
            found.push_back(p.stem().string());
        }
    }
    // std::sort compares bytes, so the order is case-sensitive even though names are matched
    // without regard to case.
    std::sort(found.begin(), found.end());
    for (const auto& name : found) {
        // A file such as "contacts.mcg" matches the main group's name and is skipped, as is a
        // second file that differs from a listed one only in case.
        if (!IsContactGroup(name)) names_.push_back(name);
    }
}

std::string cContactGroups::StartGroup(const std::string& optionsFile) const {
    const long at = Find(cDefaultName{optionsFile, "ContactPane", "LastSelectedGroup"}.Get());
    return names_[at < 0 ? 0 : static_cast<size_t>(at)];
}

long cContactGroups::Find(const std::string& name) const {
    for (size_t i = 0; i < names_.size(); ++i) {
        if (SameText(names_[i], name)) return static_cast<long>(i);
    }
    return -1;
}

bool cContactGroups::IsContactGroup(const std::string& name) const { return Find(name) >= 0; }

std::string cContactGroups::FileOfOtherGroup(const std::string& name) const {
    return (fs::path(contactsDir_) / (name + kGroupExtension)).string();
}

std::string cContactGroups::GetGroupFile(const std::string& name) const {
    long at = Find(name);
    if (at < 0) return {};
    return at == 0 ? contactsFile_ : FileOfOtherGroup(names_[static_cast<size_t>(at)]);
}

bool cContactGroups::CheckGroupName(const std::string& name, size_t self) const {
    // A group's name is also its file name inside the contacts folder.
    if (name.find('/') != std::string::npos || name == "." || name == "..") {
        ReportError("The name \"" + name + "\" cannot be used for a group.");
        return false;
    }
    // self is npos for a new group; RenameContactGroup passes the group's own position instead.
    return CheckNewName(name, names_, kGroupExists, self);
}

bool cContactGroups::AddContactGroup(const std::string& name) {
    if (!CheckGroupName(name, std::string::npos)) return false;
    const std::string trimmed = TrimName(name);
    names_.push_back(trimmed);
    // A file of that name made by hand since start-up keeps its contacts.
    std::error_code ec;
    if (fs::exists(FileOfOtherGroup(trimmed), ec)) return true;
    try {
        WriteFileAtomically(FileOfOtherGroup(trimmed), "");
    } catch (const EFileError&) {
        // The group stays listed; its missing file reads as a group without contacts.
    }
    return true;
}

bool cContactGroups::RenameContactGroup(size_t position, const std::string& newName) {
    if (position == 0 || position >= names_.size()) return false;
    if (!CheckGroupName(newName, position)) return false;
    const std::string trimmed = TrimName(newName);
    const std::string from = FileOfOtherGroup(names_[position]);
    const std::string to = FileOfOtherGroup(trimmed);
    std::error_code ec;
    // When the file name does not change, this check would find the group's own file, so it is
    // skipped.
    if (from != to && fs::exists(to, ec)) {
        ReportError("The group cannot be renamed: the file '" + to + "' exists already.");
        return false;
    }
    // A group whose file is missing is renamed in the list only.
    if (fs::exists(from, ec)) {
        try {
            RenameDurably(from, to);
        } catch (const EFileError& e) {
            ReportError(QuoteFailure(e.what()) + " has occured while renaming a contact group.");
            return false;
        }
    }
    names_[position] = trimmed;
    return true;
}

bool cContactGroups::DeleteContactGroup(const std::string& name) {
    long at = Find(name);
    if (at <= 0) return false;
    std::error_code ec;
    // Removing a file that does not exist sets no error, so a group without a file is still taken
    // off the list.
    fs::remove(GetGroupFile(name), ec);
    if (ec) {
        ReportError(QuoteFailure(ec.message()) + " has occured while deleting a contact group.");
        return false;
    }
    names_.erase(names_.begin() + at);
    return true;
}

cContactGroups& ContactGroups() {
    static cContactGroups groups("", "");
    const DataLocations& loc = Locations();
    if (groups.ContactsFile() != loc.ContactsFile || groups.ContactsDir() != loc.ContactsDir) {
        // Assigning a new object drops any groups loaded for the old locations; the list then
        // holds the main group alone until LoadContactGroups runs again.
        groups = cContactGroups(loc.ContactsFile, loc.ContactsDir);
    }
    return groups;
}
