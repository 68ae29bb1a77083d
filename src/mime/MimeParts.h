// Line-level pieces of the message parse: splitting, multipart bodies, uuencoded blocks,
// attachment data and names. Lines are places in the caller's buffer.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "mime/LineSpan.h"
#include "mime/TZavMsg.h"

// The most bytes of a message the parse reads: a line's place is kept in 32 bits.
inline constexpr size_t kMaxParsedMessageBytes = 0xFFFFFFFFu;

// The lines of a whole message (at most kMaxParsedMessageBytes of it); CR LF, LF and a
// lone CR end a line. The list is sized to the lines exactly.
TLineRefs SplitRawLines(std::string_view raw);
// Appends the lines of `text` to `out` (no trailing empty line for a final line end).
void SplitIntoLines(std::string_view text, TTextLines& out);
std::string JoinLines(LineSpan lines, std::string_view separator);
// The lines each followed by `terminator`, so that SplitIntoLines gives them back.
std::string JoinTerminated(LineSpan lines, std::string_view terminator);

// The lines after an entity's header block and the blank lines that follow it.
LineSpan BodyOf(LineSpan entity);

// One part of a multipart body: its lines, and whether its content ends with a line
// break (the part's last line was followed by an empty line before the delimiter).
struct TBodyPart {
    LineSpan Lines;
    bool FinalBreak = false;
};

// Splits a multipart entity at `delimiter` ("--" + boundary). Delimiter lines may carry
// trailing blanks; the preamble and the epilogue go; the line end before a delimiter
// belongs to the delimiter (a part's last empty line goes, and FinalBreak tells of it);
// empty parts are left out. Returns false when the body holds no delimiter line.
bool SplitMultipart(LineSpan entity, const std::string& delimiter, std::vector<TBodyPart>& parts);

// Finds uuencoded blocks ("begin 644 name" ... "end") in text lines and hands each block
// (begin line first, empty lines left out) with its file name to `store`. When `kept` is
// given it receives the lines that remain text (places in the same buffer as `lines`): a
// block `store` accepted is taken out (its "end" line stays), a refused one stays.
// Returns true when a block was taken out.
using UUBlockStore = std::function<bool(LineSpan block, const std::string& name)>;
bool ExtractUUBlocks(LineSpan lines, const UUBlockStore& store, TLineRefs* kept = nullptr);

std::string DecodeBase64Lines(LineSpan lines);
// Decodes an attachment body by its transfer encoding (upper case), byte for byte: lines
// that are not Base64 or uuencoded are joined with CR LF, and with `finalBreak` (the
// content ended with a line break) a non-empty body keeps its last CR LF. Returns false
// when a uuencoded body is malformed.
bool DecodeAttachmentData(LineSpan body, const std::string& encoding, std::string& data,
                          bool finalBreak = false);
// The bytes of the bidirectional-text control at the start of `text` (U+061C, U+200E,
// U+200F, U+202A..U+202E, U+2066..U+2069 in UTF-8), 0 when none starts there.
size_t BidiControlLength(std::string_view text);
// `text` with each bidirectional-text control replaced by "_": such a control can make a
// name read in another order than it is ("invoice<U+202E>txt.exe" shown as "...exe.txt").
std::string ReplaceBidiControls(std::string_view text);
// A received file name made safe for the attachments folder: no path separators, no
// characters file systems refuse, no control characters (bidirectional-text controls
// become "_"), no leading dot; "_cosa_" when nothing remains.
std::string SafeAttachmentName(std::string_view name);

// Fills the header fields of `msg` from msg.Headers.
void ReadHeaderFields(TZavMsg& msg);
