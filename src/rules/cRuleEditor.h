// The state of a rule editor beside its controls: the rule being edited, the destination
// mailbox kept relative to the mail folder, and one suggested criteria text per field.
// The editor window shows this state and turns each gesture into one call.
#pragma once

#include <string>

#include "rules/IncomingRules.h"
#include "rules/OutgoingRules.h"
#include "rules/RuleCommands.h"
#include "rules/RuleFolders.h"

class cRuleEditor {
  public:
    // A new rule: field Subject, type Contains, an untouched empty criteria, and for
    // incoming rules "download into the Inbox", for outgoing ones "move into Sent Items".
    cRuleEditor(bool incoming, cRuleFolders folders);

    bool Incoming() const { return incoming_; }
    int Field() const { return field_; }
    int Type() const { return type_; }
    const std::string& Criteria() const { return criteria_; }
    // Whether the criteria was typed (or loaded) rather than suggested.
    bool CriteriaTyped() const { return typed_; }
    int Action() const { return action_; }
    // Relative to the mail folder, as rules files hold it.
    const std::string& Destination() const { return destination_; }
    // The destination's mailbox name, as the read-only edit shows it.
    std::string DestinationName() const { return MailboxNameOf(destination_); }
    const std::string& SoundFile() const { return sound_; }
    const std::string& ForwardAddress() const { return forward_; }
    // The action value that plays a sound (4 incoming, 3 outgoing).
    int SoundAction() const;

    void SetSuggestions(const cRuleSuggestions& suggestions) { suggestions_ = suggestions; }
    // When the editor is shown: an untouched criteria takes the current field's suggestion.
    void Show() { Suggest(); }
    // A field chosen in the list; an untouched criteria takes its suggestion and stays
    // untouched, typed text is never replaced.
    void ChooseField(int field);
    void ChooseType(int type) { type_ = type; }
    void TypeCriteria(const std::string& text);
    void ChooseAction(int action) { action_ = action; }
    // A mailbox chosen by its full path.
    void ChooseDestination(const std::string& mailboxPath);
    // A sound file chosen in the file dialog: the sound action is selected with it.
    void ChooseSound(const std::string& path);
    void SetSoundFile(const std::string& path) { sound_ = path; }
    void SetForwardAddress(const std::string& addresses) { forward_ = addresses; }
    // Addresses from the contact browser, appended after a "," when some are there.
    void AddForwardAddresses(const std::string& addresses);

    // Loading counts the criteria as typed, so choosing another field keeps it. An action
    // the editor does not offer leaves the default option chosen.
    void Load(const cIncomingRule& rule);
    void Load(const cOutgoingRule& rule);
    // Every text is kept whatever the action.
    cIncomingRule ReadIncoming() const;
    cOutgoingRule ReadOutgoing() const;

  private:
    void Suggest();
    void LoadTest(const std::string& criteria, int type, int field);

    bool incoming_;
    cRuleFolders folders_;
    cRuleSuggestions suggestions_;
    int field_ = cfSubject;
    int type_ = ctContains;
    std::string criteria_;
    bool typed_ = false;
    int action_;
    std::string destination_;
    std::string sound_;
    std::string forward_;
};

// `path` relative to the mail folder `mailDir`; a path outside it stays whole.
std::string RelativeToMailDir(const std::string& path, const std::string& mailDir);
