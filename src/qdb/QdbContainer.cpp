#include "qdb/QdbContainer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <vector>

#include "app/AtomicFile.h"
#include "qdb/QdbCipher.h"
#include "qdb/QdbErrors.h"
#include "qdb/QdbFormat.h"
#include "qdb/QdbLock.h"

using namespace qdbf;

namespace {

void AppendInt(std::string& out, int32_t value) {
    auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}

int32_t ReadInt(const unsigned char* at) {
    return static_cast<int32_t>(uint32_t{at[0]} | uint32_t{at[1]} << 8 | uint32_t{at[2]} << 16 |
                                uint32_t{at[3]} << 24);
}

[[noreturn]] void ThrowNotValid(const std::string& path) {
    throw EQDBFileError(QdbText(qdbmsg::kNotValid, path));
}

// Copies a section piece by piece, enciphering each piece on its own when `key` is given.
bool CopySection(int from, int64_t fromOffset, int to, int64_t toOffset, int64_t length,
                 const TQDBKey* key) {
    if (!key) return CopyRange(from, fromOffset, to, toOffset, length);
    std::vector<uint8_t> piece(SectionPieceSize(length));
    for (int64_t done = 0; done < length;) {
        size_t n = static_cast<size_t>(std::min<int64_t>(int64_t(piece.size()), length - done));
        if (!ReadAt(from, piece.data(), n, fromOffset + done)) return false;
        CipherPiece(piece.data(), n, *key);
        if (!WriteAt(to, piece.data(), n, toOffset + done)) return false;
        done += int64_t(n);
    }
    return true;
}

// Reads the container's fixed-size fields one after the other, refusing any that would
// pass the end of the file.
class THeaderReader {
  public:
    THeaderReader(int fd, int64_t fileSize, const std::string& path)
        : fd_(fd), size_(fileSize), path_(path) {}
    void Read(void* into, size_t n) {
        if (size_ - pos_ < int64_t(n)) ThrowNotValid(path_);
        if (!ReadAt(fd_, into, n, pos_)) ThrowQdbFileError(errno, path_);
        pos_ += int64_t(n);
    }
    bool TagIs(const char (&tag)[kTagSize]) {
        char got[kTagSize];
        Read(got, kTagSize);
        return std::memcmp(got, tag, kTagSize) == 0;
    }
    // A section length that fits in what is left of the file.
    int64_t SectionLength() {
        unsigned char raw[kIntSize];
        Read(raw, kIntSize);
        int32_t length = ReadInt(raw);
        if (length < 0 || size_ - pos_ < length) ThrowNotValid(path_);
        return length;
    }
    void StepBack(size_t n) { pos_ -= int64_t(n); }
    void Skip(int64_t n) { pos_ += n; }
    int64_t Position() const { return pos_; }

  private:
    int fd_;
    int64_t size_;
    int64_t pos_ = 0;
    const std::string& path_;
};

void CheckPassword(THeaderReader& reader, std::string& password,
                   const std::function<void(std::string&)>& askPassword, TQDBKey& key) {
    TQDBKey stored{};
    reader.Read(stored.data(), stored.size());
    if (password.empty() && askPassword) askPassword(password);
    key = PasswordKey(password);
    if (password.empty() || PasswordCheckValue(key) != stored) {
        password.clear();
        throw EQDBInvalidPW(qdbmsg::kInvalidPassword);
    }
}

TFd CopyOut(int from, int64_t offset, int64_t length, const TQDBKey* key, const std::string& path) {
    TFd working = CreateWorkingFile(path);
    if (!CopySection(from, offset, working.get(), 0, length, key)) {
        ThrowQdbFileError(errno, path);
    }
    return working;
}

}  // namespace

size_t SectionPieceSize(int64_t sectionLength) {
    return static_cast<size_t>(
        std::clamp<int64_t>(sectionLength, kMinSectionPiece, kMaxSectionPiece));
}

std::string EmptyContainerBytes() {
    std::string bytes(kSignatureTag, kTagSize);
    AppendInt(bytes, 0);
    bytes.append(kIndexTag, kTagSize);
    AppendInt(bytes, kEmptyIndexSize);
    AppendInt(bytes, 0);
    bytes.push_back(0);
    return bytes;
}

bool CreateEmptyContainer(const std::string& path) {
    try {
        // Another process may make the same mailbox at the same moment: its container
        // (and what it already wrote) is kept, never replaced by an empty one.
        return CreateFileAtomically(path, EmptyContainerBytes(), 0600);
    } catch (const EFileError&) {
        ThrowQdbFileError(errno, path);
    }
}

TSplitContainer SplitContainer(const std::string& path, std::string& password,
                               const std::function<void(std::string&)>& askPassword) {
    TFd container(OpenRegularFile(path, O_RDONLY));
    if (!container) ThrowQdbFileError(errno, path);
    int64_t fileSize = FileSizeOf(container.get());
    if (fileSize < 0) ThrowQdbFileError(errno, path);
    THeaderReader reader(container.get(), fileSize, path);
    if (!reader.TagIs(kSignatureTag)) ThrowNotValid(path);
    TSplitContainer split;
    TQDBKey key{};
    split.Protected = reader.TagIs(kPasswordTag);
    if (split.Protected) {
        CheckPassword(reader, password, askPassword, key);
    } else {
        reader.StepBack(kTagSize);
    }
    const TQDBKey* cipher = split.Protected ? &key : nullptr;
    split.DataSize = reader.SectionLength();
    int64_t dataOffset = reader.Position();
    reader.Skip(split.DataSize);
    if (!reader.TagIs(kIndexTag)) ThrowNotValid(path);
    split.IndexSize = reader.SectionLength();
    split.Id = ReadContainerId(container.get(), path);
    if (cipher) {
        split.Index = CopyOut(container.get(), reader.Position(), split.IndexSize, cipher, path);
        split.Data = CopyOut(container.get(), dataOffset, split.DataSize, cipher, path);
    } else {
        split.Index = TFd(::dup(container.get()));
        if (!split.Index) ThrowQdbFileError(errno, path);
        split.IndexBase = reader.Position();
        split.Data = std::move(container);
        split.DataBase = dataOffset;
        split.DataShared = true;
    }
    return split;
}

namespace {

int CreateAssemblyFile(const std::string& path, std::string& assemblyPath) {
    static thread_local std::mt19937_64 gen{std::random_device{}()};
    auto slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    for (int attempt = 0; attempt < 100; ++attempt) {
        assemblyPath = dir + "/QDD" + std::to_string(gen() % 1000000000000ULL) + ".tmp";
        int fd =
            ::open(assemblyPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

std::string SectionHeader(const char (&tag)[kTagSize], int64_t length) {
    std::string bytes(tag, kTagSize);
    AppendInt(bytes, static_cast<int32_t>(length));
    return bytes;
}

bool WriteContainer(int out, const std::string& password, int dataFd, int64_t dataBase,
                    int64_t dataSize, int indexFd, int64_t indexSize, const TAssembleHooks& hooks) {
    std::string head(kSignatureTag, kTagSize);
    TQDBKey key{};
    if (!password.empty()) {
        key = PasswordKey(password);
        TQDBKey check = PasswordCheckValue(key);
        head.append(kPasswordTag, kTagSize);
        head.append(reinterpret_cast<const char*>(check.data()), check.size());
    }
    const TQDBKey* cipher = password.empty() ? nullptr : &key;
    AppendInt(head, static_cast<int32_t>(dataSize));
    int64_t pos = 0;
    if (!WriteAt(out, head.data(), head.size(), pos)) return false;
    pos += int64_t(head.size());
    int64_t copied = hooks.SourceSize < 0 ? dataSize : std::min(hooks.SourceSize, dataSize);
    if (!CopySection(dataFd, dataBase, out, pos, copied, cipher)) return false;
    if (hooks.Patch && !hooks.Patch(out, pos)) return false;
    pos += dataSize;
    std::string indexHead = SectionHeader(kIndexTag, indexSize);
    if (!WriteAt(out, indexHead.data(), indexHead.size(), pos)) return false;
    pos += int64_t(indexHead.size());
    if (!CopySection(indexFd, hooks.IndexBase, out, pos, indexSize, cipher)) return false;
    return ::fsync(out) == 0;
}

}  // namespace

TFd AssembleContainer(const std::string& path, const std::string& password, int dataFd,
                      int64_t dataBase, int64_t dataSize, int indexFd, int64_t indexSize,
                      const TAssembleHooks& hooks) {
    std::string assemblyPath;
    TFd out(CreateAssemblyFile(path, assemblyPath));
    if (!out) throw EQDBIndexError(qdbmsg::kNoTempFile);
    // Locked from the start, so a later open knows a working file with no owner for one
    // a killed process left behind.
    LockNewContainer(out.get());
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) ::fchmod(out.get(), old.st_mode & 07777);
    bool ok =
        WriteContainer(out.get(), password, dataFd, dataBase, dataSize, indexFd, indexSize, hooks);
    int err = ok ? 0 : errno;
    try {
        if (ok && hooks.BeforeRename) hooks.BeforeRename(out.get());
    } catch (...) {
        ::unlink(assemblyPath.c_str());
        throw;
    }
    if (ok && ::rename(assemblyPath.c_str(), path.c_str()) != 0) ok = false, err = errno;
    if (!ok) {
        ::unlink(assemblyPath.c_str());
        ThrowQdbFileError(err, path);
    }
    SyncDirectory(assemblyPath.substr(0, assemblyPath.rfind('/')));
    return out;
}
