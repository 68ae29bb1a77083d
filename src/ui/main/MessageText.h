// The texts the message view makes from a message: the HTML of a plain-text body with its
// links, the permanently wrapped body, the summary used for printing and saving, and the
// checks on links and attachment files. Plain routines without a window.
#pragma once

#include <string>
#include <vector>

#include "store/cPR3Message.h"

// "<html>", "<body>", then one line per body line: "<br>" before every line but the
// first, leading blanks as "&nbsp;", every "http://" or "https://" address of the line
// (FindWebAddress) as a link. "<", ">", "&" and '"' of the text are escaped, so a plain
// message can never bring markup of its own.
TLineList PlainTextToHtml(const TLineList& lines);

// Breaks every line longer than 76 characters at the first blank at or after the 76th
// character; shorter and empty lines are kept.
TLineList WrapBodyText(const TLineList& lines);

// With `rawHeaders`: the header lines (as one entry, each ended by CR LF); else the four
// lines Subject, From, To, Date (with `dateText`). Then an empty line and the body lines.
TLineList BuildMessageSummary(const cPR3Message& rec, bool rawHeaders, const std::string& dateText);

// The subject without the characters a file name cannot hold: \ / : * ? " < > |
std::string ProposedFileName(const std::string& subject);

// Links that the view follows: http, https, ftp and mailto (scheme without regard to case).
bool IsFollowableLink(const std::string& url);

// Files that run something when opened: programs, scripts, desktop entries.
bool IsRiskyAttachment(const std::string& path);
