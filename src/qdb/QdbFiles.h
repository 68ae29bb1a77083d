// File plumbing of the item database: owned descriptors, private working files, exact
// reads and writes, section copies, and the engine's failure texts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Failure texts; "%s" stands for the container's full path.
namespace qdbmsg {
inline constexpr char kNotValid[] = "The file %s is not a valid QDB file";
inline constexpr char kInvalidPassword[] = "The password you have provided is invalid";
inline constexpr char kCannotExtend[] = "Unable to extend the file %s";
inline constexpr char kNoTempFile[] = "Could not create a necessary temporary file";
inline constexpr char kNoIndexMemory[] = "Not enough memory to extend the index to %s";
inline constexpr char kNoFile[] = "Illegal operation - no file assigned";
inline constexpr char kReadOnly[] = "%s is marked as read-only";
inline constexpr char kEmpty[] = "File %s is empty";
inline constexpr char kOutOfBounds[] = "The list index is out of bounds";
inline constexpr char kDuplicate[] = "Duplicate keys are not allowed";
inline constexpr char kNoCompressMemory[] = "Insufficient memory to compress or expand";
inline constexpr char kNotFound[] = "Could not find the file %s";
inline constexpr char kNotReady[] = "The drive you are trying to access is not ready";
inline constexpr char kNoHandles[] = "No more file handles are available";
inline constexpr char kInUse[] = "The file %s seems to be in use by another program";
inline constexpr char kDiskFull[] = "The drive is full";
inline constexpr char kUnidentified[] = "Unidentified problem -  %s";
inline constexpr char kBadKey[] = "The key '%s' cannot be stored (1 to 255 bytes, no zero byte)";
}  // namespace qdbmsg

// The text with its first "%s" replaced by `value`.
std::string QdbText(const char* pattern, const std::string& value);
// Throws EQDBFileError with the text for system error `err` on `path`.
[[noreturn]] void ThrowQdbFileError(int err, const std::string& path);

// An owned file descriptor, closed on destruction.
class TFd {
  public:
    TFd() = default;
    explicit TFd(int fd) : fd_(fd) {}
    ~TFd();
    TFd(TFd&& other) noexcept : fd_(other.release()) {}
    TFd& operator=(TFd&& other) noexcept;
    int get() const { return fd_; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    explicit operator bool() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

// A new, nameless file for working data, readable by its owner only: created in the
// container's directory when possible (so copies stay on one file system), else in the
// user's private folder. Nobody else can open it, and the system removes it when the
// descriptor is closed or the process dies. Throws EQDBIndexError (kNoTempFile).
TFd CreateWorkingFile(const std::string& containerPath);

// Whole reads and writes at an offset; false with errno set on failure or short read.
bool ReadAt(int fd, void* buffer, size_t n, int64_t offset);
bool WriteAt(int fd, const void* buffer, size_t n, int64_t offset);
// Copies n bytes between descriptors inside the kernel where it can; false with errno.
bool CopyRange(int from, int64_t fromOffset, int to, int64_t toOffset, int64_t n);
// Size of an open file, or -1 with errno.
int64_t FileSizeOf(int fd);
