// Operations that start at a user's command catch their file failures and report them.
#pragma once

#include <string>

#include "app/AtomicFile.h"
#include "app/ErrorLog.h"

// Runs `work` (returning bool). A file failure is reported as the failure's text in
// single quotes + " has occured while " + `activity` + ".", and gives false.
template <class Work>
bool ReportFailures(const std::string& activity, Work&& work) {
    try {
        return work();
    } catch (const EFileError& e) {
        ReportError(QuoteFailure(e.what()) + " has occured while " + activity + ".");
        return false;
    }
}
