// The autoconfig file that providers publish for mail clients ("config-v1.1.xml"): its
// POP3 and SMTP servers with their socket type, user name and authentication, an
// `enable` step with the page to visit, and an OAuth2 issuer.
//
// The reader is expat with every document type declaration refused, so no entity is ever
// defined or expanded and nothing outside the text is read; the text itself is bounded.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "personal/FoundSettings.h"

// Broken XML, a document type declaration, or a text too long.
class EAutoconfigXml : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct TAutoconfigReading {
    // The settings, when the file has a usable POP3 and SMTP server.
    std::optional<TFoundSettings> Found;
    std::string Problem;  // why not, in a few words
};

inline constexpr std::size_t kMaxAutoconfigBytes = 256 * 1024;

// Reads `xml` for `address`: the user names get their placeholders filled. Of several
// POP3 (SMTP) servers the first with TLS or STARTTLS and a sign-in the program has
// (password or OAuth2) is taken, else the first without TLS. Found.Source is Autoconfig;
// Where and NeedsConfirmation are for the caller to set. Throws EAutoconfigXml.
TAutoconfigReading ReadAutoconfigXml(std::string_view xml, const std::string& address);
