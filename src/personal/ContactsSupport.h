// Routines on the contacts of one group file. Each opens the file, works and saves it;
// no contact is held in memory. The routines that change a file report refusals and
// failures through ReportError and give false; the ones that only read throw EFileError
// for a file that exists but cannot be read (a missing file reads as an empty group).
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "personal/CompositionRequest.h"

class IPrompter;

// What AddContactDirect does when the group already has a contact of that name.
enum class DuplicateContact {
    Ask,   // ask whether to replace the stored contact
    Skip,  // leave the stored contact and add nothing (several senders added at once)
};

// Contact names of a group file in file order; a missing file gives none.
std::vector<std::string> ContactNames(const std::string& groupFile);

// Stores a new contact of `name` and `address` (an empty name: the address serves as the
// name). A name in use in the group is asked about (through `prompter`) or skipped, never
// overwritten unasked. Returns true when stored.
bool AddContactDirect(const std::string& groupFile, const std::string& name,
                      const std::string& address, IPrompter& prompter,
                      DuplicateContact onDuplicate = DuplicateContact::Ask);
// Renames the contact's section (found without regard to case); refuses an empty or
// unusable name and a name another contact of the group has.
bool RenameContact(const std::string& groupFile, const std::string& oldName,
                   const std::string& newName);
bool DeleteContact(const std::string& groupFile, const std::string& name);

// Sorts contact names as the lists show them: without regard to case, equal names kept in
// their order.
void SortContactNames(std::vector<std::string>& names);

// The names the contact pane lists for a group: sorted without regard to case, leaving
// out contacts whose "ShowOnContactPane" is false.
std::vector<std::string> ContactPaneNames(const std::string& groupFile);

// Opens the contact's home page (OpenURL); a contact without one is reported.
bool VisitContactHomePage(const std::string& groupFile, const std::string& name);

// A new message to the contact: To is `address` when given, else the contact's Email;
// the contact's account and signature come along.
cCompositionRequest MailToContact(const std::string& groupFile, const std::string& name,
                                  const std::string& address);
// A new message to every contact of the group: their Emails in file order joined by ","
// (a contact without an address gives an empty item).
cCompositionRequest MailToGroup(const std::string& groupFile);
