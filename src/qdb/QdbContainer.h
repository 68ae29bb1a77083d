// Conversion between a container file and the two working files of an open database.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "qdb/QdbFiles.h"
#include "qdb/QdbJournal.h"
#include "qdb/QdbSeal.h"

// Bytes of one copy piece for a section of this length (the length, clamped to 1024 to
// 524288). Enciphered sections are enciphered piece by piece, so this is part of the format.
size_t SectionPieceSize(int64_t sectionLength);

// The 21 bytes of a container without items.
std::string EmptyContainerBytes();
// Writes a new empty container at `path` atomically unless one is there already;
// returns whether this call made it. Throws EQDBFileError.
bool CreateEmptyContainer(const std::string& path);

struct TSplitContainer {
    TFd Data;              // holds the data section, plain, from DataBase on
    int64_t DataBase = 0;  // where the section starts in Data
    int64_t DataSize = 0;
    bool DataShared = false;  // Data is the container itself: copy it before any write
    TFd Index;                // holds the index section, plain, from IndexBase on
    int64_t IndexBase = 0;    // (a plain index is read from the container itself)
    int64_t IndexSize = 0;
    bool Protected = false;
    TQDBSecret Secret;  // when Protected: the keys it was read with, and in which form
    TContainerId Id;    // what a journal that follows this container records
};

// Checks the container at `path` and copies its sections into new working files; a plain
// data section is not copied but left in the container, which stays open as a stable
// snapshot (writers replace a container by rename, never in place). When
// it has a password block and `password` is empty, `askPassword` is called once to fill
// it. A protected container is deciphered into working files: the sealed form only when its
// MAC holds, so a changed byte anywhere refuses the container as not valid; the scrambled
// form of older files as it is. Throws EQDBFileError (bad tags, lengths past the end,
// unreadable or changed file), EQDBInvalidPW (wrong or empty password) or EQDBIndexError
// (no working file); nothing it created survives a failure.
TSplitContainer SplitContainer(const std::string& path, std::string& password,
                               const std::function<void(std::string&)>& askPassword);

struct TAssembleHooks {
    // Bytes of the data section that come from the data file (-1: all); Patch writes
    // the rest.
    int64_t SourceSize = -1;
    // Where the index section starts in the index file.
    int64_t IndexBase = 0;
    // Writes over the new container's plain data section (which starts at `dataStart`)
    // after it was copied; false with errno on failure. Never for a protected container.
    std::function<bool(int out, int64_t dataStart)> Patch;
    // Sees the complete, flushed new container just before it replaces the old one.
    std::function<void(int out)> BeforeRename;
};

// Writes a new container from the working files into a file beside `path` (created
// exclusively, flushed), locks it, and renames it over `path` in one step; seals it with
// `seal` when given (fresh nonces for this container). Returns the new container, open
// and locked.
// On failure the old container is untouched and the new file is removed. Throws
// EQDBFileError (or what BeforeRename throws).
TFd AssembleContainer(const std::string& path, const TSealKeys* seal, int dataFd, int64_t dataBase,
                      int64_t dataSize, int indexFd, int64_t indexSize,
                      const TAssembleHooks& hooks = {});
