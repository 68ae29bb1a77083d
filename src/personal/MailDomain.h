// The pieces of an address and of a URL that the look-up of account settings builds
// its questions from. Only plain ASCII host names are taken, so nothing the user typed
// can reach a URL or a DNS question other than as a host name.
#pragma once

#include <string>
#include <vector>

// The domain of `address` in lower case, or empty when the address has no usable one
// (no "@", an empty local part, a domain that is not a host name of letters, digits,
// hyphens and dots).
std::string AddressDomain(const std::string& address);
// A host name of ASCII letters, digits and hyphens in labels of 1..63 separated by dots,
// no label starting or ending with a hyphen, at most 253 in all.
bool IsHostName(const std::string& name);
// The domains above `host` that still have two labels: "a.b.example.com" gives
// "b.example.com", "example.com".
std::vector<std::string> ParentDomains(const std::string& host);

// The scheme and host[:port] of an absolute http or https URL in lower case
// ("https://autoconfig.example.com"); empty for anything else.
std::string UrlOrigin(const std::string& url);
// The host of an absolute http or https URL in lower case, without the port; empty for
// anything else.
std::string UrlHost(const std::string& url);
