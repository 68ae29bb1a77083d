// The text rules of a composition: subject prefixes, the reply introduction, quoting,
// the recipients of "reply all", ROT13, address completion and the one-line header fields.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/cPR3Message.h"

// `subject` unchanged when it starts with `prefix` (ASCII letters without regard to case),
// else `prefix` followed directly by `subject` ("Re:" and "Lunch" give "Re:Lunch").
std::string PrefixSubject(const std::string& prefix, const std::string& subject);

// The introduction line of a quoted message: an empty `format` gives "Original message
// from: " and `from`; otherwise "$FROM", then "$DATE", then "$NL" are replaced in turn
// (case-sensitive), so a name holding "$NL" breaks the line too. One entry per line.
TLineList FormatReplyIntro(const std::string& format, const std::string& from,
                           const std::string& date);

// Each line preceded by `prefix`, no blank between; an empty line becomes the prefix alone.
TLineList QuoteLines(const TLineList& lines, const std::string& prefix);

// The text a reply quotes: the body, or for an HTML message its readable text.
TLineList QuotableBody(const cPR3Message& source);

// "Reply all": FromEmail, then ReplyTo, CC and BCC, then the message's own To recipients
// except `ownAddresses` (the user's own, compared without regard to case), joined by ",".
// Each address comes once, at its first place; a named one as '"Name" <address>'.
std::string ReplyAllRecipients(const cPR3Message& source,
                               const std::vector<std::string>& ownAddresses);

// Letters a-m and A-M move 13 places forward, n-z and N-Z 13 back; other bytes stay.
std::string Rot13(std::string text);

// A header field as typed, made one line: every CR and LF becomes a blank, so no typed
// text can start a header of its own.
std::string HeaderFieldText(const std::string& typed);

// A record date as the user reads it: local short date and time ("%x %X"); empty for a
// message without a date.
std::string FormatShortDateTime(double date);

// Completion of the last address of a recipient field: `head` is the text up to and
// including its last comma with trailing blanks removed, `typed` the text after it with
// leading blanks removed, `entry` the first entry of the list that starts with `typed`
// (ASCII letters without regard to case). The field becomes head + entry, and the part
// of entry after typed is selected.
struct TAddressCompletion {
    std::string head;
    std::string typed;
    std::string entry;
};
std::optional<TAddressCompletion> CompleteAddress(const std::string& field,
                                                  const std::vector<std::string>& entries);
