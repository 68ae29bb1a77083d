/*
 * Reads and writes incoming rules in an ini section, describes them, and decides for each fetched
 * message which rule applies and what the fetch does with it. EvaluateIncomingRules scans the list
 * in order, turns the winning rule's relative destination into a full path and checks it.
 * IncomingRuleEffect maps that result to store, delete, sound and forward flags, and
 * MakeForwardCopy prepares the forwarded message. IncomingRules holds the one list that the
 * process shares.
 */
#include "rules/IncomingRules.h"

#include "app/Desktop.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "app/Utils.h"
#include "personal/SectionNames.h"
#include "rules/CriteriaMatches.h"

cIncomingRule cIncomingRule::Read(const IniFile& ini, const std::string& section) {
    cIncomingRule r;
    // The shared test keys and the action are read first, with iaDownloadTo as the action when the
    // key is missing.
    ReadRuleTest(ini, section, iaDownloadTo, r);
    r.DownloadDestination = ini.ReadString(section, "DownloadDestination", "");
    r.ForwardAddress = ini.ReadString(section, "ForwardAddress", "");
    r.SoundFile = ini.ReadString(section, "SoundFile", "");
    return r;
}

void cIncomingRule::Write(IniFile& ini, const std::string& section) const {
    auto text = [&](const char* key, const std::string& value) {
        // Every text goes through SingleLine and KeepEnds before it is written, so a value that
        // holds line breaks stays on one ini line.
        ini.WriteString(section, key, KeepEnds(SingleLine(value)));
    };
    WriteRuleTest(ini, section, *this, text);
    text("DownloadDestination", DownloadDestination);
    text("ForwardAddress", ForwardAddress);
    text("SoundFile", SoundFile);
}

cIncomingRuleList& IncomingRules() {
    static cIncomingRuleList list("");
    // The path is compared on every call. When the configured path changes, the list is replaced
    // by a fresh one over the new path, which drops any rules loaded from the old file.
    if (list.FileName() != Locations().IncomingRulesFile) {
        list = cIncomingRuleList(Locations().IncomingRulesFile);
    }
    return list;
}

std::string DescribeIncomingRule(const cIncomingRule& rule) {
    std::string action;
    switch (rule.ActionType) {
        case iaDeleteFromServer:
            action = "Delete from server and don't download";
            break;
        case iaDownloadTo:
            action = "Download to folder " + QuotedText(MailboxNameOf(rule.DownloadDestination));
            break;
        case iaDownloadKeepOnServer:
            action = "Download but do not delete from server";
            break;
        case iaIgnore:
            action = "Ignore message";
            break;
        case iaPlaySound:
            action = "Play the sound " + QuotedText(FileNameOf(rule.SoundFile));
            break;
        case iaForward:
            action = "Forward to address " + QuotedText(rule.ForwardAddress);
            break;
        // An unknown action leaves the action text empty, so the sentence ends after "then".
        default:
            break;
    }
    return DescribeRule(rule.CriteriaField, rule.CriteriaType, rule.Criteria, true, action);
}

namespace {

bool StoresIntoDestination(int action) {
    // These are the actions whose result is stored into DownloadDestination, so their mailbox file
    // needs checking. Delete and ignore store nothing.
    return action == iaDownloadTo || action == iaDownloadKeepOnServer || action == iaPlaySound ||
           action == iaForward;
}

// Checks the matched rule's result; a destination that cannot be used is reported and
// replaced by the Inbox.
void CheckIncomingResult(cIncomingRule& result, const cRuleFolders& folders, IPrompter& prompter) {
    if (result.ActionType < 0 || result.ActionType > iaForward) {
        prompter.Ask("Post Rider",
                     "cIncomingRule.Action has an invalid (" + std::to_string(result.ActionType) +
                         ") value!",
                     PromptButtons::Ok, PromptIcon::None);
        result.ActionType = iaDownloadTo;
        result.DownloadDestination = folders.InboxFile;
        return;
    }
    if (!StoresIntoDestination(result.ActionType) || IsMailboxFile(result.DownloadDestination))
        return;
    prompter.Ask("Invalid rule",
                 "A rule corresponding to a received message points to an invalid folder:\r\n" +
                     result.DownloadDestination +
                     "\r\nPlease review the rule from (menu) Configure -> incoming rules",
                 PromptButtons::Ok, PromptIcon::Warning);
    // A sound rule keeps its action so that the sound still plays. Any other storing action falls
    // back to a plain download, and in both cases the Inbox becomes the destination.
    if (result.ActionType != iaPlaySound) result.ActionType = iaDownloadTo;
    result.DownloadDestination = folders.InboxFile;
}

}  // namespace

cIncomingRule EvaluateIncomingRules(const cIncomingRuleList& rules, const cPR3Message& message,
                                    const cRuleFolders& folders, IPrompter& prompter) {
    cIncomingRule result;
    // This is the result when no rule matches: a download into the Inbox, whose path is already
    // full.
    result.ActionType = iaDownloadTo;
    result.CriteriaType = 0;
    result.CriteriaField = 0;
    result.DownloadDestination = folders.InboxFile;
    for (const auto& rule : rules.Rules()) {
        if (!CriteriaMatches(rule.CriteriaType, rule.Criteria,
                             CriteriaFieldText(message, rule.CriteriaField))) {
            continue;
        }
        result = rule;
        // Only the copy of the matching rule gets the full path. The list keeps its relative
        // destination, so a later evaluation never prefixes MailDir twice.
        result.DownloadDestination =
            AddTrailingBackslash(folders.MailDir) + rule.DownloadDestination;
        CheckIncomingResult(result, folders, prompter);
        break;
    }
    return result;
}

cIncomingEffect IncomingRuleEffect(const cIncomingRule& result, bool leaveMailOnServer) {
    cIncomingEffect effect;
    const int action = result.ActionType;
    effect.Store = action != iaDeleteFromServer && action != iaIgnore;
    // leaveMailOnServer only turns off deletion. With it set, iaDownloadTo gives Store true and
    // DeleteFromServer false, and iaDeleteFromServer gives neither, which leaves the message
    // untouched on the server.
    effect.DeleteFromServer =
        !leaveMailOnServer && action != iaDownloadKeepOnServer && action != iaIgnore;
    effect.PlaySound = action == iaPlaySound;
    effect.Forward = action == iaForward;
    return effect;
}

cPR3Message MakeForwardCopy(const cPR3Message& message, const std::string& forwardAddress) {
    cPR3Message copy = message;
    copy.SendTo = pr3m_SingleLine(forwardAddress);
    copy.CC.clear();
    copy.BCC.clear();
    return copy;
}
