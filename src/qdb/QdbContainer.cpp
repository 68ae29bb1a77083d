/*
 * Reads and writes the container file: the signature tag, an optional protection header (scrambled
 * or sealed), the data section's length and bytes, then the index tag, its length and bytes.
 * SplitContainer checks the header with THeaderReader and the password before any section byte is
 * read. It then deciphers both sections into working files or, for an unprotected container, hands
 * back the container's own descriptor with base offsets. AssembleContainer does the reverse into a
 * new locked file in the same folder, fsyncs it, renames it over the path and syncs the folder.
 * For a sealed container a MAC covers the header, with the MAC field zeroed, and both sections.
 */
#include "qdb/QdbContainer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <random>

#include "app/AtomicFile.h"
#include "qdb/QdbCipher.h"
#include "qdb/QdbErrors.h"
#include "qdb/QdbFormat.h"
#include "qdb/QdbLock.h"
#include "qdb/QdbProtection.h"

using namespace qdbf;

namespace {

// Little-endian; a negative value keeps its two's-complement bytes.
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

// Reads the container's fixed-size fields one after the other, refusing any that would
// pass the end of the file.
class THeaderReader {
  public:
    THeaderReader(int fd, int64_t fileSize, const std::string& path)
        : fd_(fd), size_(fileSize), path_(path) {}
    void Read(void* into, size_t n) {
        // Checking what is left before reading makes a truncated file fail as not valid rather
        // than as a read error.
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
        // With 100 bytes left, a length of 120 or a negative length is refused as not valid.
        if (length < 0 || size_ - pos_ < length) ThrowNotValid(path_);
        return length;
    }
    // Used when the second tag is no protection tag: those four bytes are then the data section's
    // length.
    void StepBack(size_t n) { pos_ -= int64_t(n); }
    void Skip(int64_t n) { pos_ += n; }
    int64_t Position() const { return pos_; }

  private:
    int fd_;
    int64_t size_;
    int64_t pos_ = 0;
    const std::string& path_;
};

// The refused password is cleared in the caller's string before the exception leaves.
[[noreturn]] void RefusePassword(std::string& password) {
    password.clear();
    throw EQDBInvalidPW(qdbmsg::kInvalidPassword);
}

// askPassword is called only when the password is empty and a callback is given; a password still
// empty after that is refused without any check.
void AskIfEmpty(std::string& password, const std::function<void(std::string&)>& askPassword) {
    if (password.empty() && askPassword) askPassword(password);
    if (password.empty()) RefusePassword(password);
}

// The scrambled form of older files: SHA-1 key, check value after the tag.
void CheckScrambled(THeaderReader& reader, std::string& password,
                    const std::function<void(std::string&)>& askPassword, TQDBSecret& secret) {
    TQDBKey stored{};
    // The stored value is read before asking, so a truncated header fails before any prompt.
    reader.Read(stored.data(), stored.size());
    AskIfEmpty(password, askPassword);
    secret.Scrambled = true;
    secret.ScrambleKey = PasswordKey(password);
    // Only the check values are compared; the key derived from the password is never itself
    // stored.
    if (PasswordCheckValue(secret.ScrambleKey) != stored) RefusePassword(password);
}

// The sealed form: a cost that a hostile file could set is checked before any work, and
// the password before any byte of the sections is read.
TSealedBlock CheckSealed(THeaderReader& reader, std::string& password,
                         const std::function<void(std::string&)>& askPassword, TQDBSecret& secret,
                         const std::string& path) {
    std::array<uint8_t, kSealedBlockSize> raw{};
    reader.Read(raw.data(), raw.size());
    TSealedBlock block = ParseSealedBlock(raw.data());
    if (!KdfAcceptable(block.Kdf, block.Params)) ThrowNotValid(path);
    AskIfEmpty(password, askPassword);
    secret.Seal = DeriveSealKeys(password, block.Params, block.Salt);
    if (!SameBytes(secret.Seal.Check.data(), block.Check.data(), kSealCheckSize)) {
        RefusePassword(password);
    }
    return block;
}

TFd CopyOut(int from, int64_t offset, int64_t length, const TSectionCipher* cipher,
            const std::string& path) {
    // Creates a working file beside `path` and copies `length` bytes from `offset` through
    // `cipher`; a failure is reported with errno.
    TFd working = CreateWorkingFile(path);
    if (!CopySection(from, offset, working.get(), 0, length, cipher)) {
        ThrowQdbFileError(errno, path);
    }
    return working;
}

std::string SectionHeader(const char (&tag)[kTagSize], int64_t length) {
    std::string bytes(tag, kTagSize);
    // The format holds 32-bit lengths, so the length is narrowed here.
    AppendInt(bytes, static_cast<int32_t>(length));
    return bytes;
}

// Deciphers both sections into working files while the MAC, taken over the stored bytes
// with the MAC field as zeros, is checked; a mismatch means the file was changed.
void UnsealSections(int fd, const TSealedBlock& block, int64_t dataOffset, int64_t indexOffset,
                    TSplitContainer& split, const std::string& path) {
    const TSealKeys& keys = split.Secret.Seal;
    TSealMac mac(keys.Mac);
    // The MAC field is zeroed because WriteContainer computes the MAC before it writes that field,
    // last.
    TSealedBlock zeroed = block;
    zeroed.Mac = {};
    // These bytes must match, byte for byte, the head that WriteContainer fed into its MAC.
    std::string head = std::string(kSignatureTag, kTagSize) + SealedBlockBytes(zeroed);
    AppendInt(head, static_cast<int32_t>(split.DataSize));
    mac.Add(head);
    TSealStream dataStream(keys.Cipher, block.DataNonce);
    TSectionCipher data{nullptr, &dataStream, &mac, false};
    split.Data = CopyOut(fd, dataOffset, split.DataSize, &data, path);
    // The MAC takes, in order, the head, the data, the index header and the index, the same order
    // WriteContainer uses.
    mac.Add(SectionHeader(kIndexTag, split.IndexSize));
    TSealStream indexStream(keys.Cipher, block.IndexNonce);
    TSectionCipher index{nullptr, &indexStream, &mac, false};
    split.Index = CopyOut(fd, indexOffset, split.IndexSize, &index, path);
    TMacValue computed = mac.Finish();
    // Both working files are already written when the mismatch is found, and the throw reports the
    // file as not valid.
    if (!SameBytes(computed.data(), block.Mac.data(), kMacSize)) ThrowNotValid(path);
}

}  // namespace

// A section length is clamped into [kMinSectionPiece, kMaxSectionPiece]; the header says how
// pieces are cut is part of the format.
size_t SectionPieceSize(int64_t sectionLength) {
    return static_cast<size_t>(
        std::clamp<int64_t>(sectionLength, kMinSectionPiece, kMaxSectionPiece));
}

// An unprotected container with an empty data section and an index of kEmptyIndexSize bytes,
// written after its length.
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
        // The file error from the atomic create is rethrown as the engine's error, carrying errno
        // and the path.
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
    char tag[kTagSize];
    reader.Read(tag, kTagSize);
    std::optional<TSealedBlock> sealed;
    // The second tag picks the form: scrambled, sealed, or none.
    if (std::memcmp(tag, kPasswordTag, kTagSize) == 0) {
        split.Protected = true;
        CheckScrambled(reader, password, askPassword, split.Secret);
    } else if (std::memcmp(tag, kSealedTag, kTagSize) == 0) {
        split.Protected = true;
        sealed = CheckSealed(reader, password, askPassword, split.Secret, path);
    } else {
        reader.StepBack(kTagSize);
    }
    split.DataSize = reader.SectionLength();
    int64_t dataOffset = reader.Position();
    // The data bytes are only skipped here and copied after the whole header and the password have
    // been checked.
    reader.Skip(split.DataSize);
    if (!reader.TagIs(kIndexTag)) ThrowNotValid(path);
    split.IndexSize = reader.SectionLength();
    split.Id = ReadContainerId(container.get(), path);
    if (sealed) {
        UnsealSections(container.get(), *sealed, dataOffset, reader.Position(), split, path);
    } else if (split.Protected) {
        // Scrambled pieces each restart from the key, so one cipher object serves both sections.
        TSectionCipher scrambled{&split.Secret.ScrambleKey};
        split.Index =
            CopyOut(container.get(), reader.Position(), split.IndexSize, &scrambled, path);
        split.Data = CopyOut(container.get(), dataOffset, split.DataSize, &scrambled, path);
    } else {
        // Unprotected: nothing is copied; Index is a duplicate descriptor of the container and the
        // base offsets locate both sections in it.
        split.Index = TFd(::dup(container.get()));
        if (!split.Index) ThrowQdbFileError(errno, path);
        split.IndexBase = reader.Position();
        split.Data = std::move(container);
        split.DataBase = dataOffset;
        // Marks Data as the container's own descriptor rather than a working copy.
        split.DataShared = true;
    }
    return split;
}

namespace {

int CreateAssemblyFile(const std::string& path, std::string& assemblyPath) {
    // One generator per thread, seeded once from std::random_device.
    static thread_local std::mt19937_64 gen{std::random_device{}()};
    auto slash = path.rfind('/');
    std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The file is made in the target's folder so the later rename stays within one filesystem.
        assemblyPath = dir + "/QDD" + std::to_string(gen() % 1000000000000ULL) + ".tmp";
        // O_EXCL never reuses an existing name, and O_NOFOLLOW refuses a symbolic link at that
        // name.
        int fd =
            ::open(assemblyPath.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        // Only a name clash is retried; any other error, or 100 clashes, returns -1 with errno
        // set.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// The sealed form's ciphers for one container being written: a fresh nonce per section.
struct TSealing {
    // One MAC covers both sections, while each section gets its own stream and nonce.
    TSealing(const TSealKeys& keys, const TSealedBlock& block)
        : Mac(keys.Mac), Data(keys.Cipher, block.DataNonce), Index(keys.Cipher, block.IndexNonce) {}
    TSealMac Mac;
    TSealStream Data;
    TSealStream Index;
};

bool WriteContainer(int out, const TSealKeys* seal, int dataFd, int64_t dataBase, int64_t dataSize,
                    int indexFd, int64_t indexSize, const TAssembleHooks& hooks) {
    std::string head(kSignatureTag, kTagSize);
    std::optional<TSealing> sealing;
    if (seal) {
        // Fresh nonces on every write; the KDF parameters, salt and check value come from the
        // keys, so the same password still opens the file.
        TSealedBlock block{kKdfScrypt, seal->Kdf, seal->Salt, seal->Check, NewNonce(), NewNonce()};
        head += SealedBlockBytes(block);
        sealing.emplace(*seal, block);
    }
    AppendInt(head, static_cast<int32_t>(dataSize));
    // The head goes into the MAC before the MAC is known; its final value is written into its
    // field at the end.
    if (sealing) sealing->Mac.Add(head);
    TSectionCipher dataCipher{nullptr, sealing ? &sealing->Data : nullptr,
                              sealing ? &sealing->Mac : nullptr, true};
    TSectionCipher indexCipher{nullptr, sealing ? &sealing->Index : nullptr,
                               sealing ? &sealing->Mac : nullptr, true};
    int64_t pos = 0;
    if (!WriteAt(out, head.data(), head.size(), pos)) return false;
    pos += int64_t(head.size());
    // A non-negative hooks.SourceSize copies at most that many data bytes from dataFd; the rest of
    // dataSize is not copied, and hooks.Patch then gets the section's start.
    int64_t copied = hooks.SourceSize < 0 ? dataSize : std::min(hooks.SourceSize, dataSize);
    if (!CopySection(dataFd, dataBase, out, pos, copied, seal ? &dataCipher : nullptr)) {
        return false;
    }
    if (hooks.Patch && !hooks.Patch(out, pos)) return false;
    pos += dataSize;
    std::string indexHead = SectionHeader(kIndexTag, indexSize);
    if (!WriteAt(out, indexHead.data(), indexHead.size(), pos)) return false;
    if (sealing) sealing->Mac.Add(indexHead);
    pos += int64_t(indexHead.size());
    // The index is read from hooks.IndexBase in indexFd.
    if (!CopySection(indexFd, hooks.IndexBase, out, pos, indexSize,
                     seal ? &indexCipher : nullptr)) {
        return false;
    }
    if (sealing) {
        TMacValue mac = sealing->Mac.Finish();
        // The MAC field sits at a fixed offset after the signature tag, so it can be written once
        // everything else is in the MAC.
        if (!WriteAt(out, mac.data(), mac.size(), int64_t(kTagSize + kSealedMacOffset))) {
            return false;
        }
    }
    // The contents reach the disk before the rename can make them visible under `path`.
    return ::fsync(out) == 0;
}

}  // namespace

TFd AssembleContainer(const std::string& path, const TSealKeys* seal, int dataFd, int64_t dataBase,
                      int64_t dataSize, int indexFd, int64_t indexSize,
                      const TAssembleHooks& hooks) {
    std::string assemblyPath;
    TFd out(CreateAssemblyFile(path, assemblyPath));
    if (!out) throw EQDBIndexError(qdbmsg::kNoTempFile);
    // Locked from the start, so a later open knows a working file with no owner for one
    // a killed process left behind.
    LockNewContainer(out.get());
    struct stat old {};
    // The new file takes the old file's permission bits; with no old file it keeps 0600.
    if (::stat(path.c_str(), &old) == 0) ::fchmod(out.get(), old.st_mode & 07777);
    bool ok = false;
    int err = 0;
    // On any exception from writing or BeforeRename, the assembly file is removed before the
    // exception propagates.
    try {
        ok = WriteContainer(out.get(), seal, dataFd, dataBase, dataSize, indexFd, indexSize, hooks);
        // errno is saved at once, before BeforeRename or unlink can change it.
        err = ok ? 0 : errno;
        if (ok && hooks.BeforeRename) hooks.BeforeRename(out.get());
    } catch (...) {
        ::unlink(assemblyPath.c_str());
        throw;
    }
    // The rename replaces `path` in one step, so a reader sees either the old container or the new
    // one.
    if (ok && ::rename(assemblyPath.c_str(), path.c_str()) != 0) ok = false, err = errno;
    if (!ok) {
        ::unlink(assemblyPath.c_str());
        // err holds the errno of the step that failed: the write or the rename.
        ThrowQdbFileError(err, path);
    }
    // Syncing the folder makes the rename itself durable; it is the same folder as `path`.
    SyncDirectory(assemblyPath.substr(0, assemblyPath.rfind('/')));
    // The returned descriptor now refers to the file at `path` and still holds its lock.
    return out;
}
