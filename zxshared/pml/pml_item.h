// One laid-out item of markup text: a glyph or an image.
//
// The layout writes items back to back into byte buffers (pml_buffer.h). An item is 60
// bytes, or 124 when it carries the file name of its resource, so every item starts on a
// 4-byte boundary of its buffer. It holds no pointer: buffers are copied and stored byte
// for byte. Its last byte repeats its size, so that a buffer can be walked backwards.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zelvo {

// Item flags.
enum pml_item_flag_t : uint8_t {
    PML_ITEM_CULLED = 0x1,      // not drawn
    PML_ITEM_WHITESPACE = 0x2,  // a blank glyph
};

inline constexpr uint16_t PML_ITEM_IMAGE = 0xFFFF;  // the kind of an image
inline constexpr uint8_t PML_ITEM_NAME_SIZE = 64;   // the name length of an item with a name

struct pml_item_t {
    uint16_t kind;        // a glyph's font type (which material of its font), or PML_ITEM_IMAGE
    uint16_t reserved;    // keeps the floats on their boundary
    float tex[4];         // texture range: horizontal from, to; vertical from, to
    float rect[4];        // the drawn rectangle: x0, x1, y0 (the upper edge), y1
    float cell[4];        // a glyph's pen x before and after, pen y, pen y less the line height;
                          // an image's bounds after layout
    uint32_t color;       // packed, red in the lowest byte
    uint8_t flags;        // pml_item_flag_t bits
    uint8_t name_length;  // 0, or PML_ITEM_NAME_SIZE when the name follows
    char name_start[2];   // where the name begins; the bytes are reached through name()

    // Bytes of the item with its name and trailing size byte: 60 or 124.
    unsigned size() const { return FIXED_SIZE + name_length; }
    // The resource's file name (at most 63 characters and a terminator), or "" without one.
    const char* name() const { return name_length ? reinterpret_cast<const char*>(this) + NAME_OFFSET : ""; }
    // The name's bytes for writing; null without a name.
    char* name_buffer() { return name_length ? reinterpret_cast<char*>(this) + NAME_OFFSET : nullptr; }

    static constexpr unsigned NAME_OFFSET = 58;  // the name's first byte
    static constexpr unsigned FIXED_SIZE = 60;   // an item without a name
};

static_assert(offsetof(pml_item_t, name_start) == pml_item_t::NAME_OFFSET, "the name follows the length");
static_assert(sizeof(pml_item_t) == pml_item_t::FIXED_SIZE, "an item without a name is 60 bytes");

}  // namespace zelvo
