#include "store/MailboxListing.h"

#include "qdb/TQDB.h"

namespace {

// Enough for the header part of nearly every record: twelve short texts and three flags.
constexpr size_t kHeadGuess = 1024;

}  // namespace

void ReadMessageHeader(TQDB& engine, std::string& buffer, cPR3Message& rec) {
    engine.GetItemHead(kHeadGuess, buffer);
    const size_t needed = pr3m_HeaderPartSize(buffer);
    // A shorter read than asked is the whole item; a longer header part is read once more.
    if (buffer.size() == kHeadGuess && needed > kHeadGuess) engine.GetItemHead(needed, buffer);
    pr3m_LoadFromStream(buffer, false, rec);
}

int ListMessageHeaders(TQDB& engine, const TMessageHeaderVisitor& take,
                       const TUnreadableVisitor& unreadable) {
    const int count = engine.ItemCount();
    std::string buffer;
    cPR3Message rec;
    for (int n = 0; n < count; ++n) {
        engine.SetItemIndex(n);
        try {
            ReadMessageHeader(engine, buffer, rec);
        } catch (const std::exception& e) {
            if (!unreadable) throw;
            unreadable(engine.CurrentKey(), e.what());
            continue;
        }
        take(engine.CurrentKey(), rec);
    }
    return count;
}
