/*
 * Checks host names and cuts them out of mail addresses and out of http or https URLs,
 * lower-casing them so the results compare exactly and can build look-up names.
 */
#include "personal/MailDomain.h"

#include <cctype>

#include "app/Utils.h"

bool IsHostName(const std::string& name) {
    // Walks the labels between dots. An empty label refuses a leading, trailing or doubled dot, so
    // "a..b" and "a." give false.
    if (name.empty() || name.size() > 253) return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t dot = name.find('.', start);
        if (dot == std::string::npos) dot = name.size();
        const std::string label = name.substr(start, dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        for (unsigned char c : label) {
            if (!std::isalnum(c) && c != '-') return false;
        }
        start = dot + 1;
    }
    return true;
}

std::string AddressDomain(const std::string& address) {
    // The last '@' splits the address, so a local part that holds an '@' still gives the domain
    // after it.
    const size_t at = address.rfind('@');
    if (at == std::string::npos || at == 0) return {};
    const std::string domain = LowerCase(address.substr(at + 1));
    return IsHostName(domain) ? domain : std::string();
}

std::vector<std::string> ParentDomains(const std::string& host) {
    std::vector<std::string> parents;
    for (size_t dot = host.find('.'); dot != std::string::npos; dot = host.find('.', dot + 1)) {
        const std::string parent = host.substr(dot + 1);
        // Stops before a single label: "a.b.example.com" gives "b.example.com" and "example.com"
        // but not "com".
        if (parent.find('.') == std::string::npos) break;
        parents.push_back(parent);
    }
    return parents;
}

std::string UrlOrigin(const std::string& url) {
    const std::string lower = LowerCase(url);
    size_t start = 0;
    if (lower.rfind("https://", 0) == 0)
        start = 8;
    else if (lower.rfind("http://", 0) == 0)
        start = 7;
    else
        return {};
    const size_t end = lower.find_first_of("/?#", start);
    std::string authority = lower.substr(start, end == std::string::npos ? end : end - start);
    if (authority.empty() || authority.find('@') != std::string::npos) return {};
    return lower.substr(0, start) + authority;
}

std::string UrlHost(const std::string& url) {
    const std::string origin = UrlOrigin(url);
    if (origin.empty()) return {};
    const std::string authority = origin.substr(origin.find("://") + 3);
    // A bracketed IPv6 literal keeps its brackets and drops the port after them; otherwise
    // everything from the first ':' on is the port.
    if (!authority.empty() && authority.front() == '[')
        return authority.substr(0, authority.find(']') + 1);
    return authority.substr(0, authority.find(':'));
}
