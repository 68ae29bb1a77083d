// Messages keep what matters through mbox and Maildir imports and mbox and .eml exports.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "ExchangeTestSupport.h"
#include "app/AtomicFile.h"
#include "app/Locations.h"
#include "app/Utils.h"
#include "exchange/MailImport.h"
#include "exchange/MailWriters.h"
#include "exchange/MaildirReader.h"
#include "exchange/MboxReader.h"
#include "mime/TZavMsg.h"
#include "store/MessageConversion.h"
#include "support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Plain messages whose bodies hold lines an mbox must protect.
const char* const kFromBodies[] = {
    "From: Ann <ann@example.org>\nSubject: From lines\nDate: Mon, 1 Jan 2024 09:00:00 +0000\n\n"
    "From the start\n>From quoted once\n>>From quoted twice\n\nFrom ann@example.org Mon Jan  1 "
    "09:05:00 2024\nlast line\n",
    "From: Bob <bob@example.org>\nSubject: =?UTF-8?B?w6ljaG8=?=\nContent-Type: text/plain; "
    "charset=iso-8859-1\nContent-Transfer-Encoding: quoted-printable\n\nFrom =E9t=E9\n\n"
    "From here on\n",
};

// The corpus messages, and the From-line messages above.
std::vector<std::string> FixtureMessages() {
    // The built-in From-line messages come first and the corpus files after them; the tests sort
    // before comparing, so this order does not affect their results.
    std::vector<std::string> out(std::begin(kFromBodies), std::end(kFromBodies));
    const fs::path dir = fs::path(PR_CORPUS_DIR) / "messages";
    if (!fs::is_directory(dir)) {
        // CI always has the corpus; elsewhere the own messages still make the trip.
        if (std::getenv("CI"))
            ADD_FAILURE() << dir << " missing (configure -DPOSTRIDER_CORPUS_DIR)";
        return out;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir)) files.push_back(entry.path());
    // Directory iteration order is unspecified, so sorting the paths makes the built mbox the same
    // on every run.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) out.push_back(ReadWholeFile(file.string()));
    return out;
}

bool StartsWithFromLine(const std::string& raw) {
    // A "From: " header fails the "From " prefix because its fifth character is a colon. A "From "
    // line counts only when MboxSeparatorHasDate also accepts it.
    return raw.rfind("From ", 0) == 0 && MboxSeparatorHasDate(raw.substr(0, raw.find('\n')));
}

// Whether the header block has a "Status:" or "X-Status:" field with the letter R.
bool StatusSaysRead(const std::string& raw) {
    // Scans only the header block, stopping at the first line that begins with CR or LF. For raw
    // text with no newline, end becomes raw.size() and pos moves past it, which ends the loop.
    size_t pos = 0;
    while (pos < raw.size() && raw[pos] != '\n' && raw[pos] != '\r') {
        const size_t end = std::min(raw.find('\n', pos), raw.size());
        std::string line = raw.substr(pos, end - pos);
        for (char& c : line) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // The field name is matched in lowercase, but the R is searched in the original text after
        // the colon. So "Status: RO" counts and "status: r" does not.
        if ((line.rfind("status:", 0) == 0 || line.rfind("x-status:", 0) == 0) &&
            raw.substr(pos, end - pos).find('R', line.find(':')) != std::string::npos) {
            return true;
        }
        pos = end + 1;
    }
    return false;
}

// An mboxrd file of the messages; a message that opens with its own envelope line keeps it
// as its separator.
std::string BuildMbox(const std::vector<std::string>& messages) {
    std::string file;
    for (const std::string& raw : messages) {
        size_t pos = 0;
        if (StartsWithFromLine(raw)) {
            // The message's own envelope line, with its newline, is copied unquoted; quoting
            // starts on the following line.
            pos = raw.find('\n') + 1;
            file += raw.substr(0, pos);
        } else {
            file += "From someone@example.org Sat Feb  3 10:00:00 2024\n";
        }
        while (pos < raw.size()) {
            size_t end = raw.find('\n', pos);
            end = end == std::string::npos ? raw.size() : end + 1;
            const std::string_view line(raw.data() + pos, end - pos);
            // mboxrd quoting: any line made of zero or more '>' followed by "From " gains one '>'.
            // For example "From the start" becomes ">From the start" and ">From quoted once"
            // becomes ">>From quoted once". A line of only '>' gives npos and is copied as is.
            const size_t quotes = line.find_first_not_of('>');
            if (quotes != std::string_view::npos && line.substr(quotes, 5) == "From ") file += '>';
            file.append(line);
            pos = end;
        }
        // file is never empty here because a separator was just appended. The check ends the last
        // line with a newline, then a blank line closes the message.
        if (file.back() != '\n') file += '\n';
        file += '\n';
    }
    return file;
}

// What a fetch would store of the message, as an Essence text.
std::string DirectEssence(const std::string& raw, bool read) {
    std::string body = raw;
    // The envelope line is not a header, so it is removed before ParseRaw.
    if (StartsWithFromLine(body)) body.erase(0, body.find('\n') + 1);
    TZavMsg msg;
    msg.ParseRaw(body);
    TConvertedMessage converted = ConvertMessage(std::move(msg), "");
    // The read state comes from the caller, because it travels outside the parsed message: in a
    // Status field or in a Maildir file name.
    converted.Record.IsRead = read;
    // Gives the record one attachment entry per converted attachment, without writing any
    // attachment file, before Essence is taken.
    converted.Record.Attachments.resize(converted.Attachments.Count());
    return Essence(converted.Record);
}

class Exchange : public ::testing::Test {
  protected:
    TExchangeSummary Import(IMailSource& source, const std::string& mailbox) {
        TDataMain data;
        TQDBRef engine;
        // Each call opens the mailbox, imports into it and closes it again, so MailboxEssences
        // afterwards reads what was stored. Attachment files go to the temporary directory.
        EXPECT_TRUE(data.OpenMailbox(mailbox, "test", engine));
        TImportOptions options;
        options.AttachmentsDir = dir.file("attachments");
        options.BatchMessages = 25;
        TExchangeSummary summary = ImportMessages(source, data, *engine, options, nullptr);
        EXPECT_TRUE(data.CloseMailbox(engine));
        return summary;
    }
    TExchangeSummary Export(const std::string& mailbox, IExportTarget& target) {
        TDataMain data;
        TQDBRef engine;
        // Opened read-only, so the export cannot change the mailbox whose essences are compared.
        EXPECT_TRUE(data.OpenMailbox(mailbox, "test", engine, TQDBOpenMode::ReadOnly));
        TExchangeSummary summary = ExportMessages(data, *engine, target, nullptr);
        data.CloseAllMailboxes();
        return summary;
    }
    TempDir dir;
};

TEST_F(Exchange, MboxThroughMailboxAndBackKeepsEveryMessage) {
    const std::vector<std::string> messages = FixtureMessages();
    std::vector<std::string> expected;
    for (const std::string& raw : messages) {
        // In an mbox the read state can only come from a Status or X-Status field, so the expected
        // essence takes it from there.
        expected.push_back(DirectEssence(raw, StatusSaysRead(raw)));
    }
    // Sorted because the element-wise checks and std::set_difference below compare against
    // MailboxEssences' result in sorted order.
    std::sort(expected.begin(), expected.end());
    WriteTestFile(dir.file("in.mbox"), BuildMbox(messages));

    TMboxReader reader(dir.file("in.mbox"), TMboxVariant::Mboxrd);
    const TExchangeSummary in = Import(reader, dir.file("a.prm"));
    EXPECT_EQ(in.Done, static_cast<int>(messages.size()));
    // Problems is joined into the failure message, so a skipped message shows its reason.
    EXPECT_EQ(in.Skipped, 0) << Joined(in.Problems);
    const std::vector<std::string> first = MailboxEssences(dir.file("a.prm"));
    ASSERT_EQ(first.size(), expected.size());
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], expected[i]);

    // mboxrd is lossless (mboxo cannot tell a quoted ">From " from a body's own).
    {
        const TMboxVariant variant = TMboxVariant::Mboxrd;
        const std::string out = dir.file("rd.mbox");
        // The re-import goes to a second mailbox next to the exported file, leaving a.prm
        // untouched for the comparison.
        const std::string again = out + ".prm";
        TMboxExportTarget target(out, variant);
        const TExchangeSummary exported = Export(dir.file("a.prm"), target);
        EXPECT_EQ(exported.Done, static_cast<int>(messages.size()));
        EXPECT_TRUE(exported.Problems.empty()) << Joined(exported.Problems);
        TMboxReader back(out, variant);
        EXPECT_EQ(Import(back, again).Done, static_cast<int>(messages.size()));
        const std::vector<std::string> second = MailboxEssences(again);
        ASSERT_EQ(second.size(), first.size());
        std::vector<std::string> lost;
        // Both lists are sorted. An empty difference together with equal sizes means the same
        // essences come back, duplicates included.
        std::set_difference(first.begin(), first.end(), second.begin(), second.end(),
                            std::back_inserter(lost));
        EXPECT_TRUE(lost.empty()) << Joined(lost);
    }
}

TEST_F(Exchange, MaildirThroughMailboxToEmlKeepsEveryMessageAndSeenFlag) {
    const std::vector<std::string> messages = FixtureMessages();
    std::vector<std::string> expected;
    // A Maildir needs cur, new and tmp. The half-written file in tmp must not be imported, which
    // the Done count equal to messages.size() confirms.
    fs::create_directories(dir.file("md/cur"));
    fs::create_directories(dir.file("md/new"));
    fs::create_directories(dir.file("md/tmp"));
    WriteTestFile(dir.file("md/tmp/1.partial"), "Subject: still arriving\n\n");
    for (size_t i = 0; i < messages.size(); ++i) {
        const std::string n = std::to_string(1000 + i);
        // i=0 gives new/1000.host (unread), i=1 gives cur/1001.host:2,RS (read), and i=2 gives
        // cur/1002.host:2,F (unread). Only the S flag marks a message as read.
        const int kind = static_cast<int>(i % 3);  // new, cur seen, cur flagged only
        const bool read = kind == 1;
        const std::string name = kind == 0 ? "new/" + n + ".host"
                                 : read    ? "cur/" + n + ".host:2,RS"
                                           : "cur/" + n + ".host:2,F";
        WriteTestFile(dir.file("md/" + name), messages[i]);
        expected.push_back(DirectEssence(messages[i], read));
    }
    std::sort(expected.begin(), expected.end());

    TMaildirReader reader(dir.file("md"));
    const TExchangeSummary in = Import(reader, dir.file("m.prm"));
    EXPECT_EQ(in.Done, static_cast<int>(messages.size()));
    EXPECT_EQ(in.Skipped, 0) << Joined(in.Problems);
    const std::vector<std::string> stored = MailboxEssences(dir.file("m.prm"));
    ASSERT_EQ(stored.size(), expected.size());
    for (size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(stored[i], expected[i]);

    TEmlExportTarget target(dir.file("eml"));
    EXPECT_EQ(Export(dir.file("m.prm"), target).Done, static_cast<int>(messages.size()));
    std::vector<std::string> reread;
    for (const auto& entry : fs::directory_iterator(dir.file("eml"))) {
        const std::string raw = ReadWholeFile(entry.path().string());
        // The exported .eml shows its read state only by a "Status: RO" header line. Re-deriving
        // the essence from the file compares it with what was stored.
        const bool read = raw.find("\r\nStatus: RO\r\n") != std::string::npos;
        reread.push_back(DirectEssence(raw, read));
    }
    std::sort(reread.begin(), reread.end());
    ASSERT_EQ(reread.size(), stored.size());
    for (size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(reread[i], stored[i]);
}

TEST(MboxWriter, EnvelopeSenderIsAscii) {
    // Whitespace is dropped. An empty address or empty local part becomes MAILER-DAEMON, and so
    // does a non-ASCII local part. A UTF-8 domain is written in its IDNA form, and a domain that
    // is not valid UTF-8 becomes MAILER-DAEMON.
    const std::pair<const char*, const char*> cases[] = {
        {"ann@example.org", "ann@example.org"},
        {" ann @exa\tmple.org", "ann@example.org"},
        {"", "MAILER-DAEMON"},
        {"@example.org", "MAILER-DAEMON"},
        {"jd\xC3\xB6"
         "e@example.org",
         "MAILER-DAEMON"},
        {"ann@M\xC3\xA4"
         "chine.example",
         "ann@xn--mchine-bua.example"},
        {"ann@\xC3\xA4\xFF.example", "MAILER-DAEMON"},
    };
    for (const auto& [address, sender] : cases) {
        EXPECT_EQ(MboxEnvelopeSender(address), sender) << address;
    }
}

// What Python's mbox reader makes of the file: each separator's sender, then the file
// name of each part that has one (encoded words decoded), one a line.
std::string ReadWithPython(const std::string& mbox) {
    // get_from() is the separator line without "From ", so split(' ')[0] is the envelope sender.
    const std::string script =
        "import mailbox, sys\n"
        "from email.header import decode_header, make_header\n"
        "for m in mailbox.mbox(sys.argv[1]):\n"
        "    print('FROM ' + m.get_from().split(' ')[0])\n"
        "    for p in m.walk():\n"
        "        if p.get_filename():\n"
        "            print('NAME ' + str(make_header(decode_header(p.get_filename()))))\n";
    WriteTestFile(mbox + ".py", script);
    // stderr is merged so a Python error shows up in the mismatch. The paths are single-quoted for
    // the shell. If popen fails, the empty result makes the comparison fail.
    FILE* pipe = ::popen(("/usr/bin/python3 '" + mbox + ".py' '" + mbox + "' 2>&1").c_str(), "r");
    if (!pipe) return {};
    std::string out;
    char buffer[4096];
    // Reads until fread returns 0 at end of output.
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
    return out;
}

// An exported mbox is read by other programs: every separator line is ASCII (an address
// with a non-ASCII domain in its IDNA form, one that has no ASCII form as MAILER-DAEMON),
// and each attachment carries the name its part declared, not its file's numbered name.
TEST_F(Exchange, ExportedMboxIsReadByPythonWithDeclaredNames) {
    // The import stores attachment files under the temporary directory. The locations are cleared
    // again after the export, before Python reads the file.
    DataLocations loc;
    loc.AttachmentsDir = dir.file("attachments");
    SetLocations(loc);
    const std::string list = "=?UTF-8?B?0KHQv9C40YHQvtC6LmRvYw==?=";  // "Список.doc"
    // Builds a multipart/mixed message with a text part and one base64 attachment per name, names
    // separated by '|'.
    auto message = [](const std::string& from, int day, const std::string& names) {
        std::string text = "From: " + from + "\nSubject: s\nDate: " + std::to_string(day) +
                           " Jan 2024 09:00:00 +0000\nMIME-Version: 1.0\n"
                           "Content-Type: multipart/mixed; boundary=b\n\n--b\n\nbody\n";
        for (size_t at = 0; at < names.size();) {
            // On the last name find returns npos and min clamps end to names.size(); at then moves
            // past the end and the loop stops.
            const size_t end = std::min(names.find('|', at), names.size());
            text += "--b\nContent-Type: application/octet-stream; name=\"" +
                    names.substr(at, end - at) + "\"\nContent-Transfer-Encoding: base64\n\nQUJD\n";
            at = end + 1;
        }
        return text + "--b--\n";
    };
    // The first sender has non-ASCII local part and domain, so MAILER-DAEMON is expected. The
    // second has an ASCII local part with a non-ASCII domain, so the IDNA form is expected. The
    // third repeats "scan (2).pdf" to check that duplicate names survive.
    const std::vector<std::string> messages = {
        message("J\xC3\xB6 <jd\xC3\xB6"
                "e@m\xC3\xA4"
                "chine.example>",
                1, "broken.pdf"),
        message("ann@m\xC3\xA4"
                "chine.example",
                2, "broken.pdf|" + list),
        message("bob@example.org", 3, list + "|scan (2).pdf|scan (2).pdf"),
    };
    WriteTestFile(dir.file("in.mbox"), BuildMbox(messages));
    TMboxReader reader(dir.file("in.mbox"), TMboxVariant::Mboxrd);
    ASSERT_EQ(Import(reader, dir.file("a.prm")).Done, 3);
    // The second "broken.pdf" is stored on disk as "broken (1).pdf". Python must still read the
    // declared name broken.pdf for it.
    ASSERT_TRUE(FileExists(dir.file("attachments/broken (1).pdf")));
    TMboxExportTarget target(dir.file("out.mbox"), TMboxVariant::Mboxrd);
    EXPECT_EQ(Export(dir.file("a.prm"), target).Done, 3);
    SetLocations({});
    // The UTF-8 name Python must print after decoding the encoded word in list.
    const std::string doc = "\xD0\xA1\xD0\xBF\xD0\xB8\xD1\x81\xD0\xBE\xD0\xBA.doc";
    EXPECT_EQ(ReadWithPython(dir.file("out.mbox")),
              "FROM MAILER-DAEMON\nNAME broken.pdf\n"
              "FROM ann@xn--mchine-bua.example\nNAME broken.pdf\nNAME " +
                  doc +
                  "\n"
                  "FROM bob@example.org\nNAME " +
                  doc + "\nNAME scan (2).pdf\nNAME scan (2).pdf\n");
}

TEST_F(Exchange, NoMaildirIsRefused) {
    fs::create_directories(dir.file("plain"));
    // A directory without the cur, new and tmp subdirectories makes the constructor throw
    // EExchangeFile.
    EXPECT_THROW(TMaildirReader(dir.file("plain")), EExchangeFile);
}

}  // namespace
