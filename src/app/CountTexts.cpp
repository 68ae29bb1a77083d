/*
 * Builds the count texts from one helper that adds "s" to the noun for every count but 1, so 0 and
 * 2 both read plural.
 */
#include "app/CountTexts.h"

namespace {

std::string Counted(int count, const char* noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

}  // namespace

std::string MessageCountsText(int total, int unread) {
    return " A total of " + Counted(total, "message") + ", " + std::to_string(unread) + " unread.";
}

std::string NewEmailsText(int count) { return Counted(count, "new email"); }
