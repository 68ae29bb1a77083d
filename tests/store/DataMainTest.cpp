#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/AtomicFile.h"
#include "app/Locations.h"
#include "app/Utils.h"
#include "qdb/TQDB.h"
#include "store/AttachmentFiles.h"
#include "store/FolderTree.h"
#include "store/StoreTestSupport.h"
#include "store/TDataMain.h"
#include "support/TempDir.h"

namespace {

class DataMainTest : public ::testing::Test {
  protected:
    DataMainTest() { data.SetView(&view); }
    std::string Box(const std::string& name) const { return dir.file(name + ".prm"); }

    std::vector<std::string> KeysOf(const std::string& path) {
        TQDB q;
        q.Open(path, TQDBOpenMode::ReadOnly);
        return q.GetKeyList();
    }

    TempDir dir;
    CollectingErrorSink collector;
    ScriptedPrompter prompter;
    RecordingView view;
    TDataMain data{&prompter};
};

}  // namespace

TEST_F(DataMainTest, OpeningTwiceSharesOneEngineAndWritesBackOnlyAtTheLastClose) {
    TQDBRef first, second;
    ASSERT_TRUE(data.OpenMailbox(Box("A"), "one", first));
    ASSERT_TRUE(data.OpenMailbox(Box("A"), "two", second));
    EXPECT_EQ(first, second);
    EXPECT_EQ(data.OpenCount(Box("A")), 2);
    const std::string before = ReadWholeFile(Box("A"));
    std::string key;
    ASSERT_TRUE(data.AddMessage(*first, MakeMessage("s", true), "", &key, TCommit::Later));
    EXPECT_EQ(key.rfind("PR35Msg_", 0), 0u);

    bool closed = true;
    EXPECT_TRUE(data.CloseMailbox(first, false, &closed));
    EXPECT_FALSE(closed);
    EXPECT_EQ(ReadWholeFile(Box("A")), before);
    EXPECT_TRUE(data.CloseMailbox(second, false, &closed));
    EXPECT_TRUE(closed);
    EXPECT_EQ(KeysOf(Box("A")), std::vector<std::string>{key});
    EXPECT_TRUE(collector.texts.empty());
}

TEST_F(DataMainTest, ForcedCloseLeavesOtherHoldersAClearErrorNotFreedMemory) {
    TQDBRef engine, other;
    ASSERT_TRUE(data.OpenMailbox(Box("A"), "one", engine));
    ASSERT_TRUE(data.OpenMailbox(Box("A"), "two", other));
    bool closed = false;
    EXPECT_TRUE(data.CloseMailbox(engine, true, &closed));
    EXPECT_TRUE(closed);
    EXPECT_EQ(data.OpenCount(Box("A")), 0);

    EXPECT_FALSE(data.AddMessage(*other, MakeMessage("late", false), ""));
    ASSERT_EQ(collector.texts.size(), 1u);
    EXPECT_EQ(collector.texts[0], "Error adding message key! Illegal operation - no file assigned");
    EXPECT_TRUE(data.CloseMailbox(other, false, &closed));
    EXPECT_FALSE(closed);
}

TEST_F(DataMainTest, CloseAllMailboxesClosesEveryFileWhateverItsCount) {
    TQDBRef a, a2, b, c;
    ASSERT_TRUE(data.OpenMailbox(Box("A"), "x", a));
    ASSERT_TRUE(data.OpenMailbox(Box("A"), "x", a2));
    ASSERT_TRUE(data.OpenMailbox(Box("B"), "x", b));
    ASSERT_TRUE(data.SetCurrentMailbox(Box("C")));
    for (const TQDBRef& e : {a, b, data.CurrentMailbox()}) {
        ASSERT_TRUE(
            data.AddMessage(*e, MakeMessage("m", true), "PR35Msg_1", nullptr, TCommit::Later));
    }
    EXPECT_EQ(data.CurrentMailboxFile(), Box("C"));
    data.CloseAllMailboxes();
    for (const char* name : {"A", "B", "C"}) {
        EXPECT_EQ(data.OpenCount(Box(name)), 0) << name;
        EXPECT_EQ(KeysOf(Box(name)), std::vector<std::string>{"PR35Msg_1"}) << name;
    }
    EXPECT_EQ(data.CurrentMailboxFile(), "");
}

TEST_F(DataMainTest, MissingKeysFailSilentlyAndPositionsFetch) {
    TQDBRef e;
    ASSERT_TRUE(data.OpenMailbox(Box("A"), "x", e));
    cPR3Message rec;
    EXPECT_FALSE(data.FetchMessage(*e, "PR35Msg_9", -1, true, rec));
    EXPECT_FALSE(data.ModifyMessage(*e, "PR35Msg_9", true, rec));
    EXPECT_FALSE(data.DeleteMessage(*e, "PR35Msg_9"));
    EXPECT_TRUE(collector.texts.empty());

    ASSERT_TRUE(data.AddMessage(*e, MakeMessage("two", true), "PR35Msg_2"));
    ASSERT_TRUE(data.AddMessage(*e, MakeMessage("one", true), "PR35Msg_1"));
    ASSERT_TRUE(data.FetchMessage(*e, "", 1, false, rec));
    EXPECT_EQ(rec.Subject, "two");
    EXPECT_TRUE(rec.Body.empty());
    rec.Subject = "changed";
    ASSERT_TRUE(data.ModifyMessage(*e, "PR35Msg_2", true, rec));
    ASSERT_TRUE(data.FetchMessage(*e, "PR35Msg_2", -1, true, rec));
    EXPECT_EQ(rec.Subject, "changed");

    // An item that is not a message record is reported, not read past its end.
    e->AddItem("xy", "Broken");
    EXPECT_FALSE(data.FetchMessage(*e, "Broken", -1, true, rec));
    EXPECT_EQ(collector.texts, std::vector<std::string>{"Error fetching item"});
    data.CloseMailbox(e);
}

TEST_F(DataMainTest, MoveKeepsTheKeyUnlessTheTargetUsesIt) {
    TQDBRef src, empty, taken;
    ASSERT_TRUE(data.OpenMailbox(Box("Src"), "x", src));
    ASSERT_TRUE(data.OpenMailbox(Box("Empty"), "x", empty));
    ASSERT_TRUE(data.OpenMailbox(Box("Taken"), "x", taken));
    ASSERT_TRUE(data.AddMessage(*src, MakeMessage("a", true), "PR35Msg_7"));
    ASSERT_TRUE(data.AddMessage(*taken, MakeMessage("other", true), "PR35Msg_7"));

    ASSERT_TRUE(data.MoveMessages(*src, *empty, true, false, "PR35Msg_7"));  // copy
    EXPECT_EQ(empty->GetKeyList(), std::vector<std::string>{"PR35Msg_7"});
    EXPECT_EQ(src->ItemCount(), 1);

    ASSERT_TRUE(data.MoveMessages(*src, *taken, true, true, "PR35Msg_7"));  // move
    EXPECT_EQ(src->ItemCount(), 0);
    const auto keys = taken->GetKeyList();
    ASSERT_EQ(keys.size(), 2u);
    const std::string drawn = keys[0] == "PR35Msg_7" ? keys[1] : keys[0];
    EXPECT_EQ(drawn.rfind("PR35Msg_", 0), 0u);
    EXPECT_NE(drawn, "PR35Msg_7");
    cPR3Message moved;
    ASSERT_TRUE(data.FetchMessage(*taken, drawn, -1, true, moved));
    EXPECT_EQ(moved.Subject, "a");
    EXPECT_EQ(moved.Body, (TLineList{"line one", "line two"}));
    EXPECT_FALSE(data.MoveMessages(*src, *taken, true, true, "PR35Msg_7"));  // gone now
    EXPECT_TRUE(collector.texts.empty());
    data.CloseAllMailboxes();

    // Between files, opening and closing both; a failed move is not success.
    EXPECT_TRUE(data.MoveSingleMessage(Box("Taken"), Box("Src"), true, "PR35Msg_7"));
    EXPECT_EQ(KeysOf(Box("Src")), std::vector<std::string>{"PR35Msg_7"});
    EXPECT_FALSE(data.MoveSingleMessage(Box("Taken"), Box("Src"), true, "PR35Msg_7"));
    EXPECT_EQ(data.OpenCount(Box("Src")) + data.OpenCount(Box("Taken")), 0);
}

TEST_F(DataMainTest, UnreadCountersFollowAddMoveDeleteAndEmpty) {
    TFolderTree tree(dir.path(), dir.file("options.ini"), data);
    tree.CreateDefaultMailboxes();
    TFolderNode* inbox = tree.SpecialNode(npInbox);
    TFolderNode* trash = tree.SpecialNode(npTrash);
    TQDBRef in, tr;
    ASSERT_TRUE(data.OpenMailbox(inbox->Info.Path, "x", in));
    ASSERT_TRUE(data.OpenMailbox(trash->Info.Path, "x", tr));

    std::string unread1, unread2;
    ASSERT_TRUE(data.AddMessage(*in, MakeMessage("u1", false), "", &unread1));
    ASSERT_TRUE(data.AddMessage(*in, MakeMessage("u2", false), "", &unread2));
    ASSERT_TRUE(data.AddMessage(*in, MakeMessage("r", true), ""));
    EXPECT_EQ(inbox->Info.UnreadCount, 2);
    EXPECT_TRUE(inbox->IsBold());

    ASSERT_TRUE(data.MoveMessageBatch(*in, *tr, true, true, {unread1}));
    EXPECT_EQ(inbox->Info.UnreadCount, 1);
    EXPECT_EQ(trash->Info.UnreadCount, 1);
    ASSERT_TRUE(data.DeleteMessages(*in, {unread2}));
    EXPECT_EQ(inbox->Info.UnreadCount, 0);

    data.EmptyMailbox(*tr);
    EXPECT_EQ(tr->ItemCount(), 0);
    EXPECT_EQ(trash->Info.UnreadCount, 0);
    tree.AdjustUnreadCount(*trash, 1);  // bolded at start, never counted
    data.EmptyMailbox(*tr);             // an empty mailbox: only packed and cleared
    EXPECT_EQ(trash->Info.UnreadCount, 0);
    EXPECT_TRUE(tr->Compression());
    EXPECT_TRUE(collector.texts.empty());
    data.CloseAllMailboxes();
}

TEST_F(DataMainTest, TheCurrentMailboxTellsTheView) {
    ASSERT_TRUE(data.SetCurrentMailbox(Box("Shown")));
    TQDBRef shown = data.CurrentMailbox();
    TQDBRef other;
    ASSERT_TRUE(data.OpenMailbox(Box("Other"), "x", other));
    ASSERT_TRUE(data.AddMessage(*shown, MakeMessage("a", false), "PR35Msg_1"));
    ASSERT_TRUE(data.AddMessage(*other, MakeMessage("b", false), "PR35Msg_2"));
    ASSERT_TRUE(data.MoveMessages(*shown, *other, true, true, "PR35Msg_1"));
    data.EmptyMailbox(*other);
    prompter.answers = {PromptAnswer::Yes};
    EXPECT_TRUE(data.EmptyCurrentMailbox());
    EXPECT_EQ(view.events, (std::vector<std::string>{"added PR35Msg_1", "reload", "clear"}));
    EXPECT_TRUE(data.IsOpenElsewhere(Box("Other")));
    EXPECT_FALSE(data.IsOpenElsewhere(Box("Shown")));
    data.CloseMailbox(other);
}

TEST_F(DataMainTest, CancelledPasswordLeavesAProtectedMailboxClosed) {
    {
        TQDBRef e;
        ASSERT_TRUE(data.SetCurrentMailbox(Box("Locked")));
        ASSERT_TRUE(data.AddMessage(*data.CurrentMailbox(), MakeMessage("secret", true), ""));
        ASSERT_TRUE(data.SetCurrentMailboxPassword("pw"));
        ASSERT_TRUE(data.CloseCurrentMailbox());
    }
    TQDBRef e;
    EXPECT_FALSE(data.OpenMailbox(Box("Locked"), "x", e));
    EXPECT_FALSE(e);
    EXPECT_EQ(collector.texts,
              std::vector<std::string>{"The password you have provided is invalid"});
    EXPECT_EQ(prompter.asked, std::vector<std::string>{"Locked - password"});
    EXPECT_EQ(data.OpenCount(Box("Locked")), 0);

    prompter.texts = {"pw"};
    ASSERT_TRUE(data.OpenMailbox(Box("Locked"), "x", e));
    EXPECT_EQ(e->ItemCount(), 1);
    data.CloseMailbox(e);
}

TEST_F(DataMainTest, AnOperationFromAPumpWaitsForTheLongOperationOnItsMailbox) {
    TQDBRef e, other;
    ASSERT_TRUE(data.SetCurrentMailbox(Box("Big")));
    ASSERT_TRUE(data.OpenMailbox(Box("Other"), "x", other));
    e = data.CurrentMailbox();
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(data.AddMessage(*e, MakeMessage("m", true), "", nullptr, TCommit::Later));
    int pumps = 0;
    bool sameRefused = false, otherStored = false, idleRan = false;
    data.SetPump([&] {
        if (pumps++ > 0) return;
        sameRefused = !data.AddMessage(*e, MakeMessage("timer", true), "");
        otherStored = data.AddMessage(*other, MakeMessage("timer", true), "");
        data.WhenIdle([&] { idleRan = e->ItemCount() == 30; });
        EXPECT_FALSE(idleRan);
    });
    data.CloseAllMailboxes();  // the pump is installed when a mailbox opens
    ASSERT_TRUE(data.SetCurrentMailbox(Box("Big")));
    ASSERT_TRUE(data.OpenMailbox(Box("Other"), "x", other));
    e = data.CurrentMailbox();
    pumps = 0;
    ASSERT_TRUE(data.CompressCurrentMailbox());
    EXPECT_GT(pumps, 0);
    EXPECT_TRUE(sameRefused);
    EXPECT_TRUE(otherStored);
    EXPECT_TRUE(idleRan);
    ASSERT_EQ(collector.texts.size(), 1u);
    EXPECT_NE(collector.texts[0].find("is busy"), std::string::npos) << collector.texts[0];
    data.CloseAllMailboxes();
}

TEST_F(DataMainTest, CommittedMessagesSurviveAKill) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const std::string path = Box("Inbox");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        TDataMain writer;
        TQDBRef e;
        if (!writer.OpenMailbox(path, "child", e)) ::_exit(3);
        for (int i = 0;; ++i) {
            std::string key = "PR35Msg_" + std::to_string(i + 1);
            // Half stored one by one with a commit each, half in pairs committed together.
            const bool single = i % 4 < 2;
            writer.AddMessage(*e, MakeMessage("m" + key, false), key, nullptr,
                              single ? TCommit::Now : TCommit::Later);
            if (!single && i % 2 == 1) writer.CommitMailbox(*e);
            if (single || i % 2 == 1) {
                const std::string done = std::to_string(i + 1) + "\n";
                if (::write(pipeFds[1], done.data(), done.size()) < 0) ::_exit(4);
            }
        }
    }
    ::close(pipeFds[1]);
    std::string seen;
    int committed = 0;
    char buffer[256];
    while (committed < 40) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        ASSERT_GT(n, 0);
        seen.append(buffer, static_cast<size_t>(n));
        const size_t last = seen.rfind('\n');
        if (last == std::string::npos) continue;
        const size_t prev = seen.rfind('\n', last - 1);
        committed = std::stoi(seen.substr(prev == std::string::npos ? 0 : prev + 1));
    }
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeFds[0]);
    ASSERT_TRUE(WIFSIGNALED(status));

    TQDBRef e;
    ASSERT_TRUE(data.OpenMailbox(path, "after", e));
    ASSERT_GE(e->ItemCount(), committed);
    for (int i = 1; i <= committed; ++i) {
        cPR3Message rec;
        ASSERT_TRUE(data.FetchMessage(*e, "PR35Msg_" + std::to_string(i), -1, true, rec)) << i;
        EXPECT_EQ(rec.Subject, "mPR35Msg_" + std::to_string(i));
        EXPECT_EQ(rec.Body.size(), 2u);
    }
    data.CloseMailbox(e);
}

TEST_F(DataMainTest, ListingReadMarksAndTheDeleteCommandOwnTheCounters) {
    TFolderTree tree(dir.path(), dir.file("options.ini"), data);
    tree.CreateDefaultMailboxes();
    TFolderNode* inbox = tree.SpecialNode(npInbox);
    TFolderNode* trash = tree.SpecialNode(npTrash);
    TQDBRef in;
    ASSERT_TRUE(data.OpenMailbox(inbox->Info.Path, "x", in));
    for (const char* key : {"PR35Msg_1", "PR35Msg_2", "PR35Msg_3"}) {
        ASSERT_TRUE(data.AddMessage(*in, MakeMessage(key, false), key, nullptr, TCommit::Later));
    }
    ASSERT_TRUE(data.AddMessage(*in, MakeMessage("read", true), "PR35Msg_4"));

    // A listing passes header-only records in key order and sets the counter to what it found.
    tree.SetUnreadCount(*inbox, 7);
    std::vector<std::string> listed;
    EXPECT_TRUE(data.ListMessages(*in, [&](const std::string& key, cPR3Message& rec) {
        EXPECT_TRUE(rec.Body.empty());
        listed.push_back(key + (rec.IsRead ? " read" : ""));
    }));
    EXPECT_EQ(listed,
              (std::vector<std::string>{"PR35Msg_1", "PR35Msg_2", "PR35Msg_3", "PR35Msg_4 read"}));
    EXPECT_EQ(inbox->Info.UnreadCount, 3);

    // Only messages lacking the mark are rewritten and counted; a missing key is no mark.
    EXPECT_EQ(data.MarkMessages(*in, {"PR35Msg_1", "PR35Msg_4", "PR35Msg_9"}, true),
              (std::vector<bool>{true, true, false}));
    EXPECT_EQ(inbox->Info.UnreadCount, 2);
    EXPECT_EQ(data.MarkMessages(*in, {"PR35Msg_4"}, false), std::vector<bool>{true});
    EXPECT_EQ(inbox->Info.UnreadCount, 3);

    // Delete moves to "Trash" with the counts; in "Trash" it deletes for good.
    EXPECT_EQ(data.DeleteOrTrash(*in, {"PR35Msg_2", "PR35Msg_1"}), TRemoval::Removed);
    EXPECT_EQ(KeysOf(trash->Info.Path), (std::vector<std::string>{"PR35Msg_1", "PR35Msg_2"}));
    EXPECT_EQ(inbox->Info.UnreadCount, 2);
    EXPECT_EQ(trash->Info.UnreadCount, 1);
    TQDBRef tr;
    ASSERT_TRUE(data.OpenMailbox(trash->Info.Path, "x", tr));
    EXPECT_EQ(data.DeleteOrTrash(*tr, {"PR35Msg_2", "PR35Msg_1"}), TRemoval::Removed);
    EXPECT_EQ(tr->ItemCount(), 0);
    EXPECT_EQ(trash->Info.UnreadCount, 0);
    EXPECT_EQ(data.DeleteOrTrash(*in, {"PR35Msg_8"}), TRemoval::Partly);
    EXPECT_TRUE(collector.texts.empty());
    data.CloseAllMailboxes();
}

TEST_F(DataMainTest, NewKeyIsTheFirstFreeNumberFromTheDrawWhateverLiesBetween) {
    // Every number a draw can start from (the item count plus 0 to 24999) is taken up to
    // one hole, with longer keys that sort between neighbours and keys in other letter
    // case on the way.
    TQDBRef box;
    ASSERT_TRUE(data.OpenMailbox(Box("Dense"), "test", box));
    constexpr int kFirst = 30023, kEnd = kFirst + 25020, hole = kFirst + 25005;
    for (int n = kFirst; n < kEnd; ++n) {
        if (n == hole) continue;
        const std::string key = (n % 7 == 0 ? "pr35msg_" : "PR35Msg_") + std::to_string(n);
        box->AddItem("x", key);
        if (n % 5 == 0) box->AddItem("y", key + "x");
    }
    ASSERT_EQ(box->ItemCount(), kFirst);
    EXPECT_EQ(data.GenerateMessageKey(*box, "PR35Msg_", ""), "PR35Msg_" + std::to_string(hole));
    const std::string fresh = data.GenerateMessageKey(*box, "PR35Msg_", "");
    EXPECT_FALSE(box->FindKey(fresh));
    data.CloseMailbox(box);
}

// Files a cut-off program listed for a mailbox go at its next open, except those a stored
// message names and those another mailbox's list names (a program may be making one now).
TEST_F(DataMainTest, AnOpenRemovesTheFilesACutOffProgramLeftUnlessAnotherMayHaveThem) {
    DataLocations loc;
    loc.MailDir = dir.path() + "/";
    SetLocations(loc);
    const std::string lost = dir.file("lost.pdf"), busy = dir.file("busy.pdf"),
                      named = dir.file("named.pdf");
    for (const std::string& f : {lost, busy, named}) WriteTestFile(f, "%PDF");
    {
        TQDBRef kept, other;
        ASSERT_TRUE(data.OpenMailbox(Box("Kept"), "x", kept));
        cPR3Message rec = MakeMessage("with a file", true);
        rec.Attachments = {named};
        ASSERT_TRUE(data.AddMessage(*kept, rec, ""));
        ASSERT_TRUE(data.OpenMailbox(Box("Busy"), "x", other));
        data.CloseAllMailboxes();
    }
    for (const std::string& f : {lost, busy, named, dir.file("never made.pdf")}) {
        AddToNewFilesRecord(NewFilesRecordOf(Box("Cut")), f);
    }
    AddToNewFilesRecord(NewFilesRecordOf(Box("Busy")), busy);
    TQDBRef cut;
    ASSERT_TRUE(data.OpenMailbox(Box("Cut"), "x", cut));
    data.CloseAllMailboxes();
    SetLocations({});
    EXPECT_FALSE(FileExists(lost));
    EXPECT_TRUE(FileExists(busy));
    EXPECT_TRUE(FileExists(named));
    EXPECT_FALSE(FileExists(NewFilesRecordOf(Box("Cut"))));
    EXPECT_TRUE(collector.texts.empty());
}
