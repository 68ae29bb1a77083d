// Date header texts and stored date-times, under fixed time zones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>

#include "mime/InternetDate.h"

namespace {

// Sets the process time zone for one test and restores the previous one.
class ScopedTimeZone {
  public:
    // The test remembers whether TZ was set at all and then calls tzset so the C library picks up
    // the new zone.
    explicit ScopedTimeZone(const char* tz) {
        const char* old = std::getenv("TZ");
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        ::setenv("TZ", tz, 1);
        ::tzset();
    }
    // This puts back the old value, or removes TZ if it was unset before, and calls tzset again.
    ~ScopedTimeZone() {
        if (hadOld_) {
            ::setenv("TZ", old_.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

  private:
    // This field tells "TZ unset" apart from "TZ set to an empty value", which old_ alone could
    // not.
    bool hadOld_ = false;
    std::string old_;
};

// This is a POSIX TZ string: one hour east of UTC, with summer time from the last Sunday of March
// to the last Sunday of October at 03:00.
const char kCentralEurope[] = "CET-1CEST,M3.5.0,M10.5.0/3";

// TDateTime counts days, so 0.5 / 86400 allows half a second either way.
void ExpectSameMoment(TDateTime actual, TDateTime expected, const std::string& what) {
    EXPECT_NEAR(actual, expected, 0.5 / 86400.0) << what;
}

// Under UTC0 every text must land on 12:05:09 UTC. EDT, EST and PDT shift by -4, -5 and -7 hours,
// while A and +2400 shift by nothing. Two-digit years 03 and 99 become 2003 and 1999, and missing
// seconds count as 0. The asctime-style form is also read.
TEST(ParseInternetDate, ReadsWhatRfc5322Allows) {
    ScopedTimeZone utc("UTC0");
    const TDateTime t = EncodeDateTime(2003, 5, 20, 12, 5, 9);
    struct Case {
        const char* text;
        TDateTime expected;
    } const cases[] = {
        {"Tue, 20 May 2003 14:05:09 +0200", t},
        {"Tue, 20 May 2003 14:05:09 +0200 (CEST)", t},
        {"Tue, 20 May 2003 14:05:09 +0200 CEST", t},
        {"Tue 20 May 2003 14:05:09 +0200", t},
        {"20 May 2003 12:05:09", t},
        {"20 May 03 12:05:09 GMT", t},
        {"20 May 2003 12:05:09 UT", t},
        {"20 May 2003 12:05:09 Z", t},
        {"20 May 2003 12:05:09 A", t},
        {"20 May 2003 08:05:09 EDT", t},
        {"20 May 2003 07:05:09 EST", t},
        {"20 May 2003 05:05:09 PDT", t},
        {"Tue,\t20 may 2003 12:05:09 -0000", t},
        {"20 May 2003 12:05 +0000", EncodeDateTime(2003, 5, 20, 12, 5, 0)},
        {"20 September 2003 14:05:09 +0000", EncodeDateTime(2003, 9, 20, 14, 5, 9)},
        {"1 Jan 99 00:00:00 +0000", EncodeDateTime(1999, 1, 1, 0, 0, 0)},
        {"20 May 2003 12:05:09 +2400", t},
        {"Tue May 20 12:05:09 2003", t},
    };
    for (const Case& c : cases) ExpectSameMoment(ParseInternetDate(c.text), c.expected, c.text);
}

// Zero is the failure value. It covers day 32, an unknown month, hour 25, February 29 in a
// non-leap year, a missing time and a time with four parts.
TEST(ParseInternetDate, WhatCannotBeReadGivesZero) {
    ScopedTimeZone utc("UTC0");
    for (const char* text :
         {"", "not a date", "32 May 2003 10:00:00", "20 Foo 2003 10:00:00", "20 May 2003 25:00:00",
          "29 Feb 2003 10:00:00", "20 May 2003", "20 May 2003 1:2:3:4"})
        EXPECT_EQ(ParseInternetDate(text), 0) << text;
}

// The result is local time. In CET, +0000 in January adds one hour, and +0200 in May, which
// matches CEST, changes nothing.
TEST(ParseInternetDate, TurnsTheSendersTimeIntoLocalTime) {
    ScopedTimeZone cet(kCentralEurope);
    ExpectSameMoment(ParseInternetDate("Tue, 20 May 2003 14:05:09 +0200"),
                     EncodeDateTime(2003, 5, 20, 14, 5, 9), "summer");
    ExpectSameMoment(ParseInternetDate("Wed, 15 Jan 2003 14:05:09 +0000"),
                     EncodeDateTime(2003, 1, 15, 15, 5, 9), "winter");
}

TEST(FormatInternetDate, WritesTheLocalOffset) {
    {
        ScopedTimeZone utc("UTC0");
        // The 0.999 s fraction must be cut off, not rounded up to 00:00:01, and a zero offset is
        // written as GMT.
        const TDateTime t = EncodeDateTime(2004, 3, 1, 0, 0, 0) + 0.999 / 86400.0;
        EXPECT_EQ(FormatInternetDate(t), "Mon, 1 Mar 2004 00:00:00 GMT");
    }
    ScopedTimeZone cet(kCentralEurope);
    EXPECT_EQ(FormatInternetDate(EncodeDateTime(2003, 1, 5, 9, 3, 7)),
              "Sun, 5 Jan 2003 09:03:07 +0100");
    EXPECT_EQ(FormatInternetDate(EncodeDateTime(2003, 5, 20, 14, 5, 9)),
              "Tue, 20 May 2003 14:05:09 +0200");
}

TEST(FormatInternetDate, AZoneWithoutDaylightSavingKeepsItsOffset) {
    ScopedTimeZone india("IST-5:30");
    // The bias is in minutes west of UTC, so +5:30 gives -330.
    EXPECT_EQ(GetLocalTimeBias(), -330);
    EXPECT_EQ(FormatGmtOffset(), "+0530");
    ScopedTimeZone newYork("EST5EDT,M3.2.0,M11.1.0");
    EXPECT_EQ(FormatInternetDate(EncodeDateTime(2020, 1, 10, 8, 0, 0)),
              "Fri, 10 Jan 2020 08:00:00 -0500");
}

TEST(DateHelpers, OffsetsNumbersMonthsAndZones) {
    // FormatGmtOffset turns a bias into an offset with the opposite sign, so -120 becomes "+0200".
    // PadNumber widens short numbers but never shortens long ones. MonthFromName accepts only
    // three-letter names, in any case.
    EXPECT_EQ(FormatGmtOffset(-120), "+0200");
    EXPECT_EQ(FormatGmtOffset(300), "-0500");
    EXPECT_EQ(FormatGmtOffset(-330), "+0530");
    EXPECT_EQ(FormatGmtOffset(0), "GMT");
    EXPECT_EQ(PadNumber(5, 2), "05");
    EXPECT_EQ(PadNumber(123, 2), "123");
    EXPECT_EQ(MonthFromName("jan"), 1);
    EXPECT_EQ(MonthFromName("DEC"), 12);
    EXPECT_EQ(MonthFromName("June"), 0);
    ScopedTimeZone cet(kCentralEurope);
    // ParseZoneOffset returns a fraction of a day, so +0200 is 2/24. +2400 is read as zero.
    EXPECT_DOUBLE_EQ(ParseZoneOffset("+0200", false), 2.0 / 24);
    EXPECT_DOUBLE_EQ(ParseZoneOffset("-0130", false), -1.5 / 24);
    EXPECT_DOUBLE_EQ(ParseZoneOffset("+2400", false), 0);
    EXPECT_DOUBLE_EQ(ParseZoneOffset("EST", false), -5.0 / 24);
}

TEST(DateHelpers, EncodeAndDecodeAreInverse) {
    // Day 0 is 1899-12-30 and a half day is noon, so 1900-01-01 12:00 is 2.5.
    EXPECT_EQ(EncodeDateTime(1899, 12, 30, 0, 0, 0), 0);
    EXPECT_EQ(EncodeDateTime(1900, 1, 1, 12, 0, 0), 2.5);
    const TDateParts p = DecodeDateTime(EncodeDateTime(2024, 2, 29, 23, 59, 59));
    EXPECT_EQ(p.year, 2024);
    EXPECT_EQ(p.month, 2);
    EXPECT_EQ(p.day, 29);
    EXPECT_EQ(p.hour, 23);
    EXPECT_EQ(p.minute, 59);
    EXPECT_EQ(p.second, 59);
    // 2024-02-29 is a Thursday, and the result numbers it 4.
    EXPECT_EQ(p.dayOfWeek, 4);
    TDateTime v = 0;
    EXPECT_FALSE(TryEncodeDateTime(2023, 2, 29, 0, 0, 0, v));
}

}  // namespace
