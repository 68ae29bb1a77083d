// The saved attachment files of messages deleted for good: removed with their message
// unless another stored message still names them (a copied message shares its files).
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include "app/ErrorLog.h"
#include "app/Locations.h"
#include "app/Utils.h"
#include "qdb/TQDB.h"
#include "store/AttachmentFiles.h"
#include "store/BusyScope.h"
#include "store/FolderTree.h"
#include "store/TDataMain.h"

namespace fs = std::filesystem;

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

// Takes out of `files` every one that the list of new files of another mailbox than
// `own` names: a program storing into that mailbox may be making it under that name now.
// A list that cannot be read may name any of them: all are kept.
void DropListedElsewhere(const std::vector<std::string>& mailboxes, const std::string& own,
                         std::vector<std::string>& files) {
    for (const std::string& mailbox : mailboxes) {
        if (files.empty()) return;
        if (mailbox == own) continue;
        try {
            for (const std::string& listed : ReadNewFilesRecord(NewFilesRecordOf(mailbox))) {
                files.erase(std::remove(files.begin(), files.end(), listed), files.end());
            }
        } catch (const std::exception&) {
            files.clear();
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

bool TDataMain::DropNamedFiles(std::vector<std::string>& files,
                               const std::vector<std::string>& mailboxes) {
    for (const std::string& path : mailboxes) {
        if (files.empty()) return true;
        try {
            if (cRefData* entry = refs_.Find(path)) {
                const TQDBRef held = entry->Engine;
                BusyScope scope(*this, *held);
                DropReferenced(*held, files);
            } else if (FileExists(ContainerPath(path))) {
                TQDB closed;  // no password prompt: a protected mailbox keeps the files
                closed.Open(path, TQDBOpenMode::ReadOnly);
                DropReferenced(closed, files);
            }
        } catch (const std::exception&) {
            return false;  // a mailbox that cannot be read may name any of them
        }
    }
    return true;
}

void TDataMain::ReleaseAttachmentFiles(std::vector<std::string> files) {
    if (files.empty() || !tree_) return;  // without the tree no one can tell who else names them
    if (DropNamedFiles(files, EveryMailbox())) RemoveAttachmentFiles(files);
}

std::vector<std::string> TDataMain::EveryMailbox() const {
    std::vector<std::string> out;
    if (tree_) {
        for (const auto& [path, node] : tree_->MailboxMap()) out.push_back(path);
    } else if (const std::string& mailDir = Locations().MailDir; !mailDir.empty()) {
        std::error_code error;
        fs::recursive_directory_iterator it(mailDir, error), end;
        for (; !error && it != end; it.increment(error)) {
            if (it->path().extension() == ".prm") out.push_back(it->path().string());
        }
        if (error) return {};  // a folder that cannot be read may hold any mailbox
    } else {
        return out;
    }
    for (const cRefData& entry : refs_.Entries()) out.push_back(entry.Path);
    return out;
}

std::string TDataMain::NewFilesRecord(const TQDB& engine) const {
    return NewFilesRecordOf(engine.FileName());
}

void TDataMain::ForgetNewFiles(const std::string& file) {
    if (!file.empty()) ::unlink(NewFilesRecordOf(file).c_str());
}

void TDataMain::RemoveUncommittedFiles(const std::string& file) {
    const std::string record = NewFilesRecordOf(file);
    std::vector<std::string> files;
    try {
        for (std::string& path : ReadNewFilesRecord(record)) {
            if (FileExists(path) && std::find(files.begin(), files.end(), path) == files.end()) {
                files.push_back(std::move(path));
            }
        }
    } catch (const std::exception&) {
        return;  // an unreadable list is tried again at the next open
    }
    if (!files.empty()) {
        // The program that listed them is gone (it held this mailbox until then); a file a
        // message of any mailbox names is kept, whoever stored that message.
        const std::vector<std::string> mailboxes = EveryMailbox();
        if (mailboxes.empty() || !DropNamedFiles(files, mailboxes)) return;
        DropListedElsewhere(mailboxes, file, files);
        RemoveAttachmentFiles(files);
    }
    ForgetNewFiles(file);
}
