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

// Shows `text` through the installed sink and, when the user logs errors, appends it
// to the error log. A silent report does nothing at all.
void ReportError(const std::string& text, bool silent = false);

// A failure's own text as reports quote it: in single quotes, an embedded single
// quote doubled.
std::string QuoteFailure(const std::string& text);
