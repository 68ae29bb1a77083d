// Observers that write what a run reports as plain text lines, for the command line:
// the communication log and the run's own lines as they come, each error line with
// "Error: " before it. Control codes from mail show escaped (EscapeControls).
#pragma once

#include <ostream>
#include <string>

#include "app/Utils.h"
#include "runs/RunObserver.h"

// Writes to `out` (not owned). Remembers whether the run ended with errors shown.
template <class Base>
class TTextRunObserver : public Base {
  public:
    explicit TTextRunObserver(std::ostream& out) : out_(out) {}

    void LogLine(const std::string& text, TLogColour) override {
        out_ << EscapeControls(text) << '\n';
    }
    void ErrorAdded(const std::string& text) override {
        out_ << "Error: " << EscapeControls(text) << '\n';
    }
    void MainStatusChanged(const std::string& text) override {
        out_ << EscapeControls(text) << '\n';
    }
    void RunFinished(bool keepOpen) override {
        failed_ = failed_ || keepOpen;
        out_.flush();
    }
    // No desktop here: no sounds.
    void PlaySound(const std::string&, bool) override {}

    bool Failed() const { return failed_; }

  private:
    std::ostream& out_;
    bool failed_ = false;
};

using TTextFetchObserver = TTextRunObserver<IFetchObserver>;
using TTextSendObserver = TTextRunObserver<ISendObserver>;
