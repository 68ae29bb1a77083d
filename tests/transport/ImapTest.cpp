// The IMAP client against a real Dovecot on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "TestClients.h"
#include "transport/TransportError.h"
#include "transport/fixtures/DovecotFixture.h"

namespace {

std::string CrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

std::string Message(int n) {
    return "From: ann@example.org\nSubject: note " + std::to_string(n) + "\n\nbody " +
           std::to_string(n) + "\n";
}

// Logs in (TLS from the start, the fixture's certificate trusted) and selects INBOX.
void Open(ImapClient& imap, const DovecotFixture& server) {
    imap.client.TrustedCAFile = server.CertFile();
    ASSERT_TRUE(imap.client.Connect()) << imap.errors.at(0).text << "\n" << server.Log();
    ASSERT_TRUE(imap.client.Login()) << imap.errors.at(0).text << "\n" << server.Log();
    ASSERT_TRUE(imap.client.EnableSync());
    ASSERT_TRUE(imap.client.Select("INBOX"));
}

std::vector<uint32_t> AllUids(ImapClient& imap) {
    std::vector<uint32_t> uids;
    EXPECT_TRUE(imap.client.SearchUids(1, uids));
    return uids;
}

}  // namespace

// Each case connects on the port for its security mode and tries to log in. In every case the
// password must stay out of the log. The case with plain text not chosen must fail before any
// credential command is sent.
TEST(ImapDovecot, LoginOverEachSecurityAndNeverAPasswordInPlainTextUnlessChosen) {
    DovecotFixture server;
    struct Case {
        const char* name;
        TransportSecurity security;
        bool allowPlain;
        bool loggedIn;
    } cases[] = {
        {"TLS", TransportSecurity::Tls, false, true},
        {"STARTTLS", TransportSecurity::StartTls, false, true},
        {"plain, chosen", TransportSecurity::None, true, true},
        {"plain, not chosen", TransportSecurity::None, false, false},
    };
    for (const Case& c : cases) {
        // Implicit TLS has a port of its own. STARTTLS and the unencrypted cases share the plain
        // IMAP port, and STARTTLS upgrades the connection on it.
        const uint16_t port =
            c.security == TransportSecurity::Tls ? server.ImapsPort() : server.ImapPort();
        ImapClient imap(port, c.security);
        imap.client.TrustedCAFile = server.CertFile();
        imap.client.AllowPlainTextLogin = c.allowPlain;
        // Connect succeeds even in the "plain, not chosen" case, because the refusal is expected
        // to come from Login, not from Connect.
        ASSERT_TRUE(imap.client.Connect()) << c.name << imap.log;
        EXPECT_EQ(imap.client.Login(), c.loggedIn) << c.name << imap.log;
        // The password is checked on every case, including the successful logins, so a client that
        // logs the credential after it succeeds would still fail here.
        EXPECT_EQ(imap.log.find(imap.client.UserPasswd), std::string::npos) << c.name;
        EXPECT_EQ(imap.log.find("AHRlc3RlcgBTZWNyZXQtUGFzcw"), std::string::npos) << c.name;
        // A refused plain-text login must leave exactly one kImapErrLogin error. Neither
        // AUTHENTICATE nor LOGIN may appear in the log, so the client has to decide before it
        // writes the command.
        if (!c.loggedIn) {
            ASSERT_EQ(imap.errors.size(), 1u) << c.name;
            EXPECT_EQ(imap.errors[0].code, kImapErrLogin);
            EXPECT_EQ(imap.log.find("AUTHENTICATE"), std::string::npos) << imap.log;
            EXPECT_EQ(imap.log.find(" LOGIN "), std::string::npos) << imap.log;
        }
    }
    // A wrong password over TLS gives one login error, and the test expects the client to drop the
    // connection afterwards.
    ImapClient wrong(server.ImapsPort(), TransportSecurity::Tls);
    wrong.client.TrustedCAFile = server.CertFile();
    wrong.client.UserPasswd = "Wrong-Pass";
    ASSERT_TRUE(wrong.client.Connect());
    EXPECT_FALSE(wrong.client.Login());
    ASSERT_EQ(wrong.errors.size(), 1u);
    EXPECT_EQ(wrong.errors[0].code, kImapErrLogin);
    EXPECT_FALSE(wrong.client.Connected());
}

TEST(ImapDovecot, NewMessagesByUidInBatchesWithoutMarkingThemRead) {
    DovecotFixture server;
    for (int n = 1; n <= 5; ++n) server.AddMessage(Message(n));
    ImapClient imap(server.ImapsPort(), TransportSecurity::Tls);
    // With five messages and batches of two, the UIDs go out as 1:2, 3:4 and 5. The log checks
    // below look for the first and the last of these, which relies on a fresh mailbox numbering
    // its UIDs from 1.
    imap.client.FetchBatch = 2;
    Open(imap, server);
    EXPECT_NE(imap.client.Folder().UidValidity, 0u);
    EXPECT_EQ(imap.client.Folder().Exists, 5u);
    const std::vector<uint32_t> uids = AllUids(imap);
    ASSERT_EQ(uids.size(), 5u);
    std::vector<uint32_t> later;
    // Starting at the fourth UID must return exactly the last two. This shows that SearchUids
    // keeps the UIDs at or above its start value.
    ASSERT_TRUE(imap.client.SearchUids(uids[3], later));
    EXPECT_EQ(later, std::vector<uint32_t>(uids.begin() + 3, uids.end()));
    ASSERT_TRUE(imap.client.SearchUids(uids.back() + 1, later));
    EXPECT_TRUE(later.empty());  // "n:*" names the last message too; it is not new

    std::vector<TImapMessage> got;
    // BODY.PEEK fetches the body without setting \Seen. This is checked twice: on the returned
    // flags, and on the server's stored flags after logout.
    ASSERT_TRUE(imap.client.FetchUids(uids, "(UID FLAGS RFC822.SIZE BODY.PEEK[])",
                                      [&](TImapMessage&& m) { got.push_back(std::move(m)); }));
    ASSERT_EQ(got.size(), 5u);
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].Uid, uids[i]);
        // The server returns the stored message with CRLF line ends, so the expected body is
        // Message(n) after CrLf, for example "body 1\n" becoming "body 1\r\n".
        EXPECT_EQ(got[i].Body, CrLf(Message(static_cast<int>(i) + 1)));
        // RFC822.SIZE counts the CRLF form, so the size matches the returned body length exactly.
        EXPECT_EQ(got[i].Size, got[i].Body.size());
        EXPECT_FALSE(got[i].HasFlag("\\Seen"));
    }
    EXPECT_EQ(std::count(imap.log.begin(), imap.log.end(), '\n') > 0, true);
    EXPECT_NE(imap.log.find("UID FETCH 1:2 "), std::string::npos) << imap.log;
    EXPECT_NE(imap.log.find("UID FETCH 5 "), std::string::npos) << imap.log;
    EXPECT_TRUE(imap.client.Logout());
    // The fixture reports \Seen as 'S', as the "FS" check in the flags test shows. No message may
    // carry it after the peeking fetch.
    for (const std::string& flags : server.MessageFlags())
        EXPECT_EQ(flags.find('S'), std::string::npos);
}

TEST(ImapDovecot, FlagsGoBothWaysWithAndWithoutCondstore) {
    // The test runs twice against a fresh server each time: once with the IMAP extensions enabled,
    // where CONDSTORE is present, and once without them.
    for (bool extensions : {true, false}) {
        SCOPED_TRACE(extensions ? "CONDSTORE" : "plain");
        DovecotOptions options;
        options.imapExtensions = extensions;
        DovecotFixture server(options);
        for (int n = 1; n <= 3; ++n) server.AddMessage(Message(n));
        ImapClient here(server.ImapsPort(), TransportSecurity::Tls);
        ImapClient phone(server.ImapsPort(), TransportSecurity::Tls);
        Open(here, server);
        Open(phone, server);
        EXPECT_EQ(here.client.CondstoreEnabled(), extensions);
        // HighestModSeq is nonzero only when CONDSTORE is enabled. The value is captured before
        // any change so that it can serve as the changed-since point for FetchFlags.
        EXPECT_EQ(here.client.Folder().HighestModSeq != 0, extensions);
        const uint64_t before = here.client.Folder().HighestModSeq;
        const std::vector<uint32_t> uids = AllUids(here);
        ASSERT_EQ(uids.size(), 3u);

        ASSERT_TRUE(here.client.StoreFlags({uids[0]}, "\\Seen \\Flagged", true));
        EXPECT_EQ(server.MessageFlags()[0], "FS");
        // The change is made on a second connection. That way `here` can only learn of it from the
        // server, not from its own earlier store.
        ASSERT_TRUE(phone.client.StoreFlags({uids[2]}, "\\Seen", true));

        std::map<uint32_t, std::vector<std::string>> flags;
        // The fetch starts at UID 1 and asks for changes since `before`. With CONDSTORE, only the
        // two changed messages come back, each with a ModSeq. Without it, all three come back and
        // ModSeq stays 0.
        ASSERT_TRUE(here.client.FetchFlags(1, before, [&](TImapMessage&& m) {
            flags[m.Uid] = m.Flags;
            EXPECT_EQ(m.ModSeq != 0, extensions);
        }));
        // With CONDSTORE only what changed since comes back.
        EXPECT_EQ(flags.size(), extensions ? 2u : 3u);
        ASSERT_TRUE(flags.count(uids[2]));
        EXPECT_EQ(flags[uids[2]], std::vector<std::string>{"\\Seen"});
        // Clearing \Flagged on the first message leaves only "S" in its server flags.
        ASSERT_TRUE(here.client.StoreFlags({uids[0]}, "\\Flagged", false));
        EXPECT_EQ(server.MessageFlags()[0], "S");
    }
}

TEST(ImapDovecot, RemovalNeverAppliesAnotherClientsDeletion) {
    for (bool uidplus : {true, false}) {
        SCOPED_TRACE(uidplus ? "UIDPLUS" : "plain");
        DovecotOptions options;
        options.imapExtensions = uidplus;
        DovecotFixture server(options);
        for (int n = 1; n <= 3; ++n) server.AddMessage(Message(n));
        ImapClient here(server.ImapsPort(), TransportSecurity::Tls);
        ImapClient other(server.ImapsPort(), TransportSecurity::Tls);
        Open(here, server);
        Open(other, server);
        const std::vector<uint32_t> uids = AllUids(here);
        // The other client marks the first one and has not expunged it (yet).
        ASSERT_TRUE(other.client.StoreFlags({uids[0]}, "\\Deleted", true));

        bool expunged = false;
        // The other client's \Deleted mark is still pending. With UIDPLUS, only uids[1] is
        // expunged. Without it, no plain EXPUNGE may go out, since that would also remove uids[0].
        // In that case expunged is false and all three messages stay.
        ASSERT_TRUE(here.client.RemoveUids({uids[1]}, expunged));
        EXPECT_EQ(expunged, uidplus);
        const std::vector<std::string> left = server.MessageFlags();
        ASSERT_EQ(left.size(), uidplus ? 2u : 3u);
        // The fixture shows \Deleted as "T".
        EXPECT_EQ(left[0], "T");  // still there, for its own client to remove
        EXPECT_EQ(AllUids(here).size(), left.size());

        // With no other deletion waiting, a plain EXPUNGE goes out too.
        ASSERT_TRUE(other.client.StoreFlags({uids[0]}, "\\Deleted", false));
        // Once the other client's mark is cleared, both paths expunge. Only uids[0] is left.
        ASSERT_TRUE(here.client.RemoveUids({uids[1], uids[2]}, expunged));
        EXPECT_TRUE(expunged);
        EXPECT_EQ(server.MessageCount(), 1u);
    }
}

TEST(ImapDovecot, SentFolderFoundBySpecialUseTakesAnAppend) {
    DovecotFixture server;
    ImapClient imap(server.ImapsPort(), TransportSecurity::Tls);
    Open(imap, server);
    std::vector<TImapFolder> folders;
    ASSERT_TRUE(imap.client.List(folders));
    // The Sent folder is located by its \Sent special-use attribute; its name is checked only
    // afterwards.
    const auto sent = std::find_if(folders.begin(), folders.end(),
                                   [](const TImapFolder& f) { return f.Has("\\Sent"); });
    ASSERT_NE(sent, folders.end()) << imap.log;
    EXPECT_EQ(sent->Name, "Sent");
    const std::string copy = CrLf(Message(7));
    // `copy` already has CRLF line ends, so the body read back must equal it byte for byte. It is
    // appended with \Seen set.
    ASSERT_TRUE(imap.client.Append(sent->Name, "\\Seen", copy)) << imap.log;
    // The second argument selects the folder read-only, which the Folder().ReadOnly check
    // confirms.
    ASSERT_TRUE(imap.client.Select(sent->Name, true));
    EXPECT_TRUE(imap.client.Folder().ReadOnly);
    std::vector<TImapMessage> got;
    ASSERT_TRUE(imap.client.FetchUids(AllUids(imap), "(UID FLAGS BODY.PEEK[])",
                                      [&](TImapMessage&& m) { got.push_back(std::move(m)); }));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Body, copy);
    EXPECT_TRUE(got[0].HasFlag("\\Seen"));
}

TEST(ImapDovecot, IdleAnnouncesADeliveryWithinASecond) {
    DovecotFixture server;
    server.AddMessage(Message(1));
    ImapClient imap(server.ImapsPort(), TransportSecurity::Tls);
    bool stopAsked = false;
    // The client calls the pump while it waits. `stopAsked` is captured by reference, so setting
    // it later makes the next pump call StopIdle.
    imap.client.pump = [&] {
        if (stopAsked) imap.client.StopIdle();
    };
    Open(imap, server);
    // newMail starts true, so the first Idle call has to actively clear it when nothing arrives.
    bool newMail = true;
    ASSERT_TRUE(imap.client.Idle(300, newMail));  // nothing arrives: the wait just ends
    EXPECT_FALSE(newMail);

    using Clock = std::chrono::steady_clock;
    Clock::time_point delivered;
    // The delivery thread adds a message 400 ms into the 10-second IDLE. `delivered` is written on
    // that thread and read only after join, and the join orders that access.
    std::thread delivery([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        server.AddMessage(Message(2));
        delivered = Clock::now();
    });
    // The wait allows 10 s, but the test expects it to end within 1 s of the delivery. Exists
    // should then read 2, and DONE should have been sent to close the IDLE.
    ASSERT_TRUE(imap.client.Idle(10000, newMail));
    const auto seen = Clock::now();
    delivery.join();
    EXPECT_TRUE(newMail);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(seen - delivered).count(),
              1000);
    EXPECT_EQ(imap.client.Folder().Exists, 2u);
    EXPECT_NE(imap.log.find("DONE\r\n"), std::string::npos);

    // Stop from the pump ends the wait at once.
    stopAsked = true;
    const auto start = Clock::now();
    // `stopAsked` is already true, so the first pump call stops the wait. It should finish in well
    // under 2 s, not run to the 10 s timeout.
    ASSERT_TRUE(imap.client.Idle(10000, newMail));
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_TRUE(imap.client.Logout());
}
