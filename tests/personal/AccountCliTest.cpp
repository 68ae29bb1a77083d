#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/IniFile.h"
#include "personal/cAccounts.h"
#include "support/TempDir.h"

namespace {

struct CliResult {
    int exitCode;
    std::string out;
};

std::string CliPath() {
    const char* fromEnvironment = std::getenv("PR_CLI");
    return fromEnvironment ? fromEnvironment : PR_CLI_DEFAULT;
}

// Runs postrider-cli with `args` (already quoted for the shell) and `input` on stdin.
CliResult RunCli(const std::string& home, const std::string& args, const std::string& input) {
    const std::string cli = CliPath();
    const std::string command = "printf '%s\\n' '" + input + "' | '" + cli + "' --home '" + home +
                                "' " + args + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    CliResult result{-1, {}};
    char buffer[4096];
    for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        result.out.append(buffer, n);
    }
    int status = pipe ? ::pclose(pipe) : -1;
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(AccountCli, AddsAccountsAndListsThemAsJson) {
    if (!std::filesystem::exists(CliPath())) GTEST_SKIP() << "postrider-cli is not built";
    TempDir home;
    ::unsetenv("POSTRIDER_PASSWORD");
    const std::string work =
        "account add Work --email ann@x.org --name 'Ann Lee' --pop3 pop.x.org:995 "
        "--smtp smtp.x.org --user ann --pop3-security 2 --smtp-auth --default";
    EXPECT_EQ(RunCli(home.path(), work, "s3cret").exitCode, 0);
    EXPECT_EQ(RunCli(home.path(), work, "again").exitCode, 1);  // name in use
    struct Case {
        const char* args;
        int exitCode;
    } bad[] = {
        {"account add Bad --email a --pop3 p:99999 --smtp s --user u", 2},
        {"account add Bad --email a --smtp s --user u", 2},
        {"account add Bad --email a --pop3 p --smtp s --user u --pop3-security 3", 2},
        {"account remove Work", 2},
    };
    for (const auto& c : bad)
        EXPECT_EQ(RunCli(home.path(), c.args, "").exitCode, c.exitCode) << c.args;

    cAccounts accounts(home.file("PR35_Accounts.ini"), home.file("PR35_Options.ini"));
    EXPECT_EQ(accounts.Names(), (std::vector<std::string>{"Work"}));
    EXPECT_EQ(accounts.Read("Work").Password, "s3cret");
    EXPECT_EQ(IniFile(home.file("PR35_Accounts.ini")).ReadString("Work", "Password", "").find("s3"),
              std::string::npos);

    CliResult list = RunCli(home.path(), "account list --json", "");
    ASSERT_EQ(list.exitCode, 0);
    auto json = nlohmann::json::parse(list.out);
    ASSERT_EQ(json["accounts"].size(), 1u);
    const auto& a = json["accounts"][0];
    EXPECT_EQ(a["name"], "Work");
    EXPECT_EQ(a["display_name"], "Ann Lee");
    EXPECT_EQ(a["pop3_port"], 995);
    EXPECT_EQ(a["smtp_port"], 25);
    EXPECT_EQ(a["pop3_security"], 2);
    EXPECT_EQ(a["smtp_auth"], true);
    EXPECT_EQ(a["default"], true);
    EXPECT_EQ(a["has_password"], true);
    EXPECT_EQ(list.out.find("s3cret"), std::string::npos);
}

}  // namespace
