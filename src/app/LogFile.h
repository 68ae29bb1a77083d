// The error log and the POP3 and SMTP communication logs: one entry format, one cap.
//
// A log is text with CR LF line ends made of entries, each:
//   ***********************************        (35 asterisks)
//   DATE: <short date> <time>
//   <empty line>
//   <the entry's lines, unchanged>
// When a log has grown beyond kLogSizeCap bytes before an append, it is replaced by
// one line "<short date> - Log File Size exceeds - flushed" followed by the new entry.
#pragma once

#include <ctime>
#include <string>
#include <vector>

inline constexpr long long kLogSizeCap = 102400;

// Appends one entry made of `lines` to the log at `path` (created 0600 when missing;
// the file is replaced atomically). Never throws: a failure is shown through the
// error sink as "'<failure>' has occured while appending contents to the logfile:
// '<path>'" and is not logged again, so a log that cannot be written gives exactly
// one further report.
void AppendToLogFile(const std::string& path, const std::vector<std::string>& lines);
// The same, stamped with `now` instead of the clock.
void AppendToLogFile(const std::string& path, const std::vector<std::string>& lines,
                     std::time_t now);

// The bytes of one entry stamped with `now` (dates in the user's locale: "%x" and
// "%X"), CR LF after every line; control codes within a line show escaped
// (EscapeControls).
std::string FormatLogEntry(const std::vector<std::string>& lines, std::time_t now);
// The flush line, CR LF included.
std::string FormatFlushLine(std::time_t now);

// `text` split at line breaks (CR LF, LF or CR); "" gives no lines.
std::vector<std::string> SplitLines(const std::string& text);
