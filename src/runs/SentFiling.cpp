#include "runs/SentFiling.h"

#include <algorithm>
#include <map>

#include "app/ErrorLog.h"
#include "app/Shell.h"
#include "runs/RunMailboxes.h"
#include "store/TDataMain.h"

namespace {

constexpr char kSentMark[] = "#sent";
constexpr size_t kSentMarkSize = sizeof kSentMark - 1;
// Copies committed together: a cut-off run files at most this many again.
constexpr size_t kFlushEvery = 64;

std::string UnmarkedKey(const std::string& key) {
    return TSentFiling::MarkedSent(key) ? key.substr(0, key.size() - kSentMarkSize) : key;
}

bool SameMessage(const cPR3Message& a, const cPR3Message& b) {
    return a.Date == b.Date && a.Subject == b.Subject && a.SendTo == b.SendTo && a.CC == b.CC &&
           a.MessageId == b.MessageId;
}

}  // namespace

TSentFiling::TSentFiling(TDataMain& data, const cOutgoingRuleList& rules, cRuleFolders folders,
                         IPrompter& prompter, TRunMailboxes& held)
    : data_(data), rules_(rules), folders_(std::move(folders)), prompter_(prompter), held_(held) {}

TSentFiling::~TSentFiling() { Flush(); }

bool TSentFiling::MarkedSent(const std::string& key) {
    return key.size() > kSentMarkSize &&
           key.compare(key.size() - kSentMarkSize, kSentMarkSize, kSentMark) == 0;
}

TFiling TSentFiling::File(const cPR3Message& rec, const std::string& mailboxPath,
                          const std::string& key) {
    const bool recovering = MarkedSent(key);
    bool marked = recovering;
    try {
        const cOutgoingRule result = EvaluateOutgoingRules(rules_, rec, folders_, prompter_);
        const std::vector<std::string> targets = SentMessageTargets(result, mailboxPath, folders_);
        TQDB* source = held_.GetQDBForFile(mailboxPath);
        const bool inPlace =
            std::find(targets.begin(), targets.end(), mailboxPath) != targets.end();
        if (!recovering) {
            // Taken out of its mailbox meanwhile: there is nothing left that could go again.
            if (source && !source->FindKey(key)) return TFiling::Filed;
            if (inPlace || !source || source->FindKey(key + kSentMark)) {
                // Cannot be marked: moved the slow way, every mailbox committed in turn.
                return FileSentMessage(data_, result, mailboxPath, key, folders_)
                           ? TFiling::Filed
                           : TFiling::NotMarked;
            }
            // Durable before the next message goes out.
            marked = Mark(*source, key);
            if (!marked) return TFiling::NotMarked;
        }
        if (!source) return TFiling::Marked;
        const std::string markedKey = recovering ? key : key + kSentMark;
        bool ok = true;
        for (const std::string& target : targets) {
            ok = CopyInto(target, *source, markedKey, recovering) && ok;
        }
        // A message whose copy failed stays marked: the next run files it again.
        if (!ok) return TFiling::Marked;
        if (result.ActionType == oaPlaySound) PlayEventSound(result.SoundFile, true);
        filed_.emplace_back(mailboxPath, markedKey);
        return filed_.size() < kFlushEvery || Flush() ? TFiling::Filed : TFiling::Marked;
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while calling ProcessMessagesAfterSend");
        return marked ? TFiling::Marked : TFiling::NotMarked;
    }
}

bool TSentFiling::Mark(TQDB& source, const std::string& key) {
    const std::string marked = key + kSentMark;
    for (bool retried = false;; retried = true) {
        // A rename cut off half-way leaves both keys: the mark is there to be committed.
        const bool renamed = source.FindKey(marked) || data_.RenameMessage(source, key, marked);
        if (renamed && data_.CommitMailbox(source)) return true;
        if (retried || !FreeRoom || !FreeRoom()) return false;
    }
}

bool TSentFiling::CopyInto(const std::string& target, TQDB& source, const std::string& marked,
                           bool recovering) {
    TQDB* box = held_.GetQDBForFile(target);
    cPR3Message rec;
    if (!box || !data_.FetchMessage(source, marked, -1, true, rec)) return false;
    const std::string key = UnmarkedKey(marked);
    if (recovering) {
        // The run that marked it may have committed this copy before it was cut off.
        cPR3Message there;
        if (data_.FetchMessage(*box, key, -1, false, there) && SameMessage(rec, there)) {
            return true;
        }
    }
    return data_.AddMessage(*box, rec, key, nullptr, TCommit::Later);
}

bool TSentFiling::Flush() {
    if (filed_.empty()) return true;
    // The copies first: an item leaves its mailbox only once its copies are durable.
    if (!held_.CommitAll()) return false;
    std::map<std::string, std::vector<std::string>> byMailbox;
    for (auto& [path, key] : filed_) byMailbox[path].push_back(key);
    filed_.clear();
    bool ok = true;
    for (const auto& [path, keys] : byMailbox) {
        TQDB* source = held_.GetQDBForFile(path);
        ok = source && data_.DeleteMessages(*source, keys, true) && ok;
    }
    return ok;
}
