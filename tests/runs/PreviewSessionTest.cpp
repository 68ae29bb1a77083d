// The server preview against a real Dovecot: listing, erasing ticked rows, and the
// numbers handed to a fetch after erasing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "runs/FetchRun.h"
#include "runs/PreviewSession.h"
#include "runs/RunsTestSupport.h"
#include "store/TDataMain.h"
#include "transport/fixtures/DovecotFixture.h"

namespace {

using ::testing::ElementsAre;

// Answers Yes to every question and keeps each caption, so a test can check both that the erase
// went ahead and how many confirmations it asked for.
class YesPrompter : public CautiousPrompter {
  public:
    PromptAnswer Ask(const std::string& caption, const std::string&, PromptButtons,
                     PromptIcon) override {
        asked.push_back(caption);
        return PromptAnswer::Yes;
    }
    std::vector<std::string> asked;
};

class PreviewTest : public ::testing::Test {
  protected:
    // The server fixture is declared before `home`, so its ports and user already exist when the
    // account "Work" is written here; the five messages m1 to m5 get server numbers 1 to 5.
    PreviewTest() {
        home.AddAccount(PopAccount("Work", server));
        for (const char* s : {"m1", "m2", "m3", "m4", "m5"}) server.AddMessage(TextMessage(s));
    }
    // Toggles every row with that subject; subjects are unique here, so one row changes, and
    // ticking the same subject twice unticks it.
    void Tick(TPreviewSession& session, const std::string& subject) {
        for (size_t i = 0; i < session.Rows().size(); ++i) {
            if (session.Rows()[i].Subject == subject) session.ToggleTick(i);
        }
    }

    DovecotFixture server;
    RunsHome home;
    CollectingErrorSink reports;
    IPreviewObserver observer;
    YesPrompter prompter;
};

// Erasing only marks the messages on the server: the rows keep their original numbers (1, 3, 5),
// and POP3 removes the marked ones only when Disconnect sends QUIT.
TEST_F(PreviewTest, ListsHeadersThenErasesTheTickedMessagesAtQuit) {
    TPreviewSession session(observer);
    EXPECT_THAT(session.AccountNames(), ElementsAre("Work"));
    ASSERT_TRUE(session.FetchHeaders("Work"));
    ASSERT_EQ(session.Rows().size(), 5u);
    EXPECT_EQ(session.Rows()[1].Subject, "m2");
    EXPECT_EQ(session.Rows()[1].From, "Ann <ann@example.org>");
    EXPECT_GT(session.Rows()[1].Size, 0);
    EXPECT_GT(session.Rows()[1].Date, 0);
    Tick(session, "m2");
    Tick(session, "m4");
    EXPECT_EQ(session.EraseTicked(prompter), 2);
    EXPECT_THAT(prompter.asked, ElementsAre("Delete Confirmation"));
    std::vector<uint32_t> numbers;
    for (const TPreviewRow& row : session.Rows()) numbers.push_back(row.Number);
    EXPECT_THAT(numbers, ElementsAre(1u, 3u, 5u));
    EXPECT_EQ(server.MessageCount(), 5u);  // nothing leaves before QUIT
    session.Disconnect();
    EXPECT_EQ(server.MessageCount(), 3u);
}

// ChooseForDownload disconnects, so the erase of m1 and m3 takes effect and the server renumbers:
// m2, m4, m5 become 1, 2, 3, which is why m4 and m5 come back as "2" and "3".
TEST_F(PreviewTest, DownloadAfterEraseFetchesTheChosenMessages) {
    TPreviewSession session(observer);
    ASSERT_TRUE(session.FetchHeaders("Work"));
    Tick(session, "m1");
    Tick(session, "m3");
    session.EraseTicked(prompter);
    Tick(session, "m4");
    Tick(session, "m5");
    const std::vector<std::string> numbers = session.ChooseForDownload();
    EXPECT_THAT(numbers, ElementsAre("2", "3"));
    EXPECT_FALSE(session.IsConnected());
    RecordingFetch fetchObserver;
    CautiousRunPrompter prompts;
    TDataMain data(&prompter);
    TFetchRun run(data, fetchObserver, prompts, prompter);
    run.Run("Work", numbers);
    EXPECT_THAT(home.Subjects("Inbox"), ::testing::UnorderedElementsAre("m4", "m5"));
}

// No connection is needed to report an empty choice; an account without a password fails before
// connecting, and the two reports arrive in call order.
TEST_F(PreviewTest, MissingPasswordAndEmptyChoiceAreReported) {
    TPreviewSession session(observer);
    EXPECT_TRUE(session.ChooseForDownload().empty());
    TestAccount a;
    a.name = "NoPass";
    home.AddAccount(a);
    EXPECT_FALSE(session.FetchHeaders("NoPass"));
    EXPECT_THAT(reports.texts, ElementsAre("No messages selected for download!",
                                           "NoPass has missing vital info, cannot continue."));
}

}  // namespace

namespace {

// Calls Stop once, as soon as the listing holds two rows; `stopOnce` lets a second fetch run to
// the end.
class StoppingObserver : public IPreviewObserver {
  public:
    void RowsChanged() override {
        if (session && session->Rows().size() == 2 && stopOnce) {
            stopOnce = false;
            session->Stop();
        }
    }
    TPreviewSession* session = nullptr;
    bool stopOnce = true;
};

// A stopped fetch returns false, drops the connection and keeps its two partial rows; the next
// fetch starts over and lists 5 rows, not 2 + 5.
TEST_F(PreviewTest, FetchingAgainAfterStopListsAfresh) {
    StoppingObserver stopping;
    TPreviewSession session(stopping);
    stopping.session = &session;
    EXPECT_FALSE(session.FetchHeaders("Work"));
    EXPECT_FALSE(session.IsConnected());
    EXPECT_EQ(session.Rows().size(), 2u);
    ASSERT_TRUE(session.FetchHeaders("Work"));
    EXPECT_EQ(session.Rows().size(), 5u);
}

}  // namespace
