/*
 * Sends every report through one process-wide sink pointer, with standard error as the fallback.
 * Reports that may be logged are then appended to the error log file.
 */
#include "app/ErrorLog.h"

#include <atomic>
#include <iostream>

#include "app/Locations.h"
#include "app/LogFile.h"
#include "app/Options.h"
#include "app/Utils.h"

namespace {
// Held atomically, so SetErrorSink swaps it in one step and hands back the old pointer for
// restoring.
std::atomic<IErrorSink*> g_sink{nullptr};
}

IErrorSink* SetErrorSink(IErrorSink* sink) { return g_sink.exchange(sink); }

void ShowErrorWithoutLogging(const std::string& text) {
    if (IErrorSink* sink = g_sink.load()) {
        sink->ShowError(text);
    } else {
        // Line by line: the lines stay, control codes from mail show escaped.
        for (const std::string& line : SplitLines(text)) std::cerr << EscapeControls(line) << '\n';
    }
}

void ReportError(const std::string& text, bool silent) {
    if (silent) return;
    ShowErrorWithoutLogging(text);
    const DataLocations& loc = Locations();
    // OptionsFile stays empty until the locations are set, so nothing is logged before then. The
    // report has already been shown either way.
    if (loc.OptionsFile.empty() || !ReadOption(opt::LogErrors)) return;
    AppendToLogFile(loc.ErrorLogFile, SplitLines(text));
}

std::string QuoteFailure(const std::string& text) {
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') return text;
    return "'" + text + "'";
}
