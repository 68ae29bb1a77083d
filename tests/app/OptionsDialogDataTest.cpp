/*
 * Tests the data behind the options dialog. A table of rows ties each control name to a section,
 * key and page and to a typed option. TOptionsDialogData loads the rows from an IniFile against
 * the current data locations, holds typed values and fonts for Get, Set and SetFont, and writes
 * them back with Save before UpdateFile. The helpers here compute each row's expected default and
 * a value that differs from it, so tests can walk every row without naming them.
 */
#include "app/OptionsDialogData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "app/AtomicFile.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "app/PasswordScrambling.h"
#include "app/Utils.h"
#include "support/TempDir.h"

namespace {

// MailDir is set so the Mail row has a non-empty current value to compare against.
DataLocations Current(const TempDir& dir) {
    DataLocations loc = MakeLocations(dir.path());
    loc.MailDir = dir.file("mail/");
    return loc;
}

// What the dialog shows for a key that is missing from the file.
OptionValue DialogDefault(const OptionsDialogKey& row, const DataLocations& current) {
    // A row points to a BoolOption, IntOption or StringOption. Folder rows show the current
    // locations rather than an option default, and any folder key other than Mail and Attachments
    // is taken as Contacts.
    if (const auto* b = std::get_if<const BoolOption*>(&row.option)) return (*b)->dialogDef;
    if (const auto* i = std::get_if<const IntOption*>(&row.option)) return (*i)->def;
    if (row.kind == OptionControl::Folder) {
        const std::string key = row.Key();
        if (key == "Mail") return current.MailDir;
        return key == "Attachments" ? current.AttachmentsDir : current.ContactsDir;
    }
    return std::string(std::get<const StringOption*>(row.option)->def);
}

// A value other than the dialog default, with blanks and a quote where text is allowed.
OptionValue OtherValue(const OptionsDialogKey& row) {
    if (const auto* b = std::get_if<const BoolOption*>(&row.option)) return !(*b)->dialogDef;
    if (const auto* i = std::get_if<const IntOption*>(&row.option)) {
        // Taking max, or min when the default already is max, gives a value that is in range and
        // differs from the default.
        return (*i)->def == (*i)->max ? (*i)->min : (*i)->max;
    }
    // Built from the control name, so each text row gets its own value, with outer blanks, quotes
    // and a comma to exercise quoting and trimming.
    return " " + std::string(row.control) + " \"x\", 1 ";
}

}  // namespace

TEST(OptionsDialogData, TheTableCoversEveryKeyOfTheDialogOnce) {
    std::set<std::string> controls, keys;
    const auto& pages = OptionsDialogPages();
    for (const OptionsDialogKey& row : OptionsDialogKeys()) {
        // Control names and section/key pairs must each appear once, and each row's page must be
        // one of the listed pages.
        EXPECT_TRUE(controls.insert(row.control).second) << row.control;
        EXPECT_TRUE(keys.insert(std::string(row.Section()) + "/" + row.Key()).second) << row.Key();
        EXPECT_NE(std::find_if(pages.begin(), pages.end(),
                               [&](const char* p) { return std::string(p) == row.page; }),
                  pages.end())
            << row.page;
    }
    // The switches kept by other windows are not the dialog's.
    EXPECT_EQ(keys.count("Options/ShowHeadersWhenMaximized"), 0u);
    EXPECT_EQ(keys.count("Options/DisableAutoComplete"), 0u);
    EXPECT_EQ(keys.count("Locations/Signatures"), 0u);
    // Every switch in these five sections must be in the table, except the two kept by other
    // windows.
    for (const BoolOption& o : AllBoolOptions()) {
        const std::string section = o.section;
        if (section == "Options" || section == "Message" || section == "Logging" ||
            section == "Printing" || section == "CustomGlyphs") {
            const bool shown = keys.count(section + "/" + o.key) == 1;
            EXPECT_EQ(shown, std::string(o.key) != "ShowHeadersWhenMaximized" &&
                                 std::string(o.key) != "DisableAutoComplete")
                << o.key;
        }
    }
    // The row count is pinned at 51, so an added or dropped row shows up here.
    EXPECT_EQ(keys.size(), 51u);
}

TEST(OptionsDialogData, MissingKeysShowTheDialogDefaultsAndAreWrittenSo) {
    TempDir dir;
    const DataLocations current = Current(dir);
    IniFile ini(dir.file("o.ini"));
    TOptionsDialogData data;
    // o.ini does not exist, so every row loads its dialog default.
    data.Load(ini, current);
    for (const OptionsDialogKey& row : OptionsDialogKeys()) {
        EXPECT_EQ(data.Get(row.control), DialogDefault(row, current)) << row.control;
    }
    // Font gives an empty result for a slot with no font chosen.
    for (int slot = 0; slot < fsCount; ++slot) EXPECT_FALSE(data.Font(FontSlot(slot)));

    // Saving an unchanged dialog writes its defaults into the file, as the VerifyMail check below
    // shows.
    data.Save(ini);
    ini.UpdateFile();
    const IniFile saved(dir.file("o.ini"));
    // A dialog that was never changed writes what the program did without the keys: the
    // periodic check stays on, sending after a fetch stays off.
    EXPECT_TRUE(saved.ValueExists("Options", "VerifyMail"));
    EXPECT_TRUE(ReadOption(saved, opt::VerifyMail));
    EXPECT_FALSE(ReadOption(saved, opt::SendMailAfterFetch));
    EXPECT_EQ(ReadOption(saved, opt::LocationMail), current.MailDir);
    EXPECT_EQ(ReadOption(saved, opt::MsgQuoteChar), ">");
    // A font nobody chose stays the one in effect.
    for (const OptionsDialogFont& f : OptionsDialogFonts()) {
        EXPECT_FALSE(saved.SectionExists(f.section)) << f.section;
    }
}

TEST(OptionsDialogData, EveryKeyRoundTripsThroughTheFile) {
    TempDir dir;
    const DataLocations current = Current(dir);
    {
        IniFile ini(dir.file("o.ini"));
        TOptionsDialogData data;
        data.Load(ini, current);
        for (const OptionsDialogKey& row : OptionsDialogKeys())
            data.Set(row.control, OtherValue(row));
        FontSetting font;
        font.name = "DejaVu Serif";
        font.size = 13;
        font.italic = true;
        // Only the preview font is set, so only that slot should come back.
        data.SetFont(fsMsgPreview, font);
        data.Save(ini);
        ini.UpdateFile();
    }
    const IniFile ini(dir.file("o.ini"));
    TOptionsDialogData read;
    read.Load(ini, current);
    for (const OptionsDialogKey& row : OptionsDialogKeys()) {
        EXPECT_EQ(read.Get(row.control), OtherValue(row)) << row.control;
        // Each key must also be present in the file, not just read back through a default.
        EXPECT_TRUE(ini.ValueExists(row.Section(), row.Key())) << row.Key();
    }
    ASSERT_TRUE(read.Font(fsMsgPreview));
    EXPECT_EQ(read.Font(fsMsgPreview)->name, "DejaVu Serif");
    EXPECT_EQ(read.Font(fsMsgPreview)->size, 13);
    EXPECT_TRUE(read.Font(fsMsgPreview)->italic);
    EXPECT_FALSE(read.Font(fsMainWindow));
    // The password is kept scrambled, never as typed.
    const std::string stored = ini.ReadString("Options", "StartupPwd", "");
    EXPECT_EQ(stored.find("edtStartupPwd"), std::string::npos);
    // A shift of -1 reads with the default shift and recovers exactly the text that was set.
    EXPECT_EQ(UnscramblePassword(stored, -1), read.GetText("edtStartupPwd"));
}

TEST(OptionsDialogData, AQuotePrefixWithABlankIsWrittenInQuotes) {
    TempDir dir;
    const struct {
        const char* typed;
        const char* stored;
    } cases[] = {{"> ", "\"> \""}, {"| >", "\"| >\""}, {">>", ">>"}, {"", ""}};
    for (const auto& c : cases) {
        // The file is emptied before each case, so the search finds only this case's key.
        WriteTestFile(dir.file("o.ini"), "");
        IniFile ini(dir.file("o.ini"));
        TOptionsDialogData data;
        data.Load(ini, Current(dir));
        data.Set("edtMsgQuoteChar", std::string(c.typed));
        data.Save(ini);
        ini.UpdateFile();
        EXPECT_NE(ReadWholeFile(dir.file("o.ini")).find(std::string("MsgQuoteChar=") + c.stored),
                  std::string::npos)
            << c.typed;
        // ReadOption strips the quotes and returns the text as typed.
        EXPECT_EQ(ReadOption(IniFile(dir.file("o.ini")), opt::MsgQuoteChar), c.typed);
    }
}

TEST(OptionsDialogData, ValuesKeepTheirTypeAndRange) {
    TempDir dir;
    IniFile ini(dir.file("o.ini"));
    TOptionsDialogData data;
    data.Load(ini, Current(dir));
    // Set clamps integers to the option's range: 0 becomes the minimum 1 and 99999 the maximum
    // 15000.
    data.Set("edtVerifyMailInterval", 0);
    EXPECT_EQ(data.GetInt("edtVerifyMailInterval"), 1);
    data.Set("edtFetchLimit", 99999);
    EXPECT_EQ(data.GetInt("edtFetchLimit"), 15000);
    // Setting a value of the wrong type, or reading a control that is not in the table, throws
    // logic_error.
    EXPECT_THROW(data.Set("chkVerifyMail", 1), std::logic_error);
    EXPECT_THROW(data.Set("edtDefSubject", true), std::logic_error);
    EXPECT_THROW(data.Get("chkShowHeadersWhenMaximized"), std::logic_error);
}

TEST(OptionsDialogData, ChangesNameWhatTheProgramMustActOn) {
    TempDir dir;
    IniFile ini(dir.file("o.ini"));
    TOptionsDialogData data;
    data.Load(ini, Current(dir));
    // Changes compares against what was loaded. Only window fonts set windowFonts, not the
    // printing font. mailFolder holds only while edtMail differs from the current MailDir, so
    // setting it back clears it.
    EXPECT_FALSE(data.Changes().windowFonts);
    EXPECT_FALSE(data.Changes().mailFolder);
    data.SetFont(fsPrinting, FontSetting());
    EXPECT_FALSE(data.Changes().windowFonts) << "the printing font is not a window's";
    data.SetFont(fsMsgComp, FontSetting());
    EXPECT_TRUE(data.Changes().windowFonts);
    data.Set("edtAttachments", std::string("/elsewhere/"));
    EXPECT_FALSE(data.Changes().mailFolder);
    data.Set("edtMail", std::string("/elsewhere/"));
    EXPECT_TRUE(data.Changes().mailFolder);
    data.Set("edtMail", Current(dir).MailDir);
    EXPECT_FALSE(data.Changes().mailFolder);
}

TEST(OptionsDialogData, AStartupPromptWithoutAPasswordIsRefused) {
    TempDir dir;
    IniFile ini(dir.file("o.ini"));
    TOptionsDialogData data;
    data.Load(ini, Current(dir));
    EXPECT_EQ(data.Problem(), "");
    data.Set("chkPromptStartupPwd", true);
    // Turning on the startup prompt with an empty password is a problem, but a single blank counts
    // as a password.
    EXPECT_NE(data.Problem(), "");
    data.Set("edtStartupPwd", std::string(" "));
    EXPECT_EQ(data.Problem(), "");
}

TEST(OptionsDialogData, NewDataFoldersAreMadeForTheNextStart) {
    TempDir dir;
    IniFile ini(dir.file("o.ini"));
    TOptionsDialogData data;
    data.Load(ini, Current(dir));
    data.Set("edtMail", std::string("$APPDIR/new mail/"));
    data.Set("edtAttachments", dir.file("att/deeper"));
    // $APPDIR is expanded with the given program folder and each missing folder chain is created.
    // An empty result means success.
    EXPECT_EQ(data.CreateFolders(dir.path() + "/"), "");
    EXPECT_TRUE(FolderExists(dir.file("new mail")));
    EXPECT_TRUE(FolderExists(dir.file("att/deeper")));
    WriteTestFile(dir.file("plain"), "x");
    data.Set("edtContacts", dir.file("plain/contacts/"));
    // A path through a plain file fails, and the message names the folder without its trailing
    // slash.
    EXPECT_EQ(data.CreateFolders(dir.path() + "/"),
              "The folder '" + dir.file("plain/contacts") + "' cannot be created.");
}
