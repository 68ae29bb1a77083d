/*
 * Carries a second start's request to the running instance. It chooses the socket messages and
 * encodes and decodes them. It writes the hand-off INI file and takes it back. It also builds the
 * socket folder for each user and the socket name for each settings folder. TakeHandOffFile
 * deletes the file it has read, so each hand-off that is written is taken once.
 */
#include "app/HandOff.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/AtomicFile.h"
#include "app/IniFile.h"
#include "app/Utils.h"

namespace {

constexpr char kInfo[] = "Info";

// ComposeOnStart is not checked here: a bare "-newmail" sets it but leaves every field empty, so
// no Compose message is sent.
bool HasCompositionFields(const StartupRequest& r) {
    for (const std::string* field :
         {&r.CmdMailTo, &r.CmdSubject, &r.CmdAttachedFile, &r.CmdCC, &r.CmdBCC, &r.CmdBody}) {
        if (!field->empty()) return true;
    }
    return false;
}

// One pair of enclosing quotes keeps leading and trailing blanks (and quotes) intact.
std::string Quoted(const std::string& value) { return "\"" + value + "\""; }

std::string EscapeBody(const std::string& body) {
    // "%" is escaped first, so the "%" in the "%0D" added later is not escaped again. For example,
    // "50%\r\n" becomes "50%25%0D%0A", and PercentDecode restores it.
    return ReplaceAll(ReplaceAll(ReplaceAll(body, "%", "%25"), "\r", "%0D"), "\n", "%0A");
}

std::string ResolvedFolder(const std::string& dir) {
    std::string path = RemoveTrailingBackslash(dir);
    // realpath fails for a folder that does not exist; the path is then kept with only its
    // trailing separator removed.
    if (char* real = realpath(path.c_str(), nullptr)) {
        path = real;
        free(real);  // NOLINT: realpath's buffer comes from malloc
    }
    return path;
}

// FNV-1a, 64 bits: stable across builds and machines.
uint64_t Fnv1a(const std::string& text) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        // Each byte is XORed in and the result multiplied by the prime; unsigned overflow wraps
        // modulo 2^64, which the hash relies on.
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

[[noreturn]] void ThrowFolderError(const std::string& dir, const std::string& reason) {
    throw EFileError("The folder '" + dir + "' cannot hold the program's socket: " + reason);
}

}  // namespace

std::vector<HandOffMessage> HandOffMessagesFor(const StartupRequest& request) {
    std::vector<HandOffMessage> messages;
    if (request.CheckMailOnStart) messages.push_back(HandOffMessage::CheckMail);
    if (HasCompositionFields(request)) messages.push_back(HandOffMessage::Compose);
    return messages;
}

std::string EncodeHandOffMessages(const std::vector<HandOffMessage>& messages) {
    std::string bytes;
    // For example, {CheckMail, Compose} encodes as "3022\n3017\n".
    for (HandOffMessage m : messages) bytes += std::to_string(static_cast<int>(m)) + "\n";
    return bytes;
}

std::vector<HandOffMessage> TakeHandOffMessages(std::string& received) {
    std::vector<HandOffMessage> messages;
    size_t end;
    while ((end = received.find('\n')) != std::string::npos) {
        // A line that is not a number reads as 0, which names no message, so it is dropped. For
        // example, received "3017\n30" yields Compose and leaves "30" for the next read.
        const int code = StrToIntOr(received.substr(0, end), 0);
        received.erase(0, end + 1);
        for (HandOffMessage m : {HandOffMessage::Compose, HandOffMessage::CheckMail}) {
            if (code == static_cast<int>(m)) messages.push_back(m);
        }
    }
    return messages;
}

void WriteHandOffFile(const std::string& path, const StartupRequest& request) {
    std::remove(path.c_str());  // a hand-off not yet taken is replaced whole
    // IniFile loads the path when it is constructed. After the remove it starts without sections,
    // so no key from the earlier hand-off survives.
    IniFile ini(path);
    ini.WriteString(kInfo, "MailTo", Quoted(request.CmdMailTo));
    ini.WriteString(kInfo, "Subject", Quoted(request.CmdSubject));
    ini.WriteString(kInfo, "AttachedFile", Quoted(request.CmdAttachedFile));
    ini.WriteString(kInfo, "CC", Quoted(request.CmdCC));
    ini.WriteString(kInfo, "BCC", Quoted(request.CmdBCC));
    ini.WriteString(kInfo, "Body", Quoted(EscapeBody(request.CmdBody)));
    // UpdateFile writes only when something changed; the writes above always count as changes.
    ini.UpdateFile();
}

StartupRequest TakeHandOffFile(const std::string& path) {
    StartupRequest request;
    try {
        const IniFile ini(path);
        request.CmdAttachedFile = ini.ReadString(kInfo, "AttachedFile", "");
        request.CmdSubject = ini.ReadString(kInfo, "Subject", "");
        request.CmdMailTo = ini.ReadString(kInfo, "MailTo", "");
        request.CmdCC = ini.ReadString(kInfo, "CC", "");
        request.CmdBCC = ini.ReadString(kInfo, "BCC", "");
        // PercentDecode reverses the escaping done by EscapeBody; any other "%" without two
        // hexadecimal digits after it stays as it is.
        request.CmdBody = PercentDecode(ini.ReadString(kInfo, "Body", ""));
    } catch (const EFileError&) {
        request = StartupRequest{};  // unreadable: an empty composition
    }
    // This is set even when reading failed, and the file is removed in both cases, so a broken
    // file is not taken again.
    request.ComposeOnStart = true;
    std::remove(path.c_str());
    return request;
}

std::string InstanceFolder(const std::string& runtimeDir, unsigned uid) {
    // An empty or relative XDG_RUNTIME_DIR is ignored; the fallback is kept apart for each user by
    // the uid, so uid 1000 gives "/tmp/postrider-1000".
    if (!runtimeDir.empty() && runtimeDir[0] == '/') {
        return RemoveTrailingBackslash(runtimeDir) + "/postrider";
    }
    return "/tmp/postrider-" + std::to_string(uid);
}

std::string InstanceSocketPath(const std::string& folder, const std::string& appDir) {
    char hex[17];
    // Sixteen digits plus the terminating NUL fill the 17-byte buffer; "%016llx" pads with zeros,
    // so a hash of 0xab prints as "00000000000000ab".
    std::snprintf(hex, sizeof hex, "%016llx",
                  static_cast<unsigned long long>(Fnv1a(ResolvedFolder(appDir))));
    return folder + "/instance-" + hex + ".sock";
}

void MakePrivateFolder(const std::string& dir) {
    // EEXIST is accepted so that an existing entry goes on to the checks below; the umask may
    // narrow mkdir's mode, and the chmod further down sets 0700 in either case.
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) ThrowFolderError(dir, strerror(errno));
    struct stat st {};
    // lstat does not follow links, so a link at dir fails the folder test rather than being
    // checked through its target.
    if (lstat(dir.c_str(), &st) != 0) ThrowFolderError(dir, strerror(errno));
    if (!S_ISDIR(st.st_mode)) ThrowFolderError(dir, "it is not a folder");
    if (st.st_uid != getuid()) ThrowFolderError(dir, "it belongs to another user");
    // The owner is checked before this line, so chmod only ever changes a folder that belongs to
    // the user, and only when its permission bits differ from 0700.
    if ((st.st_mode & 0777) != 0700 && chmod(dir.c_str(), 0700) != 0) {
        ThrowFolderError(dir, strerror(errno));
    }
}
