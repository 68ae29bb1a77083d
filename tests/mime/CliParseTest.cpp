// postrider-cli parse: one JSON document a file with the fields other programs rely on.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "support/TempDir.h"

namespace {

// Exit status and standard output of one run. The status stays -1 when the pipe cannot be opened
// or the program did not exit normally.
struct CliRun {
    int status = -1;
    std::string out;
};

CliRun RunCli(const std::string& arguments) {
    const char* cli = std::getenv("PR_CLI");
    CliRun run;
    // Standard error is discarded so only the JSON output is read. PR_CLI must be set, which SetUp
    // checks before any test body runs.
    FILE* pipe = ::popen((std::string(cli) + " " + arguments + " 2>/dev/null").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    // Turns the wait status from pclose into an exit code.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class CliParse : public ::testing::Test {
  protected:
    // Every test is skipped when PR_CLI is unset or names no existing file.
    void SetUp() override {
        const char* cli = std::getenv("PR_CLI");
        if (!cli || !std::filesystem::exists(cli)) GTEST_SKIP() << "postrider-cli is not built";
    }
    TempDir dir_;
};

TEST_F(CliParse, PrintsOneJsonDocumentPerFile) {
    WriteTestFile(dir_.file("a.eml"),
                  "From: Ann <ann@x>\r\nTo: bob@y\r\nSubject: =?UTF-8?Q?Caf=C3=A9?=\r\n"
                  "Date: Tue, 20 May 2003 14:05:09 +0000\r\nMessage-ID: <1@x>\r\n"
                  "Content-Type: multipart/mixed; boundary=b\r\n\r\n--b\r\n\r\nhello\r\n--b\r\n"
                  "Content-Type: application/octet-stream; name=\"x.bin\"\r\n"
                  "Content-Transfer-Encoding: base64\r\n\r\nTWFu\r\n--b--\r\n");
    WriteTestFile(dir_.file("b.eml"), "Subject: second\n\n<p>x</p>\n");
    // Two files in one run: the output must hold one JSON document per line, in the order the
    // files were given.
    const CliRun run = RunCli("parse " + dir_.file("a.eml") + " " + dir_.file("b.eml") + " --json");
    ASSERT_EQ(run.status, 0);
    std::istringstream lines(run.out);
    std::string first, second;
    ASSERT_TRUE(std::getline(lines, first));
    ASSERT_TRUE(std::getline(lines, second));
    const nlohmann::json a = nlohmann::json::parse(first);
    std::vector<std::string> keys;
    for (const auto& item : a.items()) keys.push_back(item.key());
    std::sort(keys.begin(), keys.end());
    // The sorted key set must match exactly, so adding or dropping a field fails here.
    EXPECT_EQ(keys, (std::vector<std::string>{"attachments", "cc", "content_transfer_encoding",
                                              "content_type", "date", "date_value", "file", "from",
                                              "is_html", "message_id", "reply_to", "sender",
                                              "subject", "text", "to"}));
    EXPECT_EQ(a["subject"], "Caf\xC3\xA9");
    EXPECT_EQ(a["from"], "Ann <ann@x>");
    // The content type is reported in upper case.
    EXPECT_EQ(a["content_type"], "MULTIPART/MIXED");
    // The first part has no headers of its own and becomes the body text.
    EXPECT_EQ(a["text"], nlohmann::json::array({"hello"}));
    // The whole-day count is compared as written, and 14:05:09 adds 50709/86400 ≈ 0.587 of a day.
    // The tolerance of 2.0 lets the value differ by up to two days.
    EXPECT_NEAR(a["date_value"].get<double>(), 37761 + (14 * 3600 + 5 * 60 + 9) / 86400.0, 2.0);
    ASSERT_EQ(a["attachments"].size(), 1u);
    EXPECT_EQ(a["attachments"][0]["file_name"], "x.bin");
    // Four Base64 characters decode to three bytes.
    EXPECT_EQ(a["attachments"][0]["size"], 3);
    EXPECT_EQ(a["attachments"][0]["sha256"],
              "20fe1bd201cd900bdbffeaec0b42e40b51cbf6b37ae5fbeaddd83aab9a221837");
    const nlohmann::json b = nlohmann::json::parse(second);
    EXPECT_EQ(b["subject"], "second");
    // The second file uses bare LF line ends and has no Content-Type, so its HTML-looking body is
    // not reported as HTML.
    EXPECT_EQ(b["is_html"], false);
}

TEST_F(CliParse, ReportsBadInput) {
    // Exit status 2 marks bad usage: no file at all, or an unknown option.
    EXPECT_EQ(RunCli("parse").status, 2);
    EXPECT_EQ(RunCli("parse --bogus x").status, 2);
    WriteTestFile(dir_.file("ok.eml"), "Subject: ok\n\nx\n");
    const CliRun run =
        RunCli("parse " + dir_.file("missing.eml") + " " + dir_.file("ok.eml") + " --json");
    // A missing file gives status 1, while the readable file is still parsed and printed.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find("\"subject\":\"ok\""), std::string::npos) << "the other files are read";
}

}  // namespace
