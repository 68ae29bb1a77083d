/*
 * Folds the case of UTF-8 text. Runs of ASCII bytes are folded directly by shifting A–Z to a–z,
 * and runs of other bytes go through an ICU case map that each folder opens once. FoldCase keeps
 * one folder per thread, so each thread has its own map.
 */
#include "text/CaseFold.h"

#include <unicode/ucasemap.h>

namespace {

inline bool IsAscii(char c) { return static_cast<unsigned char>(c) < 0x80; }

inline char FoldAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

}  // namespace

TCaseFolder::TCaseFolder() {
    UErrorCode status = U_ZERO_ERROR;
    map_ = ucasemap_open("", U_FOLD_CASE_DEFAULT, &status);
    // With no map the folder still works: ASCII is folded and other runs are appended unchanged.
    if (U_FAILURE(status)) map_ = nullptr;
}

TCaseFolder::~TCaseFolder() {
    if (map_) ucasemap_close(map_);
}

void TCaseFolder::Append(std::string_view text, std::string& out) {
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        // An ASCII byte never belongs to a multi-byte sequence, so the runs of other bytes
        // between ASCII bytes hold whole characters.
        const char* run = p;
        while (run < end && IsAscii(*run)) ++run;
        // Example: "ÉTÉ" splits into the runs "É", "T" and "É"; the middle run becomes "t" here
        // and the other two go to ICU.
        const size_t at = out.size();
        out.resize(at + static_cast<size_t>(run - p));
        char* to = out.data() + at;
        for (; p < run; ++p) *to++ = FoldAscii(*p);
        while (run < end && !IsAscii(*run)) ++run;
        // The run is empty when the text ends after ASCII bytes, so ICU is called only for
        // non-empty runs.
        if (run > p) AppendUnicode(std::string_view(p, static_cast<size_t>(run - p)), out);
        p = run;
    }
}

std::string TCaseFolder::Fold(std::string_view text) {
    std::string out;
    Append(text, out);
    return out;
}

void TCaseFolder::AppendUnicode(std::string_view run, std::string& out) {
    const size_t at = out.size();
    // A fold grows a text at most threefold (one code point to three).
    out.resize(at + run.size() * 3 + 4);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t written =
        map_ ? ucasemap_utf8FoldCase(map_, out.data() + at, static_cast<int32_t>(out.size() - at),
                                     run.data(), static_cast<int32_t>(run.size()), &status)
             : -1;
    // No map, a negative count, or an error such as invalid UTF-8 or a too-small buffer all leave
    // the run appended exactly as it came.
    if (written < 0 || U_FAILURE(status)) {
        out.resize(at);
        out.append(run);
        return;
    }
    out.resize(at + static_cast<size_t>(written));
}

std::string FoldCase(std::string_view text) {
    // Each thread builds its folder on its first call and keeps it for the thread's life, so no
    // folder is shared between threads.
    thread_local TCaseFolder folder;
    return folder.Fold(text);
}
