// The index finds exactly what reading every message finds: the same messages in the same
// order, over hand-made messages in several scripts, the shared corpus of real messages
// and generated mailboxes, with and without case.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "index/IndexFixture.h"
#include "index/IndexFollower.h"
#include "index/IndexKeeper.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as bytes with no change to line ends, so a stored message is exactly the
// file.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Sorted by path so the mailbox stores the files in the same order on every run. The test compares
// found messages in order, and directory iteration order is unspecified.
std::vector<std::string> ReadFolder(const fs::path& dir) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    std::vector<std::string> out;
    for (const fs::path& file : files) out.push_back(ReadFile(file));
    return out;
}

// Only whether CI is set counts, not its value. When it is set, a missing corpus or generator
// fails SetUp instead of quietly shrinking the test.
bool InCi() { return std::getenv("CI") != nullptr; }

// Builds a single-part message with CR LF line ends and an 8bit UTF-8 body, so non-ASCII text
// reaches the search as written.
std::string Plain(const std::string& from, const std::string& subject, const std::string& body) {
    return "From: " + from + "\r\nSubject: " + subject +
           "\r\nMIME-Version: 1.0\r\nContent-Type: text/plain; charset=UTF-8\r\n"
           "Content-Transfer-Encoding: 8bit\r\n\r\n" +
           body + "\r\n";
}

// Each message carries one trap for folding or matching: upper and lower case, accented capitals,
// sharp s against "ss", Greek final sigma and tonos, Japanese without word breaks, characters such
// as % _ * and quotes, a word split by HTML tags next to an entity, and a sender holding the
// search word in both name and address.
const std::vector<std::string> kMade = {
    Plain("Ann <ann@example.org>", "Your INVOICE 12", "Pay now, please."),
    Plain("Bob <bob@example.org>", "Lettre", "Cher ami, cet ÉTÉ est chaud. À bientôt."),
    Plain("Carl <carl@example.org>", "Strasse", "Die STRASSE ist lang."),
    Plain("Dora <dora@example.org>", "Straße", "Die Straße ist kurz; Maß und Masse."),
    Plain("Eleni <eleni@example.org>", "ΟΔΥΣΣΕΥΣ", "Η σοφία του Οδυσσέα, ΣΟΦΙΑΣ."),
    Plain("Fumi <fumi@example.org>", "東京都の会議", "会議は東京都庁で行います。"),
    Plain("Gil <gil@example.org>", "50%_off *today*", "Say \"quoted\" and it's 100% true."),
    "From: Hal <hal@example.org>\r\nSubject: Newsletter\r\nMIME-Version: 1.0\r\n"
    "Content-Type: text/html; charset=UTF-8\r\n\r\n<p>Big <b>SUM</b>MER sale &amp; more</p>\r\n",
    Plain("INVOICES <INVOICE@shop.example>", "Reminder", "Second reminder."),
};

// One search text and the fields it is searched in: subject, author and body.
struct Query {
    const char* text;
    bool subject, author, body;
};

// The same words come in several spellings and field sets, so both case modes meet them. "e" and
// "ss" stay under three bytes and go to the scan, and "zzqqxx" matches nothing, so an empty answer
// is compared too.
const Query kQueries[] = {
    {"invoice", true, true, true},
    {"INVOICE", true, false, false},
    {"reminder", false, false, true},
    {"été", true, true, true},
    {"ÉTÉ", false, false, true},
    {"STRASSE", true, true, true},
    {"straße", true, false, true},
    {"maß", false, false, true},
    {"σοφια", false, false, true},
    {"σοφίας", false, false, true},
    {"ΟΔΥΣΣΕΥΣ", true, false, true},
    {"οδυσσευς", true, false, false},
    {"東京都", true, false, true},
    {"会議は", false, false, true},
    {"summer sale", false, false, true},
    {"& more", false, false, true},
    {"50%_off", true, false, false},
    {"%_o", true, false, true},
    {"*today*", true, false, false},
    {"\"quoted\"", false, false, true},
    {"it's", false, false, true},
    {"example.org", false, true, false},
    {"the", true, true, true},
    {"e", true, true, true},
    {"ss", true, true, true},
    {"zzqqxx", true, true, true},
};

class FindIndexTest : public IndexFixture {
  protected:
    // Fills up to three mailboxes and indexes them all before a test runs; the corpus and
    // generated mailboxes are added only when their sources exist.
    void SetUp() override {
        StoreRaw(Box("Made"), kMade);
        // A record stored directly, not parsed from raw text, so its subject keeps a byte that is
        // not valid UTF-8.
        cPR3Message odd;
        pr3m_Init(odd);
        odd.Subject = "broken \xff invoice";  // not UTF-8: the message itself decides
        odd.From = "Odd <odd@example.org>";
        StoreRecord(Box("Made"), odd);
        paths.push_back(Box("Made"));
        const fs::path corpus = fs::path(PR_CORPUS_DIR) / "messages";
        if (fs::exists(corpus)) {
            StoreRaw(Box("Corpus"), ReadFolder(corpus));
            paths.push_back(Box("Corpus"));
        } else if (InCi()) {
            FAIL() << "no corpus at " << corpus;
        }
        // The generator writes into a folder of the test's temporary directory. Its standard
        // output is discarded, and only an exit status of 0 lets the folder be read.
        const std::string gen = dir.file("gen");
        const std::string command = "python3 '" + std::string(PR_GEN_MAIL) +
                                    "' --count 150 --profile mixed --seed 7 --out '" + gen +
                                    "' > /dev/null";
        if (fs::exists(PR_GEN_MAIL) && std::system(command.c_str()) == 0) {
            StoreRaw(Box("Generated"), ReadFolder(gen));
            paths.push_back(Box("Generated"));
        } else if (InCi()) {
            FAIL() << "cannot generate messages with " << PR_GEN_MAIL;
        }
        // Waiting until the keeper is idle means every mailbox is indexed when a test starts,
        // which the answered counts rely on.
        keeper.RequestAll(paths);
        keeper.WaitIdle();
    }

    // Initialised after the fixture base, so dir already exists; destroyed before it, so the index
    // file is closed before the directory goes.
    TIndexKeeper keeper{dir.file("Search.idx")};
    std::vector<std::string> paths;
};

TEST_F(FindIndexTest, FindsWhatTheScanFindsInTheSameOrder) {
    for (const Query& q : kQueries) {
        for (const bool withCase : {false, true}) {
            const TFindCriteria criteria{q.text, q.subject, q.author, q.body, withCase};
            // A fresh counter for each query and case mode, so answered counts only this search.
            CountingIndex index(keeper);
            // The scan runs without an index and gives the reference result, order included.
            const auto scanned = Find(criteria, paths);
            EXPECT_EQ(Find(criteria, paths, &index), scanned)
                << q.text << (withCase ? " with case" : "");
            // Texts under three characters are left to the scan.
            const bool answerable = std::string_view(q.text).size() > 2;
            // The counter rises once per mailbox whose lookup answered, so a full answer equals
            // the number of mailboxes searched.
            EXPECT_EQ(index.answered, answerable ? int(paths.size()) : 0) << q.text;
        }
    }
}

TEST_F(FindIndexTest, FindsAcrossScriptsAndFolding) {
    // One counter over five searches of the single Made mailbox, so answered must reach 5.
    CountingIndex index(keeper);
    const auto found = [&](const char* text, bool withCase) {
        return Find({text, true, true, true, withCase}, {Box("Made")}, &index).size();
    };
    EXPECT_EQ(found("ÉTÉ", false), 1u);
    EXPECT_EQ(found("STRASSE", false), 2u);  // "Strasse" and "Straße"
    EXPECT_EQ(found("Straße", true), 1u);
    EXPECT_EQ(found("σοφιας", false), 1u);   // final sigma folds to sigma
    // Ann's subject, the INVOICES sender and the odd record's subject.
    EXPECT_EQ(found("invoice", false), 3u);  // with the message that is not UTF-8
    EXPECT_EQ(index.answered, 5);
}

TEST_F(FindIndexTest, ACommittedChangeIsFoundOnceSyncedAndScannedUntilThen) {
    // The follower connects the store to the keeper for the changes this test makes.
    TIndexFollower follower(data, keeper);
    const TFindCriteria criteria{"zebrafish", true, false, false, false};
    CountingIndex index(keeper);
    TQDBRef box;
    ASSERT_TRUE(data.OpenMailbox(Box("Made"), "test", box));
    TZavMsg msg;
    msg.ParseRaw(Plain("Zed <zed@example.org>", "Zebrafish", "new"));
    // Find reports this key after "0/", the position of Made in the one-element mailbox list.
    std::string key;
    ASSERT_TRUE(data.AddMessage(*box, ConvertMessage(std::move(msg), "acct").Record, "", &key));
    // Found either way; answered by the index once the keeper has caught up.
    EXPECT_EQ(Find(criteria, {Box("Made")}, &index), std::vector<std::string>{"0/" + key});
    // Before this wait, the first search may have been answered by either path. The counter is
    // therefore reset, so only answers given after the keeper caught up are counted.
    keeper.WaitIdle();
    index.answered = 0;
    EXPECT_EQ(Find(criteria, {Box("Made")}, &index), std::vector<std::string>{"0/" + key});
    EXPECT_EQ(index.answered, 1);
    // Deleted and committed at once. After the keeper is idle, the index must answer again (count
    // 2) and report no message.
    ASSERT_TRUE(data.DeleteMessage(*box, key, TCommit::Now));
    keeper.WaitIdle();
    EXPECT_EQ(Find(criteria, {Box("Made")}, &index), std::vector<std::string>{});
    EXPECT_EQ(index.answered, 2);
    data.CloseMailbox(box);
}

}  // namespace
