/*
 * Runs the rule commands that other windows call. The rules windows open modally. The create
 * commands open an editor seeded with suggestions, taken either from a message or from a contact
 * address. RunEditor builds the editor, hands it the suggestions and optionally chooses a field.
 * Only when the dialog is accepted does it pass the rule read from the editor to the add function,
 * which calls the create command with the rule list for that kind.
 */
#include "ui/rules/RuleDialogs.h"

#include "rules/RuleCommands.h"
#include "ui/rules/RulesWindows.h"

namespace {

// Because && short-circuits, `add` runs only after an accepted editor; a cancelled editor returns
// false and adds nothing. The result is true only when `add` succeeded.
template <class Editor, class Add>
bool RunEditor(const TRulePlace& place, QWidget* parent, const cRuleSuggestions& suggestions,
               int field, Add add) {
    Editor editor(place, parent);
    editor.SetSuggestions(suggestions);
    // A negative field, as the message commands pass, leaves the editor's own field choice
    // untouched.
    if (field >= 0) editor.ChooseField(field);
    return editor.exec() == QDialog::Accepted && add(editor.Read());
}

bool AddIncoming(const cIncomingRule& rule) { return CreateIncomingRule(IncomingRules(), rule); }
bool AddOutgoing(const cOutgoingRule& rule) { return CreateOutgoingRule(OutgoingRules(), rule); }

}  // namespace

void ShowIncomingRules(const TRulePlace& place, QWidget* parent) {
    TfrmIncomingRules(place, parent).exec();
}

void ShowOutgoingRules(const TRulePlace& place, QWidget* parent) {
    TfrmOutgoingRules(place, parent).exec();
}

bool CreateIncomingRuleFromMessage(const TRulePlace& place, QWidget* parent,
                                   const cPR3Message& message) {
    return RunEditor<TfrmIncomingRule>(place, parent, SuggestionsFromMessage(message), -1,
                                       AddIncoming);
}

bool CreateOutgoingRuleFromMessage(const TRulePlace& place, QWidget* parent,
                                   const cPR3Message& message) {
    return RunEditor<TfrmOutgoingRule>(place, parent, SuggestionsFromMessage(message), -1,
                                       AddOutgoing);
}

void CreateRuleFromContact(const TRulePlace& place, QWidget* parent, const std::string& address) {
    // The add result is dropped here. Choosing cfAuthor makes the criteria follow that field's
    // suggestion, the contact's address, while the user has not typed.
    RunEditor<TfrmIncomingRule>(place, parent, SuggestionsFromContact(address), cfAuthor,
                                AddIncoming);
}
