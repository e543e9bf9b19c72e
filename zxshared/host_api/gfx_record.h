// Records of the host's graphics front end that its callers share: the desktop's video
// mode and the screenshot callback.
#pragma once

#include <cstdint>

namespace zelvo {

class c_item_t;
struct hbmp_t;

// Flags of an immediate geometry description.
enum gfx_cache_flag_t : uint32_t {
    GFX_CACHE_POSITIONS = 0x1,    // three floats a vertex
    GFX_CACHE_NORMALS = 0x2,      // three floats a vertex
    GFX_CACHE_COLOURS = 0x4,      // four bytes a vertex
    GFX_CACHE_TEXCOORDS = 0x8,    // two floats a vertex
    GFX_CACHE_INDICES = 0x20,     // 16-bit indices; index_count must not be 0
    GFX_CACHE_ONE_COLOUR = 0x80,  // four bytes for every vertex
    GFX_CACHE_IN_PLACE = 0x100,   // the caller's arrays are drawn where they are
    GFX_CACHE_EXTRAS = 0x200,     // extra records of 16 bytes
};

// Immediate geometry as gfx_cache_data takes it.
struct gfx_cache_desc_t {
    uint32_t flags = 0;  // gfx_cache_flag_t bits
    uint32_t unused_a = 0;
    uint32_t proto_flags = 0;  // copied into the proto's flags
    uint32_t unused_b = 0;
    uintptr_t draw_value = 0;  // copied into the proto's draw value
    c_item_t* material = nullptr;
    uint32_t vertex_count = 0;
    uint32_t index_count = 0;
    const float* positions = nullptr;
    const uint8_t* colours = nullptr;
    const float* texcoords = nullptr;
    const void* unused_c = nullptr;
    const float* normals = nullptr;
    const uint16_t* indices = nullptr;
    const void* extras = nullptr;
    uint32_t extra_count = 0;
};

// The desktop's video mode, as gfx_get_desktop_mode answers it; these values when the
// system does not tell.
struct gfx_desktop_mode_t {
    uint32_t width = 1600;
    uint32_t height = 1200;
    uint32_t bits_per_pixel = 32;
    uint32_t refresh = 75;
};

// Called with the frame by gfx_try_capture: rows from the top, three bytes a pixel. The
// image lives only during the call.
typedef void (*gfx_capture_fn)(const hbmp_t* image);

}  // namespace zelvo
