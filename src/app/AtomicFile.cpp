#include "app/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace {

std::string SystemError(const std::string& what, const std::string& path) {
    return what + " '" + path + "': " + std::strerror(errno);
}

std::string DirectoryOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Creates a new file beside `path` that nobody else can have prepared: O_EXCL refuses
// an existing name or a planted symbolic link.
int CreateSibling(const std::string& path, unsigned mode, std::string& tempPath) {
    static thread_local std::mt19937_64 gen{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        tempPath = path + ".tmp" + std::to_string(gen() % 1000000000ULL);
        int fd =
            ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

}  // namespace

void SyncDirectory(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

namespace {

// Writes `data` into a new, flushed file beside `path` and returns its name; throws
// EFileError, leaving nothing behind.
std::string WriteSibling(const std::string& path, std::string_view data, unsigned mode) {
    std::string tempPath;
    int fd = CreateSibling(path, mode, tempPath);
    if (fd < 0) throw EFileError(SystemError("Cannot create a file beside", path));
    ::fchmod(fd, mode);  // the umask must not widen or narrow what was asked for
    bool ok = WriteAll(fd, data) && ::fsync(fd) == 0;
    int savedErrno = errno;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(tempPath.c_str());
        errno = savedErrno;
        throw EFileError(SystemError("Cannot write", path));
    }
    return tempPath;
}

}  // namespace

void WriteFileAtomically(const std::string& path, std::string_view data, unsigned mode) {
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) mode = old.st_mode & 07777;
    const std::string tempPath = WriteSibling(path, data, mode);
    try {
        RenameDurably(tempPath, path);
    } catch (...) {
        ::unlink(tempPath.c_str());
        throw;
    }
}

bool CreateFileAtomically(const std::string& path, std::string_view data, unsigned mode) {
    const std::string tempPath = WriteSibling(path, data, mode);
    const bool made = ::link(tempPath.c_str(), path.c_str()) == 0;
    const int savedErrno = errno;
    ::unlink(tempPath.c_str());
    if (!made && savedErrno == EEXIST) return false;
    errno = savedErrno;
    if (!made) throw EFileError(SystemError("Cannot create", path));
    SyncDirectory(DirectoryOf(path));
    return true;
}

bool WriteNewFile(const std::string& path, std::string_view data, unsigned mode) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
    if (fd < 0) {
        if (errno == EEXIST) return false;
        throw EFileError(SystemError("Cannot create", path));
    }
    bool ok = ::fchmod(fd, mode) == 0 && WriteAll(fd, data);
    int savedErrno = errno;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(path.c_str());
        errno = savedErrno;
        throw EFileError(SystemError("Cannot write", path));
    }
    return true;
}

void SyncFileSystemOf(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    bool ok = fd >= 0 && ::syncfs(fd) == 0;
    int savedErrno = errno;
    if (fd >= 0) ::close(fd);
    errno = savedErrno;
    if (!ok) throw EFileError(SystemError("Cannot flush", path));
}

void RenameDurably(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0) {
        throw EFileError(SystemError("Cannot replace", to));
    }
    SyncDirectory(DirectoryOf(to));
}

namespace {

// Reads the rest of `fd` into the start of `data` (its old content overwritten, its
// memory reused) and returns the count read; `data` may stay longer. A regular file's
// size is known up front, so the bytes are read once into their final place, with no
// growing buffer copied on the way. Closes `fd`.
size_t ReadAllInto(int fd, const std::string& path, std::string& data) {
    struct stat info {};
    const size_t expected =
        ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) ? static_cast<size_t>(info.st_size) : 0;
    // One byte more, so the end shows as a read of 0. Only growth is cleared first:
    // the bytes already there are overwritten by the read.
    if (data.size() < expected + 1) data.resize(expected + 1);
    size_t used = 0;
    for (;;) {
        if (used == data.size()) data.resize(used * 2 + 65536);
        const ssize_t n = ::read(fd, data.data() + used, data.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int savedErrno = errno;
            ::close(fd);
            errno = savedErrno;
            throw EFileError(SystemError("Cannot read", path));
        }
        if (n == 0) break;
        used += static_cast<size_t>(n);
    }
    ::close(fd);
    return used;
}

}  // namespace

std::string ReadFileIfExists(const std::string& path, bool& found) {
    found = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return {};
        throw EFileError(SystemError("Cannot open", path));
    }
    found = true;
    std::string data;
    data.resize(ReadAllInto(fd, path, data));
    return data;
}

std::string_view ReadWholeFileInto(const std::string& path, std::string& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EFileError(SystemError("Cannot open", path));
    const size_t count = ReadAllInto(fd, path, buffer);
    return std::string_view(buffer.data(), count);
}

std::string ReadWholeFile(const std::string& path) {
    bool found = false;
    std::string data = ReadFileIfExists(path, found);
    if (!found) {
        errno = ENOENT;
        throw EFileError(SystemError("Cannot open", path));
    }
    return data;
}
