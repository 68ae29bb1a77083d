// A stand-in for the desktop's opener (xdg-open) first on PATH while it lives, for tests of
// what a window does when a file is handed to the desktop.
#pragma once

#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "app/Locations.h"
#include "support/TempDir.h"

class StandInOpener {
  public:
    StandInOpener() : path_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        ForceDirectories(dir_.file("bin"));
        setenv("PATH", (dir_.file("bin") + ":" + path_).c_str(), 1);
    }
    ~StandInOpener() { setenv("PATH", path_.c_str(), 1); }
    StandInOpener(const StandInOpener&) = delete;
    StandInOpener& operator=(const StandInOpener&) = delete;

    // The opener runs `body` as a shell script ("$1" is the file; "exit 3": nothing can
    // open files of its kind).
    void Runs(const std::string& body) {
        const std::string opener = dir_.file("bin/xdg-open");
        WriteTestFile(opener, "#!/bin/sh\n" + body + "\n");
        ::chmod(opener.c_str(), 0755);
    }

  private:
    TempDir dir_;
    std::string path_;
};
