/*
 * Tests the path from a compose request to a stored or resent message. PrepareComposition turns a
 * new, reply or forward request, plus settings, accounts and signatures, into editable content.
 * BuildMessageFromComposition turns that content into a record, StoreComposition files the record,
 * and RedirectedRecord with FileRedirectedMessage builds resent copies. Each test runs on a
 * fixture that points the global locations at a temporary profile with one account and two
 * signatures, and the destructor clears them again. Several checks show that a line break inside a
 * one-line field comes out as spaces: "\r\n" becomes two spaces and "\n" becomes one.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "app/IniFile.h"
#include "app/Locations.h"
#include "app/Options.h"
#include "compose/ComposeText.h"
#include "compose/CompositionStore.h"
#include "compose/cComposition.h"
#include "mime/InternetDate.h"
#include "personal/cAccounts.h"
#include "personal/cSignatures.h"
#include "store/TDataMain.h"
#include "support/CollectingErrorSink.h"
#include "support/TempDir.h"
#include "support/TestAccount.h"

namespace {

// A profile with the account "Work" (signature "Formal") and the default signature "Short".
struct CompositionFixture : ::testing::Test {
    TempDir dir;
    CollectingErrorSink sink;
    // The trailing slash is given because MakeLocations receives a directory prefix here, and the
    // test adds its own slash to MailDir below as well.
    DataLocations loc = MakeLocations(dir.path() + "/");
    cAccounts accounts{loc.AccountsFile, loc.OptionsFile};
    // Signatures get their own subdirectory "sigs" under the temporary directory. A signature
    // whose file is absent inserts nothing (see NewMessageDefaultsAndGivenFields).
    cSignatures signatures{loc.SignaturesFile, dir.file("sigs"), loc.OptionsFile};
    // Default-constructed; tests change single fields directly or replace the whole object with
    // cCompositionSettings::Read after writing the options file.
    cCompositionSettings settings;

    CompositionFixture() {
        // MailDir is set and created before SetLocations publishes the locations, so mailboxes
        // opened by path under it land inside the temporary directory.
        loc.MailDir = dir.file("mail") + "/";
        ForceDirectories(loc.MailDir);
        SetLocations(loc);
        cAccount work;
        work.AccountName = "Work";
        work.Name = "Mé Writer";
        work.Email = "me@example.org";
        work.ReplyAddress = "replies@example.org";
        // A line break followed by header-like text, which RecordFromTheAccountWithOneLineFields
        // expects to come out flattened into a single Organization line.
        work.Organization = "Example\r\nBcc: eve@y.org";
        work.SignatureToUse = "Formal";
        // The tests treat Work as the default account: a new message with no account gets it, and
        // AccountAddress falls back to its address for an unknown name.
        accounts.AddAccount(work, true);
        signatures.AddSignature("Short", {"-- S"});
        signatures.AddSignature("Formal", {"Kind regards,", "Me"});
    }
    // Clears the global locations so no later test keeps using paths under the removed temporary
    // directory.
    ~CompositionFixture() override { SetLocations({}); }

    static cPR3Message Source() {
        cPR3Message rec;
        // pr3m_Init comes first so every field not set below starts from its initial value. The
        // empty middle body line checks that an empty line is quoted as a bare ">".
        pr3m_Init(rec);
        rec.Subject = "Lunch";
        rec.FromName = "Ann Lee";
        rec.FromEmail = "ann@x.org";
        rec.Account = "Work";
        rec.Date = 46000.5;
        rec.Body = {"Shall we?", "", "Ann"};
        return rec;
    }
    cCompositionContent Prepare(const cCompositionRequest& r) {
        // The fixed current time 46001.25 makes the inserted date-time line predictable, so tests
        // can compare it with DateTimeLine(46001.25).
        return PrepareComposition(r, settings, accounts, signatures, 46001.25);
    }
    // Takes the source by value, defaulting to a fresh Source(), and moves it into the request.
    static cCompositionRequest Reply(cPR3Message source = Source()) {
        cCompositionRequest r;
        r.Kind = CompositionKind::Reply;
        r.Source = std::move(source);
        return r;
    }
};

// A reply goes to the sender's address unless the source has ReplyTo, gets "Re:" with no space
// before the subject, keeps the source's account and puts the caret in the body editor.
TEST_F(CompositionFixture, ReplyGoesToReplyToOrSender) {
    settings.InsertDefSig = false;
    cCompositionContent c = Prepare(Reply());
    EXPECT_EQ(c.To, "ann@x.org");
    EXPECT_EQ(c.Subject, "Re:Lunch");
    EXPECT_EQ(c.Account, "Work");
    EXPECT_EQ(c.FocusTarget, "RichEdit");
    cPR3Message withReplyTo = Source();
    withReplyTo.ReplyTo = "list@x.org";
    EXPECT_EQ(Prepare(Reply(withReplyTo)).To, "list@x.org");
}

TEST_F(CompositionFixture, QuotingOnAndOff) {
    settings.InsertDefSig = false;
    // $DATE and $FROM fill the intro line, and $NL adds an empty line after it. The expected body
    // is two empty lines, the intro, that empty line, then each source line with ">" and no space
    // in front, so the empty line becomes ">".
    settings.ReplyFormat = "On $DATE, $FROM wrote:$NL";
    cCompositionContent c = Prepare(Reply());
    const std::string date = FormatShortDateTime(46000.5);
    EXPECT_EQ(c.Body, (TLineList{"", "", "On " + date + ", Ann Lee wrote:", "", ">Shall we?", ">",
                                 ">Ann"}));

    settings.QuoteReplies = false;
    c = Prepare(Reply());
    EXPECT_TRUE(c.Body.empty());
    EXPECT_EQ(c.CaretLine, 0u);

    cCompositionRequest quoted = Reply();
    // ForceQuote quotes even though QuoteReplies is still false from above.
    quoted.ForceQuote = true;  // "Reply quoted"
    EXPECT_EQ(Prepare(quoted).Body.back(), ">Ann");
}

TEST_F(CompositionFixture, AReplyToAMessageWithoutDateLeavesTheDateOut) {
    settings.InsertDefSig = false;
    settings.ReplyFormat = "On $DATE, $FROM wrote:";
    cPR3Message undated = Source();
    // A date of 0 formats as "", and the whole "On $DATE, " part drops out, leaving only the name
    // and "wrote:". Index 2 skips the two leading empty lines.
    undated.Date = 0;  // what a missing or unreadable Date header gives
    EXPECT_EQ(Prepare(Reply(undated)).Body.at(2), "Ann Lee wrote:");
    EXPECT_EQ(FormatShortDateTime(0), "");
}

TEST_F(CompositionFixture, SignatureBeforeOrAfterTheQuote) {
    // With default settings the account's signature Formal wins over the default Short and goes
    // above the quote, followed by one empty line. The intro line reads "Original message from:"
    // plus the sender's name.
    cCompositionContent c = Prepare(Reply());  // the account's signature, before the quote
    EXPECT_EQ(c.Body, (TLineList{"", "", "Kind regards,", "Me", "",
                                 "Original message from: Ann Lee", ">Shall we?", ">", ">Ann"}));
    settings.SigPositionBottom = true;
    cCompositionRequest r = Reply();
    r.Signature = "Short";
    r.BodyLines = {"Template line"};
    settings.InsertDateTime = true;
    c = Prepare(r);
    EXPECT_EQ(c.Body,
              (TLineList{DateTimeLine(46001.25), "", "", "Template line",
                         "Original message from: Ann Lee", ">Shall we?", ">", ">Ann", "-- S", ""}));
    EXPECT_EQ(c.CaretLine, 1u);
}

TEST_F(CompositionFixture, NewMessageDefaultsAndGivenFields) {
    IniFile ini(loc.OptionsFile);
    WriteOption(ini, opt::DefBCC, "archive@example.org");
    WriteOption(ini, opt::DefSubject, "Hello");
    // UpdateFile writes the options to disk; Read takes its values from the file, so without this
    // the defaults would not be seen.
    ini.UpdateFile();
    settings = cCompositionSettings::Read();
    cCompositionRequest r;
    cCompositionContent c = Prepare(r);
    EXPECT_EQ(c.Subject, "Hello");
    EXPECT_EQ(c.BCC, "archive@example.org");
    EXPECT_EQ(c.Account, "Work");
    EXPECT_EQ(c.FocusTarget, "edtTo");
    // A new message with no recipient puts focus on the To field and gets blank, blank, the
    // default account's signature, blank.
    EXPECT_EQ(c.Body, (TLineList{"", "", "Kind regards,", "Me", ""}));

    // A given recipient is flattened the same way, moves focus to the subject and drops the body's
    // empty lines too, because the named signature file does not exist.
    r.To = "bob@x.org\r\nBcc: eve@y.org";
    r.AttachmentFile = "/tmp/a.txt";
    r.Signature = "Nonexistent";
    c = Prepare(r);
    EXPECT_EQ(c.To, "bob@x.org  Bcc: eve@y.org");
    EXPECT_EQ(c.FocusTarget, "edtSubject");
    EXPECT_EQ(c.Attachments, TLineList{"/tmp/a.txt"});
    EXPECT_TRUE(c.Body.empty());  // a signature whose file is missing inserts nothing
}

TEST_F(CompositionFixture, ForwardQuotesReadableTextAndKeepsAttachments) {
    cPR3Message html = Source();
    html.Subject = "Re: Lunch";
    html.IsHtml = true;
    // An HTML body is quoted as text: tags go, a paragraph end gives an empty quoted line ">", and
    // each list item becomes "- " plus its text.
    html.Body = {"<p>Hi <i>there</i></p><ul><li>one</li><li>two</li></ul>"};
    html.HasAttachments = true;
    html.Attachments = {"/att/menu.pdf"};
    cCompositionRequest r;
    r.Kind = CompositionKind::Forward;
    r.Source = html;
    settings.InsertDefSig = false;
    const cCompositionContent c = Prepare(r);
    // "FW:" is put before the subject even when it already starts with "Re: ", and a forward has
    // no recipient.
    EXPECT_EQ(c.Subject, "FW:Re: Lunch");
    EXPECT_EQ(c.To, "");
    EXPECT_EQ(c.Attachments, TLineList{"/att/menu.pdf"});
    EXPECT_EQ(c.Body, (TLineList{"", "", "Original message from: Ann Lee", ">Hi there", ">",
                                 ">- one", ">- two"}));
}

TEST_F(CompositionFixture, RecordFromTheAccountWithOneLineFields) {
    cCompositionContent c;
    c.To = "bob@x.org\r\nBcc: eve@y.org";
    c.Subject = "Grüße\nX-Evil: 1";
    c.Account = "Work";
    c.Body = {"Hello", "Bye"};
    // From is built as "name <email>" from the Work account, and ReplyTo comes from its
    // ReplyAddress. The record is marked read, and HasAttachments is false for an empty attachment
    // list.
    const cPR3Message rec = BuildMessageFromComposition(c, accounts);
    EXPECT_EQ(rec.SendTo, "bob@x.org  Bcc: eve@y.org");
    EXPECT_EQ(rec.Subject, "Grüße X-Evil: 1");
    EXPECT_EQ(rec.From, "Mé Writer <me@example.org>");
    EXPECT_EQ(rec.ReplyTo, "replies@example.org");
    EXPECT_TRUE(rec.IsRead);
    EXPECT_FALSE(rec.HasAttachments);
    EXPECT_EQ(rec.Headers,
              (TLineList{"X-Mailer-Version: v3.56", "Organization: Example  Bcc: eve@y.org"}));
    EXPECT_EQ(rec.Body, c.Body);
}

TEST_F(CompositionFixture, SecondStoreRewritesAndAVanishedItemIsStoredAnew) {
    TDataMain data;
    const std::string unfinished = loc.MailDir + "Unfinished.prm";
    const std::string unsent = loc.MailDir + "Unsent.prm";
    cStoredItem item;
    cCompositionContent c;
    c.Subject = "First";
    // The first store into an item with no key fills in item.Key and item.MailboxPath with the
    // Unfinished mailbox.
    ASSERT_TRUE(StoreComposition(data, item, unfinished, BuildMessageFromComposition(c, accounts)));
    const std::string key = item.Key;
    c.Subject = "Second";
    // The second store names another mailbox, yet it rewrites the same record in place and leaves
    // the key and path unchanged.
    ASSERT_TRUE(StoreComposition(data, item, unsent, BuildMessageFromComposition(c, accounts)));
    EXPECT_EQ(item.MailboxPath, unfinished);  // a stored item stays where it is
    EXPECT_EQ(item.Key, key);

    TQDBRef box;
    ASSERT_TRUE(data.OpenMailbox(unfinished, "test", box));
    EXPECT_EQ(box->ItemCount(), 1);
    cPR3Message read;
    ASSERT_TRUE(data.FetchMessage(*box, key, -1, true, read));
    EXPECT_EQ(read.Subject, "Second");
    // Deleting the record behind the item's back sets up the case where the item's key no longer
    // exists.
    ASSERT_TRUE(data.DeleteMessage(*box, key, TCommit::Now));
    data.CloseMailbox(box);

    c.Subject = "Third";
    // The item's key is gone, so the message is stored anew in the mailbox the item already names,
    // not in the path given here. The check therefore reads item.Key afresh.
    ASSERT_TRUE(StoreComposition(data, item, unsent, BuildMessageFromComposition(c, accounts)));
    ASSERT_TRUE(data.OpenMailbox(unfinished, "test", box));
    ASSERT_EQ(box->ItemCount(), 1);
    ASSERT_TRUE(data.FetchMessage(*box, item.Key, -1, true, read));
    EXPECT_EQ(read.Subject, "Third");
    data.CloseMailbox(box);
    // The error sink stays empty, so neither the rewrite nor the fresh store reported anything.
    EXPECT_TRUE(sink.texts.empty());
}

// A reply answers its source, whether the source's record holds its thread fields or only
// its header lines do; a forward answers nothing. Every composition gets an id of its own
// in its account's domain.
TEST_F(CompositionFixture, ReplyAnswersItsSourceAndForwardStartsAfresh) {
    cPR3Message kept = Source();
    kept.MessageId = "<s@x.org>";
    kept.References = "<r@x.org>";
    cPR3Message older = Source();
    older.Headers = {"Message-ID: <s@x.org>", "References: <r@x.org>", "Subject: Lunch"};
    // Both shapes must give the same thread: In-Reply-To is the source's id, and References is the
    // source's references followed by that id.
    for (const cPR3Message& source : {kept, older}) {
        const cCompositionContent c = Prepare(Reply(source));
        EXPECT_EQ(c.Thread.InReplyTo, "<s@x.org>");
        EXPECT_EQ(c.Thread.References, "<r@x.org> <s@x.org>");
        EXPECT_TRUE(c.Thread.MessageId.ends_with("@example.org>")) << c.Thread.MessageId;
    }
    cCompositionRequest forward = Reply(kept);
    forward.Kind = CompositionKind::Forward;
    const cCompositionContent f = Prepare(forward);
    EXPECT_EQ(f.Thread.InReplyTo, "");
    EXPECT_EQ(f.Thread.References, "");
    // Two prepares of the same forward give different ids, so each composition gets a fresh one.
    EXPECT_NE(f.Thread.MessageId, Prepare(forward).Thread.MessageId);
}

// A reply saved into "Unsent" and opened again after a restart still answers its source
// under the same id; "Edit as new" makes a new message of it that answers the same.
TEST_F(CompositionFixture, ThreadFieldsSurviveStoringAndReEditing) {
    cPR3Message source = Source();
    source.MessageId = "<s@x.org>";
    const cCompositionContent first = Prepare(Reply(source));
    const std::string unsent = loc.MailDir + "Unsent.prm";
    cStoredItem item;
    {
        TDataMain data;
        ASSERT_TRUE(
            StoreComposition(data, item, unsent, BuildMessageFromComposition(first, accounts)));
    }
    TDataMain data;
    TQDBRef box;
    ASSERT_TRUE(data.OpenMailbox(unsent, "test", box));
    cPR3Message stored;
    ASSERT_TRUE(data.FetchMessage(*box, item.Key, -1, false, stored));
    data.CloseMailbox(box);
    EXPECT_EQ(stored.MessageId, first.Thread.MessageId);
    EXPECT_EQ(stored.InReplyTo, "<s@x.org>");
    // The source had no References, so the stored References is the source's id alone.
    EXPECT_EQ(stored.References, "<s@x.org>");

    const cPR3Message again =
        BuildMessageFromComposition(ContentForEditing(stored, accounts, false), accounts);
    EXPECT_EQ(again.MessageId, first.Thread.MessageId);
    EXPECT_EQ(again.InReplyTo, "<s@x.org>");
    EXPECT_EQ(again.References, "<s@x.org>");
    const cCompositionContent asNew = ContentForEditing(stored, accounts, true);
    EXPECT_NE(asNew.Thread.MessageId, first.Thread.MessageId);
    EXPECT_TRUE(asNew.Thread.MessageId.ends_with("@example.org>"));
    EXPECT_EQ(asNew.Thread.InReplyTo, "<s@x.org>");
    EXPECT_TRUE(sink.texts.empty());
}

TEST_F(CompositionFixture, RedirectKeepsEveryFieldButTheRecipients) {
    cPR3Message source = Source();
    source.SendTo = "me@example.org";
    source.CC = "c@x.org";
    source.BCC = "b@x.org";
    source.Headers = {"X-Orig: 1"};
    source.HasAttachments = true;
    source.Attachments = {"/att/a.pdf"};
    // With true and an empty resender address every compared field, including CC, BCC and Headers,
    // stays as in the source, and only SendTo changes.
    cPR3Message rec = RedirectedRecord(source, "new@x.org", true, "", 46001.5);
    cPR3Message expected = source;
    expected.SendTo = "new@x.org";
    // std::tie builds tuples of references, so one == compares all listed fields of both records.
    const auto fields = [](const cPR3Message& m) {
        return std::tie(m.Subject, m.From, m.FromName, m.FromEmail, m.ReplyTo, m.SendTo, m.CC,
                        m.BCC, m.MessageId, m.Account, m.ContentType, m.Sender, m.IsHtml, m.IsRead,
                        m.HasAttachments, m.Date, m.Body, m.Headers, m.Attachments);
    };
    EXPECT_TRUE(fields(rec) == fields(expected));
    // With false the copy loses CC and BCC, and the new recipient is flattened onto one line.
    rec = RedirectedRecord(source, "new@x.org\r\nBcc: e@y", false, "", 46001.5);
    EXPECT_EQ(rec.SendTo, "new@x.org  Bcc: e@y");
    EXPECT_EQ(rec.CC, "");
    EXPECT_EQ(rec.BCC, "");

    TDataMain data;
    std::string key;
    // Files the resent copy into Unsent and reports the new record's key through key.
    ASSERT_TRUE(FileRedirectedMessage(data, loc.MailDir + "Unsent.prm", source, "new@x.org", true,
                                      "me@example.org", key));
    EXPECT_FALSE(key.empty());
}

// The copy is another delivery: the original's envelope and trace lines never go out with
// it, and it says who resent it, when and to whom.
TEST_F(CompositionFixture, RedirectDropsTheOriginalsDeliveryAndSaysWhoResends) {
    cPR3Message source = Source();
    source.Headers = {"From ann@x.org Tue May 10 12:34:56 2005",
                      "Return-Path:",
                      "  <b@x.org>",
                      "Received: by a",
                      "\tid 1; Tue, 10 May 2005 12:34:56 +0000",
                      "X-Orig: 1",
                      "DKIM-Signature: v=1; d=x.org;",
                      " b=abc",
                      "DomainKey-Signature: a=rsa-sha1;",
                      "delivered-to: me@example.org",
                      "Resent-From: earlier@x.org",
                      "X-Received-By: kept",
                      ">From the body",
                      "X-Last: 2"};
    // An account name that does not exist gives the default account's address.
    EXPECT_EQ(AccountAddress(accounts, "Gone"), "me@example.org");  // the default account
    const cPR3Message rec = RedirectedRecord(source, "Neu <new@x.org>", true,
                                             AccountAddress(accounts, "Work"), 46001.5);
    // The Resent- lines come first: From, Date at the given time, To and a new Message-ID in the
    // account's domain. They are followed only by fields outside the delivery set. The mbox "From
    // " line, Return-Path, Received, both signature fields, the lowercase delivered-to and ">From
    // the body" all go, each with its continuation lines. An older Resent-From stays, and so does
    // X-Received-By, whose name only contains "Received".
    ASSERT_EQ(rec.Headers.size(), 8u);
    EXPECT_EQ(rec.Headers[0], "Resent-From: me@example.org");
    EXPECT_EQ(rec.Headers[1], "Resent-Date: " + FormatInternetDate(46001.5));
    EXPECT_EQ(rec.Headers[2], "Resent-To: Neu <new@x.org>");
    EXPECT_TRUE(rec.Headers[3].starts_with("Resent-Message-ID: <"));
    EXPECT_TRUE(rec.Headers[3].ends_with("@example.org>"));
    EXPECT_EQ(
        TLineList(rec.Headers.begin() + 4, rec.Headers.end()),
        (TLineList{"X-Orig: 1", "Resent-From: earlier@x.org", "X-Received-By: kept", "X-Last: 2"}));
}

TEST_F(CompositionFixture, MissingAttachmentsAreFound) {
    // Only here.txt is created. A missing file and a directory both count as missing, and the
    // result keeps the input order.
    WriteTestFile(dir.file("here.txt"), "x");
    EXPECT_EQ(MissingAttachments({dir.file("here.txt"), dir.file("gone.txt"), dir.path()}),
              (std::vector<std::string>{dir.file("gone.txt"), dir.path()}));
}

}  // namespace
