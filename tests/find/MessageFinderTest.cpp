// The search over real mailboxes in a temporary mail folder: messages go in as mail
// arrives (parsed, converted, stored), and the finder reads them on its own thread.
#include <gtest/gtest.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "find/MessageFinder.h"
#include "mime/TZavMsg.h"
#include "qdb/TQDB.h"
#include "store/FolderTree.h"
#include "store/MessageConversion.h"
#include "store/TDataMain.h"
#include "support/CollectingErrorSink.h"
#include "support/TempDir.h"

namespace {

// The soft line break "ho=\r\nuse" decodes to "house", which a search for "house" has to find.
const char kQuotedPrintable[] =
    "From: Ann <ann@example.org>\r\nSubject: Minutes\r\nMIME-Version: 1.0\r\n"
    "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: quoted-printable\r\n"
    "\r\nWe meet in the summer (=C3=A9t=C3=A9) at the lake ho=\r\nuse.\r\n";
const char kBase64Latin1[] =
    "From: Bob <bob@example.org>\r\nSubject: Lettre\r\nMIME-Version: 1.0\r\n"
    "Content-Type: text/plain; charset=ISO-8859-1\r\nContent-Transfer-Encoding: base64\r\n"
    "\r\nQ2hlciBhbWksIGNldCDpdOkgZXN0IGNoYXVkLg==\r\n";  // "Cher ami, cet été est chaud."
const char kHtml[] =
    "From: Carol <carol@example.org>\r\nSubject: Newsletter\r\nMIME-Version: 1.0\r\n"
    "Content-Type: text/html; charset=UTF-8\r\n\r\n<p>Big <b>SUM</b>MER sale</p>\r\n";
// INVOICE appears in both the sender and the subject, so subject and author searches each find
// this message.
const char kInvoice[] =
    "From: Invoices <INVOICE@shop.example>\r\nSubject: Your INVOICE 12\r\n\r\nPay now.\r\n";

class MessageFinderTest : public ::testing::Test {
  protected:
    // Inbox is at the top, Projects under Work, and Archive under Work/Old. Outside.prm lies
    // outside the mail folder, so the tree never lists it. The mailboxes are stored before
    // CreateDefaultMailboxes runs.
    MessageFinderTest() {
        std::filesystem::create_directories(mail + "Work.FLD/Old.FLD");
        Store(mail + "Inbox.prm", {kQuotedPrintable, kInvoice});
        Store(mail + "Work.FLD/Projects.prm", {kBase64Latin1});
        Store(mail + "Work.FLD/Old.FLD/Archive.prm", {kHtml, kInvoice});
        Store(dir.file("Outside.prm"), {kInvoice});  // not in the tree
        tree.CreateDefaultMailboxes();
    }
    // Each raw message is parsed, converted and added, as for arriving mail. The mailbox is closed
    // so the finder later opens the file itself.
    void Store(const std::string& path, std::initializer_list<const char*> raws) {
        TQDBRef box;
        ASSERT_TRUE(data.OpenMailbox(path, "test", box));
        for (const char* raw : raws) {
            TZavMsg msg;
            msg.ParseRaw(raw);
            ASSERT_TRUE(data.AddMessage(*box, ConvertMessage(std::move(msg), "acct").Record, ""));
        }
        data.CloseMailbox(box);
    }
    // Finds a direct child by its Text. On a miss it records a failure and returns the parent, so
    // the test can still continue.
    TFolderNode& Node(const std::string& text, TFolderNode* from = nullptr) {
        TFolderNode& parent = from ? *from : *tree.Root();
        for (size_t i = 0; i < parent.ChildCount(); ++i) {
            if (parent.Child(i).Text == text) return parent.Child(i);
        }
        ADD_FAILURE() << "no node " << text;
        return parent;
    }
    // "Caption:Subject" of every message found, in the order found. A password the search
    // asks for is answered from `passwords` (nullopt: none given), the caption of the
    // mailbox kept in `asked`.
    std::vector<std::string> Find(const TFindCriteria& criteria, const TFolderNode& at,
                                  std::deque<std::optional<std::string>> passwords = {}) {
        // Each call starts a new search and clears the collected lists, so errors, notes and asked
        // describe this search only.
        finder.Start(criteria, MailboxesAt(at));
        errors.clear();
        notes.clear();
        asked.clear();
        std::vector<std::string> out;
        for (;;) {
            TFindProgress progress = finder.Take();
            for (const TFoundMessage& f : progress.Found) {
                out.push_back(finder.Mailboxes()[f.Mailbox].Caption + ":" + f.Subject);
            }
            errors.insert(errors.end(), progress.Errors.begin(), progress.Errors.end());
            notes.insert(notes.end(), progress.Notes.begin(), progress.Notes.end());
            // PasswordWanted holds a mailbox index. The next answer is taken from the front of
            // passwords; once they run out, nullopt is sent.
            if (progress.PasswordWanted) {
                asked.push_back(finder.Mailboxes()[*progress.PasswordWanted].Caption);
                std::optional<std::string> answer;
                if (!passwords.empty()) {
                    answer = passwords.front();
                    passwords.pop_front();
                }
                finder.AnswerPassword(answer);
            }
            // Breaks only after this progress's rows, errors and notes are collected, so the last
            // batch is kept. Otherwise Take is polled every 5 ms.
            if (progress.Finished) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // Waits for the search thread before the rows are returned.
        finder.Wait();
        return out;
    }
    // The mailbox must be made current before the password can be set. Closing it afterwards makes
    // the finder meet it protected.
    void ProtectInbox() {
        TQDBRef box;
        ASSERT_TRUE(data.OpenMailbox(mail + "Inbox.prm", "test", box));
        ASSERT_TRUE(data.SetCurrentMailbox(mail + "Inbox.prm"));
        data.CloseMailbox(box);
        ASSERT_TRUE(data.SetCurrentMailboxPassword("secret"));
        ASSERT_TRUE(data.CloseCurrentMailbox());
    }

    TempDir dir;
    std::string mail = dir.path() + "/Mail/";
    CollectingErrorSink sink;
    TDataMain data;
    // Member order matters: mail uses dir.path(), and tree needs both mail and data, so they must
    // be declared after them.
    TFolderTree tree{mail, dir.file("PR35_Options.ini"), data};
    TMessageFinder finder;
    std::vector<std::string> errors;
    std::vector<std::string> notes;
    std::vector<std::string> asked;
};

using Found = std::vector<std::string>;

TEST_F(MessageFinderTest, FindsWithAndWithoutCase) {
    // Criteria fields in order: text, subject, author, body, case-sensitive. The subject holds
    // only "INVOICE", so the case-sensitive "invoice" finds nothing.
    EXPECT_EQ(Find({"invoice", true, false, false, false}, Node("Inbox")),
              Found{"Inbox:Your INVOICE 12"});
    EXPECT_EQ(Find({"invoice", true, false, false, true}, Node("Inbox")), Found{});
    EXPECT_EQ(Find({"INVOICE", true, false, false, true}, Node("Inbox")),
              Found{"Inbox:Your INVOICE 12"});
}

TEST_F(MessageFinderTest, SubjectAndSenderBothMatchingListTheMessageOnce) {
    // The subject and the sender both match, yet the message is listed once.
    EXPECT_EQ(Find({"invoice", true, true, true, false}, Node("Inbox")),
              Found{"Inbox:Your INVOICE 12"});
}

TEST_F(MessageFinderTest, FindsInDecodedBodies) {
    // Quoted-printable with a soft line break, Base64 in Latin-1, and HTML without markup.
    EXPECT_EQ(Find({"house", false, false, true, false}, *tree.Root()), Found{"Inbox:Minutes"});
    // Matches in the quoted-printable UTF-8 body and in the Base64 Latin-1 body, both in tree
    // order. The case-sensitive search for "été" finds the same two.
    EXPECT_EQ(Find({"ÉTÉ", false, false, true, false}, *tree.Root()),
              (Found{"Inbox:Minutes", "Projects:Lettre"}));
    EXPECT_EQ(Find({"été", false, false, true, true}, *tree.Root()),
              (Found{"Inbox:Minutes", "Projects:Lettre"}));
    EXPECT_EQ(Find({"summer sale", false, false, true, false}, *tree.Root()),
              Found{"Archive:Newsletter"});
    EXPECT_TRUE(errors.empty());
}

TEST_F(MessageFinderTest, AFolderIsSearchedToAnyDepthAndOnlyWithinTheTree) {
    // Outside.prm also holds an invoice but is never searched. Searching from Work reaches Archive
    // two levels down.
    EXPECT_EQ(Find({"invoice", true, false, false, false}, *tree.Root()),
              (Found{"Inbox:Your INVOICE 12", "Archive:Your INVOICE 12"}));
    EXPECT_EQ(Find({"invoice", true, false, false, false}, Node("Work")),
              Found{"Archive:Your INVOICE 12"});
}

TEST_F(MessageFinderTest, AMailboxThatCannotBeReadIsReportedAndTheSearchGoesOn) {
    // With the journal removed and the file overwritten with 200 bytes, Inbox cannot be opened.
    // That yields one error naming its path, no password prompt, and the Archive match still
    // found.
    std::filesystem::remove(mail + "Inbox.prm.qdj");
    std::ofstream(mail + "Inbox.prm", std::ios::binary | std::ios::trunc)
        << std::string(200, 'x');  // not a mailbox
    EXPECT_EQ(Find({"invoice", true, false, false, false}, *tree.Root()),
              Found{"Archive:Your INVOICE 12"});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("' has occured while scanning the mailbox '" + mail + "Inbox.prm'"),
              std::string::npos)
        << errors[0];
    EXPECT_TRUE(asked.empty());
}

// A protected mailbox is searched with the password the user gives when the search
// reaches it; without one it is left out with a note, not reported as a failure.
TEST_F(MessageFinderTest, AProtectedMailboxAsksForItsPassword) {
    ProtectInbox();
    const TFindCriteria invoice{"invoice", true, false, false, false};
    // Answering "secret" searches Inbox. A nullopt answer skips it with a note only, and a wrong
    // password is reported as an error.
    EXPECT_EQ(Find(invoice, *tree.Root(), {"secret"}),
              (Found{"Inbox:Your INVOICE 12", "Archive:Your INVOICE 12"}));
    EXPECT_EQ(asked, std::vector<std::string>{"Inbox"});
    EXPECT_TRUE(errors.empty() && notes.empty());

    EXPECT_EQ(Find(invoice, *tree.Root(), {std::nullopt}), Found{"Archive:Your INVOICE 12"});
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(notes, std::vector<std::string>{
                         "The mailbox 'Inbox' is protected by a password and was not searched."});

    EXPECT_EQ(Find(invoice, *tree.Root(), {"wrong"}), Found{"Archive:Your INVOICE 12"});
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("'The password you have provided is invalid' has occured", 0), 0u)
        << errors[0];

    // Stopped while it waits for the answer: it ends at once, with nothing to tell.
    finder.Start(invoice, MailboxesAt(*tree.Root()));
    while (!finder.Take().PasswordWanted) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Stopped while waiting for an answer, the search ends at once, and its final progress carries
    // no note or error.
    finder.Stop();
    finder.Wait();
    const TFindProgress stopped = finder.Take();
    EXPECT_TRUE(stopped.Finished && stopped.Stopped);
    EXPECT_TRUE(stopped.Notes.empty() && stopped.Errors.empty());
}

TEST_F(MessageFinderTest, StopEndsTheSearchAndANewStartForgetsTheOldRows) {
    finder.Start({"invoice", true, false, false, false}, MailboxesAt(*tree.Root()));
    // Stop right after Start still leads to a Finished progress. The next Find returns only its
    // own rows, none left from the stopped search.
    finder.Stop();
    finder.Wait();
    EXPECT_FALSE(finder.Running());
    EXPECT_TRUE(finder.Take().Finished);
    EXPECT_EQ(Find({"minutes", true, false, false, false}, *tree.Root()), Found{"Inbox:Minutes"});
}

}  // namespace
