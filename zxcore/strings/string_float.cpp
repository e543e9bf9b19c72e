#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "zxcore/strings/mstring.h"

namespace zelvo {

namespace {

// The hexadecimal bit pattern after "&" or "$", read as a 32-bit strtoul reads it: leading
// blanks, an optional sign (a minus negates modulo 2^32), a magnitude past 32 bits
// saturating to all ones. False when digits are missing or anything follows them.
bool parse_bits(const char* digits, uint32_t* bits)
{
    const char* p = digits;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (*p == '-' || *p == '+' || *p == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const unsigned long long magnitude = std::strtoull(p, &end, 16);
    if (end == p || *end != '\0') return false;
    if (errno == ERANGE || magnitude > 0xFFFFFFFFull) {
        *bits = 0xFFFFFFFFu;
        return true;
    }
    const uint32_t value = static_cast<uint32_t>(magnitude);
    *bits = negative ? 0u - value : value;
    return true;
}

float float_from_bits(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

bool string_to_float(float* out, const string& text)
{
    if (!out) return false;
    const char* s = text.c_str();
    uint32_t bits = 0;
    if (s[0] == '&') {
        if (!parse_bits(s + 1, &bits)) return false;
        *out = float_from_bits(bits);
        return true;
    }
    if (s[0] == '$') {
        if (!parse_bits(s + 1, &bits)) return false;
        bits = __builtin_bswap32(bits);
        *out = float_from_bits(bits);
        return true;
    }
    if (s[0] == '\0') {
        *out = 0.0f;
        return true;
    }
    char* end = nullptr;
    const double value = std::strtod(s, &end);
    if (end == s) return false;
    if (*end == 'f' && end[1] == '\0') ++end;
    if (*end != '\0') return false;
    *out = static_cast<float>(value);
    return true;
}

bool float_to_string(mstring_t* out, float value)
{
    if (!out) return false;
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return out->printf("&%08x", static_cast<unsigned>(bits));
}

}  // namespace zelvo
