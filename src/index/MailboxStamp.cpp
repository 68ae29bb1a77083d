/*
 * Builds a stamp from the stat fields of a mailbox's container and of its journal, joined by a
 * bar.
 */
#include "index/MailboxStamp.h"

#include <sys/stat.h>

#include <filesystem>

#include "qdb/TQDB.h"

namespace {

void AppendFileStamp(const std::string& path, std::string& out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // A missing file, such as a mailbox with no journal, gives "-" in its place.
        out += "-";
        return;
    }
    out += std::to_string(st.st_dev) + ':' + std::to_string(st.st_ino) + ':' +
           std::to_string(st.st_size) + ':' + std::to_string(st.st_mtim.tv_sec) + '.' +
           std::to_string(st.st_mtim.tv_nsec) + ':' + std::to_string(st.st_ctim.tv_sec) + '.' +
           std::to_string(st.st_ctim.tv_nsec);
}

}  // namespace

std::string MailboxStamp(const std::string& containerPath) {
    // A mailbox reached through a link is its target, whose journal lies beside it.
    std::error_code ec;
    const std::string file = std::filesystem::canonical(containerPath, ec).string();
    // canonical fails when the file does not exist, which gives the empty stamp.
    if (ec) return {};
    std::string out;
    AppendFileStamp(file, out);
    out += '|';
    AppendFileStamp(JournalFileOf(file), out);
    return out;
}
