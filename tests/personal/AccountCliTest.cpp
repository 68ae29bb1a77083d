/*
 * Drives the built postrider-cli binary through a shell pipe against a throwaway home directory
 * and checks its exit codes, the files it leaves and what it prints. RunCli builds one shell
 * command per call, feeding a single line on stdin and capturing stdout only, and each test first
 * skips when no binary exists at CliPath. Accounts the CLI adds are read back through cAccounts
 * and IniFile, and listings are parsed with nlohmann::json, so the CLI and the library must agree
 * on one PR35_Accounts.ini. The cases expect 0 for success, 1 for a refused or unfound request and
 * 2 for bad arguments.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "app/IniFile.h"
#include "personal/cAccounts.h"
#include "qdb/TQDB.h"
#include "store/cPR3Message.h"
#include "support/TempDir.h"

namespace {

// Exit status of one CLI run and everything it wrote to stdout; exitCode is -1 when the shell
// could not be started or the process did not exit normally.
struct CliResult {
    int exitCode;
    std::string out;
};

std::string CliPath() {
    // PR_CLI, when set, overrides the build-time default PR_CLI_DEFAULT, so the tests can be
    // pointed at another binary without rebuilding.
    const char* fromEnvironment = std::getenv("PR_CLI");
    return fromEnvironment ? fromEnvironment : PR_CLI_DEFAULT;
}

// Runs postrider-cli with `args` (already quoted for the shell) and `input` on stdin.
CliResult RunCli(const std::string& home, const std::string& args, const std::string& input) {
    const std::string cli = CliPath();
    // printf '%s\n' sends `input` as exactly one line on stdin, which is where the CLI takes the
    // password from; stderr goes to /dev/null so `out` holds stdout alone and JSON output parses
    // with no diagnostics mixed in.
    const std::string command = "printf '%s\\n' '" + input + "' | '" + cli + "' --home '" + home +
                                "' " + args + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    CliResult result{-1, {}};
    char buffer[4096];
    // Reads to EOF in 4096-byte chunks; when popen failed the pipe check skips reading and `out`
    // stays empty.
    for (size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
        result.out.append(buffer, n);
    }
    int status = pipe ? ::pclose(pipe) : -1;
    // A child killed by a signal fails WIFEXITED and is reported as -1, so it can never match an
    // expected 0, 1 or 2.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(AccountCli, AddsAccountsAndListsThemAsJson) {
    // Skips rather than fails when the binary was not built.
    if (!std::filesystem::exists(CliPath())) GTEST_SKIP() << "postrider-cli is not built";
    // A fresh temporary home keeps other tests' accounts out, and clearing POSTRIDER_PASSWORD
    // keeps the run from depending on the caller's environment, leaving the stdin line as the
    // password.
    TempDir home;
    ::unsetenv("POSTRIDER_PASSWORD");
    // The POP3 host carries port 995, SMTP gets none, and --default makes this the default
    // account; running the same arguments twice tests the duplicate-name refusal.
    const std::string work =
        "account add Work --email ann@x.org --name 'Ann Lee' --pop3 pop.x.org:995 "
        "--smtp smtp.x.org --user ann --pop3-security 2 --smtp-auth --default";
    EXPECT_EQ(RunCli(home.path(), work, "s3cret").exitCode, 0);
    EXPECT_EQ(RunCli(home.path(), work, "again").exitCode, 1);  // name in use
    // Each of these exits with 2: a port beyond 65535, no incoming server, a POP3 security value
    // of 3, and the remove command in this form; the Names check below confirms none of them
    // changed the file.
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

    // Opens what the CLI wrote with the library itself, so the stored form must be one cAccounts
    // reads.
    cAccounts accounts(home.file("PR35_Accounts.ini"), home.file("PR35_Options.ini"));
    EXPECT_EQ(accounts.Names(), (std::vector<std::string>{"Work"}));
    // The password round-trips through cAccounts while the raw INI value does not even contain
    // "s3", so the file keeps it only in scrambled form.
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
    // No SMTP port was given, so the listing reports the default 25.
    EXPECT_EQ(a["smtp_port"], 25);
    EXPECT_EQ(a["pop3_security"], 2);
    EXPECT_EQ(a["smtp_auth"], true);
    EXPECT_EQ(a["default"], true);
    // The listing only says a password exists; the next check proves the password text never
    // appears in the output.
    EXPECT_EQ(a["has_password"], true);
    EXPECT_EQ(list.out.find("s3cret"), std::string::npos);
}

TEST(AccountCli, AddsImapAccountsWithTheirUsualPortAndSecurity) {
    if (!std::filesystem::exists(CliPath())) GTEST_SKIP() << "postrider-cli is not built";
    TempDir home;
    ::unsetenv("POSTRIDER_PASSWORD");
    // Appended to every case so each add has the address, SMTP host and user it needs and the
    // cases differ only in their incoming options.
    const std::string common = " --email ann@x.org --smtp s --user ann";
    // Expected exit code, then for successful adds the port, security and sent-copy flag the
    // listing must show: IMAP with no port gives 993 with security 2, port 143 alone gives
    // security 1, and --imap-security 0 overrides that.
    struct Case {
        const char* name;
        const char* args;
        int exitCode;
        int port;
        int security;
        bool sentCopy;
    } cases[] = {
        {"Tls", "--imap imap.x.org", 0, 993, 2, false},
        {"StartTls", "--imap imap.x.org:143 --sent-copy", 0, 143, 1, true},
        {"Plain", "--imap imap.x.org:143 --imap-security 0", 0, 143, 0, false},
        {"Both", "--imap i --pop3 p", 2, 0, 0, false},
        {"Mixed", "--pop3 p --imap-security 2", 2, 0, 0, false},
        {"PopSecurity", "--imap i --pop3-security 2", 2, 0, 0, false},
        {"BadPort", "--imap i:0", 2, 0, 0, false},
    };
    // The four failing cases exit with 2 and add nothing: both incoming protocols at once, IMAP
    // security with POP3, POP3 security with IMAP, and port 0.
    for (const Case& c : cases) {
        const std::string args = std::string("account add ") + c.name + " " + c.args + common;
        EXPECT_EQ(RunCli(home.path(), args, "pw").exitCode, c.exitCode) << c.name;
    }
    // Only the three successful adds exist, listed in the order they were made, which lets index i
    // pair with cases[i].
    const auto json = nlohmann::json::parse(RunCli(home.path(), "account list --json", "").out);
    ASSERT_EQ(json["accounts"].size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        const auto& a = json["accounts"][i];
        EXPECT_EQ(a["name"], c.name);
        EXPECT_EQ(a["incoming_protocol"], "imap") << c.name;
        // IMAP accounts report their port and security through the pop3_* fields.
        EXPECT_EQ(a["pop3_port"], c.port) << c.name;
        EXPECT_EQ(a["pop3_security"], c.security) << c.name;
        EXPECT_EQ(a["imap_sent_copy"], c.sentCopy) << c.name;
    }
}

// Settings and records written by 8-bit programs hold Windows-1252: every listing prints
// it as such, as text and as JSON, never as replacement characters or escaped bytes.
TEST(AccountCli, EightBitSettingsAndRecordsPrintAsWindows1252) {
    if (!std::filesystem::exists(CliPath())) GTEST_SKIP() << "postrider-cli is not built";
    TempDir home;
    ::unsetenv("POSTRIDER_PASSWORD");
    // The CLI creates the account first; its name is then overwritten in the INI file with 8-bit
    // bytes, as another program would leave it.
    ASSERT_EQ(
        RunCli(home.path(), "account add Work --email ann@x.org --pop3 p --smtp s --user ann", "pw")
            .exitCode,
        0);
    {
        // Scoped so UpdateFile writes the file and the IniFile is gone before the CLI opens it.
        IniFile ini(home.file("PR35_Accounts.ini"));
        ini.WriteString("Work", "Name",
                        "Ren\xE9"
                        "e \x80");
        ini.UpdateFile();
    }
    // A message record whose subject and first body line hold 8-bit bytes and whose second body
    // line is already UTF-8, stored in a TQDB mailbox under the key PR35Msg_1 that `mailbox show`
    // names below.
    cPR3Message rec;
    pr3m_Init(rec);
    rec.Subject = "Caf\xE9 \x93menu\x94";
    rec.Body = {"na\xEFve", "d\xC3\xA9j\xC3\xA0 UTF-8"};
    {
        // Scoped so the database is closed before the CLI reads Inbox.prm.
        TQDB db;
        db.Open(home.file("Inbox.prm"));
        db.AddItem(pr3m_SaveToStream(rec), "PR35Msg_1");
    }
    // The mailbox path, single-quoted for the shell, with a leading space so it appends straight
    // onto a command.
    const std::string box = " '" + home.file("Inbox.prm") + "'";
    // Each command with the UTF-8 substrings its output must contain; the body line that was
    // already UTF-8 is expected unchanged, so it must not be converted a second time.
    const struct {
        std::string args;
        std::vector<std::string> shown;
    } cases[] = {
        {"account list --json",
         {"Ren\xC3\xA9"
          "e \xE2\x82\xAC"}},
        {"mailbox list" + box, {"Caf\xC3\xA9 \xE2\x80\x9Cmenu\xE2\x80\x9D"}},
        {"mailbox list" + box + " --json", {"Caf\xC3\xA9 \xE2\x80\x9Cmenu\xE2\x80\x9D"}},
        {"mailbox show" + box + " PR35Msg_1",
         {"Caf\xC3\xA9", "na\xC3\xAFve", "d\xC3\xA9j\xC3\xA0"}},
        {"mailbox show" + box + " PR35Msg_1 --json",
         {"Caf\xC3\xA9", "na\xC3\xAFve", "d\xC3\xA9j\xC3\xA0"}},
    };
    for (const auto& c : cases) {
        const CliResult r = RunCli(home.path(), c.args, "");
        EXPECT_EQ(r.exitCode, 0) << c.args;
        for (const std::string& text : c.shown)
            EXPECT_NE(r.out.find(text), std::string::npos) << c.args << ": " << r.out;
        EXPECT_EQ(r.out.find("\xEF\xBF\xBD"), std::string::npos) << c.args;  // U+FFFD
        // No literal backslash-x text, which would mean bytes were escaped instead of converted.
        EXPECT_EQ(r.out.find("\\x"), std::string::npos) << c.args;
    }
}

}  // namespace

// `account find` answers from the built-in provider table with exit 0 and JSON naming the source,
// provider, servers, sign-in and lookup steps; an address with no domain exits 1, a missing
// address 2, and without --json the incoming server prints as host:port.
TEST(AccountCli, FindPrintsWhatWasFoundAndWhere) {
    if (!std::filesystem::exists(CliPath())) GTEST_SKIP() << "postrider-cli is not built";
    TempDir home;
    CliResult found = RunCli(home.path(), "account find dee@gmail.com --json", "");
    ASSERT_EQ(found.exitCode, 0) << found.out;
    auto doc = nlohmann::json::parse(found.out);
    // gmail.com is answered from the built-in table, so the first reported step is already
    // "found".
    EXPECT_EQ(doc["source"], "built-in table");
    EXPECT_EQ(doc["where"], "google");
    EXPECT_EQ(doc["incoming"]["host"], "pop.gmail.com");
    EXPECT_EQ(doc["incoming"]["port"], 995);
    EXPECT_EQ(doc["incoming"]["security"], "TLS");
    // The outgoing user is the whole address, not its local part.
    EXPECT_EQ(doc["outgoing"]["user"], "dee@gmail.com");
    EXPECT_EQ(doc["outgoing"]["sign_in"], "password or OAuth2");
    EXPECT_EQ(doc["oauth2_provider"], "google");
    EXPECT_EQ(doc["steps"][0]["state"], "found");
    // An address without a domain is looked up nowhere and finds nothing.
    CliResult none = RunCli(home.path(), "account find nobody --json", "");
    EXPECT_EQ(none.exitCode, 1);
    EXPECT_EQ(nlohmann::json::parse(none.out)["found"], false);
    // No address at all is a usage error.
    EXPECT_EQ(RunCli(home.path(), "account find", "").exitCode, 2);
    EXPECT_NE(RunCli(home.path(), "account find dee@gmail.com", "").out.find("pop.gmail.com:995"),
              std::string::npos);
}
