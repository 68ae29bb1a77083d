// Operations of the data module on the messages a list shows: reading the list, read
// marks, and the delete command.
#include "app/ErrorLog.h"
#include "qdb/TQDB.h"
#include "store/BusyScope.h"
#include "store/FolderTree.h"
#include "store/TDataMain.h"

// The unread count is gathered while the headers are visited, but it is stored on the folder node
// only when every message could be read; any damaged message makes the result false and leaves the
// stored count as it was.
bool TDataMain::ListMessages(TQDB& engine, const TMessageHeaderVisitor& take,
                             const TUnreadableVisitor& unreadable) {
    int unread = 0;
    bool complete = true;
    try {
        BusyScope scope(*this, engine);
        ListMessageHeaders(
            engine,
            [&](const std::string& key, cPR3Message& rec) {
                unread += rec.IsRead ? 0 : 1;
                take(key, rec);
            },
            [&](const std::string& key, const std::string& why) {
                // One damaged message hides nothing else: it is named and skipped.
                complete = false;
                ReportError("Error fetching item " + key + " of " + PathOf(engine) + ": " + why);
                if (unreadable) unreadable(key, why);
            });
    } catch (const std::exception& e) {
        ReportError("Error fetching item: " + std::string(e.what()));
        return false;
    }
    if (!complete) return false;
    if (tree_) {
        if (TFolderNode* node = tree_->FindMailboxNode(PathOf(engine))) {
            tree_->SetUnreadCount(*node, unread);
        }
    }
    return true;
}

// An entry of the result is true when the message already had the wanted mark or was changed to
// it. The unread count is adjusted once, by the number actually changed: marking three messages
// read, two of them unread, adjusts it by -2.
std::vector<bool> TDataMain::MarkMessages(TQDB& engine, const std::vector<std::string>& keys,
                                          bool read) {
    std::vector<bool> marked(keys.size(), false);
    int changed = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        const std::string& key = keys[i];
        cPR3Message rec;
        if (!FetchMessage(engine, key, -1, true, rec)) continue;
        if (rec.IsRead != read) {
            rec.IsRead = read;
            if (!ModifyMessage(engine, key, false, rec)) continue;
            ++changed;
        }
        marked[i] = true;
    }
    if (changed > 0) AdjustUnread(PathOf(engine), read ? -changed : changed, false);
    return marked;
}

// Inside the trash mailbox itself, messages are deleted for good and their attachment files,
// listed before the delete, are released. Anywhere else they are moved into the trash. NotDone
// means there is no trash node or the trash could not be opened; Partly means the batch move
// reported a failure.
TRemoval TDataMain::DeleteOrTrash(TQDB& engine, const std::vector<std::string>& keys) {
    const TFolderNode* trashNode = tree_ ? tree_->SpecialNode(npTrash) : nullptr;
    if (!trashNode) return TRemoval::NotDone;
    if (trashNode->Info.Path == PathOf(engine)) {
        std::vector<std::string> files = AttachmentFilesOf(engine, keys);
        DeleteMessages(engine, keys);
        ReleaseAttachmentFiles(std::move(files));
        return TRemoval::Removed;
    }
    TQDBRef trash;
    if (!OpenMailbox(trashNode->Info.Path, "MainWnd_DeleteButton", trash)) {
        return TRemoval::NotDone;
    }
    const bool moved = MoveMessageBatch(engine, *trash, false, true, keys);
    CloseMailbox(trash);
    return moved ? TRemoval::Removed : TRemoval::Partly;
}
