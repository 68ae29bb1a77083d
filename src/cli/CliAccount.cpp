// postrider-cli account add | list | signin | find: set up and show mail accounts from a script.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "app/Locations.h"
#include "app/Utils.h"
#include "cli/CliSignIn.h"
#include "cli/CliText.h"
#include "cli/Commands.h"
#include "personal/cAccounts.h"

namespace {

struct HostPort {
    std::string host;
    std::string port;
};

// "host", "host:port" or "[v6-address]:port"; the port must be 1..65535.
bool ParseHostPort(const std::string& text, const std::string& defaultPort, HostPort& out) {
    // out starts as the whole text with the default port, so a text without a usable port part
    // keeps the host and default port as given.
    out = {text, defaultPort};
    size_t colon = text.rfind(':');
    bool bracketed = !text.empty() && text.front() == '[';
    // The split is made at the last colon, but only for a bracketed text or one with a single
    // colon. An unbracketed IPv6 address such as "::1" therefore stays whole as the host, with the
    // default port.
    if (colon != std::string::npos && (bracketed || text.find(':') == colon)) {
        // Example: "mail.example:587" gives host "mail.example" and port "587", while "[::1]:993"
        // gives host "[::1]" and port "993".
        out.host = text.substr(0, colon);
        out.port = text.substr(colon + 1);
    }
    // Strips the brackets only when the host is longer than "[]" and ends in ']', so "[::1]"
    // becomes "::1".
    if (bracketed && out.host.size() > 2 && out.host.back() == ']') {
        out.host = out.host.substr(1, out.host.size() - 2);
    }
    int port = StrToIntOr(out.port, 0);
    // The port must survive a round trip through an int. "993" passes, while "0993", "+993" or "
    // 993" do not match their own formatting and are refused, as are 0 and anything above 65535.
    return !out.host.empty() && port >= 1 && port <= 65535 && std::to_string(port) == out.port;
}

// Only the single characters "0", "1" and "2" pass; the size check refuses "01" even though it
// reads as 1. out is written before the check, so a refused value still lands in the caller's
// field, and every caller then returns an error.
bool ParseSecurity(const std::string& text, int& out) {
    out = StrToIntOr(text, -1);
    return out >= 0 && out <= 2 && text.size() == 1;
}

// False when standard input cannot be read at all; an empty input is an empty password
// (the fetch run then asks for it).
bool ReadPassword(std::string& password) {
    password.clear();
    // The environment variable wins over standard input, even when it is set but empty.
    if (const char* env = std::getenv("POSTRIDER_PASSWORD")) {
        password = env;
        return true;
    }
    // Only the first line of standard input is read.
    std::getline(std::cin, password);
    // Drops a trailing carriage return, so input with CRLF line endings gives the same password.
    if (!password.empty() && password.back() == '\r') password.pop_back();
    // End of input is not a failure, so an empty standard input gives an empty password and true.
    return !std::cin.bad() && !std::ferror(stdin);
}

// Creates the application directory before the accounts file is written. ListAccountsCommand only
// reads, so it calls InitLocations without this.
const DataLocations& SettingsLocations() {
    const DataLocations& loc = InitLocations();
    ForceDirectories(loc.AppDir);
    return loc;
}

// Options that take a value, and the flags that do not.
const char* const kValueOptions[] = {
    "--email",  "--name",          "--pop3",          "--imap",          "--smtp",
    "--user",   "--pop3-security", "--smtp-security", "--imap-security", "--trusted-ca",
    "--oauth2", "--client-id",     "--client-secret", "--scopes",        "--mechanism"};
// A flag is stored by ParseOptions with the value "1", so only its presence in the map matters.
const char* const kFlags[] = {"--smtp-auth", "--leave-on-server", "--default", "--sent-copy"};

// Compares whole arguments, so a form such as "--email=x" matches nothing and is reported as an
// unknown argument.
bool IsOneOf(const std::string& arg, const auto& list) {
    for (const char* item : list) {
        if (arg == item) return true;
    }
    return false;
}

// Splits the arguments after "add NAME" into option values; returns an error text or "".
std::string ParseOptions(const CliArgs& args, size_t from,
                         std::map<std::string, std::string>& out) {
    // Starts past "add NAME". A repeated option keeps its last value. A value option takes the
    // next argument as it stands, even one starting with "--", so "--name --default" sets the name
    // to "--default".
    for (size_t i = from; i < args.size(); ++i) {
        if (IsOneOf(args[i], kFlags)) {
            out[args[i]] = "1";
        } else if (IsOneOf(args[i], kValueOptions)) {
            if (i + 1 >= args.size()) return args[i] + " needs a value";
            out[args[i]] = args[i + 1];
            ++i;
        } else {
            return "unknown argument '" + args[i] + "'";
        }
    }
    for (const char* required : {"--email", "--smtp", "--user"}) {
        if (!out.count(required)) return std::string("account add needs ") + required;
    }
    // Equal counts mean both or neither were given; exactly one incoming protocol is required.
    if (out.count("--pop3") == out.count("--imap")) return "account add needs --pop3 or --imap";
    if (out.count("--imap") && out.count("--pop3-security"))
        return "--pop3-security is for --pop3; use --imap-security";
    if (out.count("--pop3") && (out.count("--imap-security") || out.count("--sent-copy")))
        return "--imap-security and --sent-copy are for --imap";
    return {};
}

// Fills the account from the parsed options; returns an error text or "".
std::string FillAccount(std::map<std::string, std::string>& opts, cAccount& a) {
    // The incoming server, POP3 or IMAP, is parsed into pop3, and for both protocols it fills
    // POP3Server and POP3Port.
    HostPort pop3, smtp;
    const bool imap = opts.count("--imap") > 0;
    const std::string incoming = imap ? "--imap" : "--pop3";
    if (!ParseHostPort(opts[incoming], imap ? "993" : "110", pop3))
        return "bad " + incoming + " '" + opts[incoming] + "'";
    if (imap) {
        a.IncomingProtocol = TIncomingProtocol::Imap;
        a.ImapSentCopy = opts.count("--sent-copy") > 0;
        // TLS from the start on its own port, else STARTTLS.
        a.POP3Security = pop3.port == "993" ? 2 : 1;
        // An explicit --imap-security overrides the value chosen from the port.
        if (opts.count("--imap-security") &&
            !ParseSecurity(opts["--imap-security"], a.POP3Security)) {
            return "--imap-security must be 0, 1 or 2";
        }
    }
    if (!ParseHostPort(opts["--smtp"], "25", smtp)) return "bad --smtp '" + opts["--smtp"] + "'";
    // ParseOptions already refused --pop3-security together with --imap, so this only applies to
    // POP3 accounts.
    if (opts.count("--pop3-security") && !ParseSecurity(opts["--pop3-security"], a.POP3Security)) {
        return "--pop3-security must be 0, 1 or 2";
    }
    if (opts.count("--smtp-security") && !ParseSecurity(opts["--smtp-security"], a.SMTPSecurity)) {
        return "--smtp-security must be 0, 1 or 2";
    }
    // operator[] inserts "" for an absent option, which is why opts is not const. --name and
    // --trusted-ca default to empty this way.
    a.Email = opts["--email"];
    a.Name = opts["--name"];
    a.UserID = opts["--user"];
    a.POP3Server = pop3.host;
    a.POP3Port = pop3.port;
    a.SMTPServer = smtp.host;
    a.SMTPPort = smtp.port;
    a.SMTPAuth = opts.count("--smtp-auth") > 0;
    a.LeaveMailOnServer = opts.count("--leave-on-server") > 0;
    a.TrustedCAFile = opts["--trusted-ca"];
    return {};
}

int AddAccountCommand(const CliArgs& args) {
    // args[0] is "add" and args[1] the account name; a name starting with "--" is taken as a
    // missing name.
    if (args.size() < 2 || args[1].rfind("--", 0) == 0)
        return CliUsageError("account add needs NAME");
    std::map<std::string, std::string> opts;
    std::string problem = ParseOptions(args, 2, opts);
    cAccount account;
    account.AccountName = args[1];
    // FillAccount and then the OAuth2 options run only while no earlier problem was found, so the
    // first problem is the one reported.
    if (problem.empty()) problem = FillAccount(opts, account);
    const bool oauth2 = opts.count("--oauth2") > 0;
    if (problem.empty() && oauth2) problem = FillOAuth2Options(opts, account);
    if (!problem.empty()) return CliUsageError(problem);
    // The password is read only after every option was checked, so a usage error never consumes
    // standard input, and OAuth2 accounts read none.
    if (!oauth2 && !ReadPassword(account.Password)) return CliFailure("cannot read the password");
    const DataLocations& loc = SettingsLocations();
    cAccounts accounts(loc.AccountsFile, loc.OptionsFile);
    // A refusal (name in use or unusable) has been reported on standard error.
    if (!accounts.AddAccount(account, opts.count("--default") > 0)) return 1;
    // An OAuth2 account is read back by name after it was stored, and the sign-in's result becomes
    // the exit status.
    return oauth2 ? SignInAccount(loc, accounts.Read(account.AccountName, false)) : 0;
}

nlohmann::json AccountJson(const cAccount& a, bool isDefault) {
    // The password itself is never output, only whether one is stored. For IMAP accounts
    // "pop3_server" and "pop3_port" hold the incoming server.
    return {{"name", a.AccountName},
            {"display_name", a.Name},
            {"email", a.Email},
            {"reply_address", a.ReplyAddress},
            {"organization", a.Organization},
            {"incoming_protocol", a.IsImap() ? "imap" : "pop3"},
            {"imap_sent_copy", a.ImapSentCopy},
            {"pop3_server", a.POP3Server},
            {"pop3_port", a.POP3PortNumber()},
            {"smtp_server", a.SMTPServer},
            {"smtp_port", a.SMTPPortNumber()},
            {"user", a.UserID},
            {"has_password", !a.Password.empty()},
            {"leave_on_server", a.LeaveMailOnServer},
            {"do_not_check_mail", a.DoNotCheckMail},
            {"signature", a.SignatureToUse},
            {"pop3_security", a.POP3Security},
            {"smtp_security", a.SMTPSecurity},
            {"smtp_auth", a.SMTPAuth},
            {"smtp_user", a.SMTPUserID},
            {"trusted_ca", a.TrustedCAFile},
            {"sign_in", a.OAuth2SignIn ? "oauth2" : "password"},
            {"oauth2_provider", a.OAuth2.Provider},
            {"default", isDefault}};
}

int ListAccountsCommand(const CliArgs& args) {
    bool json = false;
    // Only "--json" is accepted, and repeating it is harmless.
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] != "--json") return CliUsageError("unknown argument '" + args[i] + "'");
        json = true;
    }
    const DataLocations& loc = InitLocations();
    cAccounts accounts(loc.AccountsFile, loc.OptionsFile);
    const std::string defaultName = accounts.GetDefaultAccount();
    nlohmann::json list = nlohmann::json::array();
    for (const auto& name : accounts.Names()) {
        cAccount a = accounts.Read(name);
        if (json) {
            list.push_back(AccountJson(a, name == defaultName));
            continue;
        }
        // One tab-separated line per account: name, email, incoming host:port, SMTP host:port, and
        // a default marker.
        std::cout << CliText(name) << '\t' << CliText(a.Email) << '\t' << CliText(a.POP3Server)
                  << ':' << a.POP3PortNumber() << '\t' << CliText(a.SMTPServer) << ':'
                  << a.SMTPPortNumber() << (name == defaultName ? "\t(default)" : "") << '\n';
    }
    if (json) {
        // MakeUtf8 runs before dump, which with its default error handler throws on invalid UTF-8
        // text.
        MakeUtf8(list);
        std::cout << nlohmann::json{{"accounts", list}}.dump() << '\n';
    }
    return 0;
}

}  // namespace

int RunAccountCommand(const CliArgs& args) {
    // Each subcommand receives the full list including its own word, so their parsing starts at
    // index 1 (list, find) or 2 (add).
    if (args.empty()) return CliUsageError("account needs 'add', 'list', 'signin' or 'find'");
    if (args[0] == "add") return AddAccountCommand(args);
    if (args[0] == "signin") return SignInCommand(args);
    if (args[0] == "find") return RunAccountFindCommand(args);
    if (args[0] == "list") return ListAccountsCommand(args);
    return CliUsageError("unknown account command '" + args[0] + "'");
}
