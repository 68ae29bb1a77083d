// The corpus's messages grouped into conversations as a second reader groups them: Python's
// own email package and a small container algorithm of its own (thread_reader.py).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/AtomicFile.h"
#include "mime/MessageReferences.h"
#include "store/MessageConversion.h"
#include "store/ThreadIndex.h"
#include "support/TempDir.h"

namespace {

bool InCi() {
    const char* ci = std::getenv("CI");
    return ci && *ci && std::string_view(ci) != "false" && std::string_view(ci) != "0";
}

std::string RunReader(const std::string& folder) {
    const std::string command =
        "/usr/bin/python3 '" PR_THREAD_READER "' '" + folder + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// Whether the record answers a message other than itself.
bool Answers(const cPR3Message& rec) {
    const std::vector<std::string> own = ReadMessageIds(rec.MessageId);
    std::vector<std::string> named = ReadMessageIds(rec.References);
    const std::vector<std::string> parents = ReadMessageIds(rec.InReplyTo);
    if (parents.size() == 1) named.push_back(parents.front());
    return std::any_of(named.begin(), named.end(),
                       [&](const std::string& id) { return own.empty() || id != own.front(); });
}

// Our grouping in the reader's form: conversations with an answer in them, one a line.
std::string OurGroups(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    TThreadIndex index;
    std::vector<bool> answers;
    for (size_t i = 0; i < files.size(); ++i) {
        TZavMsg msg;
        msg.ParseRaw(ReadWholeFile(folder + "/" + files[i]));
        const cPR3Message rec = ConvertMessage(std::move(msg), "").Record;
        index.Add(static_cast<int>(i), {rec.MessageId, rec.InReplyTo, rec.References, ""});
        answers.push_back(Answers(rec));
    }
    std::set<std::vector<std::string>> groups;
    for (const cThread& thread : index.Threads([](int) { return 0.0; })) {
        std::vector<std::string> names;
        bool answered = false;
        for (const cThreadEntry& e : thread.Entries) {
            names.push_back(files[static_cast<size_t>(e.Slot)]);
            answered = answered || answers[static_cast<size_t>(e.Slot)];
        }
        std::sort(names.begin(), names.end());
        if (answered) groups.insert(names);
    }
    std::string out;
    for (const auto& names : groups) {
        for (size_t i = 0; i < names.size(); ++i) out += (i ? " " : "") + names[i];
        out += '\n';
    }
    return out;
}

TEST(CorpusThreads, ConversationsAgreeWithASecondReader) {
    const std::string folder = std::string(PR_CORPUS_DIR) + "/messages";
    std::string missing;
    if (!std::filesystem::is_directory(folder)) missing = "no message corpus at " + folder;
    if (!std::filesystem::exists("/usr/bin/python3")) missing = "no /usr/bin/python3";
    if (!missing.empty() && InCi()) FAIL() << missing << " (configure -DPOSTRIDER_CORPUS_DIR)";
    if (!missing.empty()) GTEST_SKIP() << missing << " (configure -DPOSTRIDER_CORPUS_DIR)";
    const std::string theirs = RunReader(folder);
    ASSERT_FALSE(theirs.empty()) << "the reader found no conversation";
    EXPECT_EQ(OurGroups(folder), theirs);
}

// Replies written here, as a second reader sees them: each joins its original, also when
// the original's chain had to be shortened.
TEST(CorpusThreads, OurRepliesJoinTheirOriginalsInASecondReader) {
    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "no /usr/bin/python3";
    TempDir dir;
    std::string chain;
    for (int i = 0; i < 40; ++i) chain += " <r" + std::to_string(i) + "@x.org>";
    const struct {
        const char* name;
        std::string headers;
    } originals[] = {
        {"first", "Message-ID: <first@x.org>\r\n"},
        {"long",
         "Message-ID: <long@x.org>\r\nIn-Reply-To: <r39@x.org>\r\nReferences:" + chain + "\r\n"},
    };
    for (const auto& original : originals) {
        const std::string raw = "From: ann@x.org\r\nTo: me@example.org\r\nSubject: Plan\r\n" +
                                original.headers + "\r\nHello\r\n";
        WriteTestFile(dir.file(std::string(original.name) + ".eml"), raw);
        TZavMsg parsed;
        parsed.ParseRaw(raw);
        const cPR3Message source = ConvertMessage(std::move(parsed), "").Record;
        cPR3Message reply;
        pr3m_Init(reply);
        reply.From = reply.FromEmail = "me@example.org";
        reply.SendTo = "ann@x.org";
        reply.Subject = "Re: Plan";
        reply.MessageId = NewMessageId("example.org");
        const TReplyReferences answer =
            ReplyReferencesOf(source.MessageId, source.InReplyTo, source.References);
        reply.InReplyTo = answer.InReplyTo;
        reply.References = answer.References;
        TZavMsg out;
        BuildZavMsg(reply, out);
        std::string text;
        for (const std::string& line : out.BuildMessageLines({"example.org", "", false}))
            text += line + "\r\n";
        WriteTestFile(dir.file(std::string("reply-to-") + original.name + ".eml"), text);
    }
    EXPECT_EQ(RunReader(dir.path()), "first.eml reply-to-first.eml\nlong.eml reply-to-long.eml\n");
}

}  // namespace
