#include "app/ProgramTitle.h"

#include "app/Utils.h"
#include "app/Version.h"

std::string VersionLabel() { return std::string("v") + kProgramVersion; }

std::string ProgramTitle() { return "Halvorn Post Rider " + VersionLabel(); }

std::string MailboxTitle(const std::string& mailboxFile) {
    const std::string name = mailboxFile.substr(mailboxFile.find_last_of('/') + 1);
    return ProgramTitle() + " - [" + RemoveExtension(name) + "]";
}

std::string ProgramLineName() { return std::string("Post Rider v") + kProgramLine; }
