// The desktop side of IShell: sounds, addresses and programs.
#pragma once

#include "app/Desktop.h"

// Plays sounds with the first desktop sound player found (pw-play, paplay, aplay) in
// a detached process, so nothing waits and a missing player or audio device only
// means silence. Addresses go to the desktop's default handler; programs are started
// detached, each argument passed as one argument.
class DesktopShell : public IShell {
  public:
    void PlaySoundFile(const std::string& file) override;
    void OpenWithDefaultHandler(const std::string& address) override;
    void StartProgram(const std::string& program,
                      const std::vector<std::string>& arguments) override;
};
