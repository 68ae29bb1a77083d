// Any bytes as a stored message record: the reader either refuses them with
// EMessageRecord or gives a record that the header-only read agrees with and that
// survives being stored and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "store/cPR3Message.h"

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

bool SameHeader(const cPR3Message& a, const cPR3Message& b) {
    return a.Subject == b.Subject && a.From == b.From && a.FromName == b.FromName &&
           a.FromEmail == b.FromEmail && a.ReplyTo == b.ReplyTo && a.SendTo == b.SendTo &&
           a.CC == b.CC && a.BCC == b.BCC && a.MessageId == b.MessageId && a.Account == b.Account &&
           a.ContentType == b.ContentType && a.Sender == b.Sender && a.IsHtml == b.IsHtml &&
           a.IsRead == b.IsRead && a.HasAttachments == b.HasAttachments &&
           std::memcmp(&a.Date, &b.Date, sizeof a.Date) == 0;
}

bool SameRecord(const cPR3Message& a, const cPR3Message& b) {
    return SameHeader(a, b) && a.Body == b.Body && a.Headers == b.Headers &&
           a.Attachments == b.Attachments;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view item(reinterpret_cast<const char*>(data), size);
    cPR3Message full;
    try {
        pr3m_LoadFromStream(item, true, full);
    } catch (const EMessageRecord&) {
        return 0;
    }
    cPR3Message listRow;
    pr3m_LoadFromStream(item, false, listRow);
    Check(SameHeader(full, listRow) && listRow.Body.empty() && listRow.Attachments.empty());

    cPR3Message again;
    pr3m_LoadFromStream(pr3m_SaveToStream(full), true, again);
    Check(SameRecord(full, again));
    return 0;
}
