// The text forms of typed definition values.
//
// Definition objects hold every value as text; their typed getters and setters convert
// through the forms here, which are the text forms of the entity framework's members:
//
//   bool      "true" / "false"; reads exactly "true", "false", "1", "0", "TRUE", "FALSE"
//   int       "%d"; reads any text as strtol with base 0 (0x hexadecimal, leading-0
//             octal, garbage 0), clamped to the 32-bit range
//   unsigned  "%u"; reads as strtoul with base 0 on a 32-bit unsigned long
//   real      "%.5f"; reads as strtod
//   point     "< %g %g %g >"; reads a character, three numbers and a character, the
//             first "<" and the last ">"
//   rect      "%f %f %f %f" of left, top, right, bottom; reads four numbers in that order
//   bytes     two letters a byte, "e" plus the high nibble then "e" plus the low nibble
//
// Formatted texts are cut to DEF_VALUE_TEXT_SIZE - 1 characters.
#pragma once

#include <cstdint>

#include "zxcore/geometry/projection.h"
#include "zxcore/math/vec.h"

namespace zelvo {

class dstring_t;

// The buffer of a formatted typed value, terminator included.
inline constexpr unsigned DEF_VALUE_TEXT_SIZE = 128;

// Reading: false (out untouched) when the text is not of the form; the number forms
// never fail.
bool def_text_to_bool(const char* text, bool* out);
int32_t def_text_to_int(const char* text);
uint32_t def_text_to_unsigned(const char* text);
float def_text_to_real(const char* text);
bool def_text_to_point(const char* text, vec3_t* out);
bool def_text_to_rect(const char* text, rect_t* out);
// Decodes the letter form into buffer, which holds *size bytes; *size becomes the number
// of bytes decoded. False, with *size 0, for a character outside "e" to "t", an odd
// length or more bytes than the buffer holds.
bool def_text_to_bytes(const char* text, void* buffer, unsigned* size);

// Writing into out, which holds DEF_VALUE_TEXT_SIZE characters.
void def_bool_to_text(bool value, char* out);
void def_int_to_text(int32_t value, char* out);
void def_unsigned_to_text(uint32_t value, char* out);
void def_real_to_text(float value, char* out);
void def_point_to_text(const vec3_t& value, char* out);
void def_rect_to_text(const rect_t& value, char* out);
// The letter form of size bytes into out (of any length); false when out could not hold it.
bool def_bytes_to_text(const void* data, unsigned size, dstring_t* out);

}  // namespace zelvo
