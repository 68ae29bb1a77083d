// postrider-cli qdb: looks into and edits item-database containers directly.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "app/Digest.h"
#include "cli/CliMailboxOpen.h"
#include "cli/Commands.h"
#include "qdb/TQDB.h"

namespace {

// A protected container takes its password as the mailbox commands do
// (POSTRIDER_MAILBOX_PASSWORD); an unprotected one is never given a password by this command.
void OpenContainer(TQDB& db, const std::string& file, TQDBOpenMode mode, bool mustExist = true) {
    // Passing error keeps is_regular_file from throwing; a path that cannot be checked counts as
    // missing.
    std::error_code error;
    if (mustExist && !std::filesystem::is_regular_file(ContainerPath(file), error)) {
        throw std::runtime_error("no container file " + file);
    }
    // Open asks this callback when a container needs a password. With no password given it hands
    // over the empty string rather than failing here.
    db.OnDemandPassword = [](TQDB&, std::string& password) {
        password = cli::GivenMailboxPassword().value_or("");
    };
    db.Open(file, mode);
    // A journal set aside or damaged is told, as the program tells it.
    if (const std::string notice = db.TakeNotice(); !notice.empty()) CliFailure(notice);
}

// Throws when standard input cannot be read (closed, a folder): storing what arrived
// would replace the item with a cut or empty copy.
std::string ReadStandardInput() {
    std::string bytes;
    char chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, stdin)) > 0) bytes.append(chunk, n);
    // fread returns 0 both at the end of input and on an error, so ferror is what tells a complete
    // read from a broken one.
    if (std::ferror(stdin)) throw std::runtime_error("cannot read standard input");
    return bytes;
}

nlohmann::json EntryJson(const TQDBEntryInfo& entry, const std::string& bytes) {
    // "size" is the length of the bytes actually read back and "stored_size" is the size the index
    // records; both are reported side by side.
    return {{"key", entry.Key},
            {"flags", entry.Index.Flags},
            {"size", bytes.size()},
            {"stored_size", entry.Index.Size},
            {"sha256", Sha256Hex(bytes)}};
}

int Dump(const std::string& file, bool json) {
    TQDB db;
    OpenContainer(db, file, TQDBOpenMode::ReadOnly);
    nlohmann::json items = nlohmann::json::array(), internal = nlohmann::json::array();
    for (const auto& entry : db.InternalEntries()) {
        internal.push_back(EntryJson(entry, db.GetInternalItem(entry.Key)));
    }
    std::vector<TQDBEntryInfo> entries = db.OrdinaryEntries();
    int unreadable = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        // GetItem reads whichever item SetItemIndex selected, so the index is set before each
        // read, in the order of OrdinaryEntries.
        db.SetItemIndex(int(i));
        try {
            items.push_back(EntryJson(entries[i], db.GetItem()));
        } catch (const EQDBError& e) {
            // One damaged item hides nothing else.
            CliFailure("item " + entries[i].Key + ": " + e.what());
            // A damaged ordinary item is reported on standard error and left out of the listing,
            // and the dump then ends with exit code 1.
            ++unreadable;
        }
    }
    if (json) {
        std::cout << nlohmann::json{{"items", items}, {"internal", internal}}.dump() << '\n';
        return unreadable == 0 ? 0 : 1;
    }
    for (const auto* list : {&internal, &items}) {
        for (const auto& e : *list) {
            std::cout << (list == &internal ? "internal " : "") << e["key"].get<std::string>()
                      << "\tflags " << e["flags"] << "\tsize " << e["size"] << "\tstored "
                      << e["stored_size"] << "\tsha256 " << e["sha256"].get<std::string>() << '\n';
        }
    }
    return unreadable == 0 ? 0 : 1;
}

int Put(const std::string& file, const std::string& key, bool compress) {
    // Standard input is read completely before the container is opened, so a failed read throws
    // before anything is changed.
    std::string bytes = ReadStandardInput();
    TQDB db;
    OpenContainer(db, file, TQDBOpenMode::ReadWrite, false);
    db.SetCompression(compress);
    // FindKey selects the existing item, which ChangeItem then replaces; otherwise a new item is
    // added under the key.
    if (db.FindKey(key)) {
        db.ChangeItem(bytes);
    } else {
        db.AddItem(bytes, key);
    }
    db.Close();
    return 0;
}

int GetOrDelete(const std::string& action, const std::string& file, const std::string& key) {
    TQDB db;
    OpenContainer(db, file, action == "get" ? TQDBOpenMode::ReadOnly : TQDBOpenMode::ReadWrite);
    if (!db.FindKey(key)) return CliFailure("no item '" + key + "' in " + db.FileName());
    if (action == "get") {
        std::string bytes = db.GetItem();
        std::cout.write(bytes.data(), std::streamsize(bytes.size()));
        std::cout.flush();
        // The stream state is checked after the flush, so a closed pipe or a full disk becomes
        // exit code 1.
        return std::cout ? 0 : CliFailure("cannot write to standard output");
    }
    db.DeleteItem();
    db.Close();
    return 0;
}

}  // namespace

int RunQdbCommand(const CliArgs& args) {
    if (args.empty()) return CliUsageError("qdb needs dump, put, get or del");
    const std::string& action = args[0];
    CliArgs rest(args.begin() + 1, args.end());
    // At most one flag is accepted, and only as the last argument: "put F K --compress" leaves
    // rest as {F, K}. A flag anywhere else, or a second one, is caught by the "--" check below.
    bool flag = !rest.empty() && (rest.back() == "--json" || rest.back() == "--compress");
    if (flag) rest.pop_back();
    for (const auto& arg : rest) {
        if (arg.rfind("--", 0) == 0) return CliUsageError("unknown option '" + arg + "'");
    }
    // args.back() is the element that was popped from rest, so these two say which flag it was.
    bool wantJson = flag && args.back() == "--json";
    bool wantCompress = flag && args.back() == "--compress";
    // Each action takes only its own flag: dump refuses --compress, put refuses --json, and get
    // and del take none.
    if (action == "dump" && rest.size() == 1 && !wantCompress) return Dump(rest[0], wantJson);
    if (action == "put" && rest.size() == 2 && !wantJson)
        return Put(rest[0], rest[1], wantCompress);
    if ((action == "get" || action == "del") && rest.size() == 2 && !flag) {
        return GetOrDelete(action, rest[0], rest[1]);
    }
    return CliUsageError(
        "usage: qdb dump FILE [--json] | put FILE KEY [--compress] | get FILE "
        "KEY | del FILE KEY");
}
