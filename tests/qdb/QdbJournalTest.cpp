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
#include "qdb/TQDB.h"
#include "support/TempDir.h"

namespace {

using Step = std::function<void(TQDB&)>;

void Add(TQDB& db, const std::string& key, const std::string& bytes) { db.AddItem(bytes, key); }
void Change(TQDB& db, const std::string& key, const std::string& bytes) {
    ASSERT_TRUE(db.FindKey(key));
    db.ChangeItem(bytes);
}
void Delete(TQDB& db, const std::string& key) {
    ASSERT_TRUE(db.FindKey(key));
    db.DeleteItem();
}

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
    std::string given = password;
    TSplitContainer split = SplitContainer(path, given, nullptr);
    auto read = [](const TFd& fd, int64_t base, int64_t size) {
        std::string bytes(size_t(size), '\0');
        EXPECT_TRUE(ReadAt(fd.get(), bytes.data(), bytes.size(), base));
        return bytes;
    };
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

struct Sequence {
    const char* name;
    std::string password;
    std::vector<Step> steps;
};

std::vector<Sequence> Sequences() {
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

TEST(QdbJournal, FoldedContainerIsTheOneWrittenWithoutJournal) {
    for (const auto& sequence : Sequences()) {
        SCOPED_TRACE(sequence.name);
        TempDir dir;
        // Both start from the same container with items, so the journal has a base.
        for (const char* name : {"plain.QDB", "journal.QDB"}) {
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
        EXPECT_FALSE(std::filesystem::exists(JournalFileOf(dir.file("journal.QDB"))));
    }
}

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
        WriteTestFile(JournalFileOf(path), journal.substr(0, cut));
        EXPECT_EQ(Contents(path), cut == journal.size() ? newer : older);
        // A writer cuts the torn tail off and goes on from the last commit.
        TQDB db;
        db.SetJournaled(true);
        db.SetFileName(path);
        db.AddItem("third", "k3");
        db.Commit();
        auto after = Contents(path);
        EXPECT_EQ(after.at("k3"), "third");
        EXPECT_EQ(after.size(), (cut == journal.size() ? newer : older).size() + 1);
        db.Close();
        ::unlink(JournalFileOf(path).c_str());
    }
}

TEST(QdbJournal, JournalOfAnotherContainerIsSetAsideWithANotice) {
    TempDir dir;
    const std::string path = dir.file("box.QDB");
    const std::string other = dir.file("other.QDB");
    for (const auto& name : {path, other}) {
        TQDB db;
        db.SetJournaled(true);
        db.SetFileName(name);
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
    EXPECT_EQ(db.GetKeyList(), std::vector<std::string>{"folded"});
    EXPECT_NE(db.TakeNotice().find("does not belong to it"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(JournalFileOf(path) + ".unapplied"));
    EXPECT_FALSE(std::filesystem::exists(JournalFileOf(path)));
}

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
    reader.Open(path, TQDBOpenMode::ReadOnly);
    EXPECT_EQ(reader.ItemCount(), 1);
    owner.Close();
    second.SetFileName(path);
    EXPECT_EQ(second.ItemCount(), 1);
}
