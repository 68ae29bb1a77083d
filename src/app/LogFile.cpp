/*
 * Builds log entries and appends them. AppendToLogFile reads the whole log, replaces it by a flush
 * line when it is over kLogSizeCap, and writes the old text plus the new entry back through
 * WriteFileAtomically. The formatting functions take the time as a parameter so a caller can fix
 * the stamp.
 */
#include "app/LogFile.h"

#include <exception>

#include "app/AtomicFile.h"
#include "app/ErrorLog.h"
#include "app/Utils.h"

namespace {

std::string LocalTimeText(const char* format, std::time_t now) {
    std::tm tm{};
    ::localtime_r(&now, &tm);
    // strftime returns 0 when the text does not fit in 128 bytes, which gives an empty stamp
    // rather than a cut one.
    char buffer[128];
    size_t n = std::strftime(buffer, sizeof buffer, format, &tm);
    return std::string(buffer, n);
}

}  // namespace

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        // "a\r\nb\rc\n" gives "a", "b", "c": CR LF counts as one break, and a final break adds no
        // empty line. "a\n\nb" gives "a", "", "b".
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(pos, end - pos));
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() &&
            text[end + 1] == '\n') {
            ++end;
        }
        pos = end + 1;
    }
    return lines;
}

std::string FormatFlushLine(std::time_t now) {
    return LocalTimeText("%x", now) + " - Log File Size exceeds - flushed\r\n";
}

std::string FormatLogEntry(const std::vector<std::string>& lines, std::time_t now) {
    std::string out = std::string(35, '*') + "\r\n";
    out += "DATE: " + LocalTimeText("%x %X", now) + "\r\n\r\n";
    // A line from mail never carries control codes or line ends of its own into the log.
    for (const auto& line : lines) out += EscapeControls(line) + "\r\n";
    return out;
}

void AppendToLogFile(const std::string& path, const std::vector<std::string>& lines) {
    AppendToLogFile(path, lines, std::time(nullptr));
}

void AppendToLogFile(const std::string& path, const std::vector<std::string>& lines,
                     std::time_t now) {
    try {
        bool found = false;
        std::string text = ReadFileIfExists(path, found);
        // The cap is checked before appending, so a log can pass kLogSizeCap by one entry before
        // the next append flushes it.
        if (static_cast<long long>(text.size()) > kLogSizeCap) {
            text = FormatFlushLine(now);
        } else if (!text.empty() && text.back() != '\n' && text.back() != '\r') {
            text += "\r\n";  // an entry always starts on a line of its own
        }
        WriteFileAtomically(path, text + FormatLogEntry(lines, now), 0600);
    } catch (const std::exception& e) {
        // Reported without logging, so a failure to write the error log itself never leads back
        // into this function.
        ShowErrorWithoutLogging(
            QuoteFailure(e.what()) +
            " has occured while appending contents to the logfile: " + QuoteFailure(path));
    }
}
