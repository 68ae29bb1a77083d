// The pictures a message carries for its own HTML body: "cid:" references (RFC 2392) of a
// multipart/related message, answered from the message's saved attachment files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/cPR3Message.h"

// The Content-IDs an HTML body refers to ("cid:" in src, background or url(...)), each
// once, in the order they first appear, percent escapes decoded.
std::vector<std::string> CidReferences(const TLineList& html);

// Matches a body's "cid:" references to saved attachment files. A record keeps the saved
// files but not the Content-IDs of the parts they came from; a file keeps its part's
// Content-ID beside it (AttachmentContentId) where the file system allows. A reference is
// matched: first to the file saved with that Content-ID; then by name, when the Content-ID or its
// part before "@" is the file's name without the number a second file of that name gets
// ("image001.png@01D2..." and "image001 (1).png"), without regard to case; then the references
// left, in the order the body first names them, take the picture files left that were saved without
// a Content-ID (PNG, GIF, JPEG, BMP, WebP, by their first bytes), in the order they were saved,
// which is the order of the parts. Only files of the message are ever named; nothing else is
// reached.
class TInlineImages {
  public:
    TInlineImages() = default;
    TInlineImages(const TLineList& html, const TLineList& attachmentPaths);

    // The saved file for `contentId` (as written after "cid:"), empty when none.
    std::string PathOf(std::string_view contentId) const;
    // The bytes of that file; none when no file matches or it cannot be read.
    std::optional<std::string> BytesOf(std::string_view contentId) const;

  private:
    struct Entry {
        std::string ContentId;  // lower case
        std::string Path;
    };
    std::vector<Entry> entries_;
};
