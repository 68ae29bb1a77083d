#include "app/CommandLine.h"

#include "app/Utils.h"

void ParseMailtoArgument(const std::string& text, StartupRequest& request) {
    std::string url = text;
    if (LowerCase(url.substr(0, 7)) == "mailto:") url.erase(0, 7);
    static const std::string kSubject = "?subject=";
    size_t at = url.find(kSubject);
    if (at != std::string::npos) {
        request.CmdMailTo = url.substr(0, at);
        request.CmdSubject = url.substr(at + kSubject.size());
    } else {
        request.CmdMailTo = url;
    }
    request.ComposeOnStart = true;
}

void ParseCommandLine(const std::vector<std::string>& args, StartupRequest& request) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string a = LowerCase(args[i]);
        if (a == "-newmail") {
            ++i;
            ParseMailtoArgument(i < args.size() ? args[i] : std::string(), request);
        } else if (a == "-checkmail") {
            request.CheckMailOnStart = true;
        } else {
            request.ComposeOnStart = true;
            request.CmdAttachedFile = args[i];
        }
    }
}

std::string ExtractHomeOption(std::vector<std::string>& args, bool& ok) {
    ok = true;
    std::string home;
    for (size_t i = 0; i < args.size();) {
        if (args[i] == "--home") {
            if (i + 1 >= args.size()) {
                ok = false;
                args.erase(args.begin() + static_cast<long>(i));
                continue;
            }
            home = args[i + 1];
            args.erase(args.begin() + static_cast<long>(i),
                       args.begin() + static_cast<long>(i) + 2);
        } else if (args[i].rfind("--home=", 0) == 0) {
            home = args[i].substr(7);
            args.erase(args.begin() + static_cast<long>(i));
        } else {
            ++i;
        }
    }
    return home;
}
