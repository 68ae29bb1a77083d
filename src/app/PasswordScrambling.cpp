/*
 * Turns a password into comma-separated decimal byte codes shifted down by the shift, and back
 * again; -1 in either direction selects kDefaultPasswordShift through EffectiveShift.
 */
#include "app/PasswordScrambling.h"

#include <charconv>

namespace {
int EffectiveShift(int shift) { return shift == -1 ? kDefaultPasswordShift : shift; }
}  // namespace

std::string ScramblePassword(const std::string& text, int shift) {
    std::string out;
    for (unsigned char c : text) {
        if (!out.empty()) out += ',';
        out += std::to_string(static_cast<int>(c) - EffectiveShift(shift));
    }
    return out;
}

std::string UnscramblePassword(const std::string& text, int shift) {
    std::string out;
    size_t pos = 0;
    while (!text.empty() && pos <= text.size()) {
        size_t comma = text.find(',', pos);
        if (comma == std::string::npos) comma = text.size();
        const char* first = text.data() + pos;
        const char* last = text.data() + comma;
        if (first != last && *first == '+') ++first;
        long long n = 0;
        auto [ptr, ec] = std::from_chars(first, last, n);
        if (ec != std::errc() || ptr != last || first == last) return {};
        // The modulo brings any piece back into 0..255, and +512 keeps the sum non-negative. With
        // shift 7, byte 3 scrambles to "-4", and (-4 + 7 + 512) % 256 gives 3 again.
        long long code = (n % 256 + EffectiveShift(shift) % 256 + 512) % 256;
        out += static_cast<char>(static_cast<unsigned char>(code));
        pos = comma + 1;
    }
    return out;
}
