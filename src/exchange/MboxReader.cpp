/*
 * Splits an mbox file into messages while reading it through a fixed 1 MiB chunk. ReadRawLine
 * joins chunks up to a LF and records each line's offset and line end. IsSeparator may read one
 * line ahead into a peek buffer, which ReadLine serves next, so the look-ahead loses nothing. Next
 * first skips to the first separator, then gathers lines until the following one, keeping that
 * separator and its offset for the next call; an empty line is held back until the next line shows
 * it is not the one before a separator.
 */
#include "exchange/MboxReader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "mime/HeaderUtils.h"

namespace {

// Lines longer than a chunk are joined across reads, so the chunk bounds only the read size, not
// the line length.
constexpr size_t kChunkSize = 1 << 20;

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

bool AllDigits(std::string_view word) {
    if (word.empty()) return false;
    for (char c : word) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

bool IsTimeWord(std::string_view word) {
    const size_t colon = word.find(':');
    // One or two digits before the colon and two after it: "9:05" and "09:05:00" pass, while
    // "123:45" and ":05" do not.
    if (colon == std::string_view::npos || colon == 0 || colon > 2) return false;
    const std::string_view minutes = word.substr(colon + 1, 2);
    return AllDigits(word.substr(0, colon)) && minutes.size() == 2 && AllDigits(minutes);
}

// "Status:" and "X-Status:" carry the read flag as the letter R.
bool IsReadStatus(std::string_view line) {
    const size_t colon = line.find(':');
    // The field name is compared without regard to case: "Status: RO" marks the message read,
    // "Status: O" does not.
    std::string name(line.substr(0, colon));
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name != "STATUS" && name != "X-STATUS") return false;
    return line.substr(colon + 1).find('R') != std::string_view::npos;
}

// A quoted "From " line loses one '>': mboxrd unquotes ">>From " too, mboxo only ">From ".
void Unquote(std::string& line, TMboxVariant variant) {
    if (line.empty() || line[0] != '>') return;
    const size_t quotes = line.find_first_not_of('>');
    if (quotes == std::string::npos) return;
    // Under mboxo only a single '>' before "From " is removed, so ">>From x" stays as it is, while
    // mboxrd makes it ">From x". A line of '>' alone stays.
    if (variant == TMboxVariant::Mboxo && quotes != 1) return;
    if (line.compare(quotes, 5, "From ") == 0) line.erase(0, 1);
}

}  // namespace

bool MboxSeparatorHasDate(const std::string& line) {
    bool time = false;
    bool year = false;
    size_t pos = 0;
    // Words are split on spaces, and the time and the year may be any words of the line: "From a@b
    // Mon Jan  1 09:05:00 2024" has both.
    while (pos < line.size()) {
        const size_t start = line.find_first_not_of(' ', pos);
        if (start == std::string::npos) break;
        size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        const std::string_view word(line.data() + start, end - start);
        time = time || IsTimeWord(word);
        year = year || (word.size() == 4 && AllDigits(word));
        pos = end;
    }
    return time && year;
}

TMboxReader::TMboxReader(const std::string& path, TMboxVariant variant)
    : path_(path), variant_(variant) {
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd_ < 0 || ::fstat(fd_, &info) != 0) {
        // The reason is taken before close can change errno.
        const std::string reason = std::strerror(errno);
        if (fd_ >= 0) ::close(fd_);
        throw EExchangeFile("cannot read " + path + ": " + reason);
    }
    // The size is read once and serves only Fraction.
    size_ = static_cast<uint64_t>(info.st_size);
    chunk_.resize(kChunkSize);
}

TMboxReader::~TMboxReader() { ::close(fd_); }

double TMboxReader::Fraction() const {
    return size_ == 0 ? 1.0 : static_cast<double>(consumed_) / static_cast<double>(size_);
}

bool TMboxReader::FillChunk() {
    if (eof_) return false;
    ssize_t got;
    do {
        got = ::read(fd_, chunk_.data(), chunk_.size());
    } while (got < 0 && errno == EINTR);
    if (got < 0) throw EExchangeFile("cannot read " + path_ + ": " + std::strerror(errno));
    chunkPos_ = 0;
    chunkLen_ = static_cast<size_t>(got);
    eof_ = got == 0;
    return !eof_;
}

// One line from the file without its LF or CR LF; false at the end of the file.
bool TMboxReader::ReadRawLine(std::string& line, std::string& end) {
    line.clear();
    end.clear();
    // A line starts at the count of bytes handed out so far, taken before this line is added.
    lineOffset_ = consumed_;
    bool any = false;
    for (;;) {
        if (chunkPos_ == chunkLen_ && !FillChunk()) break;
        const char* start = chunk_.data() + chunkPos_;
        const size_t left = chunkLen_ - chunkPos_;
        const void* lf = std::memchr(start, '\n', left);
        // Without a LF the rest of the chunk is taken and reading goes on. At the end of the file
        // the text gathered so far is returned with no line end.
        const size_t take = lf ? static_cast<size_t>(static_cast<const char*>(lf) - start) : left;
        line.append(start, take);
        any = true;
        chunkPos_ += take + (lf ? 1 : 0);
        consumed_ += take + (lf ? 1 : 0);
        if (lf) {
            end = "\n";
            break;
        }
    }
    // A CR before the LF moves from the line into its end, so "abc\r\n" gives the line "abc" and
    // the end "\r\n".
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
        end.insert(0, "\r");
    }
    return any;
}

bool TMboxReader::ReadLine(std::string& line) {
    // A line already read ahead by IsSeparator is served first, with its own end and offset.
    if (!hasPeek_) return ReadRawLine(line, end_);
    line.swap(peek_);
    end_.swap(peekEnd_);
    lineOffset_ = peekOffset_;
    hasPeek_ = false;
    return true;
}

bool TMboxReader::IsSeparator(const std::string& line, bool afterEmpty) {
    if (!StartsWith(line, "From ")) return false;
    if (MboxSeparatorHasDate(line)) return true;
    if (!afterEmpty) return false;
    // Reading ahead moves lineOffset_ to the peeked line; it is put back so the caller still sees
    // where the current line starts.
    const uint64_t offset = lineOffset_;
    if (!hasPeek_) {
        hasPeek_ = ReadRawLine(peek_, peekEnd_);
        peekOffset_ = lineOffset_;
        lineOffset_ = offset;
    }
    // For an undated "From " line to count, the next line must be a header field, not a
    // continuation.
    return hasPeek_ && !peek_.empty() && peek_[0] != ' ' && peek_[0] != '\t' && IsHeaderLine(peek_);
}

void TMboxReader::FindFirstSeparator() {
    std::string line;
    uint64_t skipped = 0;
    bool afterEmpty = true;
    while (ReadLine(line)) {
        if (IsSeparator(line, afterEmpty)) {
            separator_ = line;
            separatorOffset_ = lineOffset_;
            haveSeparator_ = true;
            break;
        }
        // skipped marks the end of the last non-blank line seen, so blank lines alone before the
        // first separator are not noted. When there is text, the count reported is the separator's
        // offset.
        if (line.find_first_not_of(" \t") != std::string::npos) skipped = lineOffset_ + 1;
        afterEmpty = line.empty();
    }
    if (haveSeparator_ && skipped > 0) {
        problems_.push_back("skipped " + std::to_string(separatorOffset_) +
                            " bytes before the first \"From \" line");
    } else if (!haveSeparator_ && skipped > 0) {
        problems_.push_back("no \"From \" separator line: not an mbox file");
    }
}

void TMboxReader::TakeLine(const std::string& line, const std::string& end, bool& inHeader,
                           TSourceMessage& message) {
    if (inHeader && line.empty()) inHeader = false;
    // Only header lines before the first empty line can set the read flag.
    if (inHeader && IsReadStatus(line)) message.IsRead = true;
    message.Raw.append(line);
    // A last line without an end gets "\n"; a line that ends in CR LF keeps it.
    message.Raw.append(end.empty() ? "\n" : end);
}

bool TMboxReader::Next(TSourceMessage& message) {
    if (!started_) {
        started_ = true;
        FindFirstSeparator();
    }
    if (!haveSeparator_) return false;
    message = TSourceMessage{};
    // Each name carries a running number and the separator's offset, for example "message 2 at
    // byte 1204".
    message.Name =
        "message " + std::to_string(++number_) + " at byte " + std::to_string(separatorOffset_);
    if (!MboxSeparatorHasDate(separator_)) {
        message.Notes.push_back("separator line without a date");
    }
    haveSeparator_ = false;
    bool inHeader = true;
    bool heldEmpty = false;  // an empty line not yet known to belong to the message
    std::string heldEnd;
    std::string line;
    while (ReadLine(line)) {
        // An undated "From " line can start a message only after a held empty line or as the first
        // line after the separator.
        if (IsSeparator(line, heldEmpty || (inHeader && message.Raw.empty()))) {
            separator_.swap(line);
            separatorOffset_ = lineOffset_;
            haveSeparator_ = true;
            break;
        }
        // A line that is no separator shows that the held empty line belonged to the message. An
        // empty line still held at the end of the file is dropped.
        if (heldEmpty) TakeLine(std::string(), heldEnd, inHeader, message);
        heldEmpty = line.empty();
        if (heldEmpty) {
            heldEnd = end_;
            continue;
        }
        Unquote(line, variant_);
        TakeLine(line, end_, inHeader, message);
    }
    // Returns true even for a message with no lines, since a separator was found.
    return true;
}
