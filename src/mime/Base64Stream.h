// Base64 (RFC 2045 alphabet) as write-only filter streams in front of a target.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

// Thrown by the filter streams for reading and seeking: "Invalid stream operation".
class EStreamError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Receives the bytes a filter stream produces. Not owned by the stream.
class TStreamTarget {
  public:
    virtual ~TStreamTarget() = default;
    virtual void Write(const char* data, size_t count) = 0;
};

// A target that appends to a string it does not own.
class TStringTarget : public TStreamTarget {
  public:
    explicit TStringTarget(std::string& out) : out_(out) {}
    void Write(const char* data, size_t count) override { out_.append(data, count); }

  private:
    std::string& out_;
};

enum class TSeekOrigin { Beginning, Current, End };

// Encodes what is written into Base64 lines of 76 characters, each full line followed
// by CR LF. Up to 2 bytes wait between writes; Finish (or the destructor) writes the
// padded last group, which has no CR LF after it.
class TBase64EncodingStream {
  public:
    explicit TBase64EncodingStream(TStreamTarget& target) : target_(&target) {}
    ~TBase64EncodingStream();
    TBase64EncodingStream(const TBase64EncodingStream&) = delete;
    TBase64EncodingStream& operator=(const TBase64EncodingStream&) = delete;

    // Returns `count`.
    size_t Write(const void* buffer, size_t count);
    size_t Write(std::string_view data) { return Write(data.data(), data.size()); }
    // Always throws EStreamError.
    size_t Read(void* buffer, size_t count);
    // Reports the output count for (0, Current), (0, End) and (output count, Beginning);
    // throws EStreamError for every other call.
    int64_t Seek(int64_t offset, TSeekOrigin origin);
    // Writes the final group now; later writes are refused (EStreamError).
    void Finish();

  private:
    TStreamTarget* target_;
    unsigned char group_[3] = {0, 0, 0};
    int pending_ = 0;          // bytes of group_ waiting for the next write
    int64_t total_ = 0;        // bytes written to this stream
    int64_t outputCount_ = 0;  // Base64 characters written (line breaks not counted)
    bool finished_ = false;
};

// Decodes Base64 text written to it. Bytes outside the alphabet (line ends, blanks,
// stray characters) are skipped; a group with a pad character ends early; up to 3
// characters wait between writes; an incomplete last group is discarded unless Finish
// is called.
class TBase64DecodingStream {
  public:
    explicit TBase64DecodingStream(TStreamTarget& target) : target_(&target) {}
    TBase64DecodingStream(const TBase64DecodingStream&) = delete;
    TBase64DecodingStream& operator=(const TBase64DecodingStream&) = delete;

    // Returns the number of bytes written to the target by this call.
    size_t Write(const void* buffer, size_t count);
    size_t Write(std::string_view data) { return Write(data.data(), data.size()); }
    // Always throw EStreamError.
    size_t Read(void* buffer, size_t count);
    int64_t Seek(int64_t offset, TSeekOrigin origin);
    // The caller knows the text has ended: a last group of 2 or 3 characters whose pad
    // characters were left out gives its 1 or 2 bytes instead of being discarded.
    // Returns the number of bytes written.
    size_t Finish();

  private:
    TStreamTarget* target_;
    unsigned char group_[4] = {0, 0, 0, 0};
    int groupCount_ = 0;
};

// Whole-buffer helpers over the streams.
std::string Base64Encode(std::string_view data);  // with the 76-character CR LF lines
std::string Base64Decode(std::string_view text);
