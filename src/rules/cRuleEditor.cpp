/*
 * Holds a rule editor's state and turns it into incoming or outgoing rules. The constructor picks
 * the default action and destination. ChooseField and Show fill an untouched criteria from the
 * suggestions, and the Load overloads copy a saved rule in. ReadIncoming and ReadOutgoing build
 * the result through the shared ReadTest, and destinations are kept relative to the mail folder
 * through RelativeToMailDir.
 */
#include "rules/cRuleEditor.h"

#include <utility>

#include "app/Utils.h"

std::string RelativeToMailDir(const std::string& path, const std::string& mailDir) {
    const std::string dir = AddTrailingBackslash(mailDir);
    // The path must be strictly longer than the folder with its trailing separator, so the folder
    // itself stays whole. For example, folder D and path D + "Inbox" give "Inbox". The prefix test
    // is case-sensitive.
    if (path.size() > dir.size() && path.compare(0, dir.size(), dir) == 0) {
        return path.substr(dir.size());
    }
    return path;
}

cRuleEditor::cRuleEditor(bool incoming, cRuleFolders folders)
    : incoming_(incoming),
      folders_(std::move(folders)),
      action_(incoming ? int{iaDownloadTo} : int{oaMove}) {
    // This reads folders_ rather than the parameter, because the parameter has already been moved
    // from.
    destination_ =
        RelativeToMailDir(incoming ? folders_.InboxFile : folders_.SentItemsFile, folders_.MailDir);
}

int cRuleEditor::SoundAction() const { return incoming_ ? int{iaPlaySound} : int{oaPlaySound}; }

void cRuleEditor::Suggest() {
    if (typed_) return;
    // A field outside the suggestion array gives an empty criteria.
    criteria_ = (field_ >= 0 && field_ < kCriteriaFieldCount) ? suggestions_[field_] : "";
}

void cRuleEditor::ChooseField(int field) {
    field_ = field;
    Suggest();
}

void cRuleEditor::TypeCriteria(const std::string& text) {
    criteria_ = text;
    // Even an empty typed text marks the criteria as typed, so later field choices keep it.
    typed_ = true;
}

void cRuleEditor::ChooseDestination(const std::string& mailboxPath) {
    destination_ = RelativeToMailDir(mailboxPath, folders_.MailDir);
}

void cRuleEditor::ChooseSound(const std::string& path) {
    sound_ = path;
    action_ = SoundAction();
}

void cRuleEditor::AddForwardAddresses(const std::string& addresses) {
    if (addresses.empty()) return;
    // For example, "a" and then "b" give "a,b".
    forward_ += (forward_.empty() ? "" : ",") + addresses;
}

void cRuleEditor::LoadTest(const std::string& criteria, int type, int field) {
    criteria_ = criteria;
    typed_ = true;
    type_ = type;
    field_ = field;
}

void cRuleEditor::Load(const cIncomingRule& rule) {
    LoadTest(rule.Criteria, rule.CriteriaType, rule.CriteriaField);
    destination_ = rule.DownloadDestination;
    // Actions from iaDeleteFromServer to iaForward are taken as they are, and any other value
    // falls back to iaDownloadTo.
    action_ = (rule.ActionType >= iaDeleteFromServer && rule.ActionType <= iaForward)
                  ? rule.ActionType
                  : iaDownloadTo;
    sound_ = rule.SoundFile;
    forward_ = rule.ForwardAddress;
}

void cRuleEditor::Load(const cOutgoingRule& rule) {
    LoadTest(rule.Criteria, rule.CriteriaType, rule.CriteriaField);
    destination_ = rule.MoveDestination;
    const int a = rule.ActionType;
    action_ = (a == oaMove || a == oaCopy || a == oaPlaySound) ? a : oaMove;
    sound_ = rule.SoundFile;
}

namespace {

// The keys both kinds of rules share.
template <class Rule>
Rule ReadTest(const cRuleEditor& e) {
    Rule r;
    r.Criteria = e.Criteria();
    r.CriteriaType = e.Type();
    r.CriteriaField = e.Field();
    r.ActionType = e.Action();
    r.SoundFile = e.SoundFile();
    return r;
}

}  // namespace

cIncomingRule cRuleEditor::ReadIncoming() const {
    cIncomingRule r = ReadTest<cIncomingRule>(*this);
    r.DownloadDestination = destination_;
    r.ForwardAddress = forward_;
    return r;
}

cOutgoingRule cRuleEditor::ReadOutgoing() const {
    cOutgoingRule r = ReadTest<cOutgoingRule>(*this);
    r.MoveDestination = destination_;
    return r;
}
