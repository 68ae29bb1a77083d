/*
 * Tests the rules that file a message after it is sent, using real mailboxes. The fixture builds a
 * folder tree in a temporary folder with the default mailboxes plus Work.prm. It queues one
 * message in Unsent and runs the outgoing rules. A prompter answers Ok and a shell records every
 * sound played. Tests then count which mailboxes hold the message.
 */
#include <gtest/gtest.h>

#include "qdb/TQDB.h"
#include "rules/OutgoingRules.h"
#include "store/FolderTree.h"
#include "store/TDataMain.h"
#include "store/cPR3Message.h"
#include "support/RecordingShell.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"

namespace {

// Real mailboxes in a temporary mail folder with its folder tree: a sent message waits
// in "Unsent" and the outgoing rules file it.
struct AfterSendFixture : ::testing::Test {
    TempDir dir;
    cOutgoingRuleList rules{dir.file("PR35_OutgoingRules.ini")};
    ScriptedPrompter prompter{PromptAnswer::Ok};
    RecordingShell shell;
    TDataMain data;
    TFolderTree tree{dir.path(), dir.file("PR35_Options.ini"), data};
    cRuleFolders folders;
    std::string unsent;
    cPR3Message message;
    std::string key;

    // The tree must be attached before mailboxes are created; the folder paths taken from it must
    // lie in the temporary folder.
    void SetUp() override {
        data.SetFolderTree(&tree);
        tree.CreateDefaultMailboxes();
        folders = RuleFoldersOf(tree);
        ASSERT_EQ(folders.SentItemsFile, dir.file("Sent Items.prm"));
        ASSERT_EQ(folders.InboxFile, dir.file("Inbox.prm"));
        unsent = tree.GetNodeMailboxFile(*tree.SpecialNode(npUnsent));
        tree.CreateEmptyMailbox(dir.file("Work.prm"));
        pr3m_Init(message);
        message.SendTo = "boss@corp.example";
        message.Subject = "Report";
        message.IsRead = true;
        QueueMessage();
    }
    void TearDown() override { data.SetFolderTree(nullptr); }  // the tree goes first
    // Empties every mailbox, then puts the message into "Unsent" as a send run finds it.
    void QueueMessage() {
        // Every mailbox is emptied first, so each case starts with only the queued message;
        // AddMessage returns its key.
        for (const auto& box : {unsent, folders.SentItemsFile, dir.file("Work.prm")}) {
            TQDBRef engine;
            ASSERT_TRUE(data.OpenMailbox(box, "test", engine));
            data.EmptyMailbox(*engine);
            if (box == unsent) {
                ASSERT_TRUE(data.AddMessage(*engine, message, "", &key));
            }
            data.CloseMailbox(engine);
        }
    }
    // The keys of a mailbox (creating an empty one when there is none).
    std::vector<std::string> Keys(const std::string& path) {
        TQDBRef engine;
        // A failed open shows up as a list mismatch instead of aborting the test.
        if (!data.OpenMailbox(path, "test", engine)) return {"cannot open"};
        std::vector<std::string> keys = engine->GetKeyList();
        data.CloseMailbox(engine);
        return keys;
    }
    // Every rule built here matches the queued message, since its recipient contains
    // "@corp.example".
    void AddRule(int action, const char* destination, const char* sound = "") {
        cOutgoingRule r;
        r.CriteriaField = cfRecipient;
        r.CriteriaType = ctContains;
        r.Criteria = "@corp.example";
        r.ActionType = action;
        r.MoveDestination = destination;
        r.SoundFile = sound;
        rules.Add(r);
    }
    bool Process() {
        return ProcessMessagesAfterSend(data, rules, message, unsent, key, folders, prompter);
    }
};

TEST_F(AfterSendFixture, WithoutRulesTheMessageMovesToSentItems) {
    // With no rules, the message goes to Sent Items under the same key.
    ASSERT_TRUE(Process());
    EXPECT_TRUE(Keys(unsent).empty());
    EXPECT_EQ(Keys(folders.SentItemsFile), (std::vector<std::string>{key}));
}

TEST_F(AfterSendFixture, EveryActionTakesTheItemOutOfUnsent) {
    struct Case {
        int action;
        const char* destination;
        size_t inWork;
        size_t inSent;
        size_t sounds;
    } cases[] = {
        {oaMove, "Work.prm", 1, 0, 0},
        {oaCopy, "Work.prm", 1, 1, 0},
        {oaPlaySound, "", 0, 1, 1},
        {oaMove, "Unsent.prm", 0, 1, 0},  // a rule back into the sending mailbox
        {oaCopy, "Sent Items.prm", 0, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        QueueMessage();
        // Only the rule for the current row is kept.
        if (rules.Count() > 0) rules.Delete(0);
        AddRule(c.action, c.destination, "/snd/sent.wav");
        shell.calls.clear();
        ASSERT_TRUE(Process());
        EXPECT_TRUE(Keys(unsent).empty());
        EXPECT_EQ(Keys(dir.file("Work.prm")).size(), c.inWork);
        EXPECT_EQ(Keys(folders.SentItemsFile).size(), c.inSent);
        EXPECT_EQ(shell.calls.size(), c.sounds);
    }
    // No row needed to ask the user anything.
    EXPECT_TRUE(prompter.asked.empty());
}

}  // namespace
