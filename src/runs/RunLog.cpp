#include "runs/RunLog.h"

#include "app/Locations.h"
#include "app/LogFile.h"
#include "app/Options.h"
#include "app/Utils.h"

namespace {

// A log line never carries its own line end.
std::string WithoutLineEnd(const std::string& text) {
    size_t end = text.size();
    while (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r')) --end;
    return text.substr(0, end);
}

}  // namespace

void TRunLog::AddError(const std::string& text, const std::string& header) {
    errors_.push_back(text);
    observer_.ErrorAdded(text);
    if (!Locations().ErrorLogFile.empty() && ReadOption(opt::LogErrors)) {
        AppendToLogFile(Locations().ErrorLogFile, {header, text});
    }
}

void TRunLog::Line(const std::string& text, TLogColour colour) {
    lines_.push_back(text);
    observer_.LogLine(text, colour);
}

void TRunLog::Sent(const std::string& text) {
    std::string line = WithoutLineEnd(text);
    // The password never reaches a window or a log, whatever the client passed on.
    if (LowerCase(line.substr(0, 4)) == "pass") line = "PASS <PASSWORD>";
    Line(line, TLogColour::Blue);
}

void TRunLog::Received(const std::string& text) { Line(WithoutLineEnd(text), TLogColour::Green); }

void TRunLog::AppendTo(const std::string& path) const {
    if (!path.empty()) AppendToLogFile(path, lines_);
}
