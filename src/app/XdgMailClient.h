// The program as the desktop's mail client: the freedesktop desktop entries that start
// it for mailto: links and for files to attach, and the mailto: default in
// mimeapps.list.
#pragma once

#include <string>
#include <vector>

// The XDG base folders of the user, absolute paths without trailing '/'.
struct XdgDirs {
    std::string ConfigHome;               // XDG_CONFIG_HOME, default ~/.config
    std::vector<std::string> ConfigDirs;  // XDG_CONFIG_DIRS, default /etc/xdg
    std::string DataHome;                 // XDG_DATA_HOME, default ~/.local/share
    std::vector<std::string> DataDirs;    // XDG_DATA_DIRS, default /usr/local/share:/usr/share

    // From the environment of this process; relative paths in the variables are ignored.
    static XdgDirs FromEnvironment();
};

inline constexpr char kMailtoMimeType[] = "x-scheme-handler/mailto";
// The desktop entry that opens mailto: links, and the "open with" entry that attaches
// a file to a new message.
inline constexpr char kMailDesktopId[] = "org.halvorn.PostRider.desktop";
inline constexpr char kAttachDesktopId[] = "org.halvorn.PostRider.Attach.desktop";

// `argument` as one argument of a desktop entry's Exec line: quoted when it holds a
// reserved character, "%" doubled so that it is never taken for a field code, and
// escaped for the entry's string value (a line break cannot end the line).
std::string ExecArgument(const std::string& argument);
// The arguments of an Exec value as the desktop would run them, quotes and escapes
// removed; field codes ("%u") stay as they are written.
std::vector<std::string> ExecArguments(const std::string& exec);

// The two desktop entries for the program file `program` (an absolute path). A settings
// folder `home` (empty: the one the program finds by itself) is passed as "--home", so a
// link followed on the desktop reaches the instance of that folder.
std::string MailDesktopEntry(const std::string& program, const std::string& home = "");
std::string AttachDesktopEntry(const std::string& program, const std::string& home = "");

// `mimeappsList` (the text of a mimeapps.list) with `desktopId` as the default of
// `mimeType` in "[Default Applications]" and first among the "[Added Associations]"
// of it; every other line stays as it was.
std::string WithDefaultApplication(const std::string& mimeappsList, const std::string& mimeType,
                                   const std::string& desktopId);

// The desktop entry file of `desktopId` that the desktop uses (data home first, then
// the data folders); "" when there is none.
std::string FindDesktopEntry(const XdgDirs& dirs, const std::string& desktopId);
// The default application of `mimeType`: the first of the listed entries that exists,
// from the first mimeapps.list that names one (config home, config folders, then the
// applications folders of data home and the data folders). "" when none.
std::string DefaultApplication(const XdgDirs& dirs, const std::string& mimeType);

// Whether the desktop's mailto: handler runs the program file `program` on the settings
// folder `home` (empty: the one the program finds by itself): the default entry's Exec
// names that file (by its path, or by a name found on PATH) and passes "--home" with
// that folder, or no "--home" for an empty `home`. Paths are compared as they are spelt,
// letter case included, after links are resolved.
bool IsMailtoHandler(const XdgDirs& dirs, const std::string& program, const std::string& home = "");

// Makes the program on the settings folder `home` the mailto: handler: writes the two
// desktop entries to the data home's applications folder, unless an entry of the same
// name there or in the data folders already runs them so, then sets the default in the
// config home's mimeapps.list. Throws EFileError; what was written before a failure
// stays.
void RegisterMailClient(const XdgDirs& dirs, const std::string& program,
                        const std::string& home = "");
