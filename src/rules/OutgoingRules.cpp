/*
 * Reads and writes outgoing rules, describes them, and files each message after it has been sent.
 * ProcessMessagesAfterSend runs EvaluateOutgoingRules to pick the first matching rule.
 * SentMessageTargets then turns that rule's action into an ordered list of mailboxes.
 * FileSentMessage moves the item through that list with TDataMain and then plays the rule's sound.
 * OutgoingRules holds the one list that the process shares, and rebinds it when its file path
 * changes.
 */
#include "rules/OutgoingRules.h"

#include "app/Desktop.h"
#include "app/ErrorLog.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "app/Shell.h"
#include "app/Utils.h"
#include "personal/SectionNames.h"
#include "rules/CriteriaMatches.h"
#include "store/TDataMain.h"

cOutgoingRule cOutgoingRule::Read(const IniFile& ini, const std::string& section) {
    cOutgoingRule r;
    // oaMove is the action used when the key is missing.
    ReadRuleTest(ini, section, oaMove, r);
    r.MoveDestination = ini.ReadString(section, "MoveDestination", "");
    r.SoundFile = ini.ReadString(section, "SoundFile", "");
    return r;
}

void cOutgoingRule::Write(IniFile& ini, const std::string& section) const {
    auto text = [&](const char* key, const std::string& value) {
        ini.WriteString(section, key, KeepEnds(SingleLine(value)));
    };
    WriteRuleTest(ini, section, *this, text);
    text("MoveDestination", MoveDestination);
    text("SoundFile", SoundFile);
}

cOutgoingRuleList& OutgoingRules() {
    static cOutgoingRuleList list("");
    if (list.FileName() != Locations().OutgoingRulesFile) {
        list = cOutgoingRuleList(Locations().OutgoingRulesFile);
    }
    return list;
}

std::string DescribeOutgoingRule(const cOutgoingRule& rule) {
    std::string action;
    switch (rule.ActionType) {
        case oaMove:
            action = "MOVE to folder " + QuotedText(MailboxNameOf(rule.MoveDestination));
            break;
        case oaCopy:
            action = "COPY to folder " + QuotedText(MailboxNameOf(rule.MoveDestination));
            break;
        case oaPlaySound:
            action = "Play a sound: " + FileNameOf(rule.SoundFile);
            break;
        default:
            break;
    }
    return DescribeRule(rule.CriteriaField, rule.CriteriaType, rule.Criteria, false, action);
}

cOutgoingRule EvaluateOutgoingRules(const cOutgoingRuleList& rules, const cPR3Message& message,
                                    const cRuleFolders& folders, IPrompter& prompter) {
    cOutgoingRule result;
    // With no match, the result stays oaNone with an empty destination, and SentMessageTargets
    // files such a result into Sent Items.
    result.ActionType = oaNone;
    result.CriteriaField = 0;
    for (const auto& rule : rules.Rules()) {
        if (!CriteriaMatches(rule.CriteriaType, rule.Criteria,
                             CriteriaFieldText(message, rule.CriteriaField))) {
            continue;
        }
        result = rule;
        // Every matching rule's destination is made full, even a sound rule's, although only move
        // and copy use it.
        result.MoveDestination = AddTrailingBackslash(folders.MailDir) + rule.MoveDestination;
        bool filesIntoDestination = result.ActionType == oaMove || result.ActionType == oaCopy;
        if (filesIntoDestination && !IsMailboxFile(result.MoveDestination)) {
            prompter.Ask("Invalid rule",
                         "A rule corresponding to a sent message points to an invalid folder:\r\n" +
                             result.MoveDestination +
                             "\r\nPlease review the rule from (menu) Configure -> outgoing rules",
                         PromptButtons::Ok, PromptIcon::Warning);
            // A missing target falls back to oaNone, so the message still leaves the sending
            // mailbox and goes to Sent Items.
            result.ActionType = oaNone;
        }
        break;
    }
    return result;
}

std::vector<std::string> SentMessageTargets(const cOutgoingRule& result,
                                            const std::string& mailboxPath,
                                            const cRuleFolders& folders) {
    const bool intoDestination = result.ActionType == oaMove || result.ActionType == oaCopy;
    // A rule target that is the sending mailbox would leave the item there to be sent again.
    const bool usable = intoDestination && result.MoveDestination != mailboxPath &&
                        result.MoveDestination != folders.SentItemsFile;
    // A copy rule whose target is, say, Work gives {Work, Sent Items}, and a move rule gives
    // {Work}. A target equal to the sending mailbox or to Sent Items gives only {Sent Items}, so
    // Sent Items never receives two copies.
    if (usable && result.ActionType == oaMove) return {result.MoveDestination};
    if (usable) return {result.MoveDestination, folders.SentItemsFile};
    return {folders.SentItemsFile};
}

bool FileSentMessage(TDataMain& data, const cOutgoingRule& result, const std::string& mailboxPath,
                     const std::string& key, const cRuleFolders& folders) {
    const std::vector<std::string> targets = SentMessageTargets(result, mailboxPath, folders);
    bool ok = true;
    for (size_t i = 0; i < targets.size(); ++i) {
        // Only the final target is flagged as last. The earlier targets receive copies, and the
        // last one takes the item out of the sending mailbox.
        const bool last = i + 1 == targets.size();
        // The call comes before "&& ok", so every target is tried even after an earlier one
        // failed, and a single failure makes the result false.
        ok = data.MoveSingleMessage(mailboxPath, targets[i], last, key) && ok;
    }
    // The sound plays whether or not the filing succeeded.
    if (result.ActionType == oaPlaySound) PlayEventSound(result.SoundFile, true);
    return ok;
}

bool ProcessMessagesAfterSend(TDataMain& data, const cOutgoingRuleList& rules,
                              const cPR3Message& message, const std::string& mailboxPath,
                              const std::string& key, const cRuleFolders& folders,
                              IPrompter& prompter) {
    try {
        cOutgoingRule result = EvaluateOutgoingRules(rules, message, folders, prompter);
        return FileSentMessage(data, result, mailboxPath, key, folders);
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while calling ProcessMessagesAfterSend");
        return false;
    }
}
