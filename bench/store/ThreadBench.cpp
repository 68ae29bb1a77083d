// Grouping a listing into conversations: the time to thread 100,000 and 1,000,000 header
// rows, the time one arriving message takes to join its thread, and the index's bytes per
// message. Prints figures; build in Release.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "../BenchSupport.h"
#include "store/ConversationList.h"
#include "store/TDataMain.h"
#include "store/ThreadIndex.h"

namespace {

// Header rows as a listing holds them: a third start a conversation, the rest answer a
// message of one (References up to 12 ids deep), a few answers carry no references.
struct TRows {
    std::vector<std::string> id, inReplyTo, references, subject;
    std::vector<double> date;
};

TRows MakeRows(size_t count) {
    TRows r;
    std::mt19937 random(7);
    std::vector<size_t> starts;
    for (size_t i = 0; i < count; ++i) {
        r.id.push_back("<" + std::to_string(i) + ".x7q2k9w3@mail.example.org>");
        r.date.push_back(45000.0 + static_cast<double>(i) / 1000.0);
        const bool start = starts.empty() || random() % 3 == 0;
        if (start) {
            starts.push_back(i);
            r.inReplyTo.emplace_back();
            r.references.emplace_back();
            r.subject.push_back("Topic number " + std::to_string(starts.size()));
            continue;
        }
        // Answer a recent message: its parent's chain plus the parent, cut to 12 ids.
        const size_t parent = i - 1 - random() % std::min<size_t>(i, 50);
        std::string refs = r.references[parent];
        if (std::count(refs.begin(), refs.end(), '<') >= 12) refs.erase(0, refs.find(' ') + 1);
        refs += (refs.empty() ? "" : " ") + r.id[parent];
        const bool bare = random() % 20 == 0;
        r.inReplyTo.push_back(bare ? "" : r.id[parent]);
        r.references.push_back(bare ? "" : refs);
        r.subject.push_back("Re: " + r.subject[parent]);
    }
    return r;
}

void Fill(TThreadIndex& index, const TRows& r, size_t count) {
    index.Reserve(count);
    for (size_t i = 0; i < count; ++i) {
        index.Add(static_cast<int>(i), {r.id[i], r.inReplyTo[i], r.references[i], r.subject[i]});
    }
}

void Measure(const TRows& rows, size_t count) {
    std::vector<double> times, cpu;
    size_t threads = 0, bytes = 0;
    for (int run = 0; run < 5; ++run) {
        const auto start = bench::Clock::now();
        const std::clock_t cpuStart = std::clock();
        TThreadIndex index({"Re:", "FW:"});
        Fill(index, rows, count);
        threads = index.Threads([&rows](int slot) { return rows.date[static_cast<size_t>(slot)]; })
                      .size();
        times.push_back(bench::Seconds(start));
        cpu.push_back(static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
        bytes = index.MemoryBytes();
    }
    std::printf(
        "%zu messages: %zu threads, grouped in %.3f s (median of 5; %.3f s of CPU),"
        " index %.1f bytes a message\n",
        count, threads, bench::Median(times), bench::Median(cpu),
        static_cast<double>(bytes) / static_cast<double>(count));
}

void MeasureArrival(const TRows& rows, size_t count, size_t arriving) {
    TThreadIndex index;
    Fill(index, rows, count - arriving);
    const auto start = bench::Clock::now();
    for (size_t i = count - arriving; i < count; ++i) {
        index.Add(static_cast<int>(i),
                  {rows.id[i], rows.inReplyTo[i], rows.references[i], rows.subject[i]});
    }
    std::printf("a message arriving in %zu joins its thread in %.2f us\n", count - arriving,
                bench::Seconds(start) * 1e6 / static_cast<double>(arriving));
}

// A mailbox of `count` of these messages, opened and shown as conversations: the
// header-only read of every message and the grouping.
int MeasureMailbox(const TRows& rows, size_t count, const std::string& folder) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/Threads.prm";
    TDataMain data;
    TQDBRef box;
    if (!data.OpenMailbox(path, "bench", box)) return 1;
    for (size_t i = 0; i < count; ++i) {
        cPR3Message rec;
        pr3m_Init(rec);
        rec.Subject = rows.subject[i];
        rec.From = rec.FromName = "Ann Lee <ann@example.org>";
        rec.MessageId = rows.id[i];
        rec.InReplyTo = rows.inReplyTo[i];
        rec.References = rows.references[i];
        rec.Date = rows.date[i];
        rec.Body = {"A line of text."};
        if (!data.AddMessage(*box, rec, "", nullptr, TCommit::Later)) return 1;
    }
    data.CommitMailbox(*box);
    data.CloseMailbox(box);
    const auto start = bench::Clock::now();
    const std::clock_t cpuStart = std::clock();
    if (!data.OpenMailbox(path, "bench", box)) return 1;
    TConversationList list({"Re:", "FW:"});
    list.Load(*box, nullptr);
    std::printf("a mailbox of %zu opened as %zu conversations in %.3f s (%.3f s of CPU)\n", count,
                list.Threads().size(), bench::Seconds(start),
                static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC);
    data.CloseMailbox(box);
    std::filesystem::remove_all(folder);
    return 0;
}

}  // namespace

// Arguments: the size of the mailbox opened as conversations (default 100000; 0 for none),
// and the folder it is made in.
int main(int argc, char** argv) {
    const TRows rows = MakeRows(1000000);
    Measure(rows, 100000);
    Measure(rows, 1000000);
    MeasureArrival(rows, 100000, 1000);
    MeasureArrival(rows, 1000000, 1000);
    const size_t mailbox = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
    const std::string folder =
        argc > 2 ? argv[2] : (std::filesystem::temp_directory_path() / "thread_bench").string();
    return mailbox > 0 ? MeasureMailbox(rows, std::min(mailbox, rows.id.size()), folder) : 0;
}
