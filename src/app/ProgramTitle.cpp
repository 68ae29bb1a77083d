/*
 * Builds the program's title and version texts from kProgramVersion and kProgramLine, and writes
 * an ISO date in long form for the About window.
 */
#include "app/ProgramTitle.h"

#include <cstdio>

#include "app/Utils.h"
#include "app/Version.h"

std::string VersionLabel() { return std::string("v") + kProgramVersion; }

std::string ApplicationTitle() { return "Post Rider"; }

std::string ProgramTitle() { return "Halvorn Post Rider " + VersionLabel(); }

std::string MailboxTitle(const std::string& mailboxFile) {
    // find_last_of returns npos when there is no '/', and npos + 1 wraps to 0, so a bare file name
    // is used whole.
    const std::string name = mailboxFile.substr(mailboxFile.find_last_of('/') + 1);
    return ProgramTitle() + " - [" + RemoveExtension(name) + "]";
}

std::string ProgramLineName() { return std::string("Post Rider v") + kProgramLine; }

std::string ReleaseDateText(const std::string& isoDate) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    int year = 0, month = 0, day = 0, used = 0;
    // %n does not count toward the 3 fields, and comparing used with the length rejects trailing
    // text such as "2000-01-18x".
    if (std::sscanf(isoDate.c_str(), "%4d-%2d-%2d%n", &year, &month, &day, &used) != 3 ||
        used != static_cast<int>(isoDate.size()) || month < 1 || month > 12 || day < 1 ||
        day > 31) {
        return isoDate;
    }
    // 1st, 2nd, 3rd, but 11th, 12th, 13th.
    const char* suffix = "th";
    // For example, 22 gives "nd", 12 stays "th" and 31 gives "st".
    if (day % 10 == 1 && day != 11) suffix = "st";
    if (day % 10 == 2 && day != 12) suffix = "nd";
    if (day % 10 == 3 && day != 13) suffix = "rd";
    return std::string(months[month - 1]) + " " + std::to_string(day) + suffix + ", " +
           std::to_string(year);
}

std::string AboutVersionText(const std::string& isoDate) {
    return VersionLabel() + " (" + ReleaseDateText(isoDate) + ")";
}
