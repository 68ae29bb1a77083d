// Search speed: the subject, sender and body of every message of a big mailbox, without
// case (the usual search) and with it, for a word a few messages hold and one none does.
// Bodies are about 4 KB of varied words; every fifth holds accented words (the Unicode
// fold), every tenth is HTML (the markup is dropped before the test).
//
//   find_bench [COUNT] [FOLDER]      defaults: 100000 messages, a folder under /tmp
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>

#include "find/MessageFinder.h"
#include "qdb/TQDB.h"
#include "store/TDataMain.h"

namespace {

const char* const kWords[] = {"the",      "report",  "meeting", "budget",   "project",  "deadline",
                              "review",   "figures", "please",  "attached", "thanks",   "regards",
                              "schedule", "client",  "update",  "draft",    "tomorrow", "invoice",
                              "team",     "office",  "numbers", "quarter",  "plan",     "week"};
const char* const kAccented[] = {"été", "café", "Straße", "déjà", "naïve", "Ærø", "привет"};

cPR3Message BenchMessage(int n, std::mt19937& rng) {
    cPR3Message m;
    pr3m_Init(m);
    m.Subject = "Quarterly figures and the plan for next week, part " + std::to_string(n);
    m.From = "Ann Lee <ann.lee" + std::to_string(n % 50) + "@example.org>";
    m.FromName = "Ann Lee";
    m.IsHtml = n % 10 == 0;
    std::uniform_int_distribution<size_t> word(0, std::size(kWords) - 1);
    std::uniform_int_distribution<size_t> accent(0, std::size(kAccented) - 1);
    size_t size = 0;
    while (size < 4096) {
        std::string line = m.IsHtml ? "<p class=\"body\">" : "";
        while (line.size() < 68) {
            line += n % 5 == 0 && line.size() % 7 == 0 ? kAccented[accent(rng)] : kWords[word(rng)];
            line += ' ';
        }
        if (m.IsHtml) line += "<b>more</b></p>";
        size += line.size() + 2;
        m.Body.push_back(std::move(line));
    }
    // One message in a thousand holds the word looked for.
    if (n % 1000 == 7) m.Body.push_back("The Rendezvous is moved to Friday.");
    return m;
}

struct Stamp {
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    std::clock_t cpu = std::clock();
};

void Search(const char* what, const TFindCriteria& criteria, const std::string& path) {
    TMessageFinder finder;
    Stamp start;
    finder.Start(criteria, {{path, "Big", 6}});
    finder.Wait();
    const TFindProgress found = finder.Take();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start.wall).count();
    const double cpu = static_cast<double>(std::clock() - start.cpu) / CLOCKS_PER_SEC;
    std::printf("%-44s wall %7.3f s  cpu %7.3f s  %6zu found of %d%s\n", what, wall, cpu,
                found.Found.size(), found.Searched, found.Errors.empty() ? "" : "  ERRORS");
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::string folder =
        argc > 2 ? argv[2] : (std::filesystem::temp_directory_path() / "find_bench").string();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string path = folder + "/Big.prm";
    std::printf("%d messages in %s\n", count, folder.c_str());
    {
        TDataMain data;
        TQDBRef box;
        if (!data.OpenMailbox(path, "bench", box)) return 1;
        std::mt19937 rng(1);
        for (int i = 0; i < count; ++i) {
            if (!data.AddMessage(*box, BenchMessage(i, rng), "", nullptr, TCommit::Later)) return 1;
        }
        data.CloseMailbox(box);
    }
    std::printf("mailbox file: %.1f MB\n",
                static_cast<double>(std::filesystem::file_size(path)) / 1e6);
    // The first pass also brings the file into the page cache.
    Search("subject+sender+body, no case, rare word", {"rendezvous", true, true, true, false},
           path);
    Search("subject+sender+body, no case, rare word", {"rendezvous", true, true, true, false},
           path);
    Search("subject+sender+body, no case, absent", {"zyzzyva", true, true, true, false}, path);
    Search("subject+sender+body, no case, accented", {"ÉTÉ", true, true, true, false}, path);
    Search("subject+sender+body, with case, rare word", {"Rendezvous", true, true, true, true},
           path);
    Search("subject only, no case", {"part 99999", true, false, false, false}, path);
    std::filesystem::remove_all(folder);
    return 0;
}
