// Outgoing rules: where a message goes after it has been sent.
#pragma once

#include <string>
#include <vector>

#include "rules/IncomingRules.h"
#include "rules/cRuleList.h"

class IniFile;
class IPrompter;
class TDataMain;
struct cPR3Message;

// Outgoing actions (a rule's "ActionType").
enum : int {
    oaMove = 0,       // moved into MoveDestination
    oaCopy = 1,       // a copy into MoveDestination, the sent item moved into "Sent Items"
    oaNone = 2,       // moved into "Sent Items" (no rule matched)
    oaPlaySound = 3,  // moved into "Sent Items"; SoundFile is played
};

struct cOutgoingRule {
    std::string Criteria;
    int CriteriaType = 0;
    int CriteriaField = 1;
    int ActionType = oaMove;
    // Relative to the mail folder in the file and in the list; a full path in the rule
    // that EvaluateOutgoingRules returns.
    std::string MoveDestination;
    std::string SoundFile;

    // The six keys, with "Criteria" empty, "CriteriaType" 0, "CriteriaField" 1 and
    // "ActionType" 0 when missing.
    static cOutgoingRule Read(const IniFile& ini, const std::string& section);
    void Write(IniFile& ini, const std::string& section) const;
};

using cOutgoingRuleList = cRuleList<cOutgoingRule>;

// The process-wide list, over Locations().OutgoingRulesFile (bound again, empty, when
// that path changes). It starts empty: a send run Load()s it when it starts, so rules
// take effect in the first send run. Main thread only.
cOutgoingRuleList& OutgoingRules();

// "If the RECIPIENT is boss then MOVE to folder 'Work'".
std::string DescribeOutgoingRule(const cOutgoingRule& rule);

// The first rule whose test passes decides; with none the result's action is oaNone. The
// result's MoveDestination is a full path. A matching move or copy rule whose mailbox file
// is missing is reported through `prompter` ("Invalid rule") and gives oaNone.
cOutgoingRule EvaluateOutgoingRules(const cOutgoingRuleList& rules, const cPR3Message& message,
                                    const cRuleFolders& folders, IPrompter& prompter);

// The mailboxes a message sent from `mailboxPath` is filed into, as `result` (from
// EvaluateOutgoingRules) says: the rule's target for a move; the target, then "Sent Items"
// for a copy; "Sent Items" otherwise, and in place of a target that is the mailbox it was
// sent from or "Sent Items" itself.
std::vector<std::string> SentMessageTargets(const cOutgoingRule& result,
                                            const std::string& mailboxPath,
                                            const cRuleFolders& folders);

// Carries out `result` for the item `key` of `mailboxPath`: a copy into each target, the
// last one moving it out of `mailboxPath`, each committed at once; plays the rule's sound.
// Returns the store's success (failures are reported by the store).
bool FileSentMessage(TDataMain& data, const cOutgoingRule& result, const std::string& mailboxPath,
                     const std::string& key, const cRuleFolders& folders);

// Files a message that was just sent from the mailbox `mailboxPath` under `key`, as the
// first matching rule says; every action takes the item out of `mailboxPath`, so it is
// not sent again. A target that is the mailbox it was sent from counts as "Sent Items".
// A failure is reported ("... has occured while calling ProcessMessagesAfterSend") and
// gives false; the send run goes on with its next message.
bool ProcessMessagesAfterSend(TDataMain& data, const cOutgoingRuleList& rules,
                              const cPR3Message& message, const std::string& mailboxPath,
                              const std::string& key, const cRuleFolders& folders,
                              IPrompter& prompter);
