// postrider-cli send: sends everything in "Unsent", one run per account.
#include <iostream>
#include <memory>
#include <vector>

#include "app/Desktop.h"
#include "app/Locations.h"
#include "app/Options.h"
#include "cli/Commands.h"
#include "runs/RunMailboxes.h"
#include "runs/SendRegistry.h"
#include "runs/SendRun.h"
#include "runs/TextRunObserver.h"
#include "store/TDataMain.h"

namespace {

// One text observer per send run, each line prefixed with the run's account.
class CliSendWindows : public ISendWindows {
  public:
    // The run is not looked at; every call adds a new text observer on standard output, which
    // observers_ keeps alive until the command ends.
    ISendObserver* CreateSendWindow(const std::shared_ptr<TSendRun>&) override {
        observers_.push_back(std::make_unique<TTextSendObserver>(std::cout));
        return observers_.back().get();
    }
    // The command fails when any run's observer saw a failure, even if the other runs succeeded.
    bool Failed() const {
        for (const auto& observer : observers_) {
            if (observer->Failed()) return true;
        }
        return false;
    }

  private:
    std::vector<std::unique_ptr<TTextSendObserver>> observers_;
};

}  // namespace

int RunSendCommand(const CliArgs& args) {
    bool goOnline = false;
    for (const std::string& arg : args) {
        if (arg != "--go-online") return CliUsageError("send: unexpected argument '" + arg + "'");
        goOnline = true;
    }
    if (Locations().MailDir.empty()) return CliFailure("no mail folder is set up");
    // --go-online only passes this check for the one command; no option is written.
    if (ReadOption(opt::WorkOfflineValue) && !goOnline) {
        return CliFailure("working offline (pass --go-online to send anyway)");
    }
    CautiousPrompter prompter;
    TDataMain data(&prompter);
    CliSendWindows windows;
    TSendRegistry registry(data, prompter, &windows);
    const std::string unsent = SpecialMailboxFile(Locations().MailDir, "Unsent");
    // A false result is reported as nothing to send, while the exit code still comes only from the
    // observers.
    if (!registry.SendUnsentMessages(unsent)) std::cout << "Nothing to send.\n";
    return windows.Failed() ? 1 : 0;
}
