// What the options dialog edits, as data: one row per key with the control that shows
// it, the page it is on and the option of Options.h it stores (section, key, type,
// dialog default). TOptionsDialogData holds the values of one opening of the dialog:
// read from the options file, changed by the controls, written back whole.
//
//   TOptionsDialogData data;
//   data.Load(ini, Locations());
//   data.Set("edtVerifyMailInterval", 10);
//   data.Save(ini);                      // every key of the table
//   if (data.Changes().mailFolder) ...   // compared with what was loaded
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/FontSetting.h"
#include "app/Options.h"

struct DataLocations;
class IniFile;

// How a control shows its key.
enum class OptionControl {
    Check,     // a check box or radio button, checked = true
    Number,    // a spin box within the option's range
    Text,      // an edit, the text as it stands
    Password,  // a masked edit; stored scrambled
    Folder,    // an edit of a data folder; a missing key shows the folder in use
    Choice,    // a two-item combo box: the first item false, the second true
};

struct OptionsDialogKey {
    const char* control;  // the control's objectName
    const char* page;
    OptionControl kind;
    std::variant<const BoolOption*, const IntOption*, const StringOption*> option;

    const char* Section() const;
    const char* Key() const;
};

// Every key the dialog edits, in page order. The pages are "General", "Message",
// "Replying", "Sounds", "Folders", "Logging", "Advanced", "Security", "Printing" and
// "Toolbar icons"; the fonts (below) have a page "Fonts" of their own.
const std::vector<OptionsDialogKey>& OptionsDialogKeys();
const std::vector<const char*>& OptionsDialogPages();

// The four font sections the dialog edits, each beside its label.
enum FontSlot { fsMainWindow, fsMsgPreview, fsMsgComp, fsPrinting, fsCount };
struct OptionsDialogFont {
    const char* label;    // the label's objectName ("lblMainWindowFont")
    const char* section;  // "MainWindowFont"
};
const std::array<OptionsDialogFont, fsCount>& OptionsDialogFonts();

// A value as a control holds it: bool for Check and Choice, int for Number, text for the
// rest (a password unscrambled).
using OptionValue = std::variant<bool, int, std::string>;

// What a save changed that the program must act on.
struct OptionChanges {
    bool windowFonts = false;  // the main window, preview or composition font
    bool mailFolder = false;   // "Locations"/"Mail": takes effect at the next start
};

class TOptionsDialogData {
  public:
    // Reads every key of the table: a missing key gives the dialog default, a missing
    // data folder the folder `current` uses. A font section that is missing stays unset
    // (the window shows the font in effect and writes nothing for it).
    void Load(const IniFile& ini, const DataLocations& current);
    // Writes every key of the table and every font that is set. "MsgQuoteChar" is
    // written in double quotes when it holds a blank, so a prefix such as "> " keeps it.
    void Save(IniFile& ini) const;

    // The value of a control of the table; throws std::logic_error for another name or a
    // value of the wrong type. A number is clamped to its option's range.
    const OptionValue& Get(std::string_view control) const;
    void Set(std::string_view control, OptionValue value);
    bool GetBool(std::string_view control) const;
    int GetInt(std::string_view control) const;
    const std::string& GetText(std::string_view control) const;

    const std::optional<FontSetting>& Font(FontSlot slot) const { return fonts_[slot]; }
    void SetFont(FontSlot slot, const FontSetting& font) { fonts_[slot] = font; }

    // What differs from the values loaded.
    OptionChanges Changes() const;
    // Why the values cannot be saved, or empty: a start-up password prompt without a
    // password would lock the program (no typed text matches an empty password).
    std::string Problem() const;
    // Makes the data folders of the Folders page that do not exist yet ("$APPDIR"
    // expanded with `appDir`), so the next start finds them; the text of the first one
    // that cannot be made, or empty.
    std::string CreateFolders(const std::string& appDir) const;

  private:
    const OptionsDialogKey& Row(std::string_view control) const;

    std::map<std::string, OptionValue, std::less<>> values_;
    std::array<std::optional<FontSetting>, fsCount> fonts_;
    std::map<std::string, OptionValue, std::less<>> loaded_;
    std::array<std::optional<FontSetting>, fsCount> loadedFonts_;
};
