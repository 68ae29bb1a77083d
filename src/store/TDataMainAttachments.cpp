// The saved attachment files of messages deleted for good: removed with their message
// unless another stored message still names them (a copied message shares its files).
#include <algorithm>
#include <limits>

#include "app/ErrorLog.h"
#include "app/Utils.h"
#include "qdb/TQDB.h"
#include "store/AttachmentFiles.h"
#include "store/BusyScope.h"
#include "store/FolderTree.h"
#include "store/TDataMain.h"

namespace {

// Takes out of `files` every one that an item of `engine` names.
void DropReferenced(TQDB& engine, std::vector<std::string>& files) {
    std::string item;
    cPR3Message rec;
    for (int i = 0; i < engine.ItemCount() && !files.empty(); ++i) {
        engine.SetItemIndex(i);
        engine.GetItemHead(std::numeric_limits<size_t>::max(), item);
        // Most items name none of the files: only those that hold one of the paths at all
        // are read as records.
        const bool mentions = std::any_of(files.begin(), files.end(), [&](const std::string& f) {
            return item.find(f) != std::string::npos;
        });
        if (!mentions) continue;
        pr3m_LoadFromStream(item, true, rec);
        for (const std::string& named : rec.Attachments) {
            files.erase(std::remove(files.begin(), files.end(), named), files.end());
        }
    }
}

}  // namespace

std::vector<std::string> TDataMain::AttachmentFilesOf(TQDB& engine,
                                                      const std::vector<std::string>& keys) {
    std::vector<std::string> files;
    cPR3Message rec;
    for (const std::string& key : keys) {
        try {
            if (!engine.FindKey(key)) continue;
            pr3m_LoadFromStream(engine.GetItem(), true, rec);
        } catch (const std::exception&) {
            continue;  // an unreadable message names no file we could know of
        }
        for (const std::string& path : rec.Attachments) {
            if (FileExists(path) && std::find(files.begin(), files.end(), path) == files.end()) {
                files.push_back(path);
            }
        }
    }
    return files;
}

void TDataMain::ReleaseAttachmentFiles(std::vector<std::string> files) {
    if (files.empty() || !tree_) return;  // without the tree no one can tell who else names them
    for (const auto& [path, node] : tree_->MailboxMap()) {
        if (files.empty()) return;
        try {
            if (cRefData* entry = refs_.Find(path)) {
                const TQDBRef held = entry->Engine;
                BusyScope scope(*this, *held);
                DropReferenced(*held, files);
            } else if (FileExists(path)) {
                TQDB closed;  // no password prompt: a protected mailbox keeps the files
                closed.Open(path, TQDBOpenMode::ReadOnly);
                DropReferenced(closed, files);
            }
        } catch (const std::exception&) {
            // A mailbox that cannot be read may name any of them: all are kept.
            return;
        }
    }
    RemoveAttachmentFiles(files);
}
