// Damaged containers: each gives its failure text, never a crash or a huge allocation.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <vector>

#include "app/AtomicFile.h"
#include "qdb/QdbBytes.h"
#include "qdb/QdbFixture.h"
#include "qdb/TQDB.h"
#include "support/TempDir.h"

using namespace qdbtest;

namespace {

// The smallest good container used as a base: data "hello" and one entry "k" at offset 0 with size
// 5 and flags 0.
const std::string kGood = Container("hello", Int32(1) + Entry("k", 0, 5, 0));

// Opens `bytes` as a container and reads every item; returns the failure text or "ok".
std::string OpenAndReadAll(const TempDir& dir, const std::string& bytes) {
    // Every case writes the same path, so the expected failure text can include it.
    std::string path = dir.file("x.QDB");
    WriteTestFile(path, bytes);
    try {
        TQDB db;
        db.SetFileName(path);
        db.SetCacheSize(0);
        // Every item is read, so damage in a payload or compressed block is reached even when
        // opening succeeds.
        for (int i = 0; i < db.ItemCount(); ++i) {
            db.SetItemIndex(i);
            db.GetItem();
        }
        return "ok";
    } catch (const EQDBError& e) {
        // Only EQDBError is caught; any other exception fails the test.
        return e.what();
    }
}

}  // namespace

TEST(QdbCorrupt, DamagedContainersGiveTheirFailureTexts) {
    TempDir dir;
    // Every damage below gives this same text naming the file.
    const std::string notValid = "The file " + dir.file("x.QDB") + " is not a valid QDB file";
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"good", kGood, "ok"},
        {"bad first tag", "QDA" + kGood.substr(3), notValid},
        {"non-zero fourth byte", "QDB\1" + kGood.substr(4), notValid},
        {"empty file", "", notValid},
        {"bad index tag", Tag("QDB") + Int32(0) + Tag("QIY") + Int32(5) + Int32(0) + '\0',
         notValid},
        {"data length past the end", Tag("QDB") + Int32(100) + "abc", notValid},
        {"negative data length", Tag("QDB") + Int32(-1) + Tag("QIX") + Int32(4) + Int32(0),
         notValid},
        {"index length past the end", Container("", Int32(0)).substr(0, 12) + Int32(99) + Int32(0),
         notValid},
        {"count larger than the index can hold", Container("", Int32(0x7FFFFFFF)), notValid},
        {"negative count", Container("", Int32(-5)), notValid},
        {"key without terminator", Container("", Int32(1) + std::string(300, 'k')), notValid},
        {"entry cut short", Container("", Int32(1) + "k" + '\0' + Int32(0)), notValid},
        {"payload past the data section", Container("ab", Int32(1) + Entry("k", 1, 5, 0)),
         notValid},
        {"negative offset", Container("ab", Int32(1) + Entry("k", -1, 1, 0)), notValid},
        {"offset and size overflowing",
         Container("ab", Int32(1) + Entry("k", 0x7FFFFFFF, 0x7FFFFFFF, 0)), notValid},
        {"compressed payload referring before its start",
         Container(std::string("\5\0\x40\x80\0\0\x10", 7), Int32(1) + Entry("k", 0, 7, 2)),
         notValid},
        {"password block cut short", Tag("QDB") + Tag("QPW") + "short", notValid},
        {"sealed password block cut short", Tag("QDB") + Tag("QPA") + Int32(1) + "short", notValid},
    };
    // The cases damage each field in turn: both tags, section lengths that are too large or
    // negative, and an index count that is huge or negative. They also damage the key terminator,
    // an entry's length, and payload offsets and sizes, including an offset and size whose sum
    // overflows 32 bits. The rest are a compressed payload referring before its start and password
    // blocks cut short.
    for (const auto& c : cases) {
        EXPECT_EQ(OpenAndReadAll(dir, c.bytes), c.expected) << c.name;
    }
}

TEST(QdbCorrupt, EveryTruncationAndByteFlipIsHandled) {
    TempDir dir;
    std::string source;
    {
        // Two compressed items and one plain item, so the cuts and flips below reach compressed
        // blocks, plain payloads and the index.
        TQDB db;
        db.SetFileName(dir.file("src.QDB"));
        db.SetCompression(true);
        db.AddItem(std::string(100, 'a') + "tail", "one");
        db.AddItem("two two two two two two", "two");
        db.SetCompression(false);
        db.AddItem("plain", "three");
    }
    FILE* f = fopen(dir.file("src.QDB").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[4096];
    // One fread suffices because three small items make a file well under 4096 bytes.
    source.append(buffer, fread(buffer, 1, sizeof buffer, f));
    fclose(f);
    // Every proper prefix, from empty to one byte short, must be refused.
    for (size_t n = 0; n < source.size(); ++n) {
        std::string result = OpenAndReadAll(dir, source.substr(0, n));
        EXPECT_NE(result, "ok") << "truncated to " << n;
    }
    // Flipping the lowest or highest bit of each byte may or may not be detected, so only the
    // absence of a crash is checked.
    for (size_t i = 0; i < source.size(); ++i) {
        for (int bit : {0x01, 0x80}) {
            std::string flipped = source;
            flipped[i] = char(flipped[i] ^ bit);
            OpenAndReadAll(dir, flipped);  // any outcome but a crash
        }
    }
}

namespace {

// Reads a little-endian 32-bit value. at() throws instead of reading past the string.
int32_t IntAt(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes.at(at + i));
    return static_cast<int32_t>(v);
}

// Reads the container's index by hand and says whether every payload lies inside the data
// section with no two payloads sharing a byte.
bool PayloadsApartAndInside(const std::string& bytes) {
    // The layout is a tag and the data length (8 bytes), then the data, then the index tag and
    // index length (8 bytes), then the count. For data "AAAAA" the count is at 8 + 5 + 8 = 21.
    const int64_t dataSize = IntAt(bytes, 4);
    size_t at = 8 + size_t(dataSize) + 8;
    const int32_t count = IntAt(bytes, at);
    at += 4;
    std::vector<std::pair<int64_t, int64_t>> ranges;
    for (int32_t i = 0; i < count; ++i) {
        // Each entry is a zero-terminated key followed by twelve bytes: offset, size and flags.
        at = bytes.find('\0', at) + 1;
        const int64_t offset = IntAt(bytes, at), size = IntAt(bytes, at + 4);
        at += 12;
        if (offset < 0 || size < 0 || offset + size > dataSize) return false;
        ranges.emplace_back(offset, offset + size);
    }
    // Once the ranges are sorted by start, any range that begins before the previous one ends
    // overlaps it.
    std::sort(ranges.begin(), ranges.end());
    for (size_t i = 1; i < ranges.size(); ++i) {
        if (ranges[i].first < ranges[i - 1].second) return false;
    }
    return true;
}

}  // namespace

// Compressing a damaged container never makes it worse: every readable item keeps its
// bytes, each unreadable one is named and left out, and no payload overlaps another.
TEST(QdbCorrupt, CompressKeepsEveryReadableItemAndNeverWritesOverlappingPayloads) {
    TempDir dir;
    const int32_t z = 2;  // stored compressed
    struct Case {
        const char* name;
        std::string bytes;
        std::map<std::string, std::string> kept;
        std::vector<std::string> dropped;
    } cases[] = {
        {"sizes overlapping the neighbour",
         Container("AAAAABBBBB", Int32(2) + Entry("b", 5, 5, 0) + Entry("a", 0, 7, 0)),
         {{"a", "AAAAABB"}, {"b", "BBBBB"}},
         {}},
        {"one payload inside another",
         Container("AAAAABBBBB", Int32(2) + Entry("b", 2, 3, 0) + Entry("a", 0, 10, 0)),
         {{"a", "AAAAABBBBB"}, {"b", "AAA"}},
         {}},
        {"a payload past the data section",
         Container("AAAAA", Int32(2) + Entry("b", 3, 10, 0) + Entry("a", 0, 5, 0)),
         {{"a", "AAAAA"}},
         {"b"}},
        {"a bad compressed block",
         Container("AAAAAgarbage", Int32(2) + Entry("b", 5, 7, z) + Entry("a", 0, 5, 0)),
         {{"a", "AAAAA"}},
         {"b"}},
    };
    // Overlapping entries are both kept and rewritten apart. In the second case "b" (offset 2,
    // size 3) reads "AAA" from inside "a", and in the first case "a" (0, 7) reads "AAAAABB". A
    // payload past the data section, or a compressed block that fails to expand, is dropped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("damaged.QDB");
        WriteTestFile(path, c.bytes);
        std::vector<std::string> dropped;
        {
            TQDB db;
            db.Open(path);
            // CompressAll returns the items it could not read, and their keys must match `dropped`
            // in order.
            for (const TQDBUnreadable& item : db.CompressAll()) dropped.push_back(item.Key);
            db.Close();
        }
        EXPECT_EQ(dropped, c.dropped);
        // The rewritten file is checked by hand rather than through the engine, so an overlap the
        // engine would tolerate on reading is still caught.
        EXPECT_TRUE(PayloadsApartAndInside(ReadWholeFile(path)));
        TQDB db;
        db.Open(path, TQDBOpenMode::ReadOnly);
        std::map<std::string, std::string> kept;
        for (int i = 0; i < db.ItemCount(); ++i) {
            db.SetItemIndex(i);
            // Every key that remains, with its bytes, must equal `kept` exactly.
            kept[db.CurrentKey()] = db.GetItem();
        }
        EXPECT_EQ(kept, c.kept);
    }
}

// Working files a killed process left beside a container go at the next open for writing;
// one that a live process holds, or one just made, stays.
TEST(QdbCorrupt, OpenRemovesAbandonedWorkingFilesOnly) {
    TempDir dir;
    qdbtest::WriteItems(dir.file("box.QDB"), {{"k", "v"}});
    // Sets the modification time a minute back while omitting the access time, so the file counts
    // as old.
    const auto old = [&](const std::string& name) {
        const std::string path = dir.file(name);
        WriteTestFile(path, "partial container");
        const struct timespec times[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 60, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
        return path;
    };
    // "QDD123.tmp" is old and unheld, "QDD456.tmp" is old but locked, "QDD78x.tmp" has a non-digit
    // in its name, and "QDD9.tmp" is fresh. Only the first may be removed.
    const std::string abandoned = old("QDD123.tmp");
    const std::string held = old("QDD456.tmp");
    const std::string other = old("QDD78x.tmp");
    const std::string fresh = dir.file("QDD9.tmp");
    WriteTestFile(fresh, "being written");
    // The exclusive flock marks the file as held by a live process. It is released only after the
    // open for writing.
    const int holder = ::open(held.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    {
        TQDB db;
        db.Open(dir.file("box.QDB"), TQDBOpenMode::ReadOnly);  // reading removes nothing
    }
    // Only an open for writing sweeps working files, so the abandoned one is still there here.
    EXPECT_TRUE(std::filesystem::exists(abandoned));
    {
        TQDB db;
        db.Open(dir.file("box.QDB"));
    }
    ::close(holder);
    EXPECT_FALSE(std::filesystem::exists(abandoned));
    EXPECT_TRUE(std::filesystem::exists(held));
    EXPECT_TRUE(std::filesystem::exists(other));
    EXPECT_TRUE(std::filesystem::exists(fresh));
}
