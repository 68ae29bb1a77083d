// Incoming rules: what a fetch does with each message on the server.
#pragma once

#include <string>

#include "rules/CriteriaMatches.h"
#include "rules/RuleFolders.h"
#include "rules/cRuleList.h"
#include "store/cPR3Message.h"

class IniFile;
class IPrompter;

// Incoming actions (a rule's "ActionType").
enum : int {
    iaDeleteFromServer = 0,      // not stored; deleted from the server
    iaDownloadTo = 1,            // stored into DownloadDestination
    iaDownloadKeepOnServer = 2,  // stored, never deleted from the server
    iaIgnore = 3,                // neither stored nor deleted
    iaPlaySound = 4,             // stored; SoundFile is played
    iaForward = 5,               // stored; a copy to ForwardAddress goes to "Unsent"
};

struct cIncomingRule {
    std::string Criteria;
    int CriteriaType = 0;
    int CriteriaField = 1;
    int ActionType = iaDownloadTo;
    // Relative to the mail folder in the file and in the list; a full path in the rule
    // that EvaluateIncomingRules returns.
    std::string DownloadDestination;
    std::string SoundFile;       // full path of a sound file
    std::string ForwardAddress;  // several addresses separated by ","

    // The seven keys, with "Criteria" empty, "CriteriaType" 0, "CriteriaField" 1 and
    // "ActionType" 1 when missing.
    static cIncomingRule Read(const IniFile& ini, const std::string& section);
    // Writes the seven keys in file order; texts are kept on one line.
    void Write(IniFile& ini, const std::string& section) const;
};

using cIncomingRuleList = cRuleList<cIncomingRule>;

// The process-wide list, over Locations().IncomingRulesFile (bound again, empty, when
// that path changes). It starts empty: a fetch run, the rules window and the rule
// commands Load() it first. Main thread only.
cIncomingRuleList& IncomingRules();

// "If the SUBJECT contains offer then Download to folder 'Junk'".
std::string DescribeIncomingRule(const cIncomingRule& rule);

// The first rule whose test passes decides; with none, the message is downloaded into the
// Inbox. The result's DownloadDestination is a full path. A matching rule whose mailbox
// file is missing (actions 1, 2, 5), or whose action is out of range, is reported through
// `prompter` and gives a download into the Inbox; a sound rule (4) whose mailbox is
// missing is reported too and still plays its sound, storing into the Inbox. The rule
// itself is kept.
cIncomingRule EvaluateIncomingRules(const cIncomingRuleList& rules, const cPR3Message& message,
                                    const cRuleFolders& folders, IPrompter& prompter);

// What the fetch run does with a message, given the rule that EvaluateIncomingRules chose.
struct cIncomingEffect {
    bool Store = false;             // add it to the rule's DownloadDestination
    bool DeleteFromServer = false;  // delete it on the server once stored (or at once)
    bool PlaySound = false;         // play the rule's SoundFile
    bool Forward = false;           // file MakeForwardCopy(message, ForwardAddress) in "Unsent"
};
// `leaveMailOnServer` is the account's setting; it keeps every message on the server.
// Actions 2 and 3 never delete: such a message is met again at every fetch.
cIncomingEffect IncomingRuleEffect(const cIncomingRule& result, bool leaveMailOnServer);

// The copy that a forward rule files in "Unsent": addressed to `forwardAddress` only
// (its CC and BCC emptied, so the original copy recipients are not mailed again).
cPR3Message MakeForwardCopy(const cPR3Message& message, const std::string& forwardAddress);
