// Behaviour of the engine: keys, current item, changes, cache, read-only use, commits.
#include "qdb/TQDB.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/AtomicFile.h"
#include "qdb/QdbBytes.h"
#include "qdb/QdbFixture.h"
#include "support/TempDir.h"

using namespace qdbtest;

namespace {

// Runs the operation and returns the text of its failure. A failure of class E gives its text as
// is. Any other std::exception is prefixed "wrong class: ", and returning normally gives "no
// failure". This lets one string comparison check both the class and the message. E is tried
// first, so a class derived from std::exception still counts as E.
template <typename E, typename F>
std::string FailureText(F&& operation) {
    try {
        operation();
    } catch (const E& e) {
        return e.what();
    } catch (const std::exception& e) {
        return std::string("wrong class: ") + e.what();
    }
    return "no failure";
}

// Tests compare inode numbers to tell whether a path now names a new file swapped in by rename or
// still the same one. If stat fails, the expectation fails and the zeroed struct yields inode 0.
ino_t InodeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_ino;
}

// Sorted so the comparison with an expected list does not depend on directory iteration order;
// only bare names are kept.
std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(TQDB, KeysStaySortedAndCaseDecidesDuplicates) {
    TempDir dir;
    TQDB db;
    db.SetFileName(dir.file("k.QDB"));
    for (const char* key : {"b", "a", "c"}) db.AddItem(key, key);
    // Inserted as b, a, c but listed as a, b, c.
    EXPECT_EQ(db.GetKeyList(), (std::vector<std::string>{"a", "b", "c"}));
    // By default "A" and "a" are the same key, so the second add is refused with this class and
    // text.
    EXPECT_EQ(FailureText<EQDBIndexError>([&] { db.AddItem("x", "A"); }),
              "Duplicate keys are not allowed");
    ASSERT_TRUE(db.FindKey("B"));
    EXPECT_EQ(db.CurrentKey(), "b");
    EXPECT_EQ(db.GetItem(), "b");
    // "b" sits at index 1 of a, b, c after the search for "B"; the failed search must leave it
    // there.
    EXPECT_FALSE(db.FindKey("bb"));
    EXPECT_EQ(db.ItemIndex(), 1) << "a failed search changes nothing";
    // Underscore sits between upper- and lower-case letters in ASCII: folding decides.
    db.AddItem("u", "_");
    // "_" is 0x5F, "A" 0x41 and "a" 0x61: it sorts first only if letters are compared in lower
    // case, because in upper case it would come after "c".
    EXPECT_EQ(db.GetKeyList(), (std::vector<std::string>{"_", "a", "b", "c"}));
}

// Case sensitivity comes from an internal "QDBCaseSensitive" entry: only a one-byte payload of
// value 1 turns it on, while byte 2, two bytes of 1 or an empty payload leave it off.
TEST(TQDB, CaseSensitiveMarkerIsOneByteOfValueOne) {
    struct Case {
        std::string payload;
        bool sensitive;
    } cases[] = {{"\1", true}, {"\2", false}, {std::string("\1\1"), false}, {"", false}};
    TempDir dir;
    for (const auto& c : cases) {
        // A hand-built index with a count of one and a single entry covering the whole payload
        // from offset 0; the same path is rewritten for every case.
        std::string index = Int32(1) + Entry("QDBCaseSensitive", 0, int32_t(c.payload.size()), 1);
        WriteTestFile(dir.file("c.QDB"), Container(c.payload, index));
        TQDB db;
        db.SetFileName(dir.file("c.QDB"));
        EXPECT_EQ(db.CaseSensitive(), c.sensitive);
        EXPECT_EQ(db.ItemCount(), 0) << "internal entries are never listed";
        db.AddItem("1", "a");
        // With sensitivity on, "A" (0x41) and "a" (0x61) coexist and sort in byte order; otherwise
        // the second add collides.
        if (c.sensitive) {
            db.AddItem("2", "A");
            EXPECT_EQ(db.GetKeyList(), (std::vector<std::string>{"A", "a"}));
        } else {
            EXPECT_THROW(db.AddItem("2", "A"), EQDBIndexError);
        }
    }
}

TEST(TQDB, DeletingMovesTheCurrentItemBack) {
    TempDir dir;
    TQDB db;
    db.SetFileName(dir.file("d.QDB"));
    for (const char* key : {"a", "b", "c"}) db.AddItem(key, key);
    // Trace: a,b,c, delete index 0, giving b,c at 0; add d, giving b,c,d; delete index 2, giving
    // b,c with current 1 ("c"); two more deletes empty it.
    db.SetItemIndex(0);
    db.DeleteItem();
    EXPECT_EQ(db.ItemIndex(), 0);
    EXPECT_EQ(db.GetItem(), "b");
    db.AddItem("d", "d");
    db.SetItemIndex(2);
    db.DeleteItem();
    EXPECT_EQ(db.ItemIndex(), 1);
    EXPECT_EQ(db.CurrentKey(), "c");
    db.DeleteItem();
    db.DeleteItem();
    EXPECT_EQ(db.ItemCount(), 0);
    EXPECT_EQ(db.CurrentKey(), "");
    EXPECT_THROW(db.DeleteItem(), EQDBNoData);
}

TEST(TQDB, ChangeKeepsTheOffsetWhenShorterAndMovesWhenLonger) {
    TempDir dir;
    TQDB db;
    db.SetFileName(dir.file("c.QDB"));
    // Payloads are "12345" at 0..5 and then "xyz" at 5..8.
    db.AddItem("12345", "a");
    db.AddItem("xyz", "b");
    ASSERT_TRUE(db.FindKey("a"));
    // Three bytes fit in the five already taken, so the payload is rewritten in place at offset 0.
    db.ChangeItem("123");
    EXPECT_EQ(db.OrdinaryEntries()[0].Index.Offset, 0);
    EXPECT_EQ(db.OrdinaryEntries()[0].Index.Size, 3);
    // Seven bytes do not fit, so the payload is appended after the data at offset 5 + 3 = 8.
    db.ChangeItem("1234567");
    EXPECT_EQ(db.OrdinaryEntries()[0].Index.Offset, 8);
    EXPECT_EQ(db.CurrentKey(), "a");
    db.SetCacheSize(0);  // read from the working file, not the cache
    EXPECT_EQ(db.GetItem(), "1234567");
    // Reopening by name shows that the moved offset reached the file's index, not just memory.
    db.Close();
    db.SetFileName(dir.file("c.QDB"));
    ASSERT_TRUE(db.FindKey("a"));
    EXPECT_EQ(db.GetItem(), "1234567");
}

TEST(TQDB, CompressAllStoresEverythingCompressedWithoutGaps) {
    TempDir dir;
    std::string path = dir.file("z.QDB");
    std::map<std::string, std::string> items;
    {
        TQDB db;
        db.SetFileName(path);
        for (int i = 0; i < 50; ++i) {
            std::string key = "key" + std::to_string(i);
            // Item i is a run of 100 + 37·i copies of one letter plus its key; for example, key7
            // is 359 'h' followed by "key7".
            items[key] = std::string(size_t(100 + i * 37), char('a' + i % 26)) + key;
            db.AddItem(items[key], key);
        }
        ASSERT_TRUE(db.FindKey("key7"));
        // Lengthening key7 moves it to the end and deleting key8 leaves a hole, so there are gaps
        // for CompressAll to close.
        db.ChangeItem(items["key7"] += "longer now");
        ASSERT_TRUE(db.FindKey("key8"));
        db.DeleteItem();
        items.erase("key8");
        db.SetItemIndex(3);
        db.CompressAll();
        EXPECT_EQ(db.ItemIndex(), 3);
        EXPECT_TRUE(db.Compression());
        // Each offset must equal the sum of all sizes before it, with flag value 2 on every entry.
        int32_t end = 0;
        for (const auto& e : db.OrdinaryEntries()) {
            EXPECT_EQ(e.Index.Offset, end) << e.Key;
            EXPECT_EQ(e.Index.Flags, 2);
            end += e.Index.Size;
        }
    }
    // Bytes 4..8 after the "QDB" tag hold the data section length (the layout written by hand
    // further down), read before reopening.
    std::string file = ReadWholeFile(path);
    TQDB db;
    db.SetFileName(path);
    // With no cache, every GetItem below reads and decompresses from the file.
    db.SetCacheSize(0);
    int32_t total = 0;
    for (const auto& e : db.OrdinaryEntries()) total += e.Index.Size;
    EXPECT_EQ(file.substr(4, 4), Int32(total)) << "the data section is exactly the payloads";
    for (const auto& [key, value] : items) {
        ASSERT_TRUE(db.FindKey(key));
        EXPECT_EQ(db.GetItem(), value);
    }
}

TEST(TQDB, CacheHoldsItemsSmallerThanItsCapacity) {
    TempDir dir;
    TQDB db;
    db.SetFileName(dir.file("m.QDB"));
    // Three items of 1000 bytes are all held, for 3000 bytes.
    for (const char* key : {"1", "2", "3"}) db.AddItem(std::string(1000, *key), key);
    EXPECT_EQ(db.CacheStats().BytesHeld, 3000u);
    db.AddItem(std::string(65536, 'x'), "big");
    EXPECT_EQ(db.CacheStats().BytesHeld, 3000u) << "65536 bytes are never cached";
    // 3000 + 65535 bytes do not fit together, so all three older items are evicted to make room.
    db.AddItem(std::string(65535, 'y'), "fits");
    EXPECT_EQ(db.CacheStats().Evictions, 3u);
    EXPECT_EQ(db.CacheStats().BytesHeld, 65535u);
    // Hits are counted from here: "fits" is still held (+1), while "1" was evicted and adds no
    // hit.
    uint64_t hits = db.CacheStats().Hits;
    ASSERT_TRUE(db.FindKey("fits"));
    EXPECT_EQ(db.GetItem(), std::string(65535, 'y'));
    EXPECT_EQ(db.CacheStats().Hits, hits + 1);
    ASSERT_TRUE(db.FindKey("1"));
    EXPECT_EQ(db.GetItem(), std::string(1000, '1'));
    EXPECT_EQ(db.CacheStats().Hits, hits + 1) << "evicted, read from the file";
}

TEST(TQDB, OperationsFailWithTheirClassesAndTexts) {
    TempDir dir;
    TQDB db;
    EXPECT_EQ(FailureText<EQDBNoFile>([&] { db.AddItem("x", "k"); }),
              "Illegal operation - no file assigned");
    EXPECT_EQ(FailureText<EQDBNoFile>([&] { db.GetItem(); }),
              "Illegal operation - no file assigned");
    std::string path = dir.file("f.QDB");
    db.SetFileName(path);
    // Once a name is assigned but holds nothing, the error names the path.
    EXPECT_EQ(FailureText<EQDBNoData>([&] { db.GetItem(); }), "File " + path + " is empty");
    EXPECT_EQ(FailureText<EQDBNoData>([&] { db.SetItemIndex(0); }), "File " + path + " is empty");
    db.AddItem("x", "k");
    EXPECT_EQ(FailureText<EQDBOutOfBounds>([&] { db.SetItemIndex(1); }),
              "The list index is out of bounds");
    EXPECT_THROW(db.SetItemIndex(-1), EQDBOutOfBounds);
    // Keys must have 1 to 255 bytes and no NUL; the three rejected ones have sizes 0, 256 and 3,
    // which the message prints.
    for (const std::string& bad : {std::string(), std::string(256, 'k'), std::string("a\0b", 3)}) {
        EXPECT_THROW(db.AddItem("x", bad), EQDBIndexError) << bad.size();
    }
    db.AddItem("x", std::string(255, 'k'));
    // A 256-byte password is refused the same way.
    EXPECT_THROW(db.SetPassword(std::string(256, 'p')), EQDBInvalidPW);
}

TEST(TQDB, ReadOnlyContainerReadsListsAndRefusesChanges) {
    TempDir dir;
    std::string path = dir.file("ro.QDB");
    WriteItems(path, {{"1", "one"}, {"2", "two"}});
    std::string before = ReadWholeFile(path);
    ::chmod(path.c_str(), 0444);
    // The first pass finds the 0444 mode and falls back to read-only; the second, after the mode
    // is restored to 0644, asks for read-only itself.
    for (auto mode : {TQDBOpenMode::ReadWrite, TQDBOpenMode::ReadOnly}) {
        TQDB db;
        db.Open(path, mode);
        ASSERT_TRUE(db.ReadOnly());
        EXPECT_EQ(db.GetKeyList(), (std::vector<std::string>{"1", "2"}));
        EXPECT_EQ(db.GetItem(), "one");
        std::string text = path + " is marked as read-only";
        EXPECT_EQ(FailureText<EQDBReadOnly>([&] { db.AddItem("x", "3"); }), text);
        EXPECT_EQ(FailureText<EQDBReadOnly>([&] { db.ChangeItem("x"); }), text);
        EXPECT_EQ(FailureText<EQDBReadOnly>([&] { db.DeleteItem(); }), text);
        EXPECT_EQ(FailureText<EQDBReadOnly>([&] { db.CompressAll(); }), text);
        // Password changes and commits are accepted without error but write nothing, as the byte
        // comparison below shows.
        db.SetPassword("would protect it");
        db.Commit();
        db.Close();
        EXPECT_EQ(ReadWholeFile(path), before);
        ::chmod(path.c_str(), 0644);
    }
    TQDB db;
    // Opening a missing file read-only fails and must not create it.
    EXPECT_EQ(FailureText<EQDBFileError>(
                  [&] { db.Open(dir.file("missing.QDB"), TQDBOpenMode::ReadOnly); }),
              "Could not find the file " + dir.file("missing.QDB"));
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing.QDB")));
}

TEST(TQDB, CommitMakesChangesDurableAndUnchangedDatabasesAreNotRewritten) {
    TempDir dir;
    std::string path = dir.file("c.QDB");
    TQDB db;
    db.SetFileName(path);
    db.AddItem("first", "1");
    ino_t fresh = InodeOf(path);
    // A commit writes a new file and renames it into place, hence a new inode.
    db.Commit();
    ino_t committed = InodeOf(path);
    EXPECT_NE(committed, fresh);
    // With nothing changed, neither Commit nor SaveIndex replaces the file.
    db.Commit();
    db.SaveIndex();
    EXPECT_EQ(InodeOf(path), committed) << "nothing changed since the commit";
    {
        TQDB reader;
        reader.Open(path, TQDBOpenMode::ReadOnly);
        EXPECT_EQ(reader.GetKeyList(), (std::vector<std::string>{"1"}));
    }
    db.SetFileName(path);  // the same name: nothing happens
    EXPECT_TRUE(db.IsOpen());
    db.Close();
    EXPECT_EQ(InodeOf(path), committed);
    // After reopening, a real change makes Close write a replacement again.
    db.SetFileName(path);
    ASSERT_TRUE(db.FindKey("1"));
    db.ChangeItem("changed");
    db.Close();
    EXPECT_NE(InodeOf(path), committed);
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"c.QDB"}))
        << "no working or assembly file is left behind";
}

TEST(TQDB, PasswordIsAskedOnceAndCheckedAgainstTheStoredValue) {
    TempDir dir;
    std::string path = dir.file("p.QDB");
    WriteItems(path, {{"k", "private"}}, "right");
    struct Case {
        const char* answer;
        bool opens;
    } cases[] = {{"right", true}, {"wrong", false}, {"", false}};
    for (const auto& c : cases) {
        TQDB db;
        int asked = 0;
        // The callback supplies the password when a protected file is opened; each case checks it
        // was called exactly once.
        db.OnDemandPassword = [&](TQDB&, std::string& password) {
            ++asked;
            password = c.answer;
        };
        if (c.opens) {
            db.SetFileName(path);
            EXPECT_EQ(db.GetItem(), "private");
        } else {
            // A wrong or empty answer leaves the database closed with no name assigned.
            EXPECT_EQ(FailureText<EQDBInvalidPW>([&] { db.SetFileName(path); }),
                      "The password you have provided is invalid");
            EXPECT_FALSE(db.IsOpen());
            EXPECT_EQ(db.FileName(), "");
        }
        EXPECT_EQ(asked, 1) << c.answer;
    }
    TQDB unasked;
    // Without a callback, no password can be supplied, so opening fails.
    EXPECT_THROW(unasked.SetFileName(path), EQDBInvalidPW);
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"p.QDB"}));
    // Removing the password at the next commit.
    TQDB db;
    // A password set before opening is used without asking.
    db.SetPassword("right");
    db.SetFileName(path);
    db.SetPassword("");
    db.Close();
    // The unprotected container starts with "QDB" and a data length of 7, the bytes of "private",
    // instead of the protected "QPA" header.
    EXPECT_EQ(ReadWholeFile(path).substr(0, 8), Tag("QDB") + Int32(7));
}

TEST(TQDB, FileInAnotherOrderIsStillSearchable) {
    TempDir dir;
    // Ascending instead of descending, as written under some other comparison.
    std::string index = Int32(3) + Entry("a", 0, 1, 0) + Entry("b", 1, 1, 0) + Entry("c", 2, 1, 0);
    WriteTestFile(dir.file("o.QDB"), Container("ABC", index));
    TQDB db;
    db.SetFileName(dir.file("o.QDB"));
    EXPECT_EQ(db.GetKeyList(), (std::vector<std::string>{"a", "b", "c"}));
    // Entry "c" points at offset 2, size 1 of "ABC".
    ASSERT_TRUE(db.FindKey("c"));
    EXPECT_EQ(db.GetItem(), "C");
}

TEST(TQDB, DataSectionNeverGrowsPastSignedOffsets) {
    TempDir dir;
    std::string path = dir.file("full.QDB");
    // A sparse container whose data section is ten bytes short of the largest offset.
    const int64_t data = INT32_MAX - 10;
    std::string index = Int32(1) + Entry("k", 0, 1, 0);
    WriteTestFile(path, Tag("QDB") + Int32(data));
    {
        FILE* f = fopen(path.c_str(), "r+b");
        ASSERT_NE(f, nullptr);
        // The bytes skipped by the seek are never written, so the file is sparse and the payload
        // at offset 0 reads as a zero byte.
        ASSERT_EQ(fseeko(f, 8 + data, SEEK_SET), 0);
        std::string tail = Tag("QIX") + Int32(int64_t(index.size())) + index;
        ASSERT_EQ(fwrite(tail.data(), 1, tail.size(), f), tail.size());
        fclose(f);
    }
    ino_t before = InodeOf(path);
    TQDB db;
    db.SetFileName(path);
    const std::string text = "Unable to extend the file " + path;
    EXPECT_EQ(FailureText<EQDBFileError>([&] { db.AddItem(std::string(11, 'x'), "new"); }), text);
    EXPECT_EQ(FailureText<EQDBFileError>([&] { db.ChangeItem(std::string(11, 'x')); }), text);
    // The failed add and change leave the single entry untouched.
    EXPECT_EQ(db.ItemCount(), 1);
    EXPECT_EQ(db.GetItem(), std::string(1, '\0')) << "the entry still points at its payload";
    db.Close();
    EXPECT_EQ(InodeOf(path), before);
}

TEST(TQDB, OpenDatabaseKeepsItsSnapshotWhenTheContainerIsReplaced) {
    TempDir dir;
    std::string path = dir.file("s.QDB");
    WriteItems(path, {{"a", "first"}, {"b", "second"}});
    TQDB reader;
    // With caching off, every read below must come from the container the reader opened, not from
    // memory.
    reader.Open(path, TQDBOpenMode::ReadOnly);  // a reader takes no lock
    reader.SetCacheSize(0);
    {
        TQDB writer;
        writer.SetFileName(path);
        writer.CompressAll();  // every payload moves
        writer.AddItem("third", "c");
    }
    // The writer has replaced the file, yet the reader still sees the old offsets, payloads and
    // count.
    ASSERT_TRUE(reader.FindKey("b"));
    EXPECT_EQ(reader.GetItem(), "second");
    ASSERT_TRUE(reader.FindKey("a"));
    EXPECT_EQ(reader.GetItem(), "first");
    EXPECT_EQ(reader.ItemCount(), 2);
}

TEST(TQDB, ItemHeadIsThePrefixOfThePlainBytesStoredEitherWay) {
    TempDir dir;
    const std::string item = std::string(3000, 'h') + "tail";
    for (const bool compressed : {false, true}) {
        TQDB db;
        db.SetFileName(dir.file(compressed ? "z.QDB" : "p.QDB"));
        db.AddItem(item, "k");
        if (compressed) db.CompressAll();
        ASSERT_TRUE(db.FindKey("k"));
        const uint64_t requests = db.CacheStats().Requests;
        std::string head;
        // The limits are 0, 10, 3003 and 3104 against 3004 bytes; a limit past the end gives the
        // whole item.
        for (const size_t limit : {size_t{0}, size_t{10}, item.size() - 1, item.size() + 100}) {
            db.GetItemHead(limit, head);
            EXPECT_EQ(head, item.substr(0, limit)) << compressed << " " << limit;
        }
        EXPECT_EQ(db.CacheStats().Requests, requests) << "the cache is left alone";
    }
}

TEST(TQDB, SymlinkedContainerIsReplacedInItsTargetsFolder) {
    for (const bool journaled : {false, true}) {
        SCOPED_TRACE(journaled);
        TempDir dir;
        std::filesystem::create_directory(dir.file("real"));
        std::filesystem::create_directory(dir.file("links"));
        const std::string target = dir.file("real/box.QDB");
        const std::string link = dir.file("links/box.QDB");
        WriteItems(target, {{"a", "first"}});
        // A relative link: links/box.QDB resolves to real/box.QDB.
        std::filesystem::create_symlink("../real/box.QDB", link);
        {
            TQDB db;
            db.SetJournaled(journaled);
            db.SetFileName(link);
            EXPECT_EQ(db.FileName(), link);
            db.AddItem("second", "b");
            db.Commit();
            EXPECT_EQ(db.HasJournal(), journaled);
            // The journal, when there is one, lives next to the target, never next to the link.
            EXPECT_EQ(std::filesystem::exists(JournalFileOf(target)), journaled);
            EXPECT_FALSE(std::filesystem::exists(JournalFileOf(link)));
            db.AddItem("third", "c");
            db.Fold();
        }
        // Commits and Fold replace the target file in real/, so the link itself survives as a
        // link.
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        TQDB db;
        db.Open(target, TQDBOpenMode::ReadOnly);
        EXPECT_EQ(db.GetKeyList(), (std::vector<std::string>{"a", "b", "c"}));
    }
}
