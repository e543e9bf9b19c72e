/*
 * Converts between typed values and the text that definition objects store. The readers of bool,
 * point, rect and bytes return false for a text of another form, while the number readers take
 * what the C library makes of the leading part. The writers format into the caller's fixed buffer,
 * except the byte form, which asks a dstring_t for the room it needs.
 */
#include "zxshared/def/def_value.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zxshared/memory/dstring.h"

namespace zelvo {

namespace {

// The first letter of the byte form; a nibble n is written as FIRST_LETTER + n.
constexpr char FIRST_LETTER = 'e';

bool is_space(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

bool def_text_to_bool(const char* text, bool* out)
{
    static const char* const truths[] = {"true", "1", "TRUE"};
    static const char* const lies[] = {"false", "0", "FALSE"};
    for (const char* form : truths) {
        if (std::strcmp(text, form) == 0) return *out = true;
    }
    for (const char* form : lies) {
        if (std::strcmp(text, form) == 0) {
            *out = false;
            return true;
        }
    }
    return false;
}

int32_t def_text_to_int(const char* text)
{
    // Where long has 32 bits strtol itself stops at the limits; where it has 64 the comparisons
    // below do, so "0xFFFFFFFF" gives INT32_MAX either way.
    const long value = std::strtol(text, nullptr, 0);
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

uint32_t def_text_to_unsigned(const char* text)
{
    // strtoul negates a "-" number in its own width; in 32 bits a magnitude beyond the
    // range is the largest value and a smaller one wraps there.
    errno = 0;
    const unsigned long value = std::strtoul(text, nullptr, 0);
    if (errno == ERANGE) return UINT32_MAX;
    while (is_space(*text)) ++text;
    // With a 64-bit long, "-1" has magnitude 1 and wraps to 4294967295, while "-0x100000000" has
    // magnitude 4294967296 and gives the largest value.
    const unsigned long magnitude = *text == '-' ? 0 - value : value;
    if (magnitude > UINT32_MAX) return UINT32_MAX;
    return static_cast<uint32_t>(value);
}

float def_text_to_real(const char* text)
{
    return static_cast<float>(std::strtod(text, nullptr));
}

bool def_text_to_point(const char* text, vec3_t* out)
{
    char open = 0;
    char close = 0;
    vec3_t value;
    // The blank before the last %c skips spaces ahead of ">"; the first %c skips none, so a text
    // with a leading space fails.
    if (std::sscanf(text, "%c%f%f%f %c", &open, &value.x, &value.y, &value.z, &close) != 5) return false;
    if (open != '<' || close != '>') return false;
    *out = value;
    return true;
}

bool def_text_to_rect(const char* text, rect_t* out)
{
    rect_t value;
    if (std::sscanf(text, "%f %f %f %f", &value.left, &value.top, &value.right, &value.bottom) != 4) return false;
    *out = value;
    return true;
}

bool def_text_to_bytes(const char* text, void* buffer, unsigned* size)
{
    const size_t length = std::strlen(text);
    const unsigned capacity = *size;
    *size = 0;
    if (length % 2 != 0 || length / 2 > capacity) return false;
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    for (size_t i = 0; i < length; i += 2) {
        // A character below "e" gives a negative difference, which becomes a huge unsigned number,
        // so one comparison with 15 rejects both sides: "t" is 15, "u" is 16.
        const unsigned high = static_cast<unsigned char>(text[i]) - FIRST_LETTER;
        const unsigned low = static_cast<unsigned char>(text[i + 1]) - FIRST_LETTER;
        // Bytes before the bad letter are already in the buffer, but *size stays 0.
        if (high > 15 || low > 15) return false;
        bytes[i / 2] = static_cast<uint8_t>(high << 4 | low);
    }
    *size = static_cast<unsigned>(length / 2);
    return true;
}

void def_bool_to_text(bool value, char* out)
{
    std::snprintf(out, DEF_VALUE_TEXT_SIZE, "%s", value ? "true" : "false");
}

void def_int_to_text(int32_t value, char* out)
{
    std::snprintf(out, DEF_VALUE_TEXT_SIZE, "%d", value);
}

void def_unsigned_to_text(uint32_t value, char* out)
{
    std::snprintf(out, DEF_VALUE_TEXT_SIZE, "%u", value);
}

void def_real_to_text(float value, char* out)
{
    std::snprintf(out, DEF_VALUE_TEXT_SIZE, "%.5f", value);
}

void def_point_to_text(const vec3_t& value, char* out)
{
    // %g keeps six significant digits, so a component with more does not read back exactly.
    std::snprintf(out, DEF_VALUE_TEXT_SIZE, "< %g %g %g >", value.x, value.y, value.z);
}

void def_rect_to_text(const rect_t& value, char* out)
{
    std::snprintf(out, DEF_VALUE_TEXT_SIZE, "%f %f %f %f", value.left, value.top, value.right, value.bottom);
}

bool def_bytes_to_text(const void* data, unsigned size, dstring_t* out)
{
    // The limit keeps size * 2 within the int that rel_buf is given.
    if (size > INT_MAX / 2) return false;
    char* text = out->get_buf(size * 2);
    if (!text) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (unsigned i = 0; i < size; ++i) {
        text[2 * i] = static_cast<char>(FIRST_LETTER + (bytes[i] >> 4));
        text[2 * i + 1] = static_cast<char>(FIRST_LETTER + (bytes[i] & 15));
    }
    out->rel_buf(static_cast<int>(size * 2));
    return true;
}

}  // namespace zelvo
