// The scrambled form of older containers, read and never written any more: the key and
// check value derived from a password with SHA-1, and the piece cipher of the sections.
// It protects nothing (every piece restarts one key stream); QdbSeal.h is what protects.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

using TQDBKey = std::array<uint8_t, 20>;

// SHA-1 of the password's bytes.
TQDBKey PasswordKey(std::string_view password);
// SHA-1 of the key's bytes before its first zero byte (all 20 when none is zero). This is
// what the container stores; the key itself never is.
TQDBKey PasswordCheckValue(const TQDBKey& key);
// Enciphers or deciphers (the same operation) one piece in place. Every piece starts
// afresh from the key, so the way a section is cut into pieces is part of the format.
void CipherPiece(uint8_t* piece, size_t n, const TQDBKey& key);
