// Where every settings file, log and data folder of the program lies.
#pragma once

#include <string>

// The location values of one process. Every folder value that the program built
// itself ends with '/'; the three data folders read from the options file keep what
// the user wrote (with or without a trailing '/'), so code that joins a file name to
// a data folder must accept both (see AddTrailingBackslash).
struct DataLocations {
    std::string AppDir;  // settings files and logs; always ends with '/'

    std::string OptionsFile;
    std::string AccountsFile;
    std::string ContactsFile;
    std::string SignaturesFile;
    std::string TemplatesFile;
    std::string IncomingRulesFile;
    std::string OutgoingRulesFile;
    std::string UidlFile;
    std::string PendingDeletionsFile;
    std::string ImapStateFile;  // what each IMAP folder has given ("imapState.dat")
    std::string TempInfoFile;   // hand-off from a second start to the running one
    std::string MainWndToolbarFile;
    std::string CompWndToolbarFile;
    std::string AddrWndToolbarFile;
    std::string PreviewWndToolbarFile;
    std::string ErrorLogFile;
    std::string Pop3LogFile;
    std::string SmtpLogFile;

    // Data folders, from the options file section "Locations", "$APPDIR" expanded.
    std::string MailDir;  // empty: no data folder is set up yet
    std::string AttachmentsDir;
    std::string ContactsDir;
    std::string SignaturesDir;
};

// The name of the options file, also the mark of a portable install.
inline constexpr char kOptionsFileName[] = "PR35_Options.ini";

// What decides AppDir, gathered so the choice can be tested without touching the
// environment. Empty strings mean "not given".
struct AppDirSources {
    std::string homeOption;     // --home DIR
    std::string envHome;        // POSTRIDER_HOME
    std::string programDir;     // folder of the running program file
    std::string xdgConfigHome;  // XDG_CONFIG_HOME (ignored unless absolute)
    std::string userHome;       // HOME
};

// The sources of this process: the environment and /proc/self/exe.
AppDirSources AppDirSourcesFromEnvironment(const std::string& homeOption);

// The settings folder, with a trailing '/': --home, else POSTRIDER_HOME, else the
// program's folder when it holds the options file (a portable install), else
// $XDG_CONFIG_HOME/postrider/ (default ~/.config/postrider/). A relative --home or
// POSTRIDER_HOME is made absolute against the current directory. Nothing is created.
std::string ResolveAppDir(const AppDirSources& sources);

// Every file path built from `appDir` (which gets a trailing '/' when it lacks one);
// the data folders are left at their defaults (MailDir empty, the other three under
// AppDir). Nothing is read or created.
DataLocations MakeLocations(const std::string& appDir);

// Replaces every "$APPDIR" in `value` by `appDir` without its trailing '/'. One pass
// from left to right: a program folder whose own name holds the macro is not expanded
// again.
std::string ExpandAppDirMacro(const std::string& value, const std::string& appDir);

// Reads the four "Locations" keys of the options file into `loc`, with their
// defaults and "$APPDIR" expanded. A missing or unreadable options file reads as
// all defaults.
void LoadDataFolders(DataLocations& loc);

// The process-wide values. Until InitLocations or SetLocations runs, every value is
// empty (and ReportError logs nothing). Fixed at start-up; tests may set them again.
// Not synchronised: set them before other threads start.
const DataLocations& Locations();
void SetLocations(DataLocations loc);

// Start-up: MakeLocations(ResolveAppDir(sources of this process)) and LoadDataFolders,
// then SetLocations. Returns the values set. Nothing is created.
const DataLocations& InitLocations(const std::string& homeOption = "");

// Creates `dir` and its missing parents; the folders it creates are readable by their
// owner only (0700). Returns true when `dir` is an existing folder afterwards.
bool ForceDirectories(const std::string& dir);

// The data folder that the first-run wizard proposes:
// $XDG_DATA_HOME/Halvorn Post Rider (default ~/.local/share/Halvorn Post Rider).
std::string ProposedDataFolder();
