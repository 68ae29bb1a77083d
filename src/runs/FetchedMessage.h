// What the fetch run makes of one retrieved message: its record and its attachment
// files.
#pragma once

#include <string>

#include "store/cPR3Message.h"

class TZavMsg;

// A new record filled from the parsed message and the account that fetched it; every
// text is made single-line, unread, dated from the Date header (0 when unreadable).
cPR3Message ConvertMessage(const TZavMsg& msg, const std::string& account);

// `dir` + name when no such file exists, else the first free "name (k).ext" for
// k = 1, 2, 3 ... ("report.doc", "report (1).doc", "report (2).doc").
std::string MakeAttachmentPath(const std::string& dir, const std::string& name);

// Saves every attachment into `dir` under MakeAttachmentPath and adds each path to
// rec.Attachments. Stops at the first failure, reports it as "'<failure>' has occured
// while saving an attachment to <path>" and returns false.
bool SaveAttachments(const TZavMsg& msg, cPR3Message& rec, const std::string& dir);
