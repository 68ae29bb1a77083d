// Imports the messages of a source into a mailbox and exports a mailbox's messages.
#pragma once

#include <cstddef>
#include <string>

#include "exchange/ExchangeTypes.h"
#include "exchange/MailSource.h"
#include "exchange/MailWriters.h"
#include "store/TDataMain.h"

struct TImportOptions {
    std::string AttachmentsDir;  // where the messages' attachments are saved
    // The mailbox is committed after this many messages or stored bytes, whichever comes
    // first, and at the end: a killed import loses at most the batch in progress.
    int BatchMessages = 500;
    size_t BatchBytes = 32u << 20;
};

// Reads `source` to its end (or until the progress asks to cancel) and stores every
// message in `engine`, open in `data`: parsed, converted as a fetch converts it, its
// attachments saved, its read flag taken from the source. What was stored is committed
// also when the run is cancelled or ends in a failure. A message that cannot be parsed
// into anything, stored or have its attachments saved is skipped with its reason; the
// source's own faults are skipped entries too. Never throws for a message or a source:
// a source that cannot be read further, or a commit that fails, ends the run with
// `Failure` set (then `Done` counts only the messages committed before).
TExchangeSummary ImportMessages(IMailSource& source, TDataMain& data, TQDB& engine,
                                const TImportOptions& options, IExchangeProgress* progress);

// Writes every message of `engine` through ExportMessage to `target`, oldest first (by
// stored date, then key). Finishes the target also when cancelled, so what was written
// stays; a message that cannot be read is skipped with its reason. A target that fails
// ends the run with `Failure` set.
TExchangeSummary ExportMessages(TDataMain& data, TQDB& engine, IExportTarget& target,
                                IExchangeProgress* progress);
