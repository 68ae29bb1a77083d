#include "app/DefaultMailClient.h"

#include <exception>

#include "app/ErrorLog.h"
#include "app/Options.h"
#include "app/XdgMailClient.h"

void VerifyDefaultMailClient(IPrompter& prompter, const XdgDirs& dirs, const std::string& program) {
    if (!ReadOption(opt::VerifyDefClient) || IsMailtoHandler(dirs, program)) return;
    bool dontAsk = false;
    const PromptAnswer answer =
        prompter.AskWithCheckBox("Post Rider", kDefClientQuestion, kDefClientDontAsk, dontAsk);
    if (dontAsk) WriteOption(opt::VerifyDefClient, false);
    if (answer != PromptAnswer::Yes) return;
    try {
        RegisterMailClient(dirs, program);
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while registering PR in the registry.");
    }
}
