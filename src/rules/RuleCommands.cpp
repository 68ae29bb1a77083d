/*
 * Builds rules from a message or a contact and adds them to the rule lists. BlockSender gets a
 * delete-from-server rule from BlockSenderRule and reloads the incoming list. It then looks for an
 * equal rule with SameTest, appends the new rule only when none is there, and reports through the
 * prompter. BlockedReport uses FirstMatchingRule to say whether an earlier rule decides first.
 * Every change runs inside ReportFailures, and the list saves its file on Add.
 */
#include "rules/RuleCommands.h"

#include "app/Desktop.h"
#include "app/Utils.h"
#include "mime/HeaderUtils.h"
#include "personal/ReportFailures.h"
#include "rules/CriteriaMatches.h"
#include "store/cPR3Message.h"

// The positions follow the criteria field order, and the seventh one, the body, is left empty.
cRuleSuggestions SuggestionsFromMessage(const cPR3Message& message) {
    return {message.FromName, message.Subject, message.SendTo, message.Sender,
            message.CC,       message.Account, std::string(),  message.FromEmail};
}

cRuleSuggestions SuggestionsFromContact(const std::string& contactEmail) {
    cRuleSuggestions suggestions;
    // Every other field keeps an empty suggestion.
    suggestions[cfAuthor] = contactEmail;
    suggestions[cfAuthorAddress] = contactEmail;
    return suggestions;
}

cIncomingRule BlockSenderRule(const cPR3Message& message) {
    cIncomingRule rule;
    rule.CriteriaType = ctIs;
    rule.ActionType = iaDeleteFromServer;
    // Trimming first makes an address of only blanks count as missing, so the rule falls back to
    // the whole From text.
    const std::string address = Trim(message.FromEmail);
    if (address.empty()) {
        rule.Criteria = message.From;
        rule.CriteriaField = cfAuthor;
    } else {
        rule.Criteria = address;
        rule.CriteriaField = cfAuthorAddress;
    }
    return rule;
}

namespace {

// The criteria compare case-insensitively and the three numeric keys compare exactly, so a rule
// that differs only in letter case counts as already there.
bool SameTest(const cIncomingRule& a, const cIncomingRule& b) {
    return a.CriteriaField == b.CriteriaField && a.CriteriaType == b.CriteriaType &&
           a.ActionType == b.ActionType && LowerCase(a.Criteria) == LowerCase(b.Criteria);
}

// The position (from 0) of the first rule before `end` that decides for `message`, or
// `end` when none does.
size_t FirstMatchingRule(const cIncomingRuleList& rules, const cPR3Message& message, size_t end) {
    // Only the criteria test is checked, whatever the rule's action. With end 0 the loop is
    // skipped and 0 comes back.
    for (size_t i = 0; i < end; ++i) {
        const cIncomingRule& r = rules[i];
        if (CriteriaMatches(r.CriteriaType, r.Criteria,
                            CriteriaFieldText(message, r.CriteriaField))) {
            return i;
        }
    }
    return end;
}

std::string BlockedReport(const cIncomingRuleList& rules, const cPR3Message& message,
                          const cIncomingRule& rule, size_t position, bool added) {
    const std::string who = rule.CriteriaField == cfAuthorAddress ? rule.Criteria : "this sender";
    std::string text = added ? "Rule created. All further emails from " + who +
                                   " will be deleted from the server without storing"
                             : "Emails from " + who + " are already deleted by a rule";
    if (rule.CriteriaField == cfAuthorAddress) text += ", whatever name they carry";
    text += ".\r\nIt is incoming rule " + std::to_string(position + 1) + " of " +
            std::to_string(rules.Count()) +
            "; to change it, go to \"Configure -> Manage incoming rules\".";
    // Only rules above `position` are searched, so a result below `position` means an earlier rule
    // shadows this one.
    const size_t first = FirstMatchingRule(rules, message, position);
    if (first < position) {
        text += "\r\nIncoming rule " + std::to_string(first + 1) +
                " comes first and decides for this message: move the new rule above it "
                "to block the sender.";
    }
    return text;
}

}  // namespace

bool BlockSender(cIncomingRuleList& rules, const cPR3Message& message, IPrompter& prompter) {
    const cIncomingRule rule = BlockSenderRule(message);
    size_t position = 0;
    bool added = false;
    const bool ok = ReportFailures("creating an incoming rule", [&] {
        // Reloading first makes the duplicate check and the append act on the file's current rules
        // rather than an older copy in memory.
        rules.Load();
        // When no equal rule is found, the loop leaves `position` at the old count, which is
        // exactly the index Add gives the new rule. For example, with 3 rules `position` ends at 3
        // and the report says rule 4 of 4.
        for (position = 0; position < rules.Count(); ++position) {
            if (SameTest(rules[position], rule)) return true;
        }
        rules.Add(rule);
        added = true;
        return true;
    });
    // A failed load or save skips the prompt.
    if (!ok) return false;
    prompter.Ask(added ? "Rule created" : "Sender already blocked",
                 BlockedReport(rules, message, rule, position, added), PromptButtons::Ok,
                 PromptIcon::Information);
    return true;
}

bool CreateIncomingRule(cIncomingRuleList& rules, const cIncomingRule& rule) {
    return ReportFailures("creating an incoming rule", [&] {
        rules.Load();
        rules.Add(rule);
        return true;
    });
}

bool CreateOutgoingRule(cOutgoingRuleList& rules, const cOutgoingRule& rule) {
    return ReportFailures("creating an outgoing rule", [&] {
        rules.Load();
        rules.Add(rule);
        return true;
    });
}
