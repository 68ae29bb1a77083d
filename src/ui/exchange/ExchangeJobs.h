// The background work behind File > Import... and Export...: each job opens the mailbox
// with a data module of its own (on the job's thread) and runs the core routine.
#pragma once

#include <string>

#include "exchange/ExchangeTypes.h"
#include "ui/exchange/TfrmExchangeProgress.h"

enum class TExchangeKind { MboxFile, MaildirFolder, EmlFolder };

// Imports the mbox file or Maildir folder `source` into the mailbox file `mailbox`,
// saving attachments into `attachmentsDir`.
TExchangeJob ImportJob(TExchangeKind kind, std::string source, std::string mailbox,
                       std::string attachmentsDir);
// Exports the mailbox file `mailbox` (read as committed) to an mbox file or a folder of
// .eml files `target`.
TExchangeJob ExportJob(TExchangeKind kind, std::string mailbox, std::string target);
