#include "qdb/TQDB.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>

#include "qdb/QdbCache.h"
#include "qdb/QdbCompress.h"
#include "qdb/QdbContainer.h"
#include "qdb/QdbFiles.h"
#include "qdb/QdbFormat.h"
#include "qdb/QdbIndex.h"

using namespace qdbf;

namespace {

std::string FullPath(const std::string& path) {
    return std::filesystem::absolute(path).lexically_normal().string();
}

bool HasExtension(const std::string& path) { return std::filesystem::path(path).has_extension(); }

// Lets the window breathe every (count div 10 + 1) items of a long operation.
class TTicker {
  public:
    TTicker(const std::function<void()>& pump, size_t total)
        : pump_(pump), every_(total / 10 + 1) {}
    void Tick() {
        if (pump_ && ++done_ % every_ == 0) pump_();
    }

  private:
    const std::function<void()>& pump_;
    size_t every_;
    size_t done_ = 0;
};

bool ValidKey(const std::string& key) {
    return !key.empty() && key.size() <= kMaxKeyLength && key.find('\0') == std::string::npos;
}

}  // namespace

class TQDB::TImpl {
  public:
    std::string fileName;
    bool open = false;
    bool readOnly = false;
    bool compression = false;
    std::string password;
    std::string committedPassword;  // the password the container on disk is protected with
    bool modified = false;          // the index working file is behind the index in memory
    bool stale = false;             // the container is behind the working files
    size_t current = 0;
    std::string currentKey;
    TIndexList internal;
    TIndexList ordinary;
    TCacheList cache{kDefaultCacheSize};
    TFd data;
    int64_t dataBase = 0;  // where the data section starts in `data`
    int64_t dataSize = 0;
    bool dataShared = false;  // `data` is the opened container: copy before writing
    TFd index;
    int64_t indexSize = 0;
    std::function<void()> pump;
    bool createdByOpen = false;  // the open under way made the container

    [[noreturn]] void NotValid() const {
        throw EQDBFileError(QdbText(qdbmsg::kNotValid, fileName));
    }
    void RequireOpen() const {
        if (!open) throw EQDBNoFile(qdbmsg::kNoFile);
    }
    void RequireItems() const {
        RequireOpen();
        if (ordinary.Count() == 0) throw EQDBNoData(QdbText(qdbmsg::kEmpty, fileName));
    }
    void RequireWritable() const {
        RequireOpen();
        if (readOnly) throw EQDBReadOnly(QdbText(qdbmsg::kReadOnly, fileName));
    }
    void SetCurrent(size_t position) {
        current = position;
        currentKey = position < ordinary.Count() ? ordinary.At(position).Key : std::string();
    }
    void Changed() { modified = stale = true; }

    bool InDataSection(const TIndex& at) const {
        return at.Offset >= 0 && at.Size >= 0 && int64_t{at.Offset} + at.Size <= dataSize;
    }

    // The plain bytes of a payload; with `limit`, at most that many (an uncompressed
    // payload is then read only that far).
    std::string ReadPayload(const TIndex& at, size_t limit = SIZE_MAX) const {
        if (!InDataSection(at)) NotValid();
        const bool compressed = (at.Flags & kFlagCompressed) != 0;
        const size_t size = static_cast<size_t>(at.Size);
        std::string raw(compressed ? size : std::min(size, limit), '\0');
        if (!ReadAt(data.get(), raw.data(), raw.size(), dataBase + at.Offset)) NotValid();
        if (!compressed) return raw;
        try {
            std::string plain = ExpandPayload(raw);
            if (plain.size() > limit) plain.resize(limit);
            return plain;
        } catch (const ECorruptPayload&) {
            NotValid();
        } catch (const std::bad_alloc&) {
            throw EQDBNoCompress(qdbmsg::kNoCompressMemory);
        }
    }

    // The first change copies the data section out of the opened container, so reading a
    // mailbox never costs a copy and the container is never written in place.
    void OwnData() {
        if (!dataShared) return;
        TFd working = CreateWorkingFile(fileName);
        if (!CopyRange(data.get(), dataBase, working.get(), 0, dataSize)) {
            ThrowQdbFileError(errno, fileName);
        }
        data = std::move(working);
        dataBase = 0;
        dataShared = false;
    }

    // Appends at the end of the data section; returns the payload's offset.
    int32_t AppendPayload(std::string_view payload) {
        if (dataSize + int64_t(payload.size()) > kMaxDataSize) {
            throw EQDBFileError(QdbText(qdbmsg::kCannotExtend, fileName));
        }
        OwnData();
        if (!WriteAt(data.get(), payload.data(), payload.size(), dataSize)) {
            ThrowQdbFileError(errno, fileName);
        }
        auto offset = static_cast<int32_t>(dataSize);
        dataSize += int64_t(payload.size());
        return offset;
    }

    void WriteIndexFile() {
        std::string bytes = WriteIndex(internal, ordinary);
        TFd saved = CreateWorkingFile(fileName);
        if (!WriteAt(saved.get(), bytes.data(), bytes.size(), 0))
            ThrowQdbFileError(errno, fileName);
        index = std::move(saved);
        indexSize = int64_t(bytes.size());
        modified = false;
    }

    void Assemble() {
        AssembleContainer(fileName, password, data.get(), dataBase, dataSize, index.get(),
                          indexSize);
        committedPassword = password;
        stale = false;
    }

    void OpenFile(const std::string& path, bool readOnlyMode,
                  const std::function<void(std::string&)>& ask);
    bool MarkedCaseSensitive() const;
    void PackData();
    void Reset();
};

bool TQDB::TImpl::MarkedCaseSensitive() const {
    size_t position = 0;
    if (!internal.Find(kCaseSensitiveKey, position)) return false;
    try {
        std::string value = ReadPayload(internal.At(position).Index);
        return value.size() == 1 && value[0] == kCaseSensitiveOn;
    } catch (const EQDBError&) {
        return false;
    }
}

void TQDB::TImpl::OpenFile(const std::string& path, bool readOnlyMode,
                           const std::function<void(std::string&)>& ask) {
    fileName = path;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT || readOnlyMode) ThrowQdbFileError(errno, path);
        CreateEmptyContainer(path);
        createdByOpen = true;
        if (::stat(path.c_str(), &st) != 0) ThrowQdbFileError(errno, path);
    }
    readOnly = readOnlyMode || (st.st_mode & 0222) == 0 || ::access(path.c_str(), W_OK) != 0;
    std::string given = password;
    TSplitContainer split = SplitContainer(path, given, ask);
    password = given;
    committedPassword = split.Protected ? given : std::string();
    data = std::move(split.Data);
    dataBase = split.DataBase;
    dataSize = split.DataSize;
    dataShared = split.DataShared;
    index = std::move(split.Index);
    indexSize = split.IndexSize;
    std::string section(static_cast<size_t>(indexSize), '\0');
    if (!ReadAt(index.get(), section.data(), section.size(), 0)) ThrowQdbFileError(errno, path);
    LoadIndex(section, internal, ordinary, path);
    bool caseSensitive = MarkedCaseSensitive();
    ordinary.SetCaseSensitive(caseSensitive);
    ordinary.EnsureSorted();
    open = true;
    SetCurrent(0);
    modified = false;
    stale = password != committedPassword;
}

void TQDB::TImpl::PackData() {
    TFd packed = CreateWorkingFile(fileName);
    std::vector<int32_t> offsets;
    offsets.reserve(internal.Count() + ordinary.Count());
    TTicker ticker(pump, internal.Count() + ordinary.Count());
    int64_t at = 0;
    for (const auto* list : {&internal, &ordinary}) {
        for (const auto& entry : list->Entries()) {
            if (!InDataSection(entry.Index)) NotValid();
            if (!CopyRange(data.get(), dataBase + entry.Index.Offset, packed.get(), at,
                           entry.Index.Size)) {
                ThrowQdbFileError(errno, fileName);
            }
            offsets.push_back(static_cast<int32_t>(at));
            at += entry.Index.Size;
            ticker.Tick();
        }
    }
    // Entries move only once every payload has its new place.
    size_t next = 0;
    for (auto* list : {&internal, &ordinary}) {
        for (size_t i = 0; i < list->Count(); ++i) list->At(i).Index.Offset = offsets[next++];
    }
    data = std::move(packed);
    dataBase = 0;
    dataShared = false;
    dataSize = at;
    Changed();
}

void TQDB::TImpl::Reset() {
    fileName.clear();
    open = readOnly = modified = stale = false;
    password.clear();
    committedPassword.clear();
    internal.Clear();
    ordinary.Clear();
    cache.Clear();
    data = TFd();
    index = TFd();
    dataBase = dataSize = indexSize = 0;
    dataShared = false;
    SetCurrent(0);
}

TQDB::TQDB() : impl_(std::make_unique<TImpl>()) {}

TQDB::~TQDB() {
    try {
        Close();
    } catch (...) {
        // A destructor cannot report; callers who care close first.
    }
}

void TQDB::SetFileName(const std::string& path) { Open(path, TQDBOpenMode::ReadWrite); }

void TQDB::Open(const std::string& path, TQDBOpenMode mode) {
    std::string full = path.empty() ? std::string() : FullPath(path);
    if (!full.empty() && !HasExtension(full)) full += kDefaultExtension;
    if (impl_->open && full == impl_->fileName) return;
    Close();
    if (full.empty()) return;
    auto ask = [this](std::string& password) {
        if (OnDemandPassword) OnDemandPassword(*this, password);
    };
    impl_->createdByOpen = false;
    try {
        impl_->OpenFile(full, mode == TQDBOpenMode::ReadOnly, ask);
    } catch (...) {
        if (impl_->createdByOpen) ::unlink(full.c_str());  // a failed open leaves nothing
        impl_->Reset();
        throw;
    }
}

const std::string& TQDB::FileName() const { return impl_->fileName; }
bool TQDB::IsOpen() const { return impl_->open; }
bool TQDB::ReadOnly() const { return impl_->readOnly; }

void TQDB::Close() {
    if (!impl_->open) return;  // a password given before opening stays
    try {
        Commit();
    } catch (...) {
        impl_->Reset();
        throw;
    }
    impl_->Reset();
}

void TQDB::Commit() {
    impl_->RequireOpen();
    if (impl_->readOnly) return;
    SaveIndex();
    if (impl_->stale) impl_->Assemble();
}

void TQDB::SetPassword(const std::string& password) {
    if (password.size() > kMaxPasswordLength) throw EQDBInvalidPW(qdbmsg::kInvalidPassword);
    impl_->password = password;
    if (impl_->open && password != impl_->committedPassword) impl_->stale = true;
}

const std::string& TQDB::Password() const { return impl_->password; }

void TQDB::AddItem(std::string_view bytes, const std::string& key) {
    impl_->RequireWritable();
    if (!ValidKey(key)) throw EQDBIndexError(QdbText(qdbmsg::kBadKey, key));
    size_t position = 0;
    if (impl_->ordinary.Find(key, position)) throw EQDBIndexError(qdbmsg::kDuplicate);
    std::string compressed;
    if (impl_->compression) compressed = CompressPayload(bytes);
    std::string_view payload = impl_->compression ? std::string_view(compressed) : bytes;
    TIndex entry;
    entry.Offset = impl_->AppendPayload(payload);
    entry.Size = static_cast<int32_t>(payload.size());
    entry.Flags = impl_->compression ? kFlagCompressed : 0;
    impl_->SetCurrent(impl_->ordinary.Insert(key, entry));
    impl_->cache.Add(key, bytes);
    impl_->Changed();
}

bool TQDB::FindKey(const std::string& key) {
    impl_->RequireOpen();
    size_t position = 0;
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
    if (impl_->cache.Lookup(entry.Key, out)) return;
    out = impl_->ReadPayload(entry.Index);
    impl_->cache.Add(entry.Key, out);
}

void TQDB::GetItemHead(size_t limit, std::string& out) {
    impl_->RequireItems();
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
    impl_->cache.Remove(entry.Key);
    std::string compressed;
    if (impl_->compression) compressed = CompressPayload(bytes);
    std::string_view payload = impl_->compression ? std::string_view(compressed) : bytes;
    TIndex moved = entry.Index;
    if (payload.size() <= size_t(std::max(moved.Size, 0)) && impl_->InDataSection(moved)) {
        impl_->OwnData();
        if (!WriteAt(impl_->data.get(), payload.data(), payload.size(),
                     impl_->dataBase + moved.Offset)) {
            ThrowQdbFileError(errno, impl_->fileName);
        }
    } else {
        moved.Offset = impl_->AppendPayload(payload);
    }
    moved.Size = static_cast<int32_t>(payload.size());
    moved.Flags = (moved.Flags & ~kFlagCompressed) | (impl_->compression ? kFlagCompressed : 0);
    entry.Index = moved;
    impl_->cache.Add(entry.Key, bytes);
    impl_->Changed();
}

void TQDB::DeleteItem() {
    impl_->RequireWritable();
    impl_->RequireItems();
    size_t position = impl_->current;
    impl_->cache.Remove(impl_->ordinary.At(position).Key);
    impl_->ordinary.Erase(position);
    impl_->SetCurrent(position > 0 ? position - 1 : 0);
    impl_->Changed();
}

void TQDB::GetKeyList(std::vector<std::string>& out) {
    impl_->RequireOpen();
    out.clear();
    out.reserve(impl_->ordinary.Count());
    TTicker ticker(impl_->pump, impl_->ordinary.Count());
    for (const auto& entry : impl_->ordinary.Entries()) {
        out.push_back(entry.Key);
        ticker.Tick();
    }
}

std::vector<std::string> TQDB::GetKeyList() {
    std::vector<std::string> keys;
    GetKeyList(keys);
    return keys;
}

void TQDB::CompressAll() {
    impl_->RequireWritable();
    impl_->compression = true;
    size_t keep = impl_->current;
    TTicker ticker(impl_->pump, impl_->ordinary.Count());
    std::string bytes;
    for (size_t i = 0; i < impl_->ordinary.Count(); ++i) {
        if ((impl_->ordinary.At(i).Index.Flags & kFlagCompressed) == 0) {
            impl_->SetCurrent(i);
            GetItem(bytes);
            ChangeItem(bytes);
        }
        ticker.Tick();
    }
    impl_->SetCurrent(keep);
    impl_->PackData();
}

void TQDB::SaveIndex() {
    impl_->RequireOpen();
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
        throw EQDBNoData(QdbText(qdbmsg::kEmpty, impl_->fileName));
    }
    return impl_->ReadPayload(impl_->internal.At(position).Index);
}

void TQDB::SetPump(std::function<void()> pump) { impl_->pump = std::move(pump); }
