// Shared fixtures of the mail store tests: a view that records what it was told, a record.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "app/Desktop.h"
#include "qdb/TQDB.h"
#include "store/IStoreView.h"
#include "store/cPR3Message.h"
#include "support/CollectingErrorSink.h"
#include "support/ScriptedPrompter.h"

class RecordingView : public IStoreView {
  public:
    void MessageAdded(const std::string& key, const cPR3Message&) override {
        events.push_back("added " + key);
    }
    void ReloadMessageList() override { events.push_back("reload"); }
    void ClearMessageView() override { events.push_back("clear"); }
    void FocusRoot() override { events.push_back("focus root"); }
    void OpenFocusedNode() override { events.push_back("open focused"); }
    void TreeAboutToChange() override { ++pendingChanges; }
    void TreeChanged() override { --pendingChanges; }
    PromptAnswer AskEmptyTrash(bool& dontAskAgain) override {
        events.push_back("ask trash");
        dontAskAgain = trashDontAsk;
        return trashAnswer;
    }
    std::vector<std::string> events;
    int pendingChanges = 0;
    bool trashDontAsk = false;
    PromptAnswer trashAnswer = PromptAnswer::Yes;
};

inline cPR3Message MakeMessage(const std::string& subject, bool read) {
    cPR3Message m;
    pr3m_Init(m);
    m.Subject = subject;
    m.From = "Ann <ann@example.org>";
    m.IsRead = read;
    m.Body = {"line one", "line two"};
    return m;
}

// The read messages in the mailbox file as another process sees it now: its committed
// state only (a read-only open beside the writer).
inline int CommittedReadCount(const std::string& path, const std::string& password = {}) {
    TQDB q;
    q.SetPassword(password);
    q.Open(path, TQDBOpenMode::ReadOnly);
    int read = 0;
    for (const std::string& key : q.GetKeyList()) {
        q.FindKey(key);
        cPR3Message rec;
        pr3m_LoadFromStream(q.GetItem(), false, rec);
        read += rec.IsRead ? 1 : 0;
    }
    return read;
}
