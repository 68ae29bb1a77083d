#include "ui/rules/RuleDialogs.h"

#include "rules/RuleCommands.h"
#include "ui/rules/RulesWindows.h"

namespace {

template <class Editor, class Add>
bool RunEditor(QWidget* parent, const cRuleSuggestions& suggestions, int field, Add add) {
    Editor editor(RulePlaceOf(parent), parent);
    editor.SetSuggestions(suggestions);
    if (field >= 0) editor.ChooseField(field);
    return editor.exec() == QDialog::Accepted && add(editor.Read());
}

bool AddIncoming(const cIncomingRule& rule) { return CreateIncomingRule(IncomingRules(), rule); }
bool AddOutgoing(const cOutgoingRule& rule) { return CreateOutgoingRule(OutgoingRules(), rule); }

}  // namespace

void ShowIncomingRules(QWidget* parent) { TfrmIncomingRules(RulePlaceOf(parent), parent).exec(); }

void ShowOutgoingRules(QWidget* parent) { TfrmOutgoingRules(RulePlaceOf(parent), parent).exec(); }

bool CreateIncomingRuleFromMessage(QWidget* parent, const cPR3Message& message) {
    return RunEditor<TfrmIncomingRule>(parent, SuggestionsFromMessage(message), -1, AddIncoming);
}

bool CreateOutgoingRuleFromMessage(QWidget* parent, const cPR3Message& message) {
    return RunEditor<TfrmOutgoingRule>(parent, SuggestionsFromMessage(message), -1, AddOutgoing);
}

void CreateRuleFromContact(QWidget* parent, const std::string& address) {
    RunEditor<TfrmIncomingRule>(parent, SuggestionsFromContact(address), cfAuthor, AddIncoming);
}
