/*
 * Keeps the per-sender and everybody choices for remote content in an ini file, and sorts the
 * schemes a shown message requests. The everybody flag is cached at construction, while each
 * sender lookup and each change opens the file anew.
 */
#include "personal/RemoteContent.h"

#include "app/IniFile.h"
#include "app/Utils.h"

namespace {

constexpr char kSection[] = "Senders";
constexpr char kEverybody[] = "Everybody";
constexpr char kAllowAllKey[] = "AllowAll";

bool CanBeKey(std::string_view address) {
    // These characters would end or split a key line or start a section, so such an address is
    // neither looked up nor stored.
    return !address.empty() && address.find_first_of("=[]\r\n") == std::string_view::npos;
}

}  // namespace

TRemoteContentList::TRemoteContentList(std::string path) : path_(std::move(path)) {
    IniFile ini(path_);
    allowAll_ = ini.ReadBool(kEverybody, kAllowAllKey, false);
}

bool TRemoteContentList::Allows(std::string_view senderAddress) const {
    if (allowAll_) return true;
    if (!CanBeKey(senderAddress)) return false;
    IniFile ini(path_);
    return ini.ReadBool(kSection, std::string(senderAddress), false);
}

bool TRemoteContentList::Allow(std::string_view senderAddress) {
    if (!CanBeKey(senderAddress)) return false;
    IniFile ini(path_);
    ini.WriteBool(kSection, LowerCase(senderAddress), true);
    ini.UpdateFile();
    return true;
}

void TRemoteContentList::SetAllowAll(bool on) {
    IniFile ini(path_);
    ini.WriteBool(kEverybody, kAllowAllKey, on);
    ini.UpdateFile();
    // The cache changes only after the file was saved, so a failing save leaves AllowsAll as it
    // was.
    allowAll_ = on;
}

TBodyRequest ClassifyBodyRequest(std::string_view scheme) {
    // The scheme is lowercased first, so "HTTPS" is Remote and "CID" is Own.
    const std::string s = LowerCase(scheme);
    if (s == kMessageScheme || s == "cid" || s == "data") return TBodyRequest::Own;
    if (s == "http" || s == "https") return TBodyRequest::Remote;
    return TBodyRequest::Refused;
}
