/*
 * Constructs the two concrete rules windows. Each hands its kind's rules manager, caption and
 * place to the template base, which loads and lists the rules during construction.
 */
#include "ui/rules/RulesWindows.h"

TfrmIncomingRules::TfrmIncomingRules(const TRulePlace& place, QWidget* parent)
    : TRulesWindowOf(IncomingRulesManager(), place, QStringLiteral("Incoming rules"), parent) {
    setObjectName(QStringLiteral("frmIncomingRules"));
}

TfrmOutgoingRules::TfrmOutgoingRules(const TRulePlace& place, QWidget* parent)
    : TRulesWindowOf(OutgoingRulesManager(), place, QStringLiteral("Outgoing rules"), parent) {
    setObjectName(QStringLiteral("frmOutgoingRules"));
}
