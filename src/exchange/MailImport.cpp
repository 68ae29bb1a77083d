/*
 * Imports messages from a mail source into a mailbox in committed batches, and exports a mailbox's
 * messages oldest first to a target. ImportMessages pulls messages one by one; StoreMessage
 * parses, converts and stores each without committing; TBatch counts what is pending and commits
 * when a limit is reached and once more at the end. Only committed messages count as Done.
 * ExportMessages lists dated keys, sorts them, then fetches, converts and writes each one. Both
 * report to the optional progress observer and turn an EExchangeFile into the summary's Failure.
 */
#include "exchange/MailImport.h"

#include <algorithm>
#include <utility>

#include "exchange/MessageExport.h"
#include "mime/TZavMsg.h"
#include "store/AttachmentFiles.h"
#include "store/MessageConversion.h"

namespace {

// An empty string counts as blank.
bool IsBlank(const std::string& text) {
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Stores one message; false (with the reason in the summary) when it was skipped.
bool StoreMessage(TSourceMessage& message, TDataMain& data, TQDB& engine,
                  const TImportOptions& options, TExchangeSummary& summary) {
    if (IsBlank(message.Raw)) {
        summary.Skip(message.Name + ": empty message");
        return false;
    }
    TZavMsg msg;
    msg.ParseRaw(message.Raw);
    // The raw bytes are not needed again: the record is made without them beside it.
    std::string().swap(message.Raw);
    // Taken before `msg` is moved into ConvertMessage.
    const TLines cuts = std::move(msg.ParseNotes);
    TConvertedMessage converted = ConvertMessage(std::move(msg), "");
    converted.Record.IsRead = message.IsRead;
    // Listed beside the mailbox until the commit: files of messages a killed import never
    // committed are removed at the mailbox's next open.
    if (!SaveAttachments(converted, options.AttachmentsDir, TAttachmentFlush::WithCommit,
                         data.NewFilesRecord(engine))) {
        summary.Skip(message.Name + ": its attachments could not be saved");
        return false;
    }
    if (!data.AddMessage(engine, converted.Record, "", nullptr, TCommit::Later)) {
        summary.Skip(message.Name + ": could not be stored");
        return false;
    }
    // Notes and cuts are reported only for messages that were stored.
    for (const std::string& note : message.Notes) summary.Note(message.Name + ": " + note);
    for (const std::string& cut : cuts) summary.Alter(message.Name + ": " + cut);
    return true;
}

// Counts the messages and bytes stored since the last commit, and turns them into Done only once a
// commit succeeds.
class TBatch {
  public:
    TBatch(TDataMain& data, TQDB& engine, TExchangeSummary& summary, IExchangeProgress* progress)
        : data_(data), engine_(engine), summary_(summary), progress_(progress) {}
    void Add(size_t bytes) {
        ++messages_;
        bytes_ += bytes;
    }
    bool Full(const TImportOptions& options) const {
        // Either limit is enough; for example, with BatchBytes 1000000, three messages of 400000
        // bytes commit after the third.
        return messages_ >= options.BatchMessages || bytes_ >= options.BatchBytes;
    }
    int Pending() const { return messages_; }
    bool Commit() {
        if (messages_ == 0) return true;
        if (!data_.CommitMailbox(engine_)) {
            summary_.Failure = "the mailbox could not be committed; " + std::to_string(messages_) +
                               " messages stored since are lost";
            // Reset so that the final Commit in ImportMessages does not count or report the lost
            // messages again.
            messages_ = 0;
            return false;
        }
        summary_.Done += messages_;
        if (progress_) progress_->Committed(summary_.Done);
        messages_ = 0;
        bytes_ = 0;
        return true;
    }

  private:
    TDataMain& data_;
    TQDB& engine_;
    TExchangeSummary& summary_;
    IExchangeProgress* progress_;
    int messages_ = 0;
    size_t bytes_ = 0;
};

}  // namespace

TExchangeSummary ImportMessages(IMailSource& source, TDataMain& data, TQDB& engine,
                                const TImportOptions& options, IExchangeProgress* progress) {
    TExchangeSummary summary;
    TBatch batch(data, engine, summary, progress);
    TSourceMessage message;
    try {
        while (!(progress && progress->CancelRequested()) && source.Next(message)) {
            // Measured here because StoreMessage empties Raw.
            const size_t bytes = message.Raw.size();
            if (StoreMessage(message, data, engine, options, summary)) batch.Add(bytes);
            // A failed commit ends the loop; Failure already holds the reason.
            if (batch.Full(options) && !batch.Commit()) break;
            // Counts both committed and pending messages.
            if (progress) progress->Progress(summary.Done + batch.Pending(), source.Fraction());
        }
        summary.Cancelled = progress && progress->CancelRequested();
    } catch (const EExchangeFile& e) {
        summary.Failure = e.what();
    }
    // Runs after a cancel or an EExchangeFile as well, keeping whatever was stored before; after a
    // failed commit it does nothing, because the counter was reset.
    batch.Commit();
    // The source's own problems are added as skips once the run is over.
    for (const std::string& problem : source.Problems()) summary.Skip(problem);
    return summary;
}

namespace {

struct TDatedKey {
    double Date;
    std::string Key;
};

std::vector<TDatedKey> OldestFirst(TDataMain& data, TQDB& engine, TExchangeSummary& summary) {
    std::vector<TDatedKey> keys;
    const bool complete = data.ListMessages(engine, [&](const std::string& key, cPR3Message& m) {
        keys.push_back({m.Date, key});
    });
    // The export goes on with the keys that were listed.
    if (!complete) summary.Note("the mailbox could not be read to its end");
    // Ties in date are ordered by key, so equal dates export in a fixed order.
    std::stable_sort(keys.begin(), keys.end(), [](const TDatedKey& a, const TDatedKey& b) {
        return a.Date != b.Date ? a.Date < b.Date : a.Key < b.Key;
    });
    return keys;
}

}  // namespace

TExchangeSummary ExportMessages(TDataMain& data, TQDB& engine, IExportTarget& target,
                                IExchangeProgress* progress) {
    TExchangeSummary summary;
    const std::vector<TDatedKey> keys = OldestFirst(data, engine, summary);
    cPR3Message rec;
    try {
        for (const TDatedKey& entry : keys) {
            if (progress && progress->CancelRequested()) {
                summary.Cancelled = true;
                break;
            }
            // An unreadable message is skipped and the export continues.
            if (!data.FetchMessage(engine, entry.Key, -1, true, rec)) {
                summary.Skip(entry.Key + ": could not be read");
                continue;
            }
            const TExportedMessage exported = ExportMessage(rec);
            target.Write(entry.Key, rec, exported.Lines);
            for (const std::string& note : exported.Notes) summary.Note(entry.Key + ": " + note);
            ++summary.Done;
            if (progress) {
                // `keys` cannot be empty inside the loop, so the division is safe.
                progress->Progress(summary.Done, static_cast<double>(summary.Done) /
                                                     static_cast<double>(keys.size()));
            }
        }
        // Also reached after a cancel, so a cancelled target is still finished; it is skipped only
        // when an exception is thrown.
        target.Finish();
    } catch (const EExchangeFile& e) {
        summary.Failure = e.what();
    }
    return summary;
}
