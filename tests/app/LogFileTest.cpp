/*
 * Tests the log files and error reporting. AppendToLogFile writes dated entries with escaped
 * control codes and empties a file that is over its size cap before appending. ReportError sends
 * text to the error sink and, when LogErrors is on, to the error log found through the global
 * Locations. QuoteFailure and SplitLines shape the texts involved. Tests that use Locations set
 * them first and reset them with SetLocations({}) at the end.
 */
#include "app/LogFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app/AtomicFile.h"
#include "app/ErrorLog.h"
#include "app/IniFile.h"
#include "app/Locations.h"
#include "app/Utils.h"
#include "support/CollectingErrorSink.h"
#include "support/TempDir.h"

namespace {

// A fixed timestamp, so every expected entry can be built with the same local-time formatting the
// log uses.
const std::time_t kWhen = 1700000000;

std::string Stamp(const char* format) {
    std::tm tm{};
    ::localtime_r(&kWhen, &tm);
    char buf[64];
    return std::string(buf, std::strftime(buf, sizeof buf, format, &tm));
}

// Each entry is a line of asterisks, a DATE line in the locale's date and time, a blank line, then
// the body.
std::string ExpectedEntry(const std::string& body) {
    return "***********************************\r\nDATE: " + Stamp("%x %X") + "\r\n\r\n" + body;
}

}  // namespace

TEST(LogFile, EntryFormatIsExact) {
    TempDir dir;
    const std::string log = dir.file("POP3.log");
    // An empty input line is kept as an empty CRLF line, and the file is created with mode 0600.
    AppendToLogFile(log, {"USER ann", "", "+OK"}, kWhen);
    AppendToLogFile(log, {"second"}, kWhen);
    EXPECT_EQ(ReadWholeFile(log),
              ExpectedEntry("USER ann\r\n\r\n+OK\r\n") + ExpectedEntry("second\r\n"));
    struct stat st {};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(LogFile, ControlCodesWithinALineShowEscaped) {
    TempDir dir;
    const std::string log = dir.file("POP3.log");
    AppendToLogFile(log,
                    {"+OK \x1b]0;owned\x07",
                     "Subject: a\rb \xC2\x9B"
                     "1m"},
                    kWhen);
    EXPECT_EQ(ReadWholeFile(log),
              ExpectedEntry("+OK \\x1b]0;owned\\x07\r\nSubject: a\\x0db \\u009b1m\r\n"));
}

TEST(LogFile, SizeCapIsTestedBeforeTheAppend) {
    TempDir dir;
    const std::string log = dir.file("Errors.log");
    const std::string atCap(102400, 'a');
    // 102398 bytes plus CRLF is exactly 102400, which is not over the cap, so the entry is simply
    // appended.
    WriteTestFile(log, atCap.substr(0, 102398) + "\r\n");
    AppendToLogFile(log, {"kept"}, kWhen);
    EXPECT_EQ(ReadWholeFile(log), atCap.substr(0, 102398) + "\r\n" + ExpectedEntry("kept\r\n"));

    // At 102401 bytes the file is over the cap before the append, so it is replaced by a one-line
    // flushed notice followed by the entry.
    WriteTestFile(log, std::string(102399, 'a') + "\r\n");  // 102401 bytes
    AppendToLogFile(log, {"after flush"}, kWhen);
    EXPECT_EQ(ReadWholeFile(log), Stamp("%x") + " - Log File Size exceeds - flushed\r\n" +
                                      ExpectedEntry("after flush\r\n"));
}

TEST(LogFile, AFailedAppendIsReportedOnceAndNotLogged) {
    TempDir dir;
    SetLocations(MakeLocations(dir.path()));
    WriteTestFile(Locations().OptionsFile, "[Logging]\r\nLogErrors=1\r\n");
    ::mkdir(Locations().ErrorLogFile.c_str(), 0700);  // a folder cannot be written as a log
    CollectingErrorSink sink;
    ReportError("boom");
    // The sink gets the original report and one report of the append failure. That failure is not
    // logged in turn, so reporting stops after two.
    ASSERT_EQ(sink.texts.size(), 2u);
    EXPECT_EQ(sink.texts[0], "boom");
    EXPECT_NE(sink.texts[1].find("' has occured while appending contents to the logfile: '" +
                                 Locations().ErrorLogFile + "'"),
              std::string::npos);
    SetLocations({});
}

TEST(ErrorLog, ReportsAreLoggedOnlyWhenAskedAndNeverWhenSilent) {
    TempDir dir;
    SetLocations(MakeLocations(dir.path()));
    CollectingErrorSink sink;
    ReportError("not logged");
    EXPECT_FALSE(FileExists(Locations().ErrorLogFile));

    WriteTestFile(Locations().OptionsFile, "[Logging]\r\nLogErrors=1\r\n");
    // A silent report neither reaches the sink nor writes the log.
    ReportError("silent", true);
    EXPECT_FALSE(FileExists(Locations().ErrorLogFile));
    // Each line of a multi-line report goes into the log with CRLF, while the sink keeps the text
    // as given.
    ReportError("line one\nline two");
    std::string log = ReadWholeFile(Locations().ErrorLogFile);
    EXPECT_NE(log.find("\r\n\r\nline one\r\nline two\r\n"), std::string::npos);
    EXPECT_EQ(sink.texts, (std::vector<std::string>{"not logged", "line one\nline two"}));
    SetLocations({});
}

TEST(ErrorLog, AFailureTextIsQuotedOnceWithItsOwnQuotesKept) {
    const struct {
        const char* text;
        const char* quoted;
    } cases[] = {
        {"Disk full", "'Disk full'"},
        {"A mailbox named 'Work' already exists", "'A mailbox named 'Work' already exists'"},
        {"'/tmp/x' is in use", "''/tmp/x' is in use'"},
        {"'already quoted'", "'already quoted'"},
        {"", "''"},
        {"'", "'''"},
    };
    // A text is wrapped in single quotes unless it both starts and ends with one. A lone quote
    // counts as unquoted.
    for (const auto& c : cases) EXPECT_EQ(QuoteFailure(c.text), c.quoted) << c.text;
}

TEST(LogFile, SplitLinesAcceptsEveryLineEnd) {
    // CR LF, LF and a lone CR each end a line. A final line end adds no empty entry, so a followed
    // by two CR LF gives a and one empty line.
    EXPECT_EQ(SplitLines("a\r\nb\nc\rd"), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(SplitLines("a\r\n\r\n"), (std::vector<std::string>{"a", ""}));
    EXPECT_TRUE(SplitLines("").empty());
}
