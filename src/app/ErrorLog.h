// The one way failures reach the user and the logs.
#pragma once

#include <string>
#include <vector>

// Where ReportError shows a report. The program installs its error dialog; tests
// install a sink that collects the texts. With no sink installed, reports go to
// standard error.
class IErrorSink {
  public:
    virtual ~IErrorSink() = default;
    // Shows `text` (possibly several lines) and returns when the user has seen it.
    virtual void ShowError(const std::string& text) = 0;
};

// Installs `sink` (not owned; nullptr restores standard error) and returns the previous one.
IErrorSink* SetErrorSink(IErrorSink* sink);

// Shows `text` through the installed sink and, after it has been seen, appends it as
// one entry to Locations().ErrorLogFile when the options file has "Logging"/"LogErrors"
// set (nothing is logged before the locations are set). A silent report does nothing
// at all.
void ReportError(const std::string& text, bool silent = false);

// Shows `text` through the installed sink and never logs it: for a failure of the
// log itself.
void ShowErrorWithoutLogging(const std::string& text);

// A failure's own text as reports quote it: in single quotes, once. Quotes inside the
// text stay as they are, and a text that already comes in quotes is not quoted again.
std::string QuoteFailure(const std::string& text);
