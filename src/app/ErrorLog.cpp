#include "app/ErrorLog.h"

#include <atomic>
#include <iostream>

namespace {
std::atomic<IErrorSink*> g_sink{nullptr};
}

IErrorSink* SetErrorSink(IErrorSink* sink) { return g_sink.exchange(sink); }

void ReportError(const std::string& text, bool silent) {
    if (silent) return;
    if (IErrorSink* sink = g_sink.load()) {
        sink->ShowError(text);
    } else {
        std::cerr << text << '\n';
    }
}

std::string QuoteFailure(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}
