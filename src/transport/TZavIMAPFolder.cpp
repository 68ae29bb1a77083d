// The IMAP client's work in a folder: select, search, fetch, flags, removal, folder list,
// append and IDLE.
#include <algorithm>
#include <chrono>

#include "transport/ImapFolderNames.h"
#include "transport/TZavIMAP.h"
#include "transport/TransportError.h"

namespace {

// UIDs in one UID STORE or UID EXPUNGE.
constexpr size_t kStoreBatch = 1000;
// How often a running IDLE looks whether it was asked to end.
constexpr int kIdleSliceMs = 100;

// Values above UINT32_MAX become UINT32_MAX; for example, 5000000000 becomes 4294967295.
uint32_t Clamp32(uint64_t value) {
    return static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX));
}

// "name <mailbox@host>" of the first address of an ENVELOPE address list.
std::string FirstAddress(const ImapValue& list) {
    if (list.kind != ImapValue::Kind::List || list.items.empty()) return {};
    const ImapValue& address = list.items[0];
    if (address.kind != ImapValue::Kind::List || address.items.size() < 4) return {};
    const std::string mailbox = address.items[2].Text() + "@" + address.items[3].Text();
    const std::string& name = address.items[0].Text();
    return name.empty() ? mailbox : name + " <" + mailbox + ">";
}

void ReadEnvelope(const ImapValue& envelope, TImapMessage& message) {
    // ENVELOPE lists date, subject, from, sender, reply-to, to, cc, bcc, in-reply-to and
    // message-id. A shorter one leaves the message unchanged.
    if (envelope.kind != ImapValue::Kind::List || envelope.items.size() < 10) return;
    message.Date = envelope.items[0].Text();
    message.Subject = envelope.items[1].Text();
    message.From = FirstAddress(envelope.items[2]);
    message.MessageId = envelope.items[9].Text();
}

}  // namespace

// Exists drops by one but not below 0. The expunged number's UID, when known, goes to vanished_,
// and each higher number moves down by one. For example, {3:30, 4:40, 5:50} with EXPUNGE 4 records
// 40 and leaves {3:30, 4:50}. An unknown number records nothing but still renumbers.
void TZavIMAP::Expunged(uint32_t sequence) {
    if (folder_.Exists > 0) --folder_.Exists;
    // Every later message moves down by one.
    std::map<uint32_t, uint32_t> moved;
    for (const auto& [number, uid] : sequenceUids_) {
        if (number == sequence)
            vanished_.push_back(uid);
        else
            moved.emplace(number > sequence ? number - 1 : number, uid);
    }
    sequenceUids_ = std::move(moved);
}

void TZavIMAP::NoteVanished(const ImapResponse& r) {
    // Values of kind Atom are passed over. Every other value must read as a UID set within
    // Limits.ListedMessages, or the connection fails.
    for (const ImapValue& value : r.Values) {
        if (value.kind != ImapValue::Kind::Atom) continue;  // the (EARLIER) tag
        const auto uids = ParseUidSet(value.Text(), Limits.ListedMessages);
        if (!uids)
            throw ESocketError(TransportErrorCode::Protocol,
                               "The server sent an unreadable VANISHED.");
        vanished_.insert(vanished_.end(), uids->begin(), uids->end());
    }
}

void TZavIMAP::NoteSequence(const ImapResponse& r) {
    // Only a FETCH with one list value is read, as name/value pairs. "* 7 FETCH (FLAGS (\Seen) UID
    // 70)" maps 7 to 70.
    for (size_t i = 0; r.Values.size() == 1 && i + 1 < r.Values[0].items.size(); i += 2) {
        if (r.Values[0].items[i].IsAtom("UID"))
            sequenceUids_[Clamp32(*r.Number)] = Clamp32(r.Values[0].items[i + 1].Number());
    }
}

std::vector<uint32_t> TZavIMAP::TakeVanished() {
    std::vector<uint32_t> gone = std::move(vanished_);
    // After the move the vector is cleared, so it is surely empty for the next responses.
    vanished_.clear();
    return gone;
}

bool TZavIMAP::Select(const std::string& folder, bool readOnly) {
    if (!connected_) throw ETransportError("Not connected.");
    // State is reset before the command, so nothing of the previous folder survives even a
    // refusal. UIDVALIDITY, UIDNEXT and the like arrive as response codes that Absorb stores while
    // the command runs.
    folder_ = TImapFolderState{};
    folder_.Name = folder;
    sequenceUids_.clear();
    vanished_.clear();
    return Guarded([&] {
        const bool ok = Command({{readOnly ? "EXAMINE " : "SELECT ", false},
                                 ImapAstring(EncodeImapFolderName(folder))});
        if (!ok) {
            Fail(kImapErrSelect);
            return false;
        }
        // Read-only comes either from EXAMINE or from the server's [READ-ONLY] code.
        folder_.ReadOnly = folder_.ReadOnly || readOnly;
        return true;
    });
}

bool TZavIMAP::SearchCommand(const std::string& criteria, uint32_t firstUid,
                             std::vector<uint32_t>& uids) {
    // With ESEARCH or IMAP4rev2, RETURN (ALL) asks for one compact UID set instead of a list of
    // numbers.
    const bool compact = HasCapability("ESEARCH") || HasCapability("IMAP4REV2");
    const auto take = [&](ImapResponse& r) {
        if (r.Name == "SEARCH") {
            for (const ImapValue& v : r.Values) uids.push_back(Clamp32(v.Number()));
        } else if (r.Name == "ESEARCH") {
            for (size_t i = 0; i + 1 < r.Values.size(); ++i) {
                if (!r.Values[i].IsAtom("ALL")) continue;
                const auto set = ParseUidSet(r.Values[i + 1].Text(), Limits.ListedMessages);
                if (!set)
                    throw ESocketError(TransportErrorCode::Protocol,
                                       "The server's search result is unreadable or too long.");
                uids.insert(uids.end(), set->begin(), set->end());
            }
        }
        // The count is checked after each response, so a long result fails before it grows
        // further.
        if (uids.size() > Limits.ListedMessages)
            throw ESocketError(TransportErrorCode::Protocol,
                               "The server lists more than " +
                                   std::to_string(Limits.ListedMessages) + " messages.");
    };
    if (!Command(std::string("UID SEARCH ") + (compact ? "RETURN (ALL) " : "") + criteria, {},
                 take)) {
        Fail(kImapErrFetch);
        return false;
    }
    // "n:*" also names the last message when every UID is below n.
    std::erase_if(uids, [&](uint32_t uid) { return uid < firstUid || uid == 0; });
    std::sort(uids.begin(), uids.end());
    // The result is sorted and free of duplicates, which RemoveUids needs for binary_search.
    uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
    return true;
}

bool TZavIMAP::SearchUids(uint32_t firstUid, std::vector<uint32_t>& uids) {
    if (!connected_) throw ETransportError("Not connected.");
    uids.clear();
    // UIDs start at 1, so 0 is raised to 1.
    firstUid = std::max<uint32_t>(firstUid, 1);
    return Guarded(
        [&] { return SearchCommand("UID " + std::to_string(firstUid) + ":*", firstUid, uids); });
}

// Takes the body out of the response by moving it, which is why the response is not const. Any
// item starting with "BODY[" counts as the body, whatever its section.
TImapMessage TZavIMAP::MessageOf(ImapResponse& r) const {
    TImapMessage message;
    const ImapFetchItems items = FetchItems(r);
    for (const auto& [name, value] : items.Items) {
        if (name == "UID") {
            message.Uid = Clamp32(value->Number());
        } else if (name == "RFC822.SIZE") {
            message.Size = value->Number();
        } else if (name == "MODSEQ" && !value->items.empty()) {
            // MODSEQ comes as a parenthesized list like (MODSEQ (12345)), so its first item is
            // taken.
            message.ModSeq = value->items[0].Number();
        } else if (name == "FLAGS") {
            message.HasFlags = true;
            // \Recent belongs to one session and says nothing of the message itself.
            for (const ImapValue& flag : value->items)
                if (!flag.IsAtom("\\Recent")) message.Flags.push_back(flag.Text());
        } else if (name.rfind("BODY[", 0) == 0) {
            message.HasBody = true;
            message.Body = std::move(value->text);
        } else if (name == "ENVELOPE") {
            ReadEnvelope(*value, message);
        }
    }
    return message;
}

bool TZavIMAP::FetchBatchOf(const std::vector<uint32_t>& sortedUids, const std::string& items,
                            const TOnMessage& take) {
    const auto untagged = [&](ImapResponse& r) {
        if (r.Name != "FETCH") return;
        // The deadline is restarted for each message, so a long batch does not run out on its
        // total.
        StartDeadline();  // each message gets the whole time again
        TImapMessage message;
        try {
            message = MessageOf(r);
        } catch (const std::runtime_error& e) {
            throw ESocketError(TransportErrorCode::Protocol, e.what());
        }
        // Flag news of other messages may come unasked: only what was asked goes on.
        if (std::binary_search(sortedUids.begin(), sortedUids.end(), message.Uid))
            take(std::move(message));
    };
    if (!Command("UID FETCH " + UidSetText(sortedUids) + " " + items, {}, untagged)) {
        Fail(kImapErrFetch);
        return false;
    }
    return true;
}

bool TZavIMAP::FetchUids(const std::vector<uint32_t>& uids, const std::string& items,
                         const TOnMessage& take) {
    if (!connected_) throw ETransportError("Not connected.");
    std::vector<uint32_t> sorted = uids;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    // A FetchBatch of 0 is treated as 1, so the loop always advances.
    const size_t batch = std::max<size_t>(FetchBatch, 1);
    return Guarded([&] {
        // For example, 250 UIDs with a batch of 100 send three commands, of 100, 100 and 50. No
        // UIDs send nothing and return true.
        for (size_t from = 0; from < sorted.size(); from += batch) {
            const std::vector<uint32_t> part(sorted.begin() + static_cast<std::ptrdiff_t>(from),
                                             sorted.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                  from + batch, sorted.size())));
            if (!FetchBatchOf(part, items, take)) return false;
        }
        return true;
    });
}

bool TZavIMAP::FetchFlags(uint32_t firstUid, uint64_t changedSince, const TOnMessage& take) {
    if (!connected_) throw ETransportError("Not connected.");
    const bool modseq = CondstoreEnabled();
    std::string command = "UID FETCH " + std::to_string(std::max<uint32_t>(firstUid, 1)) +
                          ":* (UID FLAGS" + (modseq ? " MODSEQ)" : ")");
    // CHANGEDSINCE is added only when CONDSTORE is enabled; otherwise every flag from firstUid on
    // is fetched. With QRESYNC, VANISHED makes the server report removed UIDs, which Absorb
    // collects for TakeVanished.
    if (changedSince > 0 && modseq) {
        command += " (CHANGEDSINCE " + std::to_string(changedSince) +
                   (QresyncEnabled() ? " VANISHED)" : ")");
    }
    return Guarded([&] {
        const auto untagged = [&](ImapResponse& r) {
            if (r.Name != "FETCH") return;
            StartDeadline();
            TImapMessage message = MessageOf(r);
            // "n:*" can name a message below firstUid, so those are dropped, along with FETCH
            // responses that carry no flags.
            if (message.Uid >= firstUid && message.HasFlags) take(std::move(message));
        };
        if (!Command(command, {}, untagged)) {
            Fail(kImapErrFetch);
            return false;
        }
        return true;
    });
}

// UIDs are sorted but not made unique, then sent 1000 to a command. .SILENT asks the server not to
// answer each change with a FETCH.
bool TZavIMAP::StoreFlags(const std::vector<uint32_t>& uids, const std::string& flags, bool add) {
    if (!connected_) throw ETransportError("Not connected.");
    std::vector<uint32_t> sorted = uids;
    std::sort(sorted.begin(), sorted.end());
    return Guarded([&] {
        for (size_t from = 0; from < sorted.size(); from += kStoreBatch) {
            const std::vector<uint32_t> part(
                sorted.begin() + static_cast<std::ptrdiff_t>(from),
                sorted.begin() +
                    static_cast<std::ptrdiff_t>(std::min(from + kStoreBatch, sorted.size())));
            if (!Command("UID STORE " + UidSetText(part) + (add ? " +" : " -") + "FLAGS.SILENT (" +
                         flags + ")")) {
                Fail(kImapErrStore);
                return false;
            }
        }
        return true;
    });
}

bool TZavIMAP::RemoveUids(const std::vector<uint32_t>& uids, bool& expunged) {
    expunged = false;
    // No UIDs means nothing to do, and expunged stays false.
    if (uids.empty()) return true;
    if (!StoreFlags(uids, "\\Deleted", true)) return false;
    std::vector<uint32_t> sorted = uids;
    std::sort(sorted.begin(), sorted.end());
    return Guarded([&] {
        // UID EXPUNGE removes only the named UIDs, so other clients' deletions stay untouched.
        if (HasCapability("UIDPLUS") || HasCapability("IMAP4REV2")) {
            for (size_t from = 0; from < sorted.size(); from += kStoreBatch) {
                const std::vector<uint32_t> part(
                    sorted.begin() + static_cast<std::ptrdiff_t>(from),
                    sorted.begin() +
                        static_cast<std::ptrdiff_t>(std::min(from + kStoreBatch, sorted.size())));
                if (!Command("UID EXPUNGE " + UidSetText(part))) {
                    Fail(kImapErrStore);
                    return false;
                }
            }
            expunged = true;
            return true;
        }
        // A plain EXPUNGE removes every message marked \Deleted: it is sent only when
        // no other client's deletion is waiting there.
        std::vector<uint32_t> marked;
        // Any \Deleted message outside our set blocks the plain EXPUNGE. Ours then stay marked
        // \Deleted, and the call returns true with expunged false.
        if (!SearchCommand("DELETED", 1, marked)) return false;
        const bool others = std::any_of(marked.begin(), marked.end(), [&](uint32_t uid) {
            return !std::binary_search(sorted.begin(), sorted.end(), uid);
        });
        if (others) return true;
        if (!Command("EXPUNGE")) {
            Fail(kImapErrStore);
            return false;
        }
        expunged = true;
        return true;
    });
}

bool TZavIMAP::List(std::vector<TImapFolder>& folders) {
    if (!connected_) throw ETransportError("Not connected.");
    folders.clear();
    // RETURN (SPECIAL-USE) is used only when both extensions are offered.
    const bool extended = HasCapability("SPECIAL-USE") && HasCapability("LIST-EXTENDED");
    const auto take = [&](ImapResponse& r) {
        if (r.Name != "LIST" || r.Values.size() < 3) return;
        TImapFolder folder;
        for (const ImapValue& attribute : r.Values[0].items)
            folder.Attributes.push_back(attribute.Text());
        if (!r.Values[1].Text().empty()) folder.Delimiter = r.Values[1].Text()[0];
        folder.Name = DecodeImapFolderName(r.Values[2].Text());
        // Folders are held to the same Limits.ListedMessages as search results.
        if (folders.size() >= Limits.ListedMessages)
            throw ESocketError(TransportErrorCode::Protocol, "The server lists too many folders.");
        folders.push_back(std::move(folder));
    };
    return Guarded([&] {
        if (!Command(std::string("LIST \"\" \"*\"") + (extended ? " RETURN (SPECIAL-USE)" : ""), {},
                     take)) {
            Fail(kImapErrCommand);
            return false;
        }
        return true;
    });
}

// The message goes as a literal, so Command waits for "+" unless LITERAL+ or a small LITERAL-
// allows otherwise. Empty `flags` gives "()".
bool TZavIMAP::Append(const std::string& folder, const std::string& flags,
                      const std::string& message) {
    if (!connected_) throw ETransportError("Not connected.");
    return Guarded([&] {
        const bool ok = Command({{"APPEND ", false},
                                 ImapAstring(EncodeImapFolderName(folder)),
                                 {" (" + flags + ") ", false},
                                 {message, true}});
        if (!ok) Fail(kImapErrCommand);
        return ok;
    });
}

// The loop ends on StopIdle, on a growing EXISTS seen by Absorb, or at maxMs; a maxMs of 0 or less
// ends IDLE at once. DONE is sent in every case, and the tagged reply is read to finish.
bool TZavIMAP::Idle(int maxMs, bool& newMail) {
    if (!connected_) throw ETransportError("Not connected.");
    newMail = false;
    stopIdle_ = false;
    existsGrew_ = false;
    return Guarded([&] {
        const std::string tag = NextTag();
        StartDeadline();
        SendCommand(tag + " IDLE", {}, ReplyTimeOut);
        if (!WaitForContinuation(tag)) {
            Fail(kImapErrCommand);
            return false;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMs);
        while (!stopIdle_ && !existsGrew_ && std::chrono::steady_clock::now() < end) {
            // ReadResponse goes through StartDeadline, so the reply deadline is lifted again each
            // time round.
            socket_.SetReplyDeadline(0);  // waiting is what IDLE is for
            // Waiting in 100 ms slices lets stopIdle_ and the end time be checked between them.
            if (!socket_.WaitForData(kIdleSliceMs)) continue;
            StartDeadline();
            const ImapResponse r = ReadResponse();
            // A tagged reply while idling means the server answered a command it was not given.
            if (!r.IsUntagged()) throw ESocketError(TransportErrorCode::Protocol, UnexpectedTag(r));
        }
        newMail = existsGrew_;
        StartDeadline();
        SendCommand("DONE", {}, ReplyTimeOut);
        if (!FinishCommand(tag, {})) {
            Fail(kImapErrCommand);
            return false;
        }
        return true;
    });
}
