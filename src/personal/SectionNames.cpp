/*
 * Checks and normalizes names and values before they go into settings files. CheckNewName combines
 * the trimming and the character check with a duplicate search.
 */
#include "personal/SectionNames.h"

#include "app/ErrorLog.h"
#include "app/IniFile.h"

std::string TrimName(const std::string& name) {
    size_t b = 0, e = name.size();
    while (b < e && (name[b] == ' ' || name[b] == '\t')) ++b;
    while (e > b && (name[e - 1] == ' ' || name[e - 1] == '\t')) --e;
    return name.substr(b, e - b);
}

std::string SectionNameProblem(const std::string& name) {
    if (TrimName(name).empty()) return "The name cannot be empty.";
    // This is tested on the untrimmed name. The message passes the name through SingleLine so that
    // a line break in it does not split the error text.
    if (name.find_first_of("[]\r\n") != std::string::npos) {
        return "The name \"" + SingleLine(name) +
               "\" cannot be used: a name cannot hold \"[\", \"]\" or a line break.";
    }
    return {};
}

bool CheckNewName(const std::string& name, const std::vector<std::string>& existing,
                  const std::string& duplicateText, size_t self) {
    std::string problem = SectionNameProblem(name);
    if (!problem.empty()) {
        ReportError(problem);
        return false;
    }
    const std::string trimmed = TrimName(name);
    for (size_t i = 0; i < existing.size(); ++i) {
        // The trimmed name is compared, so " Work" collides with an existing "work". With `self`
        // at npos, no index is skipped.
        if (i != self && SameText(existing[i], trimmed)) {
            ReportError(duplicateText);
            return false;
        }
    }
    return true;
}

std::string SingleLine(std::string value) {
    for (char& c : value) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    return value;
}

std::string KeepEnds(const std::string& value) {
    if (value.empty()) return value;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    bool quoted = value.size() >= 2 && value.front() == '"' && value.back() == '"';
    // For example, `  x` is written as `"  x"`, and `"q"` as `""q""`, which reads back as `"q"`
    // once one pair is removed. A lone `"` is left as it is.
    if (blank(value.front()) || blank(value.back()) || quoted) return '"' + value + '"';
    return value;
}
