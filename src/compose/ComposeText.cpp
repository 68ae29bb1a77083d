/*
 * Builds the text pieces a reply or forward needs from a source message: a subject with its
 * prefix, an introduction line from a user format, quoted body lines and a reply-all address list
 * without duplicates. It also formats a short date and completes the last address typed into a
 * recipient field. The functions keep no state between calls and each returns a new value.
 */
#include "compose/ComposeText.h"

#include <algorithm>
#include <ctime>

#include "app/Utils.h"
#include "mime/HeaderUtils.h"
#include "mime/InternetDate.h"
#include "mime/OutgoingText.h"
#include "text/HtmlText.h"

std::string PrefixSubject(const std::string& prefix, const std::string& subject) {
    // The check ignores case, so "re: Hello" with the prefix "Re: " comes back unchanged and a
    // second reply does not read "Re: Re: Hello".
    if (LowerCase(subject.substr(0, prefix.size())) == LowerCase(prefix)) return subject;
    return prefix + subject;
}

TLineList FormatReplyIntro(const std::string& format, const std::string& from,
                           const std::string& date) {
    if (format.empty()) return {"Original message from: " + from};
    std::string text = format;
    // Without a date the words that only frame it go too: "On $DATE, $FROM wrote:" reads
    // "Ann Lee wrote:".
    if (date.empty()) {
        // Longer framings go before the pieces they contain, so "On $DATE, " is removed whole
        // before "$DATE, " could leave a stray "On ".
        for (const char* framed : {"On $DATE, ", "on $DATE, ", "$DATE, ", ", $DATE", " $DATE"})
            text = ReplaceAll(text, framed, "");
    }
    text = ReplaceAll(text, "$FROM", from);
    text = ReplaceAll(text, "$DATE", date);
    // $NL becomes CRLF, which the loop below splits on: "a$NLb" gives the two lines "a" and "b".
    text = ReplaceAll(text, "$NL", "\r\n");
    TLineList lines;
    size_t from_ = 0;
    while (true) {
        const size_t end = text.find("\r\n", from_);
        // On the last pass end is npos, so end - from_ is huge and substr takes the rest of the
        // text; a text ending in CRLF therefore yields an empty last line.
        lines.push_back(text.substr(from_, end - from_));
        if (end == std::string::npos) break;
        from_ = end + 2;
    }
    return lines;
}

TLineList QuoteLines(const TLineList& lines, const std::string& prefix) {
    TLineList out;
    out.reserve(lines.size());
    for (const std::string& line : lines) out.push_back(prefix + line);
    return out;
}

TLineList QuotableBody(const cPR3Message& source) {
    return source.IsHtml ? HtmlToReadableLines(source.Body) : source.Body;
}

namespace {

// One mailbox as a recipient field holds it: the bare address, or the name quoted before it.
std::string MailboxText(const TMailbox& box) {
    if (box.Name.empty() || box.Name == box.Address) return box.Address;
    return QuoteString(box.Name) + " <" + box.Address + ">";
}

}  // namespace

std::string ReplyAllRecipients(const cPR3Message& source,
                               const std::vector<std::string>& ownAddresses) {
    std::vector<std::string> seen;
    for (const std::string& own : ownAddresses) seen.push_back(LowerCase(own));
    // The first `owned` entries of seen are the user's own addresses; they are matched only for
    // the To field, which is added last with skipOwn.
    const size_t owned = seen.size();
    std::string to;
    const auto add = [&](const std::string& list, bool skipOwn) {
        for (const TMailbox& box : ReadMailboxes(list)) {
            const std::string address = LowerCase(box.Address);
            if (address.empty()) continue;
            // With skipOwn the search covers the own addresses too, otherwise it starts after
            // them. An address already taken from an earlier field is always dropped, compared
            // lowercased, so the user's own address stays when it appears in From, Reply-To, CC or
            // BCC.
            const auto from = skipOwn ? seen.begin() : seen.begin() + static_cast<long>(owned);
            if (std::find(from, seen.end(), address) != seen.end()) continue;
            seen.push_back(address);
            if (!to.empty()) to += ',';
            to += MailboxText(box);
        }
    };
    for (const std::string* part : {&source.FromEmail, &source.ReplyTo, &source.CC, &source.BCC})
        add(*part, false);
    add(source.SendTo, true);
    return to;
}

std::string Rot13(std::string text) {
    for (char& c : text) {
        // Letters a-m move up 13 and n-z move down 13, so applying Rot13 twice gives back the
        // text; digits, punctuation and non-ASCII bytes are left as they are.
        if ((c >= 'a' && c <= 'm') || (c >= 'A' && c <= 'M')) {
            c = static_cast<char>(c + 13);
        } else if ((c >= 'n' && c <= 'z') || (c >= 'N' && c <= 'Z')) {
            c = static_cast<char>(c - 13);
        }
    }
    return text;
}

std::string HeaderFieldText(const std::string& typed) { return pr3m_SingleLine(typed); }

std::string FormatShortDateTime(double date) {
    if (!HasDate(date)) return std::string();
    const TDateParts p = DecodeDateTime(date);
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    tm.tm_hour = p.hour;
    tm.tm_min = p.minute;
    tm.tm_sec = p.second;
    tm.tm_wday = p.dayOfWeek;
    char buffer[128];
    // %x %X follows the current C locale; strftime returns 0 when the text does not fit in 127
    // bytes, and the result is then empty.
    const size_t n = std::strftime(buffer, sizeof buffer, "%x %X", &tm);
    return std::string(buffer, n);
}

std::optional<TAddressCompletion> CompleteAddress(const std::string& field,
                                                  const std::vector<std::string>& entries) {
    TAddressCompletion c;
    const size_t comma = field.rfind(',');
    if (comma != std::string::npos) {
        c.head = field.substr(0, comma + 1);
        while (!c.head.empty() && c.head.back() == ' ') c.head.pop_back();
        c.typed = field.substr(comma + 1);
    } else {
        c.typed = field;
    }
    c.typed.erase(0, c.typed.find_first_not_of(' ') == std::string::npos
                         ? c.typed.size()
                         : c.typed.find_first_not_of(' '));
    if (c.typed.empty()) return std::nullopt;
    const std::string wanted = LowerCase(c.typed);
    for (const std::string& entry : entries) {
        // The first entry that starts with the typed text, ignoring case, is taken, so the order
        // of entries decides between several matches.
        if (LowerCase(entry.substr(0, wanted.size())) == wanted) {
            c.entry = entry;
            return c;
        }
    }
    return std::nullopt;
}
