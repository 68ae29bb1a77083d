// postrider-cli mailbox import-mbox|import-maildir|export-mbox|export-eml: moves mail in
// and out of a mailbox in the formats other mail programs read and write.
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <memory>

#include "app/AtomicFile.h"
#include "app/Locations.h"
#include "app/Utils.h"
#include "cli/CliMailboxOpen.h"
#include "cli/Commands.h"
#include "exchange/MailImport.h"
#include "exchange/MailWriters.h"
#include "exchange/MaildirReader.h"
#include "exchange/MboxReader.h"

namespace {

// A progress line on standard error, rewritten in place, only when that is a terminal.
class TerminalProgress : public IExchangeProgress {
  public:
    // Whether to draw is fixed at construction by whether file descriptor 2 is a terminal, so
    // redirected or piped runs print no progress.
    explicit TerminalProgress(const char* verb) : verb_(verb), shown_(::isatty(2) == 1) {}
    ~TerminalProgress() override {
        // Ends the rewritten line with a newline only if something was drawn, so later output
        // starts on a fresh line.
        if (shown_ && drawn_) std::cerr << '\n';
    }
    void Progress(int done, double fraction) override {
        // Redraws at done 0, 50, 100 and so on. The "\r" returns to the start of the line; a
        // fraction of 0.5 shows "( 50%)".
        if (!shown_ || done % 50 != 0) return;
        std::fprintf(stderr, "\r%s %d messages (%3d%%)", verb_, done,
                     static_cast<int>(fraction * 100));
        drawn_ = true;
    }
    // A command-line run is never cancelled from here; it goes to its end.
    bool CancelRequested() override { return false; }

  private:
    const char* verb_;
    bool shown_;
    bool drawn_ = false;
};

// Problems on standard error, one a line; the counts on standard output. A run that
// skipped anything, stored a message not as it came, or failed exits 1.
int Report(const char* verb, const TExchangeSummary& summary, bool closed) {
    for (const std::string& problem : summary.Problems) {
        std::cerr << "postrider-cli: " << EscapeControls(problem) << '\n';
    }
    std::cout << verb << ' ' << summary.Done << " messages, skipped " << summary.Skipped << '\n';
    // A failure text decides the status, but the problems and counts are printed first.
    if (!summary.Failure.empty()) return CliFailure(summary.Failure);
    // Example: 10 done, 0 skipped, 0 altered and a successful close give 0. One skipped message,
    // or a mailbox that could not be closed, gives 1.
    return summary.Skipped == 0 && summary.Altered == 0 && closed ? 0 : 1;
}

int Import(const std::string& mailbox, IMailSource& source) {
    cli::OpenedMailbox box(mailbox, false);
    TImportOptions options;
    options.AttachmentsDir = Locations().AttachmentsDir;
    TerminalProgress progress("imported");
    const TExchangeSummary summary =
        ImportMessages(source, box.Data(), box.Engine(), options, &progress);
    // The mailbox is closed before reporting, and a failed close makes the exit status 1 even when
    // every message was stored.
    const bool closed = box.Close();
    return Report("imported", summary, closed);
}

int Export(const std::string& mailbox, IExportTarget& target) {
    // Opened read-only, so exporting cannot change the mailbox.
    cli::OpenedMailbox box(mailbox, true, TQDBOpenMode::ReadOnly);
    TerminalProgress progress("exported");
    const TExchangeSummary summary = ExportMessages(box.Data(), box.Engine(), target, &progress);
    const bool closed = box.Close();
    return Report("exported", summary, closed);
}

}  // namespace

bool IsExchangeCommand(const std::string& command) {
    return command == "import-mbox" || command == "import-maildir" || command == "export-mbox" ||
           command == "export-eml";
}

int RunExchangeCommand(const CliArgs& args) {
    std::vector<std::string> plain;
    TMboxVariant variant = TMboxVariant::Mboxrd;
    // args[0] is the command word itself and lands in plain, so plain must hold exactly the
    // command, MAILBOX and PATH. --mboxo may come anywhere and switches from the mboxrd default.
    for (const std::string& a : args) {
        if (a == "--mboxo") {
            variant = TMboxVariant::Mboxo;
        } else if (a.rfind("--", 0) == 0) {
            return CliUsageError("unknown option '" + a + "'");
        } else {
            plain.push_back(a);
        }
    }
    // args[0] exists here because RunMailboxCommand calls this only after IsExchangeCommand
    // accepted args[0].
    if (plain.size() != 3) return CliUsageError("usage: mailbox " + args[0] + " MAILBOX PATH");
    const std::string& command = plain[0];
    const std::string& mailbox = plain[1];
    const std::string& path = plain[2];
    if (command == "import-mbox") {
        TMboxReader reader(path, variant);
        return Import(mailbox, reader);
    }
    if (command == "import-maildir") {
        TMaildirReader reader(path);
        return Import(mailbox, reader);
    }
    if (command == "export-mbox") {
        TMboxExportTarget target(path, variant);
        return Export(mailbox, target);
    }
    // The remaining exchange command is export-eml; the mbox variant does not apply to it or to
    // import-maildir.
    TEmlExportTarget target(path);
    return Export(mailbox, target);
}
