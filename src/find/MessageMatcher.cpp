/*
 * Tests one message against a needle prepared once in the constructor, case-folded unless the
 * search is case-sensitive. Matches tries subject, sender and body in that order and stops at the
 * first hit. The member buffers keep their capacity from one message to the next.
 */
#include "find/MessageMatcher.h"

#include "text/HtmlText.h"

TMessageMatcher::TMessageMatcher(TFindCriteria criteria) : criteria_(std::move(criteria)) {
    needle_ = criteria_.CaseSensitive ? criteria_.Text : folder_.Fold(criteria_.Text);
}

bool TMessageMatcher::Matches(const cPR3Message& rec) {
    if (criteria_.Subject && Contains(rec.Subject)) return true;
    if (criteria_.Author && Contains(rec.From)) return true;
    return criteria_.Body && BodyMatches(rec);
}

bool TMessageMatcher::Contains(std::string_view haystack) {
    // An empty needle never matches.
    if (needle_.empty()) return false;
    if (criteria_.CaseSensitive) return haystack.find(needle_) != std::string_view::npos;
    folded_.clear();
    folder_.Append(haystack, folded_);
    return folded_.find(needle_) != std::string::npos;
}

bool TMessageMatcher::BodyMatches(const cPR3Message& rec) {
    if (rec.IsHtml) {
        text_.clear();
        for (size_t i = 0; i < rec.Body.size(); ++i) {
            // HTML lines are joined before conversion, so a tag split across lines is still read
            // as one tag.
            if (i) text_.append("\r\n");
            text_.append(rec.Body[i]);
        }
        plain_.clear();
        AppendHtmlText(text_, plain_);
        return Contains(plain_);
    }
    if (needle_.empty()) return false;
    // The lines are joined as they are folded: one pass over the body.
    folded_.clear();
    for (size_t i = 0; i < rec.Body.size(); ++i) {
        if (i) folded_.append("\r\n");
        if (criteria_.CaseSensitive) {
            folded_.append(rec.Body[i]);
        } else {
            folder_.Append(rec.Body[i], folded_);
        }
    }
    // Without case, folded_ holds the folded body; in a case-sensitive search it holds the raw
    // lines, joined the same way.
    return folded_.find(needle_) != std::string::npos;
}
