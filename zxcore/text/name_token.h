// Name tokens.
//
// The unit system stores names of up to 12 characters as unsigned 64-bit tokens, in unit
// files and model files alike, so the packing is a stored format. A name is a number in
// base 38 with its first character as the least significant digit: digit 0 ends the name,
// 1-10 are "0"-"9", 11-36 are "a"-"z" (upper-case letters read as lower case) and 37 is
// "_". Twelve digits stay below 2^63; bit 63 is not part of the name (the unit system uses
// it as a mark) and is ignored when a token is turned into text.
#pragma once

#include <cstdint>

#include "zxcore/strings/mstring.h"
#include "zxcore/strings/string.h"

namespace zelvo {

constexpr unsigned token_max_length = 12;                    // characters
constexpr uint64_t token_mark_bit = uint64_t(1) << 63;       // not part of the name

// Packs name into *out; an empty name gives 0. False, with *out untouched, for a character
// outside "0"-"9", "a"-"z", "A"-"Z" and "_" or a name longer than 12 characters.
bool string_to_token(uint64_t* out, const string& name);
// Whether string_to_token would accept name.
bool is_valid_token(const string& name);
// Writes the name of token (bit 63 cleared) into out: its digits from the least
// significant on, up to the first digit 0; token 0 gives the empty text. The result is that
// of the copy into out. Values that no name packs to print up to their first digit 0; below
// 2^63 a value with a 13th digit always has a 0 among its first 12.
bool token_to_string(mstring_t* out, uint64_t token);

}  // namespace zelvo
