// postrider-cli mailbox: import, list, show and compress through the real program.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>

#include "app/AtomicFile.h"
#include "qdb/TQDB.h"
#include "support/JournalBytes.h"
#include "support/TempDir.h"

namespace {

// Exit status of one run together with everything it wrote to stdout and stderr; exitCode is -1
// when the process did not exit normally.
struct CliResult {
    int exitCode;
    std::string out, err;
};

class CliMailboxTest : public ::testing::Test {
  protected:
    // Uses the program named in PR_CLI, else the built-in default path, and skips the test when
    // that file is not executable.
    void SetUp() override {
        const char* fromEnvironment = std::getenv("PR_CLI");
        const char* cli = fromEnvironment ? fromEnvironment : PR_CLI_DEFAULT;
        if (::access(cli, X_OK) != 0) GTEST_SKIP() << "postrider-cli is not built";
        cli_ = cli;
    }
    // The arguments are pasted into a shell command as given, so callers wrap each path in single
    // quotes themselves; output goes to two files in the home folder that each run overwrites, and
    // stdin is /dev/null so a prompt reads end of input.
    CliResult Run(const std::string& arguments) {
        // A command that waits on a file would hang the suite: it is stopped instead.
        const std::string command = "timeout 60 '" + cli_ + "' --home '" + home.path() + "' " +
                                    arguments + " >'" + home.file("out") + "' 2>'" +
                                    home.file("err") + "' </dev/null";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(home.file("out")),
                ReadWholeFile(home.file("err"))};
    }

    // Fresh folder per test, passed as --home and also holding the test's mailboxes, inputs and
    // captured output.
    TempDir home;
    std::string cli_;
};

// A multipart message whose encoded subject hides a CR LF followed by a Bcc line, and whose second
// part is a base64 attachment holding "hello".
const char kMessage[] =
    "From: Ann Lee <ann@example.org>\r\n"
    "To: bob@example.org\r\n"
    "Subject: =?utf-8?Q?Hi=0D=0ABcc:_evil?=\r\n"
    "Date: Sun, 5 Jan 2003 09:03:07 +0000\r\n"
    "Message-ID: <1@example.org>\r\n"
    "MIME-Version: 1.0\r\n"
    "Content-Type: multipart/mixed; boundary=\"b\"\r\n"
    "\r\n"
    "--b\r\n"
    "Content-Type: text/plain\r\n"
    "\r\n"
    "Hello Bob\r\n"
    "--b\r\n"
    "Content-Type: application/octet-stream; name=\"note.txt\"\r\n"
    "Content-Disposition: attachment; filename=\"note.txt\"\r\n"
    "Content-Transfer-Encoding: base64\r\n"
    "\r\n"
    "aGVsbG8=\r\n"
    "--b--\r\n";

}  // namespace

TEST_F(CliMailboxTest, ImportedMessagesListShowAndSurviveCompression) {
    WriteTestFile(home.file("m.eml"), kMessage);
    const std::string box = home.file("Inbox.prm");
    const std::string eml = home.file("m.eml");
    // The same file named twice gives two messages in one import.
    CliResult imported = Run("mailbox import '" + box + "' '" + eml + "' '" + eml + "'");
    ASSERT_EQ(imported.exitCode, 0) << imported.err;

    CliResult listed = Run("mailbox list '" + box + "' --json");
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const auto messages = nlohmann::json::parse(listed.out)["messages"];
    ASSERT_EQ(messages.size(), 2u);
    // Printed message by message, it is still the one document, byte for byte.
    const nlohmann::json document = {{"messages", messages}};
    // The listing is one JSON document followed by a single newline, not one object per line.
    EXPECT_EQ(listed.out, document.dump() + "\n");
    const auto& first = messages[0];
    // The encoded CR and LF each become a space, hence two spaces and no header break.
    EXPECT_EQ(first["subject"], "Hi  Bcc: evil");  // one line, nothing shifted
    EXPECT_EQ(first["from_name"], "Ann Lee");
    EXPECT_EQ(first["from_email"], "ann@example.org");
    EXPECT_EQ(first["to"], "bob@example.org");
    EXPECT_EQ(first["is_read"], false);
    EXPECT_EQ(first["has_attachments"], true);
    // The whole part counts days; .377 is 09:03 as a fraction of a day (9.05 / 24), and the 0.6
    // tolerance leaves room for the local zone's offset.
    EXPECT_NEAR(first["date"].get<double>(), 37626.377, 0.6);  // 5 Jan 2003, in local time
    // The import prints the keys it assigned.
    EXPECT_NE(imported.out.find(first["key"].get<std::string>()), std::string::npos);

    const std::string key = messages[1]["key"];
    CliResult shown = Run("mailbox show '" + box + "' " + key + " --json");
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    const auto message = nlohmann::json::parse(shown.out);
    EXPECT_EQ(message["body"], nlohmann::json::array({"Hello Bob"}));
    ASSERT_EQ(message["attachments"].size(), 1u);
    // show saves each attachment to a file and lists its path; that path keeps "note" from the
    // declared file name.
    const std::string saved = message["attachments"][0];
    EXPECT_EQ(ReadWholeFile(saved), "hello");
    EXPECT_NE(saved.find("note"), std::string::npos);
    EXPECT_FALSE(message["headers"].empty());

    ASSERT_EQ(Run("mailbox compress '" + box + "'").exitCode, 0);
    CliResult again = Run("mailbox list '" + box + "' --json");
    // Compressing changes nothing a listing shows, keys included.
    EXPECT_EQ(nlohmann::json::parse(again.out)["messages"], messages);
}

TEST_F(CliMailboxTest, ReadingWorksBesideTheWriterWhileChangesWaitForIt) {
    WriteTestFile(home.file("m.eml"), kMessage);
    const std::string box = home.file("Inbox.prm");
    ASSERT_EQ(Run("mailbox import '" + box + "' '" + home.file("m.eml") + "'").exitCode, 0);
    TQDB writer;
    // Opened journaled, as the program opens it; the mailbox stays held until Close at the end of
    // the test.
    writer.SetJournaled(true);
    writer.Open(box);  // holds the mailbox like a running program

    // Reading commands succeed while the writer holds the mailbox.
    CliResult listed = Run("mailbox list '" + box + "' --json");
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    const auto messages = nlohmann::json::parse(listed.out)["messages"];
    ASSERT_EQ(messages.size(), 1u);
    const std::string key = messages[0]["key"];
    EXPECT_EQ(Run("mailbox show '" + box + "' " + key).exitCode, 0);

    CliResult imported = Run("mailbox import '" + box + "' '" + home.file("m.eml") + "'");
    // A change is refused while the writer holds it, and stderr says the mailbox is in use.
    EXPECT_NE(imported.exitCode, 0);
    EXPECT_NE(imported.err.find("is in use by another Post Rider process"), std::string::npos)
        << imported.err;
    writer.Close();
}

TEST_F(CliMailboxTest, BadRequestsFailClearly) {
    // Usage errors exit with 2, a missing mailbox with 1, and each message starts with the program
    // name.
    const struct {
        const char* args;
        int exitCode;
    } cases[] = {{"mailbox", 2},
                 {"mailbox list", 2},
                 {"mailbox rename x.prm", 2},
                 {"mailbox list missing.prm", 1},
                 {"mailbox compress missing.prm", 1},
                 {"mailbox list x.prm --bogus", 2}};
    for (const auto& c : cases) {
        const CliResult r = Run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args;
        EXPECT_NE(r.err.find("postrider-cli: "), std::string::npos) << c.args;
    }
    WriteTestFile(home.file("m.eml"), kMessage);
    Run("mailbox import '" + home.file("Box.prm") + "' '" + home.file("m.eml") + "'");
    // A key that is not in the mailbox exits with 1 and names the key.
    const CliResult r = Run("mailbox show '" + home.file("Box.prm") + "' PR35Msg_none");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no message PR35Msg_none"), std::string::npos);
}

TEST_F(CliMailboxTest, ControlCodesFromMailNeverReachTheTerminal) {
    // Encoded words carry ESC and BEL into the sender and subject, plus the two bytes C2 9B; the
    // body carries a raw ESC.
    WriteTestFile(home.file("m.eml"),
                  "From: =?utf-8?Q?Eve=1B[2J?= <eve@example.org>\r\n"
                  "Subject: =?utf-8?Q?Hi=1B]0;owned=07_=C2=9B31m?=\r\n"
                  "Date: Sun, 5 Jan 2003 09:03:07 +0000\r\n"
                  "\r\n"
                  "body\x1b[5m\r\n");
    const std::string box = home.file("Inbox.prm");
    ASSERT_EQ(Run("mailbox import '" + box + "' '" + home.file("m.eml") + "'").exitCode, 0);
    const CliResult listed = Run("mailbox list '" + box + "'");
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    // Without --json a listing line is tab-separated, with the key first.
    const std::string key = listed.out.substr(0, listed.out.find('\t'));
    // Listing, show and the standalone parse command must all escape the same way.
    const CliResult outputs[] = {listed, Run("mailbox show '" + box + "' " + key),
                                 Run("parse '" + home.file("m.eml") + "'")};
    for (const CliResult& r : outputs) {
        EXPECT_EQ(r.exitCode, 0) << r.err;
        for (char c : r.out) {
            const auto byte = static_cast<unsigned char>(c);
            // Below 0x20 only tab and newline may pass; bytes from 0x80 up are allowed so UTF-8
            // text still prints, which is why C2 9B is checked separately.
            ASSERT_TRUE(byte >= 0x20 || c == '\t' || c == '\n') << int(byte) << " in " << r.out;
        }
        EXPECT_EQ(r.out.find("\xC2\x9B"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Hi\\x1b]0;owned\\x07 \\u009b31m"), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("Eve\\x1b[2J"), std::string::npos) << r.out;
    }
    // Only show prints the body.
    EXPECT_NE(outputs[1].out.find("body\\x1b[5m"), std::string::npos) << outputs[1].out;
}

// A damaged message is named and left out of a listing that goes on to the end; a mailbox
// is the file named, and nothing is made while looking.
TEST_F(CliMailboxTest, ListingSkipsADamagedMessageAndReadsTheFileAsNamed) {
    WriteTestFile(home.file("m.eml"), kMessage);
    const std::string box = home.file("Archive");
    const std::string eml = home.file("m.eml");
    ASSERT_EQ(Run("mailbox import '" + box + ".prm' '" + eml + "' '" + eml + "'").exitCode, 0);
    {
        TQDB db;
        db.Open(box + ".prm");
        // Stored directly under a message key with two bytes of data, too short to read as a
        // message record.
        db.AddItem("xy", "PR35Msg_damaged");  // too short for a record
    }
    std::filesystem::rename(box + ".prm", box);  // a mailbox file without an extension
    const CliResult listed = Run("mailbox list '" + box + "' --json");
    // The damaged item makes the exit status 1, yet both good messages are still listed and the
    // bad key is named on stderr.
    EXPECT_EQ(listed.exitCode, 1);
    EXPECT_EQ(nlohmann::json::parse(listed.out)["messages"].size(), 2u) << listed.out;
    EXPECT_NE(listed.err.find("PR35Msg_damaged"), std::string::npos) << listed.err;
    // A file without the .prm extension is read as named, and no companion file is created beside
    // it.
    EXPECT_FALSE(std::filesystem::exists(box + ".QDB"));

    std::filesystem::create_directory(home.file("Folder"));
    // A folder is not a mailbox: both commands fail, and neither creates Folder.QDB.
    for (const char* command : {"list", "compress"}) {
        const CliResult r =
            Run(std::string("mailbox ") + command + " '" + home.file("Folder") + "'");
        EXPECT_EQ(r.exitCode, 1) << command;
    }
    EXPECT_FALSE(std::filesystem::exists(home.file("Folder.QDB")));
    // The damaged record is a readable item: compressing keeps it as it is.
    EXPECT_EQ(Run("mailbox compress '" + box + "'").exitCode, 0);
    const CliResult again = Run("mailbox list '" + box + "' --json");
    EXPECT_EQ(nlohmann::json::parse(again.out)["messages"].size(), 2u) << again.out;
}

// What a mailbox path names must be a file: anything else is refused at once, by name.
TEST_F(CliMailboxTest, MailboxThatIsNoFileIsRefusedByName) {
    WriteTestFile(home.file("m.eml"), kMessage);
    const std::string eml = home.file("m.eml");
    const struct {
        const char* name;
        std::function<void(const std::string& box)> make;
        std::string says;
    } cases[] = {
        {"named pipe", [](const std::string& box) { ASSERT_EQ(::mkfifo(box.c_str(), 0600), 0); },
         " is a named pipe, not a file"},
        {"folder", [](const std::string& box) { std::filesystem::create_directory(box); },
         " is a folder, not a file"},
        {"journal link",
         [&](const std::string& box) {
             // Builds a real mailbox first, so that only its journal is then swapped for a
             // symbolic link to a moved copy.
             ASSERT_EQ(Run("mailbox import '" + box + "' '" + eml + "'").exitCode, 0);
             std::filesystem::rename(JournalFileOf(box), box + ".other");
             std::filesystem::create_symlink(box + ".other", JournalFileOf(box));
         },
         ".prm.qdj is a symbolic link that is not followed"},
    };
    // Each case gets its own mailbox path and must fail with exit 1 and a message saying what the
    // path is, never a generic "Unidentified" error.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string box = home.file(std::string(c.name) + ".prm");
        // An ASSERT inside make returns only from the lambda, so a failed setup still goes on to
        // the import below.
        c.make(box);
        const CliResult imported = Run("mailbox import '" + box + "' '" + eml + "'");
        EXPECT_EQ(imported.exitCode, 1);
        EXPECT_NE(imported.err.find(c.says), std::string::npos) << imported.err;
        EXPECT_EQ(imported.err.find("Unidentified"), std::string::npos) << imported.err;
    }
}

// One damaged record among ten commits: the listing says so, the next import keeps the
// whole journal aside, and salvage brings back every later message.
TEST_F(CliMailboxTest, DamagedJournalIsToldKeptAndSalvaged) {
    WriteTestFile(home.file("m.eml"), kMessage);
    const std::string box = home.file("Inbox.prm");
    const std::string eml = home.file("m.eml");
    // Ten imports leave ten commits in the journal.
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(Run("mailbox import '" + box + "' '" + eml + "'").exitCode, 0);
    }
    const std::string journal = JournalFileOf(box);
    // WithDamagedPut damages one put record in the journal, chosen by the 3.
    const std::string damaged = journaltest::WithDamagedPut(ReadWholeFile(journal), 3);
    WriteTestFile(journal, damaged);

    const CliResult listed = Run("mailbox list '" + box + "' --json");
    // Only the changes before the damaged record are applied, so two messages show, and stderr
    // says the rest were not.
    EXPECT_EQ(nlohmann::json::parse(listed.out)["messages"].size(), 2u);
    EXPECT_NE(listed.err.find("later changes could not be applied"), std::string::npos)
        << listed.err;

    // The next import succeeds but first moves the whole journal aside, byte for byte, to a
    // ".damaged" file.
    const CliResult imported = Run("mailbox import '" + box + "' '" + eml + "'");
    EXPECT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_NE(imported.err.find("they were kept in " + journal + ".damaged"), std::string::npos)
        << imported.err;
    EXPECT_EQ(ReadWholeFile(journal + ".damaged"), damaged);

    const std::string salvaged = home.file("Salvaged.prm");
    // Salvage takes the mailbox, the kept journal and a new output mailbox.
    const CliResult salvage =
        Run("mailbox salvage '" + box + "' '" + journal + ".damaged' '" + salvaged + "'");
    EXPECT_EQ(salvage.exitCode, 0) << salvage.err;
    // It reports 3 items and 7 recovered changes, and the salvaged mailbox lists all ten messages.
    EXPECT_NE(salvage.out.find("3 item(s)"), std::string::npos) << salvage.out;
    EXPECT_NE(salvage.out.find("7 change(s) recovered"), std::string::npos) << salvage.out;
    const CliResult recovered = Run("mailbox list '" + salvaged + "' --json");
    EXPECT_EQ(recovered.exitCode, 0) << recovered.err;
    EXPECT_EQ(nlohmann::json::parse(recovered.out)["messages"].size(), 10u);
}

// A protected mailbox takes its password from a file or the environment; without one the
// command says that the mailbox is protected, not that a password was wrong.
TEST_F(CliMailboxTest, AProtectedMailboxTakesItsPasswordFromAFileOrTheEnvironment) {
    WriteTestFile(home.file("m.eml"), kMessage);
    const std::string box = home.file("Locked.prm");
    ASSERT_EQ(Run("mailbox import '" + box + "' '" + home.file("m.eml") + "'").exitCode, 0);
    {
        TQDB db;
        db.Open(box);
        // The password holds a space, which both the file and the environment must keep.
        db.SetPassword("se cret");
        db.Close();
    }
    // The file's trailing newline is not part of the password, so "se cret\n" opens the mailbox.
    WriteTestFile(home.file("right"), "se cret\n");
    WriteTestFile(home.file("wrong"), "secret\n");
    const std::string list = "mailbox list '" + box + "'";
    const struct {
        const char* name;
        std::string args;
        const char* environment;  // POSTRIDER_MAILBOX_PASSWORD
        int exitCode;
        std::string err;
    } cases[] = {
        {"no password", list, nullptr, 1,
         "postrider-cli: " + box +
             " is protected by a password: give it with --password-file FILE or in "
             "POSTRIDER_MAILBOX_PASSWORD\n"},
        {"the file", list + " --password-file '" + home.file("right") + "'", nullptr, 0, ""},
        {"the file before the environment",
         "mailbox --password-file='" + home.file("right") + "' show '" + box + "' nokey", "x", 1,
         "postrider-cli: no message nokey in " + box + "\n"},
        {"the environment", list, "se cret", 0, ""},
        {"a wrong password", list + " --password-file '" + home.file("wrong") + "'", nullptr, 1,
         "The password you have provided is invalid\npostrider-cli: cannot open the mailbox " +
             box + "\n"},
        {"a missing file", list + " --password-file '" + home.file("none") + "'", nullptr, 1,
         "postrider-cli: cannot read the password file " + home.file("none") + "\n"},
        {"no file named", list + " --password-file", nullptr, 2,
         "postrider-cli: --password-file needs a file\n(see postrider-cli --help)\n"},
    };
    // In "the file before the environment" the option comes before the subcommand in --name=value
    // form and the environment holds a wrong value; the mailbox still opens, so the only error is
    // the missing key.
    for (const auto& c : cases) {
        // std::system passes this process's environment to the child, so the variable is set for
        // one run only and removed right after.
        if (c.environment) setenv("POSTRIDER_MAILBOX_PASSWORD", c.environment, 1);
        const CliResult r = Run(c.args);
        unsetenv("POSTRIDER_MAILBOX_PASSWORD");
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ": " << r.err;
        // stderr is compared whole, so any extra line fails the case.
        EXPECT_EQ(r.err, c.err) << c.name;
        if (c.exitCode == 0) {
            // A successful listing shows the sender's name.
            EXPECT_NE(r.out.find("Ann Lee"), std::string::npos) << c.name;
        }
    }
}
