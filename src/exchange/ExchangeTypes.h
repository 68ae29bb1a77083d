// What the mail import and export routines share: the mbox variants, the progress
// observer and the summary of one run.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// How body lines that begin with "From " are protected from being read as separators.
// mboxrd quotes every line of the form ">*From " with one more ">" (and unquotes by
// removing one), so any body survives a round trip. mboxo quotes only "From " itself and
// unquotes only ">From ", so a body line ">From " comes back as "From ".
enum class TMboxVariant { Mboxrd, Mboxo };

// A source or target that cannot be opened, read or written at all. Problems with single
// messages are not thrown: they are counted in the summary.
class EExchangeFile : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Watches a running import or export. Called on the thread that runs it.
class IExchangeProgress {
  public:
    virtual ~IExchangeProgress() = default;
    // After each message: messages done so far, and the share of the source read (0..1
    // for an import of a file or folder, messages done / messages in the mailbox for an
    // export).
    virtual void Progress(int done, double fraction) = 0;
    // An import made its first `done` messages durable (a batch was committed).
    virtual void Committed(int done) { (void)done; }
    // Asked between messages; true ends the run after what is already stored or written.
    virtual bool CancelRequested() = 0;
};

// The outcome of one run. `Done` counts only what was stored (an import: committed to the
// mailbox) or written; every message that was not, or was only partly, has one line in
// `Problems` that names it and says why.
struct TExchangeSummary {
    int Done = 0;
    int Skipped = 0;
    int Altered = 0;  // stored, but not as they came (a field cut to the record's limit)
    std::vector<std::string> Problems;
    bool Cancelled = false;
    // A failure that ended the run early (the mailbox could not be committed, the target
    // could not be written); empty when the run reached its end or was cancelled.
    std::string Failure;

    void Skip(std::string reason) {
        ++Skipped;
        Problems.push_back(std::move(reason));
    }
    void Note(std::string problem) { Problems.push_back(std::move(problem)); }
    void Alter(std::string problem) {
        ++Altered;
        Problems.push_back(std::move(problem));
    }
};
