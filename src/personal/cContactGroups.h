// The contact groups: the main group "Contacts" (the contacts file) and one ".mcg" file
// per further group in the contacts folder.
#pragma once

#include <string>
#include <vector>

// The ordered list of group names, matched without regard to case. Position 0 is always
// the main group, which is never renamed or deleted. Main thread only; an auto-complete
// loader works on a copy of Names().
class cContactGroups {
  public:
    static constexpr const char* kMainGroup = "Contacts";

    // `contactsFile` is the main group's file; `contactsDir` holds the other groups' files
    // (with or without a trailing separator). The list starts as the main group alone.
    cContactGroups(std::string contactsFile, std::string contactsDir);

    // Start-up loading: the main group, then every "*.mcg" file of the contacts folder (in
    // name order) under its name without the extension, skipping a name the list already
    // holds in another letter case. A missing folder gives the main group alone.
    void LoadContactGroups();
    // The group the contact pane starts with: "ContactPane"/"LastSelectedGroup" of the
    // options file when it names a group (spelled as the list spells it), else the main group.
    std::string StartGroup(const std::string& optionsFile) const;

    const std::vector<std::string>& Names() const { return names_; }
    const std::string& ContactsFile() const { return contactsFile_; }
    const std::string& ContactsDir() const { return contactsDir_; }
    bool IsContactGroup(const std::string& name) const;
    // The group's file, or empty for a name that is not in the list.
    std::string GetGroupFile(const std::string& name) const;

    // Each of these reports a refusal or a failure through ReportError and returns false.
    // Adding creates the group's empty file; a name already listed is refused with
    // "Group already exists!", a name that cannot be a file name too.
    bool AddContactGroup(const std::string& name);
    // Renames the group at `position` and its file; refuses position 0, a name in use and
    // a file that cannot be renamed (the list is then unchanged).
    bool RenameContactGroup(size_t position, const std::string& newName);
    // Deletes a group and its file; refuses the main group and a name not in the list.
    bool DeleteContactGroup(const std::string& name);

  private:
    std::string FileOfOtherGroup(const std::string& name) const;
    bool CheckGroupName(const std::string& name, size_t self) const;
    long Find(const std::string& name) const;

    std::string contactsFile_;
    std::string contactsDir_;
    std::vector<std::string> names_;
};

// The process-wide groups, over Locations().ContactsFile and ContactsDir (bound again,
// holding the main group alone, when those change). Start-up runs LoadContactGroups().
// Main thread only.
cContactGroups& ContactGroups();
