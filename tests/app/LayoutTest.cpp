// Font settings and column layouts kept in the options file.
#include <gtest/gtest.h>

#include "app/AtomicFile.h"
#include "app/ColumnLayout.h"
#include "app/FontSetting.h"
#include "app/IniFile.h"
#include "support/TempDir.h"

TEST(FontSetting, DefaultsAndRoundTripWithoutCharset) {
    TempDir dir;
    IniFile ini(dir.file("o.ini"));
    // An absent section loads as a default-constructed FontSetting.
    EXPECT_EQ(LoadFontSetting(ini, "MsgPreviewFont"), FontSetting{});

    FontSetting f{"DejaVu Sans", 11, 0x0000ff, 0, true, false, true, false};
    SaveFontSetting(ini, "MsgPreviewFont", f);
    ini.UpdateFile();
    // The colour 0x0000ff is written as the decimal 255 and booleans as 1 and 0, and no charset
    // key is written.
    EXPECT_EQ(ReadWholeFile(dir.file("o.ini")),
              "[MsgPreviewFont]\r\nFontName=DejaVu Sans\r\nFontSize=11\r\nFontColor=255\r\n"
              "FontBold=1\r\nFontItalic=0\r\nFontUnderline=1\r\nFontStrikeOut=0\r\n");
    // The section name is matched without case on loading.
    FontSetting back = LoadFontSetting(ini, "msgpreviewfont");
    f.charset = 1;  // never written, so it reads as its default
    EXPECT_EQ(back, f);
}

namespace {
std::vector<ColumnState> MessageColumns() {
    return {{"Subject", true, 200, ColumnSort::None},
            {"From", true, 150, ColumnSort::None},
            {"Date", true, 100, ColumnSort::None}};
}
}  // namespace

TEST(ColumnLayout, SavedOrderWidthsAndSortComeBack) {
    TempDir dir;
    IniFile ini(dir.file("o.ini"));
    // A stale key is planted first. The expected file holds no Column9 key, so saving replaces the
    // whole section.
    ini.WriteString("MainWnd.MessageList", "Column9_Name", "stale");
    std::vector<ColumnState> shown{{"Date", false, 80, ColumnSort::Up},
                                   {"Subject", true, 300, ColumnSort::None},
                                   {"From", true, 120, ColumnSort::Down}};
    SaveColumnLayout(ini, "MainWnd.MessageList", shown);
    ini.UpdateFile();
    // Each column writes Visible, Width, Name and Sort in that order, with the sort stored as a
    // number: None is 0, Down is 1 and Up is 2.
    EXPECT_EQ(ReadWholeFile(dir.file("o.ini")),
              "[MainWnd.MessageList]\r\n"
              "Column0_Visible=0\r\nColumn0_Width=80\r\nColumn0_Name=Date\r\nColumn0_Sort=2\r\n"
              "Column1_Visible=1\r\nColumn1_Width=300\r\nColumn1_Name=Subject\r\nColumn1_Sort=0\r\n"
              "Column2_Visible=1\r\nColumn2_Width=120\r\nColumn2_Name=From\r\nColumn2_Sort=1\r\n");
    EXPECT_EQ(LoadColumnLayout(ini, "MainWnd.MessageList", MessageColumns()), shown);
}

TEST(ColumnLayout, UnknownNamesAreSkippedAndMissingKeysKeepDefaults) {
    TempDir dir;
    WriteTestFile(dir.file("o.ini"),
                  "[L]\r\nColumn0_Name=Gone\r\nColumn0_Width=5\r\n"
                  "Column1_Name=Date\r\nColumn1_Sort=7\r\n"
                  "Column2_Name=Subject\r\nColumn2_Visible=0\r\nColumn2_Width=x\r\n");
    IniFile ini(dir.file("o.ini"));
    // Gone matches no known column and is skipped along with its width. Date keeps its width and
    // its None sort because Sort=7 is not a valid value. Subject takes Visible=0, but Width=x
    // keeps its width of 200.
    auto cols = LoadColumnLayout(ini, "L", MessageColumns());
    // Date moves to position 1, then Subject to position 2.
    std::vector<ColumnState> expected{{"Date", true, 100, ColumnSort::None},
                                      {"From", true, 150, ColumnSort::None},
                                      {"Subject", false, 200, ColumnSort::None}};
    // Starting from Subject, From, Date, moving Date to 1 gives Subject, Date, From, and moving
    // Subject to 2 gives Date, From, Subject.
    EXPECT_EQ(cols, expected);
    // A missing section gives the defaults unchanged.
    EXPECT_EQ(LoadColumnLayout(ini, "Missing", MessageColumns()), MessageColumns());
}
