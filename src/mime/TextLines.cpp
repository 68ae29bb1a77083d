/*
 * Builds and reads back the single-buffer line store. The constructors total the bytes first and
 * reserve once. push_back appends a line's bytes and records its end offset. ToVector and the
 * comparison with a vector of strings walk the lines through the iterator.
 */
#include "mime/TextLines.h"

#include <algorithm>

TTextLines::TTextLines(std::initializer_list<std::string_view> lines) {
    size_t bytes = 0;
    for (std::string_view line : lines) bytes += line.size();
    Reserve(lines.size(), bytes);
    for (std::string_view line : lines) push_back(line);
}

TTextLines::TTextLines(const std::vector<std::string>& lines) {
    size_t bytes = 0;
    for (const std::string& line : lines) bytes += line.size();
    Reserve(lines.size(), bytes);
    for (const std::string& line : lines) push_back(line);
}

void TTextLines::push_back(std::string_view line) {
    text_.append(line);
    // The end offset is the buffer size after appending, so line i spans ends_[i-1] (or 0) to
    // ends_[i]. An empty line repeats the previous offset.
    ends_.push_back(text_.size());
}

void TTextLines::Reserve(size_t lines, size_t bytes) {
    // The first reservation is exact: a message of one text part is held without slack.
    auto grown = [](size_t wanted, size_t capacity, size_t used) {
        // Worked numbers: 1000 bytes wanted on an empty buffer reserves exactly 1000. With 1000
        // used of capacity 1000, asking for 10 more reserves max(1010, 2000) = 2000.
        return used == 0 ? wanted : std::max(used + wanted, capacity * 2);
    };
    if (text_.capacity() < text_.size() + bytes)
        text_.reserve(grown(bytes, text_.capacity(), text_.size()));
    if (ends_.capacity() < ends_.size() + lines)
        ends_.reserve(grown(lines, ends_.capacity(), ends_.size()));
}

void TTextLines::Release() {
    // Swapping with empty objects frees the capacity, which clear() would keep.
    std::string().swap(text_);
    std::vector<size_t>().swap(ends_);
}

std::vector<std::string> TTextLines::ToVector() const {
    std::vector<std::string> out;
    out.reserve(size());
    for (std::string_view line : *this) out.emplace_back(line);
    return out;
}

bool operator==(const TTextLines& a, const std::vector<std::string>& b) {
    // Sizes are compared first so std::equal never reads past the end of `b`.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}
