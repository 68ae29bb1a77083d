// The conversation view without a display: a mailbox and "Sent Items" read from real files
// into threads, counts, arrivals and departures, the next unread message, the setting.
#include "store/ConversationList.h"

#include <gtest/gtest.h>

#include "app/IniFile.h"
#include "store/FolderTree.h"
#include "store/StoreTestSupport.h"
#include "store/TDataMain.h"
#include "support/TempDir.h"

namespace {

class ConversationListTest : public ::testing::Test {
  protected:
    ConversationListTest() {
        tree.CreateDefaultMailboxes();
        EXPECT_TRUE(data.OpenMailbox(Path(npInbox), "test", inbox));
        EXPECT_TRUE(data.OpenMailbox(Path(npSentItems), "test", sent));
    }
    ~ConversationListTest() override {
        data.CloseMailbox(inbox);
        data.CloseMailbox(sent);
    }
    std::string Path(TNodePicture special) { return tree.SpecialNode(special)->Info.Path; }
    // Stores a message "<id@x>" answering `parent` ("" for none) into `box`.
    cPR3Message Store(TQDB& box, const std::string& key, const std::string& id,
                      const std::string& parent, double date, bool read = true) {
        cPR3Message m = MakeMessage(parent.empty() ? "Plan" : "Re: Plan", read);
        m.MessageId = "<" + id + "@x>";
        if (!parent.empty()) m.InReplyTo = m.References = "<" + parent + "@x>";
        m.Date = date;
        EXPECT_TRUE(data.AddMessage(box, m, key, nullptr, TCommit::Later));
        return m;
    }
    // "key:depth" of each thread, threads joined by " | "; a row from Sent Items is "+key".
    std::string Shape() const {
        std::string out;
        for (const cConversation& t : list.Threads()) {
            if (!out.empty()) out += " | ";
            for (size_t i = 0; i < t.Rows.size(); ++i) {
                const cConversationRow& row = list.Row(t.Rows[i]);
                out += (i ? " " : "") + std::string(row.FromSent ? "+" : "") + row.Row.Key + ":" +
                       std::to_string(t.Depths[i]);
            }
        }
        return out;
    }

    TempDir dir;
    CollectingErrorSink collector;
    TDataMain data;
    TFolderTree tree{dir.path(), dir.file("options.ini"), data};
    TQDBRef inbox, sent;
    TConversationList list;
};

// The user's own answers from "Sent Items" stand in the thread they answer; sent messages
// that answer nothing in the mailbox stay out, and only the mailbox's own count as unread.
TEST_F(ConversationListTest, ThreadsHoldTheUsersOwnAnswers) {
    Store(*inbox, "a", "a", "", 1, false);
    Store(*sent, "s1", "s1", "a", 2);
    Store(*inbox, "b", "b", "s1", 3, false);
    Store(*inbox, "z", "z", "", 4);
    Store(*sent, "s2", "s2", "elsewhere", 5);
    list.Load(*inbox, sent.get());
    EXPECT_EQ(Shape(), "z:0 | a:0 +s1:1 b:2");
    EXPECT_EQ(list.Threads()[1].Unread, 2);
    EXPECT_EQ(list.Threads()[1].Newest, 3);
    list.Load(*inbox, nullptr);
    EXPECT_EQ(Shape(), "z:0 | b:0 | a:0");  // without the answer between them
}

// An answer without references joins the latest thread of its subject before it, whatever
// order the mailbox keeps its messages in.
TEST_F(ConversationListTest, AnswerWithoutReferencesJoinsTheLatestThreadOfItsSubject) {
    Store(*inbox, "a", "a", "", 2);
    Store(*inbox, "b", "b", "", 1);
    cPR3Message answer = MakeMessage("Re: Plan", true);
    answer.Date = 3;
    ASSERT_TRUE(data.AddMessage(*inbox, answer, "c", nullptr, TCommit::Later));
    list.Load(*inbox, sent.get());
    EXPECT_EQ(Shape(), "a:0 c:1 | b:0");
}

TEST_F(ConversationListTest, MessagesArriveGoAndAreRead) {
    Store(*inbox, "a", "a", "", 1, false);
    Store(*inbox, "z", "z", "", 2);
    list.Load(*inbox, sent.get());
    EXPECT_EQ(Shape(), "z:0 | a:0");
    list.Add("b", Store(*inbox, "b", "b", "a", 3, false), false);
    EXPECT_EQ(Shape(), "a:0 b:1 | z:0");
    EXPECT_EQ(list.Threads()[0].Unread, 2);
    list.Add("s", Store(*sent, "s", "s", "b", 4), true);
    EXPECT_EQ(Shape(), "a:0 b:1 +s:2 | z:0");
    list.SetRead("a", true);
    EXPECT_EQ(list.Threads()[0].Unread, 1);
    EXPECT_EQ(list.PlaceOf("b"), (cConversationPlace{0, 1}));
    EXPECT_FALSE(list.PlaceOf("s").has_value());  // not the shown mailbox's
    list.Remove({"a", "gone"});
    EXPECT_EQ(Shape(), "b:0 +s:1 | z:0");
    list.Remove({"b"});
    EXPECT_EQ(Shape(), "z:0");  // a thread of sent messages alone is not shown
}

TEST_F(ConversationListTest, NextUnreadGoesAcrossThreadsAndRoundAgain) {
    Store(*inbox, "a", "a", "", 1, false);
    Store(*inbox, "b", "b", "a", 2);
    Store(*inbox, "c", "c", "a", 3, false);
    Store(*inbox, "z", "z", "", 4, false);
    list.Load(*inbox, sent.get());
    ASSERT_EQ(Shape(), "z:0 | a:0 b:1 c:1");
    using P = cConversationPlace;
    EXPECT_EQ(list.NextUnread({}), (P{0, 0}));
    EXPECT_EQ(list.NextUnread({0, 0}), (P{1, 0}));
    EXPECT_EQ(list.NextUnread({1, 0}), (P{1, 2}));
    EXPECT_EQ(list.NextUnread({1, 2}), (P{0, 0}));
    for (const char* key : {"a", "c", "z"}) list.SetRead(key, true);
    EXPECT_FALSE(list.NextUnread({1, 1}).has_value());
}

TEST(ConversationView, IsKeptPerMailbox) {
    TempDir dir;
    {
        IniFile options(dir.file("options.ini"));
        WriteConversationView(options, "Inbox.prm", true);
        WriteConversationView(options, "Work.FLD/Plans.prm", true);
        WriteConversationView(options, "Work.FLD/Plans.prm", false);
        options.UpdateFile();
    }
    const IniFile options(dir.file("options.ini"));
    EXPECT_TRUE(ReadConversationView(options, "Inbox.prm"));
    EXPECT_FALSE(ReadConversationView(options, "Work.FLD/Plans.prm"));
    EXPECT_FALSE(ReadConversationView(options, "Trash.prm"));
}

}  // namespace
