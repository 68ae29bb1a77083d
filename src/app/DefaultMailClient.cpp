/*
 * Decides which settings folder a mail-client registration must pass on, and asks the start-up
 * question that offers registration. RegistrationHome compares folders only after resolving links.
 * VerifyDefaultMailClient reads and writes the VerifyDefClient option, then hands a Yes to
 * RegisterMailClient and reports any exception through ReportError.
 */
#include "app/DefaultMailClient.h"

#include <exception>
#include <filesystem>

#include "app/ErrorLog.h"
#include "app/Locations.h"
#include "app/Options.h"
#include "app/Utils.h"
#include "app/XdgMailClient.h"

namespace {

// A folder as the system sees it: links resolved, no trailing '/'.
std::string RealFolder(const std::string& folder) {
    std::error_code error;
    // weakly_canonical resolves links in the existing part of the path; on an error the folder is
    // compared as given.
    const std::filesystem::path real = std::filesystem::weakly_canonical(folder, error);
    return RemoveTrailingBackslash(error ? folder : real.string());
}

}  // namespace

std::string RegistrationHome(const std::string& appDir, AppDirSources sources) {
    // Clearing both overrides makes ResolveAppDir find the folder that a desktop start would find;
    // when that is appDir itself, there is no home to pass.
    sources.homeOption.clear();
    sources.envHome.clear();
    const std::string found = ResolveAppDir(sources);
    if (RealFolder(found) == RealFolder(appDir)) return "";
    return RemoveTrailingBackslash(appDir);
}

void VerifyDefaultMailClient(IPrompter& prompter, const XdgDirs& dirs, const std::string& program,
                             const std::string& home) {
    if (!ReadOption(opt::VerifyDefClient) || IsMailtoHandler(dirs, program, home)) return;
    bool dontAsk = false;
    const PromptAnswer answer =
        prompter.AskWithCheckBox("Post Rider", kDefClientQuestion, kDefClientDontAsk, dontAsk);
    // The box is saved before the answer is looked at, so a No with the box checked also stops
    // later questions.
    if (dontAsk) WriteOption(opt::VerifyDefClient, false);
    if (answer != PromptAnswer::Yes) return;
    try {
        RegisterMailClient(dirs, program, home);
    } catch (const std::exception& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while registering PR in the registry.");
    }
}
