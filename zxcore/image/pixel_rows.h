// Pixel rows and packed colours.
//
// Byte-order conversions between rows of 3- and 4-byte pixels, and the modulation of one
// packed colour by another. A packed colour is a 32-bit value whose bytes, from the
// lowest, are the channels in memory order (red, green, blue, alpha for RGBA data). The
// processor-dispatched colour streams live with the other slots in
// zxcore/system/dispatch.h.
#pragma once

#include <cstdint>

namespace zelvo {

// Each converts count pixels from source to destination, pixel by pixel in order. The
// swapping ones also convert back (exchanging the first and third byte is its own
// inverse) and may work in place (destination == source); the others need distinct rows.

// r, g, b to r, g, b, 255.
void rgb_rgba(void* destination, const void* source, unsigned count);
// r, g, b, a to r, g, b.
void rgba_rgb(void* destination, const void* source, unsigned count);
// r, g, b to b, g, r, 255.
void rgb_bgra(void* destination, const void* source, unsigned count);
// r, g, b, a to b, g, r, a.
void rgba_bgra(void* destination, const void* source, unsigned count);
// r, g, b to b, g, r.
void rgb_bgr(void* destination, const void* source, unsigned count);

// Each byte of a times the same byte of b, divided by 255 and rounded down: 255 keeps a
// channel, 0 clears it.
uint32_t rgb_scale(uint32_t a, uint32_t b);

}  // namespace zelvo
