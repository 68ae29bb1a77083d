/*
 * Reads single POP3 and SMTP reply lines. ParsePop3Reply splits a status line; WordAsNumber and
 * UnstuffPop3Line help with listings. SmtpReplyReader gathers the lines of a multi-line SMTP reply
 * under the limits it is given, and ParseEhloReply turns the EHLO lines into capability flags.
 * Only SmtpReplyReader keeps state between calls, and Clear must run before each new reply so that
 * its line and byte counts start from zero.
 */
#include "transport/ProtocolReplies.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "transport/TransportError.h"

namespace {

std::string_view Trim(std::string_view text) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

std::string Upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return result;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Status is the first four characters trimmed and Text everything from the fifth: "+OK 2 320"
// gives "+OK" and "2 320", "-ERR no" gives "-ERR" and "no".
Pop3Reply ParsePop3Reply(std::string_view line) {
    Pop3Reply reply;
    reply.Status = std::string(Trim(line.substr(0, 4)));
    reply.Text = std::string(Trim(line.size() > 4 ? line.substr(4) : std::string_view{}));
    // "+OKAY" is no status; the status word must end at a blank or the line's end.
    reply.Ok = line.starts_with("+OK") && (line.size() == 3 || line[3] == ' ' || line[3] == '\t');
    return reply;
}

// Skips blanks to each word in turn: word 1 of "2 320" is 320, while "12x", a sign or a missing
// word gives fallback.
uint64_t WordAsNumber(std::string_view text, size_t index, uint64_t fallback) {
    size_t at = 0;
    for (size_t word = 0;; ++word) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
        size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
        if (at == end) return fallback;
        if (word == index) {
            uint64_t value = 0;
            auto [ptr, ec] = std::from_chars(text.data() + at, text.data() + end, value);
            return ec == std::errc() && ptr == text.data() + end ? value : fallback;
        }
        at = end;
    }
}

std::string_view UnstuffPop3Line(std::string_view line) {
    if (line.size() > 1 && line.front() == '.') line.remove_prefix(1);
    return line;
}

// The byte limit counts every line added since Clear, this one included. The line limit lets
// exactly ReplyLines lines in, and the next one throws.
bool SmtpReplyReader::Add(std::string_view line) {
    bool wellFormed = line.size() >= 3 && IsDigit(line[0]) && IsDigit(line[1]) &&
                      IsDigit(line[2]) && (line.size() == 3 || line[3] == ' ' || line[3] == '-');
    if (!wellFormed) {
        std::string shown(line.substr(0, 80));
        throw ESocketError(TransportErrorCode::Protocol,
                           "The server's reply is not an SMTP reply: \"" + shown + "\".");
    }
    bytes_ += line.size();
    if (lines_.size() >= limits_.ReplyLines || bytes_ > limits_.ReplyBytes) {
        const bool lines = lines_.size() >= limits_.ReplyLines;
        throw ESocketError(TransportErrorCode::Protocol,
                           "The server's reply is longer than " +
                               std::to_string(lines ? limits_.ReplyLines : limits_.ReplyBytes) +
                               (lines ? " lines." : " bytes."));
    }
    lines_.emplace_back(line);
    status_ = std::string(line.substr(0, 3));
    // Each line overwrites code, status and text, so after the final line they describe that line.
    code_ = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
    text_ = std::string(Trim(line.size() > 4 ? line.substr(4, 64) : std::string_view{}));
    return line.size() == 3 || line[3] == ' ';
}

SmtpCapabilities ParseEhloReply(const std::vector<std::string>& lines) {
    SmtpCapabilities caps;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        std::string upper =
            Upper(Trim(std::string_view(line).substr(std::min<size_t>(4, line.size()))));
        std::vector<std::string_view> words;
        for (size_t at = 0; at < upper.size();) {
            size_t end = std::min(upper.find(' ', at), upper.size());
            if (end > at) words.push_back(std::string_view(upper).substr(at, end - at));
            at = end + 1;
        }
        if (words.empty()) continue;
        caps.StartTls |= words[0] == "STARTTLS";
        caps.EightBitMime |= words[0] == "8BITMIME";
        // "AUTH=LOGIN PLAIN" is the form some older servers announce.
        if (words[0].starts_with("AUTH="))
            words[0].remove_prefix(5);
        else if (words[0] == "AUTH")
            words.erase(words.begin());
        else
            continue;
        for (std::string_view method : words) {
            caps.AuthPlain |= method == "PLAIN";
            caps.AuthLogin |= method == "LOGIN";
            caps.AuthXOAuth2 |= method == "XOAUTH2";
            caps.AuthOAuthBearer |= method == "OAUTHBEARER";
        }
    }
    return caps;
}
