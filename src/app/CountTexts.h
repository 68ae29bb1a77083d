// Texts that carry a count, with the noun in the singular for one.
#pragma once

#include <string>

// " A total of 3 messages, 1 unread." / " A total of 1 message, 0 unread."
std::string MessageCountsText(int total, int unread);
// "3 new emails" / "1 new email"
std::string NewEmailsText(int count);
