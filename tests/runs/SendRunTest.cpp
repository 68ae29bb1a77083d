// The send runs against the real SMTP server: one run per account, filing by the
// outgoing rules, failures that keep messages in "Unsent".
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "app/AtomicFile.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "compose/CompositionSession.h"
#include "qdb/TQDB.h"
#include "runs/RunsTestSupport.h"
#include "runs/SendRegistry.h"
#include "runs/SendRun.h"
#include "store/FolderNode.h"
#include "store/TDataMain.h"
#include "support/SmallDisk.h"
#include "transport/ScriptedServer.h"
#include "transport/TZavIMAP.h"
#include "transport/fixtures/DovecotFixture.h"
#include "transport/fixtures/SmtpServerFixture.h"

namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

// A send window that also notes the encoding of attachments.
class SendWindow : public RecordingSend {
  public:
    void EncodeStarted(const std::string& name, int64_t bytes) override {
        encoding.push_back(name + " " + std::to_string(bytes));
    }
    void EncodeProgressChanged(int percent) override {
        encoding.push_back(std::to_string(percent) + "%");
    }
    void EncodeFinished() override { encoding.push_back("end"); }
    void StepChanged(TSendStep step) override { steps.push_back(step); }
    std::vector<std::string> encoding;
    std::vector<TSendStep> steps;
};

// Records every send window the registry makes, by account.
class RecordingWindows : public ISendWindows {
  public:
    ISendObserver* CreateSendWindow(const std::shared_ptr<TSendRun>& run) override {
        runs.push_back(run);
        return &windows[run->Account()];
    }
    void ReleaseSendWindow(const std::shared_ptr<TSendRun>& run) override {
        released.push_back(run->Account());
    }
    std::map<std::string, SendWindow> windows;
    std::vector<std::shared_ptr<TSendRun>> runs;
    std::vector<std::string> released;
};

class SendRunTest : public ::testing::Test {
  protected:
    explicit SendRunTest(SmtpServerFixture::Options options = {}) : server(options) {}

    void AddAccount(const std::string& name, const std::string& email) {
        TestAccount a;
        a.name = name;
        a.email = email;
        a.smtpPort = server.Port();
        a.user = "u";
        home.AddAccount(a);
    }
    std::string Queue(const std::string& account, const std::string& subject,
                      const std::string& to = "you@example.org",
                      const std::string& from = "me@example.org") {
        return home.Store("Unsent", OutgoingRecord(account, subject, to, from));
    }
    // Sends everything in "Unsent"; the runs' windows go to `into` (default `windows`).
    void SendUnsent(RecordingWindows* into = nullptr) {
        TDataMain data(&prompter);
        TSendRegistry registry(data, prompter, into ? into : &windows);
        registry.SendUnsentMessages(home.Mailbox("Unsent"));
        EXPECT_TRUE(registry.Runs().empty());
    }

    SmtpServerFixture server;
    RunsHome home;
    CollectingErrorSink reports;
    CautiousPrompter prompter;
    RecordingWindows windows;
};

TEST_F(SendRunTest, OneRunPerAccountSendsAllAndFilesThemInSentItems) {
    AddAccount("Work", "work@example.org");
    AddAccount("Home", "home@example.org");
    Queue("Work", "w1");
    Queue("home", "h1");  // account names match without regard to case
    Queue("WORK", "w2", "x@example.org", "Somebody Else <else@example.org>");
    SendUnsent();
    ASSERT_EQ(windows.runs.size(), 2u);
    EXPECT_EQ(windows.runs[0]->Queue().size(), 2u);
    EXPECT_EQ(windows.runs[1]->Queue().size(), 1u);
    EXPECT_THAT(windows.runs[0]->TaskImages(), ElementsAre(tiFinished, tiFinished));
    EXPECT_TRUE(home.Subjects("Unsent").empty());
    EXPECT_THAT(home.Subjects("Sent Items"), UnorderedElementsAre("w1", "w2", "h1"));
    const auto received = server.Received();
    ASSERT_EQ(received.size(), 3u);
    for (const auto& stored : received) {
        // The envelope sender is the account's own address, whatever the header says.
        const bool work = stored.data.find("Subject: w") != std::string::npos;
        EXPECT_EQ(stored.mailFrom, work ? "work@example.org" : "home@example.org");
    }
    RecordingSend& work = windows.windows["Work"];
    EXPECT_EQ(work.mainStatus, " 2 email(s) sent.");
    EXPECT_THAT(work.sounds, ElementsAre("event:MailSentSound"));
    EXPECT_THAT(work.finished, ElementsAre(false));
    EXPECT_TRUE(work.Logged("Sending queued msg #1"));
    EXPECT_THAT(windows.released, UnorderedElementsAre("Work", "home"));
}

// Each run goes through its steps in order and says which it enters; a step that fails
// ends the run with its report.
TEST_F(SendRunTest, RunsTellTheStepsTheyGoThrough) {
    using S = TSendStep;
    AddAccount("Work", "work@example.org");
    AddAccount("Stopped", "stopped@example.org");
    TestAccount none;
    none.name = "NoServer";
    none.smtpServer = "";
    home.AddAccount(none);
    for (const char* account : {"Work", "Work", "Stopped", "NoServer"}) Queue(account, account);
    windows.windows["Stopped"].onPump = [this] {
        for (const auto& run : windows.runs) {
            if (run->Account() == "Stopped") run->Stop();
        }
    };
    SendUnsent();
    EXPECT_THAT(
        windows.windows["Work"].steps,
        ElementsAre(S::Settings, S::Connect, S::HoldSentItems, S::NextMessage, S::SendMessage,
                    S::NextMessage, S::SendMessage, S::NextMessage, S::EndQueue, S::Finish));
    EXPECT_THAT(windows.windows["Stopped"].steps,
                ElementsAre(S::Settings, S::Connect, S::HoldSentItems, S::NextMessage, S::EndQueue,
                            S::Finish));
    EXPECT_THAT(windows.windows["NoServer"].steps, ElementsAre(S::Settings, S::Finish));
    EXPECT_EQ(windows.runs[0]->Step(), S::Done);
    EXPECT_EQ(server.Received().size(), 2u);

    // Without "Sent Items" nothing is sent.
    std::filesystem::remove(home.Mailbox("Sent Items"));
    std::filesystem::create_directory(home.Mailbox("Sent Items"));
    RecordingWindows again;
    SendUnsent(&again);
    EXPECT_THAT(again.windows["Stopped"].steps,
                ElementsAre(S::Settings, S::Connect, S::HoldSentItems, S::Finish));
    EXPECT_THAT(again.windows["Stopped"].errors,
                Contains("Nothing was sent: the \"Sent Items\" mailbox cannot be opened."));
    EXPECT_EQ(server.Received().size(), 2u);
    reports.texts.clear();
}

// A composition sent now goes through the registry as its send queue: to the server, and
// from "Unsent" into "Sent Items".
TEST_F(SendRunTest, ACompositionSentNowGoesOutThroughTheRegistry) {
    AddAccount("Work", "work@example.org");
    struct View : ICompositionView {
        cCompositionContent content;
        cCompositionContent Content() const override { return content; }
    } view;
    view.content.To = "you@example.org";
    view.content.Subject = "composed";
    view.content.Account = "Work";
    view.content.Body = {"Hi"};
    TDataMain data(&prompter);
    TSendRegistry registry(data, prompter, &windows);
    CompositionSession session(
        data, prompter, registry,
        [this](int picture) { return home.Mailbox(picture == npUnsent ? "Unsent" : "Unfinished"); },
        view, home.Dir() + "/drafts.marks");
    session.SendNow();
    ASSERT_EQ(server.Received().size(), 1u);
    EXPECT_EQ(server.Received()[0].mailFrom, "work@example.org");
    EXPECT_THAT(home.Subjects("Sent Items"), ElementsAre("composed"));
    EXPECT_THAT(home.Subjects("Unsent"), IsEmpty());
}

// A run cut off after the server took a message leaves the item marked as sent (its key
// ends in "#sent"): the next run files it without sending it again, and makes no second
// copy where the cut-off run's copy was already kept. Filed copies keep the plain key, so
// one moved back into "Unsent" goes out again.
TEST_F(SendRunTest, ItemMarkedAsSentIsFiledOnceAndNotSentAgain) {
    AddAccount("Work", "work@example.org");
    auto put = [&](const std::string& mailbox, const cPR3Message& rec, const std::string& key) {
        TQDB q;
        q.SetFileName(home.Mailbox(mailbox));
        q.AddItem(pr3m_SaveToStream(rec), key);
        q.Close();
    };
    put("Unsent", OutgoingRecord("Work", "marked", "you@example.org"), "PR35Msg_7#sent");
    const cPR3Message copied = OutgoingRecord("Work", "copied", "you@example.org");
    put("Unsent", copied, "PR35Msg_8#sent");
    put("Sent Items", copied, "PR35Msg_8");
    Queue("Work", "fresh");
    SendUnsent();
    const auto received = server.Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_NE(received[0].data.find("Subject: fresh"), std::string::npos);
    EXPECT_TRUE(home.Subjects("Unsent").empty());
    EXPECT_THAT(home.Subjects("Sent Items"), UnorderedElementsAre("marked", "copied", "fresh"));
    TQDB sent;
    sent.Open(home.Mailbox("Sent Items"), TQDBOpenMode::ReadOnly);
    for (const std::string& key : sent.GetKeyList()) {
        EXPECT_EQ(key.find('#'), std::string::npos) << key;
    }
    EXPECT_TRUE(reports.texts.empty());
}

TEST_F(SendRunTest, AttachmentEncodingIsReportedWhileTheMessageIsSent) {
    AddAccount("Work", "work@example.org");
    home.WriteFile("notes.txt", std::string(5000, 'x'));
    cPR3Message rec = OutgoingRecord("Work", "with notes", "you@example.org");
    rec.HasAttachments = true;
    rec.Attachments = {home.Dir() + "/notes.txt"};
    home.Store("Unsent", rec);
    SendUnsent();
    const std::vector<std::string>& encoding = windows.windows["Work"].encoding;
    ASSERT_GE(encoding.size(), 3u);
    EXPECT_EQ(encoding.front(), "notes.txt 5000");
    EXPECT_EQ(encoding[encoding.size() - 2], "100%");
    EXPECT_EQ(encoding.back(), "end");
    const auto received = server.Received();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_NE(received[0].data.find("name=\"notes.txt\""), std::string::npos);
    EXPECT_THAT(home.Subjects("Sent Items"), ElementsAre("with notes"));
}

// A reply goes out under the id it was stored with and names what it answers; its copy in
// "Sent Items" keeps all three, so that answers to it join the same conversation.
TEST_F(SendRunTest, ReplyGoesOutUnderItsStoredIdAndAnswersItsSource) {
    AddAccount("Work", "work@example.org");
    cPR3Message reply = OutgoingRecord("Work", "Re: plans", "you@example.org");
    reply.MessageId = "<own1@example.org>";
    reply.InReplyTo = "<s@x.org>";
    reply.References = "<r@x.org> <s@x.org>";
    home.Store("Unsent", reply);
    SendUnsent();
    const auto received = server.Received();
    ASSERT_EQ(received.size(), 1u);
    for (const char* line :
         {"\r\nMessage-Id: <own1@example.org>\r\n", "\r\nIn-Reply-To: <s@x.org>\r\n",
          "\r\nReferences: <r@x.org> <s@x.org>\r\n"}) {
        EXPECT_NE(("\r\n" + received[0].data).find(line), std::string::npos) << line;
    }
    TDataMain data(&prompter);
    TQDBRef sent;
    ASSERT_TRUE(data.OpenMailbox(home.Mailbox("Sent Items"), "test", sent));
    cPR3Message copy;
    ASSERT_EQ(sent->ItemCount(), 1);
    ASSERT_TRUE(data.FetchMessage(*sent, sent->GetKeyList().front(), -1, false, copy));
    data.CloseMailbox(sent);
    EXPECT_EQ(copy.MessageId, reply.MessageId);
    EXPECT_EQ(copy.InReplyTo, reply.InReplyTo);
    EXPECT_EQ(copy.References, reply.References);
}

TEST_F(SendRunTest, SameItemQueuedTwiceIsSentOnce) {
    AddAccount("Work", "work@example.org");
    const std::string key = Queue("Work", "once");
    TDataMain data(&prompter);
    TSendRegistry registry(data, prompter, &windows);
    TQDBRef unsent;
    ASSERT_TRUE(data.OpenMailbox(home.Mailbox("Unsent"), "test", unsent));
    registry.DoSendMessageExt(home.Mailbox("Unsent"), key, *unsent, false);
    registry.DoSendMessageExt(home.Mailbox("Unsent"), key, *unsent, true);
    data.CloseMailbox(unsent);
    EXPECT_EQ(server.Received().size(), 1u);
    EXPECT_THAT(home.Subjects("Sent Items"), ElementsAre("once"));
}

TEST_F(SendRunTest, OutgoingRuleMovesTheSentMessage) {
    AddAccount("Work", "work@example.org");
    home.CreateMailbox("Archive");
    // Field 2 is the recipient, type 2 "contains", action 0 move.
    home.WriteFile("PR35_OutgoingRules.ini",
                   "[Rule #1]\nCriteria=boss\nCriteriaType=2\nCriteriaField=2\nActionType=0\n"
                   "MoveDestination=Archive.prm\n");
    Queue("Work", "to boss", "boss@example.org");
    Queue("Work", "to you");
    SendUnsent();
    EXPECT_THAT(home.Subjects("Archive"), ElementsAre("to boss"));
    EXPECT_THAT(home.Subjects("Sent Items"), ElementsAre("to you"));
    EXPECT_TRUE(home.Subjects("Unsent").empty());
}

TEST_F(SendRunTest, MissingServerIsReportedLoggedAndNothingIsSent) {
    TestAccount a;
    a.name = "NoServer";
    a.smtpServer = "";
    home.AddAccount(a);
    home.SetOption("Logging", "LogErrors", "1");
    Queue("NoServer", "stays");
    SendUnsent();
    RecordingSend& w = windows.windows["NoServer"];
    EXPECT_THAT(w.errors, ElementsAre("NoServer has missing vital info."));
    // The error log's entry: the send run's header line, then the error.
    const std::string log = ReadWholeFile(Locations().ErrorLogFile);
    EXPECT_NE(log.find("\r\n\r\nWhile Sending mail:\r\nNoServer has missing vital info.\r\n"),
              std::string::npos)
        << log;
    EXPECT_THAT(w.finished, ElementsAre(true));
    // The window stays open: its last operation does not say that it closes.
    EXPECT_EQ(w.operations.back(), kFinishedWithErrors);
    EXPECT_EQ(w.tray.first, trErrors);
    EXPECT_THAT(home.Subjects("Unsent"), ElementsAre("stays"));
}

// The disk of the mail folder fills while the first of three messages is sent. The run
// still marks that one as sent (it held room back for the mark), sends nothing more and
// says so; the next send, with room again, files it without sending it again and sends
// the others: every message reaches the server once.
TEST_F(SendRunTest, DiskThatFillsWhileSendingSendsNothingTwice) {
    SmallDisk disk(home.MailDir(), 512 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here";
    AddAccount("Work", "work@example.org");
    cPR3Message big = OutgoingRecord("Work", "m1", "you@example.org");
    big.Body.assign(200, std::string(60, 'x'));  // its mark needs fresh room on the disk
    home.Store("Unsent", big);
    Queue("Work", "m2");
    Queue("Work", "m3");
    RecordingSend& first = windows.windows["Work"];
    first.onPump = [&] {
        if (first.Logged("Sending queued msg #1") &&
            !std::filesystem::exists(home.MailDir() + "filler")) {
            disk.Fill();
        }
    };
    SendUnsent();
    EXPECT_EQ(server.Received().size(), 1u);
    EXPECT_FALSE(first.errors.empty());
    EXPECT_THAT(first.finished, ElementsAre(true));
    EXPECT_EQ(first.mainStatus, "Error sending mail");

    std::filesystem::remove(home.MailDir() + "filler");
    RecordingWindows again;
    SendUnsent(&again);
    std::multiset<std::string> subjects;
    for (const auto& stored : server.Received()) {
        const size_t at = stored.data.find("Subject: ");
        subjects.insert(stored.data.substr(at + 9, 2));
    }
    EXPECT_THAT(subjects, UnorderedElementsAre("m1", "m2", "m3"));
    EXPECT_THAT(home.Subjects("Unsent"), IsEmpty());
    EXPECT_THAT(home.Subjects("Sent Items"), UnorderedElementsAre("m1", "m2", "m3"));
    EXPECT_THAT(again.windows["Work"].errors, IsEmpty());
}

// The mailbox a rule files sent messages into lies on a full disk: the messages go out and
// stay marked as sent, and the run says that it could not file them; once there is room,
// the next send files them without sending them again.
TEST_F(SendRunTest, MessagesThatCouldNotBeFiledAreFiledLaterWithoutBeingSentAgain) {
    SmallDisk disk(home.MailDir() + "Full", 256 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here";
    AddAccount("Work", "work@example.org");
    home.CreateMailbox("Full/Archive");
    home.WriteFile("PR35_OutgoingRules.ini",
                   "[Rule #1]\nCriteria=you\nCriteriaType=2\nCriteriaField=2\nActionType=0\n"
                   "MoveDestination=Full/Archive.prm\n");
    Queue("Work", "a1");
    Queue("Work", "a2");
    disk.Fill();
    SendUnsent();
    EXPECT_EQ(server.Received().size(), 2u);
    RecordingSend& w = windows.windows["Work"];
    EXPECT_THAT(w.errors, Contains("Message #1 was sent but could not be filed; it stays marked as "
                                   "sent, and the next send files it without sending it again."));
    EXPECT_EQ(w.mainStatus, "Error sending mail");
    EXPECT_EQ(home.Subjects("Unsent").size(), 2u);

    std::filesystem::remove(home.MailDir() + "Full/filler");
    RecordingWindows again;
    SendUnsent(&again);
    EXPECT_EQ(server.Received().size(), 2u);
    EXPECT_THAT(home.Subjects("Unsent"), IsEmpty());
    EXPECT_THAT(home.Subjects("Full/Archive"), UnorderedElementsAre("a1", "a2"));
}

class RefusingSendRunTest : public SendRunTest {
  protected:
    static SmtpServerFixture::Options Refusing() {
        SmtpServerFixture::Options o;
        o.refusedRecipients = {"nobody@example.org"};
        return o;
    }
    RefusingSendRunTest() : SendRunTest(Refusing()) {}
};

TEST_F(RefusingSendRunTest, RefusedRecipientKeepsEveryMessageOfTheAccountInUnsent) {
    AddAccount("Work", "work@example.org");
    Queue("Work", "first", "nobody@example.org");
    Queue("Work", "second");
    Queue("Work", "third");
    SendUnsent();
    EXPECT_EQ(home.Subjects("Unsent").size(), 3u);
    EXPECT_TRUE(home.Subjects("Sent Items").empty());
    EXPECT_TRUE(server.Received().empty());
    RecordingSend& w = windows.windows["Work"];
    ASSERT_EQ(w.errors.size(), 1u);
    EXPECT_EQ(w.errors[0].rfind("Err #550: ", 0), 0u) << w.errors[0];
    EXPECT_EQ(w.mainStatus, "Error sending mail");
    EXPECT_THAT(windows.runs[0]->TaskImages(), ElementsAre(tiFailed, tiWaiting, tiWaiting));
}

TEST_F(RefusingSendRunTest, SuppressedErrorsCloseTheRunAsAfterACleanOne) {
    AddAccount("Work", "work@example.org");
    home.SetOption("Options", "Advanced_SuppressErrors", "1");
    for (const char* s : {"a", "b", "c"}) Queue("Work", s, "nobody@example.org");
    SendUnsent();
    RecordingSend& w = windows.windows["Work"];
    EXPECT_THAT(w.finished, ElementsAre(false));
    EXPECT_EQ(w.mainStatus, " 3 email(s) sent.");
}

// Send runs against scripted SMTP servers, for what a real server will not do.
class ScriptedSendTest : public ::testing::Test {
  protected:
    using Steps = std::vector<ScriptedServer::Step>;
    // The dialogue up to DATA, then `end`.
    static Steps Script(const Steps& end) {
        Steps steps = {{ScriptedServer::kNoLine, {"220 ready\r\n"}},
                       {ScriptedServer::kAnyLine, {"250 hello\r\n"}},
                       {"MAIL FROM:<work@example.org>", {"250 ok\r\n"}},
                       {"RCPT TO:<you@example.org>", {"250 ok\r\n"}},
                       {"DATA", {"354 go on\r\n"}}};
        steps.insert(steps.end(), end.begin(), end.end());
        return steps;
    }
    static Steps Accepting(const std::string& quitReply = "221 bye\r\n") {
        return Script({{ScriptedServer::kMessageData, {"250 taken\r\n"}},
                       {"RSET", {"250 ok\r\n"}},
                       {"QUIT", {quitReply}}});
    }
    // One send of "Unsent" as the account "Work" through `server`, to the end of its
    // script; the run's window.
    RecordingSend& Send(ScriptedServer& server, const TSmtpTimeOuts& timeOuts = {}) {
        TestAccount a;
        a.name = "Work";
        a.email = "work@example.org";
        a.smtpPort = server.Port();
        home.AddAccount(a);
        runs.push_back(std::make_unique<RecordingWindows>());
        {
            TDataMain data(&prompter);
            TSendRegistry registry(data, prompter, runs.back().get());
            registry.GetSendWindow("Work").SetSmtpTimeOuts(timeOuts);
            registry.SendUnsentMessages(home.Mailbox("Unsent"));
        }
        server.Finish();
        return runs.back()->windows["Work"];
    }
    static std::string MessageIdOf(ScriptedServer& server) {
        for (const std::string& line : server.Received()) {
            if (line.rfind("Message-Id: ", 0) == 0) return line;
        }
        return "";
    }

    RunsHome home;
    CollectingErrorSink reports;
    CautiousPrompter prompter;
    std::vector<std::unique_ptr<RecordingWindows>> runs;
};

// The message was handed over, and the server never said in time whether it took it
// (the connection was lost, or its reply came after the limit): the message stays
// queued, the run says it may have gone out, and the next send gives it the same
// Message-Id, so the two copies are known as one.
TEST_F(ScriptedSendTest, MessageTheServerMayHaveTakenGoesAgainWithTheSameMessageId) {
    TSmtpTimeOuts shortData;
    shortData.Data = 300;
    const struct {
        const char* name;
        ScriptedServer::Step end;
        TSmtpTimeOuts timeOuts;
    } cases[] = {
        {"the connection is lost", {ScriptedServer::kMessageData, {}, 0, 1, true}, {}},
        {"the reply comes late",
         {ScriptedServer::kMessageData, {"", "250 taken\r\n"}, 1500},
         shortData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        home.Store("Unsent", OutgoingRecord("Work", c.name, "you@example.org"));
        ScriptedServer unanswered(Script({c.end}));
        RecordingSend& first = Send(unanswered, c.timeOuts);
        EXPECT_THAT(first.errors, Contains("Message #1 (\"" + std::string(c.name) +
                                           "\") may have been delivered; it will be sent again."));
        EXPECT_THAT(home.Subjects("Unsent"), ElementsAre(c.name));

        ScriptedServer taking(Accepting());
        EXPECT_THAT(Send(taking).errors, IsEmpty());
        EXPECT_THAT(home.Subjects("Unsent"), IsEmpty());
        EXPECT_NE(MessageIdOf(unanswered), "");
        EXPECT_EQ(MessageIdOf(unanswered), MessageIdOf(taking));
    }
    EXPECT_THAT(home.Subjects("Sent Items"),
                ElementsAre("the connection is lost", "the reply comes late"));
}

// The server took the message, then the connection was lost (at the RSET that follows):
// the message was sent and is filed, not sent again.
TEST_F(ScriptedSendTest, MessageTakenBeforeTheConnectionWasLostIsFiled) {
    home.Store("Unsent", OutgoingRecord("Work", "taken", "you@example.org"));
    ScriptedServer server(Script({{ScriptedServer::kMessageData, {"250 taken\r\n"}, 0, 1, true}}));
    Send(server);
    EXPECT_THAT(home.Subjects("Unsent"), IsEmpty());
    EXPECT_THAT(home.Subjects("Sent Items"), ElementsAre("taken"));
}

// Every message was sent and filed when QUIT is refused: the run ends as a clean one,
// with the refusal as a warning in its log.
TEST_F(ScriptedSendTest, RefusedQuitIsOnlyAWarning) {
    home.Store("Unsent", OutgoingRecord("Work", "done", "you@example.org"));
    ScriptedServer server(Accepting("500 no\r\n"));
    RecordingSend& w = Send(server);
    EXPECT_THAT(w.errors, IsEmpty());
    EXPECT_THAT(w.finished, ElementsAre(false));
    EXPECT_EQ(w.mainStatus, " 1 email(s) sent.");
    EXPECT_TRUE(w.Logged("Warning: Err #500: no"));
    EXPECT_THAT(home.Subjects("Sent Items"), ElementsAre("done"));
}

}  // namespace

namespace {

// The messages of the IMAP server's Sent folder, with their flags.
std::vector<TImapMessage> SentFolder(const DovecotFixture& server) {
    TZavIMAP imap;
    imap.Host = "127.0.0.1";
    imap.Port = std::to_string(server.ImapsPort());
    imap.TrustedCAFile = server.CertFile();
    imap.UserId = server.User();
    imap.UserPasswd = server.Password();
    std::vector<uint32_t> uids;
    std::vector<TImapMessage> messages;
    EXPECT_TRUE(imap.Connect() && imap.Login() && imap.Select("Sent", true) &&
                imap.SearchUids(1, uids) &&
                imap.FetchUids(uids, "(UID FLAGS BODY.PEEK[])",
                               [&](TImapMessage&& m) { messages.push_back(std::move(m)); }));
    return messages;
}

std::string HeaderValue(const std::string& text, const std::string& name) {
    const size_t at = text.find("\n" + name + ": ");
    if (at == std::string::npos) return {};
    const size_t start = at + name.size() + 3;
    return text.substr(start, text.find_first_of("\r\n", start) - start);
}

}  // namespace

TEST_F(SendRunTest, AnImapAccountKeepsACopyOfSentMailInTheServersSentFolderWhenAsked) {
    DovecotFixture imapServer;
    for (bool copy : {false, true}) {
        SCOPED_TRACE(copy ? "copy" : "no copy");
        TestAccount a = ImapAccount(copy ? "Copy" : "NoCopy", imapServer);
        a.smtpPort = server.Port();
        home.AddAccount(a);
        IniFile accounts(Locations().AccountsFile);
        accounts.WriteBool(a.name, "IMAPSentCopy", copy);
        accounts.UpdateFile();
        Queue(a.name, copy ? "kept" : "not kept");
        SendUnsent();
        EXPECT_TRUE(windows.windows[a.name].errors.empty()) << windows.windows[a.name].errors.at(0);
    }
    const std::vector<TImapMessage> sent = SentFolder(imapServer);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].HasFlag("\\Seen"));
    EXPECT_EQ(HeaderValue(sent[0].Body, "Subject"), "kept");
    ASSERT_EQ(server.Received().size(), 2u);
    EXPECT_EQ(HeaderValue(sent[0].Body, "Message-Id"),
              HeaderValue(server.Received()[1].data, "Message-Id"));
}
