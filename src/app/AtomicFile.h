// Durable file replacement shared by every writer of settings, lists and containers.
#pragma once

#include <string>
#include <string_view>

// Thrown when a file cannot be read, written or replaced; what() names the file and
// the system's reason.
class EFileError : public std::exception {
  public:
    explicit EFileError(std::string message) : message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

  private:
    std::string message_;
};

// Replaces the file at `path` with `data` so that a crash at any moment leaves either
// the old file or the new one, never a mixture: the bytes go to a new file created
// exclusively beside the target (same directory, so the rename stays atomic), are
// flushed, renamed over the target, and the directory is flushed. A new file gets
// `mode`; a replaced file keeps the permissions of the old one.
// Throws EFileError; the target is untouched then and no temporary file is left.
void WriteFileAtomically(const std::string& path, std::string_view data, unsigned mode = 0600);

// Like WriteFileAtomically, but never replaces: when `path` already exists (made by
// another process meanwhile, say) it returns false and leaves that file alone.
bool CreateFileAtomically(const std::string& path, std::string_view data, unsigned mode = 0600);

// Creates `path` as a new file with exactly `mode` and writes `data` into it, not yet
// flushed (see SyncFileSystemOf). Returns false when the name is taken, touching nothing;
// throws EFileError on any other failure, leaving no file behind.
bool WriteNewFile(const std::string& path, std::string_view data, unsigned mode = 0600);

// Flushes every written file of the file system holding `path`, in one call; throws
// EFileError when that fails.
void SyncFileSystemOf(const std::string& path);

// Renames `from` over `to` in one step and flushes the directory of `to`.
// Throws EFileError.
void RenameDurably(const std::string& from, const std::string& to);

// Flushes a directory entry change (create, rename, unlink) to disk. Errors are ignored:
// some file systems refuse fsync on directories.
void SyncDirectory(const std::string& dir);

// Reads a whole file. Throws EFileError when it cannot be opened or read.
std::string ReadWholeFile(const std::string& path);

// ReadWholeFile into `buffer`, whose memory is reused: a loop over many files reads
// each into the same place. Returns the file's bytes, a view into `buffer`, which may
// be longer. Throws EFileError.
std::string_view ReadWholeFileInto(const std::string& path, std::string& buffer);

// Like ReadWholeFile, but a missing file gives `found == false` and an empty result.
std::string ReadFileIfExists(const std::string& path, bool& found);
