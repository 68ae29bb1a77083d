/*
 * Implements the file layer of the engine: error texts, opening that accepts only regular files,
 * owned descriptors, nameless working files, whole positioned reads and writes, and copies between
 * descriptors. A working file is made nameless in the container's directory, or in a per-user
 * private folder when that fails. ReadAt and WriteAt loop over pread and pwrite until every byte
 * has moved. CopyRange tries copy_file_range and hands whatever remains to a buffered copy.
 * Failures come back as false with errno, which callers turn into EQDBFileError through
 * ThrowQdbFileError.
 */
#include "qdb/QdbFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <random>
#include <vector>

#include "qdb/QdbErrors.h"

// Only the first "%s" is replaced, and a pattern without one comes back unchanged; for example,
// "Could not find the file %s" with "/a/b" gives "Could not find the file /a/b".
std::string QdbText(const char* pattern, const std::string& value) {
    std::string text = pattern;
    auto at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

// Several errno values share one text, so EROFS is reported as in use and EIO as a full disk; any
// value not listed shows its number through kUnidentified.
void ThrowQdbFileError(int err, const std::string& path) {
    using namespace qdbmsg;
    switch (err) {
        case ENOENT:
            throw EQDBFileError(QdbText(kNotFound, path));
        case ENOTDIR:
        case ENODEV:
        case ENXIO:
        case ENOMEDIUM:
            throw EQDBFileError(kNotReady);
        case EMFILE:
        case ENFILE:
            throw EQDBFileError(kNoHandles);
        case EACCES:
        case EPERM:
        case EBUSY:
        case ETXTBSY:
        case EROFS:
            throw EQDBFileError(QdbText(kInUse, path));
        case EISDIR:
            throw EQDBFileError(QdbText(kIsFolder, path));
        case ELOOP:
            throw EQDBFileError(QdbText(kIsLink, path));
        case ENOSPC:
        case EDQUOT:
        case EIO:
        case EFBIG:
            throw EQDBFileError(kDiskFull);
        default:
            throw EQDBFileError(QdbText(kUnidentified, std::to_string(err)));
    }
}

void RequireRegularFile(unsigned mode, const std::string& path) {
    using namespace qdbmsg;
    if (S_ISREG(mode)) return;
    const char* text = S_ISDIR(mode)                    ? kIsFolder
                       : S_ISFIFO(mode)                 ? kIsPipe
                       : S_ISSOCK(mode)                 ? kIsSocket
                       : S_ISCHR(mode) || S_ISBLK(mode) ? kIsDevice
                       : S_ISLNK(mode)                  ? kIsLink
                                                        : kNotAFile;
    throw EQDBFileError(QdbText(text, path));
}

int OpenRegularFile(const std::string& path, int flags, unsigned mode) {
    // O_NONBLOCK keeps the open from waiting on a named pipe or a device; it is cleared again
    // below, once the file is known to be regular.
    TFd fd(::open(path.c_str(), flags | O_CLOEXEC | O_NONBLOCK, mode));
    if (!fd) return -1;
    struct stat st {};
    // On a failed fstat the TFd destructor closes the descriptor, and errno is left from fstat for
    // the caller.
    if (::fstat(fd.get(), &st) != 0) return -1;
    // On a wrong file kind this throws, and the descriptor is closed while the exception unwinds.
    RequireRegularFile(st.st_mode, path);
    // Reads and writes of the file wait as usual.
    const int status = ::fcntl(fd.get(), F_GETFL);
    if (status == -1 || ::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) return -1;
    // Ownership passes to the caller, who must close the returned descriptor.
    return fd.release();
}

TFd::~TFd() {
    if (fd_ >= 0) ::close(fd_);
}

TFd& TFd::operator=(TFd&& other) noexcept {
    if (this != &other) {
        // The self-assignment guard keeps a descriptor from being closed and then kept.
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

namespace {

std::string DirectoryOf(const std::string& path) {
    auto slash = path.rfind('/');
    // "mail" gives ".", "/mail" gives "/" and "a/b/mail" gives "a/b".
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Nameless when the file system allows it; otherwise an exclusive name removed at once.
int CreateNamelessIn(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // EOPNOTSUPP or EISDIR means nameless files are not available here, so a named file is tried;
    // any other failure, such as EACCES, returns -1 so the caller can use the private folder.
    if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR)) return fd;
    static thread_local std::mt19937_64 gen{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A random number below 10^12 names the file, and up to 100 names are tried while each one
        // already exists.
        std::string name = dir + "/QDB" + std::to_string(gen() % 1000000000000ULL);
        fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::unlink(name.c_str());
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// A folder only this user can enter; refused when someone else owns or can open it.
std::string PrivateFolder() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    std::string base = cache && *cache ? cache
                       : home && *home ? std::string(home) + "/.cache"
                                       : "/tmp";
    // The results of mkdir are ignored; the lstat check below alone decides whether the folder is
    // used.
    std::string dir = base + "/postrider-" + std::to_string(::geteuid());
    ::mkdir(base.c_str(), 0700);
    ::mkdir(dir.c_str(), 0700);
    struct stat st {};
    // lstat is used so that a symbolic link at that name is refused; the folder must belong to
    // this user and have no group or other permission bits.
    if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid() ||
        (st.st_mode & 077) != 0) {
        return {};
    }
    return dir;
}

}  // namespace

TFd CreateWorkingFile(const std::string& containerPath) {
    int fd = CreateNamelessIn(DirectoryOf(containerPath));
    if (fd < 0) {
        std::string privateDir = PrivateFolder();
        // An empty result means the private folder was refused, and the -1 stands.
        if (!privateDir.empty()) fd = CreateNamelessIn(privateDir);
    }
    if (fd < 0) throw EQDBIndexError(qdbmsg::kNoTempFile);
    ::fchmod(fd, 0600);
    return TFd(fd);
}

namespace {

// Repeats a positioned read or write until all n bytes are done; a call that moves no
// byte fails with `stuckErrno` (end of file, or a device that takes nothing).
template <typename Call, typename Byte>
bool WholeTransfer(Call call, int fd, Byte* at, size_t n, int64_t offset, int stuckErrno) {
    while (n > 0) {
        ssize_t moved = call(fd, at, n, offset);
        if (moved < 0 && errno == EINTR) continue;
        if (moved <= 0) {
            // A zero-byte transfer cannot progress: pread at end of file reports EIO and pwrite
            // reports ENOSPC.
            if (moved == 0) errno = stuckErrno;
            return false;
        }
        // A partial transfer advances all three values; for n = 10 and 4 moved, the next call asks
        // for 6 bytes at offset + 4.
        at += moved;
        n -= static_cast<size_t>(moved);
        offset += moved;
    }
    return true;
}

}  // namespace

bool ReadAt(int fd, void* buffer, size_t n, int64_t offset) {
    return WholeTransfer(::pread, fd, static_cast<char*>(buffer), n, offset, EIO);
}

bool WriteAt(int fd, const void* buffer, size_t n, int64_t offset) {
    return WholeTransfer(::pwrite, fd, static_cast<const char*>(buffer), n, offset, ENOSPC);
}

namespace {

bool CopyThroughBuffer(int from, int64_t fromOffset, int to, int64_t toOffset, int64_t n) {
    if (n <= 0) return true;
    // The buffer is at most 1 MiB and no larger than the copy, so n = 300 gets 300 bytes.
    std::vector<char> buffer(static_cast<size_t>(std::clamp<int64_t>(n, 1, 1 << 20)));
    while (n > 0) {
        size_t chunk = static_cast<size_t>(std::min<int64_t>(n, int64_t(buffer.size())));
        if (!ReadAt(from, buffer.data(), chunk, fromOffset) ||
            !WriteAt(to, buffer.data(), chunk, toOffset)) {
            return false;
        }
        fromOffset += int64_t(chunk);
        toOffset += int64_t(chunk);
        n -= int64_t(chunk);
    }
    return true;
}

}  // namespace

bool CopyRange(int from, int64_t fromOffset, int to, int64_t toOffset, int64_t n) {
    while (n > 0) {
        // The kernel advances in and out itself, so they are reset from the tracked offsets on
        // each round.
        loff_t in = fromOffset, out = toOffset;
        ssize_t copied = ::copy_file_range(from, &in, to, &out, static_cast<size_t>(n), 0);
        if (copied < 0 && errno == EINTR) continue;
        if (copied <= 0) {
            // A short source leaves n above zero, and the buffered copy then fails with EIO from
            // ReadAt.
            if (copied == 0) break;  // the source ended early: the fallback reports it
            // These errors mean the kernel copy is not possible here, so the buffered copy takes
            // over from where it stopped.
            if (errno == EXDEV || errno == EINVAL || errno == EOPNOTSUPP || errno == ENOSYS) break;
            return false;
        }
        fromOffset += copied;
        toOffset += copied;
        n -= copied;
    }
    // With n at zero this returns true at once.
    return CopyThroughBuffer(from, fromOffset, to, toOffset, n);
}

int64_t FileSizeOf(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return -1;
    return st.st_size;
}
