// The fields that tie a message to the conversation it belongs to: Message-ID,
// In-Reply-To and References (RFC 5322 3.6.4), as read from received mail and as written
// on replies.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The most ids a References field we write or keep holds. A longer chain keeps its first
// id (the conversation's start) and the last ones (the closest parents), as RFC 5322
// 3.6.4 allows, so that the field stays short and a reader still finds both ends.
inline constexpr size_t kMaxReferences = 20;

// The message ids of a Message-ID, In-Reply-To or References value, in order: every
// "<...>" that holds an "@" and no blank, angle brackets kept. Phrases, comments and
// malformed pieces between them are skipped. Never fails.
std::vector<std::string> ReadMessageIds(std::string_view value);

// The length of the message id that starts `value` at its "<", 0 when none starts there.
size_t MessageIdLengthAt(std::string_view value);

// Calls `take(id)` for each id ReadMessageIds would give, without copying.
template <typename Take>
void ForEachMessageId(std::string_view value, Take take) {
    size_t pos = 0;
    while ((pos = value.find('<', pos)) != std::string_view::npos) {
        const size_t length = MessageIdLengthAt(value.substr(pos));
        if (length > 0) take(value.substr(pos, length));
        pos += length > 0 ? length : 1;
    }
}

// `ids` cut to at most `limit` (at least 2): the first one and the last `limit` - 1.
std::vector<std::string> ShortenReferences(std::vector<std::string> ids,
                                           size_t limit = kMaxReferences);

// The ids joined with one blank between them.
std::string JoinMessageIds(const std::vector<std::string>& ids);

// A value as it is kept in a record: its ids only, shortened, joined by blanks.
std::string NormalizeReferences(std::string_view value);

// The In-Reply-To and References of a reply to a message with these three fields. The
// reply answers the message's own id; its References is the message's References (or,
// when it has none, its In-Reply-To) followed by that id, shortened. A message without
// an id gives a reply with neither field.
struct TReplyReferences {
    std::string InReplyTo;
    std::string References;
};
TReplyReferences ReplyReferencesOf(std::string_view messageId, std::string_view inReplyTo,
                                   std::string_view references);

// The domain of `address` when it is a plain host name (letters, digits, dots, hyphens),
// else "localhost": what may stand after the "@" of a message id we make.
std::string MessageIdDomain(std::string_view address);

// A new message id "<" + 26 random characters + "@" + domain + ">": 130 bits from the
// system's random source, so ids made at the same moment, or by two processes, differ.
// `domain` is taken as it is (see MessageIdDomain).
std::string NewMessageId(std::string_view domain);
