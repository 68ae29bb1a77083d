// Exact bytes of containers written and read by the engine, built by hand field by field.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/AtomicFile.h"
#include "qdb/QdbBytes.h"
#include "qdb/QdbCipher.h"
#include "qdb/QdbContainer.h"
#include "qdb/QdbFixture.h"
#include "qdb/QdbSealedBytes.h"
#include "qdb/TQDB.h"
#include "support/TempDir.h"

using namespace qdbtest;

namespace {

// Enciphers `bytes` with the password's key, one CipherPiece call per listed piece. The pieces
// must cover the whole string.
std::string Enciphered(std::string bytes, const std::string& password,
                       std::initializer_list<size_t> pieces) {
    TQDBKey key = PasswordKey(password);
    size_t at = 0;
    for (size_t n : pieces) {
        CipherPiece(reinterpret_cast<uint8_t*>(bytes.data()) + at, n, key);
        at += n;
    }
    EXPECT_EQ(at, bytes.size());
    return bytes;
}

// The older password block is the "QPW" tag followed by the twenty-byte check value.
std::string PasswordBlock(const std::string& password) {
    TQDBKey check = PasswordCheckValue(PasswordKey(password));
    return Tag("QPW") + std::string(reinterpret_cast<const char*>(check.data()), check.size());
}

}  // namespace

TEST(QdbFormat, NewContainerIsThe21ByteEmptyOne) {
    TempDir dir;
    {
        TQDB db;
        db.SetFileName(dir.file("box"));
        // SetFileName appends ".QDB" to a name without an extension. An empty container is written
        // for a file that does not exist yet.
        EXPECT_EQ(db.FileName(), dir.file("box.QDB"));
        EXPECT_EQ(db.ItemCount(), 0);
    }
    // 21 bytes: the QDB tag and a data length of 0, the QIX tag and an index length of 5, then a
    // count of 0 and one zero byte.
    std::string expected = Tag("QDB") + Int32(0) + Tag("QIX") + Int32(5) + Int32(0) + '\0';
    ASSERT_EQ(expected.size(), 21u);
    EXPECT_EQ(ReadWholeFile(dir.file("box.QDB")), expected);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("box.QDB").c_str(), &st), 0);
    // The file is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(QdbFormat, ItemsAreWrittenWithTheIndexInDescendingOrder) {
    TempDir dir;
    {
        TQDB db;
        db.SetFileName(dir.file("a.QDB"));
        db.AddItem("B", "b");
        db.AddItem("AA", "a");
        db.AddItem("", "C");
    }
    // Payloads are appended in the order of adding ("b" at 0, "a" at 1, "C" empty at 3). The index
    // lists keys descending without regard to case: C, b, a.
    std::string index = Int32(3) + Entry("C", 3, 0, 0) + Entry("b", 0, 1, 0) + Entry("a", 1, 2, 0);
    EXPECT_EQ(ReadWholeFile(dir.file("a.QDB")), Container("BAA", index));
}

TEST(QdbFormat, IndexIsReadAndWrittenBackByteForByte) {
    TempDir dir;
    // Internal entries first, then ordinary ones, each group descending; flag bits beyond
    // the two known ones are kept.
    std::string data = std::string(1, '\1') + "xyz-gap-" + "first" + "second";
    std::string index = Int32(4) + Entry("QDBCaseSensitive", 0, 1, 1) + Entry("beta", 14, 6, 0) +
                        Entry("Zeta", 9, 5, 0x100) + Entry("Alpha", 1, 3, 0);
    std::string path = dir.file("r.QDB");
    WriteTestFile(path, Container(data, index));
    {
        TQDB db;
        db.SetFileName(path);
        // The internal entry's single byte, value 1, turns case sensitivity on. Keys then sort by
        // byte (beta, Zeta, Alpha descending), and GetKeyList leaves the internal entry out.
        EXPECT_TRUE(db.CaseSensitive());
        EXPECT_EQ(db.GetKeyList(), (std::vector<std::string>{"Alpha", "Zeta", "beta"}));
        db.AddItem("temp", "t");
        db.DeleteItem();  // forces the index to be written again
    }
    std::string written = ReadWholeFile(path);
    std::string dataAfter = data + "temp";
    // The deleted item's "temp" stays in the data section, while the index returns byte for byte,
    // including flags 0x100.
    EXPECT_EQ(written, Container(dataAfter, index));
}

TEST(QdbFormat, EmptyIndexSectionsLoad) {
    TempDir dir;
    // A zero count loads as empty with or without a trailing zero byte, and GetItem then throws
    // EQDBNoData.
    for (const std::string& index : {Int32(0), Int32(0) + '\0'}) {
        WriteTestFile(dir.file("e.QDB"), Container("", index));
        TQDB db;
        db.SetFileName(dir.file("e.QDB"));
        EXPECT_EQ(db.ItemCount(), 0);
        EXPECT_THROW(db.GetItem(), EQDBNoData);
    }
}

TEST(QdbFormat, PasswordSealsBothSectionsUnderOneMac) {
    TempDir dir;
    std::string path = dir.file("p.QDB");
    WriteItems(path, {{"k", "hello"}}, "pw429");
    std::string index = Int32(1) + Entry("k", 0, 5, 0);
    std::string written = ReadWholeFile(path);
    // SealedContainer rebuilds the expected file from the password, both plain sections and the
    // written bytes, and the result must equal what was written.
    EXPECT_EQ(written, SealedContainer("pw429", "hello", index, written));
}

TEST(QdbFormat, ScrambledContainerOfOlderFilesIsRead) {
    TempDir dir;
    std::string path = dir.file("p.QDB");
    std::string index = Int32(1) + Entry("k", 0, 5, 0);
    // The older scrambled form: the QDB tag, the QPW block, then each section's length in the
    // clear with its bytes enciphered in one piece.
    WriteTestFile(path, Tag("QDB") + PasswordBlock("pw429") + Int32(5) +
                            Enciphered("hello", "pw429", {5}) + Tag("QIX") +
                            Int32(int64_t(index.size())) +
                            Enciphered(index, "pw429", {index.size()}));
    TQDB db;
    // The password is set before Open so the enciphered sections can be read.
    db.SetPassword("pw429");
    db.Open(path, TQDBOpenMode::ReadOnly);
    EXPECT_EQ(db.GetKeyList(), std::vector<std::string>{"k"});
    EXPECT_EQ(db.GetItem(), "hello");
}

// Pieces are at most 524288 bytes long, so 1048577 bytes give two full pieces and one byte, and
// length 0 gives none.
TEST(QdbFormat, SectionsAreCopiedInPiecesOfTheirClampedLength) {
    struct Case {
        size_t length;
        std::initializer_list<size_t> pieces;
    } cases[] = {{0, {}},
                 {1023, {1023}},
                 {1024, {1024}},
                 {524288, {524288}},
                 {524289, {524288, 1}},
                 {1048577, {524288, 524288, 1}}};
    TempDir dir;
    for (const auto& c : cases) {
        std::string data(c.length, '\0');
        // Bytes vary with position, so a misplaced or misciphered piece changes the result.
        for (size_t i = 0; i < c.length; ++i) data[i] = char(i * 7 + i / 251);
        std::string index = Int32(1) + Entry("all", 0, int32_t(c.length), 0);
        // Each length is tried plain and with a password. The written file must match the plain or
        // the sealed form, and a hand-built file must read back as the data.
        for (const std::string password : {"", "s3cret"}) {
            // Pieces matter to the scrambled form of older files (read only); the sealed
            // form that is written now runs one key stream over each section.
            std::string file = password.empty() ? Container(data, index)
                                                : Tag("QDB") + PasswordBlock(password) +
                                                      Int32(int64_t(c.length)) +
                                                      Enciphered(data, password, c.pieces) +
                                                      Tag("QIX") + Int32(int64_t(index.size())) +
                                                      Enciphered(index, password, {index.size()});
            // A separate file for each length and password, so no case reads another's output.
            std::string written = dir.file("w" + std::to_string(c.length) + password + ".QDB");
            {
                TQDB db;
                db.SetPassword(password);
                db.SetFileName(written);
                db.AddItem(data, "all");
            }
            std::string bytes = ReadWholeFile(written);
            std::string expected =
                password.empty() ? file : SealedContainer(password, data, index, bytes);
            // Comparing with == inside EXPECT_TRUE keeps a failure from printing up to a megabyte
            // of bytes.
            EXPECT_TRUE(bytes == expected) << c.length << " '" << password << "'";
            std::string read = dir.file("r.QDB");
            WriteTestFile(read, file);
            TQDB db;
            db.SetPassword(password);
            db.SetFileName(read);
            // The hand-built file, in the scrambled form when a password is set, must give the
            // data back whole.
            EXPECT_TRUE(db.GetItem() == data) << c.length << " '" << password << "'";
        }
    }
}
