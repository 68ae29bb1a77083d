/*
 * Checks how rules read as sentences, how incoming and outgoing rules are matched against a
 * message, and the block-sender command. EvaluationFixture makes a temporary mail directory with
 * three empty mailbox files, empty rule lists and a prompter. The prompter answers Ok and records
 * each text it is shown. Evaluation resolves destinations against the folders, reports unusable
 * rules through the prompter, and falls back to the default mailbox. A second namespace checks the
 * table of what each incoming action does and the editor captions.
 */
#include <gtest/gtest.h>

#include "app/AtomicFile.h"
#include "rules/IncomingRules.h"
#include "rules/OutgoingRules.h"
#include "rules/RuleCommands.h"
#include "store/cPR3Message.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"

namespace {

TEST(RuleDescriptions, ReadWordForWord) {
    // Destination, sound and forward address are fixed, so each case varies only the field, type,
    // criteria and action. Folders are named by file stem, sounds by file name, and single quotes
    // in the forward address are doubled. An unknown field 8 and type 7 give blank words, and
    // action 9 gives an empty action part.
    auto in = [](int field, int type, const char* criteria, int action) {
        cIncomingRule r;
        r.CriteriaField = field;
        r.CriteriaType = type;
        r.Criteria = criteria;
        r.ActionType = action;
        r.DownloadDestination = "Lists.FLD/Junk.prm";
        r.SoundFile = "/home/ann/sounds/ding.wav";
        r.ForwardAddress = "o'brien@x.org,b@x.org";
        return DescribeIncomingRule(r);
    };
    struct Case {
        std::string sentence;
        const char* expected;
    } cases[] = {
        {in(1, 2, "offer", 1), "If the SUBJECT contains offer then Download to folder 'Junk'"},
        {in(0, 0, "a@x", 0), "If the AUTHOR is a@x then Delete from server and don't download"},
        {in(2, 1, "me", 2),
         "If the RECIPIENT is not me then Download but do not delete from server"},
        {in(3, 3, "s", 3), "If the \"SENDER\" FIELD does not contain s then Ignore message"},
        {in(4, 2, "c", 4), "If the CC FIELD contains c then Play the sound 'ding.wav'"},
        {in(5, 0, "Work", 5),
         "If the ACCOUNT ON WHICH IT WAS RECEIVED is Work then Forward to address "
         "'o''brien@x.org,b@x.org'"},
        {in(6, 2, "x", 9), "If the BODY contains x then "},
        {in(8, 7, "x", 3), "If the   x then Ignore message"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.sentence, c.expected);

    auto out = [](int field, int type, const char* criteria, int action) {
        cOutgoingRule r;
        r.CriteriaField = field;
        r.CriteriaType = type;
        r.Criteria = criteria;
        r.ActionType = action;
        r.MoveDestination = "Work.prm";
        r.SoundFile = "/snd/sent it.wav";
        return DescribeOutgoingRule(r);
    };
    // Outgoing wording differs: field 5 reads "SENT", the folder is named by stem ("Work.prm"
    // gives 'Work'), and the sound name is not quoted. Action 2 gives an empty action part.
    EXPECT_EQ(out(2, 0, "boss", 0), "If the RECIPIENT is boss then MOVE to folder 'Work'");
    EXPECT_EQ(out(5, 2, "Home", 1),
              "If the ACCOUNT ON WHICH IT WAS SENT contains Home then COPY to folder 'Work'");
    EXPECT_EQ(out(1, 2, "x", 3), "If the SUBJECT contains x then Play a sound: sent it.wav");
    EXPECT_EQ(out(1, 2, "x", 2), "If the SUBJECT contains x then ");
}

struct EvaluationFixture : ::testing::Test {
    TempDir dir;
    cRuleFolders folders{dir.path(), dir.file("Inbox.prm"), dir.file("Sent Items.prm")};
    cIncomingRuleList incoming{dir.file("PR35_IncomingRules.ini")};
    cOutgoingRuleList outgoing{dir.file("PR35_OutgoingRules.ini")};
    ScriptedPrompter prompter{PromptAnswer::Ok};
    cPR3Message message;

    // Only these mailbox files exist, so rules pointing at "Gone.prm" are unusable.
    void SetUp() override {
        for (const char* box : {"Inbox.prm", "Junk.prm", "Lists.prm"})
            WriteTestFile(dir.file(box), "");
        message.From = "Deals <deals@shop.example>";
        message.Subject = "Special OFFER";
        message.Account = "Work";
    }
    // Add also writes the rule file, which the block-sender tests reread.
    void AddIncoming(int field, int type, const char* criteria, int action, const char* dest) {
        cIncomingRule r;
        r.CriteriaField = field;
        r.CriteriaType = type;
        r.Criteria = criteria;
        r.ActionType = action;
        r.DownloadDestination = dest;
        incoming.Add(r);
    }
};

// With no rule, the result is a download to the full inbox path. "offer" under ctIs does not equal
// "Special OFFER", so the second evaluation still falls back and asks nothing.
TEST_F(EvaluationFixture, WithoutAMatchingRuleTheMessageGoesToTheInbox) {
    cIncomingRule result = EvaluateIncomingRules(incoming, message, folders, prompter);
    EXPECT_EQ(result.ActionType, iaDownloadTo);
    EXPECT_EQ(result.DownloadDestination, folders.InboxFile);
    AddIncoming(cfSubject, ctIs, "offer", iaDeleteFromServer, "");
    result = EvaluateIncomingRules(incoming, message, folders, prompter);
    EXPECT_EQ(result.DownloadDestination, folders.InboxFile);
    EXPECT_TRUE(prompter.asked.empty());
}

// "nobody@" misses. "offer" matches "Special OFFER" despite the case difference, and its relative
// "Junk.prm" comes back as a full path. The third rule would also match but is never reached.
TEST_F(EvaluationFixture, TheFirstMatchingRuleDecides) {
    AddIncoming(cfAuthor, ctContains, "nobody@", iaIgnore, "");
    AddIncoming(cfSubject, ctContains, "offer", iaDownloadTo, "Junk.prm");
    AddIncoming(cfAccount, ctIs, "work", iaDownloadTo, "Lists.prm");
    cIncomingRule result = EvaluateIncomingRules(incoming, message, folders, prompter);
    EXPECT_EQ(result.ActionType, iaDownloadTo);
    EXPECT_EQ(result.DownloadDestination, dir.file("Junk.prm"));
    EXPECT_EQ(result.Criteria, "offer");
}

// Each case leaves a single rule in the list; on the first pass the list is empty and Delete(0)
// does nothing. A missing folder, an empty forward address or an unknown action number each gives
// one prompt and the inbox destination. A play-sound rule keeps its action and still files to the
// inbox. Prompts are checked by prefix only.
TEST_F(EvaluationFixture, UnusableRulesAreReportedAndGoToTheInbox) {
    struct Case {
        int action;
        const char* dest;
        int resultAction;
        const char* asked;
    } cases[] = {
        {iaDownloadTo, "Gone.prm", iaDownloadTo,
         "Invalid rule: A rule corresponding to a received message points to an invalid "
         "folder:\r\n"},
        {iaForward, "", iaDownloadTo, "Invalid rule: "},
        {iaPlaySound, "Gone.prm", iaPlaySound, "Invalid rule: "},
        {9, "Junk.prm", iaDownloadTo, "Post Rider: cIncomingRule.Action has an invalid (9) value!"},
        {-2, "Junk.prm", iaDownloadTo, "Post Rider: cIncomingRule.Action has an invalid (-2)"},
    };
    for (const auto& c : cases) {
        incoming.Delete(0);
        AddIncoming(cfSubject, ctContains, "offer", c.action, c.dest);
        prompter.asked.clear();
        cIncomingRule result = EvaluateIncomingRules(incoming, message, folders, prompter);
        EXPECT_EQ(result.ActionType, c.resultAction) << c.action;
        EXPECT_EQ(result.DownloadDestination, folders.InboxFile) << c.action;
        ASSERT_EQ(prompter.asked.size(), 1u) << c.action;
        EXPECT_EQ(prompter.asked[0].rfind(c.asked, 0), 0u) << prompter.asked[0];
    }
    EXPECT_EQ(incoming[0].ActionType, -2);  // the rule itself is kept
}

// A copy to a missing mailbox becomes oaNone and gives one prompt that names the full path and
// where to fix the rule.
TEST_F(EvaluationFixture, OutgoingRuleToAMissingMailboxFilesIntoSentItems) {
    cOutgoingRule r;
    r.CriteriaField = cfAccount;
    r.Criteria = "Work";
    r.ActionType = oaCopy;
    r.MoveDestination = "Gone.prm";
    outgoing.Add(r);
    cOutgoingRule result = EvaluateOutgoingRules(outgoing, message, folders, prompter);
    EXPECT_EQ(result.ActionType, oaNone);
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0],
              "Invalid rule: A rule corresponding to a sent message points to an invalid "
              "folder:\r\n" +
                  dir.file("Gone.prm") +
                  "\r\nPlease review the rule from (menu) Configure -> outgoing rules");
}

// The forward copy goes only to the forward address: CC and BCC are emptied, and the subject is
// kept.
TEST_F(EvaluationFixture, ForwardCopyGoesOnlyToTheForwardAddress) {
    message.SendTo = "me@x";
    message.CC = "colleague@x";
    message.BCC = "hidden@x";
    cPR3Message copy = MakeForwardCopy(message, "other@x");
    EXPECT_EQ(copy.SendTo, "other@x");
    EXPECT_TRUE(copy.CC.empty() && copy.BCC.empty());
    EXPECT_EQ(copy.Subject, message.Subject);
}

// BlockSender appends an exact, case-insensitive author-address rule that deletes from the server,
// and it reports the rule's position. The later cases show the match ignores display name and
// letter case. Other mailboxes, a longer domain and an address that only ends with the blocked one
// are not matched.
TEST_F(EvaluationFixture, BlockSenderBlocksTheAddressWhateverNameLaterMailCarries) {
    message.FromEmail = "deals@shop.example";
    AddIncoming(cfSubject, ctContains, "unrelated", iaIgnore, "");
    cIncomingRuleList fresh(incoming.FileName());  // the command reloads the file first
    ASSERT_TRUE(BlockSender(fresh, message, prompter));
    ASSERT_EQ(fresh.Count(), 2u);
    EXPECT_EQ(fresh[0].Criteria, "unrelated");  // existing rules stay
    EXPECT_EQ(fresh[1].Criteria, "deals@shop.example");
    EXPECT_EQ(fresh[1].CriteriaType, ctIs);
    EXPECT_EQ(fresh[1].CriteriaField, cfAuthorAddress);
    EXPECT_EQ(fresh[1].ActionType, iaDeleteFromServer);
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0],
              "Rule created: Rule created. All further emails from deals@shop.example will be "
              "deleted from the server without storing, whatever name they carry.\r\nIt is "
              "incoming rule 2 of 2; to change it, go to \"Configure -> Manage incoming "
              "rules\".");

    // Rereads the file so the cases test the rule as saved.
    cIncomingRuleList reread(incoming.FileName());
    reread.Load();
    struct Case {
        const char* from;
        const char* email;
        int action;
    } cases[] = {
        {"Someone Else <DEALS@Shop.Example>", "DEALS@Shop.Example", iaDeleteFromServer},
        {"deals@shop.example", "deals@shop.example", iaDeleteFromServer},
        {"Deals <other@shop.example>", "other@shop.example", iaDownloadTo},
        {"Deals <deals@shop.example.net>", "deals@shop.example.net", iaDownloadTo},
        {"Deals <mydeals@shop.example>", "mydeals@shop.example", iaDownloadTo},
    };
    for (const auto& c : cases) {
        cPR3Message later;
        later.From = c.from;
        later.FromEmail = c.email;
        EXPECT_EQ(EvaluateIncomingRules(reread, later, folders, prompter).ActionType, c.action)
            << c.from;
    }

    // A second block of the same address in another letter case finds the existing rule, adds
    // none, and says so.
    prompter.asked.clear();
    message.From = "Deals Again <Deals@shop.example>";
    message.FromEmail = "Deals@shop.example";
    ASSERT_TRUE(BlockSender(fresh, message, prompter));
    EXPECT_EQ(fresh.Count(), 2u);
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_EQ(prompter.asked[0].rfind("Sender already blocked: Emails from Deals@shop.example are "
                                      "already deleted by a rule, whatever name they carry.\r\nIt "
                                      "is incoming rule 2 of 2;",
                                      0),
              0u)
        << prompter.asked[0];
}

// Rule 1 ("offer" in the subject) already matches this message, so the report ends by telling the
// user to move the new rule above it.
TEST_F(EvaluationFixture, BlockSenderSaysWhenAnEarlierRuleDecidesFirst) {
    message.FromEmail = "deals@shop.example";
    AddIncoming(cfSubject, ctContains, "offer", iaDownloadTo, "Junk.prm");
    cIncomingRuleList fresh(incoming.FileName());
    ASSERT_TRUE(BlockSender(fresh, message, prompter));
    ASSERT_EQ(prompter.asked.size(), 1u);
    const std::string tail =
        "\r\nIncoming rule 1 comes first and decides for this message: move the new rule "
        "above it to block the sender.";
    // Only the tail is compared, taken by its length from the end of the prompt.
    EXPECT_EQ(prompter.asked[0].substr(prompter.asked[0].size() - tail.size()), tail);
}

// With no address, the rule tests the whole author text for equality with empty. It catches the
// empty-From message and lets a message with a From through. The report then leaves out "whatever
// name they carry".
TEST_F(EvaluationFixture, BlockSenderWithoutAnAddressTestsTheWholeFromText) {
    cPR3Message noFrom;
    cIncomingRuleList fresh(incoming.FileName());
    ASSERT_TRUE(BlockSender(fresh, noFrom, prompter));
    ASSERT_EQ(fresh.Count(), 1u);
    EXPECT_EQ(fresh[0].CriteriaField, cfAuthor);
    EXPECT_EQ(fresh[0].Criteria, "");
    EXPECT_EQ(prompter.asked[0],
              "Rule created: Rule created. All further emails from this sender will be deleted "
              "from the server without storing.\r\nIt is incoming rule 1 of 1; to change it, go "
              "to \"Configure -> Manage incoming rules\".");
    EXPECT_EQ(EvaluateIncomingRules(fresh, noFrom, folders, prompter).ActionType,
              iaDeleteFromServer);
    EXPECT_EQ(EvaluateIncomingRules(fresh, message, folders, prompter).ActionType, iaDownloadTo);
}

// Field order in cRuleSuggestions: author name, subject, recipient, sender, CC, account, body,
// address. The body suggestion stays empty even when the message has a body. A contact fills both
// the author and the address with the same address.
TEST(RuleSuggestions, ComeFromTheMessageOrTheContact) {
    cPR3Message m;
    m.From = "Ann <ann@x>";
    m.FromName = "Ann";
    m.Subject = "S";
    m.SendTo = "T";
    m.Sender = "Snd";
    m.CC = "C";
    m.Account = "A";
    m.FromEmail = "ann@x";
    m.Body = {"body"};
    EXPECT_EQ(SuggestionsFromMessage(m),
              (cRuleSuggestions{"Ann", "S", "T", "Snd", "C", "A", "", "ann@x"}));
    EXPECT_EQ(SuggestionsFromContact("bob@x"),
              (cRuleSuggestions{"bob@x", "", "", "", "", "", "", "bob@x"}));
}

}  // namespace

namespace {

// The effect joins the action with the account's leave-on-server setting. Leaving mail on the
// server cancels deletion. iaDeleteFromServer and iaIgnore store nothing. Play-sound also stores
// and deletes, and forward also stores.
TEST(IncomingRuleEffect, FollowsTheActionAndTheAccountsServerSetting) {
    struct Case {
        int action;
        bool leaveOnServer;
        bool store, deleteFromServer, sound, forward;
    } cases[] = {
        {iaDeleteFromServer, false, false, true, false, false},
        {iaDeleteFromServer, true, false, false, false, false},
        {iaDownloadTo, false, true, true, false, false},
        {iaDownloadTo, true, true, false, false, false},
        {iaDownloadKeepOnServer, false, true, false, false, false},
        {iaIgnore, false, false, false, false, false},
        {iaPlaySound, false, true, true, true, false},
        {iaForward, true, true, false, false, true},
    };
    for (const auto& c : cases) {
        cIncomingRule rule;
        rule.ActionType = c.action;
        cIncomingEffect e = IncomingRuleEffect(rule, c.leaveOnServer);
        SCOPED_TRACE(std::to_string(c.action) + (c.leaveOnServer ? " leave" : ""));
        EXPECT_EQ(e.Store, c.store);
        EXPECT_EQ(e.DeleteFromServer, c.deleteFromServer);
        EXPECT_EQ(e.PlaySound, c.sound);
        EXPECT_EQ(e.Forward, c.forward);
    }
}

// The account caption depends on the incoming flag, and an unknown field number gives an empty
// caption.
TEST(RuleEditorTexts, NameTheTypesAndFields) {
    EXPECT_EQ(CriteriaTypeCaption(ctDoesNotContain), "Doesn't contain");
    EXPECT_EQ(CriteriaFieldCaption(cfSender, true), "\"Sender\" field");
    EXPECT_EQ(CriteriaFieldCaption(cfAccount, true), "Account with which it was received");
    EXPECT_EQ(CriteriaFieldCaption(cfAccount, false), "Account with which it was sent");
    EXPECT_EQ(CriteriaFieldCaption(cfAuthorAddress, true), "Author's address");
    EXPECT_EQ(CriteriaFieldCaption(8, true), "");
}

}  // namespace
