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
inline constexpr char kFoldFailed[] = "%s could not be rewritten with its recent changes: ";
inline constexpr char kFoldLater[] =
    ". They are safe in %s and are written into the mailbox later; free some disk space";
inline constexpr char kIsFolder[] = "%s is a folder, not a file";
inline constexpr char kIsLink[] = "%s is a symbolic link that is not followed";
inline constexpr char kNotAFile[] = "%s is not a file";
inline constexpr char kIsPipe[] = "%s is a named pipe, not a file";
inline constexpr char kIsSocket[] = "%s is a socket, not a file";
inline constexpr char kIsDevice[] = "%s is a device, not a file";
}  // namespace qdbmsg

// Adds `text` to what an engine has to tell, one report a line.
inline void AddNotice(std::string& notice, const std::string& text) {
    notice = notice.empty() ? text : notice + "\n" + text;
}

// The text with its first "%s" replaced by `value`.
std::string QdbText(const char* pattern, const std::string& value);
// Throws EQDBFileError with the text for system error `err` on `path`.
[[noreturn]] void ThrowQdbFileError(int err, const std::string& path);
// Throws EQDBFileError naming what `path` is unless `mode` (from stat) is a regular file:
// a folder, a named pipe (whose open would wait for a writer forever), a device.
void RequireRegularFile(unsigned mode, const std::string& path);
// Opens `path` without ever waiting on a pipe or a device and refuses anything that is not
// a regular file; `flags` are added to O_CLOEXEC | O_NONBLOCK. Returns -1 with errno for
// a failed open (ENOENT among them); throws EQDBFileError for a file of the wrong kind.
int OpenRegularFile(const std::string& path, int flags, unsigned mode = 0);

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
