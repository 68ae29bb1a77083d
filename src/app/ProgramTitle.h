// Title texts built from the program's version.
#pragma once

#include <string>

// "Post Rider": the application's own title (tray hint, message boxes).
std::string ApplicationTitle();
// "Halvorn Post Rider v3.56".
std::string ProgramTitle();
// "Halvorn Post Rider v3.56 - [Inbox]" for the mailbox file ".../Inbox.prm".
std::string MailboxTitle(const std::string& mailboxFile);
// "v3.56".
std::string VersionLabel();
// "Post Rider v3.5".
std::string ProgramLineName();
// "Dec 13th, 2026" for "2026-12-13": a date as the About window writes it. Text that is
// not an ISO date is returned as it stands.
std::string ReleaseDateText(const std::string& isoDate);
// The day the About window names beside the version.
inline constexpr char kAboutWindowDate[] = "2000-01-18";
// "v3.56 (Jan 18th, 2000)" for kAboutWindowDate: the version and a day.
std::string AboutVersionText(const std::string& isoDate);
