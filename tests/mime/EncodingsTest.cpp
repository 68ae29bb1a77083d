// Base64 streams, quoted-printable, uuencode and content types by extension.
#include <gtest/gtest.h>

#include "mime/Base64Stream.h"
#include "mime/TransferDecoding.h"
#include "support/TempDir.h"

namespace {

// The braces end the encoder's life before out is returned, so whatever it emits on destruction
// lands in out. The cases expect the padding for a trailing partial group, such as "TQ==" for "M",
// to come from that step.
std::string EncodeInWrites(const std::vector<std::string>& writes) {
    std::string out;
    TStringTarget target(out);
    {
        TBase64EncodingStream encoder(target);
        // Each Write is expected to report its whole input as taken.
        for (const std::string& w : writes) EXPECT_EQ(encoder.Write(w), w.size());
    }
    return out;
}

// No finishing step is called, so a trailing incomplete group is expected to be missing from the
// result. Base64Decode, by contrast, keeps such a group.
std::string DecodeInWrites(const std::vector<std::string>& writes) {
    std::string out;
    TStringTarget target(out);
    TBase64DecodingStream decoder(target);
    for (const std::string& w : writes) decoder.Write(w);
    return out;
}

// In the decoding table, encoded holds the expected plain text, not Base64.
struct Base64Case {
    const char* name;
    std::vector<std::string> writes;
    std::string encoded;
};

// The 57-byte case shows that one line holds 19 groups, which is 76 characters followed by CRLF.
// The 58-byte case shows the extra byte goes onto a new line as a padded group. The 114-byte case,
// written as 50 and then 64 bytes, shows that the line count carries across writes.
TEST(Base64, EncodesGroupsLinesAndPadding) {
    std::string full;  // 57 bytes "AAA..." give one full line
    // 19 groups of four characters make the 76-character line for 57 input bytes.
    for (int i = 0; i < 19; ++i) full += "QUFB";
    const Base64Case cases[] = {
        {"nothing", {""}, ""},
        {"one byte", {"M"}, "TQ=="},
        {"two bytes", {"Ma"}, "TWE="},
        {"three bytes", {"Man"}, "TWFu"},
        {"group across writes", {"Ma", "n"}, "TWFu"},
        {"byte by byte", {"M", "a", "n", "M"}, "TWFuTQ=="},
        {"57 bytes", {std::string(57, 'A')}, full + "\r\n"},
        {"58 bytes", {std::string(58, 'A')}, full + "\r\nQQ=="},
        {"114 bytes in pieces",
         {std::string(50, 'A'), std::string(64, 'A')},
         full + "\r\n" + full + "\r\n"},
    };
    for (const Base64Case& c : cases) EXPECT_EQ(EncodeInWrites(c.writes), c.encoded) << c.name;
}

// Blanks and characters outside the alphabet are skipped. A pad ends its group, and reading
// resumes with the next group.
TEST(Base64, DecodesAcrossWritesAndSkipsForeignBytes) {
    const Base64Case cases[] = {
        {"lines", {"TWFu\r\nTWE="}, "ManMa"},
        {"incomplete group alone", {"TQ"}, ""},
        {"group across writes", {"TW", "Fu"}, "Man"},
        {"blanks inside", {"TW Fu\tTW E="}, "ManMa"},
        {"stray characters", {"T!W*F-u"}, "Man"},
        {"pad then more groups", {"TQ==TWFu"}, "MMan"},
        {"one character per write", {"T", "W", "F", "u"}, "Man"},
    };
    for (const Base64Case& c : cases) EXPECT_EQ(DecodeInWrites(c.writes), c.encoded) << c.name;
}

TEST(Base64, FinishKeepsALastGroupWithoutPadding) {
    EXPECT_EQ(Base64Decode("TQ"), "M");
    EXPECT_EQ(Base64Decode("TWE"), "Ma");
    EXPECT_EQ(Base64Decode("TWFuT"), "Man");  // a single character carries no whole byte
}

TEST(Base64, BothWaysOverAllByteValues) {
    std::string bytes;
    // Because 7 is odd, i * 7 % 256 runs through all 256 byte values every 256 steps, so 1000
    // bytes cover each value at least three times.
    for (int i = 0; i < 1000; ++i) bytes.push_back(static_cast<char>(i * 7 % 256));
    EXPECT_EQ(Base64Decode(Base64Encode(bytes)), bytes);
}

// Whole groups are decoded a group at a time; the result must not differ from the
// character-by-character reading, whatever breaks the groups up and however far the
// output runs past the stream's own buffer.
TEST(Base64, LongTextDecodesAsItDoesOneCharacterAtATime) {
    std::string bytes;
    // % 251 keeps every byte below 251. The long stream is there to run past the stream's buffer,
    // not to cover all byte values.
    for (int i = 0; i < 100000; ++i) bytes.push_back(static_cast<char>(i * 31 % 251));
    std::string text = Base64Encode(bytes);
    // Starting at 1001 and every 997 positions after, this inserts '*' at odd offsets and '\n' at
    // even ones. Both are characters the decoder is expected to skip.
    for (size_t at = 1001; at < text.size(); at += 997) text.insert(at, at % 2 ? "*" : "\n");
    text.insert(50001, "==");  // a pad inside a group drops that group
    std::vector<std::string> oneByOne;
    for (char c : text) oneByOne.emplace_back(1, c);
    // The one-character-per-write result is the reference the whole-text and two-piece decodings
    // must match.
    const std::string expected = DecodeInWrites(oneByOne);
    // This guards against a reference that came out nearly empty: at least 90000 of the 100000
    // bytes must survive.
    EXPECT_GT(expected.size(), 90000u);
    EXPECT_EQ(DecodeInWrites({text}), expected);
    EXPECT_EQ(DecodeInWrites({text.substr(0, 30001), text.substr(30001)}), expected);
}

// Writing "Man" yields four output characters, and the position reported is that output count.
// Seeks that land on the current position are accepted; any other seek throws.
TEST(Base64, ReadAndSeekAreRefused) {
    std::string out;
    TStringTarget target(out);
    TBase64EncodingStream encoder(target);
    encoder.Write("Man");
    char buffer[4];
    EXPECT_THROW(encoder.Read(buffer, 4), EStreamError);
    EXPECT_EQ(encoder.Seek(0, TSeekOrigin::Current), 4);
    EXPECT_EQ(encoder.Seek(0, TSeekOrigin::End), 4);
    EXPECT_EQ(encoder.Seek(4, TSeekOrigin::Beginning), 4);
    EXPECT_THROW(encoder.Seek(1, TSeekOrigin::Beginning), EStreamError);
    encoder.Write("M");  // still usable
    // Unlike the encoder, the decoder refuses even a seek that would not move.
    TBase64DecodingStream decoder(target);
    EXPECT_THROW(decoder.Read(buffer, 4), EStreamError);
    EXPECT_THROW(decoder.Seek(0, TSeekOrigin::Current), EStreamError);
}

// Hex digits may be either case, and '_' becomes a blank only in encoded-word mode. A soft break
// may end in CRLF, LF or CR, and only one break is removed. Escapes that are malformed or cut
// short pass through literally. Decoded bytes stay raw, with no charset conversion.
TEST(QuotedPrintable, DecodesEscapesAndSoftBreaks) {
    struct Case {
        const char* in;
        bool encodedWord;
        std::string out;
    } const cases[] = {
        {"a=3Db", false, "a=b"},  {"a=3db", false, "a=b"},
        {"a_b", false, "a_b"},    {"a_b", true, "a b"},
        {"x=\r\ny", false, "xy"}, {"x=\ny", false, "xy"},
        {"x=\ry", false, "xy"},   {"x=\r\n\r\ny", false, "x\r\ny"},
        {"=zz", false, "=zz"},    {"a=4", false, "a=4"},
        {"a=", false, "a="},      {"=E9t=E9", false, "\xE9t\xE9"},
        {"", false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeQuotedPrintable(c.in, c.encodedWord), c.out) << c.in;
}

// Both '`' and blank decode to 0, '!' decodes to 1 and '_' to 63. Characters above '_' throw.
TEST(UUDecode, CharactersAndLines) {
    EXPECT_EQ(DecodeUUChar('`'), 0);
    EXPECT_EQ(DecodeUUChar(' '), 0);
    EXPECT_EQ(DecodeUUChar('!'), 1);
    EXPECT_EQ(DecodeUUChar('_'), 63);
    EXPECT_THROW(DecodeUUChar('a'), EUUDecodeError);
    // Starting at index 1 skips the begin line. The "`" line announces zero bytes and ends the
    // block, so the copy after it is not read.
    const std::vector<std::string> block = {"begin 644 abc.txt", "#86)C", "`", "#86)C"};
    EXPECT_EQ(UUDecodeLines(block, 1), "abc");
    // A line reading "end" stops decoding in the same way.
    EXPECT_EQ(UUDecodeLines(std::vector<std::string>{"#86)C", "end", "#86)C"}, 0), "abc");
    EXPECT_THROW(UUDecodeLines(std::vector<std::string>{"#86)c"}, 0), EUUDecodeError);
}

// Each '!' decodes to 1, so only the length character and the line's length decide what happens.
TEST(UUDecode, NeverReadsOrWritesPastALine) {
    // 'M' announces 45 bytes; a full line needs 60 characters.
    EXPECT_THROW(UUDecodeLines(std::vector<std::string>{"M" + std::string(59, '!')}, 0),
                 EUUDecodeError);
    // A length character beyond 45 ('_' = 63) still gives at most 45 bytes a line.
    EXPECT_EQ(UUDecodeLines(std::vector<std::string>{"_" + std::string(80, '!')}, 0).size(), 45u);
    // A short line whose trailing blanks were trimmed gives zero bits for them.
    EXPECT_EQ(UUDecodeLines(std::vector<std::string>{"#86"}, 0), std::string("a`\0", 3));
}

// The table has a comment line, tab and blank separators, and several extensions per type.
// Extensions match without regard to case, and directory parts of a path are ignored. A dot in a
// directory name is not an extension. With no extension or an unknown one, the result is
// application/octet-stream.
TEST(FileContentType, ComesFromTheMimeTypesTable) {
    TempDir dir;
    WriteTestFile(dir.file("mime.types"), "# comment\nimage/jpeg\tjpeg jpg\ntext/plain txt\n");
    SetMimeTypesFile(dir.file("mime.types"));
    EXPECT_EQ(GetFileContentType("photo.JPG"), "image/jpeg");
    EXPECT_EQ(GetFileContentType("/home/ann/notes.txt"), "text/plain");
    EXPECT_EQ(GetFileContentType("report"), "application/octet-stream");
    EXPECT_EQ(GetFileContentType("archive.unknownext"), "application/octet-stream");
    EXPECT_EQ(GetFileContentType("dir.d/file"), "application/octet-stream");
    // This clears the setting again so the temporary table is not consulted after this test.
    SetMimeTypesFile("");
}

}  // namespace
