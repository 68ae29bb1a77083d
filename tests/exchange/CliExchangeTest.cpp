// postrider-cli mailbox import-mbox, import-maildir, export-mbox and export-eml through
// the real program: counts on standard output, one line a problem on standard error,
// the exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/AtomicFile.h"
#include "support/SmallDisk.h"
#include "support/TempDir.h"

namespace {

struct CliResult {
    int exitCode;
    std::string out, err;
};

class CliExchange : public ::testing::Test {
  protected:
    void SetUp() override {
        // The program's path comes from PR_CLI. The test skips rather than fails when it is unset
        // or not executable.
        const char* cli = std::getenv("PR_CLI");
        if (!cli || ::access(cli, X_OK) != 0) GTEST_SKIP() << "postrider-cli is not built";
        cli_ = cli;
    }
    CliResult Run(const std::string& arguments) {
        // The command changes into the home directory so relative paths such as box.prm resolve
        // there. It sends both output streams to files and reads from /dev/null so the program
        // cannot wait for input. The arguments are passed unquoted and split by the shell.
        const std::string command = "cd '" + home.path() + "' && '" + cli_ + "' --home '" +
                                    home.path() + "' " + arguments + " >'" + home.file("out") +
                                    "' 2>'" + home.file("err") + "' </dev/null";
        const int status = std::system(command.c_str());
        // A status that is not a normal exit, such as death by a signal, is reported as -1.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(home.file("out")),
                ReadWholeFile(home.file("err"))};
    }
    TempDir home;
    std::string cli_;
};

TEST_F(CliExchange, MalformedMboxImportsWhatItCanAndReportsTheRest) {
    // The leading "junk before\n\n" is the 13 bytes the error names. The second separator has no
    // date, yet its message is still imported, so the run imports 2 and still exits with 1.
    WriteTestFile(home.file("in.mbox"),
                  "junk before\n\nFrom a@example.org Mon Jan  1 09:05:00 2024\nSubject: one\n"
                  "Status: RO\n\nbody\n\nFrom b@example.org\nSubject: two\n\nx\n");
    const CliResult imported = Run("mailbox import-mbox box.prm in.mbox");
    EXPECT_EQ(imported.exitCode, 1);
    EXPECT_EQ(imported.out, "imported 2 messages, skipped 1\n");
    EXPECT_NE(imported.err.find("skipped 13 bytes before the first \"From \" line"),
              std::string::npos)
        << imported.err;
    EXPECT_NE(imported.err.find("separator line without a date"), std::string::npos);

    const CliResult exported = Run("mailbox export-mbox box.prm out.mbox");
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_EQ(exported.out, "exported 2 messages, skipped 0\n");
    const std::string mbox = ReadWholeFile(home.file("out.mbox"));
    EXPECT_NE(mbox.find("Subject: one\nStatus: RO\n\nbody\n\n"), std::string::npos) << mbox;
    // The unread message is written back with "Status: O", while the read one keeps "RO". Each
    // message ends with the empty line that precedes a separator.
    EXPECT_NE(mbox.find("Subject: two\nStatus: O\n\nx\n\n"), std::string::npos) << mbox;

    EXPECT_EQ(Run("mailbox export-eml box.prm eml").exitCode, 0);
    // export-eml writes one file per message, so the directory holds exactly 2 entries.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home.file("eml")),
                            std::filesystem::directory_iterator()),
              2);
}

// A message stored not as it came (a header field cut to the record's limit) is imported
// with a note, and the run says it did not go as asked.
TEST_F(CliExchange, ACutHeaderFieldIsNotedAndFailsTheImport) {
    WriteTestFile(
        home.file("in.mbox"),
        "From a@example.org Mon Jan  1 09:05:00 2024\nSubject: big\nX-Huge: " +
            std::string((1 << 20) + 10, 'h') +
            "\n\nbody\n\nFrom b@example.org Mon Jan  1 09:05:00 2024\nSubject: small\n\nx\n");
    const CliResult imported = Run("mailbox import-mbox box.prm in.mbox");
    EXPECT_EQ(imported.exitCode, 1);
    EXPECT_EQ(imported.out, "imported 2 messages, skipped 0\n");
    EXPECT_NE(imported.err.find("A header field longer than 1 MB was cut to that size."),
              std::string::npos)
        << imported.err;
}

TEST_F(CliExchange, BadSourcesFailWithOneLine) {
    // Status 1 is for a source that cannot be read: a missing mbox, a directory that is not a
    // maildir, or a missing mailbox. Status 2 is for a missing argument or an unknown option.
    const struct {
        const char* arguments;
        int exitCode;
    } cases[] = {
        {"mailbox import-mbox box.prm missing.mbox", 1}, {"mailbox import-maildir box.prm .", 1},
        {"mailbox export-mbox missing.prm out.mbox", 1}, {"mailbox import-mbox box.prm", 2},
        {"mailbox export-eml box.prm dir --bogus", 2},
    };
    for (const auto& c : cases) {
        const CliResult r = Run(c.arguments);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.arguments;
        // rfind with position 0 only matches at the start, so this checks that the error text
        // begins with the program's prefix.
        EXPECT_EQ(r.err.rfind("postrider-cli: ", 0), 0u) << c.arguments << ": " << r.err;
    }
}

// The disk fills during an import (here at the end, when the mailbox is written back): a
// key is printed only for a message that was kept.
TEST_F(CliExchange, ImportOnAFullDiskPrintsOnlyTheKeysOfMessagesKept) {
    // A 4 MiB file system; without mount rights the test skips.
    SmallDisk disk(home.file("disk"), 4 << 20);
    if (!disk.Mounted()) GTEST_SKIP() << "no file system can be mounted here";
    std::string files;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "m" + std::to_string(i) + ".eml";
        std::string body;
        // 300 files of 170 lines of 61 bytes each, about 3.1 MB of bodies, written as arguments to
        // a single import.
        for (int line = 0; line < 170; ++line) body += std::string(60, 'x') + "\n";
        WriteTestFile(home.file(name), "Subject: m" + std::to_string(i) + "\n\n" + body);
        files += " " + name;
    }
    const CliResult imported = Run("mailbox import disk/box.prm" + files);
    const std::string listed = Run("mailbox list disk/box.prm --json").out;
    std::vector<std::string> lost;  // printed, not kept
    size_t start = 0;
    int printed = 0;
    // Each output line carries a key after its first tab. A line without a tab gives find npos,
    // and npos+1 wraps to 0, so the whole line is taken as the key.
    for (size_t end; (end = imported.out.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = imported.out.substr(start, end - start);
        const std::string key = line.substr(line.find('\t') + 1);
        // The JSON listing holds each key in quotes, so a key printed but absent from it was
        // reported without being kept.
        if (listed.find("\"" + key + "\"") == std::string::npos) lost.push_back(line);
        ++printed;
    }
    EXPECT_TRUE(lost.empty()) << lost.size() << " printed but not kept, " << lost.front();
    // The run must exit 0 exactly when all 300 keys were printed.
    EXPECT_EQ(imported.exitCode == 0, printed == 300) << imported.err;
}

}  // namespace
