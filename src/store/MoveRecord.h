// The record of a move of messages between two mailboxes while it is made durable.
//
// A move changes two files, committed one after the other: the target first (so a crash
// never leaves a message in neither), then the source. The record is written beside both
// mailboxes ("<mailbox>.moving") before the target's commit and removed after the
// source's. A program killed in between leaves it, and the next open of either mailbox
// finishes the move: each message the target holds as it was moved leaves the source;
// a message the target does not hold stays where it was (the move never reached it).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "store/cPR3Message.h"

struct TMoveRecord {
    std::string Source;  // the mailbox paths as they were opened
    std::string Target;
    std::vector<std::pair<std::string, std::string>> Keys;  // (key in source, key in target)
};

// Where the record of a move from or to `mailbox` lies.
std::string MoveRecordFileOf(const std::string& mailbox);

// Writes the record beside both mailboxes, each copy complete and flushed before this
// returns. False (nothing written) when a record already lies beside either of them: a
// move that could not be finished yet is never overwritten. Throws EFileError.
bool WriteMoveRecord(const TMoveRecord& record);

// The record beside `mailbox`; false when there is none or it cannot be read (a record
// is written whole or not at all, so a damaged one was made by no move of ours).
bool ReadMoveRecord(const std::string& mailbox, TMoveRecord& record);

// Removes both copies; a copy already gone is no failure.
void RemoveMoveRecord(const TMoveRecord& record);

// Whether `inTarget` is the message `inSource` as a move stored it: every field, list
// and flag alike except the read mark (which the target may have changed since).
bool SameMovedMessage(const cPR3Message& inSource, const cPR3Message& inTarget);
