// The mbox reader divides files into messages the way other mail programs wrote them.
#include <gtest/gtest.h>

#include "ExchangeTestSupport.h"
#include "exchange/MboxReader.h"
#include "support/TempDir.h"

namespace {

// One parameter set: the input file, the dialect, and per message the expected bytes, read flag
// and whether a note is attached, plus the count of file-level problems.
struct TMboxCase {
    const char* name;
    std::string file;
    TMboxVariant variant;
    std::vector<std::string> raws;  // expected message bytes, in order
    std::vector<bool> read;         // expected read flags
    size_t problems;                // source problems expected
    std::vector<size_t> noted;      // messages (0-based) that carry a note
};

// A complete separator line with sender and date.
const std::string kSep = "From ann@example.org Mon Jan  1 09:05:00 2024\n";

std::vector<TMboxCase> Cases() {
    // Worked cases. The separator line and the one empty line before the next separator are
    // dropped, and CRLF endings are kept. A missing final newline is added, and Content-Length is
    // ignored. Mboxrd strips one ">" from ">From" at any depth, while Mboxo only strips exactly
    // one level. "Status: RO" and "X-Status: AR" in the header mark a message read, "Status: O" or
    // a Status line in the body do not. Junk before the first separator, or a file with no
    // separator at all, is one problem, whereas a separator without a date is a note on that
    // message.
    return {
        {"LfTwoMessages",
         kSep + "Subject: a\n\nbody a\n\n" + kSep + "Subject: b\n\nbody b\n\n",
         TMboxVariant::Mboxrd,
         {"Subject: a\n\nbody a\n", "Subject: b\n\nbody b\n"},
         {false, false},
         0,
         {}},
        {"CrLfLines",
         "From ann@example.org Mon Jan  1 09:05:00 2024\r\nSubject: a\r\n\r\nx\r\n\r\n" + kSep +
             "Subject: b\r\n\r\ny\r\n",
         TMboxVariant::Mboxrd,
         {"Subject: a\r\n\r\nx\r\n", "Subject: b\r\n\r\ny\r\n"},
         {false, false},
         0,
         {}},
        {"LastLineWithoutEnd",
         kSep + "Subject: a\n\nlast words",
         TMboxVariant::Mboxrd,
         {"Subject: a\n\nlast words\n"},
         {false},
         0,
         {}},
        {"MboxrdUnquotesOneLevel",
         kSep + "Subject: q\n\n>From one\n>>From two\n>Fromage\nFrom the start\n",
         TMboxVariant::Mboxrd,
         {"Subject: q\n\nFrom one\n>From two\n>Fromage\nFrom the start\n"},
         {false},
         0,
         {}},
        {"MboxoUnquotesOnlyOneQuote",
         kSep + "Subject: q\n\n>From one\n>>From two\n",
         TMboxVariant::Mboxo,
         {"Subject: q\n\nFrom one\n>>From two\n"},
         {false},
         0,
         {}},
        {"ContentLengthIsIgnored",
         kSep + "Subject: a\nContent-Length: 3\n\nlonger than three\n\n" + kSep +
             "Subject: b\nContent-Length: 999\n\nb\n",
         TMboxVariant::Mboxrd,
         {"Subject: a\nContent-Length: 3\n\nlonger than three\n",
          "Subject: b\nContent-Length: 999\n\nb\n"},
         {false, false},
         0,
         {}},
        {"StatusGivesTheReadFlag",
         kSep + "Subject: a\nStatus: RO\n\n\n" + kSep + "Subject: b\nStatus: O\n\n\n" + kSep +
             "Subject: c\nX-Status: AR\n\n\n" + kSep + "Subject: d\n\nStatus: R in the body\n",
         TMboxVariant::Mboxrd,
         {"Subject: a\nStatus: RO\n\n", "Subject: b\nStatus: O\n\n", "Subject: c\nX-Status: AR\n\n",
          "Subject: d\n\nStatus: R in the body\n"},
         {true, false, true, false},
         0,
         {}},
        {"GarbageBeforeFirstSeparator",
         "junk\nmore junk\n\n" + kSep + "Subject: a\n\nx\n",
         TMboxVariant::Mboxrd,
         {"Subject: a\n\nx\n"},
         {false},
         1,
         {}},
        {"SeparatorWithoutDate",
         kSep + "Subject: a\n\nx\n\nFrom bob@example.org\nSubject: b\n\ny\n",
         TMboxVariant::Mboxrd,
         {"Subject: a\n\nx\n", "Subject: b\n\ny\n"},
         {false, false},
         0,
         {1}},
        {"BodyFromLineAfterBlankIsNoSeparator",
         kSep + "Subject: a\n\nx\n\nFrom here on\nwe go\n",
         TMboxVariant::Mboxrd,
         {"Subject: a\n\nx\n\nFrom here on\nwe go\n"},
         {false},
         0,
         {}},
        {"NoSeparatorAtAll", "just text\n", TMboxVariant::Mboxrd, {}, {}, 1, {}},
        {"EmptyFile", "", TMboxVariant::Mboxrd, {}, {}, 0, {}},
    };
}

class MboxReaderCases : public ::testing::TestWithParam<TMboxCase> {};

TEST_P(MboxReaderCases, ReadsMessagesFlagsAndProblems) {
    const TMboxCase& c = GetParam();
    TempDir dir;
    WriteTestFile(dir.file("in.mbox"), c.file);
    TMboxReader reader(dir.file("in.mbox"), c.variant);
    const std::vector<TSourceMessage> got = ReadAll(reader);
    // The count must match before indexing; otherwise c.raws[i] could go out of range.
    ASSERT_EQ(got.size(), c.raws.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].Raw, c.raws[i]) << "message " << i;
        EXPECT_EQ(got[i].IsRead, c.read[i]) << "message " << i;
        // noted holds the 0-based indexes of the messages expected to carry a note.
        const bool noted = std::find(c.noted.begin(), c.noted.end(), i) != c.noted.end();
        EXPECT_EQ(!got[i].Notes.empty(), noted) << "message " << i;
    }
    EXPECT_EQ(reader.Problems().size(), c.problems);
    // After reading to the end the reader reports all of the file consumed, even for an empty
    // file.
    EXPECT_DOUBLE_EQ(reader.Fraction(), 1.0);
}

INSTANTIATE_TEST_SUITE_P(Mbox, MboxReaderCases, ::testing::ValuesIn(Cases()),
                         [](const auto& p) { return std::string(p.param.name); });

// Lines and messages that straddle the reader's chunks come out whole.
TEST(MboxReader, MessagesLargerThanAChunkComeOutWhole) {
    TempDir dir;
    // Lines of 997 bytes plus newline grow each body past 3 MiB (3u << 20), so every message is
    // read across many of the reader's chunks.
    const std::string line(997, 'x');
    std::string body;
    while (body.size() < (3u << 20)) body += line + "\n";
    std::string file;
    for (int i = 0; i < 3; ++i)
        file += kSep + "Subject: " + std::to_string(i) + "\n\n" + body + "\n";
    WriteTestFile(dir.file("big.mbox"), file);
    TMboxReader reader(dir.file("big.mbox"), TMboxVariant::Mboxrd);
    const std::vector<TSourceMessage> got = ReadAll(reader);
    ASSERT_EQ(got.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        // The empty line written after each body is the one before the next separator (or the
        // file's end), which the reader drops.
        EXPECT_EQ(got[i].Raw, "Subject: " + std::to_string(i) + "\n\n" + body);
    }
}

TEST(MboxReader, MissingFileIsRefused) {
    // Constructing a reader on a missing file throws EExchangeFile at once rather than yielding no
    // messages.
    EXPECT_THROW(TMboxReader("/nonexistent/in.mbox", TMboxVariant::Mboxrd), EExchangeFile);
}

}  // namespace
