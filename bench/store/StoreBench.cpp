// Mailbox speed with typical messages (4 KB body, 15 header lines): store, read
// header-only (what the message list does), read in full, move a batch.
//
//   store_bench [COUNT] [FOLDER]      defaults: 100000 messages, a folder under /tmp
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include "qdb/TQDB.h"
#include "store/TDataMain.h"

namespace {

// Wall time and this process's CPU time: on a shared machine the wall time also holds
// the waits for the processor.
struct Stamp {
    // The default member initializers read both clocks when a Stamp is made, so `Stamp start;` or
    // `start = Stamp();` marks the start of a phase. std::clock counts CPU time for the whole
    // process.
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    std::clock_t cpu = std::clock();
};

// The std::clock ticks since the stamp, divided by CLOCKS_PER_SEC to give seconds.
double CpuSeconds(const Stamp& since) {
    return static_cast<double>(std::clock() - since.cpu) / CLOCKS_PER_SEC;
}

double Elapsed(const Stamp& since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since.wall).count();
}

// A count of 0 prints the totals only. The commit, close and open phases pass 0, so no per-message
// figure is divided by zero.
void Report(const char* what, const Stamp& since, int count) {
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - since.wall).count();
    const double cpu = static_cast<double>(std::clock() - since.cpu) / CLOCKS_PER_SEC;
    std::printf("%-34s wall %8.3f s  cpu %8.3f s", what, wall, cpu);
    if (count)
        std::printf("  %8.2f us/msg wall  %8.2f us/msg cpu", wall * 1e6 / count, cpu * 1e6 / count);
    std::printf("\n");
}

cPR3Message TypicalMessage(int n) {
    cPR3Message m;
    pr3m_Init(m);
    m.Subject = "Quarterly figures and the plan for next week, part " + std::to_string(n);
    m.From = "Ann Lee <ann.lee@example.org>";
    m.FromName = "Ann Lee";
    m.FromEmail = "ann.lee@example.org";
    m.SendTo = "bob@example.org";
    m.MessageId = std::to_string(n);  // appended to: GCC 12 warns wrongly on "<" + text
    m.MessageId.insert(0, 1, '<').append(".1234@mail.example.org>");
    m.Account = "Work";
    // Only every third message (n = 0, 3, 6, …) is read, so the listing below should count about
    // two thirds of them as unread.
    m.IsRead = n % 3 == 0;
    const char* names[] = {"Received",
                           "Received",
                           "Return-Path",
                           "From",
                           "To",
                           "Subject",
                           "Date",
                           "Message-ID",
                           "MIME-Version",
                           "Content-Type",
                           "Content-Transfer-Encoding",
                           "X-Mailer",
                           "DKIM-Signature",
                           "List-Id",
                           "X-Spam-Score"};
    for (const char* name : names) {
        m.Headers.push_back(std::string(name) + ": value of the header line " + std::to_string(n));
    }
    const std::string line(68, 'x');
    // Each 68-character line counts 70 bytes with its line ending. Lines are added while the count
    // is below 4096: 58 lines reach 4060, so a 59th is added and the body counts 4130 bytes.
    for (size_t size = 0; size < 4096; size += line.size() + 2) m.Body.push_back(line);
    return m;
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::string folder =
        argc > 2 ? argv[2] : (std::filesystem::temp_directory_path() / "store_bench").string();
    // Whatever is already in the folder is deleted, so the mailbox always starts empty. This also
    // applies to a folder given on the command line.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string big = folder + "/Big.prm", other = folder + "/Other.prm";
    std::printf("%d messages in %s\n", count, folder.c_str());

    TDataMain data;
    TQDBRef box;
    if (!data.OpenMailbox(big, "bench", box)) return 1;
    Stamp start;
    // The cost of one message must not follow the mailbox's size: the first 1,000 are
    // timed against the last 1,000.
    const int window = std::min(1000, count / 2);
    // `early` is stamped here, just before the loop, so the first window includes the first
    // AddMessage.
    Stamp early, late;
    double earlyUs = 0, earlyCpuUs = 0;
    for (int i = 0; i < count; ++i) {
        // The late stamp is taken before message count − window is stored, so the late window
        // covers exactly the last `window` messages.
        if (i == count - window) late = Stamp();
        // TCommit::Later defers the commit. The single CommitMailbox below is timed on its own.
        if (!data.AddMessage(*box, TypicalMessage(i), "", nullptr, TCommit::Later)) return 1;
        // Once `window` messages are stored, the early per-message averages are fixed.
        if (i + 1 == window) {
            earlyUs = Elapsed(early) * 1e6 / window;
            earlyCpuUs = CpuSeconds(early) * 1e6 / window;
        }
    }
    const double lateUs = Elapsed(late) * 1e6 / window;
    const double lateCpuUs = CpuSeconds(late) * 1e6 / window;
    Report("store all (no commit)", start, count);
    std::printf("  per message: first %d %.2f us (cpu %.2f), last %d %.2f us (cpu %.2f)\n", window,
                earlyUs, earlyCpuUs, window, lateUs, lateCpuUs);
    // A ratio near 1 means storing one message costs the same in a full mailbox as in an empty
    // one.
    std::printf("  ratio last/first: wall %.2f  cpu %.2f\n", lateUs / earlyUs,
                lateCpuUs / earlyCpuUs);
    start = Stamp();
    data.CommitMailbox(*box);
    Report("commit the mailbox once", start, 0);
    start = Stamp();
    data.CloseMailbox(box);
    Report("close", start, 0);

    start = Stamp();
    // Reopened after the close, so listing and reading are timed on a freshly opened mailbox.
    if (!data.OpenMailbox(big, "bench", box)) return 1;
    Report("open", start, 0);
    int unread = 0;
    start = Stamp();
    // The callback gets each key and its header-only record. The unread tally is printed at the
    // end.
    const bool listed = data.ListMessages(
        *box, [&](const std::string&, cPR3Message& header) { unread += header.IsRead ? 0 : 1; });
    if (!listed) return 1;
    Report("list the mailbox (header-only)", start, count);
    cPR3Message rec;
    start = Stamp();
    size_t lines = 0;
    for (int i = 0; i < count; ++i) {
        // Messages are fetched one by one by position 0..count−1. The body-line total is printed
        // at the end.
        if (!data.FetchMessage(*box, "", i, true, rec)) return 1;
        lines += rec.Body.size();
    }
    Report("read all in full", start, count);

    start = Stamp();
    // A further `window` messages, numbered from `count` so their Message-IDs stay distinct. Each
    // commits at once, for comparison with the deferred store above.
    for (int i = 0; i < window; ++i) {
        if (!data.AddMessage(*box, TypicalMessage(count + i), "", nullptr, TCommit::Now)) return 1;
    }
    Report("store more, each committed", start, window);

    TQDBRef target;
    if (!data.OpenMailbox(other, "bench", target)) return 1;
    std::vector<std::string> keys = box->GetKeyList();
    // At most 1,000 keys, or fewer if the mailbox holds fewer.
    keys.resize(std::min<size_t>(keys.size(), 1000));
    start = Stamp();
    if (!data.MoveMessageBatch(*box, *target, false, true, keys)) return 1;
    Report("move 1,000 (one commit of both)", start, static_cast<int>(keys.size()));
    start = Stamp();
    // Closes both `box` and `target`.
    data.CloseAllMailboxes();
    Report("close both", start, 0);
    std::printf("(%d unread, %zu body lines read)\n", unread, lines);
    std::filesystem::remove_all(folder);
    return 0;
}
