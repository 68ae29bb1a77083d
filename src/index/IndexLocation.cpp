/*
 * Builds the index path inside a mail folder and lists mailbox files by walking the folder tree.
 */
#include "index/IndexLocation.h"

#include <algorithm>
#include <filesystem>

#include "app/Utils.h"

namespace fs = std::filesystem;

std::string SearchIndexFile(const std::string& mailDir) {
    return (fs::path(mailDir) / "PR35_Search.idx").string();
}

namespace {

void Collect(const fs::path& dir, std::vector<std::string>& out) {
    std::error_code ec;
    // Any error ends the walk of that directory without a report.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        const std::string ext = path.extension().string();
        // Only directories with exactly this extension are entered, while the mailbox extension is
        // matched in any case.
        if (it->is_directory(ec) && ext == ".FLD") {
            Collect(path, out);
        } else if (it->is_regular_file(ec) && LowerCase(ext) == ".prm") {
            out.push_back(path.string());
        }
    }
}

}  // namespace

std::vector<std::string> MailboxFilesIn(const std::string& mailDir) {
    std::vector<std::string> out;
    Collect(fs::path(mailDir), out);
    std::sort(out.begin(), out.end());
    return out;
}
