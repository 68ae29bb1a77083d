// Retrieves every message of a local Dovecot maildir with TZavPOP and then with mpop,
// and prints messages per second for both, their ratio and our peak memory.
//   pop3_bench [MESSAGES [TOTAL_MB]]      (defaults: 5000 messages, 250 MB)
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "BenchSupport.h"
#include "MpopSupport.h"

#include "transport/TZavPOP.h"
#include "transport/fixtures/DovecotFixture.h"

namespace {

using bench::Clock;
using bench::PeakKb;
using bench::ResetPeak;
using bench::Seconds;

// Mixed sizes: mostly small mail, some larger, a few big attachments, scaled so the
// whole set is about `totalBytes`.
std::vector<size_t> MessageSizes(size_t count, size_t totalBytes) {
    std::mt19937 random(42);
    std::vector<double> weights(count);
    for (size_t i = 0; i < count; ++i) {
        int kind = static_cast<int>(random() % 100);
        double base = kind < 80   ? 4 + random() % 30
                      : kind < 98 ? 100 + random() % 400
                                  : 1500 + random() % 3000;
        weights[i] = base;
    }
    double sum = 0;
    for (double w : weights) sum += w;
    std::vector<size_t> sizes;
    for (double w : weights)
        sizes.push_back(std::max<size_t>(300, static_cast<size_t>(w / sum * totalBytes)));
    return sizes;
}

std::string MessageText(size_t index, size_t bytes) {
    std::string text = "From: bench@example.org\nTo: you@example.org\nSubject: message " +
                       std::to_string(index) + "\n\n";
    static const std::string kLine =
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor\n";
    for (size_t n = 0; text.size() < bytes; ++n) text += n % 40 == 7 ? ".dotted line\n" : kLine;
    return text;
}

double FetchWithTZavPOP(const DovecotFixture& server, uint32_t count, uint64_t& bytes) {
    TZavPOP pop;
    pop.Host = "127.0.0.1";
    pop.Port = std::to_string(server.Pop3Port());
    pop.UserId = server.User();
    pop.UserPasswd = server.Password();
    auto start = Clock::now();
    if (!pop.Connect() || !pop.Login() || !pop.Stat() || pop.MessageCount() < count)
        throw std::runtime_error("login failed: " + pop.LastReplyText());
    for (uint32_t i = 1; i <= count; ++i) {
        auto message = pop.RetrieveRaw(i);
        if (!message) throw std::runtime_error("RETR failed: " + pop.LastReplyText());
        // Each line as sent: its text, CR LF (Raw holds an LF per line).
        bytes += message->Raw.size() +
                 static_cast<uint64_t>(std::count(message->Raw.begin(), message->Raw.end(), '\n'));
    }
    pop.Quit();
    return Seconds(start);
}

double FetchWithMpop(const DovecotFixture& server, const std::string& dir) {
    const std::string conf = bench::WriteMpopConfig(server, dir);
    fixture::ChildProcess mpop;
    auto start = Clock::now();
    mpop.Start({"/usr/bin/mpop", "-C", conf, "-q", "bench"}, dir + "/mpop.log");
    int status = mpop.WaitExit(std::chrono::minutes(30));
    double seconds = Seconds(start);
    if (status != 0)
        throw std::runtime_error("mpop failed:\n" + fixture::ReadFile(dir + "/mpop.log"));
    return seconds;
}

}  // namespace

int main(int argc, char** argv) try {
    const uint32_t count = argc > 1 ? static_cast<uint32_t>(std::stoul(argv[1])) : 5000;
    const size_t totalMb = argc > 2 ? std::stoul(argv[2]) : 250;
    DovecotFixture server;
    std::vector<size_t> sizes = MessageSizes(count, totalMb * 1024 * 1024);
    for (uint32_t i = 0; i < count; ++i) server.AddMessage(MessageText(i, sizes[i]));
    const size_t largest = *std::max_element(sizes.begin(), sizes.end());

    uint64_t warm = 0;  // the first login makes Dovecot index the maildir: not ours to time
    FetchWithTZavPOP(server, std::min<uint32_t>(count, 1), warm);

    ResetPeak();
    const long before = PeakKb();
    uint64_t bytes = 0;
    double ours = FetchWithTZavPOP(server, count, bytes);
    const long peak = PeakKb();

    // mpop delivers into a maildir in memory, so both sides measure the transfer, not
    // the disk.
    fixture::FixtureDir scratch("prmpop", "/dev/shm");
    double theirs = FetchWithMpop(server, scratch.path());

    std::printf("messages: %u, %.1f MB, largest %.2f MB\n", count, bytes / 1048576.0,
                largest / 1048576.0);
    std::printf("TZavPOP: %8.1f messages/s  %7.1f MB/s  (%.2f s)\n", count / ours,
                bytes / 1048576.0 / ours, ours);
    std::printf("mpop:    %8.1f messages/s  %7.1f MB/s  (%.2f s)\n", count / theirs,
                bytes / 1048576.0 / theirs, theirs);
    std::printf("ratio TZavPOP/mpop: %.2f\n", theirs / ours);
    std::printf(
        "peak resident memory while fetching: %.1f MB (%.1f MB before; %.1f x the largest "
        "message)\n",
        peak / 1024.0, before / 1024.0, (peak - before) * 1024.0 / static_cast<double>(largest));
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "pop3_bench: %s\n", e.what());
    return 1;
}
