// The exception family of the item database. Every failure of the engine is one of these
// classes; what() is the text shown to the user, with the container's path filled in.
#pragma once

#include <stdexcept>
#include <string>

class EQDBError : public std::runtime_error {
  public:
    explicit EQDBError(const std::string& message) : std::runtime_error(message) {}
};

// A key list cannot grow any further.
class EQDBListError : public EQDBError {
    using EQDBError::EQDBError;
};
// The container or a working file cannot be read or written, or is not a valid container.
class EQDBFileError : public EQDBError {
    using EQDBError::EQDBError;
};
// The index cannot be held, loaded or changed (duplicate key, corrupt index, no temp file).
class EQDBIndexError : public EQDBError {
    using EQDBError::EQDBError;
};
// The password given for a protected container does not match its check value.
class EQDBInvalidPW : public EQDBError {
    using EQDBError::EQDBError;
};
// The work areas of compressing or expanding cannot be obtained.
class EQDBNoCompress : public EQDBError {
    using EQDBError::EQDBError;
};
// A position outside 0 .. ItemCount() - 1.
class EQDBOutOfBounds : public EQDBIndexError {
    using EQDBIndexError::EQDBIndexError;
};
// An operation that needs a current item on a database without items.
class EQDBNoData : public EQDBIndexError {
    using EQDBIndexError::EQDBIndexError;
};
// A change to a database that was opened read-only.
class EQDBReadOnly : public EQDBIndexError {
    using EQDBIndexError::EQDBIndexError;
};
// An item operation while no database is open.
class EQDBNoFile : public EQDBIndexError {
    using EQDBIndexError::EQDBIndexError;
};
