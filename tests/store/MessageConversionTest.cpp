/*
 * Tests that ConvertMessage turns a parsed TZavMsg into a stored record, and that BuildZavMsg
 * turns a record back into an outgoing message. The checks cover how the sender is split into name
 * and address, when the HTML flag is set, how the thread ids are kept, and the names that
 * attachments go out under. Two tests run one message through both directions. SaveAttachments
 * writes a converted message's parts into a folder and appends each chosen path to the record's
 * attachment list. The only global state touched is the data locations, which the attachment test
 * sets and then clears.
 */
#include "store/MessageConversion.h"

#include <gtest/gtest.h>

#include "app/Locations.h"
#include "app/Utils.h"
#include "mime/TZavMsg.h"
#include "store/AttachmentFiles.h"
#include "support/TempDir.h"

namespace {

// Parses the raw text and converts it under the account name "Work", which the sender test expects
// in each record's Account.
TConvertedMessage Convert(const std::string& raw) {
    TZavMsg msg;
    msg.ParseRaw(raw);
    return ConvertMessage(std::move(msg), "Work");
}

// Each row gives a From value and the name and address expected. A bare address also becomes the
// name, a group with no members gives its whole text as name and an empty address, and with two
// mailboxes only the first counts.
TEST(MessageConversion, SenderIsSplitByTheAddressReader) {
    struct Case {
        const char* from;
        const char* name;
        const char* email;
    } cases[] = {
        {"\"Ann Lee\" <ann@example.org>", "Ann Lee", "ann@example.org"},
        {"Ann Lee <ann@example.org>", "Ann Lee", "ann@example.org"},
        {"Ann Lee<ann@example.org>", "Ann Lee", "ann@example.org"},
        {"ann@example.org (Ann Lee)", "Ann Lee", "ann@example.org"},
        {"Ann Lee (work) <ann@example.org>", "Ann Lee", "ann@example.org"},
        {"\"O'Hara, Kim\" <kim@example.org>", "O'Hara, Kim", "kim@example.org"},
        {"\"Ann \\\"the boss\\\" Lee\" <ann@example.org>", "Ann \"the boss\" Lee",
         "ann@example.org"},
        {"=?UTF-8?Q?Ren=C3=A9_Dupr=C3=A9?= <rene@example.org>", "Ren\xC3\xA9 Dupr\xC3\xA9",
         "rene@example.org"},
        {"=?ISO-8859-1?Q?Lee=2C_Ann?= <ann@example.org>", "Lee, Ann", "ann@example.org"},
        {"=?UTF-8?B?QW5uIDxib2d1c0BleGFtcGxlLm9yZz4=?= <ann@example.org>",
         "Ann <bogus@example.org>", "ann@example.org"},
        {"Friends: Ann Lee <ann@example.org>, bob@example.org;", "Ann Lee", "ann@example.org"},
        {"ann@example.org", "ann@example.org", "ann@example.org"},
        {"<ann@example.org>", "ann@example.org", "ann@example.org"},
        {"Ann Lee <ann@example.org>, Bob <bob@example.org>", "Ann Lee", "ann@example.org"},
        {"undisclosed-recipients:;", "undisclosed-recipients:;", ""},
    };
    // Each case builds a minimal message with only From and Subject, so nothing else can supply a
    // sender.
    for (const auto& c : cases) {
        const cPR3Message rec =
            Convert(std::string("From: ") + c.from + "\r\nSubject: s\r\n\r\nbody\r\n").Record;
        EXPECT_EQ(rec.FromName, c.name) << c.from;
        EXPECT_EQ(rec.FromEmail, c.email) << c.from;
        EXPECT_EQ(rec.Account, "Work");
    }
    // Without a From field the mailbox separator line names the sender's address.
    const cPR3Message rec =
        Convert("From ann@example.org Mon Jan  1 00:00:00 2024\r\nSubject: s\r\n\r\nb\r\n").Record;
    // The separator line starts with "From " and has no colon, so it is not a From field; the
    // address comes from it and the name falls back to the address, as in the bare-address case.
    EXPECT_EQ(rec.FromEmail, "ann@example.org");
    EXPECT_EQ(rec.FromName, "ann@example.org");
}

// The alternative holds only an HTML part, so there is no plain text to prefer, and the record
// must still be HTML.
TEST(MessageConversion, HtmlOnlyAlternativeIsStoredAsHtml) {
    cPR3Message rec = Convert(
                          "From: a@example.org\r\nSubject: s\r\nMIME-Version: 1.0\r\n"
                          "Content-Type: multipart/alternative; boundary=\"b\"\r\n\r\n"
                          "--b\r\nContent-Type: text/html; charset=us-ascii\r\n\r\n<p>Hi</p>\r\n"
                          "--b--\r\n")
                          .Record;
    EXPECT_TRUE(rec.IsHtml);
}

TEST(MessageConversion, RecordBuildsTheMessageItCameFrom) {
    TZavMsg msg;
    msg.ParseRaw(
        "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\nCC: \"Lee, C\" <c@example.org>\r\n"
        "Subject: Hello\r\nDate: Tue, 02 Jan 2024 10:00:00 +0000\r\n\r\nline 1\r\nline 2\r\n");
    // An empty account name is accepted; the round trip does not depend on it.
    const TConvertedMessage converted = ConvertMessage(std::move(msg), "");
    TZavMsg out;
    BuildZavMsg(converted.Record, out);
    EXPECT_EQ(out.From, "Ann <ann@example.org>");
    EXPECT_EQ(out.SendTo, "bob@example.org");
    EXPECT_EQ(out.CC, "\"Lee, C\" <c@example.org>");
    EXPECT_EQ(out.Subject, "Hello");
    EXPECT_EQ(out.Text, (TLines{"line 1", "line 2"}));
    // The record's stored header lines go out unchanged as extra headers.
    EXPECT_EQ(out.ExtraHeaders, converted.Record.Headers);
    // The source message had no parts, so nothing is attached on the way back.
    EXPECT_TRUE(out.AttachedFiles.Empty());
}

// A received message's place in its conversation is kept with its record, and goes out
// again with it: ids only, a long References shortened to its first and last ids.
TEST(MessageConversion, ThreadFieldsAreKeptAsMessageIds) {
    std::string refs;
    // Builds 30 folded continuation lines holding the ids r0 to r29, each on its own line after a
    // leading space.
    for (int i = 0; i < 30; ++i) refs += "\r\n <r" + std::to_string(i) + "@x.org>";
    const cPR3Message rec = Convert(
                                "From: a@x.org\r\nMessage-ID: <m@x.org>\r\n"
                                "In-Reply-To: Your note of Monday <r29@x.org>\r\n"
                                "References:" +
                                refs + "\r\nSubject: s\r\n\r\nbody\r\n")
                                .Record;
    // Only the angle-bracketed id is kept; the words before it are dropped.
    EXPECT_EQ(rec.InReplyTo, "<r29@x.org>");
    std::string want = "<r0@x.org>";
    // Expected: r0 followed by r11 to r29, which is 20 of the 30 ids. The ids r1 to r10 are left
    // out.
    for (int i = 11; i < 30; ++i) want += " <r" + std::to_string(i) + "@x.org>";
    EXPECT_EQ(rec.References, want);
    TZavMsg out;
    BuildZavMsg(rec, out);
    EXPECT_EQ(out.MessageId, "<m@x.org>");
    EXPECT_EQ(out.InReplyTo, "<r29@x.org>");
    EXPECT_EQ(out.References, want);
}

// A forwarded message's saved parts go out under the names they came with; a file the
// user attached keeps its own name, numbered or not.
TEST(MessageConversion, AttachmentsGoOutUnderTheirDeclaredNames) {
    TempDir dir;
    DataLocations loc;
    loc.AttachmentsDir = dir.file("att");
    // Points the attachment folder at dir/att, so saved parts inside it can be told from user
    // files outside it.
    SetLocations(loc);
    cPR3Message rec;
    pr3m_Init(rec);
    rec.HasAttachments = true;
    rec.Attachments = {dir.file("att/broken (5).pdf"), dir.file("att/report.doc"),
                       dir.file("mine (1).pdf")};
    TZavMsg out;
    BuildZavMsg(rec, out);
    // Cleared before any ASSERT, so that an early return cannot leave the setting behind for later
    // tests.
    SetLocations({});
    ASSERT_EQ(out.AttachedFiles.Count(), 3u);
    EXPECT_EQ(out.AttachedFiles[0].FileName, "broken.pdf");
    // The counter " (5)" is dropped from the declared name, but the path still points at the
    // numbered file on disk.
    EXPECT_EQ(out.AttachedFiles[0].PathName, dir.file("att/broken (5).pdf"));
    EXPECT_EQ(out.AttachedFiles[1].FileName, "report.doc");
    // This file lies outside the attachment folder, so its counter is part of its own name.
    EXPECT_EQ(out.AttachedFiles[2].FileName, "mine (1).pdf");
}

TEST(AttachmentFiles, EachAttachmentGetsAFreeName) {
    TempDir dir;
    WriteTestFile(dir.file("report.doc"), "old");
    TConvertedMessage m = Convert(
        "From: a@example.org\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
        "--b\r\nContent-Type: text/plain\r\n\r\ntext\r\n"
        "--b\r\nContent-Type: application/msword; name=\"report.doc\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\nbmV3\r\n"
        "--b\r\nContent-Type: application/msword; name=\"report.doc\"\r\n"
        "Content-Transfer-Encoding: base64\r\n\r\nbmV3ZXI=\r\n--b--\r\n");
    ASSERT_TRUE(m.Record.HasAttachments);
    // The first save creates the files subfolder and gives the two same-named parts report.doc and
    // report (1).doc. The second save finds the old report.doc and uses (1) and (2). The record's
    // list holds the paths from both saves, four in all.
    ASSERT_TRUE(SaveAttachments(m, dir.path() + "/files"));
    ASSERT_TRUE(SaveAttachments(m, dir.path()));
    EXPECT_EQ(m.Record.Attachments,
              (TLineList{dir.file("files/report.doc"), dir.file("files/report (1).doc"),
                         dir.file("report (1).doc"), dir.file("report (2).doc")}));
    // The existing 3-byte file is never overwritten.
    EXPECT_EQ(GetFileSizeOf(dir.file("report.doc")), 3);
    // Holds the second part's decoded bytes, 5 of them, not the base64 text.
    EXPECT_EQ(GetFileSizeOf(dir.file("report (2).doc")), 5);
    // An empty name falls back to "attachment", and a name starting with a dot is kept as given.
    EXPECT_EQ(MakeAttachmentPath(dir.path(), ""), dir.file("attachment"));
    EXPECT_EQ(MakeAttachmentPath(dir.path(), ".hidden"), dir.file(".hidden"));
}

}  // namespace
