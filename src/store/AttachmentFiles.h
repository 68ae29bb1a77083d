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

// The name a saved file stands for: its file name without the " (k)" AttachmentFileName
// adds. A name that itself ends in " (digits)" is never saved as it is (it starts at
// k = 1: "scan (2).pdf" is saved as "scan (2) (1).pdf"), so the inverse is exact for
// every name not cut for length.
std::string UnnumberedAttachmentName(const std::string& fileName);

// The name to give a message's attachment file when the message leaves the program
// (export, forward, send): a file in the attachments folder `attachmentsDir` (default:
// Locations().AttachmentsDir) was named by the store, and stands for the name its part
// declared (UnnumberedAttachmentName); any other file (one the user attached) keeps its
// own name. Bidirectional-text controls are replaced either way.
std::string AttachmentDeclaredName(const std::string& path, const std::string& attachmentsDir);
std::string AttachmentDeclaredName(const std::string& path);

// `dir` + the first AttachmentFileName(name, k) for k = 0 (or 1, see above), 1, 2 ... that
// names no file.
std::string MakeAttachmentPath(const std::string& dir, const std::string& name);

// When the files of SaveAttachments reach the disk: at once, or with the next commit
// of a mailbox through the store (FlushSavedAttachments), which a run storing many
// messages pays once instead of once a message.
enum class TAttachmentFlush { Now, WithCommit };

// Saves every attachment of `message` into `dir` (made when missing) as new files
// (mode 0600) under the first free AttachmentFileName, never replacing a file, and adds
// each path to its record's Attachments. A name this process used before continues from
// the number it reached (or from the start when that file is gone), so a name in every
// message costs one try. With `newFiles` (see TDataMain::NewFilesRecord) each name is
// listed there just before its file is created, so the list may name a file that was never
// made, or one another program made under that name meanwhile (its own list names it). Stops at the
// first failure, reports it as
// "'<failure>' has occured while saving an attachment to <path>" and returns false.
bool SaveAttachments(TConvertedMessage& message, const std::string& dir,
                     TAttachmentFlush flush = TAttachmentFlush::Now,
                     const std::string& newFiles = {});

// The Content-ID of the part a saved file holds, kept with the file (an extended
// attribute) since the message record keeps only its path; SaveAttachments sets it.
// Empty when the part had none or the file system keeps no such attribute.
void SetAttachmentContentId(const std::string& path, const std::string& contentId);
std::string AttachmentContentId(const std::string& path);

// The list beside `mailbox` ("<mailbox>.newfiles") of the attachment files saved for
// messages not yet committed to it, one path a line. A commit of the mailbox empties it;
// one left at an open was left by a program cut off before its commit.
std::string NewFilesRecordOf(const std::string& mailbox);
// Adds `path` to the list at `record` (no flush: the list only has to outlive a killed
// process, as the files themselves do). Throws EFileError.
void AddToNewFilesRecord(const std::string& record, const std::string& path);
// The paths the list at `record` holds (none when there is no list).
std::vector<std::string> ReadNewFilesRecord(const std::string& record);

// Flushes the attachment files saved WithCommit and not flushed yet; a commit calls it
// before its mailbox's changes become durable. Throws EFileError.
void FlushSavedAttachments();

// Removes the files at `paths` (attachments of a message that was not kept); a file
// already gone is no failure.
void RemoveAttachmentFiles(const std::vector<std::string>& paths);
