#include <gtest/gtest.h>

#include <tuple>

#include "app/IniFile.h"
#include "app/Locations.h"
#include "app/Options.h"
#include "compose/ComposeText.h"
#include "compose/CompositionStore.h"
#include "compose/cComposition.h"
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
    DataLocations loc = MakeLocations(dir.path() + "/");
    cAccounts accounts{loc.AccountsFile, loc.OptionsFile};
    cSignatures signatures{loc.SignaturesFile, dir.file("sigs"), loc.OptionsFile};
    cCompositionSettings settings;

    CompositionFixture() {
        loc.MailDir = dir.file("mail") + "/";
        ForceDirectories(loc.MailDir);
        SetLocations(loc);
        cAccount work;
        work.AccountName = "Work";
        work.Name = "Mé Writer";
        work.Email = "me@example.org";
        work.ReplyAddress = "replies@example.org";
        work.Organization = "Example\r\nBcc: eve@y.org";
        work.SignatureToUse = "Formal";
        accounts.AddAccount(work, true);
        signatures.AddSignature("Short", {"-- S"});
        signatures.AddSignature("Formal", {"Kind regards,", "Me"});
    }
    ~CompositionFixture() override { SetLocations({}); }

    static cPR3Message Source() {
        cPR3Message rec;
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
        return PrepareComposition(r, settings, accounts, signatures, 46001.25);
    }
    static cCompositionRequest Reply(cPR3Message source = Source()) {
        cCompositionRequest r;
        r.Kind = CompositionKind::Reply;
        r.Source = std::move(source);
        return r;
    }
};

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
    quoted.ForceQuote = true;  // "Reply quoted"
    EXPECT_EQ(Prepare(quoted).Body.back(), ">Ann");
}

TEST_F(CompositionFixture, SignatureBeforeOrAfterTheQuote) {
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
    ini.UpdateFile();
    settings = cCompositionSettings::Read();
    cCompositionRequest r;
    cCompositionContent c = Prepare(r);
    EXPECT_EQ(c.Subject, "Hello");
    EXPECT_EQ(c.BCC, "archive@example.org");
    EXPECT_EQ(c.Account, "Work");
    EXPECT_EQ(c.FocusTarget, "edtTo");
    EXPECT_EQ(c.Body, (TLineList{"", "", "Kind regards,", "Me", ""}));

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
    html.Body = {"<p>Hi <i>there</i></p><ul><li>one</li><li>two</li></ul>"};
    html.HasAttachments = true;
    html.Attachments = {"/att/menu.pdf"};
    cCompositionRequest r;
    r.Kind = CompositionKind::Forward;
    r.Source = html;
    settings.InsertDefSig = false;
    const cCompositionContent c = Prepare(r);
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
    ASSERT_TRUE(StoreComposition(data, item, unfinished, BuildMessageFromComposition(c, accounts)));
    const std::string key = item.Key;
    c.Subject = "Second";
    ASSERT_TRUE(StoreComposition(data, item, unsent, BuildMessageFromComposition(c, accounts)));
    EXPECT_EQ(item.MailboxPath, unfinished);  // a stored item stays where it is
    EXPECT_EQ(item.Key, key);

    TQDBRef box;
    ASSERT_TRUE(data.OpenMailbox(unfinished, "test", box));
    EXPECT_EQ(box->ItemCount(), 1);
    cPR3Message read;
    ASSERT_TRUE(data.FetchMessage(*box, key, -1, true, read));
    EXPECT_EQ(read.Subject, "Second");
    ASSERT_TRUE(data.DeleteMessage(*box, key, TCommit::Now));
    data.CloseMailbox(box);

    c.Subject = "Third";
    ASSERT_TRUE(StoreComposition(data, item, unsent, BuildMessageFromComposition(c, accounts)));
    ASSERT_TRUE(data.OpenMailbox(unfinished, "test", box));
    ASSERT_EQ(box->ItemCount(), 1);
    ASSERT_TRUE(data.FetchMessage(*box, item.Key, -1, true, read));
    EXPECT_EQ(read.Subject, "Third");
    data.CloseMailbox(box);
    EXPECT_TRUE(sink.texts.empty());
}

TEST_F(CompositionFixture, RedirectKeepsEveryFieldButTheRecipients) {
    cPR3Message source = Source();
    source.SendTo = "me@example.org";
    source.CC = "c@x.org";
    source.BCC = "b@x.org";
    source.Headers = {"Received: by a", "\tid 1", "Return-Path:", "  <b@x.org>", "X-Orig: 1"};
    source.HasAttachments = true;
    source.Attachments = {"/att/a.pdf"};
    cPR3Message rec = RedirectedRecord(source, "new@x.org", true);
    cPR3Message expected = source;
    expected.SendTo = "new@x.org";
    expected.Headers = {"Received: by a", "\tid 1", "X-Orig: 1"};  // no return path sent on
    const auto fields = [](const cPR3Message& m) {
        return std::tie(m.Subject, m.From, m.FromName, m.FromEmail, m.ReplyTo, m.SendTo, m.CC,
                        m.BCC, m.MessageId, m.Account, m.ContentType, m.Sender, m.IsHtml, m.IsRead,
                        m.HasAttachments, m.Date, m.Body, m.Headers, m.Attachments);
    };
    EXPECT_TRUE(fields(rec) == fields(expected));
    rec = RedirectedRecord(source, "new@x.org\r\nBcc: e@y", false);
    EXPECT_EQ(rec.SendTo, "new@x.org  Bcc: e@y");
    EXPECT_EQ(rec.CC, "");
    EXPECT_EQ(rec.BCC, "");

    TDataMain data;
    std::string key;
    ASSERT_TRUE(
        FileRedirectedMessage(data, loc.MailDir + "Unsent.prm", source, "new@x.org", true, key));
    EXPECT_FALSE(key.empty());
}

TEST_F(CompositionFixture, MissingAttachmentsAreFound) {
    WriteTestFile(dir.file("here.txt"), "x");
    EXPECT_EQ(MissingAttachments({dir.file("here.txt"), dir.file("gone.txt"), dir.path()}),
              (std::vector<std::string>{dir.file("gone.txt"), dir.path()}));
}

}  // namespace
