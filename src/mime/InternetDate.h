// The Date header of Internet messages and the stored date-time values.
#pragma once

#include <string>
#include <string_view>

// Days since 30 December 1899; the fraction is the time of day; local time.
using TDateTime = double;

// Decimal text of `value`, left-padded with "0" to `width` (never cut).
std::string PadNumber(int value, int width);
// Minutes such that UTC = local time + bias, from the C library's time zone data at
// the current moment (negative east of Greenwich).
int GetLocalTimeBias();
// "GMT" for a bias of 0, else "+hhmm" / "-hhmm" of the local offset.
std::string FormatGmtOffset();
std::string FormatGmtOffset(int bias);
// "Sun, 5 Jan 2003 09:03:07 +0200": the local offset of now, milliseconds dropped.
std::string FormatInternetDate(TDateTime value);
// A Date header value as local date-time; 0 when it cannot be read. Accepts what
// RFC 5322 allows: optional day name and seconds, numeric and named zones (UT, GMT,
// US zones, military letters), a missing zone taken as GMT, comments.
TDateTime ParseInternetDate(std::string_view text);
// Whether a stored date-time holds a date: 0 is what a missing or unreadable Date header
// gives, and is shown as no date at all, never as 30 December 1899.
inline bool HasDate(TDateTime value) { return value != 0; }
// Zone text as a fraction of a day; named zones included; anything else 0. With
// `relativeToLocal` the local offset is subtracted.
double ParseZoneOffset(std::string_view zone, bool relativeToLocal);
// 1..12 for "Jan".."Dec" in any case, else 0.
int MonthFromName(std::string_view name);

// Conversions between calendar values and stored date-times.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second);
// Returns false for an invalid date or time.
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                       TDateTime& value);
struct TDateParts {
    int year, month, day, hour, minute, second, dayOfWeek;  // dayOfWeek 0 = Sunday
};
TDateParts DecodeDateTime(TDateTime value);
// The current local date-time.
TDateTime Now();
