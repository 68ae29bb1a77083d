/*
 * Builds the titles and texts of the POP3 password and size-limit prompts.
 */
#include "runs/RunPrompts.h"

std::string Pop3PromptTitle(const std::string& account) { return "Password for '" + account + "'"; }

std::string ExceedingSizeTitle(int limitKB) {
    return "The following message exceeds the threshold size (" + std::to_string(limitKB) + " KB)";
}

std::string ExceedingSizeText(int64_t bytes) {
    // Integer division truncates, so 1535 bytes show as 1 KB.
    return std::to_string(bytes) + " (" + std::to_string(bytes / 1024) + " KB)";
}
