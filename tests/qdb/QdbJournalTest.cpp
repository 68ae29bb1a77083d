// The journal: commits that write what changed, replay, torn tails, foreign journals,
// and one owner per container.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>

#include "app/AtomicFile.h"
#include "qdb/QdbContainer.h"
#include "qdb/QdbSalvage.h"
#include "qdb/TQDB.h"
#include "support/FileSizeLimit.h"
#include "support/JournalBytes.h"
#include "support/TempDir.h"

namespace {

using Step = std::function<void(TQDB&)>;

// AddItem takes the bytes first and the key second.
void Add(TQDB& db, const std::string& key, const std::string& bytes) { db.AddItem(bytes, key); }
// FindKey selects the item that ChangeItem then acts on. A failed ASSERT only returns from this
// helper, but it still fails the test.
void Change(TQDB& db, const std::string& key, const std::string& bytes) {
    ASSERT_TRUE(db.FindKey(key));
    db.ChangeItem(bytes);
}
void Delete(TQDB& db, const std::string& key) {
    ASSERT_TRUE(db.FindKey(key));
    db.DeleteItem();
}

// The container is opened read-only and the map is built from its key list. FindKey must select
// each key before GetItem reads it. The tests below rely on such a reader seeing committed journal
// records too.
std::map<std::string, std::string> Contents(const std::string& path,
                                            const std::string& password = "") {
    TQDB db;
    db.SetPassword(password);
    db.Open(path, TQDBOpenMode::ReadOnly);
    std::map<std::string, std::string> items;
    for (const auto& key : db.GetKeyList()) {
        db.FindKey(key);
        items[key] = db.GetItem();
    }
    return items;
}

// The container's data and index sections as they read (deciphered when protected).
std::string PlainSections(const std::string& path, const std::string& password) {
    // SplitContainer takes the password by non-const reference, so a copy is passed.
    std::string given = password;
    TSplitContainer split = SplitContainer(path, given, nullptr);
    // This reads `size` bytes at offset `base` of the split's descriptor; a short read fails the
    // test but still returns the buffer.
    auto read = [](const TFd& fd, int64_t base, int64_t size) {
        std::string bytes(size_t(size), '\0');
        EXPECT_TRUE(ReadAt(fd.get(), bytes.data(), bytes.size(), base));
        return bytes;
    };
    // The separator keeps the data and index sections apart, so they compare as one string.
    return read(split.Data, split.DataBase, split.DataSize) + "\n--\n" +
           read(split.Index, split.IndexBase, split.IndexSize);
}

// Every step runs and commits on its own.
void RunSteps(const std::string& path, const std::vector<Step>& steps, bool journaled,
              const std::string& password) {
    TQDB db;
    db.SetJournaled(journaled);
    db.SetPassword(password);
    db.SetFileName(path);
    for (const auto& step : steps) {
        step(db);
        db.Commit();
    }
    db.Fold();
    db.Close();
}

// The name feeds SCOPED_TRACE, and an empty password means an unprotected container.
struct Sequence {
    const char* name;
    std::string password;
    std::vector<Step> steps;
};

std::vector<Sequence> Sequences() {
    // The 70000 identical bytes compress well, and changing the item to "short" then shrinks it.
    // The sequences cover adds out of key order, shorter and longer changes, and a delete followed
    // by a re-add of the same key.
    std::string big(70000, 'b');
    return {
        {"adds", "", {[](TQDB& d) { Add(d, "k2", "two"); }, [](TQDB& d) { Add(d, "k1", "one"); }}},
        {"change shorter, longer, delete",
         "",
         {[](TQDB& d) { Add(d, "a", "alpha alpha"); }, [](TQDB& d) { Add(d, "b", "beta"); },
          [](TQDB& d) { Change(d, "a", "al"); }, [](TQDB& d) { Change(d, "b", "beta beta beta"); },
          [](TQDB& d) { Delete(d, "a"); }, [](TQDB& d) { Add(d, "a", "again"); }}},
        {"compressed",
         "",
         {[](TQDB& d) { d.SetCompression(true); }, [big](TQDB& d) { Add(d, "x", big); },
          [](TQDB& d) { Change(d, "x", "short"); }}},
        {"protected",
         "secret",
         {[](TQDB& d) { Add(d, "p", "plain text never on disk"); },
          [](TQDB& d) { Change(d, "p", "changed"); }, [](TQDB& d) { Add(d, "q", "more"); }}},
        {"protected, compressed",
         "secret",
         {[](TQDB& d) { d.SetCompression(true); }, [big](TQDB& d) { Add(d, "p", big); },
          [](TQDB& d) { Change(d, "p", "short"); }, [](TQDB& d) { Add(d, "q", "more"); },
          [](TQDB& d) { Delete(d, "q"); }}},
    };
}

}  // namespace

// The same steps run once committing straight to the container and once through the journal. After
// the journal is folded, both must hold the same sections.
TEST(QdbJournal, FoldedContainerIsTheOneWrittenWithoutJournal) {
    for (const auto& sequence : Sequences()) {
        SCOPED_TRACE(sequence.name);
        TempDir dir;
        // Both start from the same container with items, so the journal has a base.
        for (const char* name : {"plain.QDB", "journal.QDB"}) {
            // The password is set after the base item is added, and leaving the scope writes the
            // container. Both files therefore start alike, protected when a password is given.
            TQDB db;
            db.SetFileName(dir.file(name));
            db.AddItem("base item", "base");
            db.SetPassword(sequence.password);
        }
        RunSteps(dir.file("plain.QDB"), sequence.steps, false, sequence.password);
        RunSteps(dir.file("journal.QDB"), sequence.steps, true, sequence.password);
        if (sequence.password.empty()) {
            EXPECT_EQ(ReadWholeFile(dir.file("journal.QDB")), ReadWholeFile(dir.file("plain.QDB")));
        }
        // A sealed container differs in its salt and nonces at every write: its sections
        // are compared as they read.
        EXPECT_EQ(PlainSections(dir.file("journal.QDB"), sequence.password),
                  PlainSections(dir.file("plain.QDB"), sequence.password));
        // Folding removes the journal file.
        EXPECT_FALSE(std::filesystem::exists(JournalFileOf(dir.file("journal.QDB"))));
    }
}

// A journaled commit must leave the container's bytes untouched, while a read-only opener still
// sees the committed items by replaying the journal.
TEST(QdbJournal, CommitAppendsToTheJournalAndOpeningReplaysIt) {
    for (const auto& sequence : Sequences()) {
        SCOPED_TRACE(sequence.name);
        TempDir dir;
        const std::string path = dir.file("box.QDB");
        {
            TQDB db;
            db.SetFileName(path);
            db.AddItem("base item", "base");
            db.SetPassword(sequence.password);
        }
        const std::string before = ReadWholeFile(path);
        std::map<std::string, std::string> expected;
        {
            TQDB db;
            db.SetJournaled(true);
            db.SetPassword(sequence.password);
            db.SetFileName(path);
            for (const auto& step : sequence.steps) {
                step(db);
                db.Commit();
            }
            // This item is never committed, so the reader opened below, while this writer is still
            // open, must not see it.
            db.AddItem("never committed", "zz-lost");
            EXPECT_EQ(ReadWholeFile(path), before);  // the container is not rewritten
            // What a crash leaves: the committed state only.
            expected = Contents(path, sequence.password);
            EXPECT_EQ(expected.count("zz-lost"), 0u);
            EXPECT_EQ(expected.count("base"), 1u);
        }
        // The close committed the last item too.
        EXPECT_EQ(Contents(path, sequence.password).size(), expected.size() + 1);
    }
}

// A protected container is created first, so the journal written next belongs to a sealed
// container. Neither the item text nor its key may appear in the journal, yet reading back with
// the password returns the item.
TEST(QdbJournal, ProtectedJournalHoldsNoPlainText) {
    TempDir dir;
    const std::string path = dir.file("box.QDB");
    {
        TQDB db;
        db.SetFileName(path);
        db.SetPassword("secret");
    }
    TQDB db;
    db.SetJournaled(true);
    db.SetPassword("secret");
    db.SetFileName(path);
    db.AddItem("a very private message text", "private-key-name");
    db.Commit();
    const std::string journal = ReadWholeFile(JournalFileOf(path));
    EXPECT_EQ(journal.find("private message"), std::string::npos);
    EXPECT_EQ(journal.find("private-key-name"), std::string::npos);
    EXPECT_EQ(Contents(path, "secret").at("private-key-name"), "a very private message text");
}

TEST(QdbJournal, TruncatedAtEveryByteOfTheLastRecordOpensWithACommittedState) {
    TempDir dir;
    const std::string path = dir.file("box.QDB");
    std::string journal;
    size_t lastCommitStart = 0;
    {
        TQDB db;
        db.SetJournaled(true);
        db.SetFileName(path);
        db.AddItem("first", "k1");
        db.Commit();
        // The journal's size after the first commit is where the second commit's records begin.
        // Cutting from there to the full length tries every prefix of that commit.
        lastCommitStart = ReadWholeFile(JournalFileOf(path)).size();
        db.AddItem("second", "k2");
        db.FindKey("k1");
        db.ChangeItem("1st");
        db.Commit();
        journal = ReadWholeFile(JournalFileOf(path));
    }
    const std::map<std::string, std::string> older{{"k1", "first"}};
    const std::map<std::string, std::string> newer{{"k1", "1st"}, {"k2", "second"}};
    for (size_t cut = lastCommitStart; cut <= journal.size(); ++cut) {
        SCOPED_TRACE(cut);
        // Each round rewrites the journal from the saved bytes, so earlier rounds leave no trace.
        WriteTestFile(JournalFileOf(path), journal.substr(0, cut));
        // Only the whole journal holds the second commit's closing record. Any shorter cut must
        // fall back to the state after the first commit, {k1: first}.
        EXPECT_EQ(Contents(path), cut == journal.size() ? newer : older);
        // A writer cuts the torn tail off and goes on from the last commit.
        TQDB db;
        db.SetJournaled(true);
        db.SetFileName(path);
        EXPECT_EQ(db.TakeNotice(), "");  // a torn tail is no damage
        db.AddItem("third", "k3");
        db.Commit();
        // A torn tail is cut without being kept as a .damaged copy.
        EXPECT_FALSE(std::filesystem::exists(JournalFileOf(path) + ".damaged"));
        auto after = Contents(path);
        EXPECT_EQ(after.at("k3"), "third");
        // k3 adds exactly one item to whichever committed state the cut left.
        EXPECT_EQ(after.size(), (cut == journal.size() ? newer : older).size() + 1);
        // After closing, the journal is removed so the next round starts again from the saved
        // prefix alone.
        db.Close();
        ::unlink(JournalFileOf(path).c_str());
    }
}

// Each container gets its own item folded in and then one journaled commit. Box's journal is then
// replaced by other's, so a journal that does not match its container has to be detected.
TEST(QdbJournal, JournalOfAnotherContainerIsSetAsideWithANotice) {
    TempDir dir;
    const std::string path = dir.file("box.QDB");
    const std::string other = dir.file("other.QDB");
    for (const auto& name : {path, other}) {
        TQDB db;
        db.SetJournaled(true);
        db.SetFileName(name);
        // The item bytes are the path, so the two folded containers differ.
        db.AddItem(name, "folded");
        db.Fold();  // the containers differ (two empty ones are alike to a journal)
        db.AddItem(name, "k");
        db.Commit();
    }
    ::unlink(JournalFileOf(path).c_str());
    ::rename(JournalFileOf(other).c_str(), JournalFileOf(path).c_str());
    TQDB db;
    db.SetJournaled(true);
    db.SetFileName(path);
    // Only the folded item is seen: the foreign journal's commit is not applied. The journal is
    // moved aside as .unapplied with a notice.
    EXPECT_EQ(db.GetKeyList(), std::vector<std::string>{"folded"});
    EXPECT_NE(db.TakeNotice().find("does not belong to it"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(JournalFileOf(path) + ".unapplied"));
    EXPECT_FALSE(std::filesystem::exists(JournalFileOf(path)));
}

// While `owner` holds the container, a second writer's SetFileName throws EQDBFileError with this
// exact message, and the object stays closed. Read-only opens are not blocked. Once the owner
// closes, the same object opens the container.
TEST(QdbJournal, SecondWriterWaitsThenFailsNamingTheContainer) {
    TempDir dir;
    const std::string path = dir.file("box.QDB");
    TQDB owner;
    owner.SetFileName(path);
    owner.AddItem("x", "k");
    owner.Fold();  // the lock follows the container to its new file
    TQDB second;
    try {
        second.SetFileName(path);
        FAIL() << "opened a container that is in use";
    } catch (const EQDBFileError& e) {
        EXPECT_EQ(std::string(e.what()), path + " is in use by another Post Rider process");
    }
    EXPECT_FALSE(second.IsOpen());
    TQDB reader;
    // The writer lock does not stop a read-only open.
    reader.Open(path, TQDBOpenMode::ReadOnly);
    EXPECT_EQ(reader.ItemCount(), 1);
    owner.Close();
    second.SetFileName(path);
    EXPECT_EQ(second.ItemCount(), 1);
}

TEST(QdbJournal, ZeroFilledTailIsCutLikeATornOne) {
    TempDir dir;
    const std::string path = dir.file("box.QDB");
    {
        TQDB db;
        db.SetJournaled(true);
        db.SetFileName(path);
        db.AddItem("first", "k1");
        db.Commit();
    }
    // What a crash can leave: the file grew, its last blocks were never written.
    WriteTestFile(JournalFileOf(path),
                  ReadWholeFile(JournalFileOf(path)) + std::string(8192, '\0'));
    TQDB db;
    db.SetJournaled(true);
    db.SetFileName(path);
    // Zeros are treated as a torn tail: no notice, no .damaged copy, and the committed k1 is kept.
    EXPECT_EQ(db.TakeNotice(), "");
    EXPECT_EQ(db.GetKeyList(), std::vector<std::string>{"k1"});
    EXPECT_FALSE(std::filesystem::exists(JournalFileOf(path) + ".damaged"));
}

namespace {

// Ten commits of one item each ("m01" .. "m10"), left in the journal.
void WriteTenCommits(const std::string& path, const std::string& password, bool compressed) {
    TQDB db;
    db.SetJournaled(true);
    db.SetPassword(password);
    db.SetFileName(path);
    db.SetCompression(compressed);
    db.Fold();  // protected from the start, when there is a password
    // Keys m01 … m09 and m10 sort in number order. Each item is about 310 bytes, so every commit
    // is one put record plus its commit record.
    for (int i = 1; i <= 10; ++i) {
        db.AddItem("message " + std::to_string(i) + std::string(300, 'x'),
                   (i < 10 ? "m0" : "m") + std::to_string(i));
        db.Commit();
    }
}

// std::map iterates in key order, so the keys come out sorted.
std::vector<std::string> KeysOf(const std::map<std::string, std::string>& items) {
    std::vector<std::string> keys;
    for (const auto& item : items) keys.push_back(item.first);
    return keys;
}

}  // namespace

TEST(QdbJournal, DamageBeforeLaterCommitsIsToldKeptAsideAndSalvaged) {
    const struct {
        std::string password;
        bool compressed;
    } cases[] = {{"", false}, {"secret", false}, {"", true}};
    for (const auto& [password, compressed] : cases) {
        SCOPED_TRACE(password + (compressed ? " compressed" : ""));
        TempDir dir;
        const std::string path = dir.file("box.QDB");
        const std::string journal = JournalFileOf(path);
        WriteTenCommits(path, password, compressed);
        // The third put, m03, is damaged. The count of 2 checked below shows that replay stops
        // before it, though seven later commits follow.
        const std::string damaged = journaltest::WithDamagedPut(ReadWholeFile(journal), 3);
        WriteTestFile(journal, damaged);

        TQDB reader;
        reader.SetPassword(password);
        reader.Open(path, TQDBOpenMode::ReadOnly);
        EXPECT_EQ(reader.ItemCount(), 2);
        EXPECT_NE(
            reader.TakeNotice().find("later changes could not be applied; they are in " + journal),
            std::string::npos);
        reader.Close();
        EXPECT_EQ(ReadWholeFile(journal), damaged);  // a reader changes nothing

        {
            TQDB writer;
            writer.SetJournaled(true);
            writer.SetPassword(password);
            writer.SetFileName(path);
            // A writer keeps the damaged journal as .damaged, tells where, and cuts the journal
            // back to the last good commit before appending.
            EXPECT_NE(writer.TakeNotice().find("they were kept in " + journal + ".damaged"),
                      std::string::npos);
            writer.AddItem("after the damage", "m11");
            writer.Commit();
        }
        // The kept copy is the damaged journal byte for byte.
        EXPECT_EQ(ReadWholeFile(journal + ".damaged"), damaged);
        {
            TQDB again;  // the journal was cut once the copy was kept: nothing more to tell
            again.SetJournaled(true);
            again.SetPassword(password);
            again.SetFileName(path);
            EXPECT_EQ(again.TakeNotice(), "");
            // The three items are m01, m02 and the m11 committed after the damage.
            EXPECT_EQ(again.ItemCount(), 3);
        }
        // A later writer makes no second copy, because the damage is gone from the journal.
        EXPECT_FALSE(std::filesystem::exists(journal + ".damaged.2"));

        // Salvage combines the container's current items with the commits it can still read in the
        // .damaged copy past the damage. It writes the result to a new file and asks for the
        // password through the callback.
        const TQDBSalvageReport report =
            SalvageDatabase(path, journal + ".damaged", dir.file("salvaged.QDB"),
                            [&](TQDB&, std::string& given) { given = password; });
        EXPECT_EQ(report.Copied, 3);
        EXPECT_EQ(report.Recovered, 7);  // m04 .. m10; the damaged m03 is lost
        // The bytes of the damaged record could not be read and were skipped.
        EXPECT_GT(report.SkippedBytes, 0);
        const auto salvaged = Contents(dir.file("salvaged.QDB"), password);
        EXPECT_EQ(KeysOf(salvaged), (std::vector<std::string>{"m01", "m02", "m04", "m05", "m06",
                                                              "m07", "m08", "m09", "m10", "m11"}));
        EXPECT_EQ(salvaged.at("m07"), "message 7" + std::string(300, 'x'));
        EXPECT_THROW(SalvageDatabase(path, journal + ".damaged", dir.file("salvaged.QDB"), {}),
                     EQDBFileError);  // never over an existing mailbox
    }
}

TEST(QdbJournal, CommitWhoseFoldDoesNotFitStaysInTheJournal) {
    TempDir dir;
    const std::string path = dir.file("box.QDB");
    {
        TQDB db;
        db.SetFileName(path);
        // The container starts with a single 3 MiB item.
        db.AddItem(std::string(3 << 20, 'o'), "old");
    }
    const std::string container = ReadWholeFile(path);
    TQDB db;
    db.SetJournaled(true);
    db.SetFileName(path);
    {
        // The journal's append fits; the container rewritten with it would not.
        FileSizeLimit nearlyFull(container.size() + (1 << 20));
        db.AddItem(std::string((1 << 20) + 4096, 'n'), "new");
        // Commit does not throw. The notice names the full drive and the journal that still holds
        // the change, the container is unchanged, and a reader sees both items through the
        // journal.
        EXPECT_NO_THROW(db.Commit());
        const std::string notice = db.TakeNotice();
        EXPECT_NE(notice.find("The drive is full"), std::string::npos) << notice;
        EXPECT_NE(notice.find(JournalFileOf(path)), std::string::npos) << notice;
        EXPECT_EQ(ReadWholeFile(path), container);
        EXPECT_EQ(KeysOf(Contents(path)), (std::vector<std::string>{"new", "old"}));
        // The next commit does not try again at once.
        db.AddItem("small", "next");
        EXPECT_NO_THROW(db.Commit());
        EXPECT_EQ(db.TakeNotice(), "");
    }
    db.Fold();  // with room again
    // A successful fold removes the journal.
    EXPECT_FALSE(std::filesystem::exists(JournalFileOf(path)));
    db.Close();
    EXPECT_EQ(KeysOf(Contents(path)), (std::vector<std::string>{"new", "next", "old"}));
}
