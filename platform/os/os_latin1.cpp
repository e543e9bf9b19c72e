/*
 * Converts text between Latin-1, where each byte is its own code point, and UTF-8; null gives an
 * empty string.
 */
#include "platform/os/os_latin1.h"

namespace zelvo {

namespace {

// The length of the UTF-8 sequence a lead byte starts, 0 for a byte that starts none.
unsigned sequence_length(unsigned char lead)
{
    if (lead < 0x80) return 1;
    // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

bool is_continuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

}  // namespace

std::string os_latin1_to_utf8(const char* text)
{
    std::string out;
    if (!text) return out;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
        if (*c < 0x80) {
            out += static_cast<char>(*c);
        } else {
            // 0xE9 becomes 0xC3 0xA9: the top two bits go into the lead byte, the low six into the
            // continuation.
            out += static_cast<char>(0xC0 | (*c >> 6));
            out += static_cast<char>(0x80 | (*c & 0x3F));
        }
    }
    return out;
}

std::string os_utf8_to_latin1(const char* text, char replacement)
{
    std::string out;
    if (!text) return out;
    const unsigned char* c = reinterpret_cast<const unsigned char*>(text);
    while (*c) {
        unsigned length = sequence_length(*c);
        // The terminator is no continuation byte, so a sequence cut short ends the loop before
        // anything past the text is read.
        for (unsigned i = 1; i < length; ++i) {
            if (!is_continuation(c[i])) length = 0;
        }
        if (length == 0) {
            if (replacement) out += replacement;
            // Only one byte is skipped, so a valid character right after a broken lead byte is
            // kept.
            ++c;
            continue;
        }
        if (length == 1) {
            out += static_cast<char>(*c);
        } else {
            // Meaningful for two-byte sequences only: 0xC3 0xA9 gives 0xE9, while 0xC4 0x80 gives
            // 0x100 and is replaced.
            const unsigned code_point = ((c[0] & 0x1Fu) << 6) | (c[1] & 0x3Fu);
            if (length == 2 && code_point < 0x100) {
                out += static_cast<char>(code_point);
            } else if (replacement) {
                out += replacement;
            }
        }
        c += length;
    }
    return out;
}

}  // namespace zelvo
