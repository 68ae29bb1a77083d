// The files a received message's attachments are saved into.
#pragma once

#include <string>

struct TConvertedMessage;

// `dir` + name when no such file exists, else the first free "name (k).ext" for
// k = 1, 2, 3 ... ("report.doc", "report (1).doc", "report (2).doc").
std::string MakeAttachmentPath(const std::string& dir, const std::string& name);

// Saves every attachment of `message` into `dir` (made when missing) under
// MakeAttachmentPath and adds each path to its record's Attachments. Stops at the first
// failure, reports it as "'<failure>' has occured while saving an attachment to <path>"
// and returns false.
bool SaveAttachments(TConvertedMessage& message, const std::string& dir);
