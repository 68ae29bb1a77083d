/*
 * Parses an autoconfig file with expat in a single pass, and callbacks collect the content into a
 * Document. Start opens a server entry for each incomingServer or outgoingServer element, Text
 * gathers the innermost element's text, and End files that text into the last server, the enable
 * instruction or the OAuth2 fields, depending on the element's parent. Parse then rejects a
 * document type declaration, broken XML or an over-long text. ReadAutoconfigXml picks one POP3 and
 * one SMTP server through Usable and Choose, preferring TLS or STARTTLS, and adds the OAuth2 and
 * visit-page details.
 */
#include "personal/AutoconfigXml.h"

#include <expat.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <vector>

#include "app/Utils.h"
#include "mime/HeaderUtils.h"
#include "personal/ProviderTable.h"

namespace {

// The limit for each element's text. Going over it sets tooLong, and Parse throws once parsing
// ends.
constexpr std::size_t kMaxTextBytes = 4096;

struct ServerEntry {
    bool incoming = false;
    std::string type;  // "pop3", "imap", "smtp"
    std::string hostname, port, socketType, username;
    std::vector<std::string> authentication;
};

struct Document {
    // The element stack. Inside reads its second-to-last entry, which is the parent of the element
    // now ending.
    std::vector<std::string> path;  // names of the open elements
    std::string text;               // of the innermost element
    std::vector<ServerEntry> servers;
    std::string visitUrl, visitText, issuer, authUrl, tokenUrl, scope;
    bool tooLong = false;
    bool doctype = false;
    // Kept here because Doctype receives only the user data and needs the parser in order to stop
    // it.
    XML_Parser parser = nullptr;
};

std::string Attribute(const XML_Char** attributes, const char* name) {
    // expat passes attributes as a null-ended array of name and value pairs, hence the step of 2.
    // A missing attribute gives an empty string.
    for (int i = 0; attributes[i]; i += 2) {
        if (std::strcmp(attributes[i], name) == 0) return attributes[i + 1];
    }
    return {};
}

void XMLCALL Start(void* user, const XML_Char* name, const XML_Char** attributes) {
    auto* doc = static_cast<Document*>(user);
    doc->path.emplace_back(name);
    // The text is cleared at every start and end tag, so an element's text holds only what came
    // after its last child.
    doc->text.clear();
    const std::string element = name;
    // The entry is added at its start tag so that the texts of its children land in
    // servers.back(). The type is lowercased, so "POP3" matches "pop3".
    if (element == "incomingServer" || element == "outgoingServer") {
        ServerEntry entry;
        entry.incoming = element == "incomingServer";
        entry.type = LowerCase(Attribute(attributes, "type"));
        doc->servers.push_back(entry);
    } else if (element == "enable" && doc->visitUrl.empty()) {
        doc->visitUrl = Attribute(attributes, "visiturl");
    }
}

bool Inside(const Document& doc, const char* parent) {
    return doc.path.size() >= 2 && doc.path[doc.path.size() - 2] == parent;
}

void TakeServerText(Document& doc, const std::string& element) {
    ServerEntry& entry = doc.servers.back();
    const std::string value = Trim(doc.text);
    if (element == "hostname") entry.hostname = value;
    if (element == "port") entry.port = value;
    if (element == "socketType") entry.socketType = value;
    if (element == "username") entry.username = value;
    if (element == "authentication") entry.authentication.push_back(value);
}

void TakeOAuth2Text(Document& doc, const std::string& element) {
    const std::string value = Trim(doc.text);
    if (element == "issuer") doc.issuer = value;
    if (element == "authURL") doc.authUrl = value;
    if (element == "tokenURL") doc.tokenUrl = value;
    if (element == "scope") doc.scope = value;
}

void XMLCALL End(void* user, const XML_Char* name) {
    auto* doc = static_cast<Document*>(user);
    const std::string element = name;
    // Only direct children of a server element are taken, and they go to the last server opened,
    // which is the one they belong to. Values under oAuth2 overwrite earlier ones, so the last one
    // in the file wins.
    if (!doc->servers.empty() && (Inside(*doc, "incomingServer") || Inside(*doc, "outgoingServer")))
        TakeServerText(*doc, element);
    else if (element == "instruction" && Inside(*doc, "enable") && doc->visitText.empty())
        doc->visitText = Trim(doc->text);
    else if (Inside(*doc, "oAuth2"))
        TakeOAuth2Text(*doc, element);
    // Runs for every end tag, which keeps the path in step with Start.
    doc->path.pop_back();
    doc->text.clear();
}

void XMLCALL Text(void* user, const XML_Char* data, int length) {
    auto* doc = static_cast<Document*>(user);
    // expat may deliver one text in several chunks, so the running total is checked. For example,
    // 4000 bytes held plus a 100-byte chunk goes over 4096, so the chunk is dropped and the file
    // is later rejected.
    if (doc->text.size() + static_cast<std::size_t>(length) > kMaxTextBytes) {
        doc->tooLong = true;
        return;
    }
    doc->text.append(data, static_cast<std::size_t>(length));
}

// Parsing stops at a document type declaration: no entity can be defined, so none is
// expanded, however nested, and no outside file is named.
void XMLCALL Doctype(void* user, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    auto* doc = static_cast<Document*>(user);
    doc->doctype = true;
    // Stopping without resume makes XML_Parse return an error. That is why Parse checks doctype
    // before it looks at the status.
    XML_StopParser(doc->parser, XML_FALSE);
}

Document Parse(std::string_view xml) {
    // The size check comes first, which also keeps the cast to int for XML_Parse in range.
    if (xml.size() > kMaxAutoconfigBytes) throw EAutoconfigXml("The file is too large.");
    Document doc;
    // The unique_ptr frees the parser on every exit, including each throw below.
    std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate("UTF-8"),
                                                                        XML_ParserFree);
    if (!parser) throw EAutoconfigXml("The XML reader could not start.");
    doc.parser = parser.get();
    XML_SetUserData(doc.parser, &doc);
    XML_SetElementHandler(doc.parser, Start, End);
    XML_SetCharacterDataHandler(doc.parser, Text);
    XML_SetStartDoctypeDeclHandler(doc.parser, Doctype);
    XML_SetParamEntityParsing(doc.parser, XML_PARAM_ENTITY_PARSING_NEVER);
    // The whole text is given in one call, marked as final.
    const XML_Status status = XML_Parse(doc.parser, xml.data(), static_cast<int>(xml.size()), 1);
    if (doc.doctype) throw EAutoconfigXml("A document type declaration is not accepted.");
    if (status != XML_STATUS_OK)
        throw EAutoconfigXml(std::string("Broken XML: ") +
                             XML_ErrorString(XML_GetErrorCode(doc.parser)) + " at line " +
                             std::to_string(XML_GetCurrentLineNumber(doc.parser)) + ".");
    if (doc.tooLong) throw EAutoconfigXml("A text in the file is too long.");
    return doc;
}

// Accepts only letters, digits, hyphens and dots, at most 253 characters, not starting with '-' or
// '.'. So "mail.example.com" passes, while an empty host, "-x" or a name containing '%' fails.
bool ValidHost(const std::string& host) {
    if (host.empty() || host.size() > 253 || host.front() == '-' || host.front() == '.')
        return false;
    for (unsigned char c : host) {
        if (!std::isalnum(c) && c != '-' && c != '.') return false;
    }
    return true;
}

// The server the entry describes, or none when the program cannot use it.
std::optional<TFoundServer> Usable(const ServerEntry& entry, const std::string& address) {
    TFoundServer server;
    server.Host = entry.hostname;
    // A port that does not parse becomes 0 and is rejected by the range check.
    server.Port = StrToIntOr(entry.port, 0);
    const std::string socket = LowerCase(entry.socketType);
    if (!ValidHost(server.Host) || server.Port < 1 || server.Port > 65535) return std::nullopt;
    // "ssl" and "tls" both mean TLS from connect. "plain" leaves Security as constructed, and any
    // other socket type drops the entry.
    if (socket == "ssl" || socket == "tls")
        server.Security = TransportSecurity::Tls;
    else if (socket == "starttls")
        server.Security = TransportSecurity::StartTls;
    else if (socket != "plain")
        return std::nullopt;
    server.Password = server.OAuth2 = false;
    bool noLogin = false;
    // Password comes from "password-cleartext" or "plain". noLogin counts only for outgoing
    // servers, so an incoming server that lists only other methods is unusable.
    for (const std::string& method : entry.authentication) {
        const std::string m = LowerCase(method);
        server.Password |= m == "password-cleartext" || m == "plain";
        server.OAuth2 |= m == "oauth2";
        noLogin |= !entry.incoming && (m == "none" || m == "client-ip-address");
    }
    // A server with no authentication element at all is treated as taking a password.
    if (entry.authentication.empty()) server.Password = true;  // the older files say nothing
    if (!server.Password && !server.OAuth2 && !noLogin) return std::nullopt;
    // An outgoing server without login returns here, with no user name and no control-character
    // check.
    if (!server.Password && !server.OAuth2) return server;  // no login: no user name
    server.UserName = FillAddressPlaceholders(entry.username, address);
    // If the username is empty after the placeholders are filled, the full address is used.
    if (server.UserName.empty()) server.UserName = address;
    // A line break or other control character would end the login command early.
    for (unsigned char c : server.UserName) {
        if (c < 0x20 || c == 0x7f) return std::nullopt;
    }
    return server;
}

// The first usable server of the type with TLS, else the first usable one.
std::optional<TFoundServer> Choose(const Document& doc, bool incoming, const char* type,
                                   const std::string& address) {
    // Holds the first usable server without TLS, which is returned only if no TLS or STARTTLS
    // server of the type follows. For a plain entry A followed by a STARTTLS entry B, B is chosen.
    std::optional<TFoundServer> plain;
    for (const ServerEntry& entry : doc.servers) {
        if (entry.incoming != incoming || entry.type != type) continue;
        std::optional<TFoundServer> server = Usable(entry, address);
        if (!server) continue;
        if (server->Security != TransportSecurity::None) return server;
        if (!plain) plain = server;
    }
    return plain;
}

// The OAuth2 providers' row of the provider whose servers these are.
std::string OAuth2ProviderOf(const TFoundServer& server) {
    // The lowercased host is compared with each row's hosts as stored, and the first match wins.
    // Only the incoming server is passed in, so it alone decides the provider.
    for (const TProviderRow& row : ProviderRows()) {
        if (LowerCase(server.Host) == row.Pop3Host || LowerCase(server.Host) == row.SmtpHost)
            return row.OAuth2Provider;
    }
    return {};
}

bool WebAddress(const std::string& url) {
    const std::string lower = LowerCase(url);
    // A prefix test on the lowercased URL, so any other scheme leaves no visit URL.
    return lower.rfind("https://", 0) == 0 || lower.rfind("http://", 0) == 0;
}

}  // namespace

TAutoconfigReading ReadAutoconfigXml(std::string_view xml, const std::string& address) {
    const Document doc = Parse(xml);
    TAutoconfigReading reading;
    std::optional<TFoundServer> incoming = Choose(doc, true, "pop3", address);
    std::optional<TFoundServer> outgoing = Choose(doc, false, "smtp", address);
    // The incoming server is checked first, so when both are missing the problem names POP3.
    if (!incoming || !outgoing) {
        reading.Problem = !incoming ? "no usable POP3 server" : "no usable SMTP server";
        return reading;
    }
    TFoundSettings found;
    found.Source = TLookupSource::Autoconfig;
    found.Incoming = *incoming;
    found.Outgoing = *outgoing;
    // The OAuth2 fields are copied only when either server offers OAuth2. Otherwise they are left
    // as constructed.
    if (incoming->OAuth2 || outgoing->OAuth2) {
        found.OAuth2Provider = OAuth2ProviderOf(*incoming);
        found.OAuth2Issuer = doc.issuer;
        found.OAuth2AuthorizationUrl = doc.authUrl;
        found.OAuth2TokenUrl = doc.tokenUrl;
        found.OAuth2Scopes = doc.scope;
    }
    if (WebAddress(doc.visitUrl)) {
        found.VisitUrl = doc.visitUrl;
        // Without an instruction text, the URL itself serves as the text.
        found.VisitText = doc.visitText.empty() ? doc.visitUrl : doc.visitText;
    }
    reading.Found = found;
    return reading;
}
