/*
 * Keeps attachments: a parsed item's bytes can be written to a file, and outgoing items are added
 * by path, with their file name and content type taken from that path.
 */
#include "mime/TZavMsg.h"

#include <stdexcept>

#include "app/AtomicFile.h"
#include "mime/TransferDecoding.h"

void TAttachedFile::SaveToFile(const std::string& path) const {
    if (!HasData) throw std::runtime_error("Invalid op.");
    WriteFileAtomically(path, Data, 0600);
}

TAttachedFile& TAttachedFiles::Add(const std::string& name) {
    auto item = std::make_unique<TAttachedFile>();
    // Only the part after the last '/' becomes FileName: "/tmp/a.pdf" gives "a.pdf", and the type
    // lookup uses that base name.
    const size_t slash = name.find_last_of('/');
    item->FileName = slash == std::string::npos ? name : name.substr(slash + 1);
    item->PathName = name;
    item->ContentType = GetFileContentType(item->FileName);
    // Items are held through unique_ptr, so the returned reference stays valid when the vector
    // later reallocates.
    items_.push_back(std::move(item));
    return *items_.back();
}
