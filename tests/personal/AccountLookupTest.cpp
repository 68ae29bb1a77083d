// The look-up of account settings from an address, against local servers only: autoconfig
// files served over HTTP for made-up hosts, SRV and MX answers from a local DNS server,
// and the guess probing Dovecot and the test SMTP server.
#include <gtest/gtest.h>

#include <string>

#include "personal/AccountLookup.h"
#include "personal/AutoconfigXml.h"
#include "personal/ProviderTable.h"
#include "transport/fixtures/DovecotFixture.h"
#include "transport/fixtures/LookupFixtures.h"
#include "transport/fixtures/SmtpServerFixture.h"

namespace {

// Records every step the lookup reports, across all Find calls of one LocalNetwork, since nothing
// clears `seen`.
struct Steps : ILookupObserver {
    std::vector<TLookupStep> seen;
    void OnStep(const TLookupStep& step) override { seen.push_back(step); }
    // The detail of the step `what` ended with, or "(not ended)".
    std::string Ended(const std::string& what) const {
        for (const TLookupStep& s : seen) {
            // The first entry with that name past Started wins, so when several Finds report the
            // same step the earliest detail is returned.
            if (s.What == what && s.state != TLookupStep::Started) return s.Detail;
        }
        return "(not ended)";
    }
};

// Local servers for every question the look-up asks; nothing answers unless a test says.
struct LocalNetwork {
    // Member order matters: `files` is declared before `http`, so its port exists when `http` is
    // built from it, and `dns` exists before the body points the resolver at its servers. The zone
    // maps DNS names to the records the local DNS server answers with.
    explicit LocalNetwork(const nlohmann::json& zone = nlohmann::json::object())
        : dns(zone), http(files.Port()) {
        resolver.SetServers(dns.Servers());
    }
    std::optional<TFoundSettings> Find(const std::string& address) {
        // A new lookup per call over the same fixtures, so served files, the probe map and
        // recorded steps carry over between calls.
        TAccountLookup lookup(http, resolver, probe, &steps);
        lookup.Timeouts = {3000, 2000, 2000};
        return lookup.Run(address);
    }
    HttpFilesFixture files;
    DnsServerFixture dns;
    MappedHttpClient http;
    CaresResolver resolver;
    MappedProbe probe;
    Steps steps;
};

// One comparable string per server: host:port, security name, user and sign-in name joined by
// spaces; an empty user leaves two spaces, as in "smtp.example.test:25 none  none".
std::string Server(const TFoundServer& s) {
    return s.Host + ":" + std::to_string(s.Port) + " " + SecurityName(s.Security) + " " +
           s.UserName + " " + SignInName(s);
}

// Wraps server elements and any extra provider elements in a minimal clientConfig/emailProvider
// document.
std::string ConfigXml(const std::string& servers, const std::string& more = "") {
    return "<?xml version=\"1.0\"?>\n<clientConfig version=\"1.1\"><emailProvider id=\"x\">" +
           servers + more + "</emailProvider></clientConfig>";
}

// Builds one incomingServer or outgoingServer element, chosen by `side`, with the given type,
// host, port, socket type, user name and authentication.
std::string ServerXml(const char* side, const char* type, const char* host, int port,
                      const char* socket, const char* user, const char* auth) {
    return std::string("<") + side + "Server type=\"" + type + "\"><hostname>" + host +
           "</hostname><port>" + std::to_string(port) + "</port><socketType>" + socket +
           "</socketType><username>" + user + "</username><authentication>" + auth +
           "</authentication></" + side + "Server>";
}

const std::string kPop3Ssl = ServerXml("incoming", "pop3", "pop.example.test", 995, "SSL",
                                       "%EMAILADDRESS%", "password-cleartext");
const std::string kSmtpStartTls = ServerXml("outgoing", "smtp", "smtp.example.test", 587,
                                            "STARTTLS", "%EMAILLOCALPART%", "password-cleartext");

}  // namespace

// Each case serves a file at the autoconfig host of its own made-up domain and checks both the
// detail of the first URL's step and what is found; the cases with no xml get their oversized file
// or redirects set up separately below.
TEST(AccountLookup, ReadsTheAutoconfigFilesOfTheTable) {
    // Nested entity definitions inside a document type declaration; the file must be refused with
    // "document type declaration" in the step detail and nothing found.
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE c [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
        "\"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><clientConfig>&b;</clientConfig>";
    // In "several" the incoming server chosen is the POP3 entry with SSL and a cleartext password,
    // passing over the IMAP entry, the plain-socket one and the encrypted-password one; "imaponly"
    // and "ctrl", whose user name holds CR LF and a command, both end with no usable POP3 server;
    // "plain" is accepted but marked PlainText.
    struct Case {
        const char* name;
        std::string xml;  // served at https://autoconfig.<name>.test/...; empty: see `setup`
        std::string incoming, outgoing;  // Server() of what is found; empty: nothing found
        std::string detail;              // part of the first URL's step detail
        bool plainText = false;
        std::string where = {};  // the URL that answered; empty: the first
        bool confirm = false;
    } cases[] = {
        {"good", ConfigXml(kPop3Ssl + kSmtpStartTls),
         "pop.example.test:995 TLS ann@good.test password",
         "smtp.example.test:587 STARTTLS ann password", "pop.example.test"},
        {"several",
         ConfigXml(ServerXml("incoming", "imap", "imap.example.test", 993, "SSL", "%EMAILADDRESS%",
                             "password-cleartext") +
                   ServerXml("incoming", "pop3", "plain.example.test", 110, "plain",
                             "%EMAILADDRESS%", "password-cleartext") +
                   ServerXml("incoming", "pop3", "pop.example.test", 995, "SSL", "%EMAILADDRESS%",
                             "password-encrypted") +
                   ServerXml("incoming", "pop3", "pop3.example.test", 995, "SSL",
                             "%EMAILLOCALPART%", "password-cleartext") +
                   kSmtpStartTls),
         "pop3.example.test:995 TLS ann password", "smtp.example.test:587 STARTTLS ann password",
         "pop3.example.test"},
        {"oauth",
         ConfigXml(ServerXml("incoming", "pop3", "pop.gmail.com", 995, "SSL", "%EMAILADDRESS%",
                             "OAuth2") +
                   ServerXml("outgoing", "smtp", "smtp.gmail.com", 465, "SSL", "%EMAILADDRESS%",
                             "OAuth2")),
         "pop.gmail.com:995 TLS ann@oauth.test OAuth2",
         "smtp.gmail.com:465 TLS ann@oauth.test OAuth2", "pop.gmail.com"},
        {"plain",
         ConfigXml(ServerXml("incoming", "pop3", "pop.example.test", 110, "plain", "%EMAILADDRESS%",
                             "password-cleartext") +
                   ServerXml("outgoing", "smtp", "smtp.example.test", 25, "plain", "", "none")),
         "pop.example.test:110 none ann@plain.test password", "smtp.example.test:25 none  none",
         "pop.example.test", true},
        {"imaponly",
         ConfigXml(ServerXml("incoming", "imap", "imap.example.test", 993, "SSL", "%EMAILADDRESS%",
                             "password-cleartext") +
                   kSmtpStartTls),
         "", "", "no usable POP3 server"},
        {"ctrl",
         ConfigXml(ServerXml("incoming", "pop3", "pop.example.test", 995, "SSL",
                             "ann&#13;&#10;DELE 1", "password-cleartext") +
                   kSmtpStartTls),
         "", "", "no usable POP3 server"},
        {"broken", "<clientConfig><emailProvider>", "", "", "Broken XML"},
        {"entities", laughs, "", "", "document type declaration"},
        {"huge", "", "", "", "too large"},
        {"moved", "", "", "", "another host, not followed: https://evil.test/c.xml"},
        {"samehost", "", "pop.example.test:995 TLS ann@samehost.test password",
         "smtp.example.test:587 STARTTLS ann password", "pop.example.test", false,
         "https://autoconfig.samehost.test/v2/config.xml"},
        {"downgrade", "", "pop.example.test:995 TLS ann@downgrade.test password",
         "smtp.example.test:587 STARTTLS ann password", "pop.example.test", false,
         "http://autoconfig.downgrade.test/v2/config.xml", true},
    };
    // One network serves every case; steps accumulate, so each case is looked up by its own first
    // URL.
    LocalNetwork net;
    for (const Case& c : cases) {
        const std::string url =
            std::string("https://autoconfig.") + c.name + ".test/mail/config-v1.1.xml";
        if (!c.xml.empty()) net.files.Put(url, c.xml);
    }
    // 10 << 20 is 10485760 bytes, a file the lookup must refuse as too large.
    net.files.PutSized("https://autoconfig.huge.test/mail/config-v1.1.xml", 10 << 20);
    // A redirect to another host must not be followed: the step detail names the target, and the
    // loop at the end checks that no request ever reached it.
    net.files.PutRedirect("https://autoconfig.moved.test/mail/config-v1.1.xml",
                          "https://evil.test/c.xml");
    net.files.Put("https://evil.test/c.xml", ConfigXml(kPop3Ssl + kSmtpStartTls));
    // A redirect within the same host is followed, and Where reports the URL that finally
    // answered.
    net.files.PutRedirect("https://autoconfig.samehost.test/mail/config-v1.1.xml",
                          "https://autoconfig.samehost.test/v2/config.xml");
    net.files.Put("https://autoconfig.samehost.test/v2/config.xml",
                  ConfigXml(kPop3Ssl + kSmtpStartTls));
    // A same-host redirect from https to http is still followed, but its result needs
    // confirmation.
    net.files.PutRedirect("https://autoconfig.downgrade.test/mail/config-v1.1.xml",
                          "http://autoconfig.downgrade.test/v2/config.xml");
    net.files.Put("http://autoconfig.downgrade.test/v2/config.xml",
                  ConfigXml(kPop3Ssl + kSmtpStartTls));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string address = std::string("ann@") + c.name + ".test";
        std::optional<TFoundSettings> found = net.Find(address);
        // The first URL asked for: the domain's autoconfig host, with the address in the
        // emailaddress query and its @ written as %40.
        const std::string first = "https://autoconfig." + std::string(c.name) +
                                  ".test/mail/config-v1.1.xml?emailaddress=ann%40" + c.name +
                                  ".test";
        EXPECT_NE(net.steps.Ended(first).find(c.detail), std::string::npos)
            << net.steps.Ended(first);
        // Cases with no expected servers must find nothing; the detail check above runs either
        // way.
        ASSERT_EQ(found.has_value(), !c.incoming.empty());
        if (!found) continue;
        EXPECT_EQ(found->Source, TLookupSource::Autoconfig);
        EXPECT_EQ(found->Where, c.where.empty() ? first : c.where);
        EXPECT_EQ(Server(found->Incoming), c.incoming);
        EXPECT_EQ(Server(found->Outgoing), c.outgoing);
        EXPECT_EQ(found->PlainText(), c.plainText);
        EXPECT_EQ(found->NeedsConfirmation, c.confirm);
    }
    for (const std::string& request : net.files.Requests())
        EXPECT_EQ(request.find("evil.test"), std::string::npos) << request;
}

// Both servers offer only OAuth2, so the result is OAuth2Only, and its provider comes out as
// google; the issuer is kept, and of the two enable elements the result keeps the https page with
// its instruction, while the XML comment between them is skipped.
TEST(AccountLookup, AnOAuth2FileNamesItsProviderAndAnEnableStepItsPage) {
    LocalNetwork net;
    net.files.Put("https://autoconfig.corp.test/mail/config-v1.1.xml",
                  ConfigXml(ServerXml("incoming", "pop3", "pop.gmail.com", 995, "SSL",
                                      "%EMAILADDRESS%", "OAuth2") +
                                ServerXml("outgoing", "smtp", "smtp.gmail.com", 465, "SSL",
                                          "%EMAILADDRESS%", "OAuth2"),
                            "<enable visiturl=\"https://mail.example.test/settings\"><instruction>"
                            "Turn on POP3 access in your web settings first</instruction></enable>"
                            "<enable visiturl=\"javascript:alert(1)\"/>"
                            "<!-- the issuer --><oAuth2><issuer>accounts.google.com</issuer>"
                            "</oAuth2>"));
    std::optional<TFoundSettings> found = net.Find("bo@corp.test");
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->OAuth2Only());
    EXPECT_EQ(found->OAuth2Provider, "google");
    EXPECT_EQ(found->VisitUrl, "https://mail.example.test/settings");
    EXPECT_EQ(found->VisitText, "Turn on POP3 access in your web settings first");
    EXPECT_EQ(found->OAuth2Issuer, "accounts.google.com");
}

TEST(AccountLookup, PlainHttpAndDnsAnswersAreMarkedForConfirmation) {
    // SRV records give priority, weight, port and target: pop.srv.test at priority 10 wins over
    // backup.srv.test at 20, and the _submissions target "." means no such service, so SMTP falls
    // to _submission on 587 with STARTTLS. MX answers with preference 10 lead either to a google
    // host, answered from the provider table, or to hoster.test, whose autoconfig host serves a
    // file; RCODE 2 is a server failure.
    LocalNetwork net({
        {"_pop3s._tcp.srv.test",
         {{"SRV", {{20, 0, 995, "backup.srv.test."}, {10, 5, 995, "pop.srv.test."}}}}},
        {"_submissions._tcp.srv.test", {{"SRV", {{0, 0, 0, "."}}}}},
        {"_submission._tcp.srv.test", {{"SRV", {{0, 0, 587, "smtp.srv.test."}}}}},
        {"gapps.test", {{"MX", {{20, "alt1.aspmx.l.google.com."}, {10, "aspmx.l.google.com."}}}}},
        {"hosted.test", {{"MX", {{10, "mx1.hoster.test."}}}}},
        {"failing.test", {{"RCODE", 2}}},
    });
    // Served only over plain HTTP, so the settings are found but must be confirmed.
    net.files.Put("http://autoconfig.plain.test/mail/config-v1.1.xml",
                  ConfigXml(kPop3Ssl + kSmtpStartTls));
    net.files.Put("https://autoconfig.hoster.test/mail/config-v1.1.xml",
                  ConfigXml(kPop3Ssl + kSmtpStartTls));
    // SRV answers give the whole address as the user on both servers, where the autoconfig file
    // names the local part for SMTP.
    struct Case {
        const char* address;
        TLookupSource source;
        std::string where, incoming, outgoing;
    } cases[] = {
        {"cy@plain.test", TLookupSource::Autoconfig,
         "http://autoconfig.plain.test/mail/config-v1.1.xml?emailaddress=cy%40plain.test",
         "pop.example.test:995 TLS cy@plain.test password",
         "smtp.example.test:587 STARTTLS cy password"},
        {"cy@srv.test", TLookupSource::Srv, "pop.srv.test:995, smtp.srv.test:587",
         "pop.srv.test:995 TLS cy@srv.test password",
         "smtp.srv.test:587 STARTTLS cy@srv.test password"},
        {"cy@gapps.test", TLookupSource::ProviderTable, "google",
         "pop.gmail.com:995 TLS cy@gapps.test password or OAuth2",
         "smtp.gmail.com:465 TLS cy@gapps.test password or OAuth2"},
        {"cy@hosted.test", TLookupSource::Autoconfig,
         "https://autoconfig.hoster.test/mail/config-v1.1.xml?emailaddress=cy%40hosted.test",
         "pop.example.test:995 TLS cy@hosted.test password",
         "smtp.example.test:587 STARTTLS cy password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        std::optional<TFoundSettings> found = net.Find(c.address);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->Source, c.source);
        EXPECT_EQ(found->Where, c.where);
        EXPECT_EQ(Server(found->Incoming), c.incoming);
        EXPECT_EQ(Server(found->Outgoing), c.outgoing);
        // Every source reached here, plain HTTP, SRV, or a table entry or autoconfig file reached
        // through MX, sets NeedsConfirmation, unlike the direct table match in the next test.
        EXPECT_TRUE(found->NeedsConfirmation);
    }
    // A failing DNS server ends the lookup with nothing found and the MX step reporting "failed".
    EXPECT_FALSE(net.Find("cy@failing.test"));
    EXPECT_NE(net.steps.Ended("MX failing.test").find("failed"), std::string::npos)
        << net.steps.Ended("MX failing.test");
}

// The provider table matches the domain in any letter case and needs no confirmation. Each
// malformed address (no @, empty local part or domain, a space, a slash, a leading hyphen, an
// empty label) finds nothing, and across all these Finds no HTTP request or probe is made.
TEST(AccountLookup, TheTableAnswersFirstAndAnAddressWithoutADomainAsksNothing) {
    LocalNetwork net;
    std::optional<TFoundSettings> found = net.Find("Dee@GMail.com");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Source, TLookupSource::ProviderTable);
    EXPECT_EQ(found->OAuth2Provider, "google");
    EXPECT_FALSE(found->NeedsConfirmation);
    EXPECT_FALSE(found->VisitUrl.empty());
    found = net.Find("dee@outlook.com");
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->OAuth2Only());
    for (const char* bad : {"dee", "@x.test", "dee@", "dee@exa mple.test", "dee@a/b.test",
                            "dee@-x.test", "dee@x..test"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(net.Find(bad));
    }
    EXPECT_TRUE(net.files.Requests().empty());
    EXPECT_TRUE(net.probe.probed.empty());
}

// The guess probes made-up host names that the probe map sends to local fixtures: a POP3 server
// with plain and TLS ports, an SMTP server with STARTTLS and one without.
TEST(AccountLookup, TheGuessPrefersTlsFromTheStartAndTakesNoServerWithoutTls) {
    DovecotFixture dovecot;
    SmtpServerFixture::Options options;
    options.startTls = true;
    SmtpServerFixture smtp(options);
    SmtpServerFixture plainSmtp;
    LocalNetwork net;
    // One CA file holding both fixtures' certificates, so the probe can verify the POP3S server
    // and the STARTTLS server alike.
    fixture::WriteFile(dovecot.CertFile() + ".both",
                       fixture::ReadFile(dovecot.CertFile()) + fixture::ReadFile(smtp.CertFile()));
    net.probe.real.TrustedCAFile = dovecot.CertFile() + ".both";
    // Unmapped host:port pairs get no answer; mail.guess.test:110 is mapped but never asked,
    // because a TLS port answered first.
    net.probe.map = {{{"mail.guess.test", 110}, dovecot.Pop3Port()},
                     {{"mail.guess.test", 995}, dovecot.Pop3sPort()},
                     {{"smtp.guess.test", 587}, smtp.Port()},
                     {{"smtp.plain.test", 587}, plainSmtp.Port()},
                     {{"pop.plain.test", 995}, dovecot.Pop3sPort()}};
    std::optional<TFoundSettings> found = net.Find("eve@guess.test");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->Source, TLookupSource::Guess);
    EXPECT_EQ(Server(found->Incoming), "mail.guess.test:995 TLS eve@guess.test password");
    EXPECT_EQ(Server(found->Outgoing), "smtp.guess.test:587 STARTTLS eve@guess.test password");
    // Ports with TLS from the start come first, 995 for pop, pop3 and mail, then 465 for smtp and
    // mail, and 587 only after those; the search stops at the first server taken.
    const std::vector<std::string> order = {"pop.guess.test:995",  "pop3.guess.test:995",
                                            "mail.guess.test:995", "smtp.guess.test:465",
                                            "mail.guess.test:465", "smtp.guess.test:587"};
    EXPECT_EQ(net.probe.probed, order);

    net.probe.probed.clear();
    // plain.test has POP3S but only an SMTP server without STARTTLS on 587, which is not taken, so
    // the guess finds nothing and its last probe is mail.plain.test:587.
    EXPECT_FALSE(net.Find("eve@plain.test"));
    EXPECT_EQ(net.probe.probed.back(), "mail.plain.test:587");
}

// What was found becomes the account's sign-in: OAuth2 where the provider takes nothing
// else or the user typed no password, through the provider's row, or else through the
// addresses the autoconfig file names; OAuth2 alone no longer sends the user to Manual setup.
TEST(AccountLookup, AnOAuth2ResultSetsTheAccountsSignIn) {
    // Found from ReadAutoconfigXml is dereferenced, so this file must yield settings; it carries
    // its own issuer, scopes, authorization URL and token URL instead of a provider row.
    const TFoundSettings own =
        *ReadAutoconfigXml(ConfigXml(ServerXml("incoming", "pop3", "pop.id.test", 995, "SSL",
                                               "%EMAILADDRESS%", "OAuth2") +
                                         ServerXml("outgoing", "smtp", "smtp.id.test", 465, "SSL",
                                                   "%EMAILADDRESS%", "OAuth2"),
                                     "<oAuth2><issuer>id.test</issuer><scope>mail offline</scope>"
                                     "<authURL>https://id.test/authorize</authURL>"
                                     "<tokenURL>https://id.test/token</tokenURL></oAuth2>"),
                           "ann@id.test")
             .Found;
    const auto row = [](const char* name) {
        for (const TProviderRow& r : ProviderRows())
            if (r.Name == std::string(name)) return SettingsFromRow(r, "ann@x.test");
        return TFoundSettings{};
    };
    // The google row signs in with OAuth2 only when no password was typed, the microsoft row takes
    // OAuth2 regardless and drops the typed password, and the file with its own issuer gives no
    // provider but its authorization URL and scopes. No case is sent to manual setup, and each
    // keeps SMTPAuth on with no SMTP password.
    struct Case {
        const char* what;
        TFoundSettings found;
        const char* password;
        bool oauth2;
        std::string provider, authorizationUrl, scopes;
    } cases[] = {
        {"google with a password", row("google"), "pw", false, "", "", ""},
        {"google without one", row("google"), "", true, "google", "", ""},
        {"microsoft takes no password", row("microsoft"), "pw", true, "microsoft", "", ""},
        {"an issuer of its own", own, "", true, "", "https://id.test/authorize", "mail offline"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WhyManualSetup(c.found), "");
        const cAccount a = AccountFromFound(c.found, "A", "Ann", "ann@x.test", c.password);
        EXPECT_EQ(a.OAuth2SignIn, c.oauth2);
        EXPECT_EQ(a.OAuth2.Provider, c.provider);
        EXPECT_EQ(a.OAuth2.AuthorizationUrl, c.authorizationUrl);
        EXPECT_EQ(a.OAuth2.Scopes, c.scopes);
        EXPECT_EQ(a.Password, c.oauth2 ? "" : c.password);
        EXPECT_EQ(a.SMTPPassword, "");
        EXPECT_TRUE(a.SMTPAuth);
    }
    EXPECT_EQ(own.OAuth2TokenUrl, "https://id.test/token");
    // The last line of the summary shows the authorization URL.
    const std::vector<std::string> lines = FoundSettingsLines(own);
    EXPECT_EQ(lines.back(), "OAuth2 sign-in at: https://id.test/authorize");
    // Where a client id comes from: the row's registration page, or the issuer's own.
    TOAuth2Settings google;
    google.Provider = "google";
    EXPECT_NE(OAuth2ClientIdSentence(google).find("Google Cloud console"), std::string::npos);
    EXPECT_NE(OAuth2ClientIdSentence({}).find("app password"), std::string::npos);
    // With no client id and both extra arguments empty there is no client; setting ClientId alone
    // is then enough.
    EXPECT_FALSE(HasOAuth2Client(google, "", ""));
    google.ClientId = "id";
    EXPECT_TRUE(HasOAuth2Client(google, "", ""));
}
