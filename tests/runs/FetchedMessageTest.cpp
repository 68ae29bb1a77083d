/*
 * Tests ConvertMessage on messages parsed from raw text by TZavMsg: the From header splits into a
 * display name and an address, and a multipart/alternative whose only part is HTML is marked as
 * HTML.
 */
#include "runs/FetchedMessage.h"

#include <gtest/gtest.h>

#include "mime/TZavMsg.h"

namespace {

// Parses the raw text, then converts it under the account name "Work", which every converted
// record must carry.
cPR3Message Convert(const std::string& raw) {
    TZavMsg msg;
    msg.ParseRaw(raw);
    return ConvertMessage(msg, "Work");
}

}  // namespace

TEST(FetchedMessage, SenderNameLosesItsQuotesButKeepsItsText) {
    struct Case {
        const char* from;
        const char* name;
        const char* email;
    } cases[] = {
        {"\"Ann Lee\" <ann@example.org>", "Ann Lee", "ann@example.org"},
        {"Ann Lee <ann@example.org>", "Ann Lee", "ann@example.org"},
        {"ann@example.org", "ann@example.org", "ann@example.org"},
        {"\"O'Hara, Kim\" <kim@example.org>", "O'Hara, Kim", "kim@example.org"},
    };
    // A bare address has no display name, so the address itself is expected as the name.
    for (const auto& c : cases) {
        cPR3Message rec =
            Convert(std::string("From: ") + c.from + "\r\nSubject: s\r\n\r\nbody\r\n");
        EXPECT_EQ(rec.FromName, c.name) << c.from;
        EXPECT_EQ(rec.FromEmail, c.email) << c.from;
        EXPECT_EQ(rec.Account, "Work");
    }
}

TEST(FetchedMessage, HtmlOnlyAlternativeIsStoredAsHtml) {
    cPR3Message rec = Convert(
        "From: a@example.org\r\nSubject: s\r\nMIME-Version: 1.0\r\n"
        "Content-Type: multipart/alternative; boundary=\"b\"\r\n\r\n"
        "--b\r\nContent-Type: text/html; charset=us-ascii\r\n\r\n<p>Hi</p>\r\n--b--\r\n");
    EXPECT_TRUE(rec.IsHtml);
}
