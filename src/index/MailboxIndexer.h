// Brings the index of one mailbox in step with the mailbox on disk: messages gone are
// taken out, new ones and changed ones are read and put in, and the stamp of the state
// that was read is recorded last. Work is committed in batches, so a sync cut off at any
// moment (a kill, a stop) keeps what it did and the next sync goes on from there; until a
// sync ends, the recorded stamp is the old one and the index does not answer for the
// mailbox.
//
// A mailbox the index cannot read whole (protected by a password, damaged, holding a
// message that cannot be read) is recorded as not indexed, so a search reads it itself.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

class TSearchIndex;

// What a sync read: messages and the bytes of folded text it put in the index.
struct TSyncStats {
    int Messages = 0;
    int64_t TextBytes = 0;
};

struct TSyncControl {
    const std::atomic<bool>* Stop = nullptr;  // may be null
    // Told the messages read so far and the number there are (may be empty).
    std::function<void(int done, int total)> Progress;
    TSyncStats* Stats = nullptr;  // may be null; added to
};

enum class TSyncResult { InStep, Synced, NotIndexed, Stopped, Gone };

TSyncResult SyncMailbox(TSearchIndex& index, const std::string& path,
                        const TSyncControl& control = {});
