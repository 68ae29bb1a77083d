/*
 * Files composition records into mailboxes through TDataMain and builds the readdressed copy that
 * Redirect files. Each operation opens its mailbox through TOpenMailbox for that call only, so the
 * mailbox is closed again on every return path, including an early false. StoreComposition chooses
 * between rewriting the known item and adding a new one, and adds again only when the old key is
 * known to be gone. RedirectedRecord strips delivery lines with DropDeliveryLines and puts the
 * block built by ResentFields on top of the remaining headers.
 */
#include "compose/CompositionStore.h"

#include <algorithm>

#include "app/Utils.h"
#include "compose/ComposeText.h"
#include "mime/HeaderUtils.h"
#include "mime/InternetDate.h"
#include "mime/OutgoingText.h"
#include "store/TDataMain.h"

namespace {

// Opens the mailbox for one store and closes it again whatever happens.
class TOpenMailbox {
  public:
    // OpenMailbox fills engine_; an empty engine_ marks a failed open, which operator bool reports
    // and the destructor skips.
    TOpenMailbox(TDataMain& data, const std::string& path, const char* tag) : data_(data) {
        data_.OpenMailbox(path, tag, engine_);
    }
    ~TOpenMailbox() {
        if (engine_) data_.CloseMailbox(engine_);
    }
    // Copies are forbidden because two owners would both close the same engine.
    TOpenMailbox(const TOpenMailbox&) = delete;
    TOpenMailbox& operator=(const TOpenMailbox&) = delete;
    TQDB* operator->() const { return engine_.get(); }
    TQDB& operator*() const { return *engine_; }
    explicit operator bool() const { return static_cast<bool>(engine_); }

  private:
    TDataMain& data_;
    TQDBRef engine_;
};

// A lookup that throws counts as present, so StoreComposition returns false instead of adding a
// second copy of an item that may still exist.
bool HasKey(TQDB& engine, const std::string& key) {
    try {
        return engine.FindKey(key);
    } catch (const std::exception&) {
        return true;  // not known to be gone: the failed rewrite stands
    }
}

// Fields the deliveries of the original wrote about themselves: its envelope and route,
// and the signatures and verdicts of the domains it passed. A copy sent on is another
// delivery; these would speak falsely of it.
bool IsTraceField(const std::string& line) {
    static const char* const kTrace[] = {"return-path",
                                         "received",
                                         "x-received",
                                         "delivered-to",
                                         "dkim-signature",
                                         "domainkey-signature",
                                         "authentication-results",
                                         "arc-seal",
                                         "arc-message-signature",
                                         "arc-authentication-results"};
    // The name is the text before the first colon, trimmed and lowercased: " Received : by host"
    // gives "received"; a line without a colon is taken whole.
    const std::string name = LowerCase(Trim(std::string_view(line).substr(0, line.find(':'))));
    return std::any_of(std::begin(kTrace), std::end(kTrace),
                       [&](const char* trace) { return name == trace; });
}

// Lines that begin with a blank continue the field above them and go with it.
void DropDeliveryLines(TLineList& headers) {
    // dropping carries over to the continuation lines, so they are removed or kept with the field
    // above them.
    bool dropping = false;
    std::erase_if(headers, [&dropping](const std::string& line) {
        const bool continued = !line.empty() && (line[0] == ' ' || line[0] == '\t');
        // Each line that starts a field decides afresh: a line that is no header field, such as a
        // mailbox separator, or a trace field is dropped; a continuation line before any field is
        // kept, as dropping starts false.
        if (!continued) dropping = !IsHeaderField(line) || IsTraceField(line);
        return dropping;
    });
}

// Who resends, when and to whom, as a block of its own above any older one.
TLineList ResentFields(const std::string& resentFrom, const std::string& to, TDateTime now) {
    const size_t at = resentFrom.rfind('@');
    const std::string host = at == std::string::npos ? "localhost" : resentFrom.substr(at + 1);
    return {"Resent-From: " + resentFrom, "Resent-Date: " + FormatInternetDate(now),
            "Resent-To: " + EncodeAddressList(to), "Resent-Message-ID: " + GenerateMessageId(host)};
}

}  // namespace

bool StoreComposition(TDataMain& data, cStoredItem& item, const std::string& targetPath,
                      const cPR3Message& rec) {
    // An item already stored is always written to its own mailbox; targetPath matters only for the
    // first store.
    const std::string path = item.StoredInMailbox ? item.MailboxPath : targetPath;
    TOpenMailbox mailbox(data, path, "MsgCompWindow");
    if (!mailbox) return false;
    if (item.StoredInMailbox) {
        // A successful rewrite keeps the same key, so `item` needs no change.
        if (data.ModifyMessage(*mailbox, item.Key, true, rec)) return true;
        // A failed rewrite whose key is still there, or cannot be looked up, ends the store; only
        // a key known to be gone falls through to adding a new item.
        if (HasKey(*mailbox, item.Key)) return false;
    }
    std::string key;
    if (!data.AddMessage(*mailbox, rec, std::string(), &key)) return false;
    // path is the mailbox just written: the old mailbox for a vanished item, targetPath for a
    // first store.
    item = {true, path, key};
    return true;
}

bool DeleteComposition(TDataMain& data, cStoredItem& item) {
    // With nothing stored there is nothing to delete, and that counts as success.
    if (!item.StoredInMailbox) return true;
    TOpenMailbox mailbox(data, item.MailboxPath, "MsgCompWindow");
    // Either failure returns before `item` is cleared, so the caller still knows where the item
    // lies.
    if (!mailbox || !data.DeleteMessages(*mailbox, {item.Key}, true)) return false;
    item = cStoredItem{};
    return true;
}

cPR3Message RedirectedRecord(const cPR3Message& source, const std::string& to, bool fullRedirect,
                             const std::string& resentFrom, TDateTime now) {
    cPR3Message rec = source;
    // Made one line, so typed CR or LF cannot add a header of its own.
    rec.SendTo = HeaderFieldText(to);
    DropDeliveryLines(rec.Headers);
    const std::string from = HeaderFieldText(resentFrom);
    // An empty sender, even after flattening, adds no Resent block; the copy is then the original
    // without its delivery lines.
    if (!from.empty()) {
        const TLineList resent = ResentFields(from, rec.SendTo, now);
        // Inserted at the front, so the new block lies above any older Resent- fields.
        rec.Headers.insert(rec.Headers.begin(), resent.begin(), resent.end());
    }
    // Without a full redirect only the new To receives the copy.
    if (!fullRedirect) {
        rec.CC.clear();
        rec.BCC.clear();
    }
    return rec;
}

bool FileRedirectedMessage(TDataMain& data, const std::string& unsentPath,
                           const cPR3Message& source, const std::string& to, bool fullRedirect,
                           const std::string& resentFrom, std::string& key) {
    TOpenMailbox mailbox(data, unsentPath, "RedirectCommand");
    if (!mailbox) return false;
    return data.AddMessage(*mailbox, RedirectedRecord(source, to, fullRedirect, resentFrom, Now()),
                           std::string(), &key);
}
