#include "store/AttachmentFiles.h"

#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "app/AtomicFile.h"
#include "app/ErrorLog.h"
#include "app/Locations.h"
#include "app/Utils.h"
#include "store/MessageConversion.h"

namespace {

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

// The next number to try per folder and name, kept for the life of the process: a name
// that recurs in message after message ("image001.png") costs one try each time, not one
// per file of that name already there. Each try creates the file or moves on.
class AttachmentNamer {
  public:
    static std::string Write(const std::string& folder, const std::string& name,
                             const std::string& data) {
        static AttachmentNamer namer;
        std::lock_guard<std::mutex> lock(namer.mutex_);
        if (namer.next_.size() > kMaxRemembered) namer.next_.clear();
        int& k = namer.next_[folder + '\0' + name];
        // A name freed since (its message deleted) is taken again from the start.
        if (k > 0 && !FileExists(folder + AttachmentFileName(name, k - 1))) k = 0;
        for (;; ++k) {
            std::string path = folder + AttachmentFileName(name, k);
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

std::string MakeAttachmentPath(const std::string& dir, const std::string& name) {
    const std::string folder = AddTrailingBackslash(dir);
    for (int k = 0;; ++k) {
        std::string candidate = folder + AttachmentFileName(name, k);
        if (!FileExists(candidate)) return candidate;
    }
}

bool SaveAttachments(TConvertedMessage& message, const std::string& dir, TAttachmentFlush flush) {
    const TAttachedFiles& files = message.Attachments;
    if (files.Empty()) return true;
    if (!FolderExists(dir)) ForceDirectories(dir);
    const std::string folder = AddTrailingBackslash(dir);
    for (size_t i = 0; i < files.Count(); ++i) {
        const TAttachedFile& item = files[i];
        try {
            if (!item.HasData) throw std::runtime_error("Invalid op.");
            message.Record.Attachments.push_back(
                AttachmentNamer::Write(folder, item.FileName, item.Data));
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

void FlushSavedAttachments() { UnflushedFolders::Get().Flush(); }

void RemoveAttachmentFiles(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) ::unlink(path.c_str());
}
