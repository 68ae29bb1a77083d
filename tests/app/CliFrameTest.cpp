// postrider-cli's frame: help, settings folder and clear errors.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "app/AtomicFile.h"
#include "support/TempDir.h"

namespace {

// The exit code (-1 when the process did not exit normally), and what the process wrote to
// standard output and standard error.
struct CliResult {
    int exitCode;
    std::string out, err;
};

// Runs the CLI through the shell. Output and errors are captured in files of a fresh temporary
// folder, and standard input comes from /dev/null, so a command that reads input gets end of file
// at once instead of waiting. PR_CLI names the binary; without it, the name postrider-cli is used
// as is.
CliResult RunCli(const std::string& arguments) {
    const char* cli = std::getenv("PR_CLI");
    TempDir dir;
    std::string command = std::string("'") + (cli ? cli : "postrider-cli") + "' " + arguments +
                          " >'" + dir.file("out") + "' 2>'" + dir.file("err") + "' </dev/null";
    int status = std::system(command.c_str());
    // A run that ends on a signal gives -1 rather than a status.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(dir.file("out")),
            ReadWholeFile(dir.file("err"))};
}

}  // namespace

TEST(CliFrame, HelpAndUsageErrors) {
    const char* cli = std::getenv("PR_CLI");
    // Skips unless PR_CLI names an executable file. --help must succeed and print its usage line
    // on standard output, even with a settings folder that does not exist.
    if (!cli || ::access(cli, X_OK) != 0) GTEST_SKIP() << "postrider-cli is not built";
    CliResult help = RunCli("--home /nonexistent --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: postrider-cli [--home DIR] COMMAND"), std::string::npos);

    struct Case {
        const char* args;
        const char* message;
    };
    // Every usage error, including --home with no value, must exit 2, start its message with
    // "postrider-cli: " and write nothing to standard output.
    const Case cases[] = {{"", "no command given"},
                          {"frobnicate", "unknown command 'frobnicate'"},
                          {"--verbose parse", "unknown option '--verbose'"},
                          {"--home", "--home needs a folder"}};
    for (const auto& c : cases) {
        CliResult r = RunCli(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args;
        EXPECT_NE(r.err.find(std::string("postrider-cli: ") + c.message), std::string::npos)
            << c.args << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.args;
    }
}

namespace {

// Runs `command` through the shell with $CLI and $DIR set, standard error to a file.
CliResult RunShell(const std::string& dir, const std::string& command) {
    // $CLI and $DIR are set for the command, the keyring is switched off and POSTRIDER_PASSWORD is
    // cleared, so runs don't depend on the tester's environment. Only standard error is captured;
    // standard output goes wherever the command sends it.
    const std::string line = "CLI='" + std::string(std::getenv("PR_CLI")) + "' DIR='" + dir +
                             "'; export POSTRIDER_NO_KEYRING=1; unset POSTRIDER_PASSWORD; " +
                             command + " 2>'" + dir + "/err'";
    const int status = std::system(line.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}, ReadWholeFile(dir + "/err")};
}

size_t LineCount(const std::string& text) {
    // Counts newline characters, so a last line without a newline is not counted.
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

}  // namespace

TEST(CliFrame, EveryFailureExitsNonZeroWithOneLinePerFailure) {
    const char* cli = std::getenv("PR_CLI");
    if (!cli || ::access(cli, X_OK) != 0) GTEST_SKIP() << "postrider-cli is not built";
    TempDir dir;
    WriteTestFile(dir.file("bad.prm"), "not a container");
    WriteTestFile(dir.file("a.eml"), "Subject: hi\n\nHello.\n");
    // Builds what the failures need: a settings folder whose PR35_Accounts.ini is a directory, a
    // plain file to use as a parent folder, a QDB file ok.prm holding item k with "hi", and a
    // settings folder with one account W.
    const std::string setup =
        "mkdir -p $DIR/dirhome/PR35_Accounts.ini $DIR/home && touch $DIR/afile && "
        "echo hi | $CLI qdb put $DIR/ok.prm k && echo pw | $CLI --home $DIR/home account add W "
        "--email a@b --pop3 p --smtp s --user u";
    ASSERT_EQ(RunShell(dir.path(), setup).exitCode, 0);

    const std::string add = " --email a@b --pop3 p --smtp s --user u";
    struct Case {
        std::string command;
        int exitCode;
        const char* fragment;
        size_t lines;
    };
    // Each case must exit 1 with one error line per failure. Parsing a missing file, a good file
    // and a folder fails twice, so it gives two lines. /dev/full makes writes fail, <&- closes
    // standard input, and a folder given as standard input cannot be read. Adding account w fails
    // because W exists, so names match regardless of letter case.
    const Case cases[] = {
        {"$CLI parse $DIR/none.eml", 1, "Cannot open", 1},
        {"$CLI parse $DIR/none.eml $DIR/a.eml $DIR >/dev/null", 1, "Is a directory", 2},
        {"$CLI parse $DIR/a.eml >/dev/full", 1, "cannot write to standard output", 1},
        {"$CLI --home $DIR/dirhome account list", 1, "Is a directory", 1},
        {"$CLI --home $DIR/home account list --json >/dev/full", 1, "cannot write", 1},
        {"echo pw | $CLI --home $DIR/home account add w" + add, 1, "already exists", 1},
        {"echo pw | $CLI --home $DIR/home account add 'a]b'" + add, 1, "cannot be used", 1},
        {"echo pw | $CLI --home $DIR/afile/x account add W" + add, 1, "Not a directory", 1},
        {"$CLI --home $DIR/home account add V" + add + " <&-", 1, "cannot read the password", 1},
        {"$CLI qdb put $DIR/none/x.prm k </dev/null", 1, "Could not find", 1},
        {"$CLI qdb put $DIR/ok.prm k <&-", 1, "cannot read standard input", 1},
        {"$CLI qdb put $DIR/ok.prm k <$DIR", 1, "cannot read standard input", 1},
        {"$CLI qdb put $DIR/ok.prm '' </dev/null", 1, "cannot be stored", 1},
        {"$CLI qdb get $DIR/bad.prm k", 1, "not a valid QDB file", 1},
        {"$CLI qdb get $DIR/ok.prm none", 1, "no item 'none'", 1},
        {"$CLI qdb get $DIR/ok.prm k >/dev/full", 1, "cannot write", 1},
        {"$CLI qdb del $DIR/ok.prm none", 1, "no item 'none'", 1},
        {"$CLI qdb dump $DIR/bad.prm", 1, "not a valid QDB file", 1},
        {"$CLI qdb dump $DIR/ok.prm --json >/dev/full", 1, "cannot write", 1},
    };
    for (const Case& c : cases) {
        const CliResult r = RunShell(dir.path(), c.command);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.command;
        EXPECT_NE(r.err.find(c.fragment), std::string::npos) << c.command << ": " << r.err;
        EXPECT_EQ(LineCount(r.err), c.lines) << c.command << ": " << r.err;
    }
    // What failed changed nothing: the item keeps its bytes, no account was added.
    EXPECT_EQ(RunShell(dir.path(), "$CLI qdb get $DIR/ok.prm k | grep -qx hi").exitCode, 0);
    // account list prints one line per account, so a count of 1 means only W is there.
    EXPECT_EQ(
        RunShell(dir.path(), "[ $($CLI --home $DIR/home account list | wc -l) = 1 ]").exitCode, 0);
}
