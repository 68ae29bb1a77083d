// Builders for expected container bytes, written out field by field in the tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qdbtest {

inline std::string Int32(int64_t value) {
    auto v = static_cast<uint32_t>(value);
    return std::string{static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                       static_cast<char>(v >> 24)};
}

// Three letters and a zero byte.
inline std::string Tag(std::string_view letters) { return std::string(letters) + '\0'; }

inline std::string Entry(std::string_view key, int32_t offset, int32_t size, int32_t flags) {
    return std::string(key) + '\0' + Int32(offset) + Int32(size) + Int32(flags);
}

// An unprotected container around a data section and an index section.
inline std::string Container(std::string_view data, std::string_view index) {
    return Tag("QDB") + Int32(int64_t(data.size())) + std::string(data) + Tag("QIX") +
           Int32(int64_t(index.size())) + std::string(index);
}

}  // namespace qdbtest
