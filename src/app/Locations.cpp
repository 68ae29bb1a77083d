/*
 * Works out the settings folder from the --home option, the environment and the running program's
 * folder, builds every file and folder path from it, then overlays the data folders stored in the
 * options file and keeps the result in one process-wide value. InitLocations runs these steps in a
 * fixed order: AppDirSourcesFromEnvironment, ResolveAppDir, MakeLocations, LoadDataFolders,
 * SetLocations. LoadDataFolders needs AppDir and OptionsFile already filled in by MakeLocations.
 * Locations() hands out the global that SetLocations replaces.
 */
#include "app/Locations.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <exception>
#include <filesystem>

#include "app/IniFile.h"
#include "app/Utils.h"

namespace {

// The one value that Locations() returns; every member stays empty until SetLocations assigns it.
DataLocations g_locations;

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    // An unset variable and an empty one both give "", so callers treat them as the same "not
    // given".
    return v ? std::string(v) : std::string();
}

std::string ProgramDir() {
    std::error_code ec;
    // The /proc/self/exe link names the running program file. When it cannot be read the result is
    // "", and ResolveAppDir then skips the portable-install check.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return exe.parent_path().string();
}

std::string UserHome() {
    std::string home = Env("HOME");
    if (!home.empty()) return home;
    // Used only when HOME is unset or empty: the password entry of the real user id is consulted,
    // and a null pw_dir gives "".
    if (const passwd* pw = ::getpwuid(::getuid())) return pw->pw_dir ? pw->pw_dir : "";
    return {};
}

std::string Absolute(const std::string& dir) {
    std::error_code ec;
    auto abs = std::filesystem::absolute(dir, ec);
    // lexically_normal folds "." and ".." parts, e.g. "/home/u/./cfg/../pr" becomes "/home/u/pr".
    // On error the input comes back unchanged.
    return ec ? dir : abs.lexically_normal().string();
}

// The XDG base folder named by `var`, or `fallback` under the user's home.
std::string XdgBase(const std::string& value, const std::string& home, const char* fallback) {
    // Only an absolute value counts. With value "cfg" (relative) or "", home "/home/u" and
    // fallback ".config", the result is "/home/u/.config".
    if (!value.empty() && value.front() == '/') return value;
    return AddTrailingBackslash(home) + fallback;
}

}  // namespace

AppDirSources AppDirSourcesFromEnvironment(const std::string& homeOption) {
    return AppDirSources{homeOption, Env("POSTRIDER_HOME"), ProgramDir(), Env("XDG_CONFIG_HOME"),
                         UserHome()};
}

std::string ResolveAppDir(const AppDirSources& s) {
    if (!s.homeOption.empty()) return AddTrailingBackslash(Absolute(s.homeOption));
    if (!s.envHome.empty()) return AddTrailingBackslash(Absolute(s.envHome));
    if (!s.programDir.empty()) {
        std::string portable = AddTrailingBackslash(s.programDir);
        // The program folder wins only when it already holds the options file; otherwise control
        // falls through to the XDG folder.
        if (FileExists(portable + kOptionsFileName)) return portable;
    }
    // With XDG_CONFIG_HOME unset and HOME "/home/u", this gives "/home/u/.config/" plus the fixed
    // subfolder, ending with '/'.
    return AddTrailingBackslash(XdgBase(s.xdgConfigHome, s.userHome, ".config")) + "postrider/";
}

DataLocations MakeLocations(const std::string& appDir) {
    DataLocations loc;
    // AppDir is normalised first so every path below is a plain concatenation with no separator of
    // its own.
    loc.AppDir = AddTrailingBackslash(appDir);
    const std::string& d = loc.AppDir;
    loc.OptionsFile = d + kOptionsFileName;
    loc.ContactsFile = d + "PR35_Contacts.ini";
    loc.AccountsFile = d + "PR35_Accounts.ini";
    loc.SignaturesFile = d + "PR35_Signatures.ini";
    loc.IncomingRulesFile = d + "PR35_IncomingRules.ini";
    loc.OutgoingRulesFile = d + "PR35_OutgoingRules.ini";
    loc.UidlFile = d + "popUIDL.dat";
    loc.PendingDeletionsFile = d + "popPending.dat";
    loc.ImapStateFile = d + "imapState.dat";
    loc.TemplatesFile = d + "PR35_Templates.ini";
    loc.TempInfoFile = d + "PR35_TempInfo.ini";
    loc.MainWndToolbarFile = d + "MainWndToolbar.ini";
    loc.CompWndToolbarFile = d + "CompWndToolbar.ini";
    loc.AddrWndToolbarFile = d + "AddrWndToolbar.ini";
    loc.PreviewWndToolbarFile = d + "PreviewWndToolbar.ini";
    loc.ErrorLogFile = d + "Errors.log";
    loc.Pop3LogFile = d + "POP3.log";
    loc.SmtpLogFile = d + "SMTP.log";
    loc.ContactsDir = d + "Contacts";
    loc.AttachmentsDir = d + "Attachments";
    loc.SignaturesDir = d + "Signatures";
    return loc;
}

std::string ExpandAppDirMacro(const std::string& value, const std::string& appDir) {
    return ReplaceAll(value, "$APPDIR", RemoveTrailingBackslash(appDir));
}

void LoadDataFolders(DataLocations& loc) {
    // The defaults are rebuilt from the same AppDir, and the four folders are reset before the
    // try. A load that throws then leaves defaults in place, not values from an earlier call.
    const DataLocations defaults = MakeLocations(loc.AppDir);
    loc.MailDir.clear();
    loc.ContactsDir = defaults.ContactsDir;
    loc.AttachmentsDir = defaults.AttachmentsDir;
    loc.SignaturesDir = defaults.SignaturesDir;
    try {
        IniFile ini(loc.OptionsFile);
        auto read = [&](const char* key, const std::string& def) {
            // ReadString returns `def` for a missing key, and the default passes through the same
            // "$APPDIR" expansion as a stored value.
            return ExpandAppDirMacro(ini.ReadString("Locations", key, def), loc.AppDir);
        };
        loc.MailDir = read("Mail", "");
        loc.ContactsDir = read("Contacts", defaults.ContactsDir);
        loc.AttachmentsDir = read("Attachments", defaults.AttachmentsDir);
        loc.SignaturesDir = read("Signatures", defaults.SignaturesDir);
    } catch (const std::exception&) {
        // An unreadable options file reads as all defaults.
    }
}

// A const reference to the global itself, so a later SetLocations changes what it shows.
const DataLocations& Locations() { return g_locations; }

void SetLocations(DataLocations loc) { g_locations = std::move(loc); }

const DataLocations& InitLocations(const std::string& homeOption) {
    DataLocations loc = MakeLocations(ResolveAppDir(AppDirSourcesFromEnvironment(homeOption)));
    LoadDataFolders(loc);
    SetLocations(std::move(loc));
    return g_locations;
}

bool ForceDirectories(const std::string& dir) {
    // The trailing '/' is removed so "a/b/" and "a/b" behave alike and rfind finds the parent's
    // separator.
    std::string path = RemoveTrailingBackslash(dir);
    if (path.empty()) return false;
    if (FolderExists(path)) return true;
    size_t slash = path.rfind('/');
    // The condition slash > 0 stops at the root: for "/a" the slash is at 0, so no call is made
    // for "". The parent's result is not used; the mkdir and FolderExists below decide.
    if (slash != std::string::npos && slash > 0) ForceDirectories(path.substr(0, slash));
    // EEXIST is accepted because the folder may appear between the check above and this call. The
    // final FolderExists also rejects a plain file of that name.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return FolderExists(path);
}

std::string ProposedDataFolder() {
    // Uses the same rule as the settings folder: an unset or relative XDG_DATA_HOME gives home +
    // "/.local/share".
    return AddTrailingBackslash(XdgBase(Env("XDG_DATA_HOME"), UserHome(), ".local/share")) +
           "Halvorn Post Rider";
}
