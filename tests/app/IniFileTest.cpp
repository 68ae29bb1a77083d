#include "app/IniFile.h"

#include <gtest/gtest.h>

#include "app/AtomicFile.h"
#include "support/TempDir.h"

TEST(IniFile, ReadsWithTheSharedConventions) {
    TempDir dir;
    WriteTestFile(dir.file("a.ini"),
                  "[Options]\r\nTrashPrompt=1\r\nQuote=\"> \"\r\n  Padded  =  x y  \r\n"
                  "Neg=-1\r\nBad=12abc\r\n[options]\r\nTrashPrompt=0\r\n[Other]\r\n");
    IniFile ini(dir.file("a.ini"));
    EXPECT_TRUE(ini.ReadBool("OPTIONS", "trashprompt", false));
    EXPECT_EQ(ini.ReadString("Options", "Quote", ""), "> ");
    EXPECT_EQ(ini.ReadString("Options", "Padded", ""), "x y");
    EXPECT_TRUE(ini.ReadBool("Options", "Neg", false));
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
        ini.UpdateFile();
    }
    EXPECT_EQ(ReadWholeFile(path),
              "[First]\r\nKey=v\r\nLong=" + std::string(5000, 'x') + "\r\n[Second]\r\nFlag=1\r\n");
    RenameIniSection(path, 1, "Renamed");
    IniFile again(path);
    EXPECT_EQ(again.ReadSections(), (std::vector<std::string>{"First", "Renamed"}));
    EXPECT_TRUE(again.ReadBool("renamed", "flag", false));
}
