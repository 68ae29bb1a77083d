/*
 * Pins down the stored byte form of a message record and how it reads back. An item is a 4-byte
 * little-endian header length, that many bytes of header lines, an 8-byte little-endian date, then
 * a boundary line before the attachment list, the header list and the body, and one closing
 * boundary. The helpers build the expected bytes on their own, so the writer is checked against a
 * layout spelled out here rather than against its own reader. Other tests craft items by hand to
 * check flag parsing, boundary matching, line-break removal, thread lines and the refusal of
 * truncated input.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "store/cPR3Message.h"

namespace {

// Low byte first: 43 becomes the bytes 43, 0, 0, 0.
std::string Le32(uint32_t v) {
    std::string s;
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xff);
    return s;
}

std::string LeDouble(double d) {
    uint64_t bits;
    // memcpy takes the double's raw bits; the shifts then write them low byte first.
    std::memcpy(&bits, &d, 8);
    std::string s;
    for (int i = 0; i < 8; ++i) s += static_cast<char>((bits >> (8 * i)) & 0xff);
    return s;
}

// The boundary line an item opens its list text with.
std::string BoundaryOf(const std::string& item) {
    uint32_t h = 0;
    for (int i = 0; i < 4; ++i)
        h |= static_cast<uint32_t>(static_cast<unsigned char>(item[i])) << (8 * i);
    // Skips the length field, the h header bytes and the 8-byte date to reach the first boundary
    // line.
    const size_t start = 4 + h + 8;
    return item.substr(start, item.find("\r\n", start) - start);
}

bool IsBoundaryLine(const std::string& line) {
    const std::string prefix = "!PostRider3_xMailBoundary";
    if (line.rfind(prefix, 0) != 0) return false;
    const std::string rest = line.substr(prefix.size());
    const size_t sep = rest.find('_');
    if (sep == std::string::npos) return false;
    const std::string n = rest.substr(0, sep);
    // A leading minus is allowed, and at least one digit must follow it. The number after the
    // underscore must repeat the first one exactly, whatever number the writer chose.
    const size_t digits = n[0] == '-' ? 1 : 0;
    return n.size() > digits && n.find_first_not_of("0123456789", digits) == std::string::npos &&
           rest.substr(sep + 1) == n;
}

// ReplyTo, the thread fields and IsHtml are left at their initial values.
cPR3Message SampleMessage() {
    cPR3Message m;
    pr3m_Init(m);
    m.Subject = "Hello";
    m.From = "Ann <ann@example.org>";
    m.FromName = "Ann";
    m.FromEmail = "ann@example.org";
    m.SendTo = "bob@example.org";
    m.MessageId = "<1@example.org>";
    m.Account = "Work";
    m.IsRead = true;
    m.HasAttachments = true;
    m.Date = 46000.5;
    m.Attachments = {"/tmp/a.pdf"};
    m.Headers = {"From: Ann <ann@example.org>", "Subject: Hello"};
    m.Body = {"Dear Bob,", "", "see you."};
    return m;
}

}  // namespace

TEST(MessageRecord, FreshRecordHasTheExactStoredBytes) {
    cPR3Message m;
    pr3m_Init(m);
    EXPECT_EQ(m.ContentType, "Text/Plain");
    // The date comes from pr3m_Init, so the expected bytes below use m.Date rather than a fixed
    // value.
    EXPECT_GT(m.Date, 45000.0);  // some day after 2023: the clock, not zero

    const std::string item = pr3m_SaveToStream(m);
    std::string header;
    for (int i = 0; i < 10; ++i) header += "\r\n";
    header += "Text/Plain\r\n\r\n0\r\n0\r\n0\r\n";
    ASSERT_EQ(header.size(), 43u);
    const std::string boundary = BoundaryOf(item);
    ASSERT_TRUE(IsBoundaryLine(boundary)) << boundary;
    const std::string lists =
        boundary + "\r\n" + boundary + "\r\n" + boundary + "\r\n" + boundary + "\r\n";
    EXPECT_EQ(item, Le32(43) + header + LeDouble(m.Date) + lists);
}

TEST(MessageRecord, FilledRecordHasTheExactStoredBytes) {
    const cPR3Message m = SampleMessage();
    const std::string item = pr3m_SaveToStream(m);
    const std::string header =
        "Hello\r\nAnn <ann@example.org>\r\nAnn\r\nann@example.org\r\n\r\nbob@example.org\r\n"
        "\r\n\r\n<1@example.org>\r\nWork\r\nText/Plain\r\n\r\n0\r\n1\r\n1\r\n";
    const std::string b = BoundaryOf(item) + "\r\n";
    EXPECT_EQ(item, Le32(static_cast<uint32_t>(header.size())) + header + LeDouble(46000.5) + b +
                        "/tmp/a.pdf\r\n" + b + "From: Ann <ann@example.org>\r\nSubject: Hello\r\n" +
                        b + "Dear Bob,\r\n\r\nsee you.\r\n" + b);
}

TEST(MessageRecord, FullAndHeaderOnlyReadsGiveBackTheRecord) {
    const cPR3Message m = SampleMessage();
    const std::string item = pr3m_SaveToStream(m);
    cPR3Message full, head;
    pr3m_LoadFromStream(item, true, full);
    // False reads only the header and date, leaving the three lists empty, as checked below.
    pr3m_LoadFromStream(item, false, head);
    for (const cPR3Message* r : {&full, &head}) {
        EXPECT_EQ(r->Subject, "Hello");
        EXPECT_EQ(r->From, m.From);
        EXPECT_EQ(r->FromEmail, m.FromEmail);
        EXPECT_EQ(r->SendTo, m.SendTo);
        EXPECT_EQ(r->MessageId, m.MessageId);
        EXPECT_EQ(r->Account, "Work");
        EXPECT_EQ(r->ContentType, "Text/Plain");
        EXPECT_EQ(r->ReplyTo, "");
        EXPECT_FALSE(r->IsHtml);
        EXPECT_TRUE(r->IsRead);
        EXPECT_TRUE(r->HasAttachments);
        EXPECT_EQ(r->Date, 46000.5);
    }
    EXPECT_EQ(full.Attachments, m.Attachments);
    EXPECT_EQ(full.Headers, m.Headers);
    EXPECT_EQ(full.Body, m.Body);
    EXPECT_TRUE(head.Body.empty() && head.Headers.empty() && head.Attachments.empty());

    cPR3Message empty;
    pr3m_Init(empty);
    cPR3Message back;
    // Empty lists read back empty, not as one empty line.
    pr3m_LoadFromStream(pr3m_SaveToStream(empty), true, back);
    EXPECT_TRUE(back.Body.empty() && back.Headers.empty() && back.Attachments.empty());
}

// What a message answers rides after the fifteenth header line, so a header-only read
// sees it; a record that answers nothing keeps the fifteen lines, and lines after them
// that carry no known tag are ignored.
TEST(MessageRecord, ThreadLinesFollowTheFlagsAndReadBackHeaderOnly) {
    cPR3Message m = SampleMessage();
    m.InReplyTo = "<p@x.org>";
    m.References = "<r@x.org>\r\n<p@x.org>";
    const std::string item = pr3m_SaveToStream(m);
    const std::string plain = pr3m_SaveToStream(SampleMessage());
    const std::string tail = "0\r\n1\r\n1\r\n";
    const size_t flags = item.find(tail) + tail.size();
    // The line break inside References is stored as two spaces, and these lines sit between the
    // flags and the date.
    const std::string lines = "In-Reply-To: <p@x.org>\r\nReferences: <r@x.org>  <p@x.org>\r\n";
    EXPECT_EQ(item.substr(flags, lines.size() + 8), lines + LeDouble(46000.5));
    // Without thread fields the date follows the flags directly.
    EXPECT_EQ(plain.substr(plain.find(tail) + tail.size(), 8), LeDouble(46000.5));

    cPR3Message head;
    pr3m_LoadFromStream(item, false, head);
    EXPECT_EQ(head.InReplyTo, "<p@x.org>");
    EXPECT_EQ(head.References, "<r@x.org>  <p@x.org>");
    EXPECT_EQ(head.Subject, "Hello");
    EXPECT_TRUE(head.HasAttachments);

    std::string text;
    for (int i = 0; i < 12; ++i) text += "t\r\n";
    // Hand-made header with 12 "t" lines, three flags, then an unknown tag, a References line and
    // an In-Reply-To with no space after its colon.
    text += "0\r\n0\r\n0\r\nX-Later: 1\r\nReferences: <a@b>\r\nIn-Reply-To:<no@blank>\r\n";
    pr3m_LoadFromStream(Le32(static_cast<uint32_t>(text.size())) + text + LeDouble(1), false, head);
    EXPECT_EQ(head.References, "<a@b>");
    // The In-Reply-To line is not read, and because head still held an earlier value, the empty
    // result also shows that a load clears it.
    EXPECT_EQ(head.InReplyTo, "");
    EXPECT_EQ(head.Sender, "t");
}

TEST(MessageRecord, FlagLinesAreTrueOnlyWhenExactlyOne) {
    const struct {
        const char* line;
        bool value;
    } cases[] = {{"1", true},     {"0", false},  {"", false},
                 {"true", false}, {"11", false}, {" 1", false}};
    for (const auto& c : cases) {
        std::string header;
        for (int i = 0; i < 12; ++i) header += "x\n";  // lone LF ends a line too
        // The three flag lines end in CR, CRLF and CRLF, the 12 lines before them in lone LF, and
        // the line after them is ignored.
        header += std::string(c.line) + "\r" + c.line + "\r\n" + c.line + "\r\nignored\r\n";
        const std::string item = Le32(static_cast<uint32_t>(header.size())) + header + LeDouble(1);
        cPR3Message r;
        pr3m_LoadFromStream(item, true, r);
        EXPECT_EQ(r.IsHtml, c.value) << c.line;
        EXPECT_EQ(r.IsRead, c.value) << c.line;
        EXPECT_EQ(r.HasAttachments, c.value) << c.line;
        EXPECT_EQ(r.Sender, "x");
    }
}

TEST(MessageRecord, BodyLineLikeABoundaryWithOtherNumbersStays) {
    const std::string mine = "!PostRider3_xMailBoundary5_5";
    const std::string stored = "!PostRider3_xMailBoundary7_7";
    std::string header;
    for (int i = 0; i < 15; ++i) header += "\r\n";
    // The first line after the date sets the boundary. Its lists are empty attachments, the line
    // "H: 1", and the body up to the closing line; "after" comes later and is dropped.
    const std::string item = Le32(static_cast<uint32_t>(header.size())) + header + LeDouble(0) +
                             stored + "\r\n" + stored + "\r\nH: 1\r\n" + stored + "\r\nA\r\n" +
                             mine + "\r\n" + stored + "x\r\nB\r\n" + stored + "\r\nafter\r\n";
    cPR3Message r;
    pr3m_LoadFromStream(item, true, r);
    EXPECT_TRUE(r.Attachments.empty());
    EXPECT_EQ(r.Headers, TLineList{"H: 1"});
    // A line with another number, or with a suffix, is kept as body text.
    EXPECT_EQ(r.Body, (TLineList{"A", mine, stored + "x", "B"}));

    // A missing closing boundary ends the list with the item.
    const std::string cut = Le32(static_cast<uint32_t>(header.size())) + header + LeDouble(0) +
                            stored + "\r\nonly\r\nlast";
    pr3m_LoadFromStream(cut, true, r);
    // "last" has no line break and still counts as a line.
    EXPECT_EQ(r.Attachments, (TLineList{"only", "last"}));
}

TEST(MessageRecord, LineBreaksInTextsNeverReachTheStoredHeader) {
    cPR3Message m = SampleMessage();
    m.Subject = "Hi\r\nBcc: evil";
    m.From = "a\nb\rc";
    cPR3Message back;
    pr3m_LoadFromStream(pr3m_SaveToStream(m), false, back);
    // Each CR or LF becomes one space, so the CRLF becomes two spaces and no header line is added.
    EXPECT_EQ(back.Subject, "Hi  Bcc: evil");
    EXPECT_EQ(back.From, "a b c");
    EXPECT_EQ(back.FromName, "Ann");  // nothing shifted
    EXPECT_TRUE(back.IsRead);
    EXPECT_EQ(pr3m_SingleLine("x\r\ny"), "x  y");
}

TEST(MessageRecord, TruncatedItemsAreRefused) {
    cPR3Message m = SampleMessage();
    const std::string item = pr3m_SaveToStream(m);
    // h is read from the two low bytes only, which is enough while the header stays under 65536
    // bytes.
    const uint32_t h = static_cast<unsigned char>(item[0]) | static_cast<unsigned char>(item[1])
                                                                 << 8;
    // The lengths cut off the length field, the whole header, the date, and the date's last byte.
    for (size_t len : {size_t{0}, size_t{3}, size_t{4}, size_t{4 + h}, size_t{4 + h + 7}}) {
        cPR3Message r;
        EXPECT_THROW(pr3m_LoadFromStream(std::string_view(item).substr(0, len), false, r),
                     EMessageRecord)
            << len;
    }
    cPR3Message r;
    // A length far beyond the 20 bytes that follow is refused.
    EXPECT_THROW(pr3m_LoadFromStream(Le32(0xffffffffu) + std::string(20, 'x'), true, r),
                 EMessageRecord);
    // Everything up to the date is present but no lists follow, and a full read still succeeds.
    EXPECT_NO_THROW(pr3m_LoadFromStream(item.substr(0, 4 + h + 8), true, r));
    EXPECT_EQ(r.Subject, "Hello");
}
