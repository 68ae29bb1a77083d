// Passing a second start's request on to the instance that already runs.
//
// A second start writes its composition fields to the hand-off file and sends the
// running instance two messages over a local socket, one per line as a decimal code:
// first "check for mail" when it was asked for, then "a composition is waiting in the
// hand-off file" when there is anything to compose. The running instance reads the
// file and deletes it.
#pragma once

#include <string>
#include <vector>

#include "app/CommandLine.h"

enum class HandOffMessage : int { Compose = 3017, CheckMail = 3022 };

// The messages a second start sends for `request`, in the order they are sent.
// Compose is sent only when one of the composition fields is non-empty.
std::vector<HandOffMessage> HandOffMessagesFor(const StartupRequest& request);

// The bytes on the socket: each message's code followed by "\n".
std::string EncodeHandOffMessages(const std::vector<HandOffMessage>& messages);

// Takes every complete line off the front of `received` and returns the messages
// they name, in order; a line that names no message is dropped, an unfinished last
// line stays in `received`.
std::vector<HandOffMessage> TakeHandOffMessages(std::string& received);

// Writes section "Info" of the hand-off file: "MailTo", "Subject", "AttachedFile",
// and "CC", "BCC", "Body" (the body with "%", CR and LF written as "%25", "%0D",
// "%0A"). Replaces an earlier hand-off. Throws EFileError.
void WriteHandOffFile(const std::string& path, const StartupRequest& request);

// Reads the hand-off file into the composition fields of a request (missing keys and
// an unreadable file read as empty) and deletes the file.
StartupRequest TakeHandOffFile(const std::string& path);

// Where the running instance listens. One instance runs per user and settings folder:
// the socket lies in a folder private to the user and is named after a hash of the
// settings folder.
//
// The folder: `runtimeDir` + "/postrider" when `runtimeDir` (XDG_RUNTIME_DIR) is an
// absolute path, else "/tmp/postrider-" + `uid`.
std::string InstanceFolder(const std::string& runtimeDir, unsigned uid);
// `folder` + "/instance-" + 16 hexadecimal digits of the settings folder's hash +
// ".sock". The settings folder is taken with links resolved and without a trailing '/',
// so two spellings of one folder name one socket.
std::string InstanceSocketPath(const std::string& folder, const std::string& appDir);
// Creates `dir` (one level) readable by the user only, or checks an existing one: it
// must be a real folder (not a link) owned by the user; its mode is set to 0700.
// Throws EFileError when it is not usable.
void MakePrivateFolder(const std::string& dir);
