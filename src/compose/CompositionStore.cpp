#include "compose/CompositionStore.h"

#include "app/Utils.h"
#include "compose/ComposeText.h"
#include "store/TDataMain.h"

namespace {

// Opens the mailbox for one store and closes it again whatever happens.
class TOpenMailbox {
  public:
    TOpenMailbox(TDataMain& data, const std::string& path, const char* tag) : data_(data) {
        data_.OpenMailbox(path, tag, engine_);
    }
    ~TOpenMailbox() {
        if (engine_) data_.CloseMailbox(engine_);
    }
    TOpenMailbox(const TOpenMailbox&) = delete;
    TOpenMailbox& operator=(const TOpenMailbox&) = delete;
    TQDB* operator->() const { return engine_.get(); }
    TQDB& operator*() const { return *engine_; }
    explicit operator bool() const { return static_cast<bool>(engine_); }

  private:
    TDataMain& data_;
    TQDBRef engine_;
};

bool HasKey(TQDB& engine, const std::string& key) {
    try {
        return engine.FindKey(key);
    } catch (const std::exception&) {
        return true;  // not known to be gone: the failed rewrite stands
    }
}

}  // namespace

bool StoreComposition(TDataMain& data, cStoredItem& item, const std::string& targetPath,
                      const cPR3Message& rec) {
    const std::string path = item.StoredInMailbox ? item.MailboxPath : targetPath;
    TOpenMailbox mailbox(data, path, "MsgCompWindow");
    if (!mailbox) return false;
    if (item.StoredInMailbox) {
        if (data.ModifyMessage(*mailbox, item.Key, true, rec)) return true;
        if (HasKey(*mailbox, item.Key)) return false;
    }
    std::string key;
    if (!data.AddMessage(*mailbox, rec, std::string(), &key)) return false;
    item = {true, path, key};
    return true;
}

cPR3Message RedirectedRecord(const cPR3Message& source, const std::string& to, bool fullRedirect) {
    cPR3Message rec = source;
    rec.SendTo = HeaderFieldText(to);
    // The delivering server wrote the return path; a message sent on must not carry one.
    // Lines that begin with a blank continue the field above them.
    bool dropping = false;
    std::erase_if(rec.Headers, [&dropping](const std::string& line) {
        const bool continued = !line.empty() && (line[0] == ' ' || line[0] == '\t');
        if (!continued) dropping = LowerCase(line.substr(0, 12)) == "return-path:";
        return dropping;
    });
    if (!fullRedirect) {
        rec.CC.clear();
        rec.BCC.clear();
    }
    return rec;
}

bool FileRedirectedMessage(TDataMain& data, const std::string& unsentPath,
                           const cPR3Message& source, const std::string& to, bool fullRedirect,
                           std::string& key) {
    TOpenMailbox mailbox(data, unsentPath, "RedirectCommand");
    if (!mailbox) return false;
    return data.AddMessage(*mailbox, RedirectedRecord(source, to, fullRedirect), std::string(),
                           &key);
}
