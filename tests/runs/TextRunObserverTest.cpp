#include "runs/TextRunObserver.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(TextRunObserver, LinesFromMailShowControlCodesEscaped) {
    std::ostringstream out;
    TTextFetchObserver observer(out);
    observer.LogLine("+OK \x1b]0;owned\x07", TLogColour{});
    observer.ErrorAdded(
        "'Hi\x1b[2J' \xC2\x9B"
        "1m\r\nlast");
    observer.MainStatusChanged("Fetching \x1b[5m");
    EXPECT_EQ(out.str(),
              "+OK \\x1b]0;owned\\x07\n"
              "Error: 'Hi\\x1b[2J' \\u009b1m\\x0d\\x0alast\n"
              "Fetching \\x1b[5m\n");
}

}  // namespace
