// postrider-cli qdb, run as a separate program the way scripts use it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>

#include "app/AtomicFile.h"
#include "support/TempDir.h"

namespace {

// exitCode is -1 when the program did not exit normally. out is everything it wrote to standard
// output.
struct CliRun {
    int exitCode;
    std::string out;
};

// Runs the CLI with `arguments` (already quoted), standard input from `input`.
CliRun Cli(const TempDir& dir, const std::string& arguments, const std::string& input = "") {
    // PR_CLI in the environment overrides the built-in program path.
    const char* fromEnvironment = std::getenv("PR_CLI");
    const char* cli = fromEnvironment ? fromEnvironment : PR_CLI_DEFAULT;
    // Standard input and output go through files in the temporary folder. Standard error is
    // discarded, so only the program's output is compared.
    WriteTestFile(dir.file("stdin"), input);
    std::string command = std::string(cli) + " qdb " + arguments + " < '" + dir.file("stdin") +
                          "' > '" + dir.file("stdout") + "' 2>/dev/null";
    int status = std::system(command.c_str());
    // WIFEXITED is false when the program was ended by a signal, which is reported as -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(dir.file("stdout"))};
}

}  // namespace

TEST(QdbCli, PutGetDumpAndDelete) {
    TempDir dir;
    // The path is single-quoted because the arguments reach the shell as they are.
    std::string box = "'" + dir.file("box.prm") + "'";
    // The value holds a zero byte and CRLF, so put and get must pass binary input through
    // unchanged.
    std::string binary("bin\0ary\r\n", 9);
    EXPECT_EQ(Cli(dir, "put " + box + " first", binary).exitCode, 0);
    EXPECT_EQ(Cli(dir, "put " + box + " second --compress", std::string(5000, 'z')).exitCode, 0);
    // Putting an existing key replaces its value, and get finds it under the key in another case.
    EXPECT_EQ(Cli(dir, "put " + box + " first", "replaced").exitCode, 0);
    EXPECT_EQ(Cli(dir, "get " + box + " FIRST").out, "replaced");

    // dump --json lists ordinary items under "items" and internal ones under "internal", of which
    // there are none here.
    CliRun dump = Cli(dir, "dump " + box + " --json");
    ASSERT_EQ(dump.exitCode, 0);
    auto json = nlohmann::json::parse(dump.out);
    ASSERT_EQ(json["items"].size(), 2u);
    EXPECT_EQ(json["internal"].size(), 0u);
    EXPECT_EQ(json["items"][0]["key"], "first");
    EXPECT_EQ(json["items"][0]["size"], 8);
    // The item stored with --compress carries flag 2 and reports its original size of 5000. Its
    // stored size is under 100, and its sha256 is 64 hex characters.
    EXPECT_EQ(json["items"][1]["flags"], 2);
    EXPECT_EQ(json["items"][1]["size"], 5000);
    EXPECT_LT(json["items"][1]["stored_size"].get<int>(), 100);
    EXPECT_EQ(json["items"][1]["sha256"].get<std::string>().size(), 64u);

    EXPECT_EQ(Cli(dir, "del " + box + " first").exitCode, 0);
    // A key that is gone makes get exit with 1.
    EXPECT_EQ(Cli(dir, "get " + box + " first").exitCode, 1);
    EXPECT_EQ(Cli(dir, "get " + box + " second").out, std::string(5000, 'z'));
}

TEST(QdbCli, BadInputExitsNonZero) {
    TempDir dir;
    std::string box = "'" + dir.file("box.prm") + "'";
    WriteTestFile(dir.file("bad.prm"), "not a container");
    struct Case {
        std::string arguments;
        int exitCode;
    } cases[] = {{"", 2},
                 {"frobnicate " + box, 2},
                 {"get " + box, 2},
                 {"put " + box + " k --json", 2},
                 {"dump " + box + " --bogus", 2},
                 {"dump '" + dir.file("missing.prm") + "'", 1},
                 {"dump '" + dir.file("bad.prm") + "'", 1}};
    // Exit code 2 covers bad usage: no command, an unknown command, a missing key, an option that
    // does not fit the command, or an unknown option. Exit code 1 covers a container that is
    // missing or cannot be read.
    for (const auto& c : cases) {
        EXPECT_EQ(Cli(dir, c.arguments).exitCode, c.exitCode) << c.arguments;
    }
}
