/*
 * Tests FindWebAddress, which returns the span of the first lowercase http or https address at or
 * after a start offset. It also tests LinkTextMisleads, which compares the place a link's shown
 * text names with the place its target leads to. The Address helper turns a span back into text,
 * so each case can be written as two plain strings.
 */
#include "app/WebLinks.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The address FindWebAddress picks out of `text`, "" when none.
std::string Address(std::string_view text) {
    const TTextSpan span = FindWebAddress(text);
    // Start and Length index into text, and they are read only when Found() is true.
    return span.Found() ? std::string(text.substr(span.Start, span.Length)) : std::string();
}

}  // namespace

TEST(WebLinks, AddressEndsWhereTextCannotBelongToIt) {
    const struct {
        const char* text;
        const char* address;
    } cases[] = {
        {"see http://a.b/c more", "http://a.b/c"},
        {"https://x.org/p?q=1&r=2#f", "https://x.org/p?q=1&r=2#f"},
        {"<https://lists.example.org/mailman/listinfo/550d>Internet",
         "https://lists.example.org/mailman/listinfo/550d"},
        {"http://a/b\"onclick", "http://a/b"},
        {"http://a/{x}|y", "http://a/"},
        {"tab\thttp://a/b\tc", "http://a/b"},
        {"http://a/b\x01z", "http://a/b"},
        {"Read http://a.b/x.", "http://a.b/x"},
        {"Read http://a.b/x?!", "http://a.b/x"},
        {"(see http://a.b/x)", "http://a.b/x"},
        {"http://en.example.org/wiki/Foo_(bar)", "http://en.example.org/wiki/Foo_(bar)"},
        {"[http://a.b/x]", "http://a.b/x"},
        {"'http://a.b/x'", "http://a.b/x"},
        {"http://a.b/d\xC3\xAD"
         "a ok",
         "http://a.b/d\xC3\xAD"
         "a"},  // non-ASCII letters stay
        {"HTTP://no", ""},
        {"just http:// then http://a", "http://a"},
        {"http://.", ""},
        {"no address here", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Address(c.text), c.address) << c.text;
}

TEST(WebLinks, SearchStartsAtTheGivenPlace) {
    const std::string_view text = "http://a http://b";
    const TTextSpan second = FindWebAddress(text, 1);
    ASSERT_TRUE(second.Found());
    // Searching from offset 1 passes over the address at 0 and finds the one at 9. From offset 10,
    // inside that second address, nothing is found, so an address that starts before the offset is
    // never returned.
    EXPECT_EQ(second.Start, 9u);
    EXPECT_FALSE(FindWebAddress(text, 10).Found());
}

TEST(WebLinks, ShownAddressThatLeadsElsewhereMisleads) {
    const struct {
        const char* shown;
        const char* target;
        bool misleads;
    } cases[] = {
        // Shown text that names no place never misleads.
        {"Click here", "https://evil.example/", false},
        {"version 1.5", "https://evil.example/", false},
        {"", "https://evil.example/", false},
        // The same place, written differently.
        {"https://bank.example/login", "https://bank.example/other?x=1", false},
        {"www.Bank.Example", "https://bank.example/", false},
        {"bank.example", "http://BANK.example:8080/x", false},
        {" https://bank.example ", "https://news.bank.example/track?id=7", false},
        {"news.bank.example", "https://bank.example/", false},
        {"ann@example.org", "mailto:Ann@Example.org?subject=hi", false},
        {"<ann@example.org>", "mailto:ann@example.org", false},
        {"ann@example.org.", "mailto:ann@example.org", false},
        {"irc.example.net", "http://www.example.net/irc_servers.shtml/", false},
        // Another place.
        {"https://bank.example/login", "https://evil.example/login", true},
        {"bank.example", "https://bank.example.evil.test/", true},
        {"www.bank.example", "http://bank.example@evil.test/", true},
        {"https://bank.example", "https://notbank.example/", true},
        {"ann@example.org", "mailto:eve@example.org", true},
        {"ann@example.org", "https://example.org/", true},
        {"https://bank.example", "mailto:eve@bank.example", true},
        {"https://bank.example", "javascript:alert(1)", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LinkTextMisleads(c.shown, c.target), c.misleads)
            << "'" << c.shown << "' -> " << c.target;
    }
}
