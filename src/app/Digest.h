// Digests of byte strings as the command line and the tests print them.
#pragma once

#include <string>
#include <string_view>

// Two lower-case hexadecimal digits per byte.
std::string HexText(std::string_view bytes);

// The SHA-256 digest of `bytes` as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::string_view bytes);
