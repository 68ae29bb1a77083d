// Constants of the stored message record. docs/formats/message-record.md describes the
// layout in prose; the code and that document share these values.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pr3m {

// Bytes of the little-endian header length that opens every record.
inline constexpr size_t kHeaderLengthSize = 4;
// Bytes of the little-endian IEEE double that follows the header text.
inline constexpr size_t kDateSize = 8;
// Lines of the header text: twelve texts, then three flags.
inline constexpr int kTextFieldCount = 12;
inline constexpr int kHeaderLineCount = 15;
// Optional lines after the fifteenth: a tag, then the value. Written only when the value is
// not empty; a reader that knows no tags ignores them, as it ignores any later line.
inline constexpr char kInReplyToTag[] = "In-Reply-To: ";
inline constexpr char kReferencesTag[] = "References: ";
// Line break after every header and list line.
inline constexpr char kLineBreak[] = "\r\n";
// Flag lines: exactly "1" is true, anything else false.
inline constexpr char kTrueLine[] = "1";
inline constexpr char kFalseLine[] = "0";
// A boundary line is this prefix, a signed 32-bit number n, "_", and n again.
inline constexpr char kBoundaryPrefix[] = "!PostRider3_xMailBoundary";
// The content type of a fresh record, and the one that marks an HTML body.
inline constexpr char kDefaultContentType[] = "Text/Plain";
inline constexpr char kHtmlContentType[] = "text/html";
// Date values count days since 30 December 1899; this is 1 January 1970 in that count.
inline constexpr double kUnixEpochDays = 25569.0;

}  // namespace pr3m
