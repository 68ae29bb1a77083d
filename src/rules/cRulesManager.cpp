/*
 * Implements the list operations shared by the rules managers. It gives the description of every
 * rule, one-step moves built on SwapRulePositions, the two managers over the process-wide lists,
 * and the failure report that Guard uses.
 */
#include "rules/cRulesManager.h"

#include "app/ErrorLog.h"

std::vector<std::string> cRulesManager::Descriptions() const {
    std::vector<std::string> lines;
    lines.reserve(Count());
    for (size_t i = 0; i < Count(); ++i) lines.push_back(Describe(i));
    return lines;
}

int cRulesManager::MoveUp(int index) {
    // Index 0 or an index past the end comes back unchanged, and so does the index when the swap
    // fails.
    if (index <= 0 || static_cast<size_t>(index) >= Count()) return index;
    const auto i = static_cast<size_t>(index);
    return SwapRulePositions(i, i - 1) ? index - 1 : index;
}

int cRulesManager::MoveDown(int index) {
    // The last index, for example 2 in a list of 3, comes back unchanged because 3 >= 3.
    if (index < 0 || static_cast<size_t>(index) + 1 >= Count()) return index;
    const auto i = static_cast<size_t>(index);
    return SwapRulePositions(i, i + 1) ? index + 1 : index;
}

cIncomingRulesManager IncomingRulesManager() {
    return cIncomingRulesManager(IncomingRules(), &DescribeIncomingRule,
                                 "changing the incoming rules");
}

cOutgoingRulesManager OutgoingRulesManager() {
    return cOutgoingRulesManager(OutgoingRules(), &DescribeOutgoingRule,
                                 "changing the outgoing rules");
}

bool ReportRuleFailure(const std::string& activity, const std::exception& failure) {
    ReportError(QuoteFailure(failure.what()) + " has occured while " + activity + ".");
    return false;
}
