#include "store/InlineImages.h"

#include <algorithm>
#include <fstream>

#include "app/AtomicFile.h"
#include "app/CommandLine.h"
#include "app/Utils.h"
#include "store/AttachmentFiles.h"

namespace {

// Characters that end a reference in markup or a style ("cid:a@b" in src="...", url(...)).
constexpr std::string_view kEndsReference = "\"'()<> \t\r\n;,";

bool StartsReference(const std::string& text, size_t at) {
    if (at == 0) return true;
    const char before = text[at - 1];
    return !((before >= 'a' && before <= 'z') || (before >= '0' && before <= '9') ||
             before == '-' || before == '_');
}

// The file's name without its folder and without the " (k)" a later file of the same
// name is given before its extension.
std::string SavedName(const std::string& path) {
    return LowerCase(UnnumberedAttachmentName(path.substr(path.find_last_of('/') + 1)));
}

bool StartsWith(std::string_view text, std::string_view head) {
    return text.substr(0, head.size()) == head;
}

// A picture by its first bytes, whatever its name says (a nameless part has none).
bool IsPictureFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[12] = {};
    in.read(head, sizeof head);
    const std::string_view bytes(head, static_cast<size_t>(in.gcount()));
    return StartsWith(bytes, "\x89PNG") || StartsWith(bytes, "GIF8") ||
           StartsWith(bytes, "\xFF\xD8\xFF") || StartsWith(bytes, "BM") ||
           (StartsWith(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP");
}

bool NameMatches(const std::string& contentId, const std::string& name) {
    return contentId == name || contentId.substr(0, contentId.find('@')) == name;
}

}  // namespace

std::vector<std::string> CidReferences(const TLineList& html) {
    std::string text;
    for (const std::string& line : html) text += LowerCase(line) + "\n";
    std::vector<std::string> out;
    for (size_t at = text.find("cid:"); at != std::string::npos; at = text.find("cid:", at + 4)) {
        if (!StartsReference(text, at)) continue;
        const size_t start = at + 4;
        const size_t end = std::min(text.find_first_of(kEndsReference, start), text.size());
        if (end == start) continue;
        std::string id = LowerCase(PercentDecode(text.substr(start, end - start)));
        if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(std::move(id));
    }
    return out;
}

TInlineImages::TInlineImages(const TLineList& html, const TLineList& attachmentPaths) {
    std::vector<std::string> ids;  // the Content-ID each file was saved with, lower case
    for (const std::string& path : attachmentPaths)
        ids.push_back(LowerCase(AttachmentContentId(path)));
    std::vector<bool> taken(attachmentPaths.size(), false);
    // The Content-ID a file was saved with, then the file's name, then the order.
    const auto find = [&](auto&& matches) {
        for (size_t i = 0; i < attachmentPaths.size(); ++i) {
            if (!taken[i] && matches(i)) return i;
        }
        return attachmentPaths.size();
    };
    std::vector<std::string> unmatched;
    for (std::string& id : CidReferences(html)) {
        size_t i = find([&](size_t k) { return ids[k] == id; });
        if (i == attachmentPaths.size()) {
            i = find([&](size_t k) { return NameMatches(id, SavedName(attachmentPaths[k])); });
        }
        if (i == attachmentPaths.size()) {
            unmatched.push_back(std::move(id));
            continue;
        }
        taken[i] = true;
        entries_.push_back({std::move(id), attachmentPaths[i]});
    }
    // A file saved with a Content-ID belongs to that id alone.
    size_t next = 0;
    for (std::string& id : unmatched) {
        while (next < attachmentPaths.size() &&
               (taken[next] || !ids[next].empty() || !IsPictureFile(attachmentPaths[next])))
            ++next;
        if (next == attachmentPaths.size()) break;
        taken[next] = true;
        entries_.push_back({std::move(id), attachmentPaths[next]});
    }
}

std::string TInlineImages::PathOf(std::string_view contentId) const {
    const std::string id = LowerCase(PercentDecode(std::string(contentId)));
    for (const Entry& e : entries_) {
        if (e.ContentId == id) return e.Path;
    }
    return {};
}

std::optional<std::string> TInlineImages::BytesOf(std::string_view contentId) const {
    const std::string path = PathOf(contentId);
    if (path.empty()) return std::nullopt;
    try {
        return ReadWholeFile(path);
    } catch (const std::exception&) {
        return std::nullopt;  // moved or deleted since it was saved: no picture
    }
}
