#include "rules/RuleCommands.h"

#include "app/Desktop.h"
#include "personal/ReportFailures.h"
#include "rules/CriteriaMatches.h"
#include "store/cPR3Message.h"

cRuleSuggestions SuggestionsFromMessage(const cPR3Message& message) {
    return {message.FromName,
            message.Subject,
            message.SendTo,
            message.Sender,
            message.CC,
            message.Account,
            ""};
}

cRuleSuggestions SuggestionsFromContact(const std::string& contactEmail) {
    cRuleSuggestions suggestions;
    suggestions[cfAuthor] = contactEmail;
    return suggestions;
}

bool BlockSender(cIncomingRuleList& rules, const cPR3Message& message, IPrompter& prompter) {
    cIncomingRule rule;
    rule.Criteria = message.From;
    rule.CriteriaType = ctIs;
    rule.CriteriaField = cfAuthor;
    rule.ActionType = iaDeleteFromServer;
    if (!CreateIncomingRule(rules, rule)) return false;
    prompter.Ask("Rule created",
                 "Rule created. All further emails from this sender will be deleted without "
                 "storing.\r\nTo change the rule, go to \"Configure -> Incoming Rules\".",
                 PromptButtons::Ok, PromptIcon::Information);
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
