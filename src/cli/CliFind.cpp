// postrider-cli find TEXT [--case] [--mailbox M] [--json] and index [--mailbox M]: the
// search of the find window (subject, sender and body), answered from the search index
// for every mailbox it holds as it is, by reading the others.
#include <chrono>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/Locations.h"
#include "cli/CliMailboxOpen.h"
#include "cli/CliText.h"
#include "cli/Commands.h"
#include "find/MessageFinder.h"
#include "index/IndexLocation.h"
#include "index/IndexReader.h"
#include "index/MailboxIndexer.h"
#include "index/SearchIndex.h"

namespace {

struct TFindArgs {
    std::string Text;
    bool CaseSensitive = false;
    bool Json = false;
    // With Scan set, RunFindCommand gives the finder no index.
    bool Scan = false;  // read every message, the index aside
    std::vector<std::string> Mailboxes;
};

// Parses the arguments after "find" (or, without text, after "index"); nullopt after a
// usage error was printed.
std::optional<TFindArgs> ParseFindArgs(const CliArgs& args, bool wantText, int& code) {
    TFindArgs out;
    // Example: "invoice --case --mailbox In" gives the text "invoice", a case-sensitive search and
    // one mailbox. For index (wantText false) only --mailbox is accepted, and it is repeatable.
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--case" && wantText) {
            out.CaseSensitive = true;
        } else if (args[i] == "--json" && wantText) {
            out.Json = true;
        } else if (args[i] == "--scan" && wantText) {
            out.Scan = true;
        } else if (args[i] == "--mailbox" && i + 1 < args.size()) {
            out.Mailboxes.push_back(args[++i]);
        } else if (args[i].rfind("--", 0) == 0 || !wantText || !out.Text.empty()) {
            code = CliUsageError("unexpected argument '" + args[i] + "'");
            return std::nullopt;
        } else {
            out.Text = args[i];
        }
    }
    if (wantText && out.Text.empty()) {
        code = CliUsageError("find needs a text");
        return std::nullopt;
    }
    return out;
}

std::vector<std::string> MailboxesToSearch(const TFindArgs& args) {
    // Without --mailbox every mailbox file in MailDir is searched; given paths are used exactly as
    // typed.
    return args.Mailboxes.empty() ? MailboxFilesIn(Locations().MailDir) : args.Mailboxes;
}

// Runs the search to its end, answering each password question with the given password.
TFindProgress RunSearch(TMessageFinder& finder, const TFindCriteria& criteria,
                        const std::vector<std::string>& paths) {
    std::vector<TFindMailbox> boxes;
    // Each path serves as both the first and the second field of its entry, in the same order as
    // paths.
    for (const std::string& path : paths) boxes.push_back({path, path, 6});
    finder.Start(criteria, boxes);
    TFindProgress all;
    // Polls every millisecond until a part says Finished. Found items, errors and notes are
    // appended from each part, while Searched is replaced, so the last part's value stands.
    for (;;) {
        TFindProgress part = finder.Take();
        for (auto& found : part.Found) all.Found.push_back(std::move(found));
        all.Errors.insert(all.Errors.end(), part.Errors.begin(), part.Errors.end());
        all.Notes.insert(all.Notes.end(), part.Notes.begin(), part.Notes.end());
        // The answer may be empty when neither --password-file nor POSTRIDER_MAILBOX_PASSWORD gave
        // a password.
        if (part.PasswordWanted) finder.AnswerPassword(cli::GivenMailboxPassword());
        all.Searched = part.Searched;
        if (part.Finished) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Wait runs only after the finished part was taken.
    finder.Wait();
    return all;
}

void PrintFound(const TFindProgress& result, const std::vector<std::string>& paths, bool json) {
    if (!json) {
        for (const TFoundMessage& f : result.Found) {
            // f.Mailbox indexes paths, which is valid because RunSearch built the finder's mailbox
            // list from paths in the same order.
            std::cout << CliText(paths[f.Mailbox]) << '\t' << CliText(f.Key) << '\t'
                      << CliText(f.Subject) << '\n';
        }
        return;
    }
    nlohmann::json found = nlohmann::json::array();
    for (const TFoundMessage& f : result.Found) {
        found.push_back({{"mailbox", paths[f.Mailbox]},
                         {"key", f.Key},
                         {"subject", f.Subject},
                         {"from_name", f.FromName},
                         {"date", f.Date}});
    }
    nlohmann::json doc = {{"found", found}, {"searched", result.Searched}};
    MakeUtf8(doc);
    // The replace handler turns invalid UTF-8 bytes into U+FFFD instead of letting dump throw.
    std::cout << doc.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << '\n';
}

}  // namespace

int RunFindCommand(const CliArgs& args) {
    int code = 0;
    const std::optional<TFindArgs> parsed = ParseFindArgs(args, true, code);
    if (!parsed) return code;
    // Explicit --mailbox paths need no mail folder; without them the folder is required.
    if (parsed->Mailboxes.empty() && Locations().MailDir.empty()) {
        return CliFailure("no mail folder is set up");
    }
    const std::vector<std::string> paths = MailboxesToSearch(*parsed);
    TMessageFinder finder;
    // The index is used only with a mail folder and without --scan; the search runs without one
    // otherwise.
    if (!Locations().MailDir.empty() && !parsed->Scan) {
        finder.SetIndex(std::make_shared<TIndexReader>(SearchIndexFile(Locations().MailDir)));
    }
    const TFindCriteria criteria{parsed->Text, true, true, true, parsed->CaseSensitive};
    const TFindProgress result = RunSearch(finder, criteria, paths);
    PrintFound(result, paths, parsed->Json);
    // Found messages are printed first, then notes and errors go to standard error.
    for (const std::string& note : result.Notes) std::cerr << CliText(note) << '\n';
    // Each error is reported through CliFailure and its return value dropped; any error makes the
    // exit status 1.
    for (const std::string& error : result.Errors) CliFailure(error);
    return result.Errors.empty() ? 0 : 1;
}

int RunIndexCommand(const CliArgs& args) {
    int code = 0;
    const std::optional<TFindArgs> parsed = ParseFindArgs(args, false, code);
    if (!parsed) return code;
    if (Locations().MailDir.empty()) return CliFailure("no mail folder is set up");
    TSearchIndex index(SearchIndexFile(Locations().MailDir), true);
    int notIndexed = 0;
    TSyncStats stats;
    TSyncControl control;
    // SyncMailbox adds into stats through control, so the totals cover every mailbox synced.
    control.Stats = &stats;
    const auto start = std::chrono::steady_clock::now();
    for (const std::string& path : MailboxesToSearch(*parsed)) {
        // A mailbox that could not be indexed is reported and the loop goes on; any such mailbox
        // makes the exit status 1.
        if (SyncMailbox(index, path, control) == TSyncResult::NotIndexed) {
            std::cerr << CliText(path) << ": not indexed; find reads it whole\n";
            ++notIndexed;
        }
    }
    // A double-based duration counts seconds, so took.count() prints fractions of a second.
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::cout << "indexed " << stats.Messages << " messages, " << stats.TextBytes
              << " bytes of text, in " << took.count() << " s\n";
    return notIndexed == 0 ? 0 : 1;
}
