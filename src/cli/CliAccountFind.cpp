// postrider-cli account find ADDRESS [--json]: looks the account's settings up as the
// account windows do, reporting each step on standard error as it happens, and prints
// what was found and where. Exit 1 when nothing was found.
#include <iostream>
#include <nlohmann/json.hpp>

#include "cli/CliText.h"
#include "cli/Commands.h"
#include "personal/AccountLookup.h"

namespace {

const char* StateName(TLookupStep::State state) {
    switch (state) {
        case TLookupStep::Started:
            return "started";
        case TLookupStep::Found:
            return "found";
        case TLookupStep::NothingFound:
            return "nothing";
        case TLookupStep::Failed:
            return "failed";
    }
    // Reached only for a value outside the four named states.
    return "";
}

struct StepPrinter : ILookupObserver {
    nlohmann::json steps = nlohmann::json::array();
    void OnStep(const TLookupStep& step) override {
        // Started steps are not shown, so each step appears once, when it has ended.
        if (step.state == TLookupStep::Started) return;
        // Each ended step goes to standard error at once and is also kept in steps for the JSON
        // output.
        std::cerr << CliText(step.What) << ": " << StateName(step.state)
                  << (step.Detail.empty() ? "" : " (" + CliText(step.Detail) + ")") << '\n';
        steps.push_back(
            {{"what", step.What}, {"state", StateName(step.state)}, {"detail", step.Detail}});
    }
};

nlohmann::json ServerJson(const char* protocol, const TFoundServer& server) {
    return {{"protocol", protocol},    {"host", server.Host},
            {"port", server.Port},     {"security", SecurityName(server.Security)},
            {"user", server.UserName}, {"sign_in", SignInName(server)}};
}

nlohmann::json FoundJson(const TFoundSettings& found) {
    return {{"found", true},
            {"source", SourceName(found.Source)},
            {"where", found.Where},
            {"incoming", ServerJson("pop3", found.Incoming)},
            {"outgoing", ServerJson("smtp", found.Outgoing)},
            {"oauth2_provider", found.OAuth2Provider},
            {"visit_url", found.VisitUrl},
            {"visit_text", found.VisitText},
            {"confirm", found.NeedsConfirmation},
            {"plain_text", found.PlainText()}};
}

}  // namespace

int RunAccountFindCommand(const CliArgs& args) {
    bool json = false;
    std::string address;
    // The first argument not starting with "--" is the address; a second one, or any option other
    // than --json, is a usage error.
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--json")
            json = true;
        else if (address.empty() && args[i].rfind("--", 0) != 0)
            address = args[i];
        else
            return CliUsageError("unknown argument '" + args[i] + "'");
    }
    if (address.empty()) return CliUsageError("account find needs ADDRESS");
    CurlHttpClient http;
    CaresResolver dns;
    SocketServerProbe probe;
    StepPrinter printer;
    // The lookup uses live HTTP, DNS and socket probes, and reports each step to printer while Run
    // is in progress.
    TAccountLookup lookup(http, dns, probe, &printer);
    const std::optional<TFoundSettings> found = lookup.Run(address);
    if (json) {
        // The steps are part of the JSON output whether or not settings were found; the exit
        // status still follows found.
        nlohmann::json out = found ? FoundJson(*found) : nlohmann::json{{"found", false}};
        out["steps"] = printer.steps;
        MakeUtf8(out);
        std::cout << out.dump() << '\n';
    } else if (found) {
        for (const std::string& line : FoundSettingsLines(*found))
            std::cout << CliText(line) << '\n';
    } else {
        std::cerr << "postrider-cli: no settings found for " << CliText(address) << '\n';
    }
    return found ? 0 : 1;
}
