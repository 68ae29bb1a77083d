// Installed as the desktop shell while it lives; records each call in order:
// "play FILE", "open ADDRESS", "start PROGRAM [ARG]...".
#pragma once

#include <string>
#include <vector>

#include "app/Desktop.h"
#include "app/Shell.h"

class RecordingShell : public IShell {
  public:
    RecordingShell() : previous_(SetShell(this)) {}
    ~RecordingShell() override { SetShell(previous_); }
    RecordingShell(const RecordingShell&) = delete;
    RecordingShell& operator=(const RecordingShell&) = delete;

    void PlaySoundFile(const std::string& file) override { calls.push_back("play " + file); }
    void OpenWithDefaultHandler(const std::string& a) override { calls.push_back("open " + a); }
    void StartProgram(const std::string& p, const std::vector<std::string>& args) override {
        std::string call = "start " + p;
        for (const auto& a : args) call += " [" + a + "]";
        calls.push_back(call);
    }
    std::vector<std::string> calls;

  private:
    IShell* previous_;
};
