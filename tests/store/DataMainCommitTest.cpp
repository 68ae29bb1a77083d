// Changes that reach the disk without a close: uncommitted mailboxes committed on demand
// (what the window does a short while after the last change), and a password that
// enciphers the file the moment it is set.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <deque>

#include "app/AtomicFile.h"
#include "app/Utils.h"
#include "qdb/TQDB.h"
#include "store/StoreTestSupport.h"
#include "store/TDataMain.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

namespace {

class DataMainCommitTest : public ::testing::Test {
  protected:
    std::string Box(const std::string& name) const { return dir.file(name + ".prm"); }

    std::vector<std::string> AddUnread(TDataMain& data, TQDB& engine, int n) {
        std::vector<std::string> keys;
        for (int i = 0; i < n; ++i) {
            std::string key;
            EXPECT_TRUE(data.AddMessage(engine, MakeMessage("m", false), "", &key));
            keys.push_back(key);
        }
        return keys;
    }

    TempDir dir;
    CollectingErrorSink collector;
    ScriptedPrompter prompter;
};

TEST_F(DataMainCommitTest, ReadMarksReachTheFileAtTheCommitOfUncommittedMailboxes) {
    TDataMain data(&prompter);
    int told = 0;
    data.SetOnUncommitted([&] { ++told; });
    ASSERT_TRUE(data.SetCurrentMailbox(Box("Inbox")));
    TQDB& inbox = *data.CurrentMailbox();
    const std::vector<std::string> keys = AddUnread(data, inbox, 5);
    EXPECT_FALSE(data.HasUncommitted());  // stored with a commit each
    EXPECT_EQ(told, 0);

    data.MarkMessages(inbox, keys, true);
    EXPECT_TRUE(data.HasUncommitted());
    EXPECT_EQ(told, 5);  // every change restarts the window's delay
    EXPECT_EQ(CommittedReadCount(Box("Inbox")), 0);

    EXPECT_TRUE(data.CommitUncommitted());
    EXPECT_FALSE(data.HasUncommitted());
    EXPECT_EQ(CommittedReadCount(Box("Inbox")), 5);
    EXPECT_TRUE(collector.texts.empty());
}

TEST_F(DataMainCommitTest, CommittedReadMarksSurviveAKill) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        TDataMain data;
        if (!data.SetCurrentMailbox(Box("Inbox"))) ::_exit(3);
        TQDB& inbox = *data.CurrentMailbox();
        std::vector<std::string> keys = AddUnread(data, inbox, 7);
        keys.resize(5);
        data.MarkMessages(inbox, keys, true);
        if (!data.CommitUncommitted()) ::_exit(4);
        // One more mark after the commit is the one a kill may take.
        data.MarkMessages(inbox, {inbox.GetKeyList().back()}, true);
        ::raise(SIGKILL);
        ::_exit(5);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "child exit " << WEXITSTATUS(status);
    EXPECT_EQ(CommittedReadCount(Box("Inbox")), 5);
}

TEST_F(DataMainCommitTest, AMailboxInItsOwnLongOperationWaitsForTheNextCommit) {
    TDataMain data(&prompter);
    ASSERT_TRUE(data.SetCurrentMailbox(Box("Big")));
    TQDBRef big = data.CurrentMailbox();
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(data.AddMessage(*big, MakeMessage("m", true), "", nullptr, TCommit::Later));
    }
    bool committedInside = true;
    data.SetPump([&] { committedInside = data.CommitUncommitted(); });
    data.CloseAllMailboxes();
    ASSERT_TRUE(data.SetCurrentMailbox(Box("Big")));
    big = data.CurrentMailbox();
    data.MarkMessages(*big, {big->GetKeyList().front()}, false);
    ASSERT_TRUE(data.CompressCurrentMailbox());  // pumps while it packs
    EXPECT_FALSE(committedInside);
    EXPECT_TRUE(data.HasUncommitted());
    data.SetPump(nullptr);
    EXPECT_TRUE(data.CommitUncommitted());
    EXPECT_FALSE(data.HasUncommitted());
    EXPECT_TRUE(collector.texts.empty()) << collector.texts.front();
}

TEST_F(DataMainCommitTest, ASetPasswordEnciphersTheFileAtOnce) {
    const std::string phrase = "Quarterly figures for the harbour board";
    TDataMain data(&prompter);
    ASSERT_TRUE(data.SetCurrentMailbox(Box("Private")));
    cPR3Message rec = MakeMessage(phrase, false);
    rec.Body = {phrase + " in the body"};
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(data.AddMessage(*data.CurrentMailbox(), rec, ""));
    const auto phraseOnDisk = [&] {
        for (const std::string& file : {Box("Private"), JournalFileOf(Box("Private"))}) {
            if (FileExists(file) && ReadWholeFile(file).find(phrase) != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(phraseOnDisk());

    prompter.texts = {"harbour pw", "harbour pw"};
    ASSERT_TRUE(data.ProtectCurrentMailbox());
    // Still open, never closed: the files on disk are what a kill would leave.
    EXPECT_FALSE(phraseOnDisk());
    // A later change goes to the journal enciphered too.
    data.MarkMessages(*data.CurrentMailbox(), data.CurrentMailbox()->GetKeyList(), true);
    ASSERT_TRUE(data.CommitUncommitted());
    EXPECT_TRUE(FileExists(JournalFileOf(Box("Private"))));
    EXPECT_FALSE(phraseOnDisk());
    EXPECT_EQ(CommittedReadCount(Box("Private"), "harbour pw"), 3);
    EXPECT_THROW(CommittedReadCount(Box("Private"), "harbour"), EQDBInvalidPW);
    EXPECT_TRUE(collector.texts.empty());
}

TEST_F(DataMainCommitTest, APasswordIsSetOnlyWhenTypedTheSameTwice) {
    struct Case {
        const char* name;
        std::deque<std::string> typed;
        bool set;
        size_t errors;
    };
    const Case cases[] = {
        {"same twice", {"pw", "pw"}, true, 0},
        {"differ", {"pw", "wp"}, false, 1},
        {"second cancelled", {"pw"}, false, 0},
        {"first empty", {"", ""}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        collector.texts.clear();
        const std::string path = Box(c.name);
        {
            TDataMain data(&prompter);
            ASSERT_TRUE(data.SetCurrentMailbox(path));
            prompter.texts = c.typed;
            EXPECT_EQ(data.ProtectCurrentMailbox(), c.set);
        }
        EXPECT_EQ(collector.texts.size(), c.errors);
        TQDB q;
        if (c.set) {
            EXPECT_THROW(q.Open(path, TQDBOpenMode::ReadOnly), EQDBInvalidPW);
        } else {
            EXPECT_NO_THROW(q.Open(path, TQDBOpenMode::ReadOnly));
        }
    }
}

}  // namespace

// The disk has room for the journal's append but not for the rewrite it would trigger:
// the message is stored all the same, and the low disk is told.
TEST_F(DataMainCommitTest, MessageStoredWhenTheRewriteDoesNotFitAndTheLowDiskIsTold) {
    {
        TQDB db;
        db.SetFileName(Box("Inbox"));
        db.AddItem(std::string(3 << 20, 'o'), "PR35Msg_1");
    }
    TDataMain data(&prompter);
    TQDBRef inbox;
    ASSERT_TRUE(data.OpenMailbox(Box("Inbox"), "test", inbox));
    cPR3Message big = MakeMessage("big", false);
    big.Body.assign(1, std::string((1 << 20) + 4096, 'b'));
    {
        FileSizeLimit nearlyFull(ReadWholeFile(Box("Inbox")).size() + (1 << 20));
        ASSERT_TRUE(data.AddMessage(*inbox, big, "", nullptr, TCommit::Later));
        EXPECT_TRUE(data.CommitMailbox(*inbox));
    }
    ASSERT_EQ(collector.texts.size(), 1u);
    EXPECT_NE(collector.texts[0].find("The drive is full"), std::string::npos);
    EXPECT_NE(collector.texts[0].find("safe in " + JournalFileOf(Box("Inbox"))), std::string::npos)
        << collector.texts[0];
    TQDB reader;
    reader.Open(Box("Inbox"), TQDBOpenMode::ReadOnly);
    EXPECT_EQ(reader.ItemCount(), 2);
    data.CloseMailbox(inbox);
}
