// The most resident memory the process held since a mark, from /proc: a bound on what a
// piece of work holds at once that also means something under the address sanitizer,
// whose huge virtual reservations make an address-space limit (RLIMIT_AS) useless.
#pragma once

#include <cstddef>
#include <fstream>
#include <string>

class PeakMemory {
  public:
    // Resets the kernel's peak to the present resident size. False where the kernel
    // does not allow it (the measure then means nothing).
    bool Mark() {
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        clear.close();
        if (!clear) return false;
        base_ = Field("VmRSS:");
        return base_ > 0 && Field("VmHWM:") <= base_ + (1 << 20);
    }
    // How far the peak rose above the resident size at Mark, in bytes.
    size_t RiseBytes() const {
        const size_t peak = Field("VmHWM:");
        return peak > base_ ? peak - base_ : 0;
    }

  private:
    static size_t Field(const std::string& name) {
        std::ifstream status("/proc/self/status");
        std::string key;
        size_t kb = 0;
        while (status >> key) {
            if (key == name && status >> kb) return kb * 1024;
            status.ignore(1 << 16, '\n');
        }
        return 0;
    }
    size_t base_ = 0;
};
