/*
 * Keeps the options dialog's values in a model driven by two tables: kKeys ties each control name
 * to its page, control kind and option, and kFonts ties each font slot to its label and section.
 * Load reads every row through ReadValue into values_ and snapshots them in loaded_. The controls
 * then use Get and Set, which look rows up by control name, and Save writes every row back through
 * WriteValue. Changes compares the current values with the snapshot. Get, Save, Problem and
 * CreateFolders throw std::logic_error for a control that was neither loaded nor Set.
 */
#include "app/OptionsDialogData.h"

#include <algorithm>
#include <stdexcept>

#include "app/IniFile.h"
#include "app/Locations.h"
#include "app/PasswordScrambling.h"
#include "app/Utils.h"

namespace {

using C = OptionControl;
using namespace opt;

// Page titles shared by the rows of kKeys and by OptionsDialogPages; "Fonts" has no constant
// because no row of kKeys lives on it.
constexpr char kGeneral[] = "General";
constexpr char kMessagePage[] = "Message";
constexpr char kReplyingPage[] = "Replying";
constexpr char kSoundsPage[] = "Sounds";
constexpr char kFoldersPage[] = "Folders";
constexpr char kLoggingPage[] = "Logging";
constexpr char kAdvanced[] = "Advanced";
constexpr char kSecurity[] = "Security";
constexpr char kPrintingPage[] = "Printing";
constexpr char kToolbarIcons[] = "Toolbar icons";

// The check boxes and edits are named after their key with a three-letter prefix; the
// spin boxes carry the name of the edit they replace.
const std::vector<OptionsDialogKey> kKeys = {
    {"chkCheckForMailOnStartup", kGeneral, C::Check, &CheckForMailOnStartup},
    {"chkVerifyMail", kGeneral, C::Check, &VerifyMail},
    {"edtVerifyMailInterval", kGeneral, C::Number, &VerifyMailInterval},
    {"chkSendMailAfterFetch", kGeneral, C::Check, &SendMailAfterFetch},
    {"chkMarkMsgRead", kGeneral, C::Check, &MarkMsgRead},
    {"edtMarkMsgReadTimeout", kGeneral, C::Number, &MarkMsgReadTimeout},
    {"chkShowFullFrom", kGeneral, C::Check, &ShowFullFrom},
    {"chkAutoScanForLinks", kGeneral, C::Check, &AutoScanForLinks},
    {"chkTrashPrompt", kGeneral, C::Check, &TrashPrompt},
    {"chkEmptyTrashOnQuit", kGeneral, C::Check, &EmptyTrashOnQuit},
    {"chkStartInTray", kGeneral, C::Check, &StartInTray},
    {"chkMinToTray", kGeneral, C::Check, &MinToTray},
    {"chkDoNotShowSysTrayIcon", kGeneral, C::Check, &DoNotShowSysTrayIcon},
    {"chkVerifyDefClient", kGeneral, C::Check, &VerifyDefClient},

    {"chkQuoteReplies", kMessagePage, C::Check, &QuoteReplies},
    {"chkQuoteForwards", kMessagePage, C::Check, &QuoteForwards},
    {"chkFullRedirect", kMessagePage, C::Check, &FullRedirect},
    {"chkInsertDefSig", kMessagePage, C::Check, &InsertDefSig},
    {"chkInsertDateTime", kMessagePage, C::Check, &InsertDateTime},
    {"cboSignaturePosition", kMessagePage, C::Choice, &SigPositionBottom},
    {"edtDefSubject", kMessagePage, C::Text, &DefSubject},
    {"edtDefBCC", kMessagePage, C::Text, &DefBCC},
    {"edtMsgQuoteChar", kMessagePage, C::Text, &MsgQuoteChar},

    {"edtReplyFormat", kReplyingPage, C::Text, &ReplyFormat},
    {"edtReplyPrefix", kReplyingPage, C::Text, &ReplyPrefix},
    {"edtForwardPrefix", kReplyingPage, C::Text, &ForwardPrefix},

    {"edtNewMailSound", kSoundsPage, C::Text, &NewMailSound},
    {"edtMailErrorSound", kSoundsPage, C::Text, &MailErrorSound},
    {"edtMailSentSound", kSoundsPage, C::Text, &MailSentSound},

    {"edtMail", kFoldersPage, C::Folder, &LocationMail},
    {"edtAttachments", kFoldersPage, C::Folder, &LocationAttachments},
    {"edtContacts", kFoldersPage, C::Folder, &LocationContacts},

    {"chkLogPOP3", kLoggingPage, C::Check, &LogPOP3},
    {"chkLogSMTP", kLoggingPage, C::Check, &LogSMTP},
    {"chkLogErrors", kLoggingPage, C::Check, &LogErrors},

    {"chkAdvanced_SuppressErrors", kAdvanced, C::Check, &Advanced_SuppressErrors},
    {"chkFetchSizeLimitExists", kAdvanced, C::Check, &FetchSizeLimitExists},
    {"edtFetchLimit", kAdvanced, C::Number, &FetchSizeLimit},
    {"chkAdvanced_UseCostumBrowser", kAdvanced, C::Check, &Advanced_UseCostumBrowser},
    {"edtAdvanced_Browser", kAdvanced, C::Text, &Advanced_Browser},
    {"chkHangUpAfterOp", kAdvanced, C::Check, &HangUpAfterOp},
    {"chkWaitBeforeHangup", kAdvanced, C::Check, &WaitBeforeHangup},

    {"chkPromptStartupPwd", kSecurity, C::Check, &PromptStartupPwd},
    {"edtStartupPwd", kSecurity, C::Password, &StartupPwd},

    {"optUserCustomFont", kPrintingPage, C::Check, &UseCustomFont},
    {"edtLeftMargin", kPrintingPage, C::Number, &LeftMargin},
    {"edtTopMargin", kPrintingPage, C::Number, &TopMargin},

    {"chkCustomMainWnd", kToolbarIcons, C::Check, &CustomMainWnd},
    {"edtMainWndGlyphsFile", kToolbarIcons, C::Text, &MainWndGlyphsFile},
    {"chkCustomMsgComp", kToolbarIcons, C::Check, &CustomMsgComp},
    {"edtMsgCompGlyphsFile", kToolbarIcons, C::Text, &MsgCompGlyphsFile},
};

// Indexed by FontSlot: Load, Save and Changes use fonts_[slot] and kFonts[slot] together, so the
// entries must stay in the order fsMainWindow, fsMsgPreview, fsMsgComp, fsPrinting.
const std::array<OptionsDialogFont, fsCount> kFonts = {{
    {"lblMainWindowFont", kMainWindowFont},
    {"lblMsgPreviewFont", kMsgPreviewFont},
    {"lblMsgCompFont", kMsgCompFont},
    {"lblCustomPrintFont", kPrintingFont},
}};

// Chooses by the option's address, not its key; of the three Folder rows, LocationMail is the one
// that falls through to MailDir.
const std::string& CurrentFolder(const DataLocations& current, const StringOption& o) {
    if (&o == &LocationAttachments) return current.AttachmentsDir;
    if (&o == &LocationContacts) return current.ContactsDir;
    return current.MailDir;
}

// The variant alternative decides the value type, and kind only refines the text case. Bool rows
// use ReadDialogOption, and int and text rows use ReadOption, so the result's alternative matches
// the row's as Set requires. A Folder row whose key is absent shows the folder in use, not an
// option default.
OptionValue ReadValue(const OptionsDialogKey& row, const IniFile& ini,
                      const DataLocations& current) {
    if (const auto* b = std::get_if<const BoolOption*>(&row.option)) {
        return ReadDialogOption(ini, **b);
    }
    if (const auto* i = std::get_if<const IntOption*>(&row.option)) return ReadOption(ini, **i);
    const StringOption& s = *std::get<const StringOption*>(row.option);
    if (row.kind == C::Password) return UnscramblePassword(ReadOption(ini, s), -1);
    if (row.kind == C::Folder && !ini.ValueExists(s.section, s.key)) {
        return CurrentFolder(current, s);
    }
    return ReadOption(ini, s);
}

// The std::get calls expect the value's alternative to match the row's, which Load and Set both
// keep; a mismatch would throw std::bad_variant_access.
void WriteValue(const OptionsDialogKey& row, const OptionValue& value, IniFile& ini) {
    if (const auto* b = std::get_if<const BoolOption*>(&row.option)) {
        WriteOption(ini, **b, std::get<bool>(value));
    } else if (const auto* i = std::get_if<const IntOption*>(&row.option)) {
        WriteOption(ini, **i, std::get<int>(value));
    } else {
        const StringOption& s = *std::get<const StringOption*>(row.option);
        const std::string& text = std::get<std::string>(value);
        if (row.kind == C::Password) {
            WriteOption(ini, s, ScramblePassword(text, -1));
        } else if (&s == &MsgQuoteChar && text.find(' ') != std::string::npos) {
            // Bypasses WriteOption so the quotes are stored verbatim: "> " becomes the stored text
            // "\"> \"".
            ini.WriteString(s.section, s.key, "\"" + text + "\"");
        } else {
            WriteOption(ini, s, text);
        }
    }
}

// The value type a row holds: bool, int or text.
size_t ValueIndex(const OptionsDialogKey& row) { return row.option.index(); }

}  // namespace

// Every option type carries section and key, so one generic lambda serves all three alternatives;
// Key below works the same way.
const char* OptionsDialogKey::Section() const {
    return std::visit([](const auto* o) { return o->section; }, option);
}

const char* OptionsDialogKey::Key() const {
    return std::visit([](const auto* o) { return o->key; }, option);
}

const std::vector<OptionsDialogKey>& OptionsDialogKeys() { return kKeys; }

const std::vector<const char*>& OptionsDialogPages() {
    static const std::vector<const char*> pages = {
        kGeneral,  kMessagePage, kReplyingPage, kSoundsPage,   kFoldersPage, kLoggingPage,
        kAdvanced, kSecurity,    "Fonts",       kPrintingPage, kToolbarIcons};
    return pages;
}

const std::array<OptionsDialogFont, fsCount>& OptionsDialogFonts() { return kFonts; }

void TOptionsDialogData::Load(const IniFile& ini, const DataLocations& current) {
    // Clearing first means a repeated Load keeps nothing stale; emplace never overwrites, so each
    // control name must occur only once in kKeys.
    values_.clear();
    for (const OptionsDialogKey& row : kKeys) {
        values_.emplace(row.control, ReadValue(row, ini, current));
    }
    for (int slot = 0; slot < fsCount; ++slot) {
        // Reset before the check, so a font loaded from an earlier file does not survive when this
        // file lacks the section.
        fonts_[slot].reset();
        if (ini.SectionExists(kFonts[slot].section)) {
            fonts_[slot] = LoadFontSetting(ini, kFonts[slot].section);
        }
    }
    // Snapshot for Changes, taken after every value and font is read, so it reflects the file and
    // not later Set or SetFont calls.
    loaded_ = values_;
    loadedFonts_ = fonts_;
}

void TOptionsDialogData::Save(IniFile& ini) const {
    // Every row is written whether it changed or not, through Get; unset fonts write nothing, so
    // their sections stay as they are.
    for (const OptionsDialogKey& row : kKeys) WriteValue(row, Get(row.control), ini);
    for (int slot = 0; slot < fsCount; ++slot) {
        if (fonts_[slot]) SaveFontSetting(ini, kFonts[slot].section, *fonts_[slot]);
    }
}

const OptionsDialogKey& TOptionsDialogData::Row(std::string_view control) const {
    for (const OptionsDialogKey& row : kKeys) {
        if (control == row.control) return row;
    }
    throw std::logic_error("no option control " + std::string(control));
}

const OptionValue& TOptionsDialogData::Get(std::string_view control) const {
    // Called only for its throw, so an unknown name is reported as such before the lookup can
    // report "options not loaded".
    Row(control);
    const auto it = values_.find(control);
    if (it == values_.end()) throw std::logic_error("options not loaded");
    return it->second;
}

void TOptionsDialogData::Set(std::string_view control, OptionValue value) {
    const OptionsDialogKey& row = Row(control);
    // The indexes line up: BoolOption, IntOption and StringOption pointers sit at 0, 1 and 2, as
    // bool, int and std::string do in OptionValue. Passing 10 for a Check row therefore throws.
    if (value.index() != ValueIndex(row)) {
        throw std::logic_error("wrong value type for " + std::string(control));
    }
    if (const auto* i = std::get_if<const IntOption*>(&row.option)) {
        // Out-of-range numbers are clamped, not rejected: with a range of 1 to 60, Set of 0 stores
        // 1 and Set of 99 stores 60.
        value = std::clamp(std::get<int>(value), (*i)->min, (*i)->max);
    }
    // Works before Load too, adding just this control; insert_or_assign replaces a loaded value.
    values_.insert_or_assign(std::string(control), std::move(value));
}

bool TOptionsDialogData::GetBool(std::string_view control) const {
    return std::get<bool>(Get(control));
}

int TOptionsDialogData::GetInt(std::string_view control) const {
    return std::get<int>(Get(control));
}

const std::string& TOptionsDialogData::GetText(std::string_view control) const {
    return std::get<std::string>(Get(control));
}

OptionChanges TOptionsDialogData::Changes() const {
    OptionChanges changes;
    // Only the three window fonts count, so a printing font change sets no flag. Comparing
    // optionals also counts a font given by SetFont where none was loaded.
    for (FontSlot slot : {fsMainWindow, fsMsgPreview, fsMsgComp}) {
        if (fonts_[slot] != loadedFonts_[slot]) changes.windowFonts = true;
    }
    const auto before = loaded_.find("edtMail");
    // Short-circuits when loaded_ lacks the row, so Changes before Load reports no folder change
    // instead of throwing from Get.
    changes.mailFolder = before != loaded_.end() && before->second != Get("edtMail");
    return changes;
}

std::string TOptionsDialogData::Problem() const {
    // Reads through Get, so it throws before Load; the password is checked in its unscrambled
    // form.
    if (GetBool("chkPromptStartupPwd") && GetText("edtStartupPwd").empty()) {
        return "Please type the startup password, or do not ask for one on startup.";
    }
    return std::string();
}

std::string TOptionsDialogData::CreateFolders(const std::string& appDir) const {
    for (const OptionsDialogKey& row : kKeys) {
        // Only Folder rows are made; the signatures folder has no row in kKeys.
        if (row.kind != C::Folder) continue;
        const std::string folder =
            RemoveTrailingBackslash(ExpandAppDirMacro(GetText(row.control), appDir));
        if (folder.empty()) continue;
        // The result is ignored and FolderExists decides. The loop stops at the first folder that
        // is missing and leaves later rows untried; an empty expanded text is skipped, not
        // reported.
        ForceDirectories(folder);
        if (!FolderExists(folder)) return "The folder '" + folder + "' cannot be created.";
    }
    return std::string();
}
