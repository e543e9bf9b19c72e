// The length-prefixed form of strings in data files: a 64-bit little-endian length (the
// high 32 bits written as 0 and ignored on reading), then the characters without a
// terminator, one byte per transfer.
#include <cstdint>

#include "zxcore/files/file.h"
#include "zxcore/strings/mstring.h"

namespace zelvo {

bool string::write(file_t& file) const
{
    const uint32_t length = static_cast<uint32_t>(this->length());
    uint8_t prefix[8] = {};
    for (int i = 0; i < 4; ++i) prefix[i] = static_cast<uint8_t>(length >> (8 * i));
    if (!file.write(prefix, sizeof prefix)) return false;
    for (uint32_t i = 0; i < length; ++i)
        if (!file.write(text_ + i, 1)) return false;
    return true;
}

bool mstring_t::read(file_t& file)
{
    uint8_t prefix[8];
    if (!file.read(prefix, sizeof prefix)) return false;
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length |= static_cast<uint32_t>(prefix[i]) << (8 * i);
    if (length >= get_capacity()) {
        if (!is_growable() || length == 0xFFFFFFFFu) return false;
        reserve(static_cast<size_t>(length) + 1);
        if (length >= get_capacity()) return false;
    }
    char* buffer = data();
    for (uint32_t i = 0; i < length; ++i) {
        if (!file.read(buffer + i, 1)) {
            buffer[i] = '\0';
            return false;
        }
    }
    buffer[length] = '\0';
    return true;
}

}  // namespace zelvo
