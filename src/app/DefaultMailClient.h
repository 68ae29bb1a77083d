// The start-up check that the program is the desktop's mail client.
#pragma once

#include <string>

#include "app/Desktop.h"

struct AppDirSources;
struct XdgDirs;

inline constexpr char kDefClientQuestion[] =
    "Post Rider is currently not your default Mail Client. Would you like to register it as "
    "the default one?";
inline constexpr char kDefClientDontAsk[] = "&Dont ask me this again";

// The settings folder a registration must pass on to the desktop entries: `appDir` when
// a start without "--home" and without POSTRIDER_HOME (as the desktop starts the
// program) would find another folder from `sources`, else "" (nothing to pass).
std::string RegistrationHome(const std::string& appDir, AppDirSources sources);

// Unless "Options"/"VerifyDefClient" is false or the program file `program` on the
// settings folder `home` (see RegistrationHome) already handles mailto: links, asks
// whether to register it. A checked "don't ask" box writes "VerifyDefClient" false
// whatever the answer; Yes registers (RegisterMailClient). A failure to register is
// reported; start-up goes on.
void VerifyDefaultMailClient(IPrompter& prompter, const XdgDirs& dirs, const std::string& program,
                             const std::string& home = "");
