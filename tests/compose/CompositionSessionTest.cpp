// A composition session without a window: the view and the send queue record what the
// session tells them, the prompter answers from a script, the mailboxes are real files.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/Locations.h"
#include "compose/CompositionSession.h"
#include "compose/DraftKeeper.h"
#include "compose/SendQueue.h"
#include "store/FolderNode.h"
#include "store/TDataMain.h"
#include "support/CollectingErrorSink.h"
#include "support/ScriptedPrompter.h"
#include "support/TempDir.h"

namespace {

// Records each call from the session as one word, so a test can check their order. "hide" and
// "show" stand for SendStarting and SendAbandoned.
class RecordingView : public ICompositionView {
  public:
    cCompositionContent content;
    std::vector<std::string> events;

    // The session reads the fields through Content, so a test changes view.content between calls.
    cCompositionContent Content() const override { return content; }
    void ModifiedChanged(bool modified) override {
        events.push_back(modified ? "modified" : "unmodified");
    }
    void Kept() override { events.push_back("kept"); }
    void SendStarting() override { events.push_back("hide"); }
    void SendAbandoned() override { events.push_back("show"); }
    void CloseNow() override { events.push_back("close"); }
};

class RecordingQueue : public ISendQueue {
  public:
    std::vector<std::string> sent;  // "path key"
    void SendStoredMessage(const std::string& path, const std::string& key) override {
        sent.push_back(path + " " + key);
    }
};

struct SessionFixture : ::testing::Test {
    TempDir dir;
    CollectingErrorSink sink;
    // Built with No, which is the answer the first Save question in these tests gets.
    ScriptedPrompter prompter{PromptAnswer::No};
    RecordingView view;
    RecordingQueue queue;
    std::unique_ptr<TDataMain> data;
    std::unique_ptr<CompositionSession> session;

    // Mail gets its own folder under the temporary one. Locations is global, so the destructor
    // resets it.
    SessionFixture() {
        DataLocations loc = MakeLocations(dir.path() + "/");
        loc.MailDir = dir.file("mail") + "/";
        ForceDirectories(loc.MailDir);
        SetLocations(loc);
        data = std::make_unique<TDataMain>();
        NewSession();
        view.content.To = "bob@example.org";
        view.content.Subject = "Plans";
        view.content.Body = {"Hello"};
    }
    // The session is destroyed before the data it refers to, and Locations is reset last.
    ~SessionFixture() override {
        session.reset();
        data.reset();
        SetLocations({});
    }
    // A session of its own for another composition.
    void NewSession() {
        // The picture callback maps npUnsent to Unsent.prm and every other picture to
        // Unfinished.prm. drafts.marks is the file TakeRecoveredDrafts reads back.
        session = std::make_unique<CompositionSession>(
            *data, prompter, queue, [this](int picture) { return File(picture); }, view,
            dir.file("drafts.marks"));
        // Clears what the previous session recorded, so each test sees only its own events and
        // sends.
        view.events.clear();
        queue.sent.clear();
    }
    std::string File(int picture) const {
        return Locations().MailDir + (picture == npUnsent ? "Unsent.prm" : "Unfinished.prm");
    }
    // The records of the mailbox in key order.
    std::vector<cPR3Message> Items(int picture) {
        std::vector<cPR3Message> items;
        TQDBRef box;
        // A missing file counts as an empty mailbox.
        if (!std::filesystem::exists(File(picture))) return items;
        if (!data->OpenMailbox(File(picture), "test", box)) return items;
        for (const std::string& key : box->GetKeyList()) {
            cPR3Message rec;
            if (data->FetchMessage(*box, key, -1, true, rec)) items.push_back(rec);
        }
        data->CloseMailbox(box);
        return items;
    }
    // Stands for a keystroke: it marks the content modified and reports a change.
    void Type() {
        session->SetModified(true);
        session->NoteChange();
    }
};

// Save asks about the empty To and does nothing on No. With Yes, Store writes one item, and a
// second Store rewrites that item rather than adding another. The events come from typing
// ("modified"), the first store ("unmodified", "kept") and the second store ("kept").
TEST_F(SessionFixture, SaveAsksForAnEmptyToAndRewritesItsOneItem) {
    Type();
    view.content.To.clear();
    session->Save();  // "No destination" answered No
    ASSERT_EQ(prompter.asked.size(), 1u);
    EXPECT_TRUE(prompter.asked[0].starts_with("No destination: "));
    EXPECT_TRUE(Items(npUnfinished).empty());
    EXPECT_TRUE(session->Modified());

    prompter.answers = {PromptAnswer::Yes};
    EXPECT_TRUE(session->Store(false));
    view.content.To = "bob@example.org";
    view.content.Subject = "Plans, again";
    EXPECT_TRUE(session->Store(false));
    const auto items = Items(npUnfinished);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].Subject, "Plans, again");
    EXPECT_FALSE(session->Modified());
    EXPECT_EQ(view.events, (std::vector<std::string>{"modified", "unmodified", "kept", "kept"}));
    EXPECT_TRUE(Items(npUnsent).empty());
}

// Whatever is typed into a field, the stored item holds each field as one line: no
// header can be slipped in through To or Subject.
TEST_F(SessionFixture, SendNowStoresOneLineFieldsInUnsentAndQueuesThem) {
    view.content.To = "bob@example.org\r\nBcc: eve@example.org";
    view.content.Subject = "Plans\nX-Evil: 1";
    session->SendNow();
    const auto items = Items(npUnsent);
    ASSERT_EQ(items.size(), 1u);
    // The CR LF becomes two blanks, the same result HeaderFieldText gives.
    EXPECT_EQ(items[0].SendTo, "bob@example.org  Bcc: eve@example.org");
    EXPECT_EQ(items[0].Subject, "Plans X-Evil: 1");
    // The queue receives the Unsent mailbox path and the stored item's key.
    EXPECT_EQ(queue.sent, std::vector<std::string>{File(npUnsent) + " " + session->Stored().Key});
    EXPECT_EQ(view.events, (std::vector<std::string>{"kept", "hide", "close"}));
    EXPECT_TRUE(session->MayClose());  // done with: no question
    EXPECT_TRUE(prompter.asked.empty());
}

// A draft stored in "Unfinished" moves to "Unsent" when it is sent, now or later.
TEST_F(SessionFixture, ADraftMovesToUnsentWhenSent) {
    // Both passes share one Unsent mailbox, so its expected size grows by one each time.
    size_t unsent = 0;
    for (const bool now : {true, false}) {
        SCOPED_TRACE(now ? "Send now" : "Send later");
        NewSession();
        ASSERT_TRUE(session->Store(false));
        now ? session->SendNow() : session->SendLater();
        EXPECT_TRUE(Items(npUnfinished).empty());
        EXPECT_EQ(Items(npUnsent).size(), ++unsent);
        EXPECT_EQ(session->Stored().MailboxPath, File(npUnsent));
        // Only Send now hands the item to the queue; Send later just moves it.
        EXPECT_EQ(queue.sent.size(), now ? 1u : 0u);
        EXPECT_EQ(view.events.back(), "close");
    }
}

// A missing attachment stops SendNow before anything is stored, and the view sees no event.
TEST_F(SessionFixture, NothingIsSentWhenAnAttachmentIsGoneOrTheMoveFails) {
    view.content.Attachments = {dir.file("gone.pdf")};
    session->SendNow();
    ASSERT_EQ(sink.texts.size(), 1u);
    EXPECT_NE(sink.texts[0].find("gone.pdf\" no longer exists"), std::string::npos);
    EXPECT_TRUE(Items(npUnsent).empty());
    EXPECT_TRUE(view.events.empty());

    view.content.Attachments.clear();
    sink.texts.clear();
    ASSERT_TRUE(session->Store(false));
    // A folder in place of Unsent.prm makes opening that mailbox fail.
    std::filesystem::create_directory(File(npUnsent));  // no mailbox can be opened there
    session->SendNow();
    EXPECT_FALSE(sink.texts.empty());
    EXPECT_TRUE(queue.sent.empty());
    // The window is hidden and shown again as the send is abandoned, and the item and its path
    // stay in Unfinished.
    EXPECT_EQ(view.events, (std::vector<std::string>{"kept", "kept", "hide", "show"}));
    EXPECT_EQ(session->Stored().MailboxPath, File(npUnfinished));
    EXPECT_EQ(Items(npUnfinished).size(), 1u);
    sink.texts.clear();
}

TEST_F(SessionFixture, TheCloseQuestionFollowsTheAnswer) {
    // With nothing changed, closing asks no question, so the two questions counted below both come
    // from the loop.
    EXPECT_TRUE(session->MayClose());  // unchanged: no question
    EXPECT_TRUE(prompter.asked.empty());
    struct Case {
        PromptAnswer answer;
        bool closes;
        size_t unfinished;
    };
    // Cancel keeps the window open and stores nothing. Yes stores the draft in Unfinished and
    // allows closing.
    for (const Case c : {Case{PromptAnswer::Cancel, false, 0}, Case{PromptAnswer::Yes, true, 1}}) {
        Type();
        prompter.answers = {c.answer};
        EXPECT_EQ(session->MayClose(), c.closes);
        EXPECT_EQ(Items(npUnfinished).size(), c.unfinished);
    }
    EXPECT_EQ(prompter.asked.size(), 2u);
    EXPECT_TRUE(prompter.asked[0].starts_with("Close confirmation: "));
}

// What only an auto-save stored goes again when the user closes without saving; the
// auto-save never asks, not even for an empty To.
TEST_F(SessionFixture, AnAutoSavedDraftGoesWhenTheUserSaysNo) {
    // With To empty and nothing typed, the auto-save stores nothing. After typing it stores one
    // item without asking and leaves the session modified. Answering No on close then removes that
    // item and leaves no draft to recover.
    view.content.To.clear();
    session->AutoSave();  // nothing changed
    EXPECT_TRUE(Items(npUnfinished).empty());
    Type();
    session->AutoSave();
    ASSERT_EQ(Items(npUnfinished).size(), 1u);
    EXPECT_TRUE(session->Modified());
    EXPECT_TRUE(prompter.asked.empty());
    prompter.answers = {PromptAnswer::No};
    EXPECT_TRUE(session->MayClose());
    EXPECT_TRUE(Items(npUnfinished).empty());
    EXPECT_TRUE(TakeRecoveredDrafts(dir.file("drafts.marks")).empty());
}

}  // namespace
