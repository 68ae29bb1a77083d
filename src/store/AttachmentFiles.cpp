#include "store/AttachmentFiles.h"

#include <unistd.h>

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

// The next free number per name within one save; each try creates the file or moves on.
class AttachmentNamer {
  public:
    explicit AttachmentNamer(std::string folder) : folder_(std::move(folder)) {}

    std::string Write(const std::string& name, const std::string& data) {
        int& k = next_[name];
        for (;; ++k) {
            std::string path = folder_ + AttachmentFileName(name, k);
            if (WriteNewFile(path, data, 0600)) {
                ++k;
                return path;
            }
        }
    }

  private:
    std::string folder_;
    std::unordered_map<std::string, int> next_;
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

bool SaveAttachments(TConvertedMessage& message, const std::string& dir) {
    const TAttachedFiles& files = message.Attachments;
    if (files.Empty()) return true;
    if (!FolderExists(dir)) ForceDirectories(dir);
    AttachmentNamer namer(AddTrailingBackslash(dir));
    for (size_t i = 0; i < files.Count(); ++i) {
        const TAttachedFile& item = files[i];
        try {
            if (!item.HasData) throw std::runtime_error("Invalid op.");
            message.Record.Attachments.push_back(namer.Write(item.FileName, item.Data));
        } catch (const std::exception& e) {
            return ReportSaveFailure(e, AddTrailingBackslash(dir) + item.FileName);
        }
    }
    try {
        SyncFileSystemOf(dir);
    } catch (const std::exception& e) {
        return ReportSaveFailure(e, dir);
    }
    return true;
}

void RemoveAttachmentFiles(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) ::unlink(path.c_str());
}
