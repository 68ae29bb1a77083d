/*
 * Stores the record of a two-mailbox move as length-prefixed text and keeps one copy beside each
 * mailbox. Encode writes a fixed first line and then the fields. Decode accepts only a record that
 * is whole and uses up every byte. WriteMoveRecord makes the source's copy before the target's and
 * removes the source's copy when the second one fails. ReadMoveRecord treats a missing, unreadable
 * or malformed copy alike as no record.
 */
#include "store/MoveRecord.h"

#include <unistd.h>

#include "app/AtomicFile.h"

namespace {

// The record's bytes: this line, then each field as "<length>:<bytes>\n" (keys and paths
// may hold any byte): source, target, the number of pairs, then each pair's two keys.
constexpr std::string_view kMagic = "PRMOVE 1\n";

// The decimal length lets a field hold ':' or '\n'; for example "ab" becomes "2:ab\n".
void PutField(std::string& out, std::string_view field) {
    out += std::to_string(field.size());
    out += ':';
    out += field;
    out += '\n';
}

// Example: with "3:abc\n…", colon is 1 and length is 3, so byte 5 must be '\n'; the field becomes
// "abc" and six bytes are consumed. At most nine digits keep length below 10^9, so the sum cannot
// overflow.
bool TakeField(std::string_view& in, std::string& field) {
    const size_t colon = in.find(':');
    if (colon == 0 || colon == std::string_view::npos || colon > 9) return false;
    size_t length = 0;
    for (char c : in.substr(0, colon)) {
        if (c < '0' || c > '9') return false;
        length = length * 10 + static_cast<size_t>(c - '0');
    }
    // Rejects a field cut short or one whose length does not end exactly at a line break.
    if (in.size() < colon + 1 + length + 1 || in[colon + 1 + length] != '\n') return false;
    field.assign(in.substr(colon + 1, length));
    in.remove_prefix(colon + 1 + length + 1);
    return true;
}

std::string Encode(const TMoveRecord& record) {
    std::string out(kMagic);
    PutField(out, record.Source);
    PutField(out, record.Target);
    PutField(out, std::to_string(record.Keys.size()));
    for (const auto& [from, to] : record.Keys) {
        PutField(out, from);
        PutField(out, to);
    }
    return out;
}

bool Decode(std::string_view in, TMoveRecord& record) {
    if (!in.starts_with(kMagic)) return false;
    in.remove_prefix(kMagic.size());
    std::string count;
    // At most nine digits, all of them decimal, so stoul below cannot throw.
    if (!TakeField(in, record.Source) || !TakeField(in, record.Target) || !TakeField(in, count) ||
        count.empty() || count.size() > 9 ||
        count.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const size_t pairs = std::stoul(count);
    // Bounds the resize by the bytes left, so a huge count in a damaged file cannot allocate
    // before any key is read.
    if (pairs > in.size() / 8) return false;  // each pair takes at least 8 bytes
    record.Keys.resize(pairs);
    for (auto& [from, to] : record.Keys) {
        if (!TakeField(in, from) || !TakeField(in, to)) return false;
    }
    // Trailing bytes after the last pair make the whole record invalid.
    return in.empty();
}

}  // namespace

std::string MoveRecordFileOf(const std::string& mailbox) { return mailbox + ".moving"; }

// If the target's copy fails, by false or by EFileError, the source's copy is unlinked, so a
// failed write leaves neither copy of its own.
bool WriteMoveRecord(const TMoveRecord& record) {
    const std::string bytes = Encode(record);
    const std::string first = MoveRecordFileOf(record.Source);
    if (!CreateFileAtomically(first, bytes)) return false;
    try {
        if (CreateFileAtomically(MoveRecordFileOf(record.Target), bytes)) return true;
    } catch (const EFileError&) {
        ::unlink(first.c_str());
        throw;
    }
    ::unlink(first.c_str());
    return false;
}

// An EFileError while reading counts as no record, like a missing file.
bool ReadMoveRecord(const std::string& mailbox, TMoveRecord& record) {
    bool found = false;
    try {
        const std::string bytes = ReadFileIfExists(MoveRecordFileOf(mailbox), found);
        return found && Decode(bytes, record);
    } catch (const EFileError&) {
        return false;
    }
}

void RemoveMoveRecord(const TMoveRecord& record) {
    // The target's copy last: while any copy is left, an open of that mailbox finishes.
    ::unlink(MoveRecordFileOf(record.Source).c_str());
    ::unlink(MoveRecordFileOf(record.Target).c_str());
}

// Compares exactly the fields listed here, lists and flags by their own ==, and the date by exact
// equality.
bool SameMovedMessage(const cPR3Message& a, const cPR3Message& b) {
    return a.Subject == b.Subject && a.From == b.From && a.FromName == b.FromName &&
           a.FromEmail == b.FromEmail && a.ReplyTo == b.ReplyTo && a.SendTo == b.SendTo &&
           a.CC == b.CC && a.BCC == b.BCC && a.MessageId == b.MessageId && a.Account == b.Account &&
           a.InReplyTo == b.InReplyTo && a.References == b.References &&
           a.ContentType == b.ContentType && a.Sender == b.Sender && a.IsHtml == b.IsHtml &&
           a.HasAttachments == b.HasAttachments && a.Date == b.Date && a.Body == b.Body &&
           a.Headers == b.Headers && a.Attachments == b.Attachments;
}
