/*
 * Lists a Maildir folder once, at construction, into an ordered list of file paths with their read
 * flags, then hands out one file's bytes per Next call. Files of "cur" come before those of "new",
 * each group sorted by path. Entries that are not regular files are noted in Problems while
 * listing, and files that cannot be read when their turn comes are noted then and passed over.
 */
#include "exchange/MaildirReader.h"

#include <algorithm>
#include <filesystem>

#include "app/AtomicFile.h"
#include "exchange/ExchangeTypes.h"

namespace fs = std::filesystem;

bool MaildirNameIsRead(const std::string& name) {
    // The flags follow the last ":2,": "17.host:2,RS" is read, while "17.host:2,F" and a name
    // without ":2," are not.
    const size_t info = name.rfind(":2,");
    return info != std::string::npos && name.find('S', info + 3) != std::string::npos;
}

TMaildirReader::TMaildirReader(const std::string& dir) {
    std::error_code error;
    const bool cur = fs::is_directory(fs::path(dir) / "cur", error);
    const bool fresh = fs::is_directory(fs::path(dir) / "new", error);
    if (!cur && !fresh) throw EExchangeFile(dir + " is no Maildir folder (no cur or new)");
    // "cur" is listed first, so its sorted entries come before those of "new".
    if (cur) List((fs::path(dir) / "cur").string(), true);
    if (fresh) List((fs::path(dir) / "new").string(), false);
}

void TMaildirReader::List(const std::string& sub, bool cur) {
    std::vector<TEntry> found;
    std::error_code error;
    // A listing error ends the loop and throws after it, so a folder that cannot be listed in full
    // fails the reader.
    for (fs::directory_iterator it(sub, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.') continue;
        if (!it->is_regular_file()) {
            problems_.push_back(it->path().string() + ": not a message file");
            continue;
        }
        // Only files in "cur" can count as read; a file in "new" is unread whatever its name's
        // flags.
        found.push_back({it->path().string(), cur && MaildirNameIsRead(name)});
    }
    if (error) throw EExchangeFile("cannot list " + sub + ": " + error.message());
    std::sort(found.begin(), found.end(),
              [](const TEntry& a, const TEntry& b) { return a.Path < b.Path; });
    entries_.insert(entries_.end(), found.begin(), found.end());
}

bool TMaildirReader::Next(TSourceMessage& message) {
    while (next_ < entries_.size()) {
        const TEntry& entry = entries_[next_++];
        message = TSourceMessage{};
        message.Name = entry.Path;
        message.IsRead = entry.IsRead;
        try {
            message.Raw = ReadWholeFile(entry.Path);
            return true;
        } catch (const EFileError& e) {
            // Gone meanwhile, or unreadable: the others still come in.
            problems_.push_back(e.what());
        }
    }
    return false;
}

// Counts entries handed out, unreadable ones included; an empty folder reports 1.
double TMaildirReader::Fraction() const {
    return entries_.empty() ? 1.0
                            : static_cast<double>(next_) / static_cast<double>(entries_.size());
}
