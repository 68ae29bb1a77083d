// The lines the writer sends after DATA, built by hand and compared exactly.
#include <gtest/gtest.h>

#include <regex>

#include "app/AtomicFile.h"
#include "mime/Base64Stream.h"
#include "mime/HeaderUtils.h"
#include "mime/TZavMsg.h"
#include "support/TempDir.h"

namespace {

// Fixed host names make the Message-Id domain (me.local) and the domain added to a bare From
// (smtp.example) predictable. eightBitMime says whether the server offered 8BITMIME.
TBuildOptions Options(bool eightBitMime = false) {
    TBuildOptions o;
    o.LocalHostName = "me.local";
    o.SmtpHost = "smtp.example";
    o.Server8BitMime = eightBitMime;
    return o;
}

// A fixed Date keeps the output reproducible. The text lines starting with "." exercise
// dot-stuffing, the lone "." included.
TZavMsg Simple() {
    TZavMsg m;
    m.From = "ann@x.example";
    m.SendTo = "bob@y.example";
    m.Date = "Tue, 20 May 2003 14:05:09 +0200";
    m.Subject = "Hello";
    m.Text = {"line one", ".hidden", ".", "end"};
    return m;
}

// The random parts of a message made comparable.
std::string Normalized(const TLines& lines) {
    // Each line gets a "\n". The regexes replace the generated Message-Id local part (four digits,
    // two, two, then eight letters a–t) and the boundary's twelve letters a–y with fixed tokens.
    std::string out;
    for (const std::string& l : lines) out += l + "\n";
    out =
        std::regex_replace(out, std::regex("<ZAV\\.\\d{4}\\.\\d\\d\\.\\d\\d\\.[a-t]{8}@"), "<ID@");
    return std::regex_replace(out, std::regex("_ZAV_bound_[a-y]{12}"), "_ZAV_bound_B");
}

// Headers only: up to the empty line.
TLines HeaderBlock(const TLines& lines) {
    // Stops at the first empty line. Without one, every line is returned.
    TLines head;
    for (const std::string& l : lines) {
        if (l.empty()) break;
        head.push_back(l);
    }
    return head;
}

// The header lines every message of Simple() starts with.
const std::string kSimpleHeaders =
    "Message-Id: <ID@me.local>\n"
    "Date: Tue, 20 May 2003 14:05:09 +0200\n"
    "X-Priority: 3\n"
    "From: ann@x.example\n"
    "X-Mailer: Post Rider\n"
    "To: bob@y.example\n"
    "MIME-Version: 1.0\n"
    "Subject: Hello\n";

// The Bcc is set, yet no Bcc line appears, and the headers follow kSimpleHeaders' order. Lines
// starting with "." get one more dot, so the lone "." can't end the DATA text early.
TEST(Writer, PlainMessageHasItsHeadersInOrderAndIsDotStuffed) {
    TZavMsg m = Simple();
    m.BCC = "secret@z.example";
    EXPECT_EQ(Normalized(m.BuildMessageLines(Options())),
              kSimpleHeaders + std::string("Content-Type: Text/Plain; charset=UTF-8\n"
                                           "Content-Transfer-Encoding: 8Bit\n"
                                           "\n"
                                           "line one\n"
                                           "..hidden\n"
                                           "..\n"
                                           "end\n"));
}

TEST(Writer, OptionalHeadersFromFormsAndPriorities) {
    TZavMsg m = Simple();
    m.InReplyTo = "<orig@x>";
    m.ReplyTo = "r@x.example";
    m.CC = "c@x.example";
    m.UserName = "Ann";
    m.Priority = TPriority::prHighest;
    // Thirteen lines: the ten of a plain message plus In-Reply-To at 1, Reply-To at 5 and CC at 8.
    const TLines head = HeaderBlock(m.BuildMessageLines(Options()));
    ASSERT_EQ(head.size(), 13u);
    EXPECT_EQ(head[1], "In-Reply-To: <orig@x>");
    EXPECT_EQ(head[3], "X-Priority: 1");
    // With UserName set, From becomes a quoted name with the address in angle brackets.
    EXPECT_EQ(head[4], "From: \"Ann\" <ann@x.example>");
    EXPECT_EQ(head[5], "Reply-To: r@x.example");
    EXPECT_EQ(head[8], "CC: c@x.example");
    m.From = "ann";
    m.Priority = TPriority::prLowest;
    const TLines head2 = HeaderBlock(m.BuildMessageLines(Options()));
    EXPECT_EQ(head2[3], "X-Priority: 5");
    // A From without "@" gets "@" and SmtpHost. Lowest priority writes 5, highest 1, and the
    // default in kSimpleHeaders is 3.
    EXPECT_EQ(head2[4], "From: \"Ann\" <ann@smtp.example>");
}

TEST(Writer, OneAttachmentMakesAMultipart) {
    TempDir dir;
    WriteTestFile(dir.file("photo.jpg"), "Man");
    TZavMsg m = Simple();
    m.Text = {"see attached"};
    TAttachedFile& a = m.AttachedFiles.Add(dir.file("photo.jpg"));
    a.ContentType = "image/jpeg";
    // The boundary parameter already starts with "--", so delimiter lines carry four dashes. The
    // text part comes first, then the attachment with both name and filename. The three bytes
    // "Man" encode to "TWFu", and an empty line follows the data before the closing delimiter.
    EXPECT_EQ(
        Normalized(m.BuildMessageLines(Options())),
        kSimpleHeaders + std::string("Content-Type: multipart/mixed; boundary=\"--_ZAV_bound_B\"\n"
                                     "\n"
                                     "----_ZAV_bound_B\n"
                                     "Content-Type: Text/Plain; charset=UTF-8\n"
                                     "Content-Transfer-Encoding: 8Bit\n"
                                     "\n"
                                     "see attached\n"
                                     "----_ZAV_bound_B\n"
                                     "Content-Type: image/jpeg; name=\"photo.jpg\"\n"
                                     "Content-Transfer-Encoding: base64\n"
                                     "Content-Disposition: attachment; filename=\"photo.jpg\"\n"
                                     "\n"
                                     "TWFu\n"
                                     "\n"
                                     "----_ZAV_bound_B--\n"
                                     "\n"));
}

TEST(Writer, NonAsciiBodyIsEightBitOnlyWhenTheServerOffersIt) {
    TZavMsg m = Simple();
    m.Text = {"caf\xC3\xA9 = ok ", ".x"};
    const TLines with = m.BuildMessageLines(Options(true));
    // 8Bit is used only when the server offered it.
    EXPECT_NE(Normalized(with).find("Content-Transfer-Encoding: 8Bit\n\ncaf\xC3\xA9 = ok \n..x\n"),
              std::string::npos);
    const TLines without = m.BuildMessageLines(Options(false));
    // Without 8Bit, quoted-printable writes non-ASCII bytes as =XX, "=" as =3D and a trailing
    // space as =20. Dot-stuffing still applies afterwards.
    EXPECT_NE(Normalized(without).find(
                  "Content-Transfer-Encoding: quoted-printable\n\ncaf=C3=A9 =3D ok=20\n..x\n"),
              std::string::npos);
    TZavMsg longLine = Simple();
    longLine.Text = {std::string(1000, 'a')};
    const std::string text = Normalized(longLine.BuildMessageLines(Options(true)));
    // A 1,000-byte line forces quoted-printable even with 8BITMIME: 75 characters then a soft "=".
    EXPECT_NE(text.find("quoted-printable\n\n" + std::string(75, 'a') + "=\n"), std::string::npos);
}

TEST(Writer, HeaderTextIsEncodedNeverInjectedAndFolded) {
    TZavMsg m = Simple();
    // CR LF in the user name and subject must not start a Bcc line.
    m.UserName = "Ren\xC3\xA9\r\nBcc: victim@x";
    m.Subject = "Hi\r\nBcc: victim@x " + std::string(30, 'x');
    for (int i = 0; i < 40; ++i) m.Subject += " \xE2\x82\xAC\xE2\x82\xAC";  // euro signs
    m.SendTo = "Zo\xC3\xAB <z@x>, plain@y";
    const TLines lines = m.BuildMessageLines(Options());
    const TLines head = HeaderBlock(lines);
    std::string subject;
    ASSERT_TRUE(FindHeader("SUBJECT:", lines, subject));
    // Every header line is at most 78 bytes, pure ASCII, free of CR and LF, and none starts with
    // "Bcc".
    for (const std::string& l : head) {
        EXPECT_LE(l.size(), 78u) << l;
        EXPECT_EQ(l.find_first_of("\r\n"), std::string::npos);
        EXPECT_NE(l.rfind("Bcc", 0), 0u) << l;
        for (char c : l) EXPECT_LT(static_cast<unsigned char>(c), 0x80) << l;
    }
    // Every encoded word decodes to whole characters on its own.
    for (size_t at = subject.find("=?UTF-8?B?"); at != std::string::npos;
         at = subject.find("=?UTF-8?B?", at + 1)) {
        // Each encoded word runs to its "?=" and is decoded alone. It must hold no replacement
        // character (whole characters only) and be at most 75 bytes.
        const size_t end = subject.find("?=", at + 10);
        ASSERT_NE(end, std::string::npos);
        const std::string word = subject.substr(at, end + 2 - at);
        EXPECT_EQ(DecodeEncodedWords(word).find("\xEF\xBF\xBD"), std::string::npos);
        EXPECT_LE(word.size(), 75u);
    }
    std::string expected = "Hi  Bcc: victim@x " + std::string(30, 'x');
    for (int i = 0; i < 40; ++i) expected += " \xE2\x82\xAC\xE2\x82\xAC";
    // The whole Subject decodes back to the input, with each CR LF turned into two spaces.
    EXPECT_EQ(DecodeEncodedWords(GetHeaderValue(subject)), expected);
    std::string from, to;
    ASSERT_TRUE(FindHeader("FROM:", lines, from));
    EXPECT_EQ(DecodeEncodedWords(GetHeaderValue(from)),
              "Ren\xC3\xA9  Bcc: victim@x <ann@x.example>");
    ASSERT_TRUE(FindHeader("TO:", lines, to));
    // In To only the non-ASCII display name is encoded; the addresses and the plain entry stay as
    // typed.
    EXPECT_EQ(GetHeaderValue(to), "=?UTF-8?B?Wm/Dqw==?= <z@x>, plain@y");
}

TEST(Writer, VeryLongHeaderValuesAreFoldedBelow998) {
    TZavMsg m = Simple();
    m.Subject = std::string(1500, 'a');
    m.SendTo = "";
    // One hundred addresses make a To value of about 2,000 bytes, next to a 1,500-byte Subject.
    for (int i = 0; i < 100; ++i)
        m.SendTo += (i ? ", user" : "user") + std::to_string(i) + "@example.com";
    const TLines head = HeaderBlock(m.BuildMessageLines(Options()));
    // 998 bytes is the RFC 5322 line limit.
    for (const std::string& l : head) EXPECT_LE(l.size(), 998u);
    std::string to;
    ASSERT_TRUE(FindHeader("TO:", head, to));
    // The unfolded To value equals the input, so folding only added whitespace the reader removes.
    EXPECT_EQ(GetHeaderValue(to), m.SendTo);
}

TEST(Writer, FileNamesAreQuotedSafely) {
    TempDir dir;
    WriteTestFile(dir.file("a.txt"), "");
    TZavMsg m = Simple();
    TAttachedFile& a = m.AttachedFiles.Add(dir.file("a.txt"));
    // A file name holding quotes and CR LF.
    a.FileName = "say \"hi\"\r\n.txt";
    a.ContentType = "text/plain";
    const std::string text = Normalized(m.BuildMessageLines(Options()));
    // Quotes are escaped with a backslash and CR LF becomes two spaces, in both name and filename.
    EXPECT_NE(text.find("Content-Type: text/plain; name=\"say \\\"hi\\\"  .txt\"\n"),
              std::string::npos);
    // The empty separator line and the empty line after the data sit back to back, since an empty
    // file yields no data lines.
    EXPECT_NE(text.find("Content-Disposition: attachment; filename=\"say \\\"hi\\\"  .txt\"\n\n\n"),
              std::string::npos)
        << "an empty file gives no encoded lines";
}

TEST(Writer, ExtraHeadersNeverRepeatAWrittenFieldOrABcc) {
    TZavMsg m = Simple();
    // Fields the writer makes itself (Subject, Message-Id in any case, Content-Type) and BCC are
    // dropped together with their continuation lines. The rest are kept in order, continuations
    // included.
    m.ExtraHeaders = {
        "Received: from a", "\tby b",         "Subject: old",        " folded old",
        "BCC: hidden@x",    "X-Custom: kept", "message-id: <old@x>", "Content-Type: text/html",
        "Resent-From: r@x"};
    const TLines head = HeaderBlock(m.BuildMessageLines(Options()));
    const TLines tail(head.end() - 4, head.end());
    EXPECT_EQ(tail, (TLines{"Received: from a", "\tby b", "X-Custom: kept", "Resent-From: r@x"}));
    // Fourteen lines: ten written ones plus the four kept.
    EXPECT_EQ(head.size(), 14u);
}

TEST(Writer, ExtraLinesThatAreNoFieldAreNeverSent) {
    TZavMsg m = Simple();
    // A mailbox separator (its time has colons), a continuation of it, and stray text.
    m.ExtraHeaders = {"From ann@x.org Tue May 10 12:34:56 2005",
                      " more",
                      "X-Kept: 1",
                      "not a field",
                      "bad name: 2",
                      ": empty name",
                      "X-Also: 3"};
    const TLines head = HeaderBlock(m.BuildMessageLines(Options()));
    const TLines tail(head.end() - 2, head.end());
    EXPECT_EQ(tail, (TLines{"X-Kept: 1", "X-Also: 3"}));
    // Twelve lines: ten written ones plus the two kept fields.
    EXPECT_EQ(head.size(), 12u);
}

TEST(Writer, Base64TextEncoding) {
    TZavMsg m = Simple();
    // With base64 text encoding the ASCII Subject also becomes an encoded word. The body line is
    // encoded with its CR LF, giving "TWFuDQo=" for "Man".
    m.TextEncoding = TTextEncoding::teBase64;
    m.Text = {"Man"};
    const std::string text = Normalized(m.BuildMessageLines(Options()));
    EXPECT_NE(text.find("Subject: =?UTF-8?B?SGVsbG8=?=\n"), std::string::npos);
    EXPECT_NE(text.find("Content-Transfer-Encoding: base64\n\nTWFuDQo=\n"), std::string::npos);
}

TEST(Writer, WrittenMessagesReadBack) {
    TempDir dir;
    std::string data;
    // Since 31 is odd, i * 31 % 256 takes every byte value once in each run of 256, so the 5,000
    // bytes hold all 256.
    for (int i = 0; i < 5000; ++i) data.push_back(static_cast<char>(i * 31 % 256));
    WriteTestFile(dir.file("data.bin"), data);
    TZavMsg m = Simple();
    m.Subject = "R\xC3\xA9sum\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC";
    m.Text = {"caf\xC3\xA9", ".dot", "", "last"};
    m.AttachedFiles.Add(dir.file("data.bin"));
    std::string raw;
    for (const std::string& l : m.BuildMessageLines(Options())) {
        // Undoes dot-stuffing ("..dot" back to ".dot") and joins the lines with CR LF, the form a
        // receiver reads.
        raw += (l.rfind("..", 0) == 0 ? l.substr(1) : l) + "\r\n";
    }
    TZavMsg back;
    back.ParseRaw(raw);
    EXPECT_EQ(back.Subject, m.Subject);
    EXPECT_EQ(back.Text, (TLines{"caf\xC3\xA9", ".dot", "", "last"}));
    ASSERT_EQ(back.AttachedFiles.Count(), 1u);
    EXPECT_EQ(back.AttachedFiles[0].FileName, "data.bin");
    EXPECT_EQ(back.AttachedFiles[0].Data, data);
}

TEST(EncodeAttachment, ReportsProgressAndFailsForMissingFiles) {
    TempDir dir;
    WriteTestFile(dir.file("empty"), "");
    WriteTestFile(dir.file("big"), std::string(300000, 'x'));
    TZavMsg m;
    std::vector<int> progress;
    std::string started;
    int64_t startedSize = -1;
    int ended = 0;
    // The callbacks record the start name and size, each progress value, and how many encodings
    // ended.
    m.OnEncodeStart = [&](const std::string& name, int64_t size) {
        started = name;
        startedSize = size;
    };
    m.OnEncodeProgress = [&](int p) { progress.push_back(p); };
    m.OnEncodeEnd = [&] { ++ended; };
    TAttachedFile& empty = m.AttachedFiles.Add(dir.file("empty"));
    m.EncodeAttachment(empty);
    EXPECT_EQ(started, "empty");
    EXPECT_EQ(startedSize, 0);
    // An empty file reports 100 once and yields no lines.
    EXPECT_EQ(progress, (std::vector<int>{100}));
    EXPECT_TRUE(empty.EncodedLines.empty());
    progress.clear();
    TAttachedFile& big = m.AttachedFiles.Add(dir.file("big"));
    m.EncodeAttachment(big);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    // One end call for each file encoded, empty and big.
    EXPECT_EQ(ended, 2);
    // Each full line carries 57 bytes as 76 base64 characters. 300,000 bytes give 5,263 full lines
    // (299,991 bytes) plus one line for the last 9, which makes 5,264.
    EXPECT_EQ(big.EncodedLines.size(), 300000u / 57 + 1);
    for (size_t i = 0; i + 1 < big.EncodedLines.size(); ++i)
        ASSERT_EQ(big.EncodedLines[i].size(), 76u);
    TAttachedFile& missing = m.AttachedFiles.Add(dir.file("missing"));
    // A missing file throws EFileError, and building a message that lists it throws the same.
    EXPECT_THROW(m.EncodeAttachment(missing), EFileError);
    EXPECT_THROW(m.BuildMessageLines(Options()), EFileError);
}

TEST(AttachedFile, SaveToFileNeedsData) {
    TempDir dir;
    TAttachedFile item;
    // SaveToFile throws while HasData is false.
    EXPECT_THROW(item.SaveToFile(dir.file("x")), std::runtime_error);
    // Data holds a NUL byte, so the file must come back with all three bytes, not stop at the NUL.
    item.Data = std::string("a\0b", 3);
    item.HasData = true;
    item.SaveToFile(dir.file("x"));
    EXPECT_EQ(ReadWholeFile(dir.file("x")), item.Data);
}

}  // namespace
