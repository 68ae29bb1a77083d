#include "store/AttachmentFiles.h"

#include <fcntl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "app/AtomicFile.h"
#include "app/ErrorLog.h"
#include "app/Locations.h"
#include "app/Utils.h"
#include "mime/MimeParts.h"
#include "store/MessageConversion.h"

namespace {

// The extended attribute of a saved file that holds the Content-ID of its part.
constexpr char kContentIdAttribute[] = "user.postrider.content-id";

// An "extension" longer than this is part of the name, not something worth keeping.
constexpr size_t kMaxExtensionBytes = 32;

// The longest start of `text` of at most `maxBytes` bytes that ends on a whole UTF-8
// sequence.
std::string CutUtf8(const std::string& text, size_t maxBytes) {
    if (text.size() <= maxBytes) return text;
    size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return text.substr(0, end);
}

// "stem (digits)" before the extension: a name AttachmentFileName could have numbered.
// `numberStart` receives where " (" begins.
bool LooksNumbered(const std::string& name, size_t& numberStart) {
    const size_t dot = name.rfind('.');
    const size_t stemEnd = dot == std::string::npos || dot == 0 ? name.size() : dot;
    if (stemEnd < 4 || name[stemEnd - 1] != ')') return false;
    const size_t open = name.rfind(" (", stemEnd);
    if (open == std::string::npos || open == 0 || open + 3 > stemEnd - 1) return false;
    numberStart = open;
    return std::all_of(name.begin() + static_cast<long>(open + 2),
                       name.begin() + static_cast<long>(stemEnd - 1),
                       [](char c) { return c >= '0' && c <= '9'; });
}

// The first number a name is saved with: a name that looks numbered already always gets
// a number of its own, so that taking one number off gives the name back.
int FirstNumber(const std::string& name) {
    size_t start = 0;
    return LooksNumbered(name, start) ? 1 : 0;
}

// The next number to try per folder and name, kept for the life of the process: a name
// that recurs in message after message ("image001.png") costs one try each time, not one
// per file of that name already there. Each try creates the file or moves on.
class AttachmentNamer {
  public:
    // `beforeCreate` sees each path just before a try to create it.
    static std::string Write(const std::string& folder, const std::string& name,
                             const std::string& data,
                             const std::function<void(const std::string&)>& beforeCreate) {
        static AttachmentNamer namer;
        std::lock_guard<std::mutex> lock(namer.mutex_);
        if (namer.next_.size() > kMaxRemembered) namer.next_.clear();
        int& k = namer.next_[folder + '\0' + name];
        const int first = FirstNumber(name);
        // A name freed since (its message deleted) is taken again from the start.
        if (k > first && !FileExists(folder + AttachmentFileName(name, k - 1))) k = first;
        k = std::max(k, first);
        for (;; ++k) {
            std::string path = folder + AttachmentFileName(name, k);
            if (FileExists(path)) continue;
            beforeCreate(path);
            if (WriteNewFile(path, data, 0600)) {
                ++k;
                return path;
            }
        }
    }

  private:
    static constexpr size_t kMaxRemembered = 4096;
    std::mutex mutex_;
    std::unordered_map<std::string, int> next_;
};

// Files written and not yet flushed, per folder: their messages wait for them at the
// next commit.
class UnflushedFolders {
  public:
    static UnflushedFolders& Get() {
        static UnflushedFolders folders;
        return folders;
    }
    void Add(const std::string& folder) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (std::find(folders_.begin(), folders_.end(), folder) == folders_.end()) {
            folders_.push_back(folder);
        }
    }
    void Flush() {
        std::lock_guard<std::mutex> lock(mutex_);
        while (!folders_.empty()) {
            // One flush of the file system covers every file and name in the folder.
            SyncFileSystemOf(folders_.back());
            folders_.pop_back();
        }
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> folders_;
};

bool ReportSaveFailure(const std::exception& e, const std::string& path) {
    ReportError(QuoteFailure(e.what()) + " has occured while saving an attachment to " + path);
    return false;
}

}  // namespace

std::string AttachmentFileName(const std::string& name, int k) {
    const std::string usable = name.empty() ? "attachment" : name;
    const size_t dot = usable.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    const bool hasExtension =
        dot != std::string::npos && dot > 0 && usable.size() - dot <= kMaxExtensionBytes;
    const std::string stem = hasExtension ? usable.substr(0, dot) : usable;
    const std::string extension = hasExtension ? usable.substr(dot) : "";
    const std::string number = k == 0 ? "" : " (" + std::to_string(k) + ")";
    const size_t room = kMaxAttachmentNameBytes - number.size() - extension.size();
    return CutUtf8(stem, room) + number + extension;
}

std::string UnnumberedAttachmentName(const std::string& fileName) {
    size_t start = 0;
    if (!LooksNumbered(fileName, start)) return fileName;
    const size_t close = fileName.find(')', start);
    return fileName.substr(0, start) + fileName.substr(close + 1);
}

std::string AttachmentDeclaredName(const std::string& path, const std::string& attachmentsDir) {
    const size_t slash = path.rfind('/');
    const std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const bool ours = !attachmentsDir.empty() && folder == AddTrailingBackslash(attachmentsDir);
    return ReplaceBidiControls(ours ? UnnumberedAttachmentName(name) : name);
}

std::string AttachmentDeclaredName(const std::string& path) {
    return AttachmentDeclaredName(path, Locations().AttachmentsDir);
}

std::string MakeAttachmentPath(const std::string& dir, const std::string& name) {
    const std::string folder = AddTrailingBackslash(dir);
    for (int k = FirstNumber(name);; ++k) {
        std::string candidate = folder + AttachmentFileName(name, k);
        if (!FileExists(candidate)) return candidate;
    }
}

bool SaveAttachments(TConvertedMessage& message, const std::string& dir, TAttachmentFlush flush,
                     const std::string& newFiles) {
    const TAttachedFiles& files = message.Attachments;
    if (files.Empty()) return true;
    if (!FolderExists(dir)) ForceDirectories(dir);
    const std::string folder = AddTrailingBackslash(dir);
    for (size_t i = 0; i < files.Count(); ++i) {
        const TAttachedFile& item = files[i];
        try {
            if (!item.HasData) throw std::runtime_error("Invalid op.");
            // Listed before it is made: a program killed while creating it (the slowest step)
            // leaves no file the list does not name.
            message.Record.Attachments.push_back(AttachmentNamer::Write(
                folder, item.FileName, item.Data, [&newFiles](const std::string& path) {
                    if (!newFiles.empty()) AddToNewFilesRecord(newFiles, path);
                }));
            SetAttachmentContentId(message.Record.Attachments.back(), item.ContentId);
        } catch (const std::exception& e) {
            return ReportSaveFailure(e, folder + item.FileName);
        }
    }
    try {
        if (flush == TAttachmentFlush::Now) {
            SyncFileSystemOf(dir);
        } else {
            UnflushedFolders::Get().Add(dir);
        }
    } catch (const std::exception& e) {
        return ReportSaveFailure(e, dir);
    }
    return true;
}

void SetAttachmentContentId(const std::string& path, const std::string& contentId) {
    if (contentId.empty()) return;
    // A file system without user attributes keeps none: the picture is then matched by name.
    (void)::setxattr(path.c_str(), kContentIdAttribute, contentId.data(), contentId.size(), 0);
}

std::string AttachmentContentId(const std::string& path) {
    char value[1024];
    const ssize_t size = ::getxattr(path.c_str(), kContentIdAttribute, value, sizeof value);
    return size > 0 ? std::string(value, static_cast<size_t>(size)) : std::string();
}

std::string NewFilesRecordOf(const std::string& mailbox) { return mailbox + ".newfiles"; }

void AddToNewFilesRecord(const std::string& record, const std::string& path) {
    // A path that would read back as two is left out: its file may stay behind, but the
    // list never names a file it did not mean.
    if (path.find('\n') != std::string::npos) return;
    const int fd = ::open(record.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) throw EFileError("cannot write " + record + ": " + std::strerror(errno));
    const std::string line = path + "\n";
    const bool written = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    const int error = errno;
    ::close(fd);
    if (!written) throw EFileError("cannot write " + record + ": " + std::strerror(error));
}

std::vector<std::string> ReadNewFilesRecord(const std::string& record) {
    bool found = false;
    const std::string text = ReadFileIfExists(record, found);
    std::vector<std::string> paths;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        if (end == std::string::npos) break;  // a line cut off by the kill names nothing
        if (end > at) paths.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return paths;
}

void FlushSavedAttachments() { UnflushedFolders::Get().Flush(); }

void RemoveAttachmentFiles(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) ::unlink(path.c_str());
}
