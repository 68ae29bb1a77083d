/*
 * Tests the typed option descriptors and the functions around them. ReadOption and
 * ReadDialogOption turn an IniFile key into a bool, integer or string, applying the descriptor's
 * default and range. WriteOption and the one-argument ReadOption go through the options file of
 * the global Locations. Password scrambling stores each byte as a shifted number in a
 * comma-separated list, and the startup check reads that scrambled password back from the options
 * file.
 */
#include "app/Options.h"

#include <gtest/gtest.h>

#include "app/AtomicFile.h"
#include "app/ErrorLog.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "app/PasswordScrambling.h"
#include "app/Startup.h"
#include "support/CollectingErrorSink.h"
#include "support/TempDir.h"

TEST(Options, MissingKeysGiveTheProgramsDefaults) {
    TempDir dir;
    // none.ini does not exist, so every read falls back to a default.
    IniFile ini(dir.file("none.ini"));
    struct Case {
        BoolOption o;
        bool program, dialog;
    };
    // The dialog shows what the program does, also for the keys whose first dialog
    // default differed from the program's.
    const Case bools[] = {{opt::VerifyMail, true, true},
                          {opt::WaitBeforeHangup, true, true},
                          {opt::SendMailAfterFetch, false, false},
                          {opt::TrashPrompt, true, true},
                          {opt::LogErrors, false, false}};
    for (const auto& c : bools) {
        EXPECT_EQ(ReadOption(ini, c.o), c.program) << c.o.key;
        EXPECT_EQ(ReadDialogOption(ini, c.o), c.dialog) << c.o.key;
    }
    EXPECT_EQ(ReadOption(ini, opt::VerifyMailInterval), 5);
    EXPECT_EQ(ReadOption(ini, opt::FetchSizeLimit), 500);
    EXPECT_EQ(ReadOption(ini, opt::MsgQuoteChar), ">");
    EXPECT_EQ(ReadOption(ini, opt::ForwardPrefix), "FW:");
    // Every integer and string descriptor reads its own def when its key is missing.
    for (const auto& o : AllIntOptions()) EXPECT_EQ(ReadOption(ini, o), o.def) << o.key;
    for (const auto& o : AllStringOptions()) EXPECT_EQ(ReadOption(ini, o), o.def) << o.key;
}

TEST(Options, StoredValuesAreReadTypedAndRangesHold) {
    TempDir dir;
    // Section and key names match without case, so [options] and verifymail are found.
    WriteTestFile(dir.file("o.ini"),
                  "[options]\r\nverifymail=0\r\nVerifyMailInterval=0\r\nFetchSizeLimit=99999\r\n"
                  "MarkMsgReadTimeout=abc\r\nTrashPrompt=2\r\n[Printing]\r\nLeftMargin=40\r\n");
    IniFile ini(dir.file("o.ini"));
    EXPECT_FALSE(ReadOption(ini, opt::VerifyMail));
    // TrashPrompt=2 is non-zero, so it reads as true.
    EXPECT_TRUE(ReadOption(ini, opt::TrashPrompt));
    // Out-of-range integers are clamped: 0 rises to 1, 99999 falls to 15000, and abc is not a
    // number, so the default 3 is used.
    EXPECT_EQ(ReadOption(ini, opt::VerifyMailInterval), 1);
    EXPECT_EQ(ReadOption(ini, opt::FetchSizeLimit), 15000);
    EXPECT_EQ(ReadOption(ini, opt::MarkMsgReadTimeout), 3);
    EXPECT_EQ(ReadOption(ini, opt::LeftMargin), 40);
}

TEST(Options, StringsKeepTheirBlanksAndQuotesThroughTheFile) {
    TempDir dir;
    // The one-argument ReadOption and WriteOption use Locations().OptionsFile, so Locations must
    // be set before them and reset afterwards.
    SetLocations(MakeLocations(dir.path()));
    const std::string values[] = {"> ", " lead", "plain text", "\"quoted\"", ""};
    for (const auto& v : values) {
        WriteOption(opt::MsgQuoteChar, v);
        EXPECT_EQ(ReadOption(opt::MsgQuoteChar), v) << v;
    }
    WriteOption(opt::MsgQuoteChar, "> ");
    // Outer blanks are kept by writing the value in quotes.
    EXPECT_NE(ReadWholeFile(Locations().OptionsFile).find("MsgQuoteChar=\"> \"\r\n"),
              std::string::npos);
    WriteOption(opt::PromptStartupPwd, true);
    WriteOption(opt::MarkMsgReadTimeout, 9);
    EXPECT_TRUE(ReadOption(opt::PromptStartupPwd));
    EXPECT_EQ(ReadOption(opt::MarkMsgReadTimeout), 9);
    SetLocations({});
}

TEST(PasswordScrambling, BytesAreWrittenAsShiftedNumbers) {
    const int s = kDefaultPasswordShift;
    EXPECT_EQ(ScramblePassword(""), "");
    // Each byte code minus the shift, joined by commas: A is 65, less 3 gives 62; b is 98, less 3
    // gives 95.
    EXPECT_EQ(ScramblePassword("Ab", 3), "62,95");
    // Codes below the shift give negative numbers.
    EXPECT_EQ(ScramblePassword(std::string("\x01", 1), -1), std::to_string(1 - s));
    EXPECT_EQ(ScramblePassword("\xff", 0), "255");
    EXPECT_EQ(UnscramblePassword("62,95", 3), "Ab");
}

TEST(PasswordScrambling, EveryByteSurvivesARoundTrip) {
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
    // All 256 byte values must come back for the default shift, no shift, a small shift and one of
    // 200.
    for (int shift : {-1, 0, 3, 200}) {
        EXPECT_EQ(UnscramblePassword(ScramblePassword(all, shift), shift), all) << shift;
    }
}

TEST(PasswordScrambling, BadPiecesGiveAnEmptyResult) {
    // A piece that is not a whole number, an empty piece, a blank inside a number or a number too
    // large to parse makes the whole result empty.
    const char* bad[] = {"65,x", "65,,66", "65,", ",65", "6 5", "99999999999999999999"};
    for (const char* text : bad) EXPECT_EQ(UnscramblePassword(text, 0), "") << text;
    EXPECT_EQ(UnscramblePassword("", 0), "");
    // Out-of-range numbers wrap modulo 256 rather than fail.
    EXPECT_EQ(UnscramblePassword("321,-191", 0), "AA");
}

TEST(Startup, PasswordMustMatchExactly) {
    TempDir dir;
    SetLocations(MakeLocations(dir.path()));
    WriteTestFile(Locations().OptionsFile, "[Options]\r\nPromptStartupPwd=1\r\nStartupPwd=" +
                                               ScramblePassword("Pa55") + "\r\n");
    CollectingErrorSink sink;
    // The typed password must match byte for byte. A case difference fails and sends exactly one
    // message to the sink.
    EXPECT_TRUE(StartupPasswordMatches("Pa55"));
    EXPECT_FALSE(StartupPasswordMatches("pa55"));
    EXPECT_EQ(sink.texts,
              (std::vector<std::string>{"The password is incorrect. Post Rider will now quit."}));
    SetLocations({});
}
