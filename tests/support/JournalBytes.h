// Finding records in a mailbox journal's bytes, for tests that damage one.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

namespace journaltest {

// Where the body of the n-th record (from 1) with `tag` ("JPT", "JCM", ...) starts in
// `journal`, or std::string::npos.
inline size_t NthRecordBody(const std::string& journal, const char* tag, int n) {
    constexpr size_t kHeader = 20, kRecordHead = 12;
    for (size_t pos = kHeader; pos + kRecordHead <= journal.size();) {
        uint32_t length = 0;
        for (int i = 3; i >= 0; --i) {
            length = length << 8 | static_cast<unsigned char>(journal[pos + 4 + size_t(i)]);
        }
        if (std::memcmp(journal.data() + pos, tag, 4) == 0 && --n == 0) return pos + kRecordHead;
        pos += kRecordHead + length;
    }
    return std::string::npos;
}

// `journal` with one byte inside the body of its n-th put record flipped.
inline std::string WithDamagedPut(std::string journal, int n) {
    const size_t body = NthRecordBody(journal, "JPT", n);
    if (body == std::string::npos) return journal;
    journal[body + 10] = static_cast<char>(journal[body + 10] ^ 0x5a);
    return journal;
}

}  // namespace journaltest
