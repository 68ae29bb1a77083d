/*
 * These tests cover message references: reading ids out of header values, building In-Reply-To and
 * References for a reply, capping long chains at kMaxReferences, making new ids, and choosing the
 * id domain. Ids builds numbered synthetic ids that feed the chain tests through JoinMessageIds.
 * The new-id test stores a million random parts, sorts them and looks for any adjacent pair that
 * is equal.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "mime/MessageReferences.h"

namespace {

std::vector<std::string> Ids(size_t count, const char* stem = "m") {
    std::vector<std::string> ids;
    for (size_t i = 0; i < count; ++i)
        ids.push_back("<" + std::string(stem) + std::to_string(i) + "@x.org>");
    return ids;
}

// An id needs angle brackets, an '@' and no blank inside. Phrases and comments around ids are
// skipped, and an unclosed id yields nothing.
TEST(MessageReferences, IdsAreReadFromWhatMailersWrite) {
    struct Case {
        const char* name;
        const char* value;
        std::vector<std::string> ids;
    } cases[] = {
        {"plain list", "<a@x> <b@y>", {"<a@x>", "<b@y>"}},
        {"folded and tabbed", "<a@x>\r\n\t<b@y>", {"<a@x>", "<b@y>"}},
        {"no blank between", "<a@x><b@y>", {"<a@x>", "<b@y>"}},
        {"phrase and comment", "Your message of Monday <a@x> (Ann)", {"<a@x>"}},
        {"no at sign", "<notanid> <a@x>", {"<a@x>"}},
        {"blank inside", "<a @x> <b@y>", {"<b@y>"}},
        {"unclosed", "<a@x", {}},
        {"empty", "", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadMessageIds(c.value), c.ids) << c.name;
}

// In-Reply-To is the source id. References takes the source's References, or a lone In-Reply-To id
// if References is empty, and appends the source id unless it is already last. No source id leaves
// both fields empty.
TEST(MessageReferences, ReplyAnswersTheSourceAndCarriesItsChain) {
    struct Case {
        const char* name;
        const char* id;
        const char* inReplyTo;
        const char* references;
        const char* wantInReplyTo;
        const char* wantReferences;
    } cases[] = {
        {"first reply", "<s@x>", "", "", "<s@x>", "<s@x>"},
        {"chain", "<s@x>", "<p@x>", "<r@x> <p@x>", "<s@x>", "<r@x> <p@x> <s@x>"},
        {"in-reply-to stands in", "<s@x>", "<p@x>", "", "<s@x>", "<p@x> <s@x>"},
        {"several parents are no chain", "<s@x>", "<p@x> <q@x>", "", "<s@x>", "<s@x>"},
        {"source names itself", "<s@x>", "", "<r@x> <s@x>", "<s@x>", "<r@x> <s@x>"},
        {"source without id", "", "<p@x>", "<r@x> <p@x>", "", ""},
    };
    for (const Case& c : cases) {
        const TReplyReferences r = ReplyReferencesOf(c.id, c.inReplyTo, c.references);
        EXPECT_EQ(r.InReplyTo, c.wantInReplyTo) << c.name;
        EXPECT_EQ(r.References, c.wantReferences) << c.name;
    }
}

// A reply to a message with a 40-entry References keeps the conversation's first id and
// the closest parents, the source last.
TEST(MessageReferences, LongChainKeepsItsFirstAndLastIds) {
    const std::vector<std::string> chain = Ids(40);
    const TReplyReferences r = ReplyReferencesOf("<s@x.org>", "", JoinMessageIds(chain));
    std::vector<std::string> want = {chain.front()};
    // What is expected is the first id, then the last kMaxReferences - 2 ids, then the source,
    // which makes exactly kMaxReferences ids.
    want.insert(want.end(), chain.end() - (kMaxReferences - 2), chain.end());
    want.push_back("<s@x.org>");
    EXPECT_EQ(ReadMessageIds(r.References), want);
    // A list already at the cap comes back unchanged.
    EXPECT_EQ(NormalizeReferences(JoinMessageIds(Ids(kMaxReferences))),
              JoinMessageIds(Ids(kMaxReferences)));
}

TEST(MessageReferences, MadeIdsAreUniqueAndWellFormed) {
    constexpr size_t kCount = 1000000;
    const std::string tail = "@example.org>";
    // Only the 26 characters between '<' and the domain are kept. Sorting these then lets
    // adjacent_find spot any repeat.
    std::vector<std::array<char, 26>> made(kCount);
    size_t malformed = 0;
    for (std::array<char, 26>& random : made) {
        const std::string id = NewMessageId("example.org");
        const bool base32 =
            std::all_of(id.begin() + 1, id.end() - static_cast<long>(tail.size()),
                        [](char c) { return (c >= 'a' && c <= 'z') || (c >= '2' && c <= '7'); });
        // The length is 27 for '<' plus 26 characters in the lower-case base32 alphabet a-z and
        // 2-7, followed by the tail.
        if (id.size() != 27 + tail.size() || id[0] != '<' || !id.ends_with(tail) || !base32)
            ++malformed;
        std::copy_n(id.begin() + 1, 26, random.begin());
    }
    EXPECT_EQ(malformed, 0u);
    // A made id must also read back as exactly one id.
    EXPECT_EQ(ReadMessageIds(NewMessageId("example.org")).size(), 1u);
    std::sort(made.begin(), made.end());
    EXPECT_EQ(std::adjacent_find(made.begin(), made.end()), made.end());
}

// The host keeps its case and loses its angle brackets. Empty input, no '@', an empty host, a
// blank, a line break with more header text, or a leading dot all give "localhost".
TEST(MessageReferences, IdDomainIsThePlainHostOfTheAddress) {
    EXPECT_EQ(MessageIdDomain("me@Example.org"), "Example.org");
    EXPECT_EQ(MessageIdDomain("<me@mail.example-1.org>"), "mail.example-1.org");
    for (const char* odd : {"", "me", "me@", "me@exa mple.org", "me@x.org>\r\nBcc: e", "me@.x"}) {
        EXPECT_EQ(MessageIdDomain(odd), "localhost") << odd;
    }
}

}  // namespace
