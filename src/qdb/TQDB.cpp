/*
 * The public TQDB object, forwarding to TImpl. Opening resolves the name, follows links and locks
 * a writable container. It then splits the file into data and index sections, loads the index and
 * replays the journal. Item calls act on a current position in the ordinary list. They compress
 * when compression is on, store through StorePayload, keep the item cache in step and call
 * Changed. Close commits and then resets everything, even when the commit throws.
 */
#include "qdb/TQDB.h"

#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <filesystem>

#include "qdb/QdbCompress.h"
#include "qdb/QdbContainer.h"
#include "qdb/QdbEngine.h"
#include "qdb/QdbLock.h"

using namespace qdbf;

namespace {

std::string FullPath(const std::string& path) {
    return std::filesystem::absolute(path).lexically_normal().string();
}

// Lets the window breathe every (count div 10 + 1) items of a long operation.
class TTicker {
  public:
    // Holds the pump by reference, so the function must outlive the ticker. With a total of 25,
    // every_ is 3; with 0 it is 1, so the modulo never divides by zero.
    TTicker(const std::function<void()>& pump, size_t total)
        : pump_(pump), every_(total / 10 + 1) {}
    void Tick() {
        // Without a pump nothing is counted and nothing is called.
        if (pump_ && ++done_ % every_ == 0) pump_();
    }

  private:
    const std::function<void()>& pump_;
    size_t every_;
    size_t done_ = 0;
};

// A key must be non-empty, at most kMaxKeyLength bytes and free of NUL bytes.
bool ValidKey(const std::string& key) {
    return !key.empty() && key.size() <= kMaxKeyLength && key.find('\0') == std::string::npos;
}

}  // namespace

bool TQDB::TImpl::MarkedCaseSensitive() const {
    size_t position = 0;
    if (!internal.Find(kCaseSensitiveKey, position)) return false;
    try {
        std::string value = ReadPayload(internal.At(position).Index);
        // Only a one-byte payload equal to kCaseSensitiveOn marks the container, and an unreadable
        // marker counts as unmarked rather than failing the open.
        return value.size() == 1 && value[0] == kCaseSensitiveOn;
    } catch (const EQDBError&) {
        return false;
    }
}

namespace {

// The file a container name stands for: a symbolic link is followed to its target, so
// the container is replaced in the target's own folder, its journal lies beside it, and
// the link stays a link.
std::string FollowLinks(std::string path) {
    // At most 40 links are followed; after that the name is reported as ELOOP.
    for (int depth = 0; depth < 40; ++depth) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        // readlink does not add a terminator, so the buffer is cut to the returned length. A
        // relative target is joined to the link's folder; an absolute one replaces the whole path
        // under std::filesystem's `/`.
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) ThrowQdbFileError(errno, path);
        target.resize(size_t(n));
        const std::filesystem::path link(path);
        path = (link.parent_path() / target).lexically_normal().string();
    }
    ThrowQdbFileError(ELOOP, path);
}

}  // namespace

void TQDB::TImpl::OpenFile(const std::string& name, bool readOnlyMode,
                           const std::function<void(std::string&)>& ask) {
    // givenName keeps the resolved container name as asked, which Open compares against, while
    // fileName is the link target that is actually used.
    givenName = name;
    const std::string path = FollowLinks(name);
    fileName = path;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        // Only a missing file in a writable open is created; createdByOpen lets Open's error path
        // remove it again.
        if (errno != ENOENT || readOnlyMode) ThrowQdbFileError(errno, path);
        createdByOpen = CreateEmptyContainer(path);
        if (::stat(path.c_str(), &st) != 0) ThrowQdbFileError(errno, path);
    }
    RequireRegularFile(st.st_mode, name);
    // The open is read-only when asked for, when the file has no write bits, or when access()
    // denies writing.
    readOnly = readOnlyMode || (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
    if (!readOnly) {
        // The lock is taken before abandoned working files are removed, so a process holding the
        // container keeps its own.
        lock = LockContainer(path);
        RemoveAbandonedWorkingFiles(path);
    }
    // A password set before the open is tried first; SplitContainer may replace it through `ask`.
    std::string given = password;
    TSplitContainer split = SplitContainer(path, given, ask);
    password = given;
    // An unprotected container has an empty committed password.
    committedPassword = split.Protected ? given : std::string();
    // Derived keys are kept only for the sealed form; a scrambled container gets them when it is
    // rewritten below.
    if (split.Protected && !split.Secret.Scrambled) {
        sealKeys = split.Secret.Seal;
        sealPassword = given;
    }
    data = std::move(split.Data);
    dataBase = split.DataBase;
    dataSize = split.DataSize;
    dataShared = split.DataShared;
    baseSize = dataSize;
    index = std::move(split.Index);
    indexBase = split.IndexBase;
    indexSize = split.IndexSize;
    std::string section(static_cast<size_t>(indexSize), '\0');
    if (!ReadAt(index.get(), section.data(), section.size(), indexBase)) {
        ThrowQdbFileError(errno, path);
    }
    LoadIndex(section, internal, ordinary, path);
    // Case sensitivity must be set before sorting, because it decides the order.
    bool caseSensitive = MarkedCaseSensitive();
    ordinary.SetCaseSensitive(caseSensitive);
    ordinary.EnsureSorted();
    // Cleared before replay, so changes taken from the journal mark the container modified again.
    modified = false;
    OpenJournal(split.Id, split.Protected ? &split.Secret : nullptr);
    ReplayJournal();
    open = true;
    SetCurrent(0);
    // For example, a password given for an unprotected container makes it stale until the next
    // commit.
    stale = password != committedPassword;
    // A scrambled container opened for writing is rewritten in the sealed form at once.
    if (split.Protected && split.Secret.Scrambled && !readOnly) RewriteSealed();
}

void TQDB::TImpl::Reset() {
    fileName.clear();
    givenName.clear();
    open = readOnly = modified = stale = false;
    password.clear();
    committedPassword.clear();
    // Key bytes are wiped before the optional is emptied.
    if (sealKeys) OPENSSL_cleanse(&*sealKeys, sizeof *sealKeys);
    sealKeys.reset();
    sealPassword.clear();
    internal.Clear();
    ordinary.Clear();
    cache.Clear();
    data = TFd();
    index = TFd();
    dataBase = dataSize = indexBase = indexSize = baseSize = containerSize = 0;
    dataShared = foldNeeded = idleFold = false;
    foldRetrySize = 0;
    journal.Close();
    extents.clear();
    writes.clear();
    lock = TFd();
    SetCurrent(0);
}

TQDB::TQDB() : impl_(std::make_unique<TImpl>()) {}

// Errors are swallowed; the state is still reset by Close's own handler.
TQDB::~TQDB() {
    try {
        Close();
    } catch (...) {
        // A destructor cannot report; callers who care close first.
    }
}

void TQDB::SetFileName(const std::string& path) { Open(path, TQDBOpenMode::ReadWrite); }

// An empty path gives an empty result. Otherwise the path is made absolute and normalised, and the
// default extension is appended only when the name has no extension and is not an existing regular
// file: "mail" becomes "/cwd/mail" plus the extension unless a file "mail" exists.
std::string ContainerPath(const std::string& path) {
    if (path.empty()) return {};
    std::string full = FullPath(path);
    std::error_code error;
    // An existing file is used as named, whatever its name.
    if (std::filesystem::path(full).has_extension() ||
        std::filesystem::is_regular_file(full, error)) {
        return full;
    }
    return full + kDefaultExtension;
}

void TQDB::Open(const std::string& path, TQDBOpenMode mode) {
    const std::string full = ContainerPath(path);
    // Opening the container that is already open does nothing, not even a commit.
    if (impl_->open && full == impl_->givenName) return;
    Close();
    // An empty path only closes the current container.
    if (full.empty()) return;
    auto ask = [this](std::string& password) {
        if (OnDemandPassword) OnDemandPassword(*this, password);
    };
    impl_->createdByOpen = false;
    try {
        impl_->OpenFile(full, mode == TQDBOpenMode::ReadOnly, ask);
    } catch (...) {
        // A failed open leaves nothing, but never takes away a container that another
        // process got hold of first.
        if (impl_->createdByOpen && impl_->lock) ::unlink(impl_->fileName.c_str());
        impl_->Reset();
        throw;
    }
}

const std::string& TQDB::FileName() const { return impl_->givenName; }
bool TQDB::IsOpen() const { return impl_->open; }
bool TQDB::ReadOnly() const { return impl_->readOnly; }

void TQDB::Close() {
    if (!impl_->open) return;  // a password given before opening stays
    try {
        // A journal is folded when its mailbox is closed after sitting idle.
        if (impl_->journaled && !impl_->readOnly && impl_->journal.Exists() &&
            impl_->IdleLongEnough()) {
            impl_->idleFold = true;
        }
        Commit();
    } catch (...) {
        // State is reset even when the commit fails, and the error is passed on.
        impl_->Reset();
        throw;
    }
    impl_->Reset();
}

void TQDB::Commit() { impl_->Commit(); }

void TQDB::Fold() {
    impl_->RequireOpen();
    // On a read-only container nothing happens, and no error is raised.
    if (impl_->readOnly) return;
    impl_->foldNeeded = true;
    impl_->Commit();
}

void TQDB::SetJournaled(bool on) { impl_->journaled = on; }
bool TQDB::Journaled() const { return impl_->journaled; }
bool TQDB::HasJournal() const { return impl_->journal.Exists(); }

std::string TQDB::TakeNotice() {
    std::string notice;
    // The swap leaves the stored notice empty, so each notice is returned only once.
    notice.swap(impl_->notice);
    return notice;
}

void TQDB::SetPassword(const std::string& password) {
    // A password that is too long is refused; the new one is committed only by a later commit,
    // until which the container is stale.
    if (password.size() > kMaxPasswordLength) throw EQDBInvalidPW(qdbmsg::kInvalidPassword);
    impl_->password = password;
    if (impl_->open && password != impl_->committedPassword) impl_->stale = true;
}

const std::string& TQDB::Password() const { return impl_->password; }

void TQDB::AddItem(std::string_view bytes, const std::string& key) {
    impl_->RequireWritable();
    if (!ValidKey(key)) throw EQDBIndexError(QdbText(qdbmsg::kBadKey, key));
    size_t position = 0;
    // Duplicate detection follows the list's case rule.
    if (impl_->ordinary.Find(key, position)) throw EQDBIndexError(qdbmsg::kDuplicate);
    std::string compressed;
    if (impl_->compression) compressed = CompressPayload(bytes);
    std::string_view payload = impl_->compression ? std::string_view(compressed) : bytes;
    TIndex entry;
    // The offset is taken from the stored size, so a compressed item takes only its compressed
    // length.
    entry.Offset = impl_->AppendOffset(payload.size());
    entry.Size = static_cast<int32_t>(payload.size());
    entry.Flags = impl_->compression ? kFlagCompressed : 0;
    impl_->StorePayload(key, entry, payload);
    impl_->SetCurrent(impl_->ordinary.Insert(key, entry));
    // The cache holds the uncompressed bytes, as GetItem returns them.
    impl_->cache.Add(key, bytes);
    impl_->Changed();
}

bool TQDB::FindKey(const std::string& key) {
    impl_->RequireOpen();
    size_t position = 0;
    // A key that is not found leaves the current position unchanged.
    if (!impl_->ordinary.Find(key, position)) return false;
    impl_->SetCurrent(position);
    return true;
}

void TQDB::SetItemIndex(int position) {
    impl_->RequireItems();
    if (position < 0 || size_t(position) >= impl_->ordinary.Count()) {
        throw EQDBOutOfBounds(qdbmsg::kOutOfBounds);
    }
    impl_->SetCurrent(size_t(position));
}

int TQDB::ItemIndex() const { return static_cast<int>(impl_->current); }
const std::string& TQDB::CurrentKey() const { return impl_->currentKey; }
int TQDB::ItemCount() const { return static_cast<int>(impl_->ordinary.Count()); }

void TQDB::GetItem(std::string& out) {
    impl_->RequireItems();
    const auto& entry = impl_->ordinary.At(impl_->current);
    // A cache hit skips the read; a miss reads the payload and caches it.
    if (impl_->cache.Lookup(entry.Key, out)) return;
    out = impl_->ReadPayload(entry.Index);
    impl_->cache.Add(entry.Key, out);
}

void TQDB::GetItemHead(size_t limit, std::string& out) {
    impl_->RequireItems();
    // A partial read is not cached, so a later GetItem still reads the whole item.
    out = impl_->ReadPayload(impl_->ordinary.At(impl_->current).Index, limit);
}

std::string TQDB::GetItem() {
    std::string out;
    GetItem(out);
    return out;
}

void TQDB::ChangeItem(std::string_view bytes) {
    impl_->RequireItems();
    impl_->RequireWritable();
    auto& entry = impl_->ordinary.At(impl_->current);
    // The old cached bytes are dropped before anything can fail.
    impl_->cache.Remove(entry.Key);
    std::string compressed;
    if (impl_->compression) compressed = CompressPayload(bytes);
    std::string_view payload = impl_->compression ? std::string_view(compressed) : bytes;
    TIndex moved = entry.Index;
    // The old place is reused when the new payload fits and that place lies in the data section;
    // otherwise the payload is appended. A negative stored size counts as zero.
    if (payload.size() > size_t(std::max(moved.Size, 0)) || !impl_->InDataSection(moved)) {
        moved.Offset = impl_->AppendOffset(payload.size());
    }
    moved.Size = static_cast<int32_t>(payload.size());
    // The compressed flag follows the current setting; other flags are kept.
    moved.Flags = (moved.Flags & ~kFlagCompressed) | (impl_->compression ? kFlagCompressed : 0);
    impl_->StorePayload(entry.Key, moved, payload);
    entry.Index = moved;
    impl_->cache.Add(entry.Key, bytes);
    impl_->Changed();
}

void TQDB::DeleteItem() {
    impl_->RequireWritable();
    impl_->RequireItems();
    size_t position = impl_->current;
    // The delete is journaled while the entry, and so its key, still exists.
    impl_->JournalDelete(impl_->ordinary.At(position).Key);
    impl_->cache.Remove(impl_->ordinary.At(position).Key);
    impl_->ordinary.Erase(position);
    // The previous item becomes current; deleting the first item leaves position 0.
    impl_->SetCurrent(position > 0 ? position - 1 : 0);
    impl_->Changed();
}

void TQDB::GetKeyList(std::vector<std::string>& out) {
    impl_->RequireOpen();
    out.clear();
    out.reserve(impl_->ordinary.Count());
    // The pump is called about every tenth of the keys.
    TTicker ticker(impl_->pump, impl_->ordinary.Count());
    impl_->ordinary.ForEach([&](const TQDBEntryInfo& entry) {
        out.push_back(entry.Key);
        ticker.Tick();
    });
}

std::vector<std::string> TQDB::GetKeyList() {
    std::vector<std::string> keys;
    GetKeyList(keys);
    return keys;
}

std::vector<TQDBUnreadable> TQDB::CompressAll() {
    impl_->RequireWritable();
    impl_->compression = true;
    // RepackCompressed replaces the whole data section.
    impl_->foldNeeded = true;  // the whole container is rewritten: no journal meanwhile
    return impl_->RepackCompressed();
}

void TQDB::SaveIndex() {
    impl_->RequireOpen();
    // The index file is written only when the container is writable and has changes.
    if (!impl_->readOnly && impl_->modified) impl_->WriteIndexFile();
}

bool TQDB::Compression() const { return impl_->compression; }
void TQDB::SetCompression(bool on) { impl_->compression = on; }
bool TQDB::CaseSensitive() const { return impl_->ordinary.CaseSensitive(); }
size_t TQDB::CacheSize() const { return impl_->cache.Capacity(); }
void TQDB::SetCacheSize(size_t bytes) { impl_->cache.SetCapacity(bytes); }
TQDBCacheStats TQDB::CacheStats() const { return impl_->cache.Stats(); }
std::vector<TQDBEntryInfo> TQDB::InternalEntries() const { return impl_->internal.Entries(); }
std::vector<TQDBEntryInfo> TQDB::OrdinaryEntries() const { return impl_->ordinary.Entries(); }
std::string TQDB::GetInternalItem(const std::string& key) const {
    impl_->RequireOpen();
    size_t position = 0;
    if (!impl_->internal.Find(key, position)) {
        // A missing internal key is reported as no data for the container.
        throw EQDBNoData(QdbText(qdbmsg::kEmpty, impl_->fileName));
    }
    return impl_->ReadPayload(impl_->internal.At(position).Index);
}

void TQDB::SetPump(std::function<void()> pump) { impl_->pump = std::move(pump); }
