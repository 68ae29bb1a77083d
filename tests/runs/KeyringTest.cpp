// Account passwords in a desktop keyring: a private session bus with its own keyring
// daemon (unlocked, in private HOME and XDG folders), postrider-cli storing and using the
// passwords there, and the accounts file as before when no keyring can be used.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <thread>

#include "app/AtomicFile.h"
#include "app/IniFile.h"
#include "app/PasswordScrambling.h"
#include "personal/PasswordStore.h"
#include "personal/cAccounts.h"
#include "runs/RunsTestSupport.h"
#include "transport/fixtures/DovecotFixture.h"

namespace {

using namespace std::chrono_literals;

// Asks the session bus through dbus-send whether any process owns org.freedesktop.secrets; grep -q
// turns a 'boolean true' reply into exit status 0, and any other outcome counts as not owned.
bool SecretServiceOwned() {
    const int status = std::system(
        "dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus "
        "org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null "
        "| grep -q 'boolean true'");
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A session bus and an unlocked keyring daemon for the whole test program, its address
// in DBUS_SESSION_BUS_ADDRESS.
class KeyringSession : public ::testing::Environment {
  public:
    // The variables are set before the bus and daemon start, so both, and every later child such
    // as postrider-cli, use the private folders; POSTRIDER_NO_KEYRING is removed so the caller's
    // environment cannot turn the keyring off.
    void SetUp() override {
        dir_ = std::make_unique<fixture::FixtureDir>("keyring");
        for (const char* name : {"home", "data", "config", "run"}) {
            ::mkdir(dir_->file(name).c_str(), 0700);
        }
        ::setenv("HOME", dir_->file("home").c_str(), 1);
        ::setenv("XDG_DATA_HOME", dir_->file("data").c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", dir_->file("config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", dir_->file("run").c_str(), 1);
        ::unsetenv("POSTRIDER_NO_KEYRING");
        const std::string log = dir_->file("session.log");
        // The bus prints its address as its first stdout line; that line, read within 10 s,
        // becomes DBUS_SESSION_BUS_ADDRESS, which must be set before the keyring daemon starts so
        // the daemon registers on this bus.
        bus_.Start({"/usr/bin/dbus-daemon", "--session", "--nofork", "--print-address=1"}, log,
                   true);
        ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_.ReadStdoutLine(10s).c_str(), 1);
        // The daemon reads the unlock password from standard input, so piping it in starts the
        // keyring unlocked; exec makes the started child the daemon itself rather than the shell.
        keyring_.Start({"/bin/sh", "-c",
                        "printf %s unlock-me | exec gnome-keyring-daemon --foreground --unlock "
                        "--components=secrets"},
                       log);
        // Up to 100 polls 100 ms apart, about 10 s; a failure is stored, not asserted, so each
        // test can skip with the log.
        for (int i = 0; i < 100 && !SecretServiceOwned(); ++i) std::this_thread::sleep_for(100ms);
        if (!SecretServiceOwned())
            failure_ = "the keyring daemon did not start: " + fixture::ReadFile(log);
    }
    // The keyring is stopped before the bus it is registered on.
    void TearDown() override {
        keyring_.Stop();
        bus_.Stop();
    }
    static const std::string& Failure() { return failure_; }

  private:
    std::unique_ptr<fixture::FixtureDir> dir_;
    fixture::ChildProcess bus_;
    fixture::ChildProcess keyring_;
    static inline std::string failure_;
};

// Registering in a namespace-scope initializer makes gtest set this environment up once before all
// tests and tear it down after them; gtest owns the object.
const auto* const kSession = ::testing::AddGlobalTestEnvironment(new KeyringSession);

struct CliResult {
    int code;
    std::string out;
};

class KeyringTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Tests are skipped when the daemon could not start; a running daemon that DesktopKeyring
        // does not use is a failure.
        if (!KeyringSession::Failure().empty()) GTEST_SKIP() << KeyringSession::Failure();
        ASSERT_NE(DesktopKeyring(), nullptr) << "the keyring runs but is not used";
        // Points the Mail and Attachments locations at the test home's folders, where the Inbox
        // checks read.
        home.SetOption("Locations", "Mail", home.MailDir());
        home.SetOption("Locations", "Attachments", home.AttachmentsDir());
    }
    // postrider-cli for the test's settings folder; `env` goes before it (an `env` call),
    // `input` is its standard input.
    CliResult Cli(const std::string& args, const std::string& input = {},
                  const std::string& env = {}) const {
        const std::string out = home.Dir() + "/cli.out";
        // One shell line: the input plus a newline goes to the CLI's standard input, env prefixes
        // the program named by PR_CLI, and stdout and stderr both go to cli.out; with input "pw"
        // and env "env POSTRIDER_NO_KEYRING=1" it starts printf '%s\n' 'pw' | env
        // POSTRIDER_NO_KEYRING=1 followed by the quoted program path.
        const std::string command = "printf '%s\\n' '" + input + "' | " + env + " '" +
                                    std::getenv("PR_CLI") + "' --home '" + home.Dir() + "' " +
                                    args + " >'" + out + "' 2>&1";
        const int status = std::system(command.c_str());
        // An exit by signal gives -1, so it can never pass as exit code 0.
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(out)};
    }
    std::string AddArgs(const std::string& name) const {
        return "account add " + name +
               " --email ann@example.org --pop3 127.0.0.1:" + std::to_string(server.Pop3Port()) +
               " --smtp 127.0.0.1 --user " + server.User();
    }
    TSecretKey Key(const std::string& account, const std::string& folder = {}) const {
        // The key is the resolved settings folder, the account name and the field;
        // weakly_canonical makes different spellings of one folder give the same key, while
        // accounts of the same name in other folders get other keys.
        return {std::filesystem::weakly_canonical(folder.empty() ? home.Dir() : folder).string(),
                account, "Password"};
    }
    IniFile Accounts() const { return IniFile(home.Dir() + "/PR35_Accounts.ini"); }
    // A fetch of `account` alone logs in and brings the message with `subject`.
    void ExpectFetchLogsIn(const std::string& account, const std::string& subject,
                           const std::string& env = {}) {
        server.AddMessage(TextMessage(subject));
        const CliResult fetch = Cli("fetch --account " + account, {}, env);
        EXPECT_EQ(fetch.code, 0) << fetch.out;
        const std::vector<std::string> inbox = home.Subjects("Inbox");
        EXPECT_NE(std::find(inbox.begin(), inbox.end(), subject), inbox.end()) << fetch.out;
    }

    DovecotFixture server;
    RunsHome home;
};

TEST_F(KeyringTest, AccountAddStoresThePasswordInTheKeyringAndFetchLogsIn) {
    ASSERT_EQ(Cli(AddArgs("Work"), server.Password()).code, 0);
    EXPECT_FALSE(Accounts().ValueExists("Work", "Password"));
    // Neither the password nor its scrambled form may be left in the accounts file.
    EXPECT_EQ(ReadWholeFile(home.Dir() + "/PR35_Accounts.ini")
                  .find(ScramblePassword(server.Password(), -1)),
              std::string::npos);
    // The lookup with the lower-case name "work" must find the password stored for "Work".
    EXPECT_EQ(DesktopKeyring()->Lookup(Key("work")), server.Password());
    EXPECT_NE(Cli("account list --json").out.find("\"has_password\":true"), std::string::npos);
    ExpectFetchLogsIn("Work", "from the keyring");
    // A password in the file was written while the keyring could not take it (locked, or no
    // session bus): it is newer than the copy the keyring still holds.
    ASSERT_TRUE(DesktopKeyring()->Store(Key("work"), "stale"));
    IniFile ini(home.Dir() + "/PR35_Accounts.ini");
    ini.WriteString("Work", "Password", ScramblePassword(server.Password(), -1));
    ini.UpdateFile();
    // The keyring holds "stale", a wrong password, so this fetch logs in only if the file's copy
    // is preferred.
    ExpectFetchLogsIn("Work", "from the file over an older keyring copy");
}

TEST_F(KeyringTest, PasswordInTheFileKeepsWorkingAndMovesToTheKeyringWhenSaved) {
    home.AddAccount(PopAccount("Old", server));
    // The keyring copy is cleared so only the file holds the password.
    ASSERT_TRUE(DesktopKeyring()->Clear(Key("Old")));
    IniFile ini(home.Dir() + "/PR35_Accounts.ini");
    ini.WriteString("Old", "Password", ScramblePassword(server.Password(), -1));
    ini.UpdateFile();
    ExpectFetchLogsIn("Old", "from the file");

    cAccounts accounts(home.Dir() + "/PR35_Accounts.ini", home.Dir() + "/PR35_Options.ini");
    // Saving the account unchanged moves the password: it leaves the file and appears in the
    // keyring.
    ASSERT_TRUE(accounts.UpdateAccount(accounts.Read("Old")));
    EXPECT_FALSE(Accounts().ValueExists("Old", "Password"));
    EXPECT_EQ(DesktopKeyring()->Lookup(Key("Old")), server.Password());
    ExpectFetchLogsIn("Old", "after saving");
}

TEST_F(KeyringTest, WithoutAKeyringThePasswordStaysInTheFile) {
    // Three ways the CLI alone loses the keyring: no bus address, the opt-out variable, and an
    // address whose socket does not exist; each must fall back to the scrambled password in the
    // file.
    const struct {
        const char* account;
        const char* env;
    } cases[] = {{"NoBus", "env -u DBUS_SESSION_BUS_ADDRESS"},
                 {"TurnedOff", "env POSTRIDER_NO_KEYRING=1"},
                 {"DeadBus", "env DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.account);
        ASSERT_EQ(Cli(AddArgs(c.account), server.Password(), c.env).code, 0);
        EXPECT_EQ(UnscramblePassword(Accounts().ReadString(c.account, "Password", ""), -1),
                  server.Password());
        // The keyring of the test's own bus must not have received the password either.
        EXPECT_EQ(DesktopKeyring()->Lookup(Key(c.account)), std::nullopt);
        ExpectFetchLogsIn(c.account, std::string("no keyring ") + c.account, c.env);
    }
}

TEST_F(KeyringTest, RenameMovesDeleteRemovesAndFoldersDoNotShare) {
    cAccounts accounts(home.Dir() + "/PR35_Accounts.ini", home.Dir() + "/PR35_Options.ini");
    cAccount a;
    a.AccountName = "Work";
    a.Password = "first";
    a.SMTPPassword = "second";
    ASSERT_TRUE(accounts.AddAccount(a, false));
    // Renaming moves both passwords; nothing is left under the old name.
    ASSERT_TRUE(accounts.RenameAccount(0, "Office"));
    EXPECT_EQ(DesktopKeyring()->Lookup(Key("Work")), std::nullopt);
    EXPECT_EQ(accounts.Read("Office").Password, "first");
    EXPECT_EQ(accounts.Read("Office").SMTPPassword, "second");
    // A rename that changes only letter case must still leave the password readable under the new
    // spelling.
    ASSERT_TRUE(accounts.RenameAccount(0, "OFFICE"));  // letter case only
    EXPECT_EQ(accounts.Read("OFFICE").Password, "first");

    TempDir other;
    // Another settings folder with an account of the same name keeps its own password; the first
    // folder's stays "first".
    cAccounts elsewhere(other.file("PR35_Accounts.ini"), other.file("PR35_Options.ini"));
    a.AccountName = "Office";
    a.Password = "other";
    ASSERT_TRUE(elsewhere.AddAccount(a, false));
    EXPECT_EQ(elsewhere.Read("Office").Password, "other");
    EXPECT_EQ(accounts.Read("OFFICE").Password, "first");

    // Deleting removes both the Password and SMTPPassword entries from the keyring.
    ASSERT_TRUE(accounts.DeleteAccount("OFFICE"));
    EXPECT_EQ(DesktopKeyring()->Lookup(Key("Office")), std::nullopt);
    TSecretKey smtp = Key("Office");
    smtp.Key = "SMTPPassword";
    EXPECT_EQ(DesktopKeyring()->Lookup(smtp), std::nullopt);
}

}  // namespace
