/*
 * Converts an index section to and from two TIndexList objects and supplies the key order they
 * sort by. A section is a little-endian 32-bit count followed by that many entries, each made of
 * key bytes, a zero byte and three little-endian numbers. LoadIndex sends entries with the
 * internal flag to one list and the rest to the other. WriteIndex writes the internal group and
 * then the ordinary group, each in descending order. Loading bounds every read by the section's
 * end and leaves both lists empty whenever it throws.
 */
#include "qdb/QdbIndex.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "qdb/QdbFiles.h"
#include "qdb/QdbFormat.h"

using namespace qdbf;

namespace {

// Only A to Z are folded; other bytes, including those of 128 and up, pass through unchanged.
unsigned char FoldAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

// The value is assembled from unsigned bytes, so the result does not depend on host byte order;
// bytes FF FF FF FF read as -1.
int32_t ReadInt(const char* at) {
    const auto* p = reinterpret_cast<const unsigned char*>(at);
    return static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                uint32_t{p[3]} << 24);
}

void AppendInt(std::string& out, int32_t value) {
    auto v = static_cast<uint32_t>(value);
    char bytes[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                     static_cast<char>(v >> 24)};
    out.append(bytes, 4);
}

}  // namespace

// Comparison stops at the first byte that differs after folding, and a key that is a prefix of the
// other sorts first. Example: "Ab" against "aB" gives 0 without case sensitivity, since 'A' and
// 'a' fold equal and so do 'b' and 'B'. With case sensitivity it gives -1, because 'A' is 65 and
// 'a' is 97.
int CompareKeys(std::string_view a, std::string_view b, bool caseSensitive) {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        auto ca = static_cast<unsigned char>(a[i]);
        auto cb = static_cast<unsigned char>(b[i]);
        if (ca == cb) continue;  // folding only where the bytes differ
        if (!caseSensitive) ca = FoldAscii(ca), cb = FoldAscii(cb);
        if (ca != cb) return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

namespace {

// Reads one entry at `at`; returns false when it passes the end of the section.
bool ReadEntry(std::string_view section, size_t& at, TQDBEntryInfo& entry) {
    // A key may be at most kMaxKeyLength bytes, so the zero byte is sought only within 256 bytes
    // or up to the section end, whichever is nearer. A longer key, or one that runs into the end,
    // fails here; when `at` already equals the section size, the search length is zero and finds
    // nothing.
    size_t limit = std::min(section.size(), at + kMaxKeyLength + 1);
    const char* start = section.data() + at;
    const void* zero = std::memchr(start, 0, limit - at);
    if (!zero) return false;
    size_t keyLength = static_cast<size_t>(static_cast<const char*>(zero) - start);
    at += keyLength + 1;
    // The zero byte was found inside the section, so `at` is now at most the section size and the
    // subtraction cannot wrap. Nothing is stored until the 12 bytes of numbers are known to be
    // present.
    if (section.size() - at < kEntryNumbersSize) return false;
    entry.Key.assign(start, keyLength);
    entry.Index.Offset = ReadInt(section.data() + at);
    entry.Index.Size = ReadInt(section.data() + at + 4);
    entry.Index.Flags = ReadInt(section.data() + at + 8);
    at += kEntryNumbersSize;
    return true;
}

void ReadEntries(std::string_view section, TIndexList& internal, TIndexList& ordinary,
                 const std::string& path) {
    auto notValid = [&path] { return EQDBIndexError(QdbText(qdbmsg::kNotValid, path)); };
    if (section.size() < kIntSize) throw notValid();
    // Example of the count check: a 30-byte section leaves 26 bytes after the count, room for at
    // most 2 entries of 13 bytes each, so a count of 3 is rejected before any entry is read.
    int32_t count = ReadInt(section.data());
    // Every entry takes at least a zero byte and three numbers: no count can promise more.
    if (count < 0 || size_t(count) > (section.size() - kIntSize) / (kEntryNumbersSize + 1)) {
        throw notValid();
    }
    ordinary.Reserve(size_t(count));
    size_t at = kIntSize;
    TQDBEntryInfo entry;
    for (int32_t i = 0; i < count; ++i) {
        if (!ReadEntry(section, at, entry)) throw notValid();
        // Internal entries are placed by sorted insertion whatever their order in the file.
        // Ordinary ones are appended as read and reversed at the end, which turns the descending
        // order that WriteIndex produces into ascending order.
        if (entry.Index.Flags & kFlagInternal) {
            internal.InsertKeepingEqual(std::move(entry.Key), entry.Index);
        } else {
            ordinary.Append(std::move(entry.Key), entry.Index);
        }
    }
    ordinary.Reverse();
}

}  // namespace

void LoadIndex(std::string_view section, TIndexList& internal, TIndexList& ordinary,
               const std::string& path) {
    internal.Clear();
    ordinary.Clear();
    // Any failure, including bad_alloc from a huge key list, empties both lists again, so the
    // caller never sees a partial index.
    try {
        ReadEntries(section, internal, ordinary, path);
    } catch (const std::bad_alloc&) {
        internal.Clear();
        ordinary.Clear();
        throw EQDBIndexError(QdbText(qdbmsg::kNoIndexMemory, path));
    } catch (...) {
        internal.Clear();
        ordinary.Clear();
        throw;
    }
}

namespace {

void WriteGroupDescending(std::string& out, const TIndexList& list) {
    list.ForEach(
        [&out](const TQDBEntryInfo& e) {
            // This is the same layout that ReadEntry parses.
            out.append(e.Key);
            out.push_back(0);
            AppendInt(out, e.Index.Offset);
            AppendInt(out, e.Index.Size);
            AppendInt(out, e.Index.Flags);
        },
        true);
}

}  // namespace

std::string WriteIndex(const TIndexList& internal, const TIndexList& ordinary) {
    // The output is sized first so it is allocated once. For example, one entry with key "ab" adds
    // 2 + 1 + 12 = 15 bytes to the 4-byte count, 19 in all; two empty lists give just the count,
    // 0.
    size_t bytes = kIntSize;
    for (const auto* list : {&internal, &ordinary}) {
        list->ForEach(
            [&bytes](const TQDBEntryInfo& e) { bytes += e.Key.size() + 1 + kEntryNumbersSize; });
    }
    std::string out;
    out.reserve(bytes);
    AppendInt(out, static_cast<int32_t>(internal.Count() + ordinary.Count()));
    WriteGroupDescending(out, internal);
    WriteGroupDescending(out, ordinary);
    return out;
}
