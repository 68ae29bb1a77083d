// Shared fixtures of the mail store tests: collected reports, scripted answers, a view
// that records what it was told.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "app/Desktop.h"
#include "app/ErrorLog.h"
#include "store/IStoreView.h"
#include "store/cPR3Message.h"

// Collects every report while it lives.
class ReportCollector : public IErrorSink {
  public:
    ReportCollector() : previous_(SetErrorSink(this)) {}
    ~ReportCollector() override { SetErrorSink(previous_); }
    void ShowError(const std::string& text) override { reports.push_back(text); }
    std::vector<std::string> reports;

  private:
    IErrorSink* previous_;
};

// Answers questions and text prompts from queues; an empty queue answers No / Cancel.
class ScriptedPrompter : public IPrompter {
  public:
    PromptAnswer Ask(const std::string& caption, const std::string& text, PromptButtons,
                     PromptIcon) override {
        asked.push_back(caption + ": " + text);
        if (answers.empty()) return PromptAnswer::No;
        const PromptAnswer a = answers.front();
        answers.pop_front();
        return a;
    }
    bool AskText(const std::string& caption, const std::string&, std::string& value,
                 bool) override {
        asked.push_back(caption);
        if (texts.empty()) return false;
        value = texts.front();
        texts.pop_front();
        return true;
    }
    std::deque<PromptAnswer> answers;
    std::deque<std::string> texts;
    std::vector<std::string> asked;
};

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
