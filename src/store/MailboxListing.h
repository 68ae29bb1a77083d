// Header-only reading of stored messages: what a mailbox listing needs of each message
// (the texts, flags and date, never the body, header lines or attachment list).
#pragma once

#include <functional>
#include <string>

#include "store/cPR3Message.h"

class TQDB;

// Reads the current item of `engine` header-only into `rec` (its lists stay empty). Where
// the item is stored uncompressed only its first bytes are read from the file. `buffer` is
// scratch space, reused between calls. Throws EMessageRecord for an item too short for its
// header, and the engine's EQDB errors.
void ReadMessageHeader(TQDB& engine, std::string& buffer, cPR3Message& rec);

// Receives one message of a listing: its key and its header-only record, which the
// visitor may take texts from (the record is refilled for the next message).
using TMessageHeaderVisitor = std::function<void(const std::string& key, cPR3Message& rec)>;

// Receives a message that cannot be read: its key and why.
using TUnreadableVisitor = std::function<void(const std::string& key, const std::string& why)>;

// Calls `take` for every message of `engine` in key order, header-only, holding one record
// at a time, and returns their number. A message that cannot be read goes to
// `unreadable` and the listing goes on; without it, throws as ReadMessageHeader at the
// first such message (the messages before it were passed).
int ListMessageHeaders(TQDB& engine, const TMessageHeaderVisitor& take,
                       const TUnreadableVisitor& unreadable = {});
