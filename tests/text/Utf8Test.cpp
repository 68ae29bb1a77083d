// UTF-8 written and read.
#include <gtest/gtest.h>

#include "text/Utf8.h"

namespace {

// One to four bytes are written, by the size of the value. A surrogate such as 0xD800, or anything
// above 0x10FFFF, becomes the three bytes of U+FFFD.
TEST(Utf8, WritesEveryCodePointAndU_FFFDForWhatIsNone) {
    const struct {
        char32_t cp;
        std::string bytes;
    } cases[] = {
        {0x00, std::string(1, '\0')},
        {0x41, "A"},
        {0xE9, "\xC3\xA9"},
        {0x20AC, "\xE2\x82\xAC"},
        {0x1F600, "\xF0\x9F\x98\x80"},
        {0xD800, "\xEF\xBF\xBD"},
        {0x110000, "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        std::string out;
        AppendUtf8(out, c.cp);
        // The cast makes the stream print the code point as a number rather than as a character.
        EXPECT_EQ(out, c.bytes) << std::hex << static_cast<uint32_t>(c.cp);
    }
}

TEST(Utf8, ReadsValidSequencesOnly) {
    const struct {
        const char* what;
        std::string text;
        bool valid;
        char32_t first;  // the first code point read
    } cases[] = {
        {"ascii", "a", true, 'a'},
        {"two bytes", "\xC3\xA9", true, 0xE9},
        {"four bytes", "\xF0\x9F\x98\x80", true, 0x1F600},
        {"overlong", "\xC0\xAF", false, 0xFFFD},
        {"surrogate", "\xED\xA0\x80", false, 0xFFFD},
        {"past U+10FFFF", "\xF4\x90\x80\x80", false, 0xFFFD},
        {"cut short", "\xE2\x82", false, 0xFFFD},
        {"lone continuation", "\x80", false, 0xFFFD},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.what;
        size_t i = 0;
        EXPECT_EQ(NextCodePoint(c.text, i), c.first) << c.what;
        // A valid case holds one code point, so i ends at the end of the text. An invalid one
        // yields U+FFFD and advances exactly one byte, where reading resumes.
        EXPECT_EQ(i, c.valid ? c.text.size() : 1u) << c.what;
    }
}

}  // namespace
