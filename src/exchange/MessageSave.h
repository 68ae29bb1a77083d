// A stored message saved to one file by the user ("Save message as"): as a message file
// that mail programs open, or as text to read.
#pragma once

#include <string>
#include <vector>

#include "store/cPR3Message.h"

// The message as an Internet message file (.eml), CR LF line ends: its own header lines
// and, where the stored body still is the body as received, its own body bytes; else the
// stored text and attachment files written anew (ExportMessage). `notes` (may be null)
// receives what could not be carried over (an attachment file that is gone).
std::string MessageFileBytes(const cPR3Message& rec, std::vector<std::string>* notes = nullptr);

// The message as readable UTF-8 text, CR LF line ends: each header field on one line
// (folded fields unfolded) with its encoded words decoded, two empty lines, the body lines.
std::string MessageTextBytes(const cPR3Message& rec);

// Whether a file name asks for the message file form (ends in ".eml", any letter case).
bool WantsMessageFile(const std::string& fileName);
