// Remote content of HTML messages: pictures, style sheets and fonts a message asks to load
// from the web. Loading them tells the sender that, when and where the message was read, so
// they stay blocked unless the user allowed them for the sender (or for everybody). The
// choice is kept in the settings folder, one address a line under [Senders].
#pragma once

#include <string>
#include <string_view>

inline constexpr char kRemoteContentFileName[] = "PR35_RemoteContent.ini";

class TRemoteContentList {
  public:
    // Reads `path` (a missing file allows nobody). Throws EFileError when it cannot be read.
    explicit TRemoteContentList(std::string path);

    bool AllowsAll() const { return allowAll_; }
    // Whether a message from `senderAddress` may load remote content; addresses are
    // compared without regard to case.
    bool Allows(std::string_view senderAddress) const;
    // Allows one sender, or everybody, and saves the file at once (throws EFileError).
    // An address that cannot be a settings key (empty, or with '=', '[' or a line break)
    // is not kept: false.
    bool Allow(std::string_view senderAddress);
    void SetAllowAll(bool on);

  private:
    std::string path_;
    bool allowAll_ = false;
};

// What a request from a shown message is: one of its own parts (the body itself and the
// "cid:" pictures, answered from the stored message), remote content (http and https,
// loaded only when allowed), or anything else (files, other schemes), never loaded.
enum class TBodyRequest { Own, Remote, Refused };
TBodyRequest ClassifyBodyRequest(std::string_view scheme);

// The scheme the body of a shown message is served under, beside "cid".
inline constexpr char kMessageScheme[] = "postrider-message";
