/*
 * Checks the INI reader and writer against files in a temporary folder. Reads match sections and
 * keys without case, trim blanks, strip one pair of quotes and fall back to the caller's default.
 * Writes stay in memory until UpdateFile saves them with CRLF line ends. Each test builds its file
 * with WriteTestFile or through IniFile, then checks the typed reads or the exact saved bytes.
 */
#include "app/IniFile.h"

#include <gtest/gtest.h>

#include "app/AtomicFile.h"
#include "support/CollectingErrorSink.h"
#include "support/TempDir.h"

TEST(IniFile, ReadsWithTheSharedConventions) {
    TempDir dir;
    WriteTestFile(dir.file("a.ini"),
                  "[Options]\r\nTrashPrompt=1\r\nQuote=\"> \"\r\n  Padded  =  x y  \r\n"
                  "Neg=-1\r\nBad=12abc\r\n[options]\r\nTrashPrompt=0\r\n[Other]\r\n");
    IniFile ini(dir.file("a.ini"));
    // When two sections differ only by case, the first one wins: TrashPrompt=1 is read, the later
    // [options] value 0 is not, and ReadSections lists the name once.
    EXPECT_TRUE(ini.ReadBool("OPTIONS", "trashprompt", false));
    EXPECT_EQ(ini.ReadString("Options", "Quote", ""), "> ");
    EXPECT_EQ(ini.ReadString("Options", "Padded", ""), "x y");
    // Any non-zero integer reads as true, so -1 gives true.
    EXPECT_TRUE(ini.ReadBool("Options", "Neg", false));
    // 12abc is not a whole number, so the default 7 comes back rather than 12.
    EXPECT_EQ(ini.ReadInteger("Options", "Bad", 7), 7);
    EXPECT_EQ(ini.ReadString("Options", "Missing", "def"), "def");
    EXPECT_EQ(ini.ReadSections(), (std::vector<std::string>{"Options", "Other"}));
}

TEST(IniFile, WritesAtomicallyAndRenamesSections) {
    TempDir dir;
    const std::string path = dir.file("b.ini");
    {
        IniFile ini(path);
        ini.WriteString("First", "Key", "v");
        ini.WriteBool("Second", "Flag", true);
        ini.WriteString("First", "Long", std::string(5000, 'x'));
        // Sections keep the order of their first write and keys keep their write order, so Long
        // follows Key under [First] even though [Second] was written between them.
        ini.UpdateFile();
    }
    EXPECT_EQ(ReadWholeFile(path),
              "[First]\r\nKey=v\r\nLong=" + std::string(5000, 'x') + "\r\n[Second]\r\nFlag=1\r\n");
    // The section index counts from zero, so 1 names [Second], and the renamed section keeps its
    // keys.
    RenameIniSection(path, 1, "Renamed");
    IniFile again(path);
    EXPECT_EQ(again.ReadSections(), (std::vector<std::string>{"First", "Renamed"}));
    EXPECT_TRUE(again.ReadBool("renamed", "flag", false));
}

TEST(IniFile, ConventionsTable) {
    TempDir dir;
    struct Case {
        const char* name;
        const char* line;  // the key line as stored under [S]
        const char* asString;
        long long asInteger;  // default 77
        bool asBool;          // default false
    };
    // A value counts as an integer only when all of it parses after trimming and quote removal:
    // yes, the empty value and " a " all give 77. ReadBool is true exactly where that integer is a
    // non-zero number.
    const Case cases[] = {
        {"one is true", "K=1", "1", 1, true},
        {"zero is false", "K=0", "0", 0, false},
        {"any non-zero is true", "K=-3", "-3", -3, true},
        {"not a number gives the default", "K=yes", "yes", 77, false},
        {"empty value", "K=", "", 77, false},
        {"blanks are trimmed", "K =  12  ", "12", 12, true},
        {"quoted number", "K=\"4\"", "4", 4, true},
        {"quotes keep blanks", "K=\" a \"", " a ", 77, false},
        {"one pair of quotes only", "K=\"\"x\"\"", "\"x\"", 77, false},
        {"key matched without case", "k=5", "5", 5, true},
        {"equals inside the value", "K=a=b", "a=b", 77, false},
        {"comment is no key", ";K=1", "def", 77, false},
    };
    // Each case rewrites t.ini with the section written as [s], so every read also checks that S
    // matches without case.
    for (const auto& c : cases) {
        WriteTestFile(dir.file("t.ini"), std::string("[s]\r\n") + c.line + "\r\n");
        IniFile ini(dir.file("t.ini"));
        EXPECT_EQ(ini.ReadString("S", "K", "def"), c.asString) << c.name;
        EXPECT_EQ(ini.ReadInteger("S", "K", 77), c.asInteger) << c.name;
        EXPECT_EQ(ini.ReadBool("S", "K", false), c.asBool) << c.name;
        // A key absent from the section gives the default, whatever the one stored line holds.
        EXPECT_EQ(ini.ReadString("S", "Other", "def"), "def") << c.name;
    }
}

TEST(IniFile, SectionListsHaveNoLimitAndErasingDropsTheWholeSection) {
    TempDir dir;
    const std::string path = dir.file("big.ini");
    std::string text;
    // 3000 sections plus [Last] make 3001 names, and [Last] holds a 20000-character value, so
    // neither the list nor the value length may be capped.
    for (int i = 0; i < 3000; ++i) text += "[Section number " + std::to_string(i) + "]\r\nK=v\r\n";
    text += "[Last]\r\nValue=" + std::string(20000, 'v') + "\r\n";
    WriteTestFile(path, text);
    IniFile ini(path);
    auto names = ini.ReadSections();
    ASSERT_EQ(names.size(), 3001u);
    EXPECT_EQ(names.back(), "Last");
    EXPECT_EQ(ini.ReadString("last", "value", "").size(), 20000u);
    // Erasing matches the name without case and removes the section with its key, leaving 3000
    // names.
    ini.EraseSection("SECTION NUMBER 1");
    EXPECT_FALSE(ini.SectionExists("Section number 1"));
    EXPECT_EQ(ini.ReadSections().size(), 3000u);
}

TEST(IniFile, LinesThatAreNotKeysSurviveASaveWhole) {
    TempDir dir;
    const std::string path = dir.file("odd.ini");
    // "\r=..." has a key that trims to nothing: it must not turn into a key on saving.
    WriteTestFile(path, "lead\n[S]\n; note=1\n\r=K=v\n =x\nA=1\n");
    {
        // The leading line, the comment and the lines without a usable key keep their text and
        // their place. Only the line ends become CRLF, and the new key B is added after the last
        // line of [S].
        IniFile ini(path);
        ini.WriteString("S", "B", "2");
        ini.UpdateFile();
    }
    EXPECT_EQ(ReadWholeFile(path), "lead\r\n[S]\r\n; note=1\r\n\r=K=v\r\n =x\r\nA=1\r\nB=2\r\n");
    IniFile again(path);
    // ReadSection lists only real keys, so the comment, the line starting with a carriage return
    // and the blank key before =x are left out.
    EXPECT_EQ(again.ReadSection("S"), (std::vector<std::string>{"A", "B"}));
}

TEST(IniFile, SaveFailureGoesToTheCallerAndNothingIsReported) {
    TempDir dir;
    CollectingErrorSink sink;
    {
        IniFile ini(dir.file("missing/a.ini"));
        ini.WriteString("S", "K", "v");
        // The parent folder does not exist, so saving throws EFileError to the caller.
        EXPECT_THROW(ini.UpdateFile(), EFileError);
    }  // destroyed with its change still pending
    // Neither the failed save nor destroying the object with an unsaved change sends anything to
    // the sink or leaves a file behind.
    EXPECT_TRUE(sink.texts.empty());
    bool found = true;
    ReadFileIfExists(dir.file("missing/a.ini"), found);
    EXPECT_FALSE(found);
}
