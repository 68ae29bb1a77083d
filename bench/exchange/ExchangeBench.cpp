// Imports an mbox file into a fresh mailbox and exports it again, printing messages/s,
// MB/s and the peak memory, which must not grow with the file. Build the file from
// generated messages (see the project's README); it is not kept in the tree.
//
//   exchange_bench FILE.mbox [WORKDIR]
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "BenchSupport.h"
#include "exchange/MailImport.h"
#include "exchange/MboxReader.h"

namespace {

double FileMb(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<double>(info.st_size) / 1e6 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: exchange_bench FILE.mbox [WORKDIR]\n");
        return 2;
    }
    const std::string mbox = argv[1];
    const std::string work = argc > 2 ? argv[2] : "/tmp/exchange_bench";
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    try {
        const double mb = FileMb(mbox);
        TDataMain data;
        TQDBRef engine;
        if (!data.OpenMailbox(work + "/bench.prm", "bench", engine)) return 1;
        TMboxReader reader(mbox, TMboxVariant::Mboxrd);
        TImportOptions options;
        options.AttachmentsDir = work + "/attachments";
        auto start = bench::Clock::now();
        const TExchangeSummary in = ImportMessages(reader, data, *engine, options, nullptr);
        const double importSeconds = bench::Seconds(start);
        const long importPeak = bench::PeakKb();
        std::printf("import-mbox: %d messages, %.1f MB, skipped %d\n", in.Done, mb, in.Skipped);
        std::printf("  %8.1f messages/s  %7.1f MB/s  (%.2f s)  peak memory %.1f MB\n",
                    in.Done / importSeconds, mb / importSeconds, importSeconds,
                    importPeak / 1024.0);
        start = bench::Clock::now();
        TMboxExportTarget target(work + "/out.mbox", TMboxVariant::Mboxrd);
        const TExchangeSummary out = ExportMessages(data, *engine, target, nullptr);
        const double exportSeconds = bench::Seconds(start);
        std::printf("export-mbox: %d messages, %.1f MB\n", out.Done, FileMb(work + "/out.mbox"));
        std::printf("  %8.1f messages/s  (%.2f s)  peak memory %.1f MB\n", out.Done / exportSeconds,
                    exportSeconds, bench::PeakKb() / 1024.0);
        data.CloseAllMailboxes();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "exchange_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
