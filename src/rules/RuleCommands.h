// The commands that make rules from a message or a contact. The rule editor (a window)
// takes the suggestions and gives back the rule to add.
#pragma once

#include <array>
#include <string>

#include "rules/IncomingRules.h"
#include "rules/OutgoingRules.h"

class IPrompter;
struct cPR3Message;

// One suggested criteria text per criteria field (Author … Author's address), for the
// rule editor.
using cRuleSuggestions = std::array<std::string, kCriteriaFieldCount>;

// From a message: Author its FromName, Subject, Recipient its SendTo, Sender, CC,
// Account, Author's address its FromEmail; the body suggests nothing.
cRuleSuggestions SuggestionsFromMessage(const cPR3Message& message);
// From a contact: its address for Author and for Author's address, nothing else.
cRuleSuggestions SuggestionsFromContact(const std::string& contactEmail);

// The rule "Block sender" makes: delete from the server, unseen, every message whose
// author's address is the message's FromEmail, whatever display name it carries. A
// message without an address gives a rule on its whole From text instead.
cIncomingRule BlockSenderRule(const cPR3Message& message);

// "Block sender": reloads the list from its file and adds BlockSenderRule unless an equal
// rule is already there, then tells the user through `prompter` what was blocked, where
// the rule stands in the list, and whether an earlier rule decides for this message
// first (the new rule would then not act on it). A failure to save is reported and gives
// false.
bool BlockSender(cIncomingRuleList& rules, const cPR3Message& message, IPrompter& prompter);

// The rule editor's new rule: reloads the list from its file, then adds it. A failure to
// save is reported and gives false.
bool CreateIncomingRule(cIncomingRuleList& rules, const cIncomingRule& rule);
bool CreateOutgoingRule(cOutgoingRuleList& rules, const cOutgoingRule& rule);
