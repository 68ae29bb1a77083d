// The start-up steps that need no window: setting up the data folders chosen in the
// first-run wizard and checking the start-up password.
#pragma once

#include <string>

// The first-run wizard's "Next": makes the folder `folderText` (parents included),
// and when it is an existing folder afterwards, writes "Locations" "Mail",
// "Attachments", "Signatures" and "Contacts" (folder + name + '/', in this order) to
// the options file (the settings folder is created first, 0700), makes the four
// folders (0700) and sets them in Locations(). Returns false, after a report, when
// the folder is not usable or the options file cannot be saved; nothing is written
// then.
bool SetUpDataFolders(const std::string& folderText);

// Compares `typed` (case-sensitively) with the unscrambled "Options"/"StartupPwd".
// A mismatch is reported as "The password is incorrect. Post Rider will now quit."
bool StartupPasswordMatches(const std::string& typed);
