// The test shared by incoming and outgoing rules: one comparison on one message field.
#pragma once

#include <string>

struct cPR3Message;

// Criteria types (a rule's "CriteriaType").
enum : int { ctIs = 0, ctIsNot = 1, ctContains = 2, ctDoesNotContain = 3 };
// Criteria fields (a rule's "CriteriaField").
enum : int {
    cfAuthor = 0,
    cfSubject = 1,
    cfRecipient = 2,
    cfSender = 3,
    cfCC = 4,
    cfAccount = 5,
    cfBody = 6,
    // The bare address of the author, whatever display name the message carries. Files
    // written by older versions never hold it; they read it as a field they do not know.
    cfAuthorAddress = 7,
};
inline constexpr int kCriteriaFieldCount = 8;

// Compares `criteria` with `fieldText` after lowering the letters A to Z of both (no other
// character changes case). Is: equal; IsNot: different; Contains: `criteria` occurs in
// `fieldText` (an empty criteria occurs everywhere); DoesNotContain: it does not. Any
// other type: false.
bool CriteriaMatches(int criteriaType, const std::string& criteria, const std::string& fieldText);

// The text a field tests: From, Subject, SendTo, Sender, CC, Account, the body with every
// line followed by CR LF, or FromEmail. A field outside 0..7 tests an empty text.
std::string CriteriaFieldText(const cPR3Message& message, int criteriaField);

// The words of a rule's description sentence: "is", "is not", "contains", "does not
// contain"; "AUTHOR", "SUBJECT", … with the account word of incoming ("RECEIVED") or
// outgoing ("SENT") rules. An unknown value gives an empty word.
std::string CriteriaTypeWord(int criteriaType);
std::string CriteriaFieldWord(int criteriaField, bool incoming);

// The texts of the rule editor's lists: "Is", "Is not", "Contains", "Doesn't contain";
// "Author", "Subject", … with the account text of incoming ("received") or outgoing
// ("sent") rules. An unknown value gives an empty text.
std::string CriteriaTypeCaption(int criteriaType);
std::string CriteriaFieldCaption(int criteriaField, bool incoming);

// "If the <field> <type> <criteria> then <action>".
std::string DescribeRule(int criteriaField, int criteriaType, const std::string& criteria,
                         bool incoming, const std::string& actionText);

// `text` in single quotes, an embedded single quote doubled.
std::string QuotedText(const std::string& text);
// A mailbox's name as descriptions show it: the file name of `path` without extension.
std::string MailboxNameOf(const std::string& path);
// The file name of `path` without its folder.
std::string FileNameOf(const std::string& path);
