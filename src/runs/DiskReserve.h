// Disk room held back while a send run sends. When the disk fills during a message, the
// mark that the server accepted it must still be written, or the next run sends it
// again: the room is given back just before that write is tried once more.
//
// The room is an unnamed file (O_TMPFILE) in the mailbox's folder, so the system frees
// it when the process ends, however it ends, and no stray file is left behind.
#pragma once

#include <cstdint>
#include <string>

class TDiskReserve {
  public:
    TDiskReserve() = default;
    ~TDiskReserve();
    TDiskReserve(const TDiskReserve&) = delete;
    TDiskReserve& operator=(const TDiskReserve&) = delete;

    // Holds at least `bytes` in the folder `dir` (room held in another folder is given
    // back first). False, holding nothing, when the folder has not that much room. A
    // file system that cannot hold room this way counts as having it.
    bool Hold(const std::string& dir, int64_t bytes);
    // Gives the room back; true when any was held.
    bool Release();

  private:
    int fd_ = -1;
    std::string dir_;
    int64_t size_ = 0;
};
