// postrider-cli's frame: help, settings folder and clear errors.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "app/AtomicFile.h"
#include "support/TempDir.h"

namespace {

struct CliResult {
    int exitCode;
    std::string out, err;
};

CliResult RunCli(const std::string& arguments) {
    const char* cli = std::getenv("PR_CLI");
    TempDir dir;
    std::string command = std::string("'") + (cli ? cli : "postrider-cli") + "' " + arguments +
                          " >'" + dir.file("out") + "' 2>'" + dir.file("err") + "' </dev/null";
    int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(dir.file("out")),
            ReadWholeFile(dir.file("err"))};
}

}  // namespace

TEST(CliFrame, HelpAndUsageErrors) {
    const char* cli = std::getenv("PR_CLI");
    if (!cli || ::access(cli, X_OK) != 0) GTEST_SKIP() << "postrider-cli is not built";
    CliResult help = RunCli("--home /nonexistent --help");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage: postrider-cli [--home DIR] COMMAND"), std::string::npos);

    struct Case {
        const char* args;
        const char* message;
    };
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
