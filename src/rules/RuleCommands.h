// The commands that make rules from a message or a contact. The rule editor (a window)
// takes the suggestions and gives back the rule to add.
#pragma once

#include <array>
#include <string>

#include "rules/IncomingRules.h"
#include "rules/OutgoingRules.h"

class IPrompter;
struct cPR3Message;

// One suggested criteria text per criteria field (Author … Body), for the rule editor.
using cRuleSuggestions = std::array<std::string, 7>;

// From a message: Author its FromName, Subject, Recipient its SendTo, Sender, CC,
// Account; the body suggests nothing.
cRuleSuggestions SuggestionsFromMessage(const cPR3Message& message);
// From a contact: its address for Author, nothing else.
cRuleSuggestions SuggestionsFromContact(const std::string& contactEmail);

// "Block sender": reloads the list from its file, adds a rule that deletes every message
// whose From text is the message's From text (without downloading it), and tells the
// user through `prompter`. A failure to save is reported and gives false.
bool BlockSender(cIncomingRuleList& rules, const cPR3Message& message, IPrompter& prompter);

// The rule editor's new rule: reloads the list from its file, then adds it. A failure to
// save is reported and gives false.
bool CreateIncomingRule(cIncomingRuleList& rules, const cIncomingRule& rule);
bool CreateOutgoingRule(cOutgoingRuleList& rules, const cOutgoingRule& rule);
