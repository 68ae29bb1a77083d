/*
 * Checks the count texts: only a count of exactly 1 takes the singular, and the message total
 * keeps its leading blank.
 */
#include "app/CountTexts.h"

#include <gtest/gtest.h>

TEST(CountTextsTest, OneTakesTheSingularEveryOtherCountThePlural) {
    EXPECT_EQ(MessageCountsText(1, 1), " A total of 1 message, 1 unread.");
    EXPECT_EQ(MessageCountsText(0, 0), " A total of 0 messages, 0 unread.");
    EXPECT_EQ(MessageCountsText(21, 1), " A total of 21 messages, 1 unread.");
    EXPECT_EQ(NewEmailsText(1), "1 new email");
    EXPECT_EQ(NewEmailsText(0), "0 new emails");
    EXPECT_EQ(NewEmailsText(11), "11 new emails");
}
