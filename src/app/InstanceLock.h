// The running program's hold on its settings folder. One program runs per settings
// folder; the socket a later start hands its request to lies in a folder of its own
// ($XDG_RUNTIME_DIR), which two starts may see differently. The hold on the settings
// folder itself keeps a second program off the folder whatever it sees there, and names
// the socket the holder listens on so that such a start can still hand its request over.
#pragma once

#include <string>

// The name of the lock file in the settings folder.
inline constexpr char kInstanceLockFileName[] = "PR35_Instance.lock";

enum class TInstanceLockState {
    Held,           // this object holds the folder
    HeldByAnother,  // another process (or object) holds it
    Unavailable,    // the file cannot be opened or locked: nothing keeps two programs apart
};

// An advisory lock (flock) on the lock file, held from TryLock until the object is
// destroyed (or the process ends, whatever way). The file is created readable by its
// owner only and never removed, so two starts always lock the same file.
class TInstanceLock {
  public:
    // The lock file of the settings folder `appDir` (with or without a trailing '/').
    explicit TInstanceLock(const std::string& appDir);
    ~TInstanceLock();
    TInstanceLock(const TInstanceLock&) = delete;
    TInstanceLock& operator=(const TInstanceLock&) = delete;

    // Takes the lock unless someone holds it; never waits. Held again when already held.
    TInstanceLockState TryLock();
    // Writes the socket this holder listens on into the file; only while Held.
    void Publish(const std::string& socketPath);
    // The socket the holder wrote, "" when none was written (yet).
    std::string HolderSocket() const;
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
    int fd_ = -1;
    bool held_ = false;
};
