// Fixtures shared by the tests of accounts, contacts, signatures, templates and rules.
#pragma once

#include <string>
#include <vector>

#include "app/Desktop.h"
#include "app/ErrorLog.h"
#include "app/Shell.h"

// Collects every ReportError text while it lives.
class CollectedErrors : public IErrorSink {
  public:
    CollectedErrors() : previous_(SetErrorSink(this)) {}
    ~CollectedErrors() override { SetErrorSink(previous_); }
    void ShowError(const std::string& text) override { texts.push_back(text); }
    std::vector<std::string> texts;

  private:
    IErrorSink* previous_;
};

// Answers every box with `answer` and records what was asked.
class RecordingPrompter : public IPrompter {
  public:
    explicit RecordingPrompter(PromptAnswer answer = PromptAnswer::Ok) : answer_(answer) {}
    PromptAnswer Ask(const std::string& caption, const std::string& text, PromptButtons,
                     PromptIcon) override {
        asked.push_back(caption + ": " + text);
        return answer_;
    }
    bool AskText(const std::string&, const std::string&, std::string&, bool) override {
        return false;
    }
    std::vector<std::string> asked;

  private:
    PromptAnswer answer_;
};

// Installed as the desktop shell while it lives; records the addresses and sounds.
class RecordingShell : public IShell {
  public:
    RecordingShell() : previous_(SetShell(this)) {}
    ~RecordingShell() override { SetShell(previous_); }
    void PlaySoundFile(const std::string& file) override { sounds.push_back(file); }
    void OpenWithDefaultHandler(const std::string& address) override { opened.push_back(address); }
    void StartProgram(const std::string&, const std::vector<std::string>&) override {}
    std::vector<std::string> sounds;
    std::vector<std::string> opened;

  private:
    IShell* previous_;
};
