/*
 * Builds the two desktop entries, their Exec lines quoted and escaped by ExecArgument, and reads
 * Exec values back through ExecArguments so that an entry already on disk can be compared with the
 * command this program would write. Entries are looked up in the data home first, then in the data
 * folders. The default comes from the first mimeapps.list, in XDG order, that names an entry which
 * exists. RegisterMailClient writes the attach and mail entries, each skipped when an entry found
 * by that lookup already runs the same command, then rewrites the config home's mimeapps.list.
 * IsMailtoHandler runs the same lookups and comparison without writing.
 */
#include "app/XdgMailClient.h"

#include <unistd.h>

#include <cstdlib>

#include "app/AtomicFile.h"
#include "app/Locations.h"
#include "app/Utils.h"

namespace {

// KeyOf and SetKey compare whole lines with these headers, so a header with extra blanks is not
// recognised.
constexpr char kDefaultSection[] = "[Default Applications]";
constexpr char kAddedSection[] = "[Added Associations]";

// An unset, empty or relative value gives "", which makes FromEnvironment fall back to its
// default; one trailing '/' is removed.
std::string EnvPath(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? RemoveTrailingBackslash(value) : std::string();
}

// Empty parts are dropped: "a::b:" gives {"a", "b"}, and "" gives nothing. The loop runs to from
// == size so that a last part without a separator is kept.
std::vector<std::string> SplitOn(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t from = 0;
    while (from <= text.size()) {
        size_t at = text.find(separator, from);
        if (at == std::string::npos) at = text.size();
        if (at > from) parts.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    return parts;
}

std::vector<std::string> EnvPathList(const char* name, const std::string& def) {
    const char* value = std::getenv(name);
    std::vector<std::string> dirs;
    // An unset or empty variable uses `def`; a part not starting with '/' is skipped, and dir[0]
    // exists because SplitOn drops empty parts.
    for (const std::string& dir : SplitOn(value && *value ? value : def, ':')) {
        if (dir[0] == '/') dirs.push_back(RemoveTrailingBackslash(dir));
    }
    return dirs;
}

std::string Resolved(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    // When realpath fails, for example on a missing file, the path is compared as it is spelt.
    if (!real) return path;
    std::string out = real;
    free(real);  // NOLINT: realpath's buffer comes from malloc
    return out;
}

// A program name without a folder is looked up on PATH, as the desktop runs it.
std::string OnPath(const std::string& program) {
    // Any name holding '/', even a relative one, is taken as it stands.
    if (program.find('/') != std::string::npos) return program;
    const char* path = std::getenv("PATH");
    for (const std::string& dir : SplitOn(path ? path : "", ':')) {
        const std::string candidate = dir + "/" + program;
        // The first executable match in PATH order wins; with no match the result is "", which
        // SameCommand treats as no match.
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return "";
}

// The lines of `text`, blank ones included; a final line break ends the last line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    // "a\n\nb\n" gives {"a", "", "b"}; an empty text gives no lines.
    while (from < text.size()) {
        size_t at = text.find('\n', from);
        if (at == std::string::npos) at = text.size();
        lines.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    return lines;
}

// The string value of a desktop entry, its escapes ("\s", "\n", "\t", "\r", "\\") undone.
std::string UnescapeValue(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        // A backslash at the very end is kept; an unknown escape such as "\x" keeps only the "x".
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char c = value[++i];
        out += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
    }
    return out;
}

// The value of `key` in the group `group` of a desktop-entry-style file; "" when absent.
std::string KeyOf(const std::string& text, const std::string& group, const std::string& key) {
    bool inGroup = false;
    for (std::string line : Lines(text)) {
        // Dropping the '\r' lets files with CRLF line ends match the group and key.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Every header line switches the group, so only lines under an exact match of `group` are
        // searched; the first matching key wins and its value is returned still escaped.
        if (!line.empty() && line[0] == '[') inGroup = line == group;
        if (inGroup && line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return "";
}

std::string Entry(const std::string& name, const std::string& comment, const std::string& exec,
                  const std::string& rest) {
    // `rest` is appended last, so it has to end with its own line break.
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nComment=" + comment +
           "\nExec=" + exec + "\nIcon=org.halvorn.PostRider\nTerminal=false\n" + rest;
}

// Sets `key`=`value` in `group` of `lines`, adding the group at the end when missing.
void SetKey(std::vector<std::string>& lines, const std::string& group, const std::string& key,
            const std::string& value) {
    size_t at = 0;
    while (at < lines.size() && lines[at] != group) ++at;
    if (at == lines.size()) {
        if (!lines.empty() && !lines.back().empty()) lines.push_back("");
        lines.push_back(group);
        at = lines.size() - 1;
    }
    size_t end = at + 1;
    // The group runs to the next line starting with '['. Only the first line holding the key is
    // replaced; later duplicates stay.
    for (; end < lines.size() && (lines[end].empty() || lines[end][0] != '['); ++end) {
        if (lines[end].rfind(key + "=", 0) == 0) {
            lines[end] = key + "=" + value;
            return;
        }
    }
    while (end > at + 1 && lines[end - 1].empty()) --end;  // before the blank lines
    lines.insert(lines.begin() + static_cast<long>(end), key + "=" + value);
}

// `id` first in the ';'-separated list `list`, once.
std::string FirstInList(const std::string& list, const std::string& id) {
    // "a.desktop;X;b.desktop" with id X gives "X;a.desktop;b.desktop;"; an empty list gives "X;".
    std::string out = id + ";";
    for (const std::string& item : SplitOn(list, ';')) {
        if (item != id) out += item + ";";
    }
    return out;
}

// Paths compared as the system sees them: links resolved, no trailing '/'.
bool SamePath(const std::string& a, const std::string& b) {
    return RemoveTrailingBackslash(Resolved(a)) == RemoveTrailingBackslash(Resolved(b));
}

// Whether the Exec value `exec` runs the command line `wanted` (as built by this file):
// the same program file, the same settings folder, the same other words.
bool SameCommand(const std::string& exec, const std::vector<std::string>& wanted) {
    const std::vector<std::string> found = ExecArguments(exec);
    // A different word count fails, so a missing or extra "--home" pair or field code is a
    // different command.
    if (found.size() != wanted.size() || found.empty()) return false;
    const std::string program = OnPath(found[0]);
    if (program.empty() || !SamePath(program, wanted[0])) return false;
    for (size_t i = 1; i < found.size(); ++i) {
        // Only the word after "--home" is compared as a path; the others, "%u" among them, must
        // match exactly.
        const bool folder = wanted[i - 1] == "--home";
        if (folder ? !SamePath(found[i], wanted[i]) : found[i] != wanted[i]) return false;
    }
    return true;
}

bool EntryRuns(const std::string& entryFile, const std::string& exec) {
    // An empty name means FindDesktopEntry found no entry, so the caller writes one.
    if (entryFile.empty()) return false;
    bool found = false;
    const std::string text = ReadFileIfExists(entryFile, found);
    // A missing or unreadable entry file counts as not running the command.
    return found && SameCommand(KeyOf(text, "[Desktop Entry]", "Exec"), ExecArguments(exec));
}

// The program, with "--home" and the folder when one is given, as words of an Exec line.
std::string ProgramWords(const std::string& program, const std::string& home) {
    std::string words = ExecArgument(program);
    // The trailing '/' is dropped so that "/x/" and "/x" produce the same Exec line, matching what
    // SamePath compares.
    if (!home.empty()) words += " --home " + ExecArgument(RemoveTrailingBackslash(home));
    return words;
}

std::string MailExec(const std::string& program, const std::string& home) {
    return ProgramWords(program, home) + " %u";
}

std::string AttachExec(const std::string& program, const std::string& home) {
    return ProgramWords(program, home) + " -AttachFile %f";
}

void WriteEntryUnlessRunning(const XdgDirs& dirs, const std::string& id, const std::string& exec,
                             const std::string& text) {
    // The file is written in the data home, which FindDesktopEntry searches first, so it takes
    // precedence over entries of the same name in the data folders.
    if (EntryRuns(FindDesktopEntry(dirs, id), exec)) return;
    const std::string folder = dirs.DataHome + "/applications";
    if (!ForceDirectories(folder)) throw EFileError("Cannot create the folder '" + folder + "'.");
    WriteFileAtomically(folder + "/" + id, text, 0644);
}

}  // namespace

XdgDirs XdgDirs::FromEnvironment() {
    const std::string home = EnvPath("HOME");
    XdgDirs dirs;
    dirs.ConfigHome = EnvPath("XDG_CONFIG_HOME");
    if (dirs.ConfigHome.empty()) dirs.ConfigHome = home + "/.config";
    dirs.DataHome = EnvPath("XDG_DATA_HOME");
    if (dirs.DataHome.empty()) dirs.DataHome = home + "/.local/share";
    dirs.ConfigDirs = EnvPathList("XDG_CONFIG_DIRS", "/etc/xdg");
    dirs.DataDirs = EnvPathList("XDG_DATA_DIRS", "/usr/local/share:/usr/share");
    return dirs;
}

std::string ExecArgument(const std::string& argument) {
    // An empty argument has no reserved character but is still quoted, giving "\"\"", so it stays
    // one word.
    static const std::string kReserved = " \t\n\r\"'\\><~|&;$*?#()`";
    std::string word;
    if (!argument.empty() && argument.find_first_of(kReserved) == std::string::npos) {
        word = argument;
    } else {
        word = "\"";
        for (char c : argument) {
            // Inside double quotes, '"', '`', '$' and '\' get a backslash as the Exec quoting
            // rules require.
            if (c == '"' || c == '`' || c == '$' || c == '\\') word += '\\';
            word += c;
        }
        word += '"';
    }
    word = ReplaceAll(word, "%", "%%");  // never a field code
    // The entry's own escapes of a string value.
    word = ReplaceAll(word, "\\", "\\\\");
    word = ReplaceAll(word, "\n", "\\n");
    word = ReplaceAll(word, "\t", "\\t");
    return ReplaceAll(word, "\r", "\\r");
}

std::vector<std::string> ExecArguments(const std::string& exec) {
    // The string-value escapes are undone before words are split, the reverse of the order in
    // ExecArgument.
    const std::string line = UnescapeValue(exec);
    std::vector<std::string> words;
    size_t i = 0;
    for (;;) {
        while (i < line.size() && line[i] == ' ') ++i;
        if (i == line.size()) break;
        std::string word;
        if (line[i] == '"') {
            for (++i; i < line.size() && line[i] != '"'; ++i) {
                // A backslash inside quotes takes the next character literally.
                if (line[i] == '\\' && i + 1 < line.size()) ++i;
                word += line[i];
            }
            ++i;  // the closing quote
        } else {
            for (; i < line.size() && line[i] != ' '; ++i) word += line[i];
        }
        // Doubled '%' written by ExecArgument becomes one again, while a single field code such as
        // "%u" is left as written.
        words.push_back(ReplaceAll(word, "%%", "%"));
    }
    return words;
}

std::string MailDesktopEntry(const std::string& program, const std::string& home) {
    return Entry("Post Rider", "Read and send e-mail", MailExec(program, home),
                 "GenericName=Mail Client\nCategories=Network;Email;\n"
                 "MimeType=x-scheme-handler/mailto;\nKeywords=mail;e-mail;POP3;SMTP;\n");
}

std::string AttachDesktopEntry(const std::string& program, const std::string& home) {
    return Entry("Post Rider: attach to a new message", "Send the file with Post Rider",
                 AttachExec(program, home), "NoDisplay=true\nMimeType=application/octet-stream;\n");
}

std::string WithDefaultApplication(const std::string& mimeappsList, const std::string& mimeType,
                                   const std::string& desktopId) {
    // CRLF becomes LF before splitting so that SetKey's exact header comparison matches.
    std::vector<std::string> lines = Lines(ReplaceAll(mimeappsList, "\r\n", "\n"));
    const std::string added = KeyOf(mimeappsList, kAddedSection, mimeType);
    // The "[Added Associations]" key is set first, so when neither group exists, that group is
    // appended before "[Default Applications]".
    SetKey(lines, kAddedSection, mimeType, FirstInList(added, desktopId));
    SetKey(lines, kDefaultSection, mimeType, desktopId + ";");
    std::string text;
    // The text always uses LF and ends with a line break.
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

std::string FindDesktopEntry(const XdgDirs& dirs, const std::string& desktopId) {
    std::vector<std::string> folders{dirs.DataHome};
    folders.insert(folders.end(), dirs.DataDirs.begin(), dirs.DataDirs.end());
    for (const std::string& folder : folders) {
        const std::string file = folder + "/applications/" + desktopId;
        // The first folder holding the file wins.
        if (FileExists(file)) return file;
    }
    return "";
}

std::string DefaultApplication(const XdgDirs& dirs, const std::string& mimeType) {
    std::vector<std::string> lists{dirs.ConfigHome + "/mimeapps.list"};
    for (const std::string& dir : dirs.ConfigDirs) lists.push_back(dir + "/mimeapps.list");
    lists.push_back(dirs.DataHome + "/applications/mimeapps.list");
    for (const std::string& dir : dirs.DataDirs)
        lists.push_back(dir + "/applications/mimeapps.list");
    for (const std::string& list : lists) {
        bool found = false;
        // A missing list reads as empty text and names no entry.
        const std::string text = ReadFileIfExists(list, found);
        for (const std::string& id : SplitOn(KeyOf(text, kDefaultSection, mimeType), ';')) {
            // An id without an entry file is skipped, and the search goes on through this list and
            // then later lists.
            if (!FindDesktopEntry(dirs, id).empty()) return id;
        }
    }
    return "";
}

bool IsMailtoHandler(const XdgDirs& dirs, const std::string& program, const std::string& home) {
    const std::string id = DefaultApplication(dirs, kMailtoMimeType);
    // The Exec is built as RegisterMailClient writes it, so a just-registered program compares as
    // the handler.
    return !id.empty() && EntryRuns(FindDesktopEntry(dirs, id), MailExec(program, home));
}

void RegisterMailClient(const XdgDirs& dirs, const std::string& program, const std::string& home) {
    // Both entries are written before mimeapps.list names the mail entry, so a failed entry write
    // throws before the default is changed.
    WriteEntryUnlessRunning(dirs, kAttachDesktopId, AttachExec(program, home),
                            AttachDesktopEntry(program, home));
    WriteEntryUnlessRunning(dirs, kMailDesktopId, MailExec(program, home),
                            MailDesktopEntry(program, home));
    if (!ForceDirectories(dirs.ConfigHome)) {
        throw EFileError("Cannot create the folder '" + dirs.ConfigHome + "'.");
    }
    const std::string list = dirs.ConfigHome + "/mimeapps.list";
    bool found = false;
    // A missing list reads as "", so the new file holds just the two groups.
    const std::string text = ReadFileIfExists(list, found);
    WriteFileAtomically(list, WithDefaultApplication(text, kMailtoMimeType, kMailDesktopId), 0644);
}
