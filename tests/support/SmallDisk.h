// A small file system of its own (tmpfs) mounted at a folder, for a disk that fills;
// unmounted at the end. Mounting needs the right to mount: where it is missing the
// disk is not mounted and a test skips.
#pragma once

#include <sys/mount.h>

#include <filesystem>
#include <fstream>
#include <string>

class SmallDisk {
  public:
    SmallDisk(const std::string& path, size_t bytes) : path_(path) {
        std::filesystem::create_directories(path);
        const std::string size = "size=" + std::to_string(bytes);
        mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, size.c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    // Takes every byte still free with the file `name` in the disk's folder.
    void Fill(const std::string& name = "filler") const {
        std::ofstream out(path_ + "/" + name, std::ios::binary | std::ios::app);
        const std::string block(4096, 'f');
        while (out.write(block.data(), static_cast<std::streamsize>(block.size())) && out.flush()) {
        }
    }

  private:
    std::string path_;
    bool mounted_ = false;
};
