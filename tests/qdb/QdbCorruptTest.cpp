// Damaged containers: each gives its failure text, never a crash or a huge allocation.
#include <gtest/gtest.h>

#include "qdb/QdbBytes.h"
#include "qdb/TQDB.h"
#include "support/TempDir.h"

using namespace qdbtest;

namespace {

const std::string kGood = Container("hello", Int32(1) + Entry("k", 0, 5, 0));

// Opens `bytes` as a container and reads every item; returns the failure text or "ok".
std::string OpenAndReadAll(const TempDir& dir, const std::string& bytes) {
    std::string path = dir.file("x.QDB");
    WriteTestFile(path, bytes);
    try {
        TQDB db;
        db.SetFileName(path);
        db.SetCacheSize(0);
        for (int i = 0; i < db.ItemCount(); ++i) {
            db.SetItemIndex(i);
            db.GetItem();
        }
        return "ok";
    } catch (const EQDBError& e) {
        return e.what();
    }
}

}  // namespace

TEST(QdbCorrupt, DamagedContainersGiveTheirFailureTexts) {
    TempDir dir;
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
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OpenAndReadAll(dir, c.bytes), c.expected) << c.name;
    }
}

TEST(QdbCorrupt, EveryTruncationAndByteFlipIsHandled) {
    TempDir dir;
    std::string source;
    {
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
    source.append(buffer, fread(buffer, 1, sizeof buffer, f));
    fclose(f);
    for (size_t n = 0; n < source.size(); ++n) {
        std::string result = OpenAndReadAll(dir, source.substr(0, n));
        EXPECT_NE(result, "ok") << "truncated to " << n;
    }
    for (size_t i = 0; i < source.size(); ++i) {
        for (int bit : {0x01, 0x80}) {
            std::string flipped = source;
            flipped[i] = char(flipped[i] ^ bit);
            OpenAndReadAll(dir, flipped);  // any outcome but a crash
        }
    }
}
