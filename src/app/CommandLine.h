// The start-up request read from the program's command line.
//
//   -newmail URL   the next argument is a mailto: URL; a composition is asked for
//   -checkmail     check for mail at start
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

    bool operator==(const StartupRequest&) const = default;
};

// Fills `request` from `args` (the arguments after the program name). A "-newmail"
// without a following argument counts as an empty URL.
void ParseCommandLine(const std::vector<std::string>& args, StartupRequest& request);

// Splits a mailto: URL: a leading "mailto:" in any letter case is dropped; the text
// before "?subject=" (matched exactly, case-sensitively) is the recipient, the text
// after it the subject, further parameters included. Nothing is decoded. Sets
// ComposeOnStart.
void ParseMailtoArgument(const std::string& text, StartupRequest& request);

// Removes "--home DIR" (or "--home=DIR") from `args` and returns DIR, "" when absent.
// The last one wins. Returns false in `ok` when "--home" has no folder after it.
std::string ExtractHomeOption(std::vector<std::string>& args, bool& ok);
