/*
 * Sets up, tears down and relocates the memory behind a loaded font. Construction takes one heap
 * block and carves it into three vertex arrays; release gives it back along with the material
 * references. The glyphs' kerning pointers aim into the structure itself, so after a move they
 * must be rebased before use.
 */
#include "zxshared/font/font_data.h"

#include <cstddef>
#include <cstring>

#include "zxshared/host_api/host_api.h"
#include "zxshared/resource/c_item.h"

namespace zelvo {

namespace {

// 650 glyphs of 6 vertices make 3900, so the block takes 46800 + 15600 + 31200 = 93600 bytes.
constexpr unsigned BATCH_VERTICES = FONT_BATCH_GLYPHS * FONT_GLYPH_VERTICES;
constexpr size_t POSITIONS_BYTES = BATCH_VERTICES * 3 * sizeof(float);
constexpr size_t COLOURS_BYTES = BATCH_VERTICES * sizeof(uint32_t);
constexpr size_t TEXCOORDS_BYTES = BATCH_VERTICES * 2 * sizeof(float);

}  // namespace

font_data_t::font_data_t()
{
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    if (!host_api::mem_sys_alloc) return;
    vertex_block = host_api::mem_sys_alloc(POSITIONS_BYTES + COLOURS_BYTES + TEXCOORDS_BYTES);
    if (!vertex_block) return;
    auto* bytes = static_cast<char*>(vertex_block);
    positions = reinterpret_cast<float*>(bytes);
    colours = reinterpret_cast<uint32_t*>(bytes + POSITIONS_BYTES);
    texcoords = reinterpret_cast<float*>(bytes + POSITIONS_BYTES + COLOURS_BYTES);
}

void font_data_t::release()
{
    if (vertex_block && host_api::mem_sys_free) host_api::mem_sys_free(vertex_block);
    vertex_block = nullptr;
    positions = nullptr;
    colours = nullptr;
    texcoords = nullptr;
    for (unsigned i = 0; i < material_count && i < FONT_MATERIALS; ++i) {
        if (materials[i]) materials[i]->release();
        materials[i] = nullptr;
    }
    material_count = 0;
    current_material = nullptr;
    batch_count = 0;
}

void font_data_rebase(font_data_t* data, const void* old_address, const void* new_address)
{
    if (!data || old_address == new_address) return;
    const uintptr_t old_pairs = reinterpret_cast<uintptr_t>(old_address) + offsetof(font_data_t, kerning);
    auto moved = [&](font_kern_t* pair) -> font_kern_t* {
        if (!pair) return nullptr;
        // Only the distance counts and the old block is not read: a pair 10 bytes past old_pairs
        // has index 5, as a pair takes 2 bytes.
        return data->kerning + (reinterpret_cast<uintptr_t>(pair) - old_pairs) / sizeof(font_kern_t);
    };
    for (font_glyph_t& glyph : data->glyphs) {
        glyph.kern_first = moved(glyph.kern_first);
        glyph.kern_last = moved(glyph.kern_last);
    }
}

}  // namespace zelvo
