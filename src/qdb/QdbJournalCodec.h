// How the records of one journal are protected: not at all (an unprotected container),
// sealed like their container, or scrambled (journals of older files, only read).
// docs/formats/qdb-journal.md describes the bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "qdb/QdbSeal.h"
#include "qdb/TQDB.h"

class TJournalCodec {
  public:
    // `secret` null: records are stored as they are.
    void Reset(const TQDBSecret* secret);
    bool Sealed() const { return protected_ && !secret_.Scrambled; }

    // The stored body of a new record at `recordPos` of the journal whose header is
    // `header`. The first `fields` bytes of a put or delete are its fields, the rest a
    // put's payload; sealed, each is enciphered from a fresh nonce and a MAC follows that
    // binds the record to its tag, its place and the journal's header. Throws EQDBError.
    std::string Encode(std::string_view header, int64_t recordPos, const char* tag,
                       std::string body, size_t fields) const;
    // Bytes that follow a put's payload in its stored body.
    size_t PayloadTrailer() const;
    // The length of the record's body without its MAC, once the MAC holds; -1 when it
    // does not (a record changed after it was written, or sealed with another key).
    int64_t Verify(int fd, std::string_view header, int64_t recordPos, const char* tag,
                   int64_t body, int32_t length) const;
    // The key, index entry (put) and payload position (put) of a put or delete whose
    // body, without MAC, is `inner` bytes at `body`; false when it is malformed.
    bool DecodeChange(int fd, int64_t body, int64_t inner, bool put, std::string& key,
                      TIndex& index, int64_t& payloadPos) const;
    // A payload at `pos` of the journal, deciphered; false when it cannot be read.
    bool ReadPayload(int fd, int64_t pos, size_t size, std::string& out) const;

  private:
    void Decipher(const TNonce* nonce, char* at, size_t n) const;
    bool protected_ = false;
    TQDBSecret secret_;
};
