/*
 * Builds the shared pieces of the run tests: accounts aimed at a Dovecot fixture, a temporary
 * settings folder that RunsHome installs as the process's locations for as long as it lives,
 * generated message texts, and reads and writes of mailbox files through TQDB. Records are written
 * with pr3m_SaveToStream and read back with pr3m_LoadFromStream, the same format the runs use.
 * RunCautiousFetch puts a TDataMain, a TFetchRun and cautious prompters together for one fetch of
 * every account.
 */
#include "runs/RunsTestSupport.h"

#include <algorithm>
#include <filesystem>

#include "app/IniFile.h"
#include "app/Locations.h"
#include "qdb/TQDB.h"
#include "runs/FetchRun.h"
#include "store/TDataMain.h"
#include "transport/fixtures/DovecotFixture.h"

TestAccount PopAccount(const std::string& name, const DovecotFixture& server, bool leaveOnServer) {
    TestAccount a;
    a.name = name;
    a.pop3Port = server.Pop3Port();
    a.user = server.User();
    a.password = server.Password();
    a.leaveOnServer = leaveOnServer;
    return a;
}

// The IMAP account starts as the POP3 one, then reuses the `pop3Port` field for the server's IMAPS
// port and trusts the server's own certificate.
TestAccount ImapAccount(const std::string& name, const DovecotFixture& server, bool leaveOnServer) {
    TestAccount a = PopAccount(name, server, leaveOnServer);
    a.imap = true;
    a.pop3Port = server.ImapsPort();
    a.incomingSecurity = 2;
    a.trustedCAFile = server.CertFile();
    return a;
}

// The mail folder is created before the locations are installed; only the mail and attachment
// folders differ from what MakeLocations derives from the temporary folder.
RunsHome::RunsHome() {
    std::filesystem::create_directories(MailDir());
    DataLocations loc = MakeLocations(dir_.path());
    loc.MailDir = MailDir();
    loc.AttachmentsDir = AttachmentsDir();
    SetLocations(loc);
}

// Resetting to empty locations stops later code in the process from using a folder that TempDir
// removes.
RunsHome::~RunsHome() { SetLocations(DataLocations{}); }

// An empty full name falls back to the account name.
void RunsHome::AddAccount(const TestAccount& t) {
    TestAccount named = t;
    if (named.fullName.empty()) named.fullName = t.name;
    WriteTestAccount(named);
}

// Reads and writes the options file of the locations installed now, so this RunsHome must still be
// alive.
void RunsHome::SetOption(const std::string& section, const std::string& key,
                         const std::string& value) {
    IniFile ini(Locations().OptionsFile);
    ini.WriteString(section, key, value);
    ini.UpdateFile();
}

void RunsHome::WriteFile(const std::string& name, const std::string& text) const {
    WriteTestFile(dir_.file(name), text);
}

std::vector<cPR3Message> RunsHome::Messages(const std::string& mailbox) const {
    std::vector<cPR3Message> records;
    // A missing mailbox gives an empty list and is not created.
    if (!std::filesystem::exists(Mailbox(mailbox))) return records;
    TQDB q;
    q.Open(Mailbox(mailbox), TQDBOpenMode::ReadOnly);
    for (const std::string& key : q.GetKeyList()) {
        // FindKey selects the item that GetItem then returns.
        q.FindKey(key);
        cPR3Message rec;
        pr3m_LoadFromStream(q.GetItem(), true, rec);
        records.push_back(rec);
    }
    return records;
}

std::vector<std::string> RunsHome::Subjects(const std::string& mailbox) const {
    std::vector<std::string> subjects;
    for (const cPR3Message& rec : Messages(mailbox)) subjects.push_back(rec.Subject);
    return subjects;
}

void RunsHome::CreateMailbox(const std::string& mailbox) const {
    TQDB q;
    q.SetFileName(Mailbox(mailbox));
    q.Close();
}

std::string RunsHome::Store(const std::string& mailbox, const cPR3Message& rec) const {
    TQDB q;
    q.SetFileName(Mailbox(mailbox));
    // The key counts from the current item count: with 2 items it is "PR35Msg_3", and if that is
    // taken "x" is appended until it is free, as in "PR35Msg_3x".
    std::string key = "PR35Msg_" + std::to_string(q.ItemCount() + 1);
    while (q.FindKey(key)) key += "x";
    q.AddItem(pr3m_SaveToStream(rec), key);
    q.Close();
    return key;
}

std::string TextMessage(const std::string& subject, const std::string& body,
                        const std::string& from) {
    // The date is fixed and the Message-ID is built from the subject, so two messages with the
    // same subject carry the same Message-ID.
    return "From: " + from + "\nTo: me@example.org\nSubject: " + subject +
           "\nDate: Mon, 7 Dec 2026 10:00:00 +0000\nMessage-ID: <" + subject + "@example.org>\n\n" +
           body;
}

std::string SizedMessage(const std::string& subject, size_t bytes) {
    // The server counts CR LF line ends: `bytes` is the size it announces.
    std::string text = TextMessage(subject, "");
    size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    // Each added line is 79 bytes of text but 80 on the wire; lines are added while at least 80
    // wire bytes remain.
    for (size_t n = 0; text.size() + lines + 80 < bytes; ++n, ++lines) {
        text += "line " + std::string(73, static_cast<char>('a' + n % 26)) + "\n";
    }
    // The last line takes the rest, its LF counting 2 on the wire. For a header of H wire bytes
    // and bytes = H + 200: two lines bring it to H + 160, rest = 38, and H + 160 + 38 + 2 = H +
    // 200.
    const size_t rest = bytes - text.size() - lines - 2;
    return text + std::string(rest, 'z') + "\n";
}

std::string MessageWithAttachments(const std::string& subject,
                                   const std::vector<std::string>& names) {
    std::string text = "From: Ann <ann@example.org>\nTo: me@example.org\nSubject: " + subject +
                       "\nMIME-Version: 1.0\nContent-Type: multipart/mixed; boundary=\"XX\"\n\n"
                       "--XX\nContent-Type: text/plain\n\nSee the files.\n";
    // Each name becomes a text/plain part carrying it as both name and filename, with body
    // "content" and its index; the closing "--XX--" follows the last part.
    for (size_t i = 0; i < names.size(); ++i) {
        text += "--XX\nContent-Type: text/plain; name=\"" + names[i] +
                "\"\nContent-Disposition: attachment; filename=\"" + names[i] + "\"\n\ncontent " +
                std::to_string(i) + "\n";
    }
    return text + "--XX--\n";
}

cPR3Message OutgoingRecord(const std::string& account, const std::string& subject,
                           const std::string& to, const std::string& from) {
    cPR3Message rec;
    // pr3m_Init gives every field its default before the few set here; the sender also serves as
    // the From address.
    pr3m_Init(rec);
    rec.Account = account;
    rec.Subject = subject;
    rec.SendTo = to;
    rec.From = from;
    rec.FromEmail = from;
    rec.IsRead = true;
    rec.Body = {"Body of " + subject};
    return rec;
}

int RunCautiousFetch(RecordingFetch& observer) {
    CautiousPrompter prompter;
    CautiousRunPrompter prompts;
    // The prompter is passed by pointer and lives only until this function returns; Run without
    // arguments fetches every account.
    TDataMain data(&prompter);
    TFetchRun run(data, observer, prompts, prompter);
    run.Run();
    return run.NewCount();
}
