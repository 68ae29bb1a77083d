// Typed access to every key of the options file, each with the default that the
// program uses when the key is missing.
//
//   bool quote = ReadOption(opt::QuoteReplies);          // one read of OptionsFile
//   IniFile ini(Locations().OptionsFile);                // several reads and writes
//   WriteOption(ini, opt::MarkMsgReadTimeout, 5);
#pragma once

#include <string>
#include <vector>

class IniFile;

struct BoolOption {
    const char* section;
    const char* key;
    bool def;  // what the program acts on when the key is missing
    // What the options dialog shows when the key is missing. The dialog shows what runs,
    // so that opening it and pressing OK changes nothing: the same as `def` for every key
    // the dialog edits.
    bool dialogDef;
};

// An integer with the range that the options dialog allows; a stored value outside
// the range reads as the nearest bound (a check interval of 0 minutes would fire
// without pause).
struct IntOption {
    const char* section;
    const char* key;
    int def;
    int min;
    int max;
};

struct StringOption {
    const char* section;
    const char* key;
    const char* def;
};

namespace opt {

inline constexpr char kOptions[] = "Options";
inline constexpr char kMessage[] = "Message";
inline constexpr char kReplying[] = "Replying";
inline constexpr char kSounds[] = "Sounds";
inline constexpr char kLocations[] = "Locations";
inline constexpr char kLogging[] = "Logging";
inline constexpr char kPrinting[] = "Printing";
inline constexpr char kCustomGlyphs[] = "CustomGlyphs";

inline constexpr BoolOption TrashPrompt{kOptions, "TrashPrompt", true, true};
inline constexpr BoolOption SendMailAfterFetch{kOptions, "SendMailAfterFetch", false, false};
inline constexpr BoolOption CheckForMailOnStartup{kOptions, "CheckForMailOnStartup", false, false};
inline constexpr BoolOption StartInTray{kOptions, "StartInTray", false, false};
inline constexpr BoolOption MinToTray{kOptions, "MinToTray", false, false};
inline constexpr BoolOption VerifyMail{kOptions, "VerifyMail", true, true};
inline constexpr IntOption VerifyMailInterval{kOptions, "VerifyMailInterval", 5, 1, 60};
inline constexpr BoolOption MarkMsgRead{kOptions, "MarkMsgRead", true, true};
inline constexpr IntOption MarkMsgReadTimeout{kOptions, "MarkMsgReadTimeout", 3, 1, 60};
inline constexpr BoolOption ShowFullFrom{kOptions, "ShowFullFrom", false, false};
inline constexpr BoolOption AutoScanForLinks{kOptions, "AutoScanForLinks", true, true};
inline constexpr BoolOption VerifyDefClient{kOptions, "VerifyDefClient", true, true};
inline constexpr BoolOption HangUpAfterOp{kOptions, "HangUpAfterOp", false, false};
inline constexpr BoolOption WaitBeforeHangup{kOptions, "WaitBeforeHangup", true, true};
inline constexpr BoolOption Advanced_UseCostumBrowser{kOptions, "Advanced_UseCostumBrowser", false,
                                                      false};
inline constexpr StringOption Advanced_Browser{kOptions, "Advanced_Browser", ""};
inline constexpr BoolOption Advanced_SuppressErrors{kOptions, "Advanced_SuppressErrors", false,
                                                    false};
inline constexpr BoolOption DoNotShowSysTrayIcon{kOptions, "DoNotShowSysTrayIcon", false, false};
inline constexpr BoolOption EmptyTrashOnQuit{kOptions, "EmptyTrashOnQuit", false, false};
inline constexpr BoolOption FetchSizeLimitExists{kOptions, "FetchSizeLimitExists", false, false};
inline constexpr IntOption FetchSizeLimit{kOptions, "FetchSizeLimit", 500, 1, 15000};
inline constexpr BoolOption PromptStartupPwd{kOptions, "PromptStartupPwd", false, false};
// Scrambled with ScramblePassword(text, -1).
inline constexpr StringOption StartupPwd{kOptions, "StartupPwd", ""};
inline constexpr BoolOption ShowHeadersWhenMaximized{kOptions, "ShowHeadersWhenMaximized", false,
                                                     false};
inline constexpr BoolOption DisableAutoComplete{kOptions, "DisableAutoComplete", false, false};

inline constexpr BoolOption QuoteReplies{kMessage, "QuoteReplies", true, true};
inline constexpr BoolOption QuoteForwards{kMessage, "QuoteForwards", true, true};
inline constexpr BoolOption FullRedirect{kMessage, "FullRedirect", true, true};
inline constexpr BoolOption InsertDefSig{kMessage, "InsertDefSig", true, true};
inline constexpr BoolOption InsertDateTime{kMessage, "InsertDateTime", false, false};
inline constexpr StringOption DefSubject{kMessage, "DefSubject", ""};
inline constexpr StringOption DefBCC{kMessage, "DefBCC", ""};
inline constexpr StringOption MsgQuoteChar{kMessage, "MsgQuoteChar", ">"};
// false: the signature goes before the quoted message; true: after it.
inline constexpr BoolOption SigPositionBottom{kMessage, "SigPositionBottom", false, false};

// "$FROM", "$DATE" and "$NL" are replaced, case-sensitively, by the composer.
inline constexpr StringOption ReplyFormat{kReplying, "ReplyFormat", ""};
inline constexpr StringOption ReplyPrefix{kReplying, "ReplyPrefix", "Re:"};
inline constexpr StringOption ForwardPrefix{kReplying, "ForwardPrefix", "FW:"};

// Sound files; "$APPDIR" is expanded when they are played (PlayEventSound).
inline constexpr StringOption NewMailSound{kSounds, "NewMailSound", ""};
inline constexpr StringOption MailErrorSound{kSounds, "MailErrorSound", ""};
inline constexpr StringOption MailSentSound{kSounds, "MailSentSound", ""};

// Data folders; read through LoadDataFolders, which applies their defaults.
inline constexpr StringOption LocationMail{kLocations, "Mail", ""};
inline constexpr StringOption LocationAttachments{kLocations, "Attachments", ""};
inline constexpr StringOption LocationContacts{kLocations, "Contacts", ""};
inline constexpr StringOption LocationSignatures{kLocations, "Signatures", ""};

inline constexpr BoolOption LogPOP3{kLogging, "LogPOP3", false, false};
inline constexpr BoolOption LogSMTP{kLogging, "LogSMTP", false, false};
inline constexpr BoolOption LogErrors{kLogging, "LogErrors", false, false};

// false: printing uses the "MsgPreviewFont" settings, true: "PrintingFont".
inline constexpr BoolOption UseCustomFont{kPrinting, "UseCustomFont", false, false};
inline constexpr IntOption LeftMargin{kPrinting, "LeftMargin", 6, 6, 5000};
inline constexpr IntOption TopMargin{kPrinting, "TopMargin", 4, 4, 5000};

inline constexpr BoolOption CustomMainWnd{kCustomGlyphs, "CustomMainWnd", false, false};
inline constexpr StringOption MainWndGlyphsFile{kCustomGlyphs, "MainWndGlyphsFile", ""};
inline constexpr BoolOption CustomMsgComp{kCustomGlyphs, "CustomMsgComp", false, false};
inline constexpr StringOption MsgCompGlyphsFile{kCustomGlyphs, "MsgCompGlyphsFile", ""};

inline constexpr StringOption DefaultAccount{"Accounts", "DefaultAccount", ""};
inline constexpr StringOption DefaultSig{"Signatures", "DefaultSig", ""};
inline constexpr BoolOption WorkOfflineValue{"Offline", "WorkOfflineValue", false, false};
inline constexpr BoolOption ContactPaneVisible{"MainWndVisibility", "ContactPane", true, true};
inline constexpr BoolOption MessageHeadersVisible{"MainWndVisibility", "MessageHeaders", true,
                                                  true};
inline constexpr BoolOption StatusBarVisible{"MainWndVisibility", "StatusBar", true, true};
// Whether "Fetch mail from default account", in no menu, stands on the main toolbar.
inline constexpr BoolOption FetchDefaultButton{"MainWndVisibility", "FetchDefaultButton", false,
                                               false};
// Empty: the first group of the list.
inline constexpr StringOption LastSelectedGroup{"ContactPane", "LastSelectedGroup", ""};
inline constexpr BoolOption MsgCompCCField{"MsgComp", "CCField", true, true};
inline constexpr BoolOption MsgCompBCCField{"MsgComp", "BCCField", true, true};
inline constexpr BoolOption MsgCompStatusBar{"MsgComp", "StatusBar", true, true};
inline constexpr BoolOption MsgCompAccountPane{"MsgComp", "AccountPane", true, true};

// Section of the mailboxes that hold unread mail: one key per mailbox file, value 1.
inline constexpr char kBoldedFolders[] = "BoldedFolders";

// Window geometry sections; their keys default to the window's design-time values.
inline constexpr char kPositions[] = "Positions";  // main window
inline constexpr char kMsgComp[] = "MsgComp";
inline constexpr char kAddrWindow[] = "AddrWindow";
inline constexpr char kBrowseContacts[] = "BrowseContacts";
inline constexpr char kFindWnd[] = "FindWnd";
inline constexpr char kRulesWindow[] = "RulesWindow";
inline constexpr char kPreviewMailWindow[] = "PreviewMailWindow";
inline constexpr char kMsgPropsWindow[] = "MsgPropsWindow";

// Column layout sections (see ColumnLayout.h) and font sections (FontSetting.h).
inline constexpr char kMessageListColumns[] = "MainWnd.MessageList";
inline constexpr char kContactListColumns[] = "AddrBook.ContactList";
inline constexpr char kMainWindowFont[] = "MainWindowFont";
inline constexpr char kMsgPreviewFont[] = "MsgPreviewFont";
inline constexpr char kMsgCompFont[] = "MsgCompFont";
inline constexpr char kPrintingFont[] = "PrintingFont";

}  // namespace opt

// Reads from an open settings file; a missing or unconvertible value gives the default.
bool ReadOption(const IniFile& ini, const BoolOption& o);
int ReadOption(const IniFile& ini, const IntOption& o);
std::string ReadOption(const IniFile& ini, const StringOption& o);

// What the options dialog shows for a boolean: the stored value, else its dialogDef.
bool ReadDialogOption(const IniFile& ini, const BoolOption& o);

// Writes into an open settings file (saved when it is updated or closed). A string
// with leading or trailing blanks, or one enclosed in double quotes, is written in
// double quotes so that it reads back unchanged.
void WriteOption(IniFile& ini, const BoolOption& o, bool value);
void WriteOption(IniFile& ini, const IntOption& o, int value);
void WriteOption(IniFile& ini, const StringOption& o, const std::string& value);

// One read of Locations().OptionsFile: opened, read, closed. A missing or unreadable
// file gives the default.
bool ReadOption(const BoolOption& o);
int ReadOption(const IntOption& o);
std::string ReadOption(const StringOption& o);

// One write to Locations().OptionsFile: opened, written, saved. Throws EFileError
// when the file cannot be read or saved.
void WriteOption(const BoolOption& o, bool value);
void WriteOption(const IntOption& o, int value);
void WriteOption(const StringOption& o, const std::string& value);

// A string as it must be written to keep its leading and trailing blanks and its own
// enclosing quotes through a read.
std::string QuoteIniValue(const std::string& value);

// Every boolean, integer and string key of the table above, for the options dialog
// and for tests.
const std::vector<BoolOption>& AllBoolOptions();
const std::vector<IntOption>& AllIntOptions();
const std::vector<StringOption>& AllStringOptions();
