// Shared fixtures of the run tests: a private settings folder with its locations set,
// accounts pointed at the test servers, observers that record what a run reports.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/Desktop.h"
#include "runs/RunObserver.h"
#include "runs/RunPrompts.h"
#include "store/cPR3Message.h"
#include "support/CollectingErrorSink.h"
#include "support/TempDir.h"
#include "support/TestAccount.h"

// Records what a run reports; `onPump` runs at every pump (to press Stop, say).
template <class Base>
class Recording : public Base {
  public:
    void TaskAdded(int, const std::string& text) override { tasks.push_back({text, tiWaiting}); }
    void TaskImageChanged(int index, int image) override { tasks.at(index).second = image; }
    void LogLine(const std::string& text, TLogColour colour) override {
        log.push_back({text, colour});
    }
    void ErrorAdded(const std::string& text) override { errors.push_back(text); }
    void OperationChanged(const std::string& text) override { operations.push_back(text); }
    void MainStatusChanged(const std::string& text) override { mainStatus = text; }
    void TrayStateChanged(int image, const std::string& hint) override { tray = {image, hint}; }
    void PlaySound(const std::string& name, bool byFile) override {
        sounds.push_back((byFile ? "file:" : "event:") + name);
    }
    void Pump() override {
        if (onPump) onPump();
    }
    void RunFinished(bool keepOpen) override { finished.push_back(keepOpen); }

    // Whether a log line equals `text`.
    bool Logged(const std::string& text) const {
        for (const auto& line : log) {
            if (line.first == text) return true;
        }
        return false;
    }

    std::vector<std::pair<std::string, int>> tasks;
    std::vector<std::pair<std::string, TLogColour>> log;
    std::vector<std::string> errors;
    std::vector<std::string> operations;
    std::vector<std::string> sounds;
    std::pair<int, std::string> tray{-1, ""};
    std::string mainStatus;
    std::vector<bool> finished;
    std::function<void()> onPump;
};

using RecordingFetch = Recording<IFetchObserver>;
using RecordingSend = Recording<ISendObserver>;

// Answers the size-limit prompt from a queue (SkipIt when empty) and counts questions.
class ScriptedRunPrompter : public IRunPrompter {
  public:
    bool AskPop3Password(const std::string& account, std::string& password) override {
        passwordAsked.push_back(account);
        if (password_.empty()) return false;
        password = password_;
        return true;
    }
    TSizeLimitChoice AskExceedingSize(const TExceedingSizeInfo& info) override {
        sizeAsked.push_back(info);
        if (sizeAnswers.empty()) return TSizeLimitChoice::SkipIt;
        const TSizeLimitChoice answer = sizeAnswers.front();
        sizeAnswers.pop_front();
        return answer;
    }
    std::string password_;
    std::deque<TSizeLimitChoice> sizeAnswers;
    std::vector<std::string> passwordAsked;
    std::vector<TExceedingSizeInfo> sizeAsked;
};

class DovecotFixture;
// An account that fetches from `server` as its test user.
TestAccount PopAccount(const std::string& name, const DovecotFixture& server,
                       bool leaveOnServer = false);
// An account that fetches from `server` over IMAP with TLS, trusting its certificate.
TestAccount ImapAccount(const std::string& name, const DovecotFixture& server,
                        bool leaveOnServer = false);

// A settings folder with its own mail and attachment folders, installed as the
// process's locations while it lives.
class RunsHome {
  public:
    RunsHome();
    ~RunsHome();
    RunsHome(const RunsHome&) = delete;
    RunsHome& operator=(const RunsHome&) = delete;

    const std::string& Dir() const { return dir_.path(); }
    std::string MailDir() const { return dir_.file("mail/"); }
    std::string AttachmentsDir() const { return dir_.file("attachments/"); }
    std::string Mailbox(const std::string& name) const { return MailDir() + name + ".prm"; }

    void AddAccount(const TestAccount& account);
    void SetOption(const std::string& section, const std::string& key, const std::string& value);
    void WriteFile(const std::string& name, const std::string& text) const;

    // Every record of a mailbox in key order (none when the file does not exist).
    std::vector<cPR3Message> Messages(const std::string& mailbox) const;
    std::vector<std::string> Subjects(const std::string& mailbox) const;
    // An empty mailbox file (rules name only mailboxes that exist).
    void CreateMailbox(const std::string& mailbox) const;
    // Stores a record into a mailbox, committed; returns its key.
    std::string Store(const std::string& mailbox, const cPR3Message& rec) const;

  private:
    TempDir dir_;
};

// A small Internet message with LF line ends.
std::string TextMessage(const std::string& subject, const std::string& body = "Hello.\n",
                        const std::string& from = "Ann <ann@example.org>");
// A message of about `bytes` bytes.
std::string SizedMessage(const std::string& subject, size_t bytes);
// A message with one text attachment per name.
std::string MessageWithAttachments(const std::string& subject,
                                   const std::vector<std::string>& names);
// One fetch run of every account of the settings folder, with cautious answers to every
// question; the new-mail count.
int RunCautiousFetch(RecordingFetch& observer);
// A record ready for "Unsent".
cPR3Message OutgoingRecord(const std::string& account, const std::string& subject,
                           const std::string& to, const std::string& from = "me@example.org");
