/*
 * Turns program arguments into a StartupRequest. ParseCommandLine walks the arguments in order; a
 * mailto link, given directly or after -newmail, goes to ParseMailtoArgument, which
 * percent-decodes the address part and each query field into the To, CC, BCC, subject and body
 * fields. Any other unrecognised argument is taken as a file to attach. ExtractHomeOption works on
 * its own, removing every --home setting from the list and returning the last value.
 */
#include "app/CommandLine.h"

#include "app/Utils.h"

namespace {

// Returns -1 for any byte that is not a hex digit, which PercentDecode takes as "leave the percent
// sign literally".
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Empty parts are kept: "a&&b" gives "a", "", "b", and an empty text gives one empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t from = 0;
    for (size_t at; (at = text.find(separator, from)) != std::string::npos; from = at + 1) {
        parts.push_back(text.substr(from, at - from));
    }
    parts.push_back(text.substr(from));
    return parts;
}

// One line: every CR, LF or CR LF becomes one blank.
std::string OneLine(const std::string& text) {
    return ReplaceAll(ReplaceAll(ReplaceAll(text, "\r\n", " "), "\r", " "), "\n", " ");
}

// Every line break (CR LF, CR or LF) becomes CR LF.
std::string CrLfLines(const std::string& text) {
    return ReplaceAll(ReplaceAll(ReplaceAll(text, "\r\n", "\n"), "\r", "\n"), "\n", "\r\n");
}

// An empty addition is skipped so that no stray ", " separator is written.
void AddAddresses(std::string& field, const std::string& addresses) {
    const std::string text = OneLine(addresses);
    if (text.empty()) return;
    if (!field.empty()) field += ", ";
    field += text;
}

}  // namespace

std::string PercentDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A percent sign needs two more characters after it: "%41" at the end of the text still
        // decodes, while a lone "%", "%4" or "%zz" is copied unchanged.
        const int high = text[i] == '%' && i + 2 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = high >= 0 ? HexValue(text[i + 2]) : -1;
        if (low >= 0) {
            out += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

void ParseMailtoArgument(const std::string& text, StartupRequest& request) {
    std::string url = text;
    // The scheme is matched case-insensitively, so "MAILTO:" is stripped too.
    if (LowerCase(url.substr(0, 7)) == "mailto:") url.erase(0, 7);
    const size_t query = url.find('?');
    // A later link replaces an earlier one.
    request.CmdMailTo.clear();
    request.CmdCC.clear();
    request.CmdBCC.clear();
    request.CmdSubject.clear();
    request.CmdBody.clear();
    // With no '?', substr with npos takes the whole rest of the link as the address part.
    AddAddresses(request.CmdMailTo, PercentDecode(url.substr(0, query)));
    if (query == std::string::npos) {
        request.ComposeOnStart = true;
        return;
    }
    // Fields without '=' are skipped; to, cc and bcc append to what is already there, while a
    // repeated subject or body keeps the last one.
    for (const std::string& field : Split(url.substr(query + 1), '&')) {
        const size_t eq = field.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = LowerCase(PercentDecode(field.substr(0, eq)));
        const std::string value = PercentDecode(field.substr(eq + 1));
        if (name == "to") AddAddresses(request.CmdMailTo, value);
        if (name == "cc") AddAddresses(request.CmdCC, value);
        if (name == "bcc") AddAddresses(request.CmdBCC, value);
        if (name == "subject") request.CmdSubject = OneLine(value);
        // The body keeps its line breaks, normalised to CR LF; the subject, by contrast, is
        // flattened to one line.
        if (name == "body") request.CmdBody = CrLfLines(value);
    }
    request.ComposeOnStart = true;
}

void ParseCommandLine(const std::vector<std::string>& args, StartupRequest& request) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string a = LowerCase(args[i]);
        if (a == "-newmail") {
            // -newmail always consumes the next argument; at the end of the list an empty link
            // still sets ComposeOnStart with no addresses.
            ++i;
            ParseMailtoArgument(i < args.size() ? args[i] : std::string(), request);
        } else if (a.rfind("mailto:", 0) == 0) {
            ParseMailtoArgument(args[i], request);  // a link passed on by the desktop
        } else if (a == "-checkmail") {
            request.CheckMailOnStart = true;
        } else {
            // A later file argument replaces an earlier one, since CmdAttachedFile holds one path.
            request.ComposeOnStart = true;
            request.CmdAttachedFile = args[i];
        }
    }
}

std::string ExtractHomeOption(std::vector<std::string>& args, bool& ok) {
    ok = true;
    std::string home;
    for (size_t i = 0; i < args.size();) {
        if (args[i] == "--home") {
            // A trailing "--home" without a value sets ok to false and is removed, leaving any
            // earlier value in place.
            if (i + 1 >= args.size()) {
                ok = false;
                args.erase(args.begin() + static_cast<long>(i));
                continue;
            }
            home = args[i + 1];
            // The index is not advanced after an erase, because the next argument has moved into
            // slot i.
            args.erase(args.begin() + static_cast<long>(i),
                       args.begin() + static_cast<long>(i) + 2);
        } else if (args[i].rfind("--home=", 0) == 0) {
            // The seven-character "--home=" prefix is cut off; an empty value is accepted, and the
            // last setting wins.
            home = args[i].substr(7);
            args.erase(args.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    return home;
}
