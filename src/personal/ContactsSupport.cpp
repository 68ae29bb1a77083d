/*
 * Reads and changes the contacts of a group file, where each contact is one section named by the
 * contact's name. Every routine opens its own IniFile, so calls share no state, and a change is
 * saved with UpdateFile before the routine returns. The changing routines run their work inside
 * ReportFailures under a phrase naming the action and give the lambda's true or false. The reading
 * routines turn a contact's keys into sorted name lists or into a cCompositionRequest.
 */
#include "personal/ContactsSupport.h"

#include <algorithm>

#include "app/Desktop.h"
#include "app/ErrorLog.h"
#include "app/IniFile.h"
#include "app/Shell.h"
#include "app/Utils.h"
#include "personal/ReportFailures.h"
#include "personal/SectionNames.h"
#include "personal/cContact.h"

namespace {

// Passed to CheckNewName for the case of a name that another contact of the group already has.
const char kContactExists[] = "A contact with this name already exists in this group!";

// Gives the index of the first name equal to `name` by SameText, or -1, so RenameContact finds the
// old name whatever its letter case.
long FindContact(const std::vector<std::string>& names, const std::string& name) {
    for (size_t i = 0; i < names.size(); ++i) {
        if (SameText(names[i], name)) return static_cast<long>(i);
    }
    return -1;
}

// With Skip, the stored contact stays and no question is shown. With Ask, only a Yes answer lets
// the caller erase and rewrite it.
bool ReplaceAsked(IPrompter& prompter, const std::string& name, DuplicateContact onDuplicate) {
    if (onDuplicate == DuplicateContact::Skip) return false;
    return prompter.Ask("Confirmation",
                        "This group already holds a contact named " + name +
                            ".\r\nDo you want to replace its stored details?",
                        PromptButtons::YesNo, PromptIcon::Question) == PromptAnswer::Yes;
}

}  // namespace

std::vector<std::string> ContactNames(const std::string& groupFile) {
    return IniFile(groupFile).ReadSections();
}

bool AddContactDirect(const std::string& groupFile, const std::string& name,
                      const std::string& address, IPrompter& prompter,
                      DuplicateContact onDuplicate) {
    return ReportFailures("adding a contact", [&] {
        IniFile ini(groupFile);
        cContact contact = InitContact();
        // A sender without a display name is kept under its address.
        contact.FullName = CutContactText(TrimName(TrimName(name).empty() ? address : name));
        // The name becomes a section name, so a name that SectionNameProblem objects to is
        // reported and nothing is written.
        std::string problem = SectionNameProblem(contact.FullName);
        if (!problem.empty()) {
            ReportError(problem);
            return false;
        }
        // The stored section is erased before the write, so none of its old keys survive: the
        // replacement holds InitContact's values with only the name and the address set.
        if (ini.SectionExists(contact.FullName)) {
            if (!ReplaceAsked(prompter, contact.FullName, onDuplicate)) return false;
            ini.EraseSection(contact.FullName);
        }
        contact.Email = CutContactText(address);
        WriteContact(ini, contact);
        ini.UpdateFile();
        return true;
    });
}

bool RenameContact(const std::string& groupFile, const std::string& oldName,
                   const std::string& newName) {
    return ReportFailures("renaming a contact", [&] {
        std::vector<std::string> names = ContactNames(groupFile);
        long at = FindContact(names, oldName);
        if (at < 0) return false;
        // The contact's own index is passed so that its present name does not count as taken.
        if (!CheckNewName(newName, names, kContactExists, static_cast<size_t>(at))) return false;
        // Renaming by index keeps the section's place and keys; the new name is trimmed and cut
        // like a new contact's.
        RenameIniSection(groupFile, static_cast<size_t>(at), CutContactText(TrimName(newName)));
        return true;
    });
}

bool DeleteContact(const std::string& groupFile, const std::string& name) {
    // The section is erased without checking that it exists, and the lambda gives true even when
    // no such contact was there.
    return ReportFailures("deleting a contact", [&] {
        IniFile ini(groupFile);
        ini.EraseSection(name);
        ini.UpdateFile();
        return true;
    });
}

void SortContactNames(std::vector<std::string>& names) {
    // Compares lower-cased copies, and stable_sort keeps names that are equal that way in input
    // order: "bob", "Alice", "alice" sorts to "Alice", "alice", "bob".
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return LowerCase(a) < LowerCase(b);
    });
}

std::vector<std::string> ContactPaneNames(const std::string& groupFile) {
    IniFile ini(groupFile);
    std::vector<std::string> names;
    for (const auto& name : ini.ReadSections()) {
        // A contact without the key is listed, because the default is true.
        if (ini.ReadBool(name, "ShowOnContactPane", true)) names.push_back(name);
    }
    SortContactNames(names);
    return names;
}

bool VisitContactHomePage(const std::string& groupFile, const std::string& name) {
    std::string page = IniFile(groupFile).ReadString(name, "HomePage", "");
    if (page.empty()) {
        ReportError("The contact " + name + " doesn't have a defined home page.");
        return false;
    }
    OpenURL(page);
    return true;
}

cCompositionRequest MailToContact(const std::string& groupFile, const std::string& name,
                                  const std::string& address) {
    IniFile ini(groupFile);
    cCompositionRequest request;
    // A non-empty `address` wins; only an empty one falls back to the contact's Email key.
    request.To = address.empty() ? ini.ReadString(name, "Email", "") : address;
    request.Signature = ini.ReadString(name, "UseSignature", "");
    request.Account = ini.ReadString(name, "UseAccount", "");
    return request;
}

cCompositionRequest MailToGroup(const std::string& groupFile) {
    IniFile ini(groupFile);
    cCompositionRequest request;
    bool first = true;
    for (const auto& name : ini.ReadSections()) {
        // The comma goes before every item but the first, and an empty Email still adds an item:
        // addresses a@x and c@y with a contact lacking Email between them give "a@x,,c@y".
        if (!first) request.To += ",";
        request.To += ini.ReadString(name, "Email", "");
        first = false;
    }
    return request;
}
