// postrider-cli fetch [--account NAME] [--size-limit skip|fetch|erase] [--go-online]
#include <cstdlib>
#include <iostream>

#include "app/Desktop.h"
#include "app/Locations.h"
#include "app/Options.h"
#include "app/Utils.h"
#include "cli/Commands.h"
#include "runs/FetchRun.h"
#include "runs/RunMailboxes.h"
#include "runs/RunPrompts.h"
#include "runs/SendRegistry.h"
#include "runs/TextRunObserver.h"
#include "store/TDataMain.h"

namespace {

// Answers the run's questions from the command line: the POP3 password from
// POSTRIDER_PASSWORD (never from an argument, which other users can see), the
// size-limit prompt from --size-limit.
class CliRunPrompter : public IRunPrompter {
  public:
    explicit CliRunPrompter(TSizeLimitChoice sizeChoice) : sizeChoice_(sizeChoice) {}
    // Never reads a password from an argument. An unset or empty POSTRIDER_PASSWORD declines the
    // question, and the account name is ignored, so every account gets the same password.
    bool AskPop3Password(const std::string&, std::string& password) override {
        const char* env = std::getenv("POSTRIDER_PASSWORD");
        if (!env || !*env) return false;
        password = env;
        return true;
    }
    // Prints the message's details and always answers with the choice from --size-limit, which is
    // SkipIt unless given.
    TSizeLimitChoice AskExceedingSize(const TExceedingSizeInfo& info) override {
        std::cout << ExceedingSizeTitle(info.LimitKB) << ": '" << EscapeControls(info.Subject)
                  << "' from " << EscapeControls(info.From) << ", "
                  << ExceedingSizeText(info.SizeBytes) << '\n';
        return sizeChoice_;
    }

  private:
    TSizeLimitChoice sizeChoice_;
};

// "SendMailAfterFetch": the command line sends "Unsent" after the fetch.
class CliFetchObserver : public TTextFetchObserver {
  public:
    CliFetchObserver(TDataMain& data, IPrompter& prompter)
        : TTextFetchObserver(std::cout), data_(data), prompter_(prompter) {}
    bool SendUnsentAfterFetch() override {
        // Sends what is waiting in the "Unsent" special mailbox of MailDir when the fetch run asks
        // for a send afterwards.
        TSendRegistry registry(data_, prompter_);
        return registry.SendUnsentMessages(SpecialMailboxFile(Locations().MailDir, "Unsent"));
    }

  private:
    TDataMain& data_;
    IPrompter& prompter_;
};

}  // namespace

int RunFetchCommand(const CliArgs& args) {
    std::string account;
    TSizeLimitChoice sizeChoice = TSizeLimitChoice::SkipIt;
    bool goOnline = false;
    // args starts after "fetch". An --account or --size-limit given last, without its value, falls
    // through to the unexpected-argument error. A repeated option keeps its last value.
    for (size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--account" && hasValue) {
            account = args[++i];
        } else if (args[i] == "--size-limit" && hasValue) {
            const std::string& v = args[++i];
            if (v == "skip")
                sizeChoice = TSizeLimitChoice::SkipIt;
            else if (v == "fetch")
                sizeChoice = TSizeLimitChoice::Fetch;
            else if (v == "erase")
                sizeChoice = TSizeLimitChoice::EraseFromServer;
            else
                return CliUsageError("--size-limit takes skip, fetch or erase");
        } else if (args[i] == "--go-online") {
            goOnline = true;
        } else {
            return CliUsageError("fetch: unexpected argument '" + args[i] + "'");
        }
    }
    // The mail folder is checked and created before any data is opened, so a missing setup fails
    // before the run starts.
    if (Locations().MailDir.empty()) return CliFailure("no mail folder is set up");
    if (!ForceDirectories(Locations().MailDir)) {
        return CliFailure("cannot create " + Locations().MailDir);
    }
    // The offline setting is only read here, never changed; --go-online bypasses it for this one
    // run.
    if (ReadOption(opt::WorkOfflineValue) && !goOnline) {
        return CliFailure("working offline (pass --go-online to fetch anyway)");
    }
    CautiousPrompter prompter;
    // The observer and the run hold references to data and prompter, so all of them are locals
    // that outlive run.Run.
    TDataMain data(&prompter);
    CliRunPrompter prompts(sizeChoice);
    CliFetchObserver observer(data, prompter);
    TFetchRun run(data, observer, prompts, prompter);
    run.Run(account);
    std::cout << run.NewCount() << " new message(s)\n";
    // The exit status comes from the observer's failure record, not from the count: a fetch with
    // no new mail succeeds.
    return observer.Failed() ? 1 : 0;
}
