/*
 * Exercises the string, path, encoding and file helpers at their edges: empty input, missing
 * separators, existing files and missing folders. The file tests run inside a TempDir, so each
 * test starts with an empty folder.
 */
#include "app/Utils.h"

#include <gtest/gtest.h>

#include "app/AtomicFile.h"
#include "app/Digest.h"
#include "support/TempDir.h"

TEST(Utils, TextRoutines) {
    EXPECT_EQ(ReplaceAll("a$Xb$X", "$X", "1"), "a1b1");
    // The inserted text is not searched again, so a replacement that contains the pattern doesn't
    // loop.
    EXPECT_EQ(ReplaceAll("x", "x", "xx"), "xx");
    // An empty pattern leaves the text unchanged instead of matching between every character.
    EXPECT_EQ(ReplaceAll("abc", "", "z"), "abc");
    // Positions are 1-based: the last '.' of "a.b.c" is the fourth character, and 0 means there is
    // none.
    EXPECT_EQ(LastCharPos('.', "a.b.c"), 4u);
    EXPECT_EQ(LastCharPos('.', "abc"), 0u);
    EXPECT_EQ(RemoveExtension("Sent Items.prm"), "Sent Items");
    EXPECT_EQ(ChangeFileExtension("a.b.c", "d"), "a.b.d");
    // Without a dot there is no extension to change, so the name stays as it is.
    EXPECT_EQ(ChangeFileExtension("abc", "d"), "abc");
    // An empty path gets no separator, so it does not turn into "/".
    EXPECT_EQ(AddTrailingBackslash(""), "");
    EXPECT_EQ(AddTrailingBackslash("/a"), "/a/");
    EXPECT_EQ(AddTrailingBackslash("/a/"), "/a/");
    EXPECT_EQ(RemoveTrailingBackslash("/a/"), "/a");
    EXPECT_EQ(RemoveTrailingBackslash("/a"), "/a");
    // Only the first '&' is removed, and the doubled "&&" after it stays.
    EXPECT_EQ(StripFirstAmpersand("&Save && go"), "Save && go");
    // The third argument turns on case sensitivity. With it off, "LEE" matches "Lee".
    EXPECT_TRUE(ContainsText("LEE", "Ann Lee", false));
    EXPECT_FALSE(ContainsText("LEE", "Ann Lee", true));
}

TEST(Utils, CaseAndDigestsOfBytes) {
    // Only ASCII letters change case. Bytes from 0x80 upward pass through as they are.
    EXPECT_EQ(LowerCase("Ann LEE \xC3\x89"), "ann lee \xC3\x89");  // UTF-8 bytes kept
    EXPECT_EQ(UpperCase("from: \xC3\xA9"), "FROM: \xC3\xA9");
    // Each byte becomes two lowercase hex digits, the zero byte included, which is why the length
    // 3 is passed explicitly.
    EXPECT_EQ(HexText(std::string("\x00\x7F\xFF", 3)), "007fff");
    EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Utils, StrToIntOrTakesOnlyWholeDecimals) {
    struct Case {
        std::string text;
        int expected;
    };
    // Anything other than an optional sign followed by digits that fit in an int gives the
    // fallback, including a leading blank, a lone sign and an out-of-range value.
    const Case cases[] = {{"42", 42}, {"-7", -7}, {"+3", 3},           {"", 99},
                          {"4x", 99}, {" 4", 99}, {"99999999999", 99}, {"-", 99}};
    for (const auto& c : cases) EXPECT_EQ(StrToIntOr(c.text, 99), c.expected) << c.text;
}

TEST(Utils, ControlCodesFromMailShowEscaped) {
    struct Case {
        std::string text, expected;
    };
    const Case cases[] = {
        {"plain \xC3\xA9t\xC3\xA9 \xE2\x82\xAC", "plain \xC3\xA9t\xC3\xA9 \xE2\x82\xAC"},
        {"\x1B]0;pwned\x07\x1B[2J", "\\x1b]0;pwned\\x07\\x1b[2J"},
        {"a\tb\r\nc", "a\\x09b\\x0d\\x0ac"},
        {std::string("nul\0del\x7F", 8), "nul\\x00del\\x7f"},
        {"csi \xC2\x9B"
         "31m \xC2\xA0nbsp",
         "csi \\u009b31m \xC2\xA0nbsp"},
        {"raw \x9B"
         "31m \xC3",
         "raw \\x9b31m \\xc3"},  // bytes of no whole sequence
    };
    for (const auto& c : cases) EXPECT_EQ(EscapeControls(c.text), c.expected) << c.text;
}

TEST(Utils, FileRoutines) {
    TempDir dir;
    EXPECT_EQ(GetFileSizeOf(dir.file("none")), -1);
    WriteTestFile(dir.file("f"), "12345");
    EXPECT_EQ(GetFileSizeOf(dir.file("f")), 5);
    EXPECT_TRUE(FolderExists(dir.path()));
    EXPECT_FALSE(FolderExists(dir.file("f")));
    // CanCreateFile empties an existing file, as the size check after it shows, and it fails when
    // the parent folder is missing.
    EXPECT_TRUE(CanCreateFile(dir.file("f")));
    EXPECT_EQ(GetFileSizeOf(dir.file("f")), 0);
    EXPECT_FALSE(CanCreateFile(dir.file("no/such/f")));

    // Only the prefix, the extension and the file's absence are checked, because the middle of the
    // name varies.
    std::string name = MakeUniqueFileName(dir.path(), "sig", "txt");
    EXPECT_EQ(name.rfind(dir.path() + "/sig", 0), 0u);
    EXPECT_EQ(name.substr(name.size() - 4), ".txt");
    EXPECT_FALSE(FileExists(name));
}

TEST(Utils, CreatingAFileAtomicallyNeverReplacesOne) {
    TempDir dir;
    EXPECT_TRUE(CreateFileAtomically(dir.file("box"), "first"));
    // The second call finds the name taken and returns false without touching the first content. A
    // missing folder, by contrast, is thrown as an EFileError rather than returned as false.
    EXPECT_FALSE(CreateFileAtomically(dir.file("box"), "second"));  // made meanwhile by another
    EXPECT_EQ(ReadWholeFile(dir.file("box")), "first");
    EXPECT_EQ(GetFileSizeOf(dir.file("box")), 5);
    EXPECT_THROW(CreateFileAtomically(dir.file("no/such/box"), "x"), EFileError);
}
