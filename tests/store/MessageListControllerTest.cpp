// The message list without a display: loading, order, new rows, removals and the focus.
#include <gtest/gtest.h>

#include "qdb/TQDB.h"
#include "store/FolderTree.h"
#include "store/MessageListController.h"
#include "store/StoreTestSupport.h"
#include "store/TDataMain.h"
#include "support/CollectingErrorSink.h"
#include "support/TempDir.h"

namespace {

// FromName is "N" plus the key, so the From column text and its sort order can be predicted; rows
// are read unless stated otherwise.
cMessageRow Row(const std::string& key, const std::string& subject, double date, bool read = true) {
    cMessageRow r;
    r.Key = key;
    r.Subject = subject;
    r.FromName = "N" + key;
    r.Date = date;
    r.IsRead = read;
    return r;
}

std::vector<std::string> Keys(const TMessageListController& list) {
    std::vector<std::string> keys;
    for (int r = 0; r < list.Count(); ++r) keys.push_back(list.Row(r).Key);
    return keys;
}

// Records the observer calls, so a test sees that every change comes in its pair.
class Recorder : public IMessageListObserver {
  public:
    // Each "about to" call records an opening mark and its completing call records "}", so an
    // unmatched pair shows up in the list.
    void RowsAboutToBeReset() override { calls.push_back("reset{"); }
    void RowsReset() override { calls.push_back("}"); }
    void RowAboutToBeInserted(int row) override {
        calls.push_back("insert " + std::to_string(row));
    }
    void RowInserted() override { calls.push_back("}"); }
    void RowsAboutToBeRemoved(int first, int last) override {
        calls.push_back("remove " + std::to_string(first) + "-" + std::to_string(last));
    }
    void RowsRemoved() override { calls.push_back("}"); }
    void OrderAboutToChange() override { calls.push_back("order{"); }
    // Digits are joined without separators, so the text stays readable only while every row index
    // has one digit, as in these tests.
    void OrderChanged(const std::vector<int>& newRowOf) override {
        std::string text = "} ";
        for (int n : newRowOf) text += std::to_string(n);
        calls.push_back(text);
    }
    void RowChanged(int row) override { calls.push_back("changed " + std::to_string(row)); }
    std::vector<std::string> calls;
};

}  // namespace

TEST(MessageListController, SortsStablyIgnoringCaseAndTellsTheNewRows) {
    TMessageListController list;
    Recorder seen;
    // The observer is attached before SetRows, so the reset pair is recorded ahead of the sort's
    // pair.
    list.SetObserver(&seen);
    list.SetRows({Row("k1", "beta", 3), Row("k2", "\xC3\x89lan", 1), Row("k3", "alpha", 2),
                  Row("k4", "Alpha", 4), Row("k5", "\xC3\xA9lan", 5)});
    list.Sort(mcSubject, TSortOrder::Ascending);
    // Case is ignored (also beyond ASCII); equal texts keep their order.
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"k3", "k4", "k1", "k2", "k5"}));
    // "} 23014" gives the new row of each old row: k1 moves to row 2, k2 to 3, k3 to 0, k4 to 1
    // and k5 to 4.
    EXPECT_EQ(seen.calls, (std::vector<std::string>{"reset{", "}", "order{", "} 23014"}));
    // The dates are 3, 1, 2, 4 and 5, so descending order puts k5 first and k2 last.
    list.Sort(mcDateTime, TSortOrder::Descending);
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"k5", "k4", "k1", "k3", "k2"}));
    // The From column sorts the names Nk1 to Nk5, so descending order is the reverse of the keys.
    list.Sort(mcFrom, TSortOrder::Descending);
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"k5", "k4", "k3", "k2", "k1"}));
}

// The list sorts by the case fold that finding matches with: "Straße" sorts as "STRASSE".
TEST(MessageListController, SortsByTheCaseFoldOfFinding) {
    TMessageListController list;
    list.SetRows({Row("k1", "STRASSE 2", 1), Row("k2",
                                                 "Stra\xC3\x9F"
                                                 "e 1",
                                                 2)});
    list.Sort(mcSubject, TSortOrder::Ascending);
    // "STRASSE 1" comes before "STRASSE 2", so k2 is first even though its raw bytes would sort
    // after "S".
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"k2", "k1"}));
}

TEST(MessageListController, NewRowsGoWhereTheOrderPutsThem) {
    struct Case {
        int column;
        TSortOrder order;
        cMessageRow row;
        int expected;
    };
    const std::vector<Case> cases = {
        {mcDateTime, TSortOrder::Descending, Row("n", "x", 9), 0},
        {mcDateTime, TSortOrder::Descending, Row("n", "x", 0), 3},
        {mcDateTime, TSortOrder::Descending, Row("n", "x", 2), 2},  // after its tie
        {mcDateTime, TSortOrder::Ascending, Row("n", "x", 2), 2},
        {mcSubject, TSortOrder::Ascending, Row("n", "B", 0), 2},  // ties "b", goes after it
        {mcSubject, TSortOrder::Ascending, Row("n", "0", 0), 0},
    };
    for (const Case& c : cases) {
        TMessageListController list;
        // The base rows are a, b and c with dates 1, 2 and 3. A new date 2 ties b and lands after
        // it at row 2 in either direction, and "0" sorts before every letter.
        list.SetRows({Row("a", "a", 1), Row("b", "b", 2), Row("c", "c", 3)});
        list.Sort(c.column, c.order);
        Recorder seen;
        // Attached after the sort, so only the insert's own pair is recorded.
        list.SetObserver(&seen);
        EXPECT_EQ(list.InsertRow(c.row), c.expected) << c.column << " " << c.row.Subject;
        EXPECT_EQ(list.Row(c.expected).Key, "n");
        EXPECT_EQ(seen.calls,
                  (std::vector<std::string>{"insert " + std::to_string(c.expected), "}"}));
    }
}

TEST(MessageListController, RemovalsJoinNeighboursAndTheFocusStaysNear) {
    TMessageListController list;
    list.SetRows({Row("k0", "", 0), Row("k1", "", 0), Row("k2", "", 0), Row("k3", "", 0),
                  Row("k4", "", 0), Row("k5", "", 0)});
    Recorder seen;
    list.SetObserver(&seen);
    // Indexes come unordered and with a repeat. Runs are merged and removed from the last to the
    // first, first 4-5 and then 1-2, so the lower indexes still name the same rows when their turn
    // comes.
    list.RemoveRows({5, 1, 2, 2, 4});
    EXPECT_EQ(seen.calls, (std::vector<std::string>{"remove 4-5", "}", "remove 1-2", "}"}));
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"k0", "k3"}));
    // Row 1 still exists (now k3), so the focus stays there.
    EXPECT_EQ(list.FocusAfterRemoval(1), 1);  // the row that took its place
    // Only two rows are left, so a focus beyond them moves to the last one, row 1.
    EXPECT_EQ(list.FocusAfterRemoval(4), 1);  // the last row when it was beyond
    list.RemoveRows({0, 1});
    // With no rows left, -1 means no focus.
    EXPECT_EQ(list.FocusAfterRemoval(0), -1);  // nothing left
}

TEST(MessageListController, TheSecondColumnFollowsTheMailbox) {
    TMessageListController list;
    cMessageRow r = Row("k", "s", 0);
    r.From = "Ann <a@x>";
    r.SendTo = "to@y";
    list.SetRows({r});
    EXPECT_EQ(list.Text(0, mcFrom), "Nk");
    // The second column shows FromName by default, the full From text when asked, and SendTo when
    // recipients are shown, which wins over the full From.
    list.SetShowFullFrom(true);
    EXPECT_EQ(list.Text(0, mcFrom), "Ann <a@x>");
    list.SetShowRecipients(true);
    EXPECT_EQ(list.Text(0, mcFrom), "to@y");
    // A date of 0 shows as empty text.
    EXPECT_EQ(list.Text(0, mcDateTime), "");
}

class MessageListLoadTest : public ::testing::Test {
  protected:
    // Creates the default mailboxes in the temporary folder and makes the Inbox the current
    // mailbox; the destructor closes every mailbox before the members go.
    MessageListLoadTest() {
        tree.CreateDefaultMailboxes();
        data.SetCurrentMailbox(Path());
    }
    ~MessageListLoadTest() override { data.CloseAllMailboxes(); }
    std::string Path() { return tree.SpecialNode(npInbox)->Info.Path; }
    TQDB& Box() { return *data.CurrentMailbox(); }
    // Each message is added with TCommit::Later under the key given, so the tests control the keys
    // and dates directly.
    void Add(const std::string& key, const std::string& subject, double date, bool read) {
        cPR3Message m = MakeMessage(subject, read);
        m.Date = date;
        ASSERT_TRUE(data.AddMessage(Box(), m, key, nullptr, TCommit::Later));
    }

    TempDir dir;
    // Collects the reported error texts so the tests can check exactly what was reported.
    CollectingErrorSink collector;
    TDataMain data;
    // Declared after dir and data because it uses dir's paths and holds data, and members are
    // built in declaration order.
    TFolderTree tree{dir.path(), dir.file("options.ini"), data};
    TMessageListController list;
};

TEST_F(MessageListLoadTest, LoadsInTheSortOrderAndAReloadKeepsTheFocus) {
    Add("PR35Msg_1", "one", 1, true);
    Add("PR35Msg_2", "two", 3, false);
    Add("PR35Msg_3", "three", 2, true);
    ASSERT_TRUE(list.Load(data, Box(), Path()));
    // The dates are 1, 3 and 2, and the default order lists the newest first.
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"PR35Msg_2", "PR35Msg_3", "PR35Msg_1"}));
    EXPECT_EQ(list.Row(0).Subject, "two");
    EXPECT_FALSE(list.Row(0).IsRead);

    // Focus on "three" (row 1): a new, later message pushes it down, and the focus follows.
    Add("PR35Msg_4", "four", 4, true);
    // Message four has date 4 and goes to the top, so "three" moves from row 1 to row 2 and the
    // focus follows it.
    EXPECT_EQ(list.Reload(data, Box(), Path(), 1), std::optional<int>(2));
    // Its message left: the focus takes the row that took its place.
    ASSERT_TRUE(data.DeleteMessage(Box(), "PR35Msg_3"));
    // After "three" is deleted the rows are four, two and one; row 2 now holds "one", which took
    // its place.
    EXPECT_EQ(list.Reload(data, Box(), Path(), 2), std::optional<int>(2));
    EXPECT_EQ(list.Row(2).Key, "PR35Msg_1");
    // A focus of -1 means none, so there is no new focus to report.
    EXPECT_EQ(list.Reload(data, Box(), Path(), -1), std::nullopt);
    data.EmptyMailbox(Box());
    // In an empty mailbox a kept focus becomes -1.
    EXPECT_EQ(list.Reload(data, Box(), Path(), 0), std::optional<int>(-1));
    EXPECT_TRUE(collector.texts.empty());
}

// One damaged message hides nothing else: it is named and skipped.
TEST_F(MessageListLoadTest, AnUnreadableMessageIsNamedAndTheRestAreListed) {
    Add("PR35Msg_1", "one", 1, true);
    // A raw item too short to hold the 4-byte length field.
    Box().AddItem("xy", "PR35Msg_2");  // too short for a record
    Add("PR35Msg_3", "three", 2, true);
    // Load reports failure but still lists the readable rows.
    EXPECT_FALSE(list.Load(data, Box(), Path()));
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"PR35Msg_3", "PR35Msg_1"}));  // newest first
    ASSERT_EQ(collector.texts.size(), 2u);
    // Only the start is compared, because the rest of the text gives the cause. The loader's own
    // message names index 1, the damaged item's zero-based place.
    EXPECT_EQ(collector.texts[0].rfind("Error fetching item PR35Msg_2 of " + Path() + ": ", 0), 0u)
        << collector.texts[0];
    EXPECT_EQ(collector.texts[1], "[MsgListLoader] Cannot retrieve msg index 1 of file " + Path());
}

TEST_F(MessageListLoadTest, ANarrowingShowsItsRowsInOrderUntilItEnds) {
    Add("PR35Msg_1", "one", 1, true);
    Add("PR35Msg_2", "two", 3, false);
    Add("PR35Msg_3", "three", 2, true);
    ASSERT_TRUE(list.Load(data, Box(), Path()));
    Recorder seen;
    list.SetObserver(&seen);
    // The narrowing is a set of keys. The rows shown keep the current sort order, while TotalCount
    // still counts all three.
    list.SetFilter(std::unordered_set<std::string>{"PR35Msg_1", "PR35Msg_2"});
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"PR35Msg_2", "PR35Msg_1"}));
    EXPECT_EQ(list.TotalCount(), 3);
    EXPECT_EQ(seen.calls.front(), "reset{");
    // Row operations see the shown rows only; a reload keeps the narrowing.
    list.RemoveRows({1});
    EXPECT_EQ(Keys(list), std::vector<std::string>{"PR35Msg_2"});
    // PR35Msg_1 is still in the mailbox, so a reload brings it back inside the same narrowing.
    ASSERT_TRUE(list.Load(data, Box(), Path()));
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"PR35Msg_2", "PR35Msg_1"}));
    list.Sort(mcDateTime, TSortOrder::Ascending);
    list.SetFilter(std::nullopt);
    EXPECT_FALSE(list.Filtered());
    // A sort made while narrowed also applies to the rows that come back: the ascending dates 1, 2
    // and 3.
    EXPECT_EQ(Keys(list), (std::vector<std::string>{"PR35Msg_1", "PR35Msg_3", "PR35Msg_2"}));
    // An empty set is a narrowing that hides every row, unlike nullopt, which ends it.
    list.SetFilter(std::unordered_set<std::string>{});
    EXPECT_EQ(list.Count(), 0);
    // New rows end the narrowing and empty the list.
    list.SetRows({});
    EXPECT_FALSE(list.Filtered());
    EXPECT_EQ(list.TotalCount(), 0);
}
