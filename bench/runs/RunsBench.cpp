// The fetch run end to end (parse, rules, attachments saved, stored in the Inbox) from a
// local Dovecot beside mpop on the same maildir, and the send runs of queued messages to
// a local SMTP server beside msmtp sending the same messages. Prints messages/s, MB/s,
// the ratios and our peak memory; then a few small fetches into a large Inbox, with the
// bytes each one writes.
// Also 1,000 mixed messages fetched and deleted, beside mpop deleting the same.
//   runs_bench [--only fetch|delete|send|inbox]
//              [FETCH_MESSAGES [FETCH_MB [SEND_MESSAGES [INBOX_MESSAGES]]]]
//   (defaults: 5000 250 1000 100000)
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "BenchSupport.h"
#include "MpopSupport.h"

#include "app/Desktop.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "personal/cAccounts.h"
#include "qdb/TQDB.h"
#include "runs/FetchRun.h"
#include "runs/RunMailboxes.h"
#include "runs/SendRegistry.h"
#include "store/TDataMain.h"
#include "transport/fixtures/DovecotFixture.h"
#include "transport/fixtures/SmtpServerFixture.h"

namespace {

using bench::Clock;
using bench::IoCounter;
using bench::Median;
using bench::PeakKb;
using bench::ResetPeak;
using bench::Seconds;

// Mixed sizes scaled to about `total` bytes; every third message carries an attachment.
std::string MessageText(size_t index, size_t bytes) {
    static const std::string kLine =
        "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor\n";
    std::string head = "From: Bench <bench@example.org>\nTo: you@example.org\nSubject: message " +
                       std::to_string(index) + "\nDate: Mon, 7 Dec 2026 10:00:00 +0000\n";
    std::string body;
    const size_t textBytes = index % 3 == 0 ? bytes / 4 : bytes;
    while (body.size() < textBytes) body += kLine;
    if (index % 3 != 0) return head + "\n" + body;
    std::string text = head +
                       "MIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"B\"\n\n"
                       "--B\nContent-Type: text/plain\n\n" +
                       body +
                       "--B\nContent-Type: application/octet-stream; name=\"data.bin\"\n"
                       "Content-Transfer-Encoding: base64\n\n";
    std::mt19937 random(static_cast<unsigned>(index));
    static const char kB64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (size_t done = 0; done < bytes - textBytes; done += 77) {
        std::string line(76, 'A');
        for (char& c : line) c = kB64[random() % 64];
        text += line + "\n";
    }
    return text + "--B--\n";
}

std::vector<size_t> MessageSizes(size_t count, size_t totalBytes) {
    std::mt19937 random(42);
    std::vector<double> weights(count);
    double sum = 0;
    for (double& w : weights) {
        const int kind = static_cast<int>(random() % 100);
        w = kind < 80   ? 4 + random() % 30
            : kind < 98 ? 100 + random() % 400
                        : 1500 + random() % 3000;
        sum += w;
    }
    std::vector<size_t> sizes;
    for (double w : weights) sizes.push_back(std::max<size_t>(400, w / sum * totalBytes));
    return sizes;
}

// `leave`: the account leaves mail on the server (so mpop can fetch the same messages).
void SetUpHome(const std::string& dir, uint16_t pop3Port, uint16_t smtpPort,
               const DovecotFixture& server, bool leave = true) {
    DataLocations loc = MakeLocations(dir);
    loc.MailDir = dir + "/mail/";
    loc.AttachmentsDir = dir + "/attachments/";
    ForceDirectories(loc.MailDir);
    SetLocations(loc);
    cAccount a;
    a.AccountName = "Bench";
    a.Email = "bench@example.org";
    a.POP3Server = a.SMTPServer = "127.0.0.1";
    a.POP3Port = std::to_string(pop3Port);
    a.SMTPPort = std::to_string(smtpPort);
    a.UserID = server.User();
    a.Password = server.Password();
    a.LeaveMailOnServer = leave;
    IniFile ini(loc.AccountsFile);
    WriteAccount(ini, a);
    ini.UpdateFile();
}

double RunCommand(const std::vector<std::string>& argv, const std::string& log) {
    fixture::ChildProcess child;
    const auto start = Clock::now();
    child.Start(argv, log);
    if (child.WaitExit(std::chrono::minutes(30)) != 0) {
        throw std::runtime_error(argv[0] + " failed:\n" + fixture::ReadFile(log));
    }
    return Seconds(start);
}

double FetchWithMpop(const DovecotFixture& server, const std::string& dir, bool keep = true) {
    const std::string conf = bench::WriteMpopConfig(server, dir, keep);
    return RunCommand({"/usr/bin/mpop", "-C", conf, "-q", "bench"}, dir + "/mpop.log");
}

// One fetch run of every message on the server, in a home of its own; its seconds.
double TimedFetchRun(size_t expected) {
    CautiousPrompter prompter;
    CautiousRunPrompter prompts;
    IFetchObserver observer;
    const auto start = Clock::now();
    {
        TDataMain data(&prompter);
        TFetchRun run(data, observer, prompts, prompter);
        run.Run();
        if (run.NewCount() != static_cast<int>(expected)) {
            throw std::runtime_error("fetch incomplete");
        }
    }
    return Seconds(start);
}

// Rounds of: the server filled with `count` mixed messages, fetched and deleted by a
// fetch run into the Inbox; filled again, fetched and deleted by mpop into a maildir on
// the same disk. Prints each round and the medians.
void FetchAndDelete(size_t count, size_t totalMb, int rounds) {
    const std::vector<size_t> sizes = MessageSizes(count, totalMb << 20);
    std::vector<std::string> texts;
    for (size_t i = 0; i < count; ++i) texts.push_back(MessageText(i, sizes[i]));
    DovecotFixture server;
    auto fill = [&] {
        for (const std::string& text : texts) server.AddMessage(text);
    };
    std::printf("fetch and delete: %zu messages, %zu MB, a third with attachments\n", count,
                totalMb);
    std::vector<double> ours, theirs, ratios;
    for (int round = 0; round <= rounds; ++round) {
        fill();
        fixture::FixtureDir home("prdelbench");
        SetUpHome(home.path(), server.Pop3Port(), 0, server, false);
        const double a = TimedFetchRun(count);
        fill();
        fixture::FixtureDir scratch("prdelmpop");
        const double b = FetchWithMpop(server, scratch.path(), false);
        if (server.MessageCount() != 0) throw std::runtime_error("mpop left messages");
        if (round == 0) continue;  // the first round warms the server and the caches
        ours.push_back(a);
        theirs.push_back(b);
        ratios.push_back(a / b);
        std::printf("  round %d: fetch run %.2f s, mpop %.2f s, time ratio %.2f\n", round, a, b,
                    a / b);
    }
    std::printf("  median: fetch run %.2f s, mpop %.2f s, time ratio fetch run/mpop %.2f\n",
                Median(ours), Median(theirs), Median(ratios));
}

void Fetch(size_t count, size_t totalMb, const std::string& dir) {
    DovecotFixture server;
    const std::vector<size_t> sizes = MessageSizes(count, totalMb << 20);
    uint64_t bytes = 0;
    for (size_t i = 0; i < count; ++i) {
        const std::string text = MessageText(i, sizes[i]);
        bytes += text.size();
        server.AddMessage(text);
    }
    SetUpHome(dir, server.Pop3Port(), 0, server);
    {
        // The first login makes Dovecot index the maildir: not ours to time.
        fixture::FixtureDir warm("prwarm");
        FetchWithMpop(server, warm.path());
    }
    ResetPeak();
    const double ours = TimedFetchRun(count);
    const long peak = PeakKb();
    fixture::FixtureDir scratch("prmpop");
    const double theirs = FetchWithMpop(server, scratch.path());
    const double mb = bytes / 1048576.0;
    std::printf("fetch: %zu messages, %.1f MB, a third with attachments\n", count, mb);
    std::printf("  fetch run: %8.1f messages/s  %7.1f MB/s  (%.2f s, into the Inbox)\n",
                count / ours, mb / ours, ours);
    std::printf("  mpop:      %8.1f messages/s  %7.1f MB/s  (%.2f s, into a maildir)\n",
                count / theirs, mb / theirs, theirs);
    std::printf("  ratio fetch run/mpop: %.2f   peak memory %.1f MB\n", theirs / ours,
                peak / 1024.0);
}

// Stores `count` records in "Unsent" and writes the same messages as files for msmtp.
std::vector<std::string> QueueMessages(size_t count, const std::string& dir,
                                       const std::string& unsent) {
    std::vector<std::string> files;
    TQDB q;
    q.SetFileName(unsent);
    for (size_t i = 0; i < count; ++i) {
        cPR3Message rec;
        pr3m_Init(rec);
        rec.Account = "Bench";
        rec.From = "bench@example.org";
        rec.SendTo = "you@example.org";
        rec.Subject = "queued " + std::to_string(i);
        for (int n = 0; n < 60; ++n) {
            rec.Body.push_back("Line " + std::to_string(n) + " of a queued message body.");
        }
        q.AddItem(pr3m_SaveToStream(rec), "PR35Msg_" + std::to_string(i));
        std::string eml =
            "From: bench@example.org\r\nTo: you@example.org\r\nSubject: " + rec.Subject +
            "\r\n\r\n";
        for (const std::string& line : rec.Body) eml += line + "\r\n";
        files.push_back(dir + "/m" + std::to_string(i) + ".eml");
        fixture::WriteFile(files.back(), eml);
    }
    q.Close();
    return files;
}

// One send run of the queue in "Unsent" of the current home; its seconds.
double TimedSendRun(const std::string& unsent) {
    CautiousPrompter prompter;
    const auto start = Clock::now();
    {
        TDataMain data(&prompter);
        TSendRegistry registry(data, prompter);
        registry.SendUnsentMessages(unsent);
    }
    return Seconds(start);
}

// msmtp sends one message per run, as a cron job or a mail program would call it.
double TimedMsmtp(const std::vector<std::string>& files, uint16_t port, const std::string& log) {
    const auto start = Clock::now();
    for (const std::string& file : files) {
        RunCommand({"/bin/sh", "-c",
                    "exec /usr/bin/msmtp --host=127.0.0.1 --port=" + std::to_string(port) +
                        " --auth=off --tls=off --from=bench@example.org you@example.org < \"$0\"",
                    file},
                   log);
    }
    return Seconds(start);
}

// Rounds of: `count` messages queued in a new home and sent by a send run, then the same
// messages sent by msmtp. Prints each round and the medians.
void Send(size_t count, int rounds) {
    SmtpServerFixture smtp;
    DovecotFixture unused;
    std::printf("send: %zu queued messages\n", count);
    std::vector<double> ours, theirs, ratios;
    long peak = 0;
    for (int round = 1; round <= rounds; ++round) {
        fixture::FixtureDir home("prsendbench");
        SetUpHome(home.path(), 0, smtp.Port(), unused);
        const std::string unsent = SpecialMailboxFile(Locations().MailDir, "Unsent");
        const std::vector<std::string> files = QueueMessages(count, home.path(), unsent);
        const size_t before = smtp.Received().size();
        ResetPeak();
        const double a = TimedSendRun(unsent);
        peak = std::max(peak, PeakKb());
        if (smtp.Received().size() != before + count) throw std::runtime_error("send incomplete");
        const double b = TimedMsmtp(files, smtp.Port(), home.path() + "/msmtp.log");
        ours.push_back(a);
        theirs.push_back(b);
        ratios.push_back(b / a);
        std::printf(
            "  round %d: send run %.2f s (filed into Sent Items), msmtp %.2f s (one "
            "process per message), %.1f x\n",
            round, a, b, b / a);
    }
    std::printf(
        "  median: send run %.1f messages/s, msmtp %.1f messages/s, send run/msmtp %.2f x"
        "   peak memory %.1f MB\n",
        count / Median(ours), count / Median(theirs), Median(ratios), peak / 1024.0);
}

cPR3Message StoredMessage(size_t i) {
    cPR3Message rec;
    pr3m_Init(rec);
    rec.Account = "Bench";
    rec.From = "Ann Lee <ann@example.org>";
    rec.SendTo = "you@example.org";
    rec.Subject = "stored message " + std::to_string(i);
    for (int n = 0; n < 18; ++n) rec.Body.push_back("Line " + std::to_string(n) + " of a body.");
    return rec;
}

// Rounds of 10 new messages (about 3 KB each) fetched into an Inbox of `inboxCount`
// messages; each round is one fetch run, as a timer would start it.
void FetchIntoLargeInbox(size_t inboxCount, const std::string& dir) {
    DovecotFixture server;
    SetUpHome(dir, server.Pop3Port(), 0, server);
    const std::string inbox = SpecialMailboxFile(Locations().MailDir, "Inbox");
    {
        TQDB q;
        q.SetFileName(inbox);
        for (size_t i = 0; i < inboxCount; ++i) {
            q.AddItem(pr3m_SaveToStream(StoredMessage(i)), "PR35Msg_" + std::to_string(i));
        }
    }
    struct stat st {};
    ::stat(inbox.c_str(), &st);
    std::printf("fetch 10 new messages into an Inbox of %zu messages (%.1f MB):\n", inboxCount,
                st.st_size / 1048576.0);
    std::vector<double> walls, written;
    for (int round = 0; round < 5; ++round) {
        size_t bytes = 0;
        for (size_t i = 0; i < 10; ++i) {
            const std::string text = MessageText(1000000 + round * 10 + i, 3000);
            bytes += text.size();
            server.AddMessage(text);
        }
        if (round == 0) {
            fixture::FixtureDir warm("prwarm");
            FetchWithMpop(server, warm.path());
        }
        const long long before = IoCounter("write_bytes");
        walls.push_back(TimedFetchRun(10));
        written.push_back(double(IoCounter("write_bytes") - before));
        std::printf("  round %d: %.3f s, %.0f kB written (messages %.0f kB)\n", round + 1,
                    walls.back(), written.back() / 1024, bytes / 1024.0);
    }
    std::printf("  median: %.3f s, %.0f kB written\n", Median(walls), Median(written) / 1024);
}

}  // namespace

int main(int argc, char** argv) try {
    // "--only fetch|delete|send|inbox" runs one part.
    std::string only;
    if (argc > 2 && std::string(argv[1]) == "--only") {
        only = argv[2];
        argc -= 2;
        argv += 2;
    }
    auto part = [&](const char* name) { return only.empty() || only == name; };
    const size_t fetchCount = argc > 1 ? std::stoul(argv[1]) : 5000;
    const size_t fetchMb = argc > 2 ? std::stoul(argv[2]) : 250;
    const size_t sendCount = argc > 3 ? std::stoul(argv[3]) : 1000;
    if (part("fetch")) {
        fixture::FixtureDir home("prfetchbench");
        Fetch(fetchCount, fetchMb, home.path());
    }
    if (part("delete")) FetchAndDelete(1000, 50, 3);
    if (part("send")) Send(sendCount, 3);
    if (part("inbox")) {
        fixture::FixtureDir home("prinboxbench");
        FetchIntoLargeInbox(argc > 4 ? std::stoul(argv[4]) : 100000, home.path());
    }
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "runs_bench: %s\n", e.what());
    return 1;
}
