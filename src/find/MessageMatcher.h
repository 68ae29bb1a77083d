// Whether one message holds the text searched for, in the fields chosen: the subject, the
// whole sender text, and the body as one text (lines joined by CR LF; an HTML body by the
// text a reader sees of it). Bodies are searched as stored, that is decoded from their
// transfer encoding and charset into UTF-8. Without case, both sides are case-folded for
// every script.
#pragma once

#include <string>

#include "store/cPR3Message.h"
#include "text/CaseFold.h"

struct TFindCriteria {
    std::string Text;
    bool Subject = true;
    bool Author = false;
    bool Body = false;
    bool CaseSensitive = false;

    // A search can start: some text and at least one field.
    bool Usable() const { return !Text.empty() && (Subject || Author || Body); }
};

// Keeps its buffers between messages; one matcher serves one thread.
class TMessageMatcher {
  public:
    explicit TMessageMatcher(TFindCriteria criteria);

    const TFindCriteria& Criteria() const { return criteria_; }
    // `rec` needs its body only when the body is searched.
    bool Matches(const cPR3Message& rec);
    // Whether `haystack` holds the needle, with the criteria's case rule.
    bool Contains(std::string_view haystack);

  private:
    bool BodyMatches(const cPR3Message& rec);

    TFindCriteria criteria_;
    TCaseFolder folder_;
    std::string needle_;  // folded unless the search is case-sensitive
    std::string text_;    // an HTML body as one text
    std::string plain_;   // its text without markup
    std::string folded_;
};
