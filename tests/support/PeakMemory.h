// The most memory the process held at once since a mark: a bound on what a piece of work
// holds that means something in every build. An address-space limit (RLIMIT_AS) does not:
// the address sanitizer reserves terabytes up front. Resident memory does not either under
// the sanitizer, whose quarantine keeps freed blocks resident. So:
// - with the address sanitizer, the live heap bytes, counted by its allocation hooks;
// - otherwise the kernel's peak resident size (VmHWM), reset at the mark after the
//   allocator gave its free memory back.
#pragma once

#include <atomic>
#include <cstddef>
#include <fstream>
#include <string>

#if !defined(__SANITIZE_ADDRESS__)
#include <malloc.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
size_t __sanitizer_get_allocated_size(const volatile void* p);
}
#endif

class PeakMemory {
  public:
    // Starts a measure. False where none can be had (the rise then means nothing).
    bool Mark() {
#if defined(__SANITIZE_ADDRESS__)
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
        base_ = static_cast<size_t>(Live().load());
        Peak().store(Live().load());
        return installed;
#else
        // Freed heap memory stays resident and would be reused unseen: give it back first.
        ::malloc_trim(0);
        std::ofstream clear("/proc/self/clear_refs");
        clear << "5";
        clear.close();
        if (!clear) return false;
        base_ = Field("VmRSS:");
        return base_ > 0 && Field("VmHWM:") <= base_ + (1 << 20);
#endif
    }
    // How far the memory held rose above its level at Mark, at its highest, in bytes.
    size_t RiseBytes() const {
#if defined(__SANITIZE_ADDRESS__)
        const size_t peak = static_cast<size_t>(Peak().load());
#else
        const size_t peak = Field("VmHWM:");
#endif
        return peak > base_ ? peak - base_ : 0;
    }

  private:
#if defined(__SANITIZE_ADDRESS__)
    static std::atomic<long long>& Live() {
        static std::atomic<long long> live{0};
        return live;
    }
    static std::atomic<long long>& Peak() {
        static std::atomic<long long> peak{0};
        return peak;
    }
    static void OnMalloc(const volatile void*, size_t size) {
        const long long now = Live() += static_cast<long long>(size);
        long long seen = Peak().load();
        while (now > seen && !Peak().compare_exchange_weak(seen, now)) {
        }
    }
    static void OnFree(const volatile void* p) {
        Live() -= static_cast<long long>(__sanitizer_get_allocated_size(p));
    }
#else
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
#endif
    size_t base_ = 0;
};
