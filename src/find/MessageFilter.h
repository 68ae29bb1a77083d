// The narrowing of the shown mailbox as the user types: the messages whose subject, sender
// or body hold the text, without case. It runs the search of the find window on its own
// thread (asking the search index first, so a large mailbox narrows at once when the index
// holds it), and a new text ends the search of the text before.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "find/MessageFinder.h"

class TMessageFilter {
  public:
    // Without an index every narrowing reads the mailbox.
    explicit TMessageFilter(std::shared_ptr<IFindIndex> index = nullptr) {
        finder_.SetIndex(std::move(index));
        finder_.SetKeysOnly(true);
    }
    // Set while no narrowing runs.
    void SetIndex(std::shared_ptr<IFindIndex> index) { finder_.SetIndex(std::move(index)); }

    // Starts narrowing the mailbox at `path` to `text`; an empty text narrows nothing
    // (Take gives nullopt at once: every message is shown).
    void Start(const std::string& path, const std::string& text);
    // Ends the narrowing under way, if any.
    void Stop();
    // Whether a narrowing has ended that Take has not given yet.
    bool Ready();
    // The keys of the messages that hold the text, once Ready (nullopt: show every
    // message); then forgotten.
    std::optional<std::unordered_set<std::string>> Take();
    // Mailboxes that could not be read, in the words of the find window.
    const std::vector<std::string>& Errors() const { return errors_; }

  private:
    void Collect();

    TMessageFinder finder_;
    bool running_ = false;
    bool ready_ = false;
    std::optional<std::unordered_set<std::string>> keys_;
    std::vector<std::string> errors_;
};

// "12 of 100,000 messages": what the status bar says of a narrowed list.
std::string FilterCountText(int shown, int total);
