/*
 * Builds the import and export jobs that the progress window runs on its worker thread. Each job
 * captures its arguments by value and opens the mailbox through a JobMailbox, which owns its own
 * data module and engine handle. It passes both to the core import or export routine together with
 * the window's progress observer, and returns that routine's summary.
 */
#include "ui/exchange/ExchangeJobs.h"

#include <memory>

#include "exchange/MailImport.h"
#include "exchange/MailWriters.h"
#include "exchange/MaildirReader.h"
#include "exchange/MboxReader.h"

namespace {

// A mailbox opened by a job's own data module; closed (written back) at the end.
class JobMailbox {
  public:
    // Throwing lets the progress window's catch turn a mailbox that cannot be opened into the
    // summary's Failure.
    JobMailbox(const std::string& path, TQDBOpenMode mode) {
        if (!data_.OpenMailbox(path, "Exchange", engine_, mode)) {
            throw EExchangeFile("cannot open the mailbox " + path);
        }
    }
    // The destructor also runs when a job throws midway, so the mailbox is closed on every path
    // out.
    ~JobMailbox() { data_.CloseAllMailboxes(); }
    TDataMain& Data() { return data_; }
    TQDB& Engine() { return *engine_; }
    bool Close() { return data_.CloseMailbox(engine_); }

  private:
    TDataMain data_;
    TQDBRef engine_;
};

}  // namespace

TExchangeJob ImportJob(TExchangeKind kind, std::string source, std::string mailbox,
                       std::string attachmentsDir) {
    return [=](IExchangeProgress& progress) {
        std::unique_ptr<IMailSource> reader;
        // Every kind other than a Maildir folder is read as an mbox file in the mboxrd variant.
        if (kind == TExchangeKind::MaildirFolder) {
            reader = std::make_unique<TMaildirReader>(source);
        } else {
            reader = std::make_unique<TMboxReader>(source, TMboxVariant::Mboxrd);
        }
        JobMailbox box(mailbox, TQDBOpenMode::ReadWrite);
        TImportOptions options;
        options.AttachmentsDir = attachmentsDir;
        TExchangeSummary summary =
            ImportMessages(*reader, box.Data(), box.Engine(), options, &progress);
        // Close is called here so its result can be reported. A failure already set by the import
        // is kept rather than replaced.
        if (!box.Close() && summary.Failure.empty()) {
            summary.Failure = "the mailbox could not be written back";
        }
        return summary;
    };
}

TExchangeJob ExportJob(TExchangeKind kind, std::string mailbox, std::string target) {
    return [=](IExchangeProgress& progress) {
        JobMailbox box(mailbox, TQDBOpenMode::ReadOnly);
        // Every kind other than EmlFolder is written as a single mbox file.
        if (kind == TExchangeKind::EmlFolder) {
            TEmlExportTarget eml(target);
            return ExportMessages(box.Data(), box.Engine(), eml, &progress);
        }
        TMboxExportTarget mbox(target, TMboxVariant::Mboxrd);
        return ExportMessages(box.Data(), box.Engine(), mbox, &progress);
    };
}
