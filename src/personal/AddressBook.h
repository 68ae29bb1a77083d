// What the address book and the contact pane show of a group file and do with several
// contacts at once: the lines of the contact list, the texts of the details panes, mail to
// a selection, and moving or copying contacts between groups.
#pragma once

#include <string>
#include <vector>

#include "personal/CompositionRequest.h"

struct cContact;

// One line of the address book's contact list.
struct cContactLine {
    std::string Name;
    std::string Email;
    std::string HomePage;

    bool operator==(const cContactLine&) const = default;
};

// The contacts of a group file, sorted by name without regard to case (contacts of equal
// names in that sense keep their file order). A missing file gives none; a file that
// exists but cannot be read throws EFileError.
std::vector<cContactLine> ContactLines(const std::string& groupFile);

// The texts of the two details panes: the home address lines and the phone lines, each
// line ended by CR LF and empty fields left out.
struct cContactDetails {
    std::string Home;        // "(No Home Info avaliable)" when every field is empty
    std::string Contacting;  // "(No Contacting Info avaliable)" when every field is empty
};
cContactDetails ContactDetails(const cContact& contact);

// A new message to the contacts `names` of a group file. One contact: as MailToContact,
// with the contact's account and signature. Several: only their addresses, in the order
// given, joined by "," (a contact without an address gives an empty item).
cCompositionRequest MailToContacts(const std::string& groupFile,
                                   const std::vector<std::string>& names);

// Copies the sections `names` of `fromFile`, key by key as stored, into `toFile`; a
// contact the target has already is merged (its keys that the source lacks remain).
// With `move` the sections then leave `fromFile`. The target is saved before anything
// is erased, so a failure never loses a contact. Names the source lacks are skipped.
// The same file on both sides is refused (false). A file failure is reported (the
// activity "moving contacts" or "copying contacts") and gives false.
bool TransferContacts(const std::string& fromFile, const std::string& toFile,
                      const std::vector<std::string>& names, bool move);
