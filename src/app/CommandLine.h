// The start-up request read from the program's command line.
//
//   -newmail URL   the next argument is a mailto: URL; a composition is asked for
//   -checkmail     check for mail at start
//   mailto:...     a link as the desktop passes it: read as after -newmail
//   anything else  a file to attach to a new composition (a later one replaces an
//                  earlier one; "-AttachFile PATH" works because PATH replaces it)
// Options are recognised in any letter case; file names are kept as typed.
#pragma once

#include <string>
#include <vector>

struct StartupRequest {
    std::string CmdMailTo;
    std::string CmdSubject;
    std::string CmdAttachedFile;
    bool ComposeOnStart = false;
    bool CheckMailOnStart = false;
    // The other fields a mailto: link may carry.
    std::string CmdCC;
    std::string CmdBCC;
    std::string CmdBody;  // lines separated by CR LF

    bool operator==(const StartupRequest&) const = default;
};

// Fills `request` from `args` (the arguments after the program name). A "-newmail"
// without a following argument counts as an empty URL.
void ParseCommandLine(const std::vector<std::string>& args, StartupRequest& request);

// Reads a mailto: URL (a leading "mailto:" in any letter case is dropped): the
// addresses before "?" and every "to" field are the recipients, "cc", "bcc",
// "subject" and "body" fill their fields (field names in any letter case, other
// fields ignored, a repeated "cc" or "bcc" adds its addresses). Recipients are joined
// with ", ". Percent-escapes are decoded (the bytes are UTF-8 as links send them; "+"
// stays a plus). Line breaks in the one-line fields become blanks; the body's line
// breaks become CR LF. Sets ComposeOnStart.
void ParseMailtoArgument(const std::string& text, StartupRequest& request);

// Decodes every "%XY" (hexadecimal, either case) into its byte; a "%" not followed
// by two hexadecimal digits stays as it is.
std::string PercentDecode(const std::string& text);

// Removes "--home DIR" (or "--home=DIR") from `args` and returns DIR, "" when absent.
// The last one wins. Returns false in `ok` when "--home" has no folder after it.
std::string ExtractHomeOption(std::vector<std::string>& args, bool& ok);
