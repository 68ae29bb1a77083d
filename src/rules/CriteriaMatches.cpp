/*
 * Tests one rule condition against one message field, and builds the words, captions and sentences
 * that describe rules. CriteriaFieldText picks the field's text, CriteriaMatches compares it
 * without regard to letter case, and DescribeRule joins the Word functions into one sentence. The
 * remaining helpers format quoted texts and mailbox names for those sentences.
 */
#include "rules/CriteriaMatches.h"

#include "app/Utils.h"
#include "store/cPR3Message.h"

bool CriteriaMatches(int criteriaType, const std::string& criteria, const std::string& fieldText) {
    // Both sides are lowered before any comparison. So the criteria "Offer" against the subject
    // "Big OFFER" gives true for Contains and false for Is.
    const std::string c = LowerCase(criteria);
    const std::string f = LowerCase(fieldText);
    switch (criteriaType) {
        case ctIs:
            return c == f;
        case ctIsNot:
            return c != f;
        case ctContains:
            return f.find(c) != std::string::npos;
        case ctDoesNotContain:
            return f.find(c) == std::string::npos;
        default:
            return false;
    }
}

std::string CriteriaFieldText(const cPR3Message& message, int criteriaField) {
    switch (criteriaField) {
        case cfAuthor:
            return message.From;
        case cfSubject:
            return message.Subject;
        case cfRecipient:
            return message.SendTo;
        case cfSender:
            return message.Sender;
        case cfCC:
            return message.CC;
        case cfAccount:
            return message.Account;
        case cfBody: {
            std::string body;
            // Each line gets CR LF after it, so a body of "a" and "b" tests as "a\r\nb\r\n". An Is
            // rule on the body therefore has to include the final CR LF.
            for (const auto& line : message.Body) body += line + "\r\n";
            return body;
        }
        case cfAuthorAddress:
            return message.FromEmail;
        default:
            return {};
    }
}

std::string CriteriaTypeWord(int criteriaType) {
    static const char* const kWords[] = {"is", "is not", "contains", "does not contain"};
    // The bounds match ctIs to ctDoesNotContain. Any other value gives an empty word instead of an
    // index outside the table.
    return (criteriaType >= 0 && criteriaType <= 3) ? kWords[criteriaType] : "";
}

std::string CriteriaFieldWord(int criteriaField, bool incoming) {
    // Slot 5 stays empty because cfAccount is answered before the table is used, with a word that
    // depends on the rule's direction.
    static const char* const kWords[] = {"AUTHOR",   "SUBJECT", "RECIPIENT", "\"SENDER\" FIELD",
                                         "CC FIELD", "",        "BODY",      "AUTHOR'S ADDRESS"};
    if (criteriaField == cfAccount) {
        return incoming ? "ACCOUNT ON WHICH IT WAS RECEIVED" : "ACCOUNT ON WHICH IT WAS SENT";
    }
    return (criteriaField >= 0 && criteriaField < kCriteriaFieldCount) ? kWords[criteriaField] : "";
}

std::string CriteriaTypeCaption(int criteriaType) {
    static const char* const kCaptions[] = {"Is", "Is not", "Contains", "Doesn't contain"};
    return (criteriaType >= 0 && criteriaType <= 3) ? kCaptions[criteriaType] : "";
}

std::string CriteriaFieldCaption(int criteriaField, bool incoming) {
    static const char* const kCaptions[] = {"Author",   "Subject", "Recipient", "\"Sender\" field",
                                            "CC field", "",        "Body",      "Author's address"};
    if (criteriaField == cfAccount) {
        return incoming ? "Account with which it was received" : "Account with which it was sent";
    }
    return (criteriaField >= 0 && criteriaField < kCriteriaFieldCount) ? kCaptions[criteriaField]
                                                                       : "";
}

std::string DescribeRule(int criteriaField, int criteriaType, const std::string& criteria,
                         bool incoming, const std::string& actionText) {
    // An unknown field or type gives an empty word, which leaves a double space in the sentence.
    return "If the " + CriteriaFieldWord(criteriaField, incoming) + " " +
           CriteriaTypeWord(criteriaType) + " " + criteria + " then " + actionText;
}

// Doubling keeps an inner quote from ending the text: it's becomes 'it''s'.
std::string QuotedText(const std::string& text) { return "'" + ReplaceAll(text, "'", "''") + "'"; }

std::string FileNameOf(const std::string& path) { return path.substr(LastCharPos('/', path)); }

std::string MailboxNameOf(const std::string& path) { return RemoveExtension(FileNameOf(path)); }
