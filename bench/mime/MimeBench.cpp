// Parse throughput over the real-mail corpus, side by side with GMime 3 doing the same
// work (headers decoded, every part decoded, text converted to UTF-8), and the peak
// memory of writing a message with a 10 MB attachment.
//
//   bench_mime [CORPUS_DIR] [MEGABYTES]     (Release build)
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "GMimeWork.h"
#include "app/AtomicFile.h"
#include "mime/TZavMsg.h"

namespace {

// Kilobytes of a "VmXXX:" line of /proc/self/status.
long StatusKb(const char* key) {
    // Reads /proc/self/status line by line and takes the first line that starts with `key`;
    // returns -1 when no line does.
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line)) {
        // std::stol skips the blanks after the key and stops at the " kB" unit, so "VmRSS:
        // 1234 kB" gives 1234.
        if (line.rfind(key, 0) == 0) return std::stol(line.substr(std::string(key).size()));
    }
    return -1;
}

// Writes 10 MB of random bytes to a temporary file, then measures how far the peak resident size
// rises while a message carrying that file is built into lines.
void MeasureWriterMemory() {
    const std::string path = "/tmp/bench_mime_attachment.bin";
    {
        std::mt19937 random(42);
        std::string data(10 * 1024 * 1024, '\0');
        // Random bytes give the attachment no pattern to shrink, so its encoded size stays close
        // to 10 MB; the generator's 32-bit result is cut to one byte.
        for (char& c : data) c = static_cast<char>(random());
        WriteFileAtomically(path, data, 0600);
    }
    // The resident size is read before the peak is reset, so it is the baseline that the peak is
    // compared with.
    const long before = StatusKb("VmRSS:");
    std::ofstream("/proc/self/clear_refs") << "5";  // restart the peak from here
    size_t lines = 0;
    {
        TZavMsg msg;
        msg.From = "ann@example.com";
        msg.SendTo = "bob@example.com";
        msg.Subject = "A large attachment";
        msg.Text = {"See the attachment."};
        msg.AttachedFiles.Add(path);
        TBuildOptions options;
        options.LocalHostName = "bench.local";
        const TLines built = msg.BuildMessageLines(options);
        lines = built.size();
    }
    const long peak = StatusKb("VmHWM:");
    std::remove(path.c_str());
    // The rise in kB over 10240 gives copies of the attachment: a 30720 kB rise prints 3.0.
    std::printf(
        "writer: 10 MB attachment -> %zu lines; peak memory %.1f MB above the %.1f MB "
        "before (%.1f copies of the attachment)\n",
        lines, (peak - before) / 1024.0, before / 1024.0, (peak - before) / 10240.0);
}

// Sums the sizes of what the parse produced, so the result is used and the parse cannot be
// optimised away.
size_t ParseOurs(const std::string& raw) {
    TZavMsg msg;
    msg.ParseRaw(raw);
    size_t touched = msg.Subject.size() + msg.From.size() + msg.Text.size();
    for (size_t i = 0; i < msg.AttachedFiles.Count(); ++i)
        touched += msg.AttachedFiles[i].Data.size();
    return touched;
}

size_t ParseGMime(const std::string& raw) {
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(raw.data(), raw.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    size_t touched = 0;
    // A message GMime cannot construct counts as zero bytes touched.
    if (message) {
        touched = bench::DecodeGMimeMessage(message);
        g_object_unref(message);
    }
    g_object_unref(parser);
    g_object_unref(stream);
    return touched;
}

// CPU seconds of this process: the machine is shared, so wall-clock time would measure
// the neighbours as well.
double CpuSeconds() {
    // CPU time of every thread of this process.
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

template <typename Parse>
double Throughput(const std::vector<std::string>& messages, size_t targetBytes, Parse parse,
                  size_t& touched) {
    size_t bytes = 0;
    const double start = CpuSeconds();
    // Repeats whole passes over the corpus until at least `targetBytes` are parsed, so the total
    // can exceed it by up to one pass; `messages` must not be empty or this never ends.
    while (bytes < targetBytes) {
        for (const std::string& raw : messages) {
            touched += parse(raw);
            bytes += raw.size();
        }
    }
    const double seconds = CpuSeconds() - start;
    // Megabytes per CPU second: 200 MB in 2.5 s gives 80.
    return bytes / 1e6 / seconds;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : PR_DEFAULT_CORPUS;
    const size_t megabytes = argc > 2 ? std::stoul(argv[2]) : 200;
    // Measured before the corpus is read, so the loaded messages are not part of the baseline.
    MeasureWriterMemory();
    std::vector<std::string> messages;
    size_t total = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        messages.push_back(ReadWholeFile(entry.path().string()));
        total += messages.back().size();
    }
    // Guards the throughput loops, which never end on an empty corpus.
    if (messages.empty()) {
        std::fprintf(stderr, "no messages in %s\n", dir.c_str());
        return 1;
    }
    std::printf("corpus: %zu messages, %.2f MB, parsed repeatedly to %zu MB\n", messages.size(),
                total / 1e6, megabytes);
    g_mime_init();
    size_t touchedOurs = 0, touchedGMime = 0;
    const double ours = Throughput(messages, megabytes * 1000000, ParseOurs, touchedOurs);
    const double gmime = Throughput(messages, megabytes * 1000000, ParseGMime, touchedGMime);
    g_mime_shutdown();
    std::printf(
        "parse throughput (MB per CPU second)\nTZavMsg::Parse: %8.1f MB/s\n"
        "GMime 3:        %8.1f MB/s\nratio:          %8.2f\n",
        ours, gmime, ours / gmime);
    // Divides by the pass count, target/total + 1: a 200 MB target over a 1.5 MB corpus runs 134
    // passes.
    std::printf("(decoded bytes touched per pass: ours %zu, GMime %zu)\n",
                touchedOurs / (megabytes * 1000000 / total + 1),
                touchedGMime / (megabytes * 1000000 / total + 1));
    return 0;
}
