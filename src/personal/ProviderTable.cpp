/*
 * Holds the built-in provider rows and turns them into found settings. FindProviderRow matches a
 * mail domain against each row's blank-separated domain list. SettingsFromRow builds the chosen
 * row's incoming and outgoing servers, with the user name filled in from the address by
 * FillAddressPlaceholders.
 */
#include "personal/ProviderTable.h"

#include <sstream>

#include "app/Utils.h"

namespace {

constexpr auto kTls = TransportSecurity::Tls;
constexpr auto kStartTls = TransportSecurity::StartTls;
constexpr const char* kAddress = "%EMAILADDRESS%";

const std::vector<TProviderRow> kRows = {
    {"google", "gmail.com googlemail.com google.com", "pop.gmail.com", 995, kTls, "smtp.gmail.com",
     465, kTls, kAddress, true, "google", "https://mail.google.com/mail/#settings/fwdandpop",
     "Turn on POP3 access in your Gmail settings first"},
    {"microsoft", "outlook.com hotmail.com live.com msn.com", "outlook.office365.com", 995, kTls,
     "smtp-mail.outlook.com", 587, kStartTls, kAddress, false, "microsoft", "", ""},
    {"yahoo", "yahoo.com ymail.com rocketmail.com", "pop.mail.yahoo.com", 995, kTls,
     "smtp.mail.yahoo.com", 465, kTls, kAddress, true, "yahoo", "", ""},
    {"aol", "aol.com", "pop.aol.com", 995, kTls, "smtp.aol.com", 465, kTls, kAddress, true, "aol",
     "", ""},
    {"fastmail", "fastmail.com fastmail.fm messagingengine.com", "pop.fastmail.com", 995, kTls,
     "smtp.fastmail.com", 465, kTls, kAddress, true, "fastmail", "", ""},
    {"gmx", "gmx.net gmx.de gmx.at gmx.ch", "pop.gmx.net", 995, kTls, "mail.gmx.net", 465, kTls,
     kAddress, true, "", "", ""},
    {"webde", "web.de", "pop3.web.de", 995, kTls, "smtp.web.de", 587, kStartTls, kAddress, true, "",
     "", ""},
    {"yandex", "yandex.com yandex.ru ya.ru", "pop.yandex.com", 995, kTls, "smtp.yandex.com", 465,
     kTls, kAddress, true, "", "", ""},
    {"zoho", "zoho.com zohomail.com", "pop.zoho.com", 995, kTls, "smtp.zoho.com", 465, kTls,
     kAddress, true, "", "", ""},
};

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that itself contains `from` is
    // not scanned again and cannot loop.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

TFoundServer Server(const TProviderRow& row, const char* host, int port, TransportSecurity security,
                    const std::string& user) {
    // Both servers of a row share its user name and password flag. Sign-in counts as OAuth2
    // whenever the row names an OAuth2 provider, so microsoft's row gives true and gmx's gives
    // false.
    return {host, port, security, user, row.Password, *row.OAuth2Provider != '\0'};
}

}  // namespace

const std::vector<TProviderRow>& ProviderRows() { return kRows; }

const TProviderRow* FindProviderRow(const std::string& domain) {
    const std::string wanted = LowerCase(domain);
    for (const TProviderRow& row : kRows) {
        std::istringstream domains(row.Domains);
        // Matching is exact on the whole domain after lowercasing, so "GMail.com" finds google but
        // "mail.gmail.com" finds nothing. An empty domain matches no row, since extraction never
        // yields an empty word.
        for (std::string d; domains >> d;) {
            if (d == wanted) return &row;
        }
    }
    return nullptr;
}

TFoundSettings SettingsFromRow(const TProviderRow& row, const std::string& address) {
    const std::string user = FillAddressPlaceholders(row.UserName, address);
    TFoundSettings found;
    found.Source = TLookupSource::ProviderTable;
    found.Where = row.Name;
    found.Incoming = Server(row, row.Pop3Host, row.Pop3Port, row.Pop3Security, user);
    found.Outgoing = Server(row, row.SmtpHost, row.SmtpPort, row.SmtpSecurity, user);
    found.OAuth2Provider = row.OAuth2Provider;
    found.VisitUrl = row.VisitUrl;
    found.VisitText = row.VisitText;
    return found;
}

std::string FillAddressPlaceholders(std::string pattern, const std::string& address) {
    const size_t at = address.rfind('@');
    const std::string local = at == std::string::npos ? address : address.substr(0, at);
    const std::string domain = at == std::string::npos ? "" : address.substr(at + 1);
    ReplaceAll(pattern, "%EMAILADDRESS%", address);
    ReplaceAll(pattern, "%EMAILLOCALPART%", local);
    ReplaceAll(pattern, "%EMAILDOMAIN%", domain);
    return pattern;
}
