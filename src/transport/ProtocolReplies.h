// Readers of POP3 and SMTP reply lines. They see one line at a time (without CR LF),
// as the socket's line reader hands them over, so a reply split across reads or two
// replies in one read are judged exactly like a reply that came in one piece.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// How much a server may say: past these bounds a reply is refused (Protocol error)
// instead of being held in memory. Tests set them small.
struct TReplyLimits {
    size_t LineBytes = 64 * 1024;     // one reply or listing line (RFC 5321 allows 512)
    size_t ReplyLines = 4000;         // lines of one SMTP reply
    size_t ReplyBytes = 1 << 20;      // all lines of one SMTP reply
    size_t ListingBytes = 64 << 20;   // one POP3 listing (LIST, UIDL, CAPA)
    size_t ListedMessages = 1000000;  // messages one POP3 listing may name
};

// A POP3 status line: "+OK text" or "-ERR text".
struct Pop3Reply {
    bool Ok = false;     // the line starts with "+OK"; anything else is a failure
    std::string Status;  // the first 4 characters, trimmed ("+OK", "-ERR")
    std::string Text;    // what follows the status, trimmed
};
Pop3Reply ParsePop3Reply(std::string_view line);

// Word `index` (from 0, words split at blanks) of `text` as a number, or `fallback`
// when there is no such word or it is not a whole number that fits.
uint64_t WordAsNumber(std::string_view text, size_t index, uint64_t fallback);

// One line of a multi-line POP3 response after byte-stuffing is undone: a line longer
// than one character that starts with "." loses that dot. The terminator "." itself
// is recognised by the caller before this is applied.
std::string_view UnstuffPop3Line(std::string_view line);

// Collects the lines of one SMTP reply ("250-first", "250 last"). A line with a blank,
// or nothing, after the three digits is the last one.
class SmtpReplyReader {
  public:
    // Takes the next line; returns true when it completed the reply. A line that is
    // not an SMTP reply line, or one past the reply limits, throws ESocketError with the
    // code Protocol.
    bool Add(std::string_view line);
    void Clear() {
        lines_.clear();
        bytes_ = 0;
    }
    void SetLimits(const TReplyLimits& limits) { limits_ = limits; }

    // The code of the last line (the reply is judged by it).
    int Code() const { return code_; }
    // The code as the three characters the server sent.
    const std::string& Status() const { return status_; }
    // The text of the last line, trimmed, at most 64 characters.
    const std::string& Text() const { return text_; }
    // Every line of the reply as received.
    const std::vector<std::string>& Lines() const { return lines_; }

  private:
    int code_ = 0;
    std::string status_;
    std::string text_;
    std::vector<std::string> lines_;
    size_t bytes_ = 0;
    TReplyLimits limits_;
};

// What a server announced in its EHLO reply.
struct SmtpCapabilities {
    bool StartTls = false;
    bool EightBitMime = false;
    bool AuthPlain = false;
    bool AuthLogin = false;
    bool AuthXOAuth2 = false;
    bool AuthOAuthBearer = false;
};
// Reads the keyword lines of an EHLO reply (the first line is the greeting text).
SmtpCapabilities ParseEhloReply(const std::vector<std::string>& lines);
