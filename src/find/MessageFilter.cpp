/*
 * Drives a keys-only TMessageFinder over one mailbox and gathers its finds into a key set on the
 * caller's thread. Start launches the search and Ready polls it through Collect. Take hands the
 * keys over once the search has finished, and Stop abandons one under way. FilterCountText formats
 * the count shown for the narrowed list.
 */
#include "find/MessageFilter.h"

#include <utility>

void TMessageFilter::Start(const std::string& path, const std::string& text) {
    Stop();
    errors_.clear();
    // An empty text leaves keys_ as nullopt, which Take reports as "show every message".
    keys_.reset();
    if (text.empty()) {
        ready_ = true;
        return;
    }
    keys_.emplace();
    running_ = true;
    ready_ = false;
    // Subject, sender and body are searched without case, over a single mailbox whose caption is
    // its path.
    finder_.Start({text, true, true, true, false}, {{path, path, 0}});
}

void TMessageFilter::Stop() {
    if (!running_) return;
    finder_.Stop();
    finder_.Wait();
    running_ = false;
    ready_ = false;
}

bool TMessageFilter::Ready() {
    if (running_) Collect();
    return ready_;
}

void TMessageFilter::Collect() {
    TFindProgress progress = finder_.Take();
    for (TFoundMessage& found : progress.Found) keys_->insert(std::move(found.Key));
    errors_.insert(errors_.end(), progress.Errors.begin(), progress.Errors.end());
    // A protected mailbox asks for no password here: the list shows it already.
    if (progress.PasswordWanted) finder_.AnswerPassword(std::nullopt);
    // Finds taken before the end accumulate in keys_; ready_ turns true only once the finder
    // reports Finished.
    if (!progress.Finished) return;
    finder_.Wait();
    running_ = false;
    ready_ = true;
}

std::optional<std::unordered_set<std::string>> TMessageFilter::Take() {
    ready_ = false;
    return std::exchange(keys_, std::nullopt);
}

namespace {

std::string Grouped(int n) {
    std::string digits = std::to_string(n);
    // Commas go in from the right every three digits: 1234567 first gives "1234,567", then
    // "1,234,567".
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) digits.insert(at, ",");
    return digits;
}

}  // namespace

std::string FilterCountText(int shown, int total) {
    return Grouped(shown) + " of " + Grouped(total) + (total == 1 ? " message" : " messages");
}
