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

// When the files of SaveAttachments reach the disk: at once, or with the next commit
// of a mailbox through the store (FlushSavedAttachments), which a run storing many
// messages pays once instead of once a message.
enum class TAttachmentFlush { Now, WithCommit };

// Saves every attachment of `message` into `dir` (made when missing) as new files
// (mode 0600) under the first free AttachmentFileName, never replacing a file, and adds
// each path to its record's Attachments. A name this process used before continues from
// the number it reached (or from the start when that file is gone), so a name in every
// message costs one try. Stops at the first failure, reports it as "'<failure>' has
// occured while saving an attachment to <path>" and returns false.
bool SaveAttachments(TConvertedMessage& message, const std::string& dir,
                     TAttachmentFlush flush = TAttachmentFlush::Now);

// Flushes the attachment files saved WithCommit and not flushed yet; a commit calls it
// before its mailbox's changes become durable. Throws EFileError.
void FlushSavedAttachments();

// Removes the files at `paths` (attachments of a message that was not kept); a file
// already gone is no failure.
void RemoveAttachmentFiles(const std::vector<std::string>& paths);
