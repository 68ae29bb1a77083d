/*
 * Connects the option descriptors to IniFile. The overloads taking an open IniFile do the
 * conversion: integers are clamped, and strings are quoted on write. The overloads without one
 * open Locations().OptionsFile once per call through the two templates. The All* functions hand
 * out static lists of descriptors, built on first call.
 */
#include "app/Options.h"

#include <algorithm>
#include <exception>

#include "app/IniFile.h"
#include "app/Locations.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Reads one key of the options file; a missing or unreadable file gives the default.
template <typename Option, typename Result>
Result ReadFromOptionsFile(const Option& o, Result def) {
    try {
        // The constructor throws only when the file exists but cannot be read, which gives `def`.
        // A missing file loads as empty, so ReadOption returns the default there too.
        IniFile ini(Locations().OptionsFile);
        return ReadOption(ini, o);
    } catch (const std::exception&) {
        return def;
    }
}

template <typename Option, typename Value>
void WriteToOptionsFile(const Option& o, const Value& value) {
    // Nothing is caught here: an EFileError from loading or from UpdateFile reaches the caller.
    // Loading first keeps the file's other keys and comments through the save.
    IniFile ini(Locations().OptionsFile);
    WriteOption(ini, o, value);
    ini.UpdateFile();
}

}  // namespace

bool ReadOption(const IniFile& ini, const BoolOption& o) {
    return ini.ReadBool(o.section, o.key, o.def);
}

int ReadOption(const IniFile& ini, const IntOption& o) {
    long long v = ini.ReadInteger(o.section, o.key, o.def);
    // A stored value outside the range reads as the nearest bound: VerifyMailInterval stored as 0
    // reads 1, and 90 reads 60. Because min and max are ints, the cast keeps the clamped value.
    return static_cast<int>(std::clamp<long long>(v, o.min, o.max));
}

std::string ReadOption(const IniFile& ini, const StringOption& o) {
    return ini.ReadString(o.section, o.key, o.def);
}

bool ReadDialogOption(const IniFile& ini, const BoolOption& o) {
    // Same read as ReadOption, except that a missing key gives dialogDef instead of def.
    return ini.ReadBool(o.section, o.key, o.dialogDef);
}

void WriteOption(IniFile& ini, const BoolOption& o, bool value) {
    ini.WriteBool(o.section, o.key, value);
}

void WriteOption(IniFile& ini, const IntOption& o, int value) {
    ini.WriteInteger(o.section, o.key, value);
}

void WriteOption(IniFile& ini, const StringOption& o, const std::string& value) {
    // Only strings are quoted; booleans and integers are written as plain decimal.
    ini.WriteString(o.section, o.key, QuoteIniValue(value));
}

bool ReadOption(const BoolOption& o) { return ReadFromOptionsFile(o, o.def); }
int ReadOption(const IntOption& o) { return ReadFromOptionsFile(o, o.def); }
// std::string(o.def) makes Result deduce as std::string rather than const char*, matching this
// function's return type.
std::string ReadOption(const StringOption& o) { return ReadFromOptionsFile(o, std::string(o.def)); }

void WriteOption(const BoolOption& o, bool value) { WriteToOptionsFile(o, value); }
void WriteOption(const IntOption& o, int value) { WriteToOptionsFile(o, value); }
void WriteOption(const StringOption& o, const std::string& value) { WriteToOptionsFile(o, value); }

std::string QuoteIniValue(const std::string& value) {
    if (value.empty()) return value;
    // " x" becomes "\" x\"", and "\"a\"" gets a second pair that the reader strips, giving back
    // "\"a\"". A lone "\"" has size 1, so it is not treated as quoted and stays as it is.
    bool padded = IsBlank(value.front()) || IsBlank(value.back());
    bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    return (padded || quoted) ? "\"" + value + "\"" : value;
}

const std::vector<BoolOption>& AllBoolOptions() {
    using namespace opt;
    // A function-local static, built once on the first call and shared by later calls.
    static const std::vector<BoolOption> all{
        TrashPrompt,
        SendMailAfterFetch,
        CheckForMailOnStartup,
        StartInTray,
        MinToTray,
        VerifyMail,
        MarkMsgRead,
        ShowFullFrom,
        AutoScanForLinks,
        VerifyDefClient,
        HangUpAfterOp,
        WaitBeforeHangup,
        Advanced_UseCostumBrowser,
        Advanced_SuppressErrors,
        DoNotShowSysTrayIcon,
        EmptyTrashOnQuit,
        FetchSizeLimitExists,
        PromptStartupPwd,
        ShowHeadersWhenMaximized,
        DisableAutoComplete,
        QuoteReplies,
        QuoteForwards,
        FullRedirect,
        InsertDefSig,
        InsertDateTime,
        SigPositionBottom,
        LogPOP3,
        LogSMTP,
        LogErrors,
        UseCustomFont,
        CustomMainWnd,
        CustomMsgComp,
        WorkOfflineValue,
        ContactPaneVisible,
        MessageHeadersVisible,
        StatusBarVisible,
        MsgCompCCField,
        MsgCompBCCField,
        MsgCompStatusBar,
        MsgCompAccountPane,
    };
    return all;
}

const std::vector<IntOption>& AllIntOptions() {
    using namespace opt;
    static const std::vector<IntOption> all{VerifyMailInterval, MarkMsgReadTimeout, FetchSizeLimit,
                                            LeftMargin, TopMargin};
    return all;
}

const std::vector<StringOption>& AllStringOptions() {
    using namespace opt;
    static const std::vector<StringOption> all{
        Advanced_Browser,    StartupPwd,       DefSubject,         DefBCC,
        MsgQuoteChar,        ReplyFormat,      ReplyPrefix,        ForwardPrefix,
        NewMailSound,        MailErrorSound,   MailSentSound,      LocationMail,
        LocationAttachments, LocationContacts, LocationSignatures, MainWndGlyphsFile,
        MsgCompGlyphsFile,   DefaultAccount,   DefaultSig,         LastSelectedGroup,
    };
    return all;
}
