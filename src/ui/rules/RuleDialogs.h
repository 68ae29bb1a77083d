// The rule commands other windows run: the rules windows, and a new rule made from a
// message or a contact in the rule editor. Each finds the mailboxes at the `place` its
// caller hands in; a rule accepted in the editor is added to the rules file read afresh,
// and a failure to save it is reported.
#pragma once

#include <string>

#include "ui/rules/RulePlace.h"

class QWidget;
struct cPR3Message;

// "Manage incoming rules", "Manage outgoing rules": the rules window, modal.
void ShowIncomingRules(const TRulePlace& place, QWidget* parent);
void ShowOutgoingRules(const TRulePlace& place, QWidget* parent);

// "Create an incoming rule", "Create an outgoing rule" on a message: the editor with one
// suggestion per field taken from the message. True when a rule was added.
bool CreateIncomingRuleFromMessage(const TRulePlace& place, QWidget* parent,
                                   const cPR3Message& message);
bool CreateOutgoingRuleFromMessage(const TRulePlace& place, QWidget* parent,
                                   const cPR3Message& message);

// "Create an incoming rule..." on a contact: the editor with the field "Author" chosen
// and the criteria filled with the contact's address.
void CreateRuleFromContact(const TRulePlace& place, QWidget* parent, const std::string& address);
