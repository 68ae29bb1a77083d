// The stamp of a mailbox on disk: what the file system says of its container and of the
// journal beside it (identity, size, time of the last change). Every commit changes it:
// a journaled commit appends to the journal, any other rewrites the container by a
// rename. So an index that recorded the stamp of the state it read knows, from a stat
// alone, whether a mailbox was changed since, by this process or by any other.
#pragma once

#include <string>

// Empty when the container does not exist.
std::string MailboxStamp(const std::string& containerPath);
