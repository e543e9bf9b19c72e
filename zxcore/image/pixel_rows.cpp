/*
 * Converts rows of 3- and 4-byte pixels by walking source and destination with separate steps, and
 * multiplies packed colours channel by channel. The functions are independent and keep no state;
 * count is in pixels, and a count of 0 writes nothing.
 */
#include "zxcore/image/pixel_rows.h"

namespace zelvo {

void rgb_rgba(void* destination, const void* source, unsigned count)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    for (unsigned i = 0; i < count; ++i, in += 3, out += 4) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
        out[3] = 255;
    }
}

void rgba_rgb(void* destination, const void* source, unsigned count)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    for (unsigned i = 0; i < count; ++i, in += 4, out += 3) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
    }
}

void rgb_bgra(void* destination, const void* source, unsigned count)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    for (unsigned i = 0; i < count; ++i, in += 3, out += 4) {
        uint8_t r = in[0], g = in[1], b = in[2];
        out[0] = b;
        out[1] = g;
        out[2] = r;
        out[3] = 255;
    }
}

void rgba_bgra(void* destination, const void* source, unsigned count)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    for (unsigned i = 0; i < count; ++i, in += 4, out += 4) {
        // The whole pixel is read before the first write; in place, storing b in out[0] would
        // otherwise destroy the red still needed for out[2].
        uint8_t r = in[0], g = in[1], b = in[2], a = in[3];
        out[0] = b;
        out[1] = g;
        out[2] = r;
        out[3] = a;
    }
}

void rgb_bgr(void* destination, const void* source, unsigned count)
{
    uint8_t* out = static_cast<uint8_t*>(destination);
    const uint8_t* in = static_cast<const uint8_t*>(source);
    for (unsigned i = 0; i < count; ++i, in += 3, out += 3) {
        // Copied out first for the same reason as in rgba_bgra: out may be in.
        uint8_t r = in[0], g = in[1], b = in[2];
        out[0] = b;
        out[1] = g;
        out[2] = r;
    }
}

uint32_t rgb_scale(uint32_t a, uint32_t b)
{
    uint32_t result = 0;
    for (unsigned shift = 0; shift < 32; shift += 8) {
        // The product is at most 65025, and the quotient at most 255, so no channel spills into
        // the next. 128 times 128 gives 16384 / 255 = 64.
        uint32_t channel = ((a >> shift) & 0xFF) * ((b >> shift) & 0xFF) / 255;
        result |= channel << shift;
    }
    return result;
}

}  // namespace zelvo
