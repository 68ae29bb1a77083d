// A password protects: nothing readable or repeated on disk, every changed byte found, the
// journal sealed like its container, and the scrambled files of older versions read and
// rewritten sealed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <unordered_set>

#include "app/AtomicFile.h"
#include "qdb/QdbCipher.h"
#include "qdb/QdbFixture.h"
#include "qdb/QdbJournal.h"
#include "qdb/QdbSealedBytes.h"
#include "qdb/TQDB.h"
#include "support/TempDir.h"

using namespace qdbtest;

namespace {

using Items = std::map<std::string, std::string>;

// The phrase is 60 characters long, and "harbour" is searched for in raw file bytes to spot plain
// text.
const std::string kPhrase = "Quarterly figures for the harbour board, not for the press. ";

// The result is `times` copies of the phrase: Repeated(3) is 180 characters and Repeated(30) is
// 1800.
std::string Repeated(size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += kPhrase;
    return text;
}

// The helper opens read-only with the given password and maps each key to its item, selecting each
// key with FindKey before GetItem.
Items Contents(const std::string& path, const std::string& password) {
    TQDB db;
    db.SetPassword(password);
    db.Open(path, TQDBOpenMode::ReadOnly);
    Items items;
    for (const auto& key : db.GetKeyList()) {
        db.FindKey(key);
        items[key] = db.GetItem();
    }
    return items;
}

// Whether any run of n bytes occurs twice.
bool HasRepeatedRun(const std::string& bytes, size_t n) {
    // The views point into `bytes`, which outlives the set. The first window that is already in
    // the set means some run of n bytes occurs twice.
    std::unordered_set<std::string_view> seen;
    for (size_t at = 0; at + n <= bytes.size(); ++at) {
        if (!seen.insert(std::string_view(bytes).substr(at, n)).second) return true;
    }
    return false;
}

// The result is only as long as the shorter input.
std::string Xor(const std::string& a, const std::string& b) {
    std::string out(std::min(a.size(), b.size()), '\0');
    for (size_t i = 0; i < out.size(); ++i) out[i] = char(a[i] ^ b[i]);
    return out;
}

// The scrambled form of older files, built with its piece cipher (sections and record
// parts under 1024 bytes are one piece each).
std::string Scrambled(std::string bytes, const std::string& password) {
    // The whole buffer is ciphered as one piece, so callers keep each part under 1024 bytes.
    CipherPiece(reinterpret_cast<uint8_t*>(bytes.data()), bytes.size(), PasswordKey(password));
    return bytes;
}

// The older layout is the QDB tag, the QPW tag, a 20-byte password check value, then the data
// length, scrambled data, the QIX tag, the index length and the scrambled index. Each section is
// scrambled on its own from its first byte.
std::string ScrambledContainer(const std::string& password, const std::string& data,
                               const std::string& index) {
    TQDBKey check = PasswordCheckValue(PasswordKey(password));
    return Tag("QDB") + Tag("QPW") + std::string(reinterpret_cast<const char*>(check.data()), 20) +
           Int32(int64_t(data.size())) + Scrambled(data, password) + Tag("QIX") +
           Int32(int64_t(index.size())) + Scrambled(index, password);
}

// The header is a 4-byte tag, Int32(1), the container's size as Int64 and its check as Int32: 20
// bytes in all. It ties a journal to one container state.
std::string JournalHeader(const std::string& containerPath) {
    int fd = ::open(containerPath.c_str(), O_RDONLY | O_CLOEXEC);
    TContainerId id = ReadContainerId(fd, containerPath);
    ::close(fd);
    return Tag("QDJ") + Int32(1) + Int64(id.Size) + Int32(id.Check);
}

// The records of a journal after its 20-byte header.
std::vector<std::string> Records(const std::string& journal) {
    // Each record has a 12-byte head (4-byte tag, 4-byte length, 4-byte checksum) followed by
    // `length` body bytes. The loop stops when fewer than 12 bytes remain.
    std::vector<std::string> records;
    for (size_t at = 20; at + 12 <= journal.size();) {
        uint32_t length = 0;
        // The length is read little-endian, shifting in the highest byte first. For example, bytes
        // 10 00 00 00 give 16.
        for (int i = 3; i >= 0; --i) length = length << 8 | uint8_t(journal[at + 4 + i]);
        records.push_back(journal.substr(at, 12 + length));
        at += 12 + length;
    }
    return records;
}

// The record with `change` applied to its body and its checksum made to match, so only
// the seal can tell.
std::string Altered(const std::string& record, const std::function<void(std::string&)>& change) {
    // The head is rebuilt with the new body length and a fresh CRC-32, so the framing checks still
    // pass.
    std::string body = record.substr(12);
    change(body);
    return record.substr(0, 4) + Int32(int64_t(body.size())) + Crc32(body) + body;
}

// Open must throw an EQDBError with exactly `text` and leave the object closed.
void ExpectRefused(const std::string& path, const std::string& password, const std::string& text) {
    TQDB db;
    db.SetPassword(password);
    try {
        db.Open(path, TQDBOpenMode::ReadOnly);
        ADD_FAILURE() << "opened";
    } catch (const EQDBError& e) {
        EXPECT_EQ(std::string(e.what()), text);
    }
    EXPECT_FALSE(db.IsOpen());
}

}  // namespace

// The expected journal is rebuilt from the documented layout and compared byte for byte. Only the
// random nonces are taken from the file; the keys come from scrypt over the password and the
// container's 16-byte salt.
TEST(QdbSeal, JournalRecordsHoldTheDocumentedBytes) {
    TempDir dir;
    const std::string path = dir.file("box.QDB");
    WriteItems(path, {{"base", "base"}}, "pw");
    {
        TQDB db;
        db.SetJournaled(true);
        db.SetPassword("pw");
        db.SetFileName(path);
        db.AddItem("journal payload", "key");
        db.Commit();
    }
    const std::string journal = ReadWholeFile(JournalFileOf(path));
    SealKeys keys = Scrypt("pw", ReadWholeFile(path).substr(kSaltAt, 16));
    const std::string header = JournalHeader(path);
    // The fields are the key length and key, the data offset 4 (right after the 4-byte "base"
    // item), the payload length 15 and a 0.
    const std::string fields = Int32(3) + "key" + Int32(4) + Int32(15) + Int32(0);
    const std::string fieldsNonce = journal.substr(20 + 12, 16);
    const std::string payloadNonce = journal.substr(20 + 12 + 16 + fields.size(), 16);
    std::string put = fieldsNonce + AesCtr(keys.cipher, fieldsNonce, fields) + payloadNonce +
                      AesCtr(keys.cipher, payloadNonce, "journal payload");
    // The seal covers the journal header, the record's offset (20, the first record) and its tag,
    // so a record cannot be moved or relabelled unnoticed.
    put += Hmac(keys.mac, header + Int64(20) + Tag("JPT") + put);
    // The commit record starts after the header, the put's 12-byte head and its body. The commit's
    // Int64(19) is the data end, 4 + 15.
    const int64_t commitAt = 20 + 12 + int64_t(put.size());
    std::string commit = Int64(19);
    commit += Hmac(keys.mac, header + Int64(commitAt) + Tag("JCM") + commit);
    EXPECT_EQ(journal, header + Record("JPT", put) + Record("JCM", commit));
}

TEST(QdbSeal, NothingReadableAndNoKeyStreamTwice) {
    TempDir dir;
    const std::string path = dir.file("box.QDB");
    const std::string text = Repeated(30);
    const size_t n = text.size();
    WriteItems(path, {{"a", text}, {"b", text}}, "pw");
    const std::string first = ReadWholeFile(path);
    EXPECT_EQ(first.find("harbour"), std::string::npos);
    // The key stream that known data reveals deciphers nothing else: not the index...
    const std::string keyStream = Xor(first.substr(kDataLengthAt + 4, 2 * n), text + text);
    const std::string index =
        Int32(2) + Entry("b", int32_t(n), int32_t(n), 0) + Entry("a", 0, int32_t(n), 0);
    // The index starts 8 bytes past the data, after its tag and length. If the index used the same
    // key stream, XOR would turn it back into the plain entries.
    const std::string storedIndex = first.substr(kDataLengthAt + 4 + 2 * n + 8);
    ASSERT_EQ(storedIndex.size(), index.size());
    EXPECT_NE(Xor(storedIndex, keyStream), index);
    // ...nor the same data written again: the key is kept, the nonces are new.
    {
        TQDB db;
        db.SetPassword("pw");
        db.SetFileName(path);
        db.FindKey("a");
        db.ChangeItem(text);
    }
    const std::string second = ReadWholeFile(path);
    EXPECT_EQ(second.substr(kSaltAt, 16), first.substr(kSaltAt, 16));
    EXPECT_NE(second.substr(kDataNonceAt, 32), first.substr(kDataNonceAt, 32));
    EXPECT_NE(Xor(second.substr(kDataLengthAt + 4, 2 * n), keyStream), text + text);
    // ...nor a journal record of the same text.
    TQDB db;
    db.SetJournaled(true);
    db.SetPassword("pw");
    db.SetFileName(path);
    for (const char* key : {"c", "d"}) {
        db.AddItem(text, key);
        db.Commit();
    }
    const std::string journal = ReadWholeFile(JournalFileOf(path));
    EXPECT_EQ(journal.find("harbour"), std::string::npos);
    // The same 1800-character text was committed twice, yet no 32-byte run repeats. Neither plain
    // text nor a reused key stream shows up in the journal.
    EXPECT_FALSE(HasRepeatedRun(journal, 32));
    EXPECT_EQ(Contents(path, "pw"), (Items{{"a", text}, {"b", text}, {"c", text}, {"d", text}}));
}

TEST(QdbSeal, AChangedByteOfTheContainerIsFound) {
    TempDir dir;
    const std::string path = dir.file("box.QDB");
    WriteItems(path, {{"a", Repeated(3)}}, "pw");
    const std::string good = ReadWholeFile(path);
    const std::string notValid = "The file " + path + " is not a valid QDB file";
    const std::string wrongPassword = "The password you have provided is invalid";
    // `flip` toggles the lowest bit of one byte; `put` overwrites four bytes with an Int32.
    const auto flip = [](size_t at) { return [at](std::string& b) { b[at] = char(b[at] ^ 1); }; };
    const auto put = [](size_t at, int32_t v) {
        return [at, v](std::string& b) { b.replace(at, 4, Int32(v)); };
    };
    struct Case {
        const char* name;
        std::function<void(std::string&)> change;
        std::string text;
    } cases[] = {
        {"salt", flip(kSaltAt + 3), wrongPassword},
        {"check value", flip(kCheckAt + 31), wrongPassword},
        {"cost past the bound", put(12, 22), notValid},
        {"block size past the bound", put(16, INT32_MAX), notValid},
        {"data nonce", flip(kDataNonceAt), notValid},
        {"index nonce", flip(kIndexNonceAt + 15), notValid},
        {"mac", flip(kMacAt + 31), notValid},
        {"data byte", flip(kDataLengthAt + 4 + 10), notValid},
        {"index byte", flip(good.size() - 1), notValid},
        {"data length", put(kDataLengthAt, int32_t(Repeated(3).size()) - 1), notValid},
        {"cut short", [](std::string& b) { b.pop_back(); }, notValid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        c.change(bytes);
        WriteTestFile(path, bytes);
        ExpectRefused(path, "pw", c.text);
    }
    // The unaltered file still opens, and "Pw" differs in case from "pw", so it is refused as a
    // wrong password.
    WriteTestFile(path, good);
    EXPECT_EQ(Contents(path, "pw").at("a"), Repeated(3));
    ExpectRefused(path, "Pw", wrongPassword);
}

TEST(QdbSeal, ChangedJournalRecordsAreNotApplied) {
    TempDir dir;
    const std::string path = dir.file("box.QDB");
    WriteItems(path, {{"base", "base item"}}, "pw");
    {
        TQDB db;
        db.SetJournaled(true);
        db.SetPassword("pw");
        db.SetFileName(path);
        db.AddItem("first", "k1");
        db.Commit();
        db.AddItem(kPhrase, "k2");
        db.Commit();
    }
    const std::string journal = ReadWholeFile(JournalFileOf(path));
    // The journal holds four records: two puts, each followed by its commit.
    const std::vector<std::string> r = Records(journal);
    ASSERT_EQ(r.size(), 4u);  // put k1, commit, put k2, commit
    const std::string header = journal.substr(0, 20);
    // `flipBeforeMac` changes the byte just before the trailing 32 bytes; `flipMac` changes the
    // last byte of the seal. Altered fixes the checksum, so only the seal can reject either
    // change.
    const auto flipBeforeMac = [](std::string& body) { body[body.size() - 33] ^= 1; };
    const auto flipMac = [](std::string& body) { body.back() ^= 1; };
    struct Case {
        const char* name;
        std::string journal;
        Items expected;
    } cases[] = {
        {"payload byte",
         header + r[0] + r[1] + Altered(r[2], flipBeforeMac) + r[3],
         {{"base", "base item"}, {"k1", "first"}}},
        {"commit's seal",
         header + r[0] + r[1] + r[2] + Altered(r[3], flipMac),
         {{"base", "base item"}, {"k1", "first"}}},
        {"first commit taken out", header + r[2] + r[3], {{"base", "base item"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteTestFile(JournalFileOf(path), c.journal);
        TQDB db;
        db.SetPassword("pw");
        db.Open(path, TQDBOpenMode::ReadOnly);
        // Later records that hold are kept aside for salvage, as after any damage.
        EXPECT_EQ(db.TakeNotice().substr(0, path.size() + 92),
                  "The journal of " + path +
                      " was changed after it was written; its changes from there on were not "
                      "applied");
        EXPECT_EQ(Contents(path, "pw"), c.expected);
    }
}

TEST(QdbSeal, ScrambledMailboxOfOlderFilesOpensAndIsRewrittenSealed) {
    TempDir dir;
    const std::string path = dir.file("old.QDB");
    const std::string secret = "the harbour board";
    // The old container holds one 9-byte item. The journal's put scrambles its fields and payload
    // as separate pieces, with the new item at data offset 9. The commit marks the data end at 9
    // plus the secret's length.
    WriteTestFile(path,
                  ScrambledContainer("old pw", "base item", Int32(1) + Entry("base", 0, 9, 0)));
    const std::string fields =
        Int32(2) + "k1" + Int32(9) + Int32(int32_t(secret.size())) + Int32(0);
    WriteTestFile(JournalFileOf(path),
                  JournalHeader(path) +
                      Record("JPT", Scrambled(fields, "old pw") + Scrambled(secret, "old pw")) +
                      Record("JCM", Int64(9 + int64_t(secret.size()))));
    const std::string container = ReadWholeFile(path);
    const std::string journal = ReadWholeFile(JournalFileOf(path));
    const Items items{{"base", "base item"}, {"k1", secret}};

    ExpectRefused(path, "wrong", "The password you have provided is invalid");
    // A read-only open with the old password replays the old-format journal. Neither open, refused
    // or read-only, changes any file.
    EXPECT_EQ(Contents(path, "old pw"), items);
    EXPECT_EQ(ReadWholeFile(path), container) << "read-only and refused opens change nothing";
    EXPECT_EQ(ReadWholeFile(JournalFileOf(path)), journal);

    TQDB db;
    // The password is supplied when SetFileName asks for it. The container is then rewritten in
    // the sealed format, with the QPA tag, no plain text and the journal folded in.
    db.OnDemandPassword = [](TQDB&, std::string& password) { password = "old pw"; };
    db.SetFileName(path);
    // Rewritten as soon as the password was entered, with the journal folded in.
    const std::string sealed = ReadWholeFile(path);
    EXPECT_EQ(sealed.substr(0, 8), Tag("QDB") + Tag("QPA"));
    EXPECT_EQ(sealed.find("harbour"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(JournalFileOf(path)));
    EXPECT_EQ(Contents(path, "old pw"), items);
    // A new password seals it anew.
    db.SetPassword("new pw");
    db.Commit();
    EXPECT_EQ(Contents(path, "new pw"), items);
    ExpectRefused(path, "old pw", "The password you have provided is invalid");
}

TEST(QdbSeal, CompressedProtectedMailboxRoundTrips) {
    TempDir dir;
    const std::string path = dir.file("box.QDB");
    const Items items{{"big", Repeated(2000)}, {"small", "a short one"}};
    WriteItems(path, {{"small", "a short one"}}, "pw");
    // In round 0 the large item goes to the journal. In round 1 CompressAll returns an empty
    // result and the commit folds everything, removing the journal.
    for (int round = 0; round < 2; ++round) {
        TQDB db;
        db.SetJournaled(true);
        db.SetPassword("pw");
        db.SetFileName(path);
        if (round == 0) {
            db.AddItem(Repeated(2000), "big");
            db.Commit();  // to the journal
        } else {
            EXPECT_TRUE(db.CompressAll().empty());
            db.Commit();  // folded
            EXPECT_FALSE(std::filesystem::exists(JournalFileOf(path)));
        }
        EXPECT_EQ(Contents(path, "pw"), items) << round;
    }
    const std::string bytes = ReadWholeFile(path);
    EXPECT_EQ(bytes.find("harbour"), std::string::npos);
    // Repeated(2000) is 120000 characters, so the sealed file must come in under 30000 bytes. That
    // shows compression happens before sealing.
    EXPECT_LT(bytes.size(), Repeated(2000).size() / 4);
}
