#include "store/AttachmentFiles.h"

#include "app/ErrorLog.h"
#include "app/Locations.h"
#include "app/Utils.h"
#include "store/MessageConversion.h"

namespace {

// A parsed name is already a bare file name; an empty one still needs a name on disk.
std::string UsableName(const std::string& name) { return name.empty() ? "attachment" : name; }

}  // namespace

std::string MakeAttachmentPath(const std::string& dir, const std::string& name) {
    const std::string folder = AddTrailingBackslash(dir);
    const std::string usable = UsableName(name);
    if (!FileExists(folder + usable)) return folder + usable;
    const size_t dot = usable.rfind('.');
    // A leading dot starts a hidden name, not an extension.
    const bool hasExtension = dot != std::string::npos && dot > 0;
    const std::string stem = hasExtension ? usable.substr(0, dot) : usable;
    const std::string extension = hasExtension ? usable.substr(dot) : "";
    for (int k = 1;; ++k) {
        std::string candidate = folder + stem + " (" + std::to_string(k) + ")" + extension;
        if (!FileExists(candidate)) return candidate;
    }
}

bool SaveAttachments(TConvertedMessage& message, const std::string& dir) {
    const TAttachedFiles& files = message.Attachments;
    if (!files.Empty() && !FolderExists(dir)) ForceDirectories(dir);
    for (size_t i = 0; i < files.Count(); ++i) {
        const TAttachedFile& item = files[i];
        const std::string path = MakeAttachmentPath(dir, item.FileName);
        try {
            item.SaveToFile(path);
        } catch (const std::exception& e) {
            ReportError(QuoteFailure(e.what()) + " has occured while saving an attachment to " +
                        path);
            return false;
        }
        message.Record.Attachments.push_back(path);
    }
    return true;
}
