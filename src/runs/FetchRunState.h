// State of a fetch run shared by its source files (private to the fetch run).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "personal/cAccounts.h"
#include "rules/IncomingRules.h"
#include "runs/FetchRun.h"

// The account being fetched.
struct TFetchRun::TAccountState {
    std::string Name;
    cAccount Settings;
    // Every message of the server was handled (or listed as already downloaded) without
    // error or Stop, and every id was listed: the run may forget ids that are gone.
    bool Complete = false;
    bool IdsListed = true;  // false once the server refused UIDL
    // Ids of the messages this session stored and deleted on a server that deletes
    // after fetching; kept as pending until the server confirms with QUIT.
    std::vector<std::string> DeletedIds;
    // Each id this session met on a server that keeps its mail: the first message with
    // it and whether that one was new. A server may give several messages one id.
    struct TFirstWithId {
        uint32_t Number;
        bool New;
    };
    std::unordered_map<std::string, TFirstWithId> FirstWithId;
    // Ids the server's listing gives to more than one message. On a server that deletes
    // after fetching, a pending deletion of such an id cannot tell which of them was
    // stored: they are fetched again rather than deleted unseen.
    std::unordered_set<std::string> SharedIds;
};

// The incoming rules as read when the run was created, and the folders they refer to.
class TIncomingRuleSet {
  public:
    TIncomingRuleSet(const std::string& rulesFile, const cRuleFolders& ruleFolders)
        : list(rulesFile), folders(ruleFolders) {}
    cIncomingRuleList list;
    cRuleFolders folders;
};
