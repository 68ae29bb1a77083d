// Title texts built from the program's version.
#pragma once

#include <string>

// "Halvorn Post Rider v3.56".
std::string ProgramTitle();
// "Halvorn Post Rider v3.56 - [Inbox]" for the mailbox file ".../Inbox.prm".
std::string MailboxTitle(const std::string& mailboxFile);
// "v3.56".
std::string VersionLabel();
// "Post Rider v3.5".
std::string ProgramLineName();
