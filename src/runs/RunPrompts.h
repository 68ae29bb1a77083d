// The questions the fetch and send runs ask while they work. The windows implement
// them with dialogs; the command line answers from its options or refuses.
#pragma once

#include <cstdint>
#include <string>

// The answer of the size-limit prompt; closing the dialog otherwise is SkipIt.
enum class TSizeLimitChoice { SkipIt, Fetch, EraseFromServer };

// What the size-limit prompt shows of one message.
struct TExceedingSizeInfo {
    int LimitKB = 0;
    std::string From;
    std::string Subject;
    std::string SendTo;
    std::string Date;
    int64_t SizeBytes = 0;
};

class IRunPrompter {
  public:
    virtual ~IRunPrompter() = default;
    // The POP3 password of an account that has none stored ("POP3 Prompt"). True with
    // `password` filled when the user entered one; it is used for this run only.
    virtual bool AskPop3Password(const std::string& account, std::string& password) = 0;
    // The size-limit prompt for a message larger than the limit.
    virtual TSizeLimitChoice AskExceedingSize(const TExceedingSizeInfo& info) = 0;
};

// Refuses every question: no password, skip every large message.
class CautiousRunPrompter : public IRunPrompter {
  public:
    bool AskPop3Password(const std::string&, std::string&) override { return false; }
    TSizeLimitChoice AskExceedingSize(const TExceedingSizeInfo&) override {
        return TSizeLimitChoice::SkipIt;
    }
};

// Whether the program works offline, and the way back online. Null means online.
class IOnlineState {
  public:
    virtual ~IOnlineState() = default;
    virtual bool WorksOffline() const = 0;
    // Asks the user whether to go online; on Yes the program goes online and this
    // returns true.
    virtual bool AskGoOnline() = 0;
};

// Texts of the two prompts, for whoever shows them.
// "Password for 'NAME'"
std::string Pop3PromptTitle(const std::string& account);
inline constexpr char kPop3PromptCaption[] = "POP3 Prompt";
inline constexpr char kPop3PromptDescription[] =
    "You haven't specified a pop3 password for this account, you must enter one now.";
// "The following message exceeds the threshold size (500 KB)"
std::string ExceedingSizeTitle(int limitKB);
// "614400 (600 KB)"
std::string ExceedingSizeText(int64_t bytes);
