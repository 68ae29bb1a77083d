/*
 * Converts a message record to its stored bytes and back. The stored item is a little-endian
 * 32-bit header length, then the header text: the twelve texts, three flag lines, and optional
 * tagged In-Reply-To and References lines. After it come the date as a little-endian double and a
 * boundary line that opens the three lists (attachments, raw headers, body), each closed by the
 * same boundary. pr3m_SaveToStream builds this layout and pr3m_LoadFromStream reads it back,
 * skipping the lists on a header-only read; pr3m_HeaderPartSize tells a caller how many bytes such
 * a read needs.
 */
#include "store/cPR3Message.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>

#include "store/MessageRecordFormat.h"

namespace {

// Reversing the bytes gives little-endian order only on these two layouts, so any other host is
// refused at compile time.
static_assert(std::endian::native == std::endian::little ||
              std::endian::native == std::endian::big);

using TextFields = std::array<std::string cPR3Message::*, pr3m::kTextFieldCount>;

// The twelve texts in their stored order.
constexpr TextFields kTextFields = {
    &cPR3Message::Subject,   &cPR3Message::From,        &cPR3Message::FromName,
    &cPR3Message::FromEmail, &cPR3Message::ReplyTo,     &cPR3Message::SendTo,
    &cPR3Message::CC,        &cPR3Message::BCC,         &cPR3Message::MessageId,
    &cPR3Message::Account,   &cPR3Message::ContentType, &cPR3Message::Sender};

// Writes `value` in little-endian order whatever the host, so an item saved on one host reads back
// on another; ReadLittleEndian undoes it.
template <typename T>
void AppendLittleEndian(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + sizeof(T));
    out.append(bytes, sizeof(T));
}

// Copies through a byte buffer instead of casting `at`, so a value at an unaligned position in the
// item can still be read.
template <typename T>
T ReadLittleEndian(const char* at) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, at, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) std::reverse(bytes, bytes + sizeof(T));
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

void AppendLine(std::string& out, std::string_view line) {
    out.append(line);
    out.append(pr3m::kLineBreak);
}

// Only the newly appended part is scanned, so text already in `out` is untouched; "a\nb" is stored
// as "a b", which keeps the header at a fixed count of lines.
void AppendSingleLine(std::string& out, std::string_view text) {
    const size_t start = out.size();
    out.append(text);
    for (size_t i = start; i < out.size(); ++i) {
        if (out[i] == '\r' || out[i] == '\n') out[i] = ' ';
    }
    out.append(pr3m::kLineBreak);
}

std::string HeaderText(const cPR3Message& rec) {
    std::string text;
    for (auto field : kTextFields) AppendSingleLine(text, rec.*field);
    for (bool flag : {rec.IsHtml, rec.IsRead, rec.HasAttachments}) {
        AppendLine(text, flag ? pr3m::kTrueLine : pr3m::kFalseLine);
    }
    // Empty ids are left out, so a record without them stores only the fifteen fixed lines.
    if (!rec.InReplyTo.empty()) AppendSingleLine(text, pr3m::kInReplyToTag + rec.InReplyTo);
    if (!rec.References.empty()) AppendSingleLine(text, pr3m::kReferencesTag + rec.References);
    return text;
}

// Only list lines are checked, because the header is delimited by its length and never by the
// boundary.
bool AnyLineHolds(const cPR3Message& rec, const std::string& boundary) {
    for (const TLineList* list : {&rec.Attachments, &rec.Headers, &rec.Body}) {
        for (const std::string& line : *list) {
            if (line.find(boundary) != std::string::npos) return true;
        }
    }
    return false;
}

// Calls `take(line)` for each line of `text` (CR, LF or CR LF ends a line); returns false
// to stop early.
template <typename Take>
void ForEachLine(std::string_view text, Take take) {
    size_t pos = 0;
    while (pos < text.size()) {
        // Two memchr scans: far faster than find_first_of with a set of two characters.
        const char* start = text.data() + pos;
        const size_t rest = text.size() - pos;
        const void* lf = std::memchr(start, '\n', rest);
        const size_t lfLength =
            lf ? static_cast<size_t>(static_cast<const char*>(lf) - start) : rest;
        // The CR search stops at the LF, so the line ends at whichever break comes first.
        const void* cr = std::memchr(start, '\r', lfLength);
        const size_t length =
            cr ? static_cast<size_t>(static_cast<const char*>(cr) - start) : lfLength;
        const size_t end = pos + length;
        // A last piece without a break is taken and ends the scan, and its return value is not
        // checked; a text ending in a break yields no empty last line because `pos` then equals
        // the size.
        if (end == text.size()) {
            take(text.substr(pos));
            return;
        }
        if (!take(text.substr(pos, end - pos))) return;
        pos = end + 1;
        // A CR directly followed by LF counts as one break: in "a\r\nb" the lines are "a" and "b".
        if (text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
    }
}

void ReadTaggedLine(std::string_view line, cPR3Message& rec) {
    for (auto [tag, field] : {std::pair{std::string_view(pr3m::kInReplyToTag), &rec.InReplyTo},
                              std::pair{std::string_view(pr3m::kReferencesTag), &rec.References}}) {
        if (line.starts_with(tag)) *field = line.substr(tag.size());
    }
}

void ReadHeaderText(std::string_view text, cPR3Message& rec) {
    int index = 0;
    ForEachLine(text, [&](std::string_view line) {
        if (index < pr3m::kTextFieldCount) {
            rec.*kTextFields[static_cast<size_t>(index)] = line;
        } else if (index < pr3m::kHeaderLineCount) {
            // Only the exact true line sets a flag; any other text reads as false.
            const bool value = line == pr3m::kTrueLine;
            if (index == 12) rec.IsHtml = value;
            if (index == 13) rec.IsRead = value;
            if (index == 14) rec.HasAttachments = value;
        } else {
            // Lines after the fixed header are matched against the two tags; a line with neither
            // tag is ignored, and a repeated tag overwrites the earlier value.
            ReadTaggedLine(line, rec);
        }
        ++index;
        return true;
    });
}

void ReadLists(std::string_view text, cPR3Message& rec) {
    std::array<TLineList*, 3> lists = {&rec.Attachments, &rec.Headers, &rec.Body};
    std::string_view boundary;
    bool first = true;
    size_t list = 0;
    ForEachLine(text, [&](std::string_view line) {
        // The first line is the boundary itself, as pr3m_SaveToStream writes it right after the
        // date.
        if (first) {
            boundary = line;
            first = false;
        } else if (line == boundary) {
            ++list;
        } else {
            lists[list]->emplace_back(line);
        }
        // Returning false after the third boundary stops the scan, so `lists[list]` is never
        // indexed past its end and anything after that boundary is ignored.
        return list < lists.size();
    });
}

// Example: n = 42 gives the prefix followed by "42_42"; a negative n gives a form such as "-5_-5".
std::string BoundaryFor(int32_t n) {
    const std::string number = std::to_string(n);
    return pr3m::kBoundaryPrefix + number + "_" + number;
}

int32_t ClockSeed() {
    const auto ticks = std::chrono::system_clock::now().time_since_epoch().count();
    // Keeps the low 32 bits of the tick count and reads them as signed, so the seed may be
    // negative.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(ticks)));
}

}  // namespace

void pr3m_Init(cPR3Message& rec) {
    // Assigning a fresh record resets every field, the lists included, before the defaults are
    // set.
    rec = cPR3Message{};
    rec.ContentType = pr3m::kDefaultContentType;
    rec.Date = pr3m_Now();
}

std::string pr3m_SaveToStream(const cPR3Message& rec) {
    // A boundary that occurs inside a list line could end that list early when the item
    // is read back; drawing again costs one scan of the lines and keeps the body whole.
    int32_t n = ClockSeed();
    std::string boundary = BoundaryFor(n);
    while (AnyLineHolds(rec, boundary)) boundary = BoundaryFor(++n);

    const std::string header = HeaderText(rec);
    std::string out;
    // This first reservation covers the length, the date, the line breaks and the four boundary
    // lines; list lines grow the string as they are appended.
    out.reserve(header.size() + 64 + boundary.size() * 4);
    AppendLittleEndian(out, static_cast<uint32_t>(header.size()));
    out += header;
    AppendLittleEndian(out, rec.Date);
    // One boundary opens the lists and one follows each of the three lists, four in all, which is
    // what ReadLists expects.
    AppendLine(out, boundary);
    for (const TLineList* list : {&rec.Attachments, &rec.Headers, &rec.Body}) {
        for (const std::string& line : *list) AppendLine(out, line);
        AppendLine(out, boundary);
    }
    return out;
}

void pr3m_LoadFromStream(std::string_view item, bool full, cPR3Message& rec) {
    pr3m_Init(rec);
    // pr3m_Init has already run, so a throw here or below leaves `rec` initialized.
    if (item.size() < pr3m::kHeaderLengthSize) {
        throw EMessageRecord("the message record is shorter than its header length");
    }
    const uint32_t headerLength = ReadLittleEndian<uint32_t>(item.data());
    item.remove_prefix(pr3m::kHeaderLengthSize);
    // The sum is widened to 64 bits, so a header length near the 32-bit maximum cannot wrap around
    // and pass the check.
    if (item.size() < static_cast<uint64_t>(headerLength) + pr3m::kDateSize) {
        throw EMessageRecord("the message record is shorter than its header and date");
    }
    ReadHeaderText(item.substr(0, headerLength), rec);
    // The date sits directly after the header text and is read at whatever alignment it falls on.
    rec.Date = ReadLittleEndian<double>(item.data() + headerLength);
    if (full) ReadLists(item.substr(headerLength + pr3m::kDateSize), rec);
}

size_t pr3m_HeaderPartSize(std::string_view head) {
    if (head.size() < pr3m::kHeaderLengthSize) return 0;
    // Example: a stored header length of 200 gives 200 plus the sizes of the length field and the
    // date.
    return pr3m::kHeaderLengthSize + ReadLittleEndian<uint32_t>(head.data()) + pr3m::kDateSize;
}

void pr3m_Dispose(cPR3Message& rec) {
    // Swapping with an empty list releases the storage, which clear() would keep.
    TLineList().swap(rec.Body);
    TLineList().swap(rec.Headers);
    TLineList().swap(rec.Attachments);
}

std::string pr3m_NewBoundary() { return BoundaryFor(ClockSeed()); }

std::string pr3m_SingleLine(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return out;
}

void pr3m_MakeSingleLine(cPR3Message& rec) {
    // In place: the texts may be long, and most hold no break.
    for (std::string* field : {&rec.InReplyTo, &rec.References}) {
        for (char& c : *field) {
            if (c == '\r' || c == '\n') c = ' ';
        }
    }
    for (auto field : kTextFields) {
        for (char& c : rec.*field) {
            if (c == '\r' || c == '\n') c = ' ';
        }
    }
}

double pr3m_Now() {
    using namespace std::chrono;
    const auto now = system_clock::now();
    const time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The local wall-clock reading, counted as if it were UTC, gives local days.
    const time_t wall = timegm(&local);
    // Adds back the part of a second that to_time_t dropped, in microseconds.
    const auto fraction = duration_cast<microseconds>(now - system_clock::from_time_t(seconds));
    const double secondsOfWall = static_cast<double>(wall) + fraction.count() / 1e6;
    // Seconds become days and kUnixEpochDays shifts them to the record's day count; for example,
    // local noon adds 0.5 to the day number.
    return pr3m::kUnixEpochDays + secondsOfWall / 86400.0;
}

TLineList pr3m_SplitLines(std::string_view text) {
    TLineList lines;
    // An empty text never enters the loop in ForEachLine and so yields no lines.
    ForEachLine(text, [&](std::string_view line) {
        lines.emplace_back(line);
        return true;
    });
    return lines;
}
