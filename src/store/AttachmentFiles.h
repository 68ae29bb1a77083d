// The files a received message's attachments are saved into.
#pragma once

#include <string>
#include <vector>

struct TConvertedMessage;

// The longest file name, in bytes, the program gives an attachment file: what Linux
// file systems allow in one path component.
inline constexpr size_t kMaxAttachmentNameBytes = 255;

// `name` as the k-th file of that name: k = 0 is the name itself, k > 0 is
// "name (k).ext" ("report.doc", "report (1).doc"). A name too long for the file system
// is cut before its extension so that the whole fits kMaxAttachmentNameBytes; the cut
// never splits a UTF-8 sequence. An empty name becomes "attachment".
std::string AttachmentFileName(const std::string& name, int k);

// `dir` + the first AttachmentFileName(name, k) for k = 0, 1, 2 ... that names no file.
std::string MakeAttachmentPath(const std::string& dir, const std::string& name);

// Saves every attachment of `message` into `dir` (made when missing) as new files
// (mode 0600) under the first free AttachmentFileName, never replacing a file, and adds
// each path to its record's Attachments. Within one call each name continues from the
// last number it used, so many parts of one name cost one try each. Stops at the first
// failure, reports it as "'<failure>' has occured while saving an attachment to <path>"
// and returns false.
bool SaveAttachments(TConvertedMessage& message, const std::string& dir);
// Removes the files at `paths` (attachments of a message that was not kept); a file
// already gone is no failure.
void RemoveAttachmentFiles(const std::vector<std::string>& paths);
