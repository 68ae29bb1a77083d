// How every settings file stores a password: not encryption, only a way to keep a
// password from being read over a shoulder.
#pragma once

#include <string>

// The shift that a shift of -1 stands for; every file of the program uses it.
inline constexpr int kDefaultPasswordShift = 7;

// Each byte (0..255) minus the shift, in decimal (possibly negative), joined with
// ","; "" for "". A shift of -1 means kDefaultPasswordShift.
std::string ScramblePassword(const std::string& text, int shift = -1);

// The reverse: each piece plus the shift, modulo 256, as one byte. "" for "", and ""
// when any piece is not a decimal integer.
std::string UnscramblePassword(const std::string& text, int shift = -1);
