// What a search may ask of a search index before it reads a mailbox: the messages of one
// mailbox that may hold the text, in the mailbox's key order. The index answers only when
// it knows the mailbox as it is on disk now; otherwise the search reads every message, as
// it does without an index, so an index never changes what is found.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "find/MessageMatcher.h"

struct TIndexAnswer {
    // The candidates in key order. A sure one holds the text; one that is not sure is
    // tested against the message itself.
    std::vector<std::string> Keys;
    std::vector<bool> Sure;
};

class IFindIndex {
  public:
    virtual ~IFindIndex() = default;
    // The candidates of the mailbox at `path` for `criteria`, or nullopt when the index
    // cannot answer (the mailbox is not indexed as it is now, the text is too short).
    // Called from the search's own thread.
    virtual std::optional<TIndexAnswer> Lookup(const TFindCriteria& criteria,
                                               const std::string& path) = 0;
};
