/*
 * Sets up the data folders on first run and checks the start-up password against the options file.
 */
#include "app/Startup.h"

#include <exception>

#include "app/AtomicFile.h"
#include "app/ErrorLog.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "app/Options.h"
#include "app/PasswordScrambling.h"
#include "app/Utils.h"

namespace {

void WriteDataFolders(const DataLocations& loc) {
    // The settings folder is made first because the options file lives in it; a failure throws
    // EFileError, which SetUpDataFolders reports.
    if (!ForceDirectories(loc.AppDir)) {
        throw EFileError("Cannot create the settings folder '" + loc.AppDir + "'");
    }
    IniFile ini(loc.OptionsFile);
    WriteOption(ini, opt::LocationMail, loc.MailDir);
    WriteOption(ini, opt::LocationAttachments, loc.AttachmentsDir);
    WriteOption(ini, opt::LocationSignatures, loc.SignaturesDir);
    WriteOption(ini, opt::LocationContacts, loc.ContactsDir);
    ini.UpdateFile();
}

}  // namespace

bool SetUpDataFolders(const std::string& folderText) {
    const std::string folder = RemoveTrailingBackslash(folderText);
    ForceDirectories(folder);  // a failure shows in the check below
    if (!FolderExists(folder)) {
        ReportError("The path does not lead to a valid folder!");
        return false;
    }
    // Starts from the current locations, so AppDir and OptionsFile stay as they are and only the
    // four data folders change.
    DataLocations loc = Locations();
    const std::string base = AddTrailingBackslash(folder);
    loc.MailDir = base + "Mail/";
    loc.AttachmentsDir = base + "Attachments/";
    loc.SignaturesDir = base + "Signatures/";
    loc.ContactsDir = base + "Contacts/";
    // The options file is written before any data folder is made and before SetLocations, so a
    // failed save leaves the program's locations untouched.
    try {
        WriteDataFolders(loc);
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while saving the data folders.");
        return false;
    }
    for (const auto* dir :
         {&loc.MailDir, &loc.AttachmentsDir, &loc.SignaturesDir, &loc.ContactsDir}) {
        ForceDirectories(*dir);
    }
    SetLocations(std::move(loc));
    return true;
}

bool StartupPasswordMatches(const std::string& typed) {
    // The stored value is unscrambled with the default shift and then compared as a plain string.
    if (UnscramblePassword(ReadOption(opt::StartupPwd), -1) == typed) return true;
    ReportError("The password is incorrect. Post Rider will now quit.");
    return false;
}
