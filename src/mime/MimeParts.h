// Line-level pieces of the message parse: splitting, multipart bodies, uuencoded blocks,
// attachment data and names. Lines are views into the caller's buffer.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mime/TZavMsg.h"

using LineSpan = std::span<const std::string_view>;

// Lines of a whole message; CR LF, LF and a lone CR end a line.
std::vector<std::string_view> SplitRawLines(std::string_view raw);
// Appends the lines of `text` to `out` (no trailing empty line for a final line end).
void SplitIntoLines(std::string_view text, TLines& out);
std::string JoinLines(LineSpan lines, std::string_view separator);
// The lines each followed by `terminator`, so that SplitIntoLines gives them back.
std::string JoinTerminated(LineSpan lines, std::string_view terminator);

// The lines after an entity's header block and the blank lines that follow it.
LineSpan BodyOf(LineSpan entity);

// Splits a multipart entity at `delimiter` ("--" + boundary). Delimiter lines may carry
// trailing blanks; the preamble and the epilogue go; the line end before a delimiter
// belongs to the delimiter (a part's last empty line goes); empty parts are left out. Returns
// false when the body holds no delimiter line.
bool SplitMultipart(LineSpan entity, const std::string& delimiter, std::vector<LineSpan>& parts);

// Finds uuencoded blocks ("begin 644 name" ... "end") in text lines and hands each block
// (begin line first, empty lines left out) with its file name to `store`. When `kept` is
// given it receives the lines that remain text: a block `store` accepted is taken out
// (its "end" line stays), a refused one stays. Returns true when a block was taken out.
using UUBlockStore = std::function<bool(LineSpan block, const std::string& name)>;
bool ExtractUUBlocks(LineSpan lines, const UUBlockStore& store,
                     std::vector<std::string_view>* kept = nullptr);

std::string DecodeBase64Lines(LineSpan lines);
// Decodes an attachment body by its transfer encoding (upper case). Returns false when
// a uuencoded body is malformed.
bool DecodeAttachmentData(LineSpan body, const std::string& encoding, std::string& data);
// A received file name made safe for the attachments folder: no path separators, no
// characters file systems refuse, no control characters, no leading dot; "_cosa_" when
// nothing remains.
std::string SafeAttachmentName(std::string_view name);

// Fills the header fields of `msg` from msg.Headers.
void ReadHeaderFields(TZavMsg& msg);
