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

// `argument` as one argument of a desktop entry's Exec line, quoted when it holds a
// character that needs it, and escaped for the entry's string value.
std::string ExecArgument(const std::string& argument);
// The program (first word) of an Exec value as the desktop would run it, quotes and
// escapes removed.
std::string ExecProgram(const std::string& exec);

// The two desktop entries for the program file `program` (an absolute path).
std::string MailDesktopEntry(const std::string& program);
std::string AttachDesktopEntry(const std::string& program);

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

// Whether the desktop's mailto: handler runs the program file `program`: the default
// entry's Exec names that file (by its path, or by a name found on PATH); paths are
// compared as they are spelt, letter case included, after links are resolved.
bool IsMailtoHandler(const XdgDirs& dirs, const std::string& program);

// Makes the program the mailto: handler: writes the two desktop entries to the data
// home's applications folder, unless an entry of the same name there or in the data
// folders already runs `program`, then sets the default in the config home's
// mimeapps.list. Throws EFileError; what was written before a failure stays.
void RegisterMailClient(const XdgDirs& dirs, const std::string& program);
