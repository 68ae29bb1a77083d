// Web addresses in plain text, and the check on a link whose shown text names a place other
// than the one it leads to. Plain text routines; nothing is opened or looked up.
#pragma once

#include <string>
#include <string_view>

// Where an address stands in a text: `Start` is npos when there is none.
struct TTextSpan {
    size_t Start = std::string_view::npos;
    size_t Length = 0;
    bool Found() const { return Start != std::string_view::npos; }
};

// The first "http://" or "https://" address (scheme in lower case) in `text` at or after
// `from`. It ends before a blank, a control character or a character an address never
// holds unescaped (< > " ` { } | \ ^), so "http://a/b>more" gives "http://a/b"; then the
// punctuation that closes a sentence is left out: . , ; : ! ? ' and a ")" or "]" whose
// opener is not in the address. A scheme with nothing after it is no address.
TTextSpan FindWebAddress(std::string_view text, size_t from = 0);

// True when `shownText` reads as an address (a scheme such as "https://" or "mailto:",
// "www.", a host name with a dot, or name@host) and `target` leads elsewhere: a web
// address to another host, a mail address to another mailbox, or one kind to the other.
// Hosts compare without case, user part, port and a leading "www."; a host inside the
// other's domain ("news.example.org" for "example.org") counts as the same place. Shown
// text that reads as no address ("Click here") never misleads.
bool LinkTextMisleads(std::string_view shownText, std::string_view target);
