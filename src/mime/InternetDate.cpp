/*
 * Reads and writes Internet message dates and converts between them and TDateTime, a double
 * counting days from 1899-12-30 with the time of day as its fraction. Parsing strips comments,
 * splits the text into words, classifies them in ReadFields, turns the fields into UTC seconds
 * with the zone offset and then into local wall-clock time. Formatting goes the other way, through
 * DecodeDateTime and the offset mktime finds for that wall-clock time. Each local/UTC step asks
 * the C library for the bias at the moment concerned, so daylight saving follows the date.
 */
#include "mime/InternetDate.h"

#include <sys/time.h>

#include <array>
#include <cmath>
#include <ctime>
#include <vector>

#include "app/Utils.h"
#include "mime/HeaderUtils.h"

namespace {

const char* const kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr long long kMsPerDay = 86400000LL;
// Days from 1899-12-30 (day 0 of stored values) to 1970-01-01.
constexpr long long kUnixEpochDay = 25569;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long long DaysFromCivil(long long y, unsigned m, unsigned d) {
    // Years are counted from March so the leap day is the last day of a year; 1970-01-01 gives 0
    // and 2000-03-01 gives 11017.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& y, int& m, int& d) {
    // The inverse of DaysFromCivil: day 0 gives 1970-01-01, and the March-based month is mapped
    // back to January and February of the next year.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

int DaysInMonth(int year, int month) {
    // month must be 1 to 12; callers here only pass months in that range.
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Bias (minutes, UTC = local + bias) in effect at the UTC moment `t`.
int BiasAt(time_t t) {
    // tzset picks up a changed TZ; tm_gmtoff is seconds east of UTC, so UTC+2 gives a bias of
    // -120, and a failed conversion counts as UTC.
    tzset();
    struct tm local {};
    if (!localtime_r(&t, &local)) return 0;
    return static_cast<int>(-local.tm_gmtoff / 60);
}

TDateTime FromUnixSeconds(long long seconds, int milliseconds) {
    // Example: 43200 seconds and 0 ms give 25569.5, noon on 1970-01-01.
    return static_cast<double>(seconds) / 86400.0 + kUnixEpochDay +
           milliseconds / static_cast<double>(kMsPerDay);
}

// Local wall-clock value of a UTC moment.
TDateTime UtcToLocal(long long utcSeconds) {
    // The bias is that of the UTC moment itself, so a summer date converts with the summer offset
    // even when called in winter.
    return FromUnixSeconds(utcSeconds - BiasAt(static_cast<time_t>(utcSeconds)) * 60LL, 0);
}

bool IsDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

int ToInt(std::string_view s) {
    int v = 0;
    for (char c : s) v = v * 10 + (c - '0');
    return v;
}

// Minutes east of GMT of a zone word; false when it is no zone at all.
bool ZoneMinutes(std::string_view zone, int& minutes) {
    // "-0430" gives -270; an offset with hours over 23 or minutes over 59 still counts as a zone,
    // but as GMT.
    if (zone.size() == 5 && (zone[0] == '+' || zone[0] == '-') && IsDigits(zone.substr(1))) {
        const int h = ToInt(zone.substr(1, 2)), m = ToInt(zone.substr(3, 2));
        minutes = h > 23 || m > 59 ? 0 : (h * 60 + m) * (zone[0] == '-' ? -1 : 1);
        return true;
    }
    struct Named {
        const char* name;
        int hours;
    };
    static const Named kZones[] = {{"UT", 0},   {"UTC", 0},  {"GMT", 0},  {"Z", 0},
                                   {"EST", -5}, {"EDT", -4}, {"CST", -6}, {"CDT", -5},
                                   {"MST", -7}, {"MDT", -6}, {"PST", -8}, {"PDT", -7}};
    const std::string upper = UpperCase(zone);
    for (const Named& z : kZones) {
        if (upper == z.name) {
            minutes = z.hours * 60;
            return true;
        }
    }
    // Military letters were defined with the wrong sign; they count as GMT.
    minutes = 0;
    return upper.size() == 1 && upper[0] >= 'A' && upper[0] <= 'Z' && upper[0] != 'J';
}

std::string StripComments(std::string_view text) {
    std::string out;
    int depth = 0;
    for (char c : text) {
        // Comments nest; a ')' with no open comment is kept, and an unclosed '(' drops the rest of
        // the text. Commas and tabs become spaces so "Tue, 1" splits into two words.
        if (c == '(')
            ++depth;
        else if (c == ')' && depth > 0)
            --depth;
        else if (depth == 0)
            out.push_back(c == ',' || c == '\t' ? ' ' : c);
    }
    return out;
}

std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && static_cast<unsigned char>(text[i]) <= ' ') ++i;
        const size_t b = i;
        while (i < text.size() && static_cast<unsigned char>(text[i]) > ' ') ++i;
        if (i > b) words.emplace_back(text.substr(b, i - b));
    }
    return words;
}

struct DateFields {
    // -1 (0 for month) means not seen yet; yearDigits keeps the width of the year for the century
    // rule; zone stays 0, GMT, when no zone word comes.
    int day = -1, month = 0, year = -1, hour = -1, minute = 0, second = 0, zone = 0;
    size_t yearDigits = 0;
};

bool ReadTime(std::string_view word, DateFields& f) {
    std::vector<int> parts;
    size_t b = 0;
    for (size_t i = 0; i <= word.size(); ++i) {
        if (i < word.size() && word[i] != ':') continue;
        const std::string_view p = word.substr(b, i - b);
        // Each part is one or two digits, so "12::00" or a trailing colon fails.
        if (!IsDigits(p) || p.size() > 2) return false;
        parts.push_back(ToInt(p));
        b = i + 1;
    }
    if (parts.size() < 2 || parts.size() > 3) return false;
    f.hour = parts[0];
    f.minute = parts[1];
    f.second = parts.size() == 3 ? std::min(parts[2], 59) : 0;  // a leap second stays in its minute
    return f.hour < 24 && f.minute < 60 && f.second < 60;
}

// Reads day, month, year, time and zone words in the orders found in real mail.
bool ReadFields(const std::vector<std::string>& words, DateFields& f) {
    bool zoneSeen = false;
    for (const std::string& w : words) {
        // "+0200 CEST": a zone name after the offset says nothing new.
        if (zoneSeen && f.year >= 0) break;
        // Example: "Tue, 1 Jul 2003 10:52:37 +0200" ignores Tue before the date starts, then reads
        // day 1, July, year 2003, the time and zone +120. "Tue Jul  1 10:52:37 2003" works too:
        // the first number of up to two digits is the day, the next of up to four the year.
        if (w.find(':') != std::string::npos) {
            if (f.hour >= 0 || !ReadTime(w, f)) return false;
        } else if (IsDigits(w)) {
            if (f.day < 0 && w.size() <= 2)
                f.day = ToInt(w);
            else if (f.year < 0 && w.size() <= 4)
                f.year = ToInt(w), f.yearDigits = w.size();
            else
                return false;
        } else if (f.month == 0 && w.size() >= 3 &&
                   MonthFromName(std::string_view(w).substr(0, 3))) {
            f.month = MonthFromName(std::string_view(w).substr(0, 3));
        } else if (f.hour >= 0 && !zoneSeen) {
            int minutes = 0;
            if (!ZoneMinutes(w, minutes)) return false;
            f.zone = minutes;
            zoneSeen = true;
        } else if (f.day >= 0 || f.month) {
            return false;  // a stray word after the date has started
        }
    }
    // Two-digit years: 00-49 are 2000-2049, 50-99 are 1950-1999; three digits add 1900.
    if (f.yearDigits == 2) f.year += f.year < 50 ? 2000 : 1900;
    if (f.yearDigits == 3) f.year += 1900;
    // A time is required, and the day must exist in that month, so 29 Feb 2023 fails.
    return f.day >= 1 && f.month >= 1 && f.year >= 1 && f.hour >= 0 &&
           f.day <= DaysInMonth(f.year, f.month);
}

}  // namespace

std::string PadNumber(int value, int width) {
    std::string digits = std::to_string(value < 0 ? -value : value);
    // The sign goes outside the padding: PadNumber(-5, 2) is "-05".
    if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
    return value < 0 ? "-" + digits : digits;
}

int GetLocalTimeBias() { return BiasAt(time(nullptr)); }

std::string FormatGmtOffset(int bias) {
    // A zero bias is written "GMT", not "+0000"; other signs are flipped because bias is UTC minus
    // local, so -120 gives "+0200" and 330 gives "-0530".
    if (bias == 0) return "GMT";
    const int minutes = bias < 0 ? -bias : bias;
    return std::string(bias < 0 ? "+" : "-") + PadNumber(minutes / 60, 2) +
           PadNumber(minutes % 60, 2);
}

std::string FormatGmtOffset() { return FormatGmtOffset(GetLocalTimeBias()); }

std::string FormatInternetDate(TDateTime value) {
    const TDateParts p = DecodeDateTime(value);
    // The offset in effect at that wall-clock time, so the text names the right moment.
    struct tm local {};
    local.tm_year = p.year - 1900;
    local.tm_mon = p.month - 1;
    local.tm_mday = p.day;
    local.tm_hour = p.hour;
    local.tm_min = p.minute;
    local.tm_sec = p.second;
    // tm_isdst -1 lets mktime choose daylight saving for that wall-clock time; if mktime fails,
    // the offset of now is used.
    local.tm_isdst = -1;
    tzset();
    const time_t t = mktime(&local);
    const int bias = t == static_cast<time_t>(-1) ? GetLocalTimeBias() : BiasAt(t);
    // The day is not zero-padded while hours, minutes and seconds are: "Tue, 1 Jul 2003 10:52:37
    // +0200".
    return std::string(kDayNames[p.dayOfWeek]) + ", " + std::to_string(p.day) + " " +
           kMonthNames[p.month - 1] + " " + std::to_string(p.year) + " " + PadNumber(p.hour, 2) +
           ":" + PadNumber(p.minute, 2) + ":" + PadNumber(p.second, 2) + " " +
           FormatGmtOffset(bias);
}

int MonthFromName(std::string_view name) {
    if (name.size() != 3) return 0;
    const std::string lower = LowerCase(name);
    for (int i = 0; i < 12; ++i) {
        if (lower == LowerCase(kMonthNames[i])) return i + 1;
    }
    return 0;
}

double ParseZoneOffset(std::string_view zone, bool relativeToLocal) {
    int minutes = 0;
    // Only the first five characters after trimming are read, and an unknown zone counts as 0.
    // With relativeToLocal the local bias of now is added, so "+0200" read in a UTC+2 zone gives
    // 0; the result is a fraction of a day.
    const std::string text = Trim(zone).substr(0, 5);
    if (!ZoneMinutes(text, minutes)) minutes = 0;
    if (relativeToLocal) minutes += GetLocalTimeBias();
    return minutes / 1440.0;
}

TDateTime ParseInternetDate(std::string_view text) {
    DateFields f;
    // Failure gives 0, which is 1899-12-30 00:00; years above 9999 are refused.
    if (!ReadFields(Words(StripComments(text)), f) || f.year > 9999) return 0;
    // Subtracting the zone turns the written time into UTC: 10:52:37 at +0200 is 08:52:37 UTC,
    // which UtcToLocal then shifts to local wall-clock time.
    const long long utc =
        DaysFromCivil(f.year, static_cast<unsigned>(f.month), static_cast<unsigned>(f.day)) *
            86400LL +
        f.hour * 3600LL + f.minute * 60LL + f.second - f.zone * 60LL;
    return UtcToLocal(utc);
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                       TDateTime& value) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > DaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59)
        return false;
    const long long days =
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) +
        kUnixEpochDay;
    // No zone conversion: the fields are taken as they stand, and 1970-01-01 12:00:00 gives
    // 25569.5.
    value = static_cast<double>(days) + (hour * 3600 + minute * 60 + second) / 86400.0;
    return true;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second) {
    TDateTime value = 0;
    TryEncodeDateTime(year, month, day, hour, minute, second, value);
    return value;
}

TDateParts DecodeDateTime(TDateTime value) {
    // floor keeps dates before day 0 right: -0.25 is day -1 with 0.75 left, 18:00 on 1899-12-29.
    long long days = static_cast<long long>(std::floor(value));
    long long ms = std::llround((value - static_cast<double>(days)) * kMsPerDay);
    // Rounding to milliseconds can reach a whole day when the fraction is just under 1; that
    // carries into the next day at 00:00.
    if (ms >= kMsPerDay) {
        ++days;
        ms -= kMsPerDay;
    }
    TDateParts p{};
    CivilFromDays(days - kUnixEpochDay, p.year, p.month, p.day);
    const long long seconds = ms / 1000;
    p.hour = static_cast<int>(seconds / 3600);
    p.minute = static_cast<int>(seconds / 60 % 60);
    p.second = static_cast<int>(seconds % 60);
    // Day 0, 1899-12-30, was a Saturday, index 6; the + 7 keeps negative remainders in range. For
    // 1970-01-01, 25569 % 7 is 5, giving 4, Thursday.
    p.dayOfWeek = static_cast<int>(((days % 7) + 7 + 6) % 7);
    return p;
}

TDateTime Now() {
    struct timeval tv {};
    gettimeofday(&tv, nullptr);
    const long long seconds = tv.tv_sec;
    return FromUnixSeconds(seconds - BiasAt(tv.tv_sec) * 60LL, static_cast<int>(tv.tv_usec / 1000));
}
